// Beacons end to end: the desktop platform layer (platform.jar in a real JVM
// in this process, -Xcheck:jni) loads the application library as the
// launcher does; the roll-call screen asks it for the Bluetooth state and
// opens scanning; its beacon scanner replays a scenario from its own thread
// through bcReturn into the bridge, whose once-per-second summary reaches the
// screen through the pump; the members heard are drawn present.
//
// Frames are stepped in step with the wall clock, since the scanner replays
// on the wall clock, so the engine's clock never runs ahead of the scenario.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "bridge/ObjCalls.h"
#include "support/TestJvm.h"
#include "screens/rollcall/RollCallUiSupport.h"

using namespace engine;

namespace rollui {
namespace {

constexpr const char* kLauncher = "com/vek/qortravel/desktop/Launcher";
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

void WriteFile(const std::string& strPath, const std::string& strText) { std::ofstream(strPath) << strText; }

// The platform's settings: the shipped file with the scenario of this test.
std::string WriteSettings() {
    const std::string strScenario = testjvm::TempDir() + "/beacons.json";
    WriteFile(strScenario, kScenario);
    Json::Value settings;
    EXPECT_TRUE(JsonUtil::Parse(testfiles::ReadText(QT_PROJECT_DIR "/config/settings.json"), settings));
    settings["platform"]["bluetooth_status"] = 0;  // ready
    settings["platform"]["beacon_scenario"] = strScenario;
    const std::string strSettings = testjvm::TempDir() + "/settings.json";
    WriteFile(strSettings, JsonUtil::WriteCompact(settings));
    return strSettings;
}

// The JVM with the platform layer, and the library loaded from Java: once per process.
void StartPlatform() {
    if (testjvm::Started()) return;
    testjvm::Start(std::string(QT_PLATFORM_JAR) + ":" + QT_GSON_JAR,
                   {"-Dqortravel.settings=" + WriteSettings(), "-Djava.library.path=" QT_LIBRARY_DIR});
    testjvm::LocalFrame frame;
    testjvm::detail::CallStatic(&JNIEnv::CallStaticObjectMethod, kLauncher, "prepare", "()Ljava/nio/file/Path;");
}

class RollCallBeaconsTest : public RollCallUiTest {
protected:
    void SetUp() override {
        RollCallUiTest::SetUp();
        StartPlatform();
        ASSERT_TRUE(testjvm::Started());
        RollCallModel::SetBleCheckHook(nullptr);  // the platform answers
        ObjCalls_Init();                          // as start-up does, on this thread
    }
    void TearDown() override {
        DropWorld();  // the screen closes scanning
        ObjCalls_Uninit();
        testjvm::ExpectNoJniWarning();
        RollCallUiTest::TearDown();
    }

    // One frame per sixtieth of a second of wall-clock time, until done.
    bool StepWithTheWallClock(const std::function<bool()>& done, double dSeconds) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        for (long nFrame = 1; !done(); ++nFrame) {
            if (Clock::now() - start > std::chrono::duration<double>(dSeconds)) return false;
            Backend().step(1);
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(nFrame / 60.0)));
        }
        return true;
    }
};

TEST_F(RollCallBeaconsTest, BeaconsOfThePlatformsScenarioAreDrawnPresentWithinASummaryAndARefresh) {
    CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君"});
    RollCallScene* pScreen = Open(false);
    ASSERT_TRUE(StepWithTheWallClock([&] { return pScreen->GetModel()->IsScanning(); }, 5))
        << "the platform's Bluetooth state reached the screen through the pump";
    EXPECT_TRUE(CCObjCalls::Share()->IsOpneBle());
    EXPECT_EQ(ObjCalls::GetBeaconCount(), 4u);
    const double dOpened = Clock::now();

    auto drawnPresent = [&](int nId) {
        MenuItemSprite* pCell = Cell(pScreen, nId);
        return pCell && pCell->userData() == Member(pScreen, nId) && Member(pScreen, nId)->m_nState == rolltest::P;
    };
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
