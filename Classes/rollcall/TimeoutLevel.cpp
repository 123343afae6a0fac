/*
 * Keeps the shared level, changing it only for seconds IsChoice accepts.
 */
#include "rollcall/TimeoutLevel.h"

float TimeoutLevel::s_fLevel = TimeoutLevel::kStartLevel;

bool TimeoutLevel::Set(int nSeconds) {
    if (!IsChoice(nSeconds)) return false;
    s_fLevel = static_cast<float>(nSeconds);
    return true;
}
