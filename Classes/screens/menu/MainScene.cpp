/*
 * Builds the main menu and ties its taps, keys, alerts and notifications to the rules that decide
 * what happens. init lays out the nodes once; onEnter and onExit then bracket each stay on the
 * stage, adding and removing the version and upload observers. An upload goes from its button to
 * m_uploader, which calls back through the OfflineUploadOwner methods, while the answers come in
 * as notifications. Alerts report to onAlertOk and onAlertCancel, which tell them apart by tag.
 * The avatar's download observers do not follow the stage: they last until the download ends or
 * the scene is destroyed.
 */
#include "screens/menu/MainScene.h"

#include <functional>
#include <utility>

#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/Features.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "core/PrivateFiles.h"
#include "engine/fs/FileUtils.h"
#include "engine/nodes/Label.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "net/Network.h"
#include "net/PhpCalls.h"
#include "rollcall/OfflineManager.h"
#include "screens/group/GroupScene.h"
#include "screens/login/LoginScene.h"
#include "screens/menu/AvatarFile.h"
#include "screens/menu/DownloadLayer.h"
#include "screens/records/RecordScene.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

// Observers are added and removed by these exact strings, so the spelling must stay the same as
// where the notifications are posted.
constexpr const char* kVersionReady = "OBJCALLS_GETVER_SUCCESS";
constexpr const char* kOfflineUploadReply = "PostSubmitTouristChekInOffline";
constexpr const char* kServerRollCallsReply = "PostGetTouristCheckInDetail";
constexpr const char* kDownloadFinished = "NTF_DOWNLOAD_FINISH";
constexpr const char* kDownloadFailed = "NTF_DOWNLOAD_FAILD";
// Key of a scheduled callback, not a notification: onExit stops the pump by the key onEnter
// started it with.
constexpr const char* kPumpKey = "MainScene.pump";

// Drawing order on the scene.
constexpr int kBackgroundZ = 0;
constexpr int kBarsZ = 1;
constexpr int kMenuZ = 2;
constexpr int kVersionZ = 3;
constexpr int kDownloadZ = 8;  // under the loading page and the alerts

constexpr float kTopBarHeight = 72;
constexpr float kBannerHeight = 140;
constexpr float kFooterHeight = 40;
// The banner and the avatar hang from just under the top bar.
constexpr float kUnderTopBar = 71;
// The avatar is scaled to this height whatever its picture's size: a picture 280 high gets the
// scale 0.5.
constexpr float kAvatarHeight = 140;
constexpr float kNameFontSize = 30;
constexpr float kButtonFontSize = 35;
constexpr Vec2 kSwitchPlace{55, 95};
// The name stays clear of the back button on both sides.
constexpr float kNameMargin = 80;
// Sizes that a missing picture's place keeps, so its button still takes taps.
constexpr Size kBackButtonSize{60, 60};
constexpr Size kIndicatorSize{80, 80};
// The waiting count sits inside the upload button's right end, clear of its
// label, so nothing around the button moves.
constexpr Size kBadgeSize{52, 52};
// Measured from the button's right edge to the badge's centre: a badge 52 wide covers 22 to 74
// from that edge.
constexpr float kBadgeRightInset = 48;
constexpr float kBadgeFontSize = 26;
constexpr int kBadgeZ = 2;  // over the button's label
// More than this shows as this with a plus.
constexpr size_t kBadgeMaxCount = 99;

Size WinSize() { return Director::instance().winSize(); }

// A screen a feature button pushes over the main menu.
struct FeatureScreen {
    const char* pszName;
    std::function<bool()> isOpen;  // a screen of this kind exists already
    // Called only after isOpen has said no; the new scene goes straight to pushScene.
    std::function<Scene*()> make;
};

// Shared by roll call and team assistant, which use the same scene class: while either is open,
// neither button pushes another.
bool IsGroupSceneOpen() { return GroupScene::getInstance() != nullptr; }

// The mode is set before the scene is pushed, so it is in place by the time the scene enters the
// stage.
Scene* NewGroupScene(bool bRollCallMode) {
    GroupScene* pScene = GroupScene::create();
    pScene->SetMode(bRollCallMode);
    return pScene;
}

const FeatureScreen kRollCallScreen = {"group selection (roll call)", IsGroupSceneOpen,
                                       [] { return NewGroupScene(true); }};
const FeatureScreen kRecordScreen = {"attendance records", [] { return RecordScene::getInstance() != nullptr; },
                                     [] { return RecordScene::create(); }};
const FeatureScreen kTeamAssistantScreen = {"group selection (team assistant)", IsGroupSceneOpen,
                                            [] { return NewGroupScene(false); }};

void PushFeatureScreen(const FeatureScreen& screen) {
    // The first tap's screen is already on the stack: a double tap opens one.
    if (screen.isOpen()) return;
    Director::instance().pushScene(screen.make());
}

}  // namespace

MainScene* MainScene::m_pMainScene = nullptr;

MainScene* MainScene::create() { return Factory::make<MainScene>(); }

MainScene::~MainScene() {
    // A newer menu may have registered itself before this one is destroyed; its pointer must not
    // be cleared.
    if (m_pMainScene == this) m_pMainScene = nullptr;
    // Also takes off the download observers, which onExit leaves in place; their callbacks capture
    // this and must not outlive it.
    NotificationCenter::instance().removeAllObservers(this);
}

bool MainScene::init() {
    if (!ErrorHandleScene::init()) return false;
    // Comes before CreateLogoIcon below, which may start a download of the picture kept in this
    // folder.
    MakeResFolder();
    // The store is loaded here because onEnter asks it whether roll calls wait, to show or hide
    // the upload button.
    OfflineManager::Share()->Load();
    m_pMainScene = this;
    GameData::Share()->m_nStage = 2;
    GameData::Share()->m_nServerType = static_cast<int8_t>(GetServerType());
    createBg(this);
    // Must precede ShowOnlineMode, which sets both switch items, and CreateLogoIcon, which hangs
    // the avatar on m_pMenu.
    createMenu();
    ShowOnlineMode(OnlineModeAtStart());
    ListenForBackKey();
    CreateLogoIcon(true);
    return true;
}

// For the user alone, as the avatar's save makes it: the umask has no say.
void MainScene::MakeResFolder() { MakePrivateDirectory(AvatarFile::Folder()); }

// ---------------------------------------------------------------- layout

void MainScene::createBg(Ref* /*pSender*/) {
    const Size win = WinSize();
    AddWidthBackground(this, "bg_main.png", kBackgroundZ);
    AddTopBar();
    Node* pBanner = BarOr("brevanta_banner.png", win.width, kBannerHeight);
    // Anchored by its top left corner. At its height of 140 the banner ends 71 + 140 = 211 below
    // the top edge, just clear of the first feature button at 215.
    pBanner->setAnchorPoint(Vec2(0, 1));
    pBanner->setPosition(0, win.height - kUnderTopBar);
    addChild(pBanner, kBarsZ);
    Node* pFooter = BarOr("powered_by_VEK_bar.png", win.width, kFooterHeight);
    pFooter->setAnchorPoint(Vec2(0, 0));
    pFooter->setPosition(0, 0);
    addChild(pFooter, kBarsZ);
    // The logo is optional: without its picture the layout simply goes on.
    if (Sprite* pLogo = CreateSpriteA("powered_by_vek.png")) {
        pLogo->setAnchorPoint(Vec2(1, 0));
        pLogo->setPosition(win.width - 10, 10);
        addChild(pLogo, kBarsZ);
    }
}

void MainScene::AddTopBar() {
    const Size win = WinSize();
    Node* pTopBar = BarOr("top_bar.png", win.width, kTopBarHeight);
    pTopBar->setAnchorPoint(Vec2(0.5f, 1));
    pTopBar->setPosition(win.width / 2, win.height);
    Label* pName = Label::createWithSystemFont(GameData::Share()->m_PlayerInfo.m_strName, kSystemFont, kNameFontSize);
    pName->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The name is a child of the bar, so this place counts from the bar's lower left corner, not
    // the screen's.
    pName->setPosition(win.width / 2, kTopBarHeight / 2);
    // Leaves 80 free on each side: on a screen 640 wide the name gets at most 480.
    SqueezeToWidth(pName, win.width - 2 * kNameMargin);
    pTopBar->addChild(pName);
    addChild(pTopBar, kBarsZ);
}

void MainScene::createMenu() {
    const Size win = WinSize();
    // Created first, since the helpers called below add their items to it.
    m_pMenu = Menu::create();
    MenuItemSprite* pBack =
        PictureItem("top_back.png", kBackButtonSize, [this](Ref* pSender) { menuCallbackBack(pSender); });
    // 36 is half the top bar's height of 72, which centres the button on the bar.
    pBack->setPosition(35, win.height - 36);
    m_pMenu->addItem(pBack);
    AddFeatureButtons();
    AddOnlineSwitch();
    addChild(m_pMenu, kMenuZ, kMenuTag);
}

void MainScene::AddFeatureButtons() {
    const Size win = WinSize();
    // fDrop is the distance from the top of the screen to the button's top edge, as the anchor is
    // the middle of that edge. The button is returned so that a caller can keep it.
    const auto add = [&](const char* pszPicture, const char* pszText, float fDrop, MenuCallback callback) {
        MenuItemSprite* pButton =
            CreatePictureButton(pszPicture, pszText, kButtonFontSize, Color3B::black(), std::move(callback));
        pButton->setAnchorPoint(Vec2(0.5f, 1));
        pButton->setPosition(win.width / 2, win.height - fDrop);
        m_pMenu->addItem(pButton);
        return pButton;
    };
    add("KT_main_btm_01.png", LocalText("rollcall_btn1"), 215, [this](Ref* p) { menuCallbackRollcall(p); });
    add("KT_main_btm_02.png", LocalText("rollcall_btn2"), 520, [this](Ref* p) { menuCallbackRecord(p); });
    // The one feature button that is kept: its visibility follows the offline store and the badge
    // hangs on it.
    m_pUploadButton =
        add("KT_main_btm_03.png", LocalText("rollcall_btn3"), 835, [this](Ref* p) { menuCallbackSave(p); });
    add("KT_main_btm_04.png", LocalText("rollcall_btn4"), 950, [this](Ref* p) { menuCallbackTeamAssistant(p); });
    // With the feature off m_pBadge stays null, which ShowWaitingCount checks for.
    if (Features::WaitingRollCalls()) AddWaitingBadge();
}

void MainScene::AddWaitingBadge() {
    // The badge is placed by the button's own size and becomes its child, so the button must exist
    // first, and hiding the button hides the badge too.
    const Size button = m_pUploadButton->contentSize();
    m_pBadge = PictureOr("KT_main_badge.png", kBadgeSize);
    m_pBadge->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_pBadge->setPosition(button.width - kBadgeRightInset, button.height / 2);
    m_pBadgeCount = Label::createWithSystemFont("", kSystemFont, kBadgeFontSize);
    m_pBadgeCount->setColor(Color3B::white());
    m_pBadgeCount->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_pBadgeCount->setPosition(m_pBadge->contentSize().width / 2, m_pBadge->contentSize().height / 2);
    m_pBadge->addChild(m_pBadgeCount);
    // Hidden until ShowWaitingCount brings a count above zero.
    m_pBadge->setVisible(false);
    m_pUploadButton->addChild(m_pBadge, kBadgeZ);
}

// Two items in one place, one of them visible: the one showing is the mode
// the teacher works in, and tapping it switches to the other.
void MainScene::AddOnlineSwitch() {
    // The callbacks are crossed on purpose: the item that shows online switches to offline, and
    // the other way round.
    m_pOnlineItem =
        PictureItem("KT_btm_net_on.png", kIndicatorSize, [this](Ref* pSender) { menuCallbackOffline(pSender); });
    m_pOfflineItem =
        PictureItem("KT_btm_net_off.png", kIndicatorSize, [this](Ref* pSender) { menuCallbackOnline(pSender); });
    // Both are still visible after this; ShowOnlineMode, called later in init, hides one of them.
    for (MenuItemSprite* pItem : {m_pOnlineItem, m_pOfflineItem}) {
        pItem->setPosition(kSwitchPlace);
        m_pMenu->addItem(pItem);
    }
}

void MainScene::ListenForBackKey() {
    m_refKeyListener = KeyListener::create();
    m_refKeyListener->onKeyReleased = [this](KeyCode eKey) {
        if (eKey == KeyCode::Back) onBackKeyReleased();
    };
    addKeyListener(m_refKeyListener.get());
}

// ---------------------------------------------------------------- stage

void MainScene::onEnter() {
    ErrorHandleScene::onEnter();
    schedule([](float fDelta) { CCObjCalls::EventUpdate(fDelta); }, 0, kPumpKey);
    NotificationCenter& center = NotificationCenter::instance();
    // The observers are in place before GetAppVersion is called below, so even an answer posted at
    // once is received.
    center.addObserver(this, kVersionReady, [this](const NotificationPayload&) { onGetVerSuccess(nullptr); });
    center.addObserver(this, kOfflineUploadReply,
                       [this](const NotificationPayload& payload) { onSubmitTouristChekInCallback(payload.text()); });
    if (Features::WaitingRollCalls())
        center.addObserver(this, kServerRollCallsReply,
                           [this](const NotificationPayload& payload) { m_uploader.OnServerRollCalls(payload.text()); });
    // Read again on every entry, because the store may have changed while another screen was over
    // the menu.
    ShowUploadButton(OfflineUploader::HasWaiting());
    m_uploader.ShowCount();
    ObjCalls::GetAppVersion();
}

// The pump is stopped too: the screen pushed over the menu runs its own.
void MainScene::onExit() {
    unschedule(kPumpKey);
    // The download observers are not removed here, so an avatar that arrives while another screen
    // is on top is still shown.
    NotificationCenter::instance().removeObserver(this, kVersionReady);
    NotificationCenter::instance().removeObserver(this, kOfflineUploadReply);
    NotificationCenter::instance().removeObserver(this, kServerRollCallsReply);
    ErrorHandleScene::onExit();
}

// ---------------------------------------------------------------- version label

void MainScene::onGetVerSuccess(Ref* /*pSender*/) { ShowVersionLabel(this, kVersionLabelTag, kVersionZ); }

// ---------------------------------------------------------------- feature buttons

void MainScene::menuCallbackRollcall(Ref* /*pSender*/) { PushFeatureScreen(kRollCallScreen); }

void MainScene::menuCallbackRecord(Ref* /*pSender*/) { PushFeatureScreen(kRecordScreen); }

void MainScene::menuCallbackTeamAssistant(Ref* /*pSender*/) { PushFeatureScreen(kTeamAssistantScreen); }

// ---------------------------------------------------------------- online/offline switch

void MainScene::menuCallbackOffline(Ref* /*pSender*/) { ShowOnlineMode(false); }

void MainScene::menuCallbackOnline(Ref* /*pSender*/) { ShowOnlineMode(true); }

void MainScene::ShowOnlineMode(bool bOnline) {
    // The global is the mode itself and the two items only mirror it; setting all three here keeps
    // them in step.
    g_bOnlineMode = bOnline;
    m_pOnlineItem->setVisible(bOnline);
    m_pOfflineItem->setVisible(!bOnline);
}

// ---------------------------------------------------------------- upload

void MainScene::menuCallbackSave(Ref* /*pSender*/) { m_uploader.Start(); }

void MainScene::onSubmitTouristChekInCallback(const char* pszReply) {
    // The request number is read while the answer is being delivered, so the uploader can tell its
    // own upload from an earlier one. Without a network object it is 0, which belongs to no
    // request.
    const Network* pNetwork = Network::getInstance();
    m_uploader.OnReply(pNetwork ? pNetwork->GetDeliveredRequest() : 0, pszReply);
}

// The upload reaches the loading page of the menu of this login; a menu
// being torn down has none to show.
void MainScene::ShowLoading() {
    if (m_pMainScene) m_pMainScene->showLoadingPage(true);
}

void MainScene::HideLoading() {
    if (m_pMainScene) m_pMainScene->dimissLoadingPage();
}

void MainScene::ShowUploadButton(bool bShow) { m_pUploadButton->setVisible(bShow); }

void MainScene::ShowUploadAlert(const std::string& strMessage) {
    ShowAlert(LocalText("error_title"), strMessage, kUploadAlertTag, ALERT_TYPE_CONFIRM);
}

void MainScene::ShowWaitingCount(size_t nCount) {
    // There is no badge with the waiting roll calls feature off.
    if (!m_pBadge) return;
    m_pBadge->setVisible(nCount > 0);
    // 99 shows as "99" and 100 as "99+". At 0 the text is set as well, but the badge is hidden.
    m_pBadgeCount->setString(nCount > kBadgeMaxCount ? std::to_string(kBadgeMaxCount) + "+" : std::to_string(nCount));
}

void MainScene::AskSameRollCall(const std::string& strMessage) {
    // Built here and not through ShowAlert because both buttons get their own texts. OK leads to
    // OnSameAnswer(true), cancel to OnSameAnswer(false).
    CCAlert* pAlert = CCAlert::create(LocalText("waiting_same_title"), strMessage.c_str(), kSameRollCallAlertTag,
                                      this, ALERT_TYPE_CANCEL_CONFIRM);
    pAlert->SetOkString(LocalText("waiting_same_yes"));
    pAlert->SetCancelString(LocalText("waiting_same_no"));
    addChild(pAlert, g_ErrorHandleZOreder, kSameRollCallAlertTag);
}

// ---------------------------------------------------------------- avatar

void MainScene::CreateLogoIcon(bool bDownload) {
    std::string strPath;
    // strPath is filled only for AVATAR_SHOW, so the other cases must not use it.
    switch (DecideAvatar(GameData::Share()->m_PlayerInfo.m_strAvatar, bDownload, strPath)) {
        case AVATAR_SHOW:
            ShowAvatar(strPath);
            return;
        case AVATAR_DOWNLOAD:
            StartAvatarDownload();
            return;
        case AVATAR_NOTHING:
            return;
    }
}

void MainScene::ShowAvatar(const std::string& strPath) {
    Sprite* pAvatar = Sprite::create(strPath);
    // A picture that cannot be loaded leaves the avatar shown so far in place; the height check
    // also keeps the scale below from dividing by zero.
    if (!pAvatar || pAvatar->contentSize().height <= 0) return;
    if (m_pAvatar) m_pAvatar->removeFromParent();
    const Size win = WinSize();
    pAvatar->setScale(kAvatarHeight / pAvatar->contentSize().height);
    pAvatar->setAnchorPoint(Vec2(1, 1));
    pAvatar->setPosition(win.width, win.height - kUnderTopBar);
    m_pMenu->addChild(pAvatar);
    m_pAvatar = pAvatar;
}

void MainScene::StartAvatarDownload() {
    DownloadLayer* pLayer = DownloadLayer::create(DOWNLOAD_MODE_ICON, 0, true);
    // Without a layer nothing is observed, so no observer is left waiting for a download that
    // never began.
    if (!pLayer) return;
    // Observed before the layer joins the scene, so a download that ends quickly is not missed.
    NotificationCenter& center = NotificationCenter::instance();
    center.addObserver(this, kDownloadFinished, [this](const NotificationPayload&) { DownloadFinish(nullptr); });
    center.addObserver(this, kDownloadFailed, [this](const NotificationPayload&) { DownloadFaild(nullptr); });
    addChild(pLayer, kDownloadZ, kDownloadLayerTag);
}

void MainScene::DownloadFinish(Ref* /*pSender*/) {
    StopObservingDownload();
    // Once fetched the picture is shown; a second download is never started.
    CreateLogoIcon(false);
}

// The menu goes on without a new picture; nothing here tries again.
void MainScene::DownloadFaild(Ref* /*pSender*/) { StopObservingDownload(); }

void MainScene::StopObservingDownload() {
    NotificationCenter::instance().removeObserver(this, kDownloadFinished);
    NotificationCenter::instance().removeObserver(this, kDownloadFailed);
}

// ---------------------------------------------------------------- logout and exit

void MainScene::menuCallbackBack(Ref* /*pSender*/) {
    // Only asks: the logout itself runs from onAlertOk when this tag is confirmed.
    ShowAlert(LocalText("main_scene_title"), LocalText("main_scene_logout_msg"), kLogoutAlertTag,
              ALERT_TYPE_CANCEL_CONFIRM);
}

void MainScene::onBackKeyReleased() {
    // Alerts are direct children added under their own tags, which is how getChildByTag finds the
    // ones that are open.
    if (!MayAskToExit([this](int nTag) { return getChildByTag(nTag) != nullptr; })) return;
    ShowAlert(LocalText("exit_title"), LocalText("exit_msg"), kExitAlertTag, ALERT_TYPE_CANCEL_CONFIRM);
}

void MainScene::onAlertOk(CCAlert* pAlert) {
    // A null alert gets the invalid tag, matches none of the cases and is passed on to the base
    // class.
    const int nTag = pAlert ? pAlert->tag() : kNodeInvalidTag;
    if (nTag == kLogoutAlertTag) {
        // Ends in ReturnToLogin, which replaces the scenes, so nothing of the menu is touched
        // afterwards.
        RunLogout(*this);
        return;
    }
    if (nTag == kExitAlertTag) {
        Director::instance().end();
        return;
    }
    if (nTag == kSameRollCallAlertTag) {
        m_uploader.OnSameAnswer(true);
        return;
    }
    // Other alerts, the upload alert among them, are left to the base class.
    ErrorHandleScene::onAlertOk(pAlert);
}

void MainScene::ReturnToLogin(bool bAutoConnect) {
    LoginScene* pLogin = LoginScene::create();
    // Has to come before the login screen enters the stage, or it could log in by itself.
    if (!bAutoConnect) pLogin->CancelAutoConnect();
    // replaceScene swaps only the running scene, so the stack is cut down to its root first;
    // otherwise older scenes would stay under the login screen.
    Director::instance().popToRootScene();
    Director::instance().replaceScene(pLogin, 0.5f);
}

void MainScene::onAlertCancel(CCAlert* pAlert) {
    // "No" to the question is an answer the uploader waits for; cancelling the logout or exit
    // alert needs no action.
    if (pAlert && pAlert->tag() == kSameRollCallAlertTag) m_uploader.OnSameAnswer(false);
}

void MainScene::ShowAlert(const char* pszTitle, const std::string& strMessage, int nTag, int nType) {
    CCAlert* pAlert = CCAlert::create(pszTitle, strMessage.c_str(), nTag, this, nType);
    // The tag is given to the alert and to addChild alike: onAlertOk reads it from the alert, the
    // back key looks the child up by it.
    addChild(pAlert, g_ErrorHandleZOreder, nTag);
}
