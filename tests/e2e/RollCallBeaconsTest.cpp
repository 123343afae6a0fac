// Beacons end to end: the desktop platform layer (platform.jar in a real JVM
// in this process, -Xcheck:jni) loads the application library as the
// launcher does; its beacon scanner replays a scenario on the wall clock; the
// members heard are drawn present (e2e/PlatformRollCallTest.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/PlatformRollCallTest.h"

using namespace engine;

namespace rollui {
namespace {

constexpr double kSummaryPeriod = 1.0;   // the bridge's summaries
constexpr double kRefreshPeriod = 0.5;   // the screen's refresh
constexpr double kLastSighting = 0.3;    // of the scenario below
constexpr double kThreadStartSlack = 0.5;  // the scanner's thread starting, on a busy machine

// Members 101 to 103 heard near within the first 0.3 s of every second, in
// the small and capital letters platforms use; 104's beacon is never heard.
const char* const kScenario = R"({
  "loop": true, "period": 1,
  "reports": [
    {"t": 0.1, "uuid": "fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1", "rssi": -58, "dist": 1},
    {"t": 0.2, "uuid": "FDA50693-A4E2-4FB1-AFCF-C6EB07647825:10001:2", "rssi": -64, "dist": 0},
    {"t": 0.3, "uuid": "fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:3", "rssi": -71, "dist": 1}
  ]
})";

// The platform's settings: the shipped file with the scenario of this test.
std::string WriteSettings() {
    const std::string strScenario = testjvm::TempDir() + "/beacons.json";
    std::ofstream(strScenario) << kScenario;
    Json::Value platform;
    platform["bluetooth_status"] = 0;  // ready
    platform["beacon_scenario"] = strScenario;
    return e2etest::WriteShippedSettings("settings.json", platform);
}

class RollCallBeaconsTest : public PlatformRollCallTest {
protected:
    void SetUp() override { SetUpPlatform(WriteSettings()); }
};

TEST_F(RollCallBeaconsTest, BeaconsOfThePlatformsScenarioAreDrawnPresentWithinASummaryAndARefresh) {
    CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君"});
    RollCallScene* pScreen = Open(false);
    ASSERT_TRUE(StepWithTheWallClock([&] { return pScreen->GetModel()->IsScanning(); }, 5))
        << "the platform's Bluetooth state reached the screen through the pump";
    EXPECT_TRUE(CCObjCalls::Share()->IsOpneBle());
    EXPECT_EQ(ObjCalls::GetBeaconCount(), 4u);
    const double dOpened = Clock::now();

    auto drawnPresent = [&](int nId) { return DrawnPresent(pScreen, nId); };
    ASSERT_TRUE(StepWithTheWallClock([&] { return drawnPresent(101) && drawnPresent(102) && drawnPresent(103); }, 10));
    RecordProperty("seconds_to_present", std::to_string(Clock::now() - dOpened));
    EXPECT_LE(Clock::now() - dOpened, kLastSighting + kSummaryPeriod + kRefreshPeriod + kThreadStartSlack);
    EXPECT_EQ(Member(pScreen, 104)->m_nState, rolltest::A);

    // They stay present while the scenario goes on; 104 never comes.
    StepWithTheWallClock([] { return false; }, 2.5);
    for (int nId : {101, 102, 103}) EXPECT_TRUE(drawnPresent(nId)) << nId;
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "3/4");
    m_pWorld->Png("e2e_beacons_present");
}

}  // namespace
}  // namespace rollui
