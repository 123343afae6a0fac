// The tourist settings: the members of one class as cards, where the teacher
// edits each member's name, remark, gender and whether it takes part in roll
// calls, has the server generate beacon codes for all of them, and saves the
// whole list in one request. A successful save tells the roll-call screen
// under it to reload ("OBJCALLS_UPDATE_SETTING", through TouristSaveNotice,
// which outlives the screen). What the replies give and what each change does
// to a member is TouristSettings' to decide; the screen draws the cards and
// forwards taps and keystrokes.
#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/nodes/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/EditBoxDelegate.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"
#include "screens/settings/TouristSettings.h"
#include "widgets/ErrorHandleScene.h"
#include "widgets/ScrollMenu.h"
#include "widgets/ScrollRows.h"

class SettingScene : public ErrorHandleScene, public engine::EditBoxDelegate {
public:
    // ---- child tags
    static constexpr int kMenuTag = 1;        // the fixed part: bars and buttons
    static constexpr int kScrollMenuTag = 6;  // the cards, in the list layer
    static constexpr int kScrollViewTag = 7;
    // On a card (whose own tag is its member's index in the list):
    static constexpr int kCardMenuTag = 12;  // the four toggles
    static constexpr int kNotInUseToggleTag = 13;  // shown while in use; a tap takes the member out
    static constexpr int kInUseToggleTag = 14;     // shown while not in use; a tap puts it back
    static constexpr int kMaleToggleTag = 15;      // shown while male; a tap makes it female
    static constexpr int kFemaleToggleTag = 16;    // shown while female; a tap makes it male
    static constexpr int kNameBoxTag = 17;
    static constexpr int kRemarkBoxTag = 18;
    static constexpr int kCodeLabelTag = 19;
    // The alerts of the three requests.
    static constexpr int kListAlertTag = 20;
    static constexpr int kCodeAlertTag = 21;
    static constexpr int kSaveAlertTag = 22;

    static constexpr int kMenuZOrder = 999;
    static constexpr int kAlertZOrder = 1000;
    // Cards lie this far apart, top to top.
    static constexpr float kCardSpacing = 196;

    static SettingScene* create();
    // The current settings screen; null when there is none.
    static SettingScene* getInstance();

    // Builds the fixed part for the class and asks the server for its
    // members (never the cache: a stale copy must not be edited and saved
    // over the server's). Returns true.
    bool SetGroupID(int nClassId, std::string strName);

    // ---- replies (pszReply null when the notification had no text)
    void onGetTouristInfoByClassId(const char* pszReply);
    void onGenTouristCodeCallback(const char* pszReply);
    void onSetTouristInfoCallback(const char* pszReply);

    // ---- buttons; the toggles read their member's index from the sender
    void menuCallbackGetCode(engine::Ref* pSender);
    void menuCallbackSave(engine::Ref* pSender);
    void menuCallbackQuit(engine::Ref* pSender);
    void menuCallbackNoUse(engine::Ref* pSender);
    void menuCallbackUse(engine::Ref* pSender);
    void menuCallbackWoman(engine::Ref* pSender);
    void menuCallbackMan(engine::Ref* pSender);

    // ---- the name and remark boxes
    void editBoxTextChanged(engine::EditBox* pBox, const std::string& strText) override;
    void editBoxReturn(engine::EditBox* pBox) override;

    // ---- inspection
    int GetClassId() const { return m_nClassId; }
    const std::string& GetGroupName() const { return m_strGroupName; }
    const TouristSettings& GetSettings() const { return m_settings; }
    engine::Label* GetCountLabel() const { return m_pCountLabel; }
    engine::ScrollView* GetScrollView() const { return m_pScrollView; }
    ScrollMenu* GetScrollMenu() const { return m_pScrollMenu; }
    // The card of the member at this index; null outside the list.
    engine::Node* GetCard(int nIndex) const;
    // The member index a toggle or a box carries; -1 for anything else.
    static int MemberIndexOf(engine::Ref* pSender);

protected:
    friend struct engine::Factory;
    SettingScene() = default;
    ~SettingScene() override;
    bool init() override;

    // The fixed part: background, top bar with title and back button, group
    // bar, count bar, bottom bar with the code and save buttons.
    void createMenu();
    // The cards of the member list in their scroll view, made as they come
    // into view.
    void createGroupMenu();

private:
    void ObserveReplies();
    void ListenForBackKey();
    void AddTopBar(engine::Menu* pMenu, engine::Size win);
    void AddGroupBar(engine::Menu* pMenu, engine::Size win);
    void AddCountBar(engine::Menu* pMenu, engine::Size win);
    void AddBottomBar(engine::Menu* pMenu, engine::Size win);
    void AddTouchGuard();
    void RemoveGroupMenu();
    engine::Node* DrawCard(int nIndex, float fY);
    void AddToggles(engine::Node* pCard, int nIndex);
    void AddBoxes(engine::Node* pCard, int nIndex);
    engine::EditBox* CreateBox(engine::Size size, const char* pszPlaceHolderKey, int nTag, int nIndex);
    // Shows the member's state on its card: toggles, boxes and code.
    void ShowMember(int nIndex);
    void ShowCode(int nIndex);
    engine::Rect ListRect() const;
    bool IsLoading() const;
    void ShowAlert(const char* pszTitleKey, const char* pszMessageKey, int nTag);

    int m_nClassId = 0;
    std::string m_strGroupName;
    TouristSettings m_settings;
    engine::Label* m_pCountLabel = nullptr;
    engine::Layer* m_pListLayer = nullptr;
    engine::ScrollView* m_pScrollView = nullptr;
    ScrollMenu* m_pScrollMenu = nullptr;
    engine::RefPtr<engine::KeyListener> m_refKeyListener;
    engine::RefPtr<engine::TouchListener> m_refGuardListener;
};
