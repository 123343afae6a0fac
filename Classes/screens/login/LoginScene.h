// The login screen: the login panel over the background, and the automatic
// login with the remembered account 0.2 s after it is built. It also runs the
// bridge's event pump every frame, shows the application's version in the
// bottom left corner, and asks before the back key ends the application.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/scene/Scene.h"
#include "widgets/CCAlert.h"

class LoginScene : public engine::Scene, public CCAlertDelegate {
public:
    // Child tags.
    static constexpr int kExitAlertTag = 4;
    static constexpr int kVersionTag = 7;

    static LoginScene* create();
    // The current login screen; null when there is none.
    static LoginScene* getInstance();

    // No automatic login on this screen (after a logout).
    void CancelAutoConnect() { m_bAutoConnect = false; }
    bool IsAutoConnect() const { return m_bAutoConnect; }

    // Logs in with the remembered account, or asks for the password again
    // when it is not kept.
    void onConnectToServer();
    // The platform told its version: show it, with the server type.
    void onGetVerSuccess(engine::Ref* pSender);

    void onAlertOk(CCAlert* pAlert) override;
    void onAlertCancel(CCAlert* pAlert) override;

    void onEnter() override;
    void onExit() override;

protected:
    friend struct engine::Factory;
    LoginScene() = default;
    ~LoginScene() override;
    bool init() override;

private:
    void createBg();
    void RunEventPump();
    void ListenForBackKey();
    void onBackKey();
    bool HasDialogShown() const;
    // The delayed start-up step, on the current login screen.
    static void StartUpStep();

    bool m_bAutoConnect = true;
    engine::RefPtr<engine::KeyListener> m_refKeyListener;
};
