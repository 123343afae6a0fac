#include "screens/login/ConnectLayer.h"

#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "engine/action/Actions.h"
#include "engine/scene/Director.h"
#include "net/PhpCalls.h"
#include "net/QorSchoolObject.h"
#include "screens/menu/MainScene.h"
#include "widgets/LoadingLayer.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

constexpr const char* kLoginSuccess = "QORS_LOGIN_SUCCESS";
constexpr const char* kLoginFailed = "QORS_LOGIN_FAILED";

// The dimming ends at 100 of 255: the panel stays visible under the indicator.
constexpr uint8_t kDimOpacity = 100;
constexpr double kFadeSeconds = 0.25;
// Lets the indicator be drawn before a blocking login holds the main thread.
constexpr double kWaitSeconds = 0.3;
constexpr double kCloseSeconds = 0.25;
constexpr int kLoadingZOrder = 1;
constexpr int kAlertZOrder = 2;

Size WinSize() { return Director::instance().winSize(); }

}  // namespace

ConnectLayer* ConnectLayer::create() { return Factory::make<ConnectLayer>(); }

bool ConnectLayer::init() {
    if (!Layer::init()) return false;
    SwallowEveryTouch(this);
    AddDimming();
    addChild(LoadingLayer::create(), kLoadingZOrder, kLoadingTag);
    runAction(Sequence::create({DelayTime::create(kFadeSeconds), DelayTime::create(kWaitSeconds),
                                CallFunc::create([this] { ConnectToServer(this); })}));
    return true;
}

// The layer itself stays a plain layer: opacity cascades, and a fading parent
// would fade the indicator and the alerts with it.
void ConnectLayer::AddDimming() {
    const Size win = WinSize();
    LayerColor* pDim = LayerColor::create(Color4B(0, 0, 0, 255), win.width, win.height);
    pDim->setOpacity(0);
    pDim->runAction(FadeTo::create(kFadeSeconds, kDimOpacity));
    addChild(pDim, 0, kDimTag);
}

void ConnectLayer::onEnter() {
    Layer::onEnter();
    NotificationCenter& center = NotificationCenter::instance();
    center.addObserver(this, kLoginSuccess,
                       [this](const NotificationPayload& payload) { onQorSchoolLoginSucccess(payload); });
    center.addObserver(this, kLoginFailed,
                       [this](const NotificationPayload& payload) { onQorSchoolLoginFailed(payload); });
}

void ConnectLayer::onExit() {
    NotificationCenter::instance().removeObserver(this, kLoginSuccess);
    NotificationCenter::instance().removeObserver(this, kLoginFailed);
    Layer::onExit();
}

void ConnectLayer::ConnectToServer(Ref* /*pSender*/) {
    // A layer already on its way out logs in nobody.
    if (m_bClosing) return;
    // A login may end by replacing the scene or closing this layer.
    RefPtr<ConnectLayer> refSelf(this);
    const ConnectPlan plan = PlanConnect(*GameData::Share());
    switch (plan.eKind) {
        case ConnectPlan::ACCOUNT: CreateAndLogin(plan.strLogin.c_str(), plan.strPassword.c_str()); break;
        case ConnectPlan::SCHOOL:
            QorSchoolObject::Share()->Login(plan.strLogin.c_str(), plan.strPassword.c_str());
            break;
        // Nothing to log in with: back to the panel.
        case ConnectPlan::NONE: menuCallbackClosed(this); break;
    }
}

AccountLogin ConnectLayer::Account() { return AccountLogin(GameData::Share(), phpLogin, this); }

bool ConnectLayer::CreateAndLogin(const char* pszLogin, const char* pszPassword) {
    return Account().CreateAndLogin(pszLogin, pszPassword);
}

int ConnectLayer::LoginAccount(const char* pszLogin, const char* pszPassword, bool bShowErrors) {
    return Account().LoginAccount(pszLogin, pszPassword, bShowErrors);
}

void ConnectLayer::OnAccountLoggedIn() { onConnectSuccess(); }

void ConnectLayer::ShowAccountRefusal(const char* pszMessage, int nTag) { ShowError(pszMessage, nTag); }

void ConnectLayer::onConnectSuccess() { Director::instance().replaceScene(MainScene::create()); }

void ConnectLayer::onQorSchoolLoginSucccess(const NotificationPayload& payload) {
    const QorSchoolObject* pSchool = dynamic_cast<const QorSchoolObject*>(payload.object());
    if (!pSchool) return;
    TakeSchoolLogin(*GameData::Share(), pSchool->m_UserInfo);
    onConnectSuccess();
}

void ConnectLayer::onQorSchoolLoginFailed(const NotificationPayload& payload) {
    const char* pszError = payload.text();
    ShowError(pszError && *pszError ? pszError : LocalText("login_err_qorschool"), kSchoolErrorTag);
}

void ConnectLayer::ShowError(const char* pszMessage, int nTag) {
    addChild(CCAlert::create(LocalText("error_title"), pszMessage, nTag, this, ALERT_TYPE_CONFIRM), kAlertZOrder,
             nTag);
    removeChildByTag(kLoadingTag);
}

void ConnectLayer::menuCallbackClosed(Ref* /*pSender*/) {
    if (m_bClosing) return;
    m_bClosing = true;
    runAction(Sequence::create(
        {MoveBy::create(kCloseSeconds, Vec2(0, -WinSize().height / 2)), RemoveSelf::create(true)}));
}

void ConnectLayer::onAlertOk(CCAlert* /*pAlert*/) {
    ConfirmConnectAlert(*GameData::Share());
    menuCallbackClosed(nullptr);
}

void ConnectLayer::onAlertCancel(CCAlert* /*pAlert*/) { menuCallbackClosed(nullptr); }
