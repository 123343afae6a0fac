/*
 * Asks the installed probe, or the platform while none is set.
 */
#include "net/Reachability.h"

#include <utility>

#include "bridge/ObjCalls.h"

namespace {

// Built on first use, so static initialisers elsewhere may call it.
std::function<bool()>& Probe() {
    static std::function<bool()> s_probe;
    return s_probe;
}

}  // namespace

bool IsInternetReachable() {
    const std::function<bool()>& probe = Probe();
    return probe ? probe() : ObjCalls::isInternetActive();
}

void SetInternetProbe(std::function<bool()> probe) { Probe() = std::move(probe); }
