// The return from the background on its own: which stage, background time
// and time away bring a fresh login screen.
#include <gtest/gtest.h>

#include <cstdint>

#include "ReturnRule.h"

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr int64_t kNow = 1700000000;

// Three conditions must hold together: a stage other than 0, a background time above 0, and more
// than 10800 seconds between that time and now.
TEST(ReturnRule, OnlyMoreThanThreeHoursAwayAfterTheFirstLoginScreenLogsInAgain) {
    struct Case {
        const char* pszWhat;
        int32_t nStage;
        int64_t nBackgroundTime;
        bool bLoginAgain;
    };
    // The rows at 10800 and 10801 seconds pin the limit from both sides. A background time of 0
    // means none was recorded; taken as a real time it would look like decades away. With the
    // clock set back the difference is negative, so it never passes the limit.
    const Case kCases[] = {
        {"start-up not at the login screen yet", 0, kNow - 10801, false},
        {"start-up, a whole day away", 0, kNow - 86400, false},
        {"never in the background", 1, 0, false},
        {"a background time before 1970", 2, -10801, false},
        {"exactly three hours", 2, kNow - 10800, false},
        {"one second more, on the login screen", 1, kNow - 10801, true},
        {"one second more, on the main menu", 2, kNow - 10801, true},
        {"a day away", 2, kNow - 86400, true},
        {"a minute away", 2, kNow - 60, false},
        {"back at once", 2, kNow, false},
        {"the clock set back", 2, kNow + 10801, false},
        {"a stage the settings do not know", -1, kNow - 10801, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(LoginAgainOnReturn(c.nStage, c.nBackgroundTime, kNow), c.bLoginAgain) << c.pszWhat;
}

}  // namespace
