// The group selection: the teacher's classes, one of which opens the
// roll-call screen in the mode the main menu chose.
#pragma once

#include "ui/ErrorHandleScene.h"

class GroupScene : public ErrorHandleScene {
public:
    static GroupScene* create();
    // The current group selection; null when there is none.
    static GroupScene* getInstance();

    // true: roll-call mode; false: team-assistant mode. Builds the screen
    // and asks for the class list.
    void SetMode(bool bMode);
    bool GetMode() const { return m_bMode; }

protected:
    friend struct engine::Factory;
    GroupScene() = default;
    ~GroupScene() override;
    bool init() override;

private:
    bool m_bMode = false;
};
