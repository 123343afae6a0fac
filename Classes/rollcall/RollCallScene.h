// The roll-call screen: the members of one class in an absent and a present
// section, the counts and the clock, the warnings of team-assistant mode, and
// the submission. The rules live in RollCallModel; the screen draws what the
// model holds and forwards taps and notifications to it.
#pragma once

#include <string>

#include "ui/ErrorHandleScene.h"

class RollCallScene : public ErrorHandleScene {
public:
    // Mode false (team assistant) and an empty list until SetMode and SetGroupID.
    static RollCallScene* create();
    // The current roll-call screen; null when there is none.
    static RollCallScene* getInstance();

    // true: roll-call mode; false: team-assistant mode.
    void SetMode(bool bMode) { m_bMode = bMode; }
    bool GetMode() const { return m_bMode; }
    // Builds the screen for the class and loads its members.
    void SetGroupID(int nClassId, std::string strName);

protected:
    friend struct engine::Factory;
    RollCallScene() = default;
    ~RollCallScene() override;
    bool init() override;

private:
    bool m_bMode = false;
};
