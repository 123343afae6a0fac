#include "screens/rollcall/RollCallScene.h"

#include <utility>

#include "bridge/CCObjCalls.h"
#include "core/Features.h"
#include "core/LocalizedString.h"
#include "core/Music.h"
#include "core/Utils.h"
#include "engine/base/Clock.h"
#include "engine/notify/NotificationCenter.h"
#include "net/Network.h"
#include "rollcall/RollCallSubmission.h"
#include "screens/rollcall/ScreenParts.h"
#include "screens/rollcall/SettingLevelTimeLayer.h"
#include "screens/settings/SettingScene.h"

using namespace engine;
using namespace rollcallui;

namespace {

RollCallScene* s_pCurrent = nullptr;

constexpr const char* kUpdateSetting = "OBJCALLS_UPDATE_SETTING";
constexpr const char* kSubmitReply = "PostSubmitTouristChekIn";
constexpr const char* kPumpKey = "RollCallScene.pump";
constexpr const char* kRefreshKey = "RollCallScene.refresh";
constexpr float kRefreshInterval = 0.5f;
constexpr int kAlertZOrder = 1000;  // above the loading page and the level picker

}  // namespace

RollCallScene* RollCallScene::create() { return Factory::make<RollCallScene>(); }

RollCallScene* RollCallScene::getInstance() { return s_pCurrent; }

bool RollCallScene::init() {
    if (!ErrorHandleScene::init()) return false;
    // The model puts the timeout level back to 15 and observes the class's
    // replies and the BLE state.
    m_pModel = std::make_unique<RollCallModel>(this, m_bMode);
    s_pCurrent = this;
    m_refKeys = KeyListener::create();
    m_refKeys->onKeyReleased = [this](KeyCode key) {
        if (key == KeyCode::Back && !CloseMemberCard()) PopScreen();
    };
    addKeyListener(m_refKeys.get());
    NotificationCenter& center = NotificationCenter::instance();
    center.addObserver(this, kUpdateSetting, [this](const auto& payload) { onUadateSettingCallback(payload.text()); });
    center.addObserver(this, kSubmitReply, [this](const auto& payload) { onSubmitTouristChekInCallback(payload.text()); });
    // The pump drops Bluetooth states that arrive while it has no instance;
    // this screen's own BLE check must be answered.
    CCObjCalls::Create();
    // Both go on while another screen is pushed over this one.
    schedule(
        [this](float fDelta) {
            CCObjCalls::EventUpdate(fDelta);
            UpdateSilentBanner();  // goes as soon as a report arrives
        },
        0, kPumpKey);
    schedule([this](float fDelta) { ReflashUpdate(fDelta); }, kRefreshInterval, kRefreshKey);
    m_nRange = kNearRange;
    ReadFeatures();
    return true;
}

RollCallScene::~RollCallScene() {
    // The view outlives this body; its cells' records do not.
    if (m_pScrollView) m_pScrollView->SetWatcher(nullptr);
    NotificationCenter::instance().removeAllObservers(this);
    StopMusic();
    m_pModel.reset();  // releases the members, stops scanning and observing
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

void RollCallScene::SetMode(bool bMode) {
    m_bMode = bMode;
    m_pModel->SetMode(bMode);
    ReadFeatures();  // the tag check depends on the mode
}

void RollCallScene::SetGroupID(int nClassId, std::string strName) {
    m_strGroupName = strName;
    createMenu();
    m_pModel->SetGroupID(nClassId, std::move(strName));
}

// ---------------------------------------------------------------- labels and refresh

void RollCallScene::UpdateCountLabel() {
    if (m_pCountLabel)
        m_pCountLabel->setString(FormatNumbers("%d/%d", m_pModel->GetOnlineCount(), m_pModel->GetClientCount()));
}

void RollCallScene::UpdateLabels() {
    if (!m_pCountLabel) return;
    UpdateCountLabel();
    const int64_t nNow = Clock::nowSeconds();
    m_pDateLabel->setString(GetDateStr(nNow));
    m_pTimeLabel->setString(GetDateClockStr(nNow, false));
}

void RollCallScene::ReflashUpdate(float fDelta) {
    UpdateLabels();
    m_pModel->ReflashUpdate(fDelta);
    UpdateCellMarks();
    UpdateMissingBanner();
    RefreshMemberCard();
}

// ---------------------------------------------------------------- loading and alerts

void RollCallScene::showLoading() {
    if (s_pCurrent) s_pCurrent->showLoadingPage(true);
}

void RollCallScene::dimissLoading() {
    if (s_pCurrent) s_pCurrent->dimissLoadingPage();
}

void RollCallScene::AddAlert(CCAlert* pAlert, int nTag) {
    if (pAlert) addChild(pAlert, kAlertZOrder, nTag);
}

void RollCallScene::ShowPlainAlert(const char* pszMessage, int nTag) {
    AddAlert(CCAlert::create(LocalText("dlg_def_title"), pszMessage, nTag, this, ALERT_TYPE_CONFIRM), nTag);
}

void RollCallScene::ShowAlert(const std::string& strTitleKey, const std::string& strMessageKey, int nTag) {
    const std::string strMessage = strMessageKey.empty() ? "" : LocalText(strMessageKey.c_str());
    AddAlert(CCAlert::create(LocalText(strTitleKey.c_str()), strMessage.c_str(), nTag, this, ALERT_TYPE_CONFIRM), nTag);
}

void RollCallScene::PopScreen() {
    // A second press in the same frame would otherwise pop the screen below.
    if (Director::instance().topScene() != this) return;
    Director::instance().popScene();
}

void RollCallScene::onAlertCancel(CCAlert* pAlert) {
    // Staying to submit again: the roll call on the screen is the one that counts.
    if (pAlert && pAlert->tag() == kAlertKeepOnDevice) m_online.Stay();
}

void RollCallScene::onAlertOk(CCAlert* pAlert) {
    if (!pAlert) return;
    switch (pAlert->tag()) {
        case kAlertMarkRecord:
            SubmitWithLocation(pAlert->m_pInputBox ? pAlert->m_pInputBox->text() : std::string());
            break;
        case kAlertKeepOnDevice:
            KeepOnDevice();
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

void RollCallScene::menuCallbackSetting(Ref*) { OpenSettings<SettingScene>(); }

void RollCallScene::menuCallbackReset(Ref*) { m_pModel->menuCallbackReset(); }

void RollCallScene::menuCallbackLock(Ref*) { m_pModel->menuCallbackLock(); }

void RollCallScene::menuCallbackNear(Ref*) {
    m_nRange = kNearRange;
    ShowSwitch(true);
}

void RollCallScene::menuCallbackFar(Ref*) {
    m_nRange = kFarRange;
    ShowSwitch(false);
}

void RollCallScene::menuCallbackSetLevelTime(Ref*) {
    if (!m_pLevelPicker) {
        m_pLevelPicker = SettingLevelTimeLayer::create();
        m_pLevelPicker->SetLevelTimeLabel(m_pLevelTimeLabel);
        // On the current screen, which is this one while its button can be tapped.
        RollCallScene* pHost = getInstance() ? getInstance() : this;
        pHost->addChild(m_pLevelPicker, kLevelPickerTag, kLevelPickerTag);
    }
    m_pLevelPicker->Show();
}

void RollCallScene::menuCallbackViewClient(Ref* pSender) {
    if (const Node* pCell = dynamic_cast<const Node*>(pSender)) m_pModel->menuCallbackViewClient(pCell->tag());
}

// ---------------------------------------------------------------- submitting

void RollCallScene::menuCallbackMarkRecord(Ref*) {
    // What the dialog shows is what its confirmation submits.
    m_pSubmission = std::make_unique<RollCallSubmission>(*m_pModel);
    std::string strMessage = FormatNumbers(LocalText("attendance_record"), m_pSubmission->GetAbsentCount(),
                                           m_pSubmission->GetPresentCount());
    if (Features::ConfirmNames()) {
        const std::string strNames = m_pSubmission->AbsentNamesText();
        if (!strNames.empty()) strMessage += "\n" + strNames;
    }
    CCAlert* pAlert = CCAlert::create(LocalText("dlg_def_title"), strMessage.c_str(), kAlertMarkRecord, this,
                                      ALERT_TYPE_INPUT);
    pAlert->SetInputPlaceHolder(LocalText("rollcall_title_input_addr"));
    AddAlert(pAlert, kAlertMarkRecord);
}

void RollCallScene::SubmitWithLocation(const std::string& strLocation) {
    // The dialog is closing: whatever happens, a new one takes a new roll call.
    std::unique_ptr<RollCallSubmission> pSubmission = std::move(m_pSubmission);
    if (!pSubmission) return;
    switch (RollCallSubmission::ChooseRoute(strLocation, InNetOnline())) {
        case RollCallSubmission::SUBMIT_NEEDS_LOCATION:
            ShowPlainAlert(LocalText("rollcall_title_input_addr"), kAlertPlain);
            break;
        case RollCallSubmission::SUBMIT_ONLINE:
            showLoadingPage(true);
            m_online.Send(std::move(pSubmission), strLocation, Clock::nowSeconds(), Features::WaitingRollCalls());
            break;
        case RollCallSubmission::SUBMIT_OFFLINE:
            // Only a roll call the store took is "saved": otherwise it stays
            // on the screen to be submitted again.
            if (pSubmission->SaveOffline(strLocation))
                ShowPlainAlert(LocalText("rollcall_saveoffline_success"), kAlertLeaveAfterSave);
            else
                ShowPlainAlert(LocalText("rollcall_saveoffline_failed"), kAlertPlain);
            break;
    }
}

void RollCallScene::onSubmitTouristChekInCallback(const char* pszReply) {
    std::string strFailure;
    const bool bSent = m_online.IsWaiting();
    switch (m_online.OnReply(pszReply, strFailure)) {
        case RollCallSubmission::SUBMIT_NO_REPLY: return;
        case RollCallSubmission::SUBMIT_ACCEPTED:
            ShowPlainAlert(LocalText("rollcall_submit_success"), kAlertLeaveAfterSave);
            break;
        case RollCallSubmission::SUBMIT_REFUSED: ShowPlainAlert(strFailure.c_str(), kAlertPlain); break;
        case RollCallSubmission::SUBMIT_UNANSWERED:
            // A reply to nothing this screen sent has nothing to keep.
            if (bSent)
                OfferToKeep(strFailure);
            else
                ShowPlainAlert(strFailure.c_str(), kAlertPlain);
            break;
    }
    dimissLoadingPage();
}

// The platform may hold the roll call or not: the teacher may keep it on the
// device for a later upload, or stay and submit it again.
void RollCallScene::OfferToKeep(const std::string& strFailure) {
    CCAlert* pAlert = CCAlert::create(LocalText("dlg_def_title"), strFailure.c_str(), kAlertKeepOnDevice, this,
                                      ALERT_TYPE_CANCEL_CONFIRM);
    pAlert->SetOkString(LocalText("rollcall_keep_on_device"));
    AddAlert(pAlert, kAlertKeepOnDevice);
}

void RollCallScene::KeepOnDevice() {
    if (m_online.KeepOnDevice())
        ShowPlainAlert(LocalText("rollcall_kept_on_device"), kAlertLeaveAfterSave);
    else
        ShowPlainAlert(LocalText("rollcall_saveoffline_failed"), kAlertPlain);
}

// ---------------------------------------------------------------- reloading

void RollCallScene::onUadateSettingCallback(const char*) { UpdateUi(); }

void RollCallScene::UpdateUi() {
    ForgetCells();
    if (m_pContainer) m_pContainer->removeChildByTag(kListMenuTag);
    DropCellMarks();  // they point at the members the reload releases
    m_pModel->LoadData();
}
