// A generated trace (TraceGenerator.h) replayed through the whole path of a
// phone's reports: the platform layer's scanner and classifier in the real
// JVM, the JNI entry point, the bridge, the pump and team-assistant roll-call
// models, on the stepped clock. Several models watch the one replay side by
// side, each judging with its own warning confirmation, so their warnings
// differ by that alone: the members' states are the same in all of them.
#pragma once

#include <string>
#include <vector>

#include "beacon_traces/TraceGenerator.h"
#include "rollcall/WarningConfirmation.h"

namespace tracetest {

// One warning: a member's icon began to show.
struct Warning {
    int nMember = 0;         // index in the trace
    double dTime = 0;        // seconds into the trace
    double dLastNear = -1;   // the member's last report classed near before it; -1 none
};

// Per judge, in the order given, its warnings in time order.
using JudgedWarnings = std::vector<std::vector<Warning>>;

// Replays the trace at the timeout level with one model per judge.
JudgedWarnings ReplayGenerated(const GeneratedTrace& trace, int nLevel, const std::vector<WarningConfirmation>& vecJudges);

}  // namespace tracetest
