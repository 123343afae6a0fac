// The login screen: the login panel over the background, and the automatic
// login with the remembered account 0.2 s after it is built.
#pragma once

#include "engine/scene/Scene.h"
#include "ui/CCAlert.h"

class LoginScene : public engine::Scene, public CCAlertDelegate {
public:
    static LoginScene* create();
    // The current login screen; null when there is none.
    static LoginScene* getInstance();

    // No automatic login on this screen (after a logout).
    void CancelAutoConnect() { m_bAutoConnect = false; }
    bool IsAutoConnect() const { return m_bAutoConnect; }

protected:
    friend struct engine::Factory;
    LoginScene() = default;
    ~LoginScene() override;
    bool init() override;

private:
    bool m_bAutoConnect = true;
};
