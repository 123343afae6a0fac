// The login panel: a box at the bottom of the window with the account name and
// password, the login button, the keep-password check box. It covers the
// whole window and takes every touch, so nothing under it reacts. The login
// button stays disabled until editing ends with enough text in both boxes.
#pragma once

#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/EditBoxDelegate.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemLabel.h"
#include "engine/ui/MenuItemSprite.h"
#include "widgets/CCAlert.h"

class AccountLayer : public engine::Layer, public CCAlertDelegate, public engine::EditBoxDelegate {
public:
    // Child tags.
    static constexpr int kMenuTag = 0;
    // Tags inside the menu and on the check box.
    static constexpr int kLoginButtonTag = 1;
    static constexpr int kCheckMarkTag = 100;

    static AccountLayer* create();
    // The latest panel; null when it is gone.
    static AccountLayer* getInstance();

    // Builds the panel's menu afresh, replacing the one there is.
    void LoadMenu();
    void SetLoginType(int nType) { m_nLoginType = nType; }
    int GetLoginType() const { return m_nLoginType; }
    bool IsKeepPassword() const { return m_bKeepPassword; }

    void menuCallbackLogin(engine::Ref* pSender);
    void menuCallbackSavePsw(engine::Ref* pSender);
    // Slides the panel down out of the way, then removes it.
    void menuCallbackClosed(engine::Ref* pSender);

    void editBoxReturn(engine::EditBox* pBox) override;
    void onAlertOk(CCAlert* pAlert) override;
    void onAlertCancel(CCAlert* pAlert) override;

    // ---- the built panel (tests and the screen)
    engine::EditBox* GetNameBox() const { return m_pNameBox; }
    engine::EditBox* GetPasswordBox() const { return m_pPasswordBox; }
    engine::MenuItemSprite* GetLoginButton() const { return m_pLoginButton; }
    engine::MenuItemLabel* GetKeepPasswordItem() const { return m_pKeepPasswordItem; }
    engine::MenuItemSprite* GetCheckBox() const { return m_pCheckBox; }

protected:
    friend struct engine::Factory;
    AccountLayer() = default;
    ~AccountLayer() override;
    bool init() override;

private:
    void AddPanel(engine::Menu* pMenu);
    void AddEditBoxes(engine::Menu* pMenu);
    engine::EditBox* CreateEditBox(const char* pszPlaceHolder, engine::Vec2 origin);
    void AddLoginButton(engine::Menu* pMenu);
    void AddKeepPassword(engine::Menu* pMenu);
    void AddFooter(engine::Menu* pMenu);
    void ShowCheckMark();

    int m_nLoginType = 2;
    bool m_bKeepPassword = true;
    engine::EditBox* m_pNameBox = nullptr;
    engine::EditBox* m_pPasswordBox = nullptr;
    engine::MenuItemSprite* m_pLoginButton = nullptr;
    engine::MenuItemLabel* m_pKeepPasswordItem = nullptr;
    engine::MenuItemSprite* m_pCheckBox = nullptr;
};
