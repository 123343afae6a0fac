// What a flow's expectations look at: the running screen, the roll-call
// screen's members, count, warning and sound, and the stand-in's roll calls.
// Each says in words what it expected and what it found.
#pragma once

#include <string>

#include "desktop/FlowScript.h"
#include "desktop/FlowWorld.h"

class FlowChecks {
public:
    // Whether the expectation of the step holds now.
    static bool Holds(const FlowStep& step, FlowWorld& world, std::string& strExpected, std::string& strFound);

private:
    static bool HoldsOnServer(const FlowStep& step, FlowWorld& world, std::string& strExpected,
                              std::string& strFound);
};
