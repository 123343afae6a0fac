// The main menu: the teacher's name and avatar, the four feature buttons, the
// online/offline switch, the upload of the roll calls kept offline, logout.
#pragma once

#include "ui/ErrorHandleScene.h"

class MainScene : public ErrorHandleScene {
public:
    static MainScene* create();

    // The current main menu; null when there is none.
    static MainScene* m_pMainScene;

protected:
    friend struct engine::Factory;
    MainScene() = default;
    ~MainScene() override;
    bool init() override;
};
