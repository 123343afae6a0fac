/*
 * Builds the login screen once, then lets scheduled steps and notifications drive it. init()
 * starts the network, registers the scene as the current one, adds the background and panel, and
 * schedules two jobs: the per-frame bridge pump and one delayed step that may log in with the
 * account type GameData holds. The version label takes its own path: onEnter() asks the bridge,
 * and a notification brings the answer back until onExit() stops listening. Releasing the back key
 * leads to an alert, and confirming it reaches onAlertOk(), which ends the application.
 */
#include "screens/login/LoginScene.h"

#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "engine/nodes/Label.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "screens/login/AccountLayer.h"
#include "screens/login/ConnectLayer.h"
#include "screens/login/LoginRules.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

LoginScene* s_pCurrent = nullptr;

constexpr const char* kVersionNotification = "OBJCALLS_GETVER_SUCCESS";
constexpr const char* kPumpKey = "login_event_pump";
constexpr const char* kStartUpKey = "login_start_up";
constexpr float kStartUpDelay = 0.2f;
constexpr float kTitleBottom = 395;
// Dialogs over everything else on the screen.
constexpr int kDialogZOrder = 10;
// Children that are dialogs: while one is shown the back key asks nothing.
constexpr int kDialogTags[] = {5, 6, 4, 2, 3};

Size WinSize() { return Director::instance().winSize(); }

// The sprite anchored and placed as given; null without its picture.
Sprite* PlacedSprite(const char* pszPicture, Vec2 anchor, Vec2 position) {
    Sprite* pSprite = CreateSpriteA(pszPicture);
    if (!pSprite) return nullptr;
    pSprite->setAnchorPoint(anchor);
    pSprite->setPosition(position);
    return pSprite;
}

}  // namespace

LoginScene* LoginScene::create() { return Factory::make<LoginScene>(); }

LoginScene* LoginScene::getInstance() { return s_pCurrent; }

LoginScene::~LoginScene() {
    unschedule(kPumpKey);
    // A newer login screen may have registered itself before this one is destroyed; the check
    // keeps its registration from being cleared.
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

bool LoginScene::init() {
    if (!Scene::init()) return false;
    Network::Create()->start(0);
    m_bAutoConnect = true;
    s_pCurrent = this;
    GameData* pData = GameData::Share();
    pData->m_nStage = 1;
    createBg();
    // The keep-password setting stays as the last login saved it: ticked
    // again here, a password not kept would be "remembered" as empty and
    // the automatic login would try without it.
    pData->m_bNetworkActive = IsInternetReachable();
    // The flag is read only when the step runs, so CancelAutoConnect() called within 0.2 s of
    // create() still prevents the login.
    scheduleOnce([](float) { StartUpStep(); }, kStartUpDelay, kStartUpKey);
    RunEventPump();
    ListenForBackKey();
    return true;
}

// A missing picture leaves out only its own sprite. The panel is added after the background so
// that it is drawn above it.
void LoginScene::createBg() {
    const Size win = WinSize();
    Layer* pBackground = Layer::create();
    if (Sprite* pBg = PlacedSprite("login_bg.png", Vec2(0.5f, 1), Vec2(win.width / 2, win.height))) {
        // Scaled by width alone: a 640-wide picture in a 960-wide window grows 1.5 times, hanging
        // from the top edge. The test avoids dividing by a zero width.
        if (pBg->contentSize().width > 0) pBg->setScale(win.width / pBg->contentSize().width);
        pBackground->addChild(pBg);
    }
    if (Sprite* pLogo = PlacedSprite("login_logo_KT.png", Vec2(0.5f, 1), Vec2(win.width / 2, win.height)))
        pBackground->addChild(pLogo);
    if (Sprite* pTitle = PlacedSprite("login_title_KT.png", Vec2(0.5f, 0), Vec2(win.width / 2, kTitleBottom)))
        pBackground->addChild(pTitle);
    addChild(pBackground);

    AccountLayer* pPanel = AccountLayer::create();
    pPanel->SetLoginType(LOGIN_TYPE_SCHOOL);
    addChild(pPanel);
}

void LoginScene::RunEventPump() {
    schedule([](float fDelta) { CCObjCalls::EventUpdate(fDelta); }, 0, kPumpKey);
}

void LoginScene::StartUpStep() {
    LoginScene* pScene = getInstance();
    if (!pScene) return;
    if (StartsAutomaticLogin(GameData::Share()->m_nAccountType, pScene->m_bAutoConnect)) pScene->onConnectToServer();
}

void LoginScene::onConnectToServer() {
    const GameData* pData = GameData::Share();
    // Either layer joins the children already there; the panel takes the remembered account type,
    // not the school type createBg() sets.
    if (NeedsPasswordAgain(pData->m_nAccountType, pData->m_bAccountFlag)) {
        AccountLayer* pPanel = AccountLayer::create();
        pPanel->SetLoginType(pData->m_nAccountType);
        addChild(pPanel);
        return;
    }
    addChild(ConnectLayer::create());
}

void LoginScene::onEnter() {
    Scene::onEnter();
    // Registered before the version is requested, so an answer posted during that call is not
    // missed.
    NotificationCenter::instance().addObserver(this, kVersionNotification,
                                               [this](const NotificationPayload&) { onGetVerSuccess(nullptr); });
    ObjCalls::GetAppVersion();
}

void LoginScene::onExit() {
    // The observer's lambda holds a bare pointer to this scene, so it must not outlast the scene's
    // time on screen.
    NotificationCenter::instance().removeObserver(this, kVersionNotification);
    Scene::onExit();
}

void LoginScene::onGetVerSuccess(Ref* /*pSender*/) { ShowVersionLabel(this, kVersionTag, 0); }

void LoginScene::ListenForBackKey() {
    m_refKeyListener = KeyListener::create();
    m_refKeyListener->onKeyReleased = [this](KeyCode eKey) {
        if (eKey == KeyCode::Back) onBackKey();
    };
    addKeyListener(m_refKeyListener.get());
}

bool LoginScene::HasDialogShown() const {
    // Tag 4 is kExitAlertTag, so a second back press adds no second exit alert; the version
    // label's tag 7 is not listed and blocks nothing.
    for (int nTag : kDialogTags)
        if (getChildByTag(nTag)) return true;
    return false;
}

void LoginScene::onBackKey() {
    if (HasDialogShown()) return;
    CCAlert* pAlert = CCAlert::create(LocalText("exit_title"), LocalText("exit_msg"), kExitAlertTag, this,
                                      ALERT_TYPE_CANCEL_CONFIRM);
    addChild(pAlert, kDialogZOrder, kExitAlertTag);
}

void LoginScene::onAlertOk(CCAlert* pAlert) {
    if (pAlert && pAlert->tag() == kExitAlertTag) Director::instance().end();
}

void LoginScene::onAlertCancel(CCAlert* /*pAlert*/) {}
