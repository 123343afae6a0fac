// The connecting layer: it dims the window, shows the loading indicator, then
// runs the login the remembered login type asks for, and on success replaces
// the login screen with the main menu. It takes every touch while it is up.
// A refused login shows an alert; answering it slides the layer away and the
// login panel under it is usable again.
//
// The logins are blocking calls that hold the main thread: the layer waits
// until its indicator has been drawn before it starts one.
#pragma once

#include <string>

#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Scene.h"
#include "screens/login/LoginRules.h"
#include "widgets/CCAlert.h"

class ConnectLayer : public engine::Layer, public CCAlertDelegate, public AccountLoginOwner {
public:
    // Child tags.
    static constexpr int kLoadingTag = 0;
    static constexpr int kDimTag = 1000;
    // Alert tags.
    static constexpr int kNetworkErrorTag = 1;
    static constexpr int kAccountErrorTag = 3;
    static constexpr int kSchoolErrorTag = 100;

    static ConnectLayer* create();

    // Runs the login of the remembered login type.
    void ConnectToServer(engine::Ref* pSender);
    // The account login with an alert on failure; true when it logged in.
    bool CreateAndLogin(const char* pszLogin, const char* pszPassword);
    // phpLogin's result; 0 goes on to the main menu, 1 to 3 show their
    // alert when bShowErrors.
    int LoginAccount(const char* pszLogin, const char* pszPassword, bool bShowErrors);
    void onConnectSuccess();
    void onQorSchoolLoginSucccess(const engine::NotificationPayload& payload);
    void onQorSchoolLoginFailed(const engine::NotificationPayload& payload);
    // Slides the layer down out of the way, then removes it.
    void menuCallbackClosed(engine::Ref* pSender);

    void onAlertOk(CCAlert* pAlert) override;
    void onAlertCancel(CCAlert* pAlert) override;

    void onEnter() override;
    void onExit() override;

protected:
    friend struct engine::Factory;
    ConnectLayer() = default;
    bool init() override;

private:
    void AddDimming();
    void ShowError(const char* pszMessage, int nTag);
    // The account login's rules over phpLogin, reporting to this layer.
    AccountLogin Account();
    void OnAccountLoggedIn() override;
    void ShowAccountRefusal(const char* pszMessage, int nTag) override;

    bool m_bClosing = false;
};
