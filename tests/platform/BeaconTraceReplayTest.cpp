// The beacon scanner replaying a recorded trace (BeaconTrace in platform.jar):
// each reading becomes one bcReturn report at its time, with its own strength
// and the class the platform layer makes of its beacon's readings, under the
// settings a tester chooses; and the stepped replay clock delivers exactly
// what is due.

#include "platform/PlatformJvm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using platformtest::Callback;
using platformtest::kMain;
using platformtest::PlatformJvm;

namespace {

constexpr const char* kScanner = "com/vek/qortravel/desktop/BeaconScanner";
constexpr const char* kSteppedClock = "com/vek/qortravel/desktop/SteppedReplayClock";

// b:1:1 in a hand 80 cm away; b:1:2 advertises its own measured power (-60 dBm at 1 m).
constexpr const char* kTrace = R"(# two beacons
t,beacon,rssi,measured_power
0.00,b:1:1,-70
0.05,b:1:2,-90,-60
0.10,not a reading
0.15,b:1:1,-72
0.20,b:1:2,-92
)";

class BeaconTraceReplay : public ::testing::Test {
protected:
    void SetUp() override {
        jvm = &PlatformJvm::Get();
        jvm->ClearCallbacks();
        jvm->WriteFile("trace.csv", kTrace);
    }
    void TearDown() override {
        jvm->CallVoid(kMain, "callCloseBeacons");
        jvm->WriteSettings("http://127.0.0.1:9/api/api2/", "");
        testjvm::ExpectNoJniWarning();
    }

    // The reports of one replay of the whole trace under those platform settings.
    std::vector<std::string> Replay(const std::string& strSettings) {
        jvm->ClearCallbacks();
        jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("beacon_trace": "trace.csv")" + strSettings);
        jvm->CallVoid(kMain, "callOpenBeacons");
        EXPECT_TRUE(jvm->WaitForCallbacks(4, 5s));
        std::this_thread::sleep_for(100ms);  // nothing follows the last reading
        jvm->CallVoid(kMain, "callCloseBeacons");
        return Reports();
    }

    std::vector<std::string> Reports() {
        std::vector<std::string> vecReports;
        for (const Callback& call : jvm->Callbacks()) {
            EXPECT_EQ(call.name, "bcReturn");
            EXPECT_NE(call.thread, std::this_thread::get_id()) << "reports come from the scanner's thread";
            vecReports.push_back(call.args);
        }
        return vecReports;
    }

    PlatformJvm* jvm = nullptr;
};

TEST_F(BeaconTraceReplay, EachReadingIsReportedWithTheClassOfItsBeaconsReadings) {
    // A scenario set beside it is not played: the trace wins.
    jvm->WriteFile("other.json", R"([{"t": 0, "uuid": "x:1:1", "rssi": -50, "dist": 0}])");
    EXPECT_EQ(Replay(R"(, "beacon_scenario": "other.json")"),
              (std::vector<std::string>{R"({"uuid":"b:1:1","rssi":-70,"dist":1})",
                                        R"({"uuid":"b:1:2","rssi":-90,"dist":2})",
                                        R"({"uuid":"b:1:1","rssi":-72,"dist":1})",
                                        R"({"uuid":"b:1:2","rssi":-92,"dist":2})"}));
}

TEST_F(BeaconTraceReplay, TheClassFollowsTheTestersSettings) {
    // b:1:1 at 0.54 m counts as immediate within 0.6 m; b:1:2 at 10 m is near within 12 m;
    // the measured power setting moves b:1:1 only, as b:1:2 names its own.
    EXPECT_EQ(Replay(R"(, "beacon_immediate_radius_m": 0.6, "beacon_presence_radius_m": 12,
                         "beacon_measured_power": -95)"),
              (std::vector<std::string>{R"({"uuid":"b:1:1","rssi":-70,"dist":0})",
                                        R"({"uuid":"b:1:2","rssi":-90,"dist":1})",
                                        R"({"uuid":"b:1:1","rssi":-72,"dist":0})",
                                        R"({"uuid":"b:1:2","rssi":-92,"dist":1})"}));
}

// The test seam of the long replays: a stepped clock delivers, on the
// scanner's thread, exactly the readings due by each step, before advanceTo returns.
TEST_F(BeaconTraceReplay, SteppedClockDeliversWhatIsDueByEachStep) {
    JNIEnv* env = jvm->Env();
    testjvm::LocalFrame frame;
    jclass cls = env->FindClass(kSteppedClock);
    jobject clock = env->NewObject(cls, env->GetMethodID(cls, "<init>", "(D)V"), 100.0);
    testjvm::detail::Threw("SteppedReplayClock");
    jmethodID advance = env->GetMethodID(cls, "advanceTo", "(D)V");
    testjvm::CallVoid(kScanner, "useClock", "(Lcom/vek/qortravel/desktop/ReplayClock;)V", clock);
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("beacon_trace": "trace.csv")");
    jvm->CallVoid(kMain, "callOpenBeacons");

    std::vector<size_t> vecCounts;
    for (double dStep : {100.0, 100.1, 100.14, 100.15, 105.0}) {
        env->CallVoidMethod(clock, advance, dStep);
        testjvm::detail::Threw("advanceTo");
        vecCounts.push_back(jvm->Callbacks().size());
    }
    testjvm::CallVoid(kScanner, "useClock", "(Lcom/vek/qortravel/desktop/ReplayClock;)V", static_cast<jobject>(nullptr));
    EXPECT_EQ(vecCounts, (std::vector<size_t>{1, 2, 2, 3, 4}));
    EXPECT_EQ(Reports().size(), 4u);
}

}  // namespace
