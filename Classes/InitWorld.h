// The first scene: the logo on white for 1.3 s, then the one-time
// initialisation of every service in one frame, then a cross-fade to the
// login screen.
#pragma once

#include "engine/scene/Scene.h"

class InitWorld : public engine::Scene {
public:
    static InitWorld* create() { return engine::Factory::make<InitWorld>(); }

    void LoadMenu();
    // The initialisation of all data, then the switch to the login screen.
    void menuCallbackNext(engine::Ref* pSender);
    void cleanup() override;

protected:
    friend struct engine::Factory;
    InitWorld() = default;
    bool init() override;
};
