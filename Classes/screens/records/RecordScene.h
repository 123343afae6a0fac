// The attendance records: the roll calls of one date of the last 30 days, in
// three views one below the other: the classes with their counts, the roll
// calls of one class, the members of one roll call in an absent and a
// present section. The server's records and the roll calls still waiting in
// the offline store show together; a waiting one carries a red marker.
// RecordModel holds the rules; the screen builds what the model tells it to.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/nodes/Label.h"
#include "engine/ui/ScrollView.h"
#include "screens/records/RecordModel.h"
#include "widgets/DropDownList.h"
#include "widgets/ErrorHandleScene.h"
#include "widgets/ScrollMenu.h"
#include "widgets/ScrollRows.h"

class RecordScene : public ErrorHandleScene, public RecordModelOwner {
public:
    // Child tags of the screen.
    static constexpr int kTopMenuTag = 1;  // the top bar and the back button
    static constexpr int kClassListTag = 7;
    static constexpr int kRollCallListTag = 8;
    static constexpr int kMemberListTag = 9;
    static constexpr int kLocationBarTag = 10;  // view 2
    static constexpr int kRollCallBarTag = 11;  // view 2
    static constexpr int kRecordAlertTag = 13;
    // The member grid's menu in its content layer.
    static constexpr int kMemberMenuTag = 12;
    // Labels on a class item, a roll-call item and the roll-call bar.
    static constexpr int kNameLabelTag = 100;   // class name; handler
    static constexpr int kCountLabelTag = 101;  // count; time
    static constexpr int kResultLabelTag = 102;
    static constexpr int kWaitingMarkerTag = 103;
    static constexpr int kLocationItemBarTag = 104;  // under a roll-call item

    static RecordScene* create();
    // The current records screen; null when there is none.
    static RecordScene* getInstance();

    // ---- loading
    void loadClassRollCallStatList();
    // pszReply: the reply's text, null when the notification had none.
    void onClassRollCallStatListCallback(const char* pszReply);
    void loadClassRollCallList();
    void onClassRollCallListCallback(const char* pszReply);

    // ---- the views
    void createGroupMenu1();
    void createGroupMenu2();
    void createGroupMenu3();
    // The member grid of the chosen roll call, in view 2's content layer.
    void UpdateClientData();
    // The absent (bPresent false) or present members of the chosen roll call,
    // one cell at each of the places given, in the grid's menu pParent.
    void DrawClients(const std::vector<engine::Vec2>& vecCells, const char* pszCellPicture, ScrollMenu* pParent,
                     bool bPresent);

    // ---- taps and keys
    void menuCallbackDetail1(engine::Ref* pSender);
    void menuCallbackDetail2(engine::Ref* pSender);
    void menuCallbackOnDropListClose(engine::Ref* pSender);
    void menuCallbackOnDropListSelect(engine::Ref* pSender);
    void menuCallbackOnDropListOpen(engine::Ref* pSender);
    // The back button and the back key.
    void menuCallbackQuit(engine::Ref* pSender);

    // ---- inspection
    const RecordModel& GetModel() const { return *m_pModel; }
    int32_t GetView() const { return m_pModel->GetView(); }
    const std::string& GetDate() const { return m_pModel->GetDate(); }
    DropDownList* GetDropList() const { return m_pDropList; }
    engine::Label* GetTitleLabel() const { return m_pTitleLabel; }
    engine::Label* GetDateLabel() const { return m_pDateLabel; }
    engine::ScrollView* GetScrollView() const { return m_pScrollView; }
    ScrollMenu* GetScrollMenu() const { return m_pScrollMenu; }
    engine::Layer* GetListLayer() const { return m_pListLayer; }

protected:
    friend struct engine::Factory;
    RecordScene() = default;
    ~RecordScene() override;
    bool init() override;

    // ---- RecordModelOwner
    void ShowLoading() override;
    void HideLoading() override;
    void ShowAlert(const char* pszMessageKey) override;
    void DrawView(int nView) override;
    void CloseScreen() override;

private:
    void ListenForBackKey();
    void ObserveReplies();
    void createBg();
    void AddTopMenu();
    void AddSchoolBar();
    void AddViewLabels();
    void AddDropList();

    void RemoveViews();
    void ShowHeadings(bool bViewLabels);
    // A list layer of nRows rows fPitch apart in a scroll view under the
    // headings, with its scroll menu; make draws each row into the menu as
    // it comes into view.
    void MakeList(int nTag, size_t nRows, float fPitch, ScrollRows::RowMaker make);
    engine::Node* DrawClassItem(size_t nIndex, float fY);
    engine::Node* DrawRollCallItem(size_t nIndex, float fY);
    void AddGridHeader(engine::Node* pParent, const char* pszPicture, float fY, const char* pszTitleKey, size_t nCount);

    std::unique_ptr<RecordModel> m_pModel;
    DropDownList* m_pDropList = nullptr;
    engine::Label* m_pTitleLabel = nullptr;
    engine::Label* m_pDateLabel = nullptr;
    // The list of the view shown: its layer, scroll view and menu.
    engine::Layer* m_pListLayer = nullptr;
    engine::ScrollView* m_pScrollView = nullptr;
    ScrollMenu* m_pScrollMenu = nullptr;
    engine::RefPtr<engine::KeyListener> m_refKeyListener;
};
