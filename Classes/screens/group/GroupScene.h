// The group selection: the teacher's classes, one of which opens the
// roll-call screen in the mode the main menu chose. What a class-list reply
// gives is ClassListReply's to decide; the screen builds the list it is given.
#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/nodes/Label.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "screens/group/ClassListReply.h"
#include "widgets/ErrorHandleScene.h"
#include "widgets/ScrollMenu.h"
#include "widgets/ScrollRows.h"

class GroupScene : public ErrorHandleScene {
public:
    // Child tags.
    static constexpr int kTopMenuTag = 1;     // the top bar and the back button
    static constexpr int kScrollMenuTag = 6;  // the classes, in the list layer
    static constexpr int kClassListAlertTag = 7;
    // Rows of the list are this far apart.
    static constexpr float kItemSpacing = 75;

    static GroupScene* create();
    // The current group selection; null when there is none.
    static GroupScene* getInstance();
    // The loading page of the current group selection; nothing without one.
    static void showLoading();
    static void dimissLoading();

    // true: roll-call mode; false: team-assistant mode. Builds the screen
    // and asks for the class list.
    void SetMode(bool bMode);
    bool GetMode() const { return m_bMode; }

    // A class-list reply; pszReply null when the notification had no text.
    void onClassListCallback(const char* pszReply);
    // A class item was tapped; its tag is the class's index.
    void menuCallbackDetail(engine::Ref* pSender);
    // The back button and the back key.
    void menuCallbackQuit(engine::Ref* pSender);

    // ---- inspection
    const std::vector<stClassData>& GetClassList() const { return m_vecClassList; }
    engine::Label* GetTitleLabel() const { return m_pTitleLabel; }
    engine::ScrollView* GetScrollView() const { return m_pScrollView; }
    ScrollMenu* GetScrollMenu() const { return m_pScrollMenu; }

protected:
    friend struct engine::Factory;
    GroupScene() = default;
    ~GroupScene() override;
    bool init() override;

    // The fixed part: background, top bar with title and back button, hint.
    void createMenu();
    // The list of m_vecClassList in its scroll view; its items are drawn as
    // they come into view.
    void createGroupMenu();
    engine::MenuItemSprite* DrawItem(engine::Menu* pMenu, float fY, const std::string& strGroupName, int nIndex);

private:
    void AddTopMenu(engine::Size win);
    void AddHint(engine::Size win);
    void RemoveGroupMenu();
    void ShowAlert(const char* pszTitleKey, const char* pszMessageKey);

    bool m_bMode = true;
    std::vector<stClassData> m_vecClassList;
    engine::Layer* m_pListLayer = nullptr;
    engine::ScrollView* m_pScrollView = nullptr;
    ScrollMenu* m_pScrollMenu = nullptr;
    engine::Label* m_pTitleLabel = nullptr;
    engine::RefPtr<engine::KeyListener> m_refKeyListener;
};
