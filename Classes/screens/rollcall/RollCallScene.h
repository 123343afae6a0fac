// The roll-call screen: the members of one class in an absent and a present
// section, the counts and the clock, the warnings of team-assistant mode, and
// the submission. The rules live in RollCallModel; the screen draws what the
// model holds and forwards taps and notifications to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemLabel.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "core/LocalizedString.h"
#include "screens/rollcall/AbsentHeader.h"
#include "screens/rollcall/RollCallListCache.h"
#include "rollcall/OnlineSubmissions.h"
#include "rollcall/RollCallModel.h"
#include "rollcall/RollCallSubmission.h"
#include "screens/rollcall/ScannerWatch.h"
#include "widgets/ErrorHandleScene.h"
#include "widgets/WatchedScrollView.h"

class MemberCardLayer;
class SettingLevelTimeLayer;

class RollCallScene : public ErrorHandleScene, public RollCallModelOwner {
public:
    // Child tags.
    static constexpr int kTopBarTag = 11;
    static constexpr int kTitleTag = 12;      // on the top bar
    static constexpr int kListAreaTag = 999;  // the scroll view
    static constexpr int kListMenuTag = 1;    // in the list container
    static constexpr int kWarningIconTag = 1212;
    static constexpr int kLevelPickerTag = 999;
    static constexpr int kSilentBannerTag = 13;  // over the list while the scanner hears nothing
    static constexpr int kLastHeardTag = 1213;   // on a cell: how long ago it was last heard near
    static constexpr int kNotHeardIconTag = 1214; // on a cell: its tag was never heard
    static constexpr int kLastHeardPlateTag = 1215; // on a cell: behind the last-heard text
    static constexpr int kQuietMarkTag = 1216;    // on a cell: timed out, its warning waits for confirmation
    static constexpr int kNotHeardGroupTag = 21;  // on the absent header: mark and number of tags never heard
    static constexpr int kMissingBannerTag = 14;  // over the list while members warn: who is gone
    static constexpr int kMissingMenuTag = 1;     // on that banner: the names (tagged by member id) and the button
    static constexpr int kMissingAckTag = -2;     // in that menu: the acknowledge button
    static constexpr int kHeaderCountTag = 22;    // on a section header: its count
    static constexpr int kMemberCardTag = 15;     // over the list: the member card a long press opens
    // Cells this many row pitches beyond either edge of the list's view have
    // their caption and marks too, so a short drag shows them already made.
    static constexpr int kDressedMarginRows = 2;
    // Alert tags.
    static constexpr int kAlertPlain = 0;
    static constexpr int kAlertLeave = 4;       // confirming it leaves the screen
    static constexpr int kAlertMarkRecord = 7;  // the location dialog
    static constexpr int kAlertLeaveAfterSave = 999;
    static constexpr int kAlertKeepOnDevice = 9;  // a submission without answer: keep it for a later upload
    // The near/far switch's range values.
    static constexpr int kNearRange = 70;
    static constexpr int kFarRange = 95;

    // Mode false (team assistant) and an empty list until SetMode and SetGroupID.
    static RollCallScene* create();
    // The current roll-call screen; null when there is none.
    static RollCallScene* getInstance();

    // true: roll-call mode; false: team-assistant mode. Set before SetGroupID.
    void SetMode(bool bMode);
    bool GetMode() const { return m_bMode; }
    // Builds the screen for the class and loads its members.
    void SetGroupID(int nClassId, std::string strName);

    // ---- drawing
    void createMenu();
    // Rebuilds the member list: a new list menu with both sections.
    void UpdateClientData();
    // Scrolls the list to its top.
    void fixheight();
    // Drops the drawn list and loads the class again.
    void UpdateUi();

    // ---- controls
    void menuCallbackBack(engine::Ref* pSender);
    void menuCallbackSetting(engine::Ref* pSender);
    void menuCallbackMarkRecord(engine::Ref* pSender);
    void menuCallbackReset(engine::Ref* pSender);
    void menuCallbackLock(engine::Ref* pSender);
    void menuCallbackNear(engine::Ref* pSender);
    void menuCallbackFar(engine::Ref* pSender);
    void menuCallbackSetLevelTime(engine::Ref* pSender);
    // A member's cell; its tag is the member id.
    void menuCallbackViewClient(engine::Ref* pSender);

    // Opens the tourist settings screen TSettings for this class unless one
    // is open: pushed when it takes the class, else the teacher is told to go
    // online. TSettings offers getInstance(), create() and
    // bool SetGroupID(int, std::string).
    template <class TSettings>
    void OpenSettings();

    // ---- answers
    void onAlertOk(CCAlert* pAlert) override;
    void onAlertCancel(CCAlert* pAlert) override;
    // The reply to a submission; null: nothing to judge.
    void onSubmitTouristChekInCallback(const char* pszReply);
    // The tourist settings screen saved changes.
    void onUadateSettingCallback(const char* pszIgnored);
    // Every 0.5 s: the labels, then the model's timeout rule and redraw.
    void ReflashUpdate(float fDelta);

    // The loading page of the current screen, when there is one.
    static void showLoading();
    static void dimissLoading();

    // ---- what the model asks of the screen
    void ShowLoading() override { showLoadingPage(true); }
    void HideLoading() override { dimissLoadingPage(); }
    void ShowAlert(const std::string& strTitleKey, const std::string& strMessageKey, int nTag) override;
    void RedrawList() override { UpdateClientData(); }

    // ---- read by tests and the level picker
    RollCallModel* GetModel() const { return m_pModel.get(); }
    int GetRange() const { return m_nRange; }
    engine::Label* GetCountLabel() const { return m_pCountLabel; }
    engine::Label* GetDateLabel() const { return m_pDateLabel; }
    engine::Label* GetTimeLabel() const { return m_pTimeLabel; }
    engine::Label* GetLevelTimeLabel() const { return m_pLevelTimeLabel; }
    engine::ScrollView* GetListView() const { return m_pScrollView; }
    engine::Menu* GetListMenu() const;
    SettingLevelTimeLayer* GetLevelPicker() const { return m_pLevelPicker; }
    float GetTopHeight() const { return m_fTopHeight; }
    float GetBottomHeight() const { return m_fBottomHeight; }
    // The near and far switch items, in the order near on, near off, far on, far off.
    engine::MenuItemSprite* GetSwitch(int nIndex) const { return m_pSwitches[nIndex]; }
    const RollCallListCache& GetListCache() const { return m_cache; }
    // The scanner banner (null when switched off) and the absent header's
    // number of members never heard (null without the tag check).
    engine::Node* GetSilentBanner() const { return m_pSilentBanner; }
    engine::Label* GetNotHeardLabel() const { return m_pNotHeardLabel; }
    // The banner of the members that warn (null when switched off or in
    // roll-call mode), its names as shown, and its acknowledge button.
    engine::Node* GetMissingBanner() const { return m_pMissingBanner; }
    std::vector<engine::MenuItemLabel*> GetMissingNames() const;
    engine::Label* GetMissingMore() const { return m_pMissingMore; }
    engine::MenuItemSprite* GetAcknowledgeButton() const { return m_pAckButton; }
    // Scrolls the list the least way that shows the member's cell whole.
    void ScrollToMember(int nId);
    // The open member card, or null.
    MemberCardLayer* GetMemberCard() const;

protected:
    friend struct engine::Factory;
    RollCallScene() = default;
    ~RollCallScene() override;
    bool init() override;

private:
    // The members of one state, in list order, into the cells the layout gave
    // their section.
    void DrawClients(engine::Menu* pMenu, int nState, const char* pszCell, const std::vector<engine::Vec2>& vecCells);
    // What is drawn below a cell, covering its lower part.
    enum class CellBelow { NextRow, NextHeader, Nothing };
    void DrawClient(engine::Menu* pMenu, RollCallClientData& client, const char* pszCell, engine::Vec2 centre,
                    CellBelow eBelow);
    // A header bar with its title at the left and its count at the right end
    // (tag kHeaderCountTag); the bar.
    engine::Node* DrawSectionHeader(engine::Menu* pMenu, const char* pszBar, const std::string& strTitle,
                                    const std::string& strCount, int nSlot, float fY, float fCountFont);
    // What the absent header is to say now.
    AbsentHeaderFacts AbsentHeaderNow() const;

    // ---- the rendered parts of a cell (caption, marks) exist only near the
    // view: a class of thousands would otherwise hold a text picture per member
    struct ListCell {
        RollCallClientData* pClient;
        engine::MenuItemSprite* pItem;
        float fCentreY;  // in the list menu
        float fCovered;  // as AddCellMarks takes it; -infinity when nothing covers it
        engine::Label* pCaption = nullptr;
        bool bDressed = false;
    };
    // After every scroll and redraw: cells that came near the view get their
    // caption and marks, cells that moved far away let go of them.
    void DressCellsNearView();
    bool IsNearView(const ListCell& cell) const;
    void DressCell(ListCell& cell);
    void UndressCell(ListCell& cell);
    // Forgets the cells of the list about to be removed.
    void ForgetCells();

    void AddBackground();
    void AddTopBars(engine::Menu* pMenu);
    void AddNamedBar(engine::Menu* pMenu, float fTop);
    void AddBottomBar(engine::Menu* pMenu);
    void AddRollCallButtons(engine::Menu* pMenu);
    void AddSwitches(engine::Menu* pMenu);
    void AddListArea();
    void ShowSwitch(bool bNear);
    void UpdateLabels();
    void UpdateCountLabel();
    // How far the list is scrolled down from its top, and scrolling there
    // (no further than the list's bottom allows).
    float ScrolledFromTop() const;
    void ScrollDownFromTop(float fScrolled);

    // ---- what the screen tells about the beacons beyond present and absent
    // (each switched in the settings file)
    struct CellMarks {
        RollCallClientData* pClient;
        engine::MenuItemSprite* pItem;
        engine::Label* pLastHeard;  // null until the member was heard near
        engine::Scale9Sprite* pPlate;  // behind the text when it stands on the cell
        engine::Node* pNotHeard;    // null once the tag was heard
        float fBelowCaption;        // where the last-heard text hangs from
        float fCovered;             // below this the cell is hidden by what is drawn after it
        int64_t nShownNear = 0;     // the last near time the text was made for
        int64_t nTextUntil = 0;     // when that text reads differently
    };
    void ReadFeatures();
    // The quiet "not heard" mark of a member whose warning waits for confirmation.
    void AddQuietMark(engine::MenuItemSprite* pItem, const RollCallClientData& client);
    void AddSilentBanner();
    void UpdateSilentBanner();
    // fCovered: in the cell's own coordinates, where what is drawn after the
    // cell starts to hide it.
    void AddCellMarks(engine::MenuItemSprite* pItem, RollCallClientData& client, engine::Label* pCaption,
                      float fCovered);
    engine::Label* AddLastHeard(CellMarks& marks, int64_t nNow);
    void PlaceLastHeard(CellMarks& marks);
    void FitPlate(const CellMarks& marks);
    void UpdateLastHeard(CellMarks& marks, int64_t nNow, bool bClockWentBack);
    // The tag check's phrase at the absent header's right end, the count
    // left of it while it shows.
    void AddNotHeardCount(engine::Node* pBar, const AbsentHeaderLook& look);
    void SetNotHeardCount();
    void ShowNotHeard(const AbsentHeaderLook& look);
    // The absent count's size: the bare count's, or the phrase's beside it.
    static float AbsentCountFont(const AbsentHeaderLook& look);
    // Every 0.5 s, without rebuilding the list: the last-heard texts tick and
    // marks of tags heard at last go.
    void UpdateCellMarks();
    // A redraw's marks are made from here on, all at the same second.
    void StartCellMarks();
    void DropCellMarks();
    // Takes the marks off one cell, which keeps nothing of them.
    void DropCellMarksOf(engine::MenuItemSprite* pItem);

    // ---- who is gone, and answering the warning (team-assistant mode, each
    // switched in the settings file)
    void AddMissingBanner();
    engine::MenuItemLabel* MissingNameItem(size_t nIndex);
    // After every refresh and redraw: the names and times, in place.
    void UpdateMissingBanner();
    void ShowMissingNames(float fSpace);
    void ShowMissingLook(bool bUnanswered);
    // Under the scanner banner when that shows, else at the list's top.
    void PlaceMissingBanner();
    // The list's view ends under the banners, so they hide none of it.
    void FitListUnderBanners();
    void menuCallbackAcknowledge(engine::Ref* pSender);
    // ---- the member card (switched in the settings file)
    // A long press or a right click on a cell: the member's card, in place
    // of the one open.
    void OpenMemberCard(int nMemberId);
    // At every refresh: its last-heard line; closed when the member is gone.
    void RefreshMemberCard();
    // The back key closes an open card first.
    bool CloseMemberCard();

    void SubmitWithLocation(const std::string& strLocation);
    void OfferToKeep(const std::string& strFailure);
    void KeepOnDevice();
    void AddAlert(CCAlert* pAlert, int nTag);
    void ShowPlainAlert(const char* pszMessage, int nTag);
    void PopScreen();

    std::unique_ptr<RollCallModel> m_pModel;
    // The roll call the open location dialog will submit.
    std::unique_ptr<RollCallSubmission> m_pSubmission;
    // The ones sent online, and what their answers leave on the device.
    OnlineSubmissions m_online;
    bool m_bMode = false;
    bool m_bBuilt = false;
    bool m_bListDrawn = false;  // once drawn, a redraw keeps the list's place
    bool m_bPlacingList = false;  // a redraw is sizing and scrolling the view
    std::string m_strGroupName;
    int m_nRange = kNearRange;

    engine::Node* m_pContainer = nullptr;
    WatchedScrollView* m_pScrollView = nullptr;
    std::vector<ListCell> m_vecCells;  // of the drawn list, in drawing order
    float m_fListHeight = 0;           // where the list menu hangs in the container
    engine::Label* m_pCountLabel = nullptr;
    engine::Label* m_pDateLabel = nullptr;
    engine::Label* m_pTimeLabel = nullptr;
    engine::Label* m_pLevelTimeLabel = nullptr;
    float m_fTopHeight = 0;
    float m_fBottomHeight = 0;
    engine::MenuItemSprite* m_pSwitches[4] = {nullptr, nullptr, nullptr, nullptr};
    SettingLevelTimeLayer* m_pLevelPicker = nullptr;
    engine::RefPtr<engine::KeyListener> m_refKeys;
    RollCallListCache m_cache;

    bool m_bSilentScanner = false;
    bool m_bLastHeard = false;
    bool m_bTagCheck = false;  // and in roll-call mode
    bool m_bAllPresent = false;
    bool m_bMemberCard = false;
    ScannerWatch m_scannerWatch;
    engine::Node* m_pSilentBanner = nullptr;
    engine::RefPtr<engine::TouchListener> m_refBannerTouches;
    engine::Label* m_pNotHeardLabel = nullptr;
    engine::Label* m_pAbsentCount = nullptr;
    engine::Node* m_pNotHeardIcon = nullptr;
    std::vector<CellMarks> m_vecMarks;
    int64_t m_nMarksTime = 0;  // the clock at the last update of the marks

    bool m_bMissingBanner = false;  // and in team-assistant mode
    bool m_bAcknowledge = false;
    engine::Node* m_pMissingBanner = nullptr;
    engine::Node* m_pMissingAlarm = nullptr;  // its ground while a warning is unanswered
    engine::Node* m_pMissingCalm = nullptr;   // and once every one is answered
    engine::Menu* m_pMissingMenu = nullptr;
    std::vector<engine::MenuItemLabel*> m_vecMissingNames;  // made as needed; the shown ones first
    size_t m_nMissingShown = 0;
    engine::Label* m_pMissingMore = nullptr;
    engine::MenuItemSprite* m_pAckButton = nullptr;
    engine::RefPtr<engine::TouchListener> m_refMissingTouches;
    float m_fListViewHeight = 0;  // the list's view with no banner over it
};

template <class TSettings>
void RollCallScene::OpenSettings() {
    if (TSettings::getInstance()) return;
    TSettings* pSettings = TSettings::create();
    if (!pSettings) return;
    if (pSettings->SetGroupID(m_pModel->GetClassId(), m_pModel->GetGroupName())) {
        engine::Director::instance().pushScene(pSettings);
        return;
    }
    AddAlert(CCAlert::create(LocalText("dlg_def_title"), LocalText("offline_desc"), kAlertPlain, this,
                             ALERT_TYPE_CANCEL_CONFIRM),
             kAlertPlain);
}
