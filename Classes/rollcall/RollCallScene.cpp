/*
 * Shows the roll-call screen around a RollCallModel: it builds the bars, buttons and list area,
 * hands taps and the regular refresh to the model, and carries out the alerts and loading pages
 * the model asks for. The mode has to be set before the class, because SetGroupID builds the
 * controls and they depend on it. Submitting starts with an input alert, continues in onAlertOk
 * with the typed place, and ends either at the server, whose reply comes back as a notification,
 * or in the offline store. Replies and timers start in init, before the controls exist, so code
 * they reach has to cope with missing labels and a missing list.
 */
#include "rollcall/RollCallScene.h"

#include <cstdio>
#include <utility>

#include "bridge/CCObjCalls.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/Music.h"
#include "core/Pictures.h"
#include "core/Utils.h"
#include "engine/base/Clock.h"
#include "engine/notify/NotificationCenter.h"
#include "net/Network.h"
#include "rollcall/OfflineManager.h"
#include "rollcall/ScreenParts.h"
#include "rollcall/SettingLevelTimeLayer.h"
#include "rollcall/TimeoutLevel.h"
#include "ui/Widgets.h"

using namespace engine;
using namespace rollcallui;

namespace {

// The screen whose init ran last. showLoading and dimissLoading work through it, so it must never
// outlive the screen it points to.
RollCallScene* s_pCurrent = nullptr;

constexpr const char* kUpdateSetting = "OBJCALLS_UPDATE_SETTING";
constexpr const char* kSubmitReply = "PostSubmitTouristChekIn";
constexpr const char* kPumpKey = "RollCallScene.pump";
constexpr const char* kRefreshKey = "RollCallScene.refresh";
constexpr float kRefreshInterval = 0.5f;

constexpr float kTopBarHeight = 72;
constexpr float kFeaturesBarHeight = 49;
constexpr float kNamedBarHeight = 72;
constexpr float kBottomBarHeight = 90;
constexpr float kTitleMargin = 300;  // the title keeps clear of the top bar's buttons
constexpr float kTopButtonScale = 0.6f;
constexpr float kTitleFont = 30, kGroupFont = 30, kCountFont = 50, kClockFont = 22, kLevelFont = 26;
constexpr int kAlertZOrder = 1000;  // above the loading page and the level picker

// Where a control goes when its picture is missing, so it can still be seen
// and tapped until the pictures are there.
const Size kTopButtonFallback(100, 100);
const Size kMarkButtonFallback(220, 70);
const Size kSideButtonFallback(90, 70);

// The format must take exactly two ints, in this order: "%d/%d" with 12 and 30 gives "12/30". One
// of the formats comes from the string table, so its translations must keep both number places.
// Text beyond 1023 characters is cut off, not written past the buffer.
std::string FormatCounts(const char* pszFormat, int nFirst, int nSecond) {
    char szText[1024];
    std::snprintf(szText, sizeof szText, pszFormat, nFirst, nSecond);
    return szText;
}

}  // namespace

RollCallScene* RollCallScene::create() { return Factory::make<RollCallScene>(); }

RollCallScene* RollCallScene::getInstance() { return s_pCurrent; }

// When the base class fails, this returns before the model is made. SetMode and SetGroupID use the
// model without a check, so they need an init that returned true.
bool RollCallScene::init() {
    if (!ErrorHandleScene::init()) return false;
    // The model puts the timeout level back to 15 and observes the class's
    // replies and the BLE state.
    m_pModel = std::make_unique<RollCallModel>(this, m_bMode);
    // A newer screen takes this over even while an older one still exists; the destructor allows
    // for that.
    s_pCurrent = this;
    m_refKeys = KeyListener::create();
    // The device's back key leaves at once, without a question, just like the back button in the
    // top bar.
    m_refKeys->onKeyReleased = [this](KeyCode key) {
        if (key == KeyCode::Back) PopScreen();
    };
    addKeyListener(m_refKeys.get());
    NotificationCenter& center = NotificationCenter::instance();
    // Both handlers capture this screen, so the destructor has to remove them before anything they
    // use is gone. They can also run before SetGroupID has built the controls.
    center.addObserver(this, kUpdateSetting, [this](const auto& payload) { onUadateSettingCallback(payload.text()); });
    center.addObserver(this, kSubmitReply, [this](const auto& payload) { onSubmitTouristChekInCallback(payload.text()); });
    // The pump drops Bluetooth states that arrive while it has no instance;
    // this screen's own BLE check must be answered.
    CCObjCalls::Create();
    // Both go on while another screen is pushed over this one.
    schedule([](float fDelta) { CCObjCalls::EventUpdate(fDelta); }, 0, kPumpKey);
    schedule([this](float fDelta) { ReflashUpdate(fDelta); }, kRefreshInterval, kRefreshKey);
    // Has to agree with the ShowSwitch(true) that AddSwitches ends with, or the switch would show
    // another range than the one stored.
    m_nRange = kNearRange;
    return true;
}

// The order matters: first no notification can reach the screen any more, then the looping warning
// sound is ended, and then the model goes while the screen it points back to is still whole.
RollCallScene::~RollCallScene() {
    NotificationCenter::instance().removeAllObservers(this);
    StopMusic();
    m_pModel.reset();  // releases the members, stops scanning and observing
    // If another screen has been made in the meantime, the pointer is already that screen's and
    // must stay.
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

// Call this before SetGroupID. The title, the corner button and the bottom bar are chosen by the
// mode when they are built; a later change reaches the model but leaves those controls as they
// are.
void RollCallScene::SetMode(bool bMode) {
    m_bMode = bMode;
    m_pModel->SetMode(bMode);
}

// The name is copied first because the group label is built from the member, and the parameter
// itself is moved away in the last step. The controls come before the model's call, so a redraw
// the model asks for finds the list area in place.
void RollCallScene::SetGroupID(int nClassId, std::string strName) {
    m_strGroupName = strName;
    createMenu();
    m_pModel->SetGroupID(nClassId, std::move(strName));
}

// ---------------------------------------------------------------- the fixed parts

void RollCallScene::createMenu() {
    // A second call does nothing. Building again would stack a second set of bars on the first and
    // leave the label pointers on the new set.
    if (m_bBuilt) return;
    m_bBuilt = true;
    AddBackground();
    Menu* pMenu = Menu::create();
    AddTopBars(pMenu);
    AddBottomBar(pMenu);
    addChild(pMenu);  // after the bars, so the buttons are drawn on them
    // Comes last because the height of the list is what the top and bottom bars leave over, and
    // those two calls are what store the heights.
    AddListArea();
}

void RollCallScene::AddBackground() {
    const Size win = Director::instance().winSize();
    // Without its picture the screen simply has no background. The order of -2 keeps it below the
    // named bar, which sits at -1.
    if (Node* pBackground = Create9Box("bg_main.png", win.width, win.height)) {
        pBackground->setAnchorPoint(Vec2(0, 0));
        pBackground->setPosition(0, 0);
        addChild(pBackground, -2);
    }
}

void RollCallScene::AddTopBars(Menu* pMenu) {
    const Size win = Director::instance().winSize();
    Node* pTopBar = Bar("top_bar.png", win.width, kTopBarHeight);
    pTopBar->setAnchorPoint(Vec2(0.5f, 1));
    pTopBar->setPosition(win.width / 2, win.height);
    addChild(pTopBar, 0, kTopBarTag);
    Label* pTitle = TextLabel(m_bMode ? LocalText("rollcall_btn1") : LocalText("rollcall_btn4"), kTitleFont);
    SqueezeToWidth(pTitle, win.width - kTitleMargin);
    AddCentred(pTopBar, pTitle, 0, kTitleTag);

    MenuItemSprite* pBack = PictureItem("top_back.png", kTopButtonFallback, [this](Ref* p) { menuCallbackBack(p); });
    pBack->setPosition(35, win.height - 36);
    pMenu->addItem(pBack);
    // The same corner serves both modes: here it gets the settings button, while in team-assistant
    // mode AddNamedBar puts the level button there.
    if (m_bMode) {
        MenuItemSprite* pSetting =
            PictureItem("KT_edit_btm.png", kTopButtonFallback, [this](Ref* p) { menuCallbackSetting(p); });
        pSetting->setScale(kTopButtonScale);
        pSetting->setPosition(win.width - 35, win.height - 36);
        pMenu->addItem(pSetting);
    }

    Node* pFeatures = Bar("ms_features_top_bar.png", win.width, kFeaturesBarHeight);
    pFeatures->setAnchorPoint(Vec2(0.5f, 1));
    pFeatures->setPosition(win.width / 2, win.height - kTopBarHeight);
    addChild(pFeatures);
    AddCentred(pFeatures, TextLabel(m_strGroupName, kGroupFont));

    AddNamedBar(pMenu, win.height - kTopBarHeight - kFeaturesBarHeight);
    // The three bars hang directly under one another, so the list starts 72 + 49 + 72 = 193 below
    // the top edge. A bar added or resized here must be counted in this sum.
    m_fTopHeight = kTopBarHeight + kFeaturesBarHeight + kNamedBarHeight;
}

// fTop is the upper edge of the bar in screen coordinates, since the bar is anchored at its top:
// 121 below the top of the screen with the present heights.
void RollCallScene::AddNamedBar(Menu* pMenu, float fTop) {
    const Size win = Director::instance().winSize();
    Node* pBar = Bar("ms_named_top_bar.png", win.width, kNamedBarHeight);
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    pBar->setPosition(win.width / 2, fTop);
    addChild(pBar, -1);
    const Size bar = pBar->contentSize();
    if (Sprite* pSymbol = CreateSpriteA("ms_named_top_bar_symbol.png")) {
        pSymbol->setPosition(bar.width / 2 - 100, bar.height / 2);
        pBar->addChild(pSymbol);
    }
    m_pCountLabel = TextLabel(FormatCounts("%d/%d", m_pModel->GetOnlineCount(), m_pModel->GetClientCount()),
                               kCountFont, Color3B::black());
    m_pCountLabel->setPosition(bar.width / 2, bar.height / 2);
    pBar->addChild(m_pCountLabel);
    const int64_t nNow = Clock::nowSeconds();
    m_pDateLabel = TextLabel(GetDateStr(nNow), kClockFont, Color3B::black());
    // The date hangs from the top of the bar and the time stands on its bottom, both 10 from the
    // left edge, so they share the corner without needing to know each other's height.
    m_pDateLabel->setAnchorPoint(Vec2(0, 1));
    m_pDateLabel->setPosition(10, bar.height - 10);
    pBar->addChild(m_pDateLabel);
    m_pTimeLabel = TextLabel(GetDateClockStr(nNow, false), kClockFont, Color3B::black());
    m_pTimeLabel->setAnchorPoint(Vec2(0, 0));
    m_pTimeLabel->setPosition(10, 10);
    pBar->addChild(m_pTimeLabel);
    // Roll-call mode has no timeout level to show, so m_pLevelTimeLabel is created in
    // team-assistant mode alone.
    if (m_bMode) return;
    m_pLevelTimeLabel = TextLabel(LevelTimeText(), kLevelFont, Color3B::black());
    m_pLevelTimeLabel->setPosition(bar.width - 140, bar.height / 2);
    pBar->addChild(m_pLevelTimeLabel);
    MenuItemSprite* pLevel =
        PictureItem("KT_edit_btm.png", kTopButtonFallback, [this](Ref* p) { menuCallbackSetLevelTime(p); });
    pLevel->setScale(kTopButtonScale);
    // The button belongs to the menu, not to this bar, so its place is given in screen coordinates
    // and lies in the top bar's right corner.
    pLevel->setPosition(win.width - 35, win.height - 36);
    pMenu->addItem(pLevel);
}

void RollCallScene::AddBottomBar(Menu* pMenu) {
    const Size win = Director::instance().winSize();
    Node* pBar = Bar("ms_named_top_bar.png", win.width, kBottomBarHeight);
    pBar->setAnchorPoint(Vec2(0.5f, 0));
    pBar->setPosition(win.width / 2, 0);
    addChild(pBar);
    // Read back from the bar itself, so that the list begins where the bar really ends.
    m_fBottomHeight = pBar->contentSize().height;
    if (m_bMode)
        AddRollCallButtons(pMenu);
    else
        AddSwitches(pMenu);
}

void RollCallScene::AddRollCallButtons(Menu* pMenu) {
    const float fWidth = Director::instance().winSize().width;
    MenuItemSprite* pMark =
        PictureItem("ms_named_btm.png", kMarkButtonFallback, [this](Ref* p) { menuCallbackMarkRecord(p); });
    pMark->setPosition(fWidth / 2, 45);
    pMenu->addItem(pMark);
    // The middle button is given 152 to either side of the centre, and the side buttons are
    // centred in what is left. With a width of 640, c is 472, the reset button stands at 472 + 168
    // / 2 = 556 and the lock button at 168 / 2 = 84, both 84 from their edge. The casts drop a
    // fraction of a pixel.
    const float c = static_cast<float>(static_cast<int>(fWidth / 2 + 152));
    MenuItemSprite* pReset =
        PictureItem("KT_btm_refresh.png", kSideButtonFallback, [this](Ref* p) { menuCallbackReset(p); });
    pReset->setPosition(c + (fWidth - c) / 2, 45);
    pMenu->addItem(pReset);
    MenuItemSprite* pLock = PictureItem("KT_btm_lock.png", kSideButtonFallback, [this](Ref* p) { menuCallbackLock(p); });
    pLock->setPosition((fWidth / 2 - 152) / 2, 45);
    pMenu->addItem(pLock);
}

// Each half of the bar holds two buttons on the same spot, one drawn as on and one as off.
// Switching only changes which of the two is visible.
void RollCallScene::AddSwitches(Menu* pMenu) {
    const float fWidth = Director::instance().winSize().width;
    struct SwitchItem {
        const char* pszPicture;
        const char* pszText;
        Color3B color;
        float fX;
    };
    // The order is fixed: near on, near off, far on, far off. kActions and ShowSwitch go by the
    // same indexes, so all three must change together.
    const SwitchItem kItems[] = {
        {"btm_on_off_01_on.png", LocalText("near_title"), Color3B::black(), fWidth / 4},
        {"btm_on_off_01_off.png", LocalText("near_title"), Color3B::white(), fWidth / 4},
        {"btm_on_off_01_on.png", LocalText("far_title"), Color3B::black(), 3 * fWidth / 4},
        {"btm_on_off_01_off.png", LocalText("far_title"), Color3B::white(), 3 * fWidth / 4},
    };
    // Only the "off" items answer: the one that shows "on" is the current range.
    const MenuCallback kActions[] = {nullptr, [this](Ref* p) { menuCallbackNear(p); }, nullptr,
                                     [this](Ref* p) { menuCallbackFar(p); }};
    for (int i = 0; i < 4; ++i) {
        m_pSwitches[i] = CreatePictureButton(kItems[i].pszPicture, kItems[i].pszText, 30, kItems[i].color, kActions[i]);
        m_pSwitches[i]->setPosition(kItems[i].fX, 45);
        pMenu->addItem(m_pSwitches[i]);
    }
    ShowSwitch(true);
}

void RollCallScene::ShowSwitch(bool bNear) {
    // Roll-call mode makes no switches. The four are made together, so looking at the first is
    // enough.
    if (!m_pSwitches[0]) return;
    // For the near range, items 0 and 3 show: near as on, far as off. The visible off item is the
    // one that can be tapped, and it leads to the other range.
    m_pSwitches[0]->setVisible(bNear);
    m_pSwitches[1]->setVisible(!bNear);
    m_pSwitches[2]->setVisible(!bNear);
    m_pSwitches[3]->setVisible(bNear);
}

// The view fills the space between the bars: on a screen 1136 high, with 193 above and 90 below,
// it is 853 high and starts at 90. The container starts out at twice the screen height.
void RollCallScene::AddListArea() {
    const Size win = Director::instance().winSize();
    m_pContainer = Layer::create();
    m_pContainer->setContentSize(Size(win.width, 2 * win.height));
    m_pScrollView = ScrollView::create(Size(win.width, win.height - m_fTopHeight - m_fBottomHeight), m_pContainer);
    m_pScrollView->setDirection(ScrollDirection::Vertical);
    m_pScrollView->setPosition(0, m_fBottomHeight);
    addChild(m_pScrollView, 0, kListAreaTag);
}

// ---------------------------------------------------------------- labels and refresh

void RollCallScene::UpdateLabels() {
    // The refresh timer runs from init on, but the labels come with SetGroupID. The count, date
    // and time labels are made together, so one check covers all three.
    if (!m_pCountLabel) return;
    m_pCountLabel->setString(FormatCounts("%d/%d", m_pModel->GetOnlineCount(), m_pModel->GetClientCount()));
    const int64_t nNow = Clock::nowSeconds();
    m_pDateLabel->setString(GetDateStr(nNow));
    m_pTimeLabel->setString(GetDateClockStr(nNow, false));
}

void RollCallScene::ReflashUpdate(float fDelta) {
    UpdateLabels();
    m_pModel->ReflashUpdate(fDelta);
}

// ---------------------------------------------------------------- loading and alerts

void RollCallScene::showLoading() {
    // Goes through the current screen, so the caller needs none at hand; when there is no screen,
    // nothing happens.
    if (s_pCurrent) s_pCurrent->showLoadingPage(true);
}

void RollCallScene::dimissLoading() {
    if (s_pCurrent) s_pCurrent->dimissLoadingPage();
}

// Alerts of this screen are added here, so they share one drawing order and can be found by the
// same tag they answer with. A null alert is ignored.
void RollCallScene::AddAlert(CCAlert* pAlert, int nTag) {
    if (pAlert) addChild(pAlert, kAlertZOrder, nTag);
}

// Takes the finished text, unlike ShowAlert, which takes string-table keys. Passing a key here
// would show the key itself.
void RollCallScene::ShowPlainAlert(const char* pszMessage, int nTag) {
    AddAlert(CCAlert::create(LocalText("dlg_def_title"), pszMessage, nTag, this, ALERT_TYPE_CONFIRM), nTag);
}

void RollCallScene::ShowAlert(const std::string& strTitleKey, const std::string& strMessageKey, int nTag) {
    const std::string strMessage = strMessageKey.empty() ? "" : LocalText(strMessageKey.c_str());
    AddAlert(CCAlert::create(LocalText(strTitleKey.c_str()), strMessage.c_str(), nTag, this, ALERT_TYPE_CONFIRM), nTag);
}

void RollCallScene::PopScreen() { Director::instance().popScene(); }

// Cancelling changes nothing: after the submit question, for instance, no record is sent or stored
// and the screen stays.
void RollCallScene::onAlertCancel(CCAlert*) {}

void RollCallScene::onAlertOk(CCAlert* pAlert) {
    if (!pAlert) return;
    switch (pAlert->tag()) {
        case kAlertMarkRecord:
            // An alert without an input box counts as an empty place, which SubmitWithLocation
            // answers by asking for one.
            SubmitWithLocation(pAlert->m_pInputBox ? pAlert->m_pInputBox->text() : std::string());
            break;
        case kAlertLeave:
        case kAlertLeaveAfterSave:
            PopScreen();
            break;
        default:
            ErrorHandleScene::onAlertOk(pAlert);  // the network alerts of every screen
            break;
    }
}

// ---------------------------------------------------------------- controls

void RollCallScene::menuCallbackBack(Ref*) { PopScreen(); }

void RollCallScene::menuCallbackSetting(Ref*) {
    // The tourist settings screen is not part of the application yet; once
    // it is, this line becomes OpenSettings<SettingScene>().
    std::printf("roll call: the tourist settings screen is not available yet\n");
}

void RollCallScene::menuCallbackReset(Ref*) { m_pModel->menuCallbackReset(); }

void RollCallScene::menuCallbackLock(Ref*) { m_pModel->menuCallbackLock(); }

// The stored range and the pictures are separate, so both range callbacks must set the two
// together.
void RollCallScene::menuCallbackNear(Ref*) {
    m_nRange = kNearRange;
    ShowSwitch(true);
}

void RollCallScene::menuCallbackFar(Ref*) {
    m_nRange = kFarRange;
    ShowSwitch(false);
}

void RollCallScene::menuCallbackSetLevelTime(Ref*) {
    // The picker is made at the first tap and kept, so later taps just show it again. It is given
    // the level label, which exists whenever the button leading here does.
    if (!m_pLevelPicker) {
        m_pLevelPicker = SettingLevelTimeLayer::create();
        m_pLevelPicker->SetLevelTimeLabel(m_pLevelTimeLabel);
        getInstance()->addChild(m_pLevelPicker, kLevelPickerTag, kLevelPickerTag);
    }
    m_pLevelPicker->Show();
}

// The cell's tag is the member id. A sender that is no Node, or null, is ignored.
void RollCallScene::menuCallbackViewClient(Ref* pSender) {
    if (const Node* pCell = dynamic_cast<const Node*>(pSender)) m_pModel->menuCallbackViewClient(pCell->tag());
}

// ---------------------------------------------------------------- submitting

void RollCallScene::menuCallbackMarkRecord(Ref*) {
    const int nPresent = m_pModel->GetOnlineCount();
    const std::string strMessage =
        FormatCounts(LocalText("attendance_record"), m_pModel->GetClientCount() - nPresent, nPresent);
    CCAlert* pAlert = CCAlert::create(LocalText("dlg_def_title"), strMessage.c_str(), kAlertMarkRecord, this,
                                      ALERT_TYPE_INPUT);
    pAlert->SetInputPlaceHolder(LocalText("rollcall_title_input_addr"));
    AddAlert(pAlert, kAlertMarkRecord);
}

// An empty place sends and stores nothing; the teacher has to press the submit button again after
// the alert.
void RollCallScene::SubmitWithLocation(const std::string& strLocation) {
    if (strLocation.empty()) {
        ShowPlainAlert(LocalText("rollcall_title_input_addr"), kAlertPlain);
        return;
    }
    if (InNetOnline()) {
        // The split is taken now, not when the question was opened. The model keeps refreshing
        // behind the alert, so the lists may differ from the numbers shown in it.
        std::vector<int> vecPresent, vecOthers;
        m_pModel->GetSubmitIds(vecPresent, vecOthers);
        showLoadingPage(true);
        if (Network* pNetwork = Network::getInstance())
            pNetwork->PostSubmitTouristChekIn(GameData::Share()->m_nAccountUin, m_pModel->GetClassId(),
                                              std::to_string(Clock::nowSeconds()), strLocation, vecPresent,
                                              vecOthers);
        return;
    }
    // Without a network the record goes to the offline store, and since no reply will follow, the
    // alert that leads off the screen is shown right away.
    OfflineManager::Share()->AddData(m_pModel->GetClassId(), m_pModel->GetClients(), strLocation);
    ShowPlainAlert(LocalText("rollcall_saveoffline_success"), kAlertLeaveAfterSave);
}

void RollCallScene::onSubmitTouristChekInCallback(const char* pszReply) {
    if (!pszReply) return;
    Json::Value reply;
    const bool bParsed = Network::GetJsonValueFromString(pszReply, reply);
    // Success takes three things: the reply can be parsed, it has no "error" member, and "success"
    // is true. A reply with both an error and a true "success" therefore counts as failed.
    if (bParsed && !JsonUtil::Member(reply, "error") && JsonUtil::GetBool(reply, "success", false)) {
        ShowPlainAlert(LocalText("rollcall_submit_success"), kAlertLeaveAfterSave);
    } else {
        // A reply that could not be parsed has no error text to show, so the message then ends in
        // empty brackets.
        const std::string strError = bParsed ? JsonUtil::GetString(reply, "error") : std::string();
        const std::string strMessage = std::string(LocalText("rollcall_submit_failed")) + "  (" + strError + ")";
        // This tag, unlike the one used on success, does not close the screen, so the teacher's
        // marks stay and the record can be submitted again.
        ShowPlainAlert(strMessage.c_str(), kAlertPlain);
    }
    // Reached after success and failure alike; it takes down the page SubmitWithLocation put up
    // before sending.
    dimissLoadingPage();
}

// ---------------------------------------------------------------- reloading

void RollCallScene::onUadateSettingCallback(const char*) { UpdateUi(); }

// The old cells are removed before the class is loaded again, so none of them can be tapped for a
// member the new list no longer has. The container is missing when a settings notification arrives
// before SetGroupID.
void RollCallScene::UpdateUi() {
    if (m_pContainer) m_pContainer->removeChildByTag(kListMenuTag);
    m_pModel->LoadData();
}
