// What coming back from the background does: after a long break the teacher
// logs in again on a fresh login screen, which takes the place of every
// screen there was; otherwise the application stays where it was.
#pragma once

#include <cstdint>

// Longer than this in the background (three hours) asks for a new login.
constexpr int64_t kLoginAgainAfterSeconds = 10800;

// Whether the return brings a fresh login screen. nStage is the settings'
// stage (0 while start-up is still on its way to the first login screen);
// nBackgroundTime is when the application went to the background, 0 when it
// never did; both times in seconds since 1970.
bool LoginAgainOnReturn(int32_t nStage, int64_t nBackgroundTime, int64_t nNow);
