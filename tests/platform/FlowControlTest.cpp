// What a flow moves on the platform side (FlowControl in platform.jar): the
// scenario it chooses wins over the settings file's, the stepped clock
// delivers what is due and each report is kept with that clock's time, the
// block shared with the walk says which frames need a call, and the device's
// network switch overrides a host that answers.

#include "platform/PlatformJvm.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>

#include <cmath>
#include <fstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using platformtest::kMain;
using platformtest::PlatformJvm;

namespace {

constexpr const char* kFlowControl = "com/vek/qortravel/desktop/FlowControl";

// The t values count from the scanner's start. On a stepped clock begun at 500 they fall due at
// 500, 501 and 503.
constexpr const char* kChosen = R"({"reports": [
  {"t": 0, "uuid": "u:1:1", "rssi": -60, "dist": 1},
  {"t": 1, "uuid": "u:1:2", "rssi": -70, "dist": 2},
  {"t": 3, "uuid": "u:1:3", "rssi": -65, "dist": 0}]})";
// A uuid that kChosen does not use, so the delivered report tells which scenario was replayed.
constexpr const char* kSettingsScenario = R"([{"t": 0, "uuid": "other:9:9", "rssi": -60, "dist": 1}])";

constexpr const char* kFarApart = R"({"reports": [
  {"t": 0, "uuid": "u:1:1", "rssi": -60, "dist": 1},
  {"t": 100, "uuid": "u:1:2", "rssi": -70, "dist": 2}]})";

// How often the replay threads of this process have gone to sleep and been
// woken since they started (the kernel's count of voluntary switches); the
// thread's name is cut to the 15 characters the kernel keeps.
long ReplayThreadWakeups() {
    long nWakeups = 0;
    DIR* pTasks = ::opendir("/proc/self/task");
    if (!pTasks) return -1;
    while (const dirent* pEntry = ::readdir(pTasks)) {
        const std::string strTask = std::string("/proc/self/task/") + pEntry->d_name;
        std::string strName;
        std::getline(std::ifstream(strTask + "/comm"), strName);
        if (strName != std::string("qortravel-beacons").substr(0, 15)) continue;
        std::ifstream status(strTask + "/status");
        for (std::string strLine; std::getline(status, strLine);)
            if (strLine.rfind("voluntary_ctxt_switches:", 0) == 0) nWakeups += std::stol(strLine.substr(24));
    }
    ::closedir(pTasks);
    return nWakeups;
}

// The block FlowControl shares with a walk, as the walk sees it (FlowControl.java gives the layout).
class SharedFrameState {
public:
    SharedFrameState() {
        const std::optional<jobject> buffer = testjvm::detail::CallStatic(
            &JNIEnv::CallStaticObjectMethod, kFlowControl, "frameState", "()Ljava/nio/ByteBuffer;");
        if (buffer && *buffer) m_pBytes = static_cast<unsigned char*>(testjvm::Env()->GetDirectBufferAddress(*buffer));
    }
    bool Found() const { return m_pBytes != nullptr; }
    // What a frame of the walk writes, without a call.
    void Frame(double fTime) { __atomic_store(reinterpret_cast<double*>(m_pBytes), &fTime, __ATOMIC_RELEASE); }
    double AdvanceFrom() const {
        double fFrom = 0;
        __atomic_load(reinterpret_cast<const double*>(m_pBytes + 8), &fFrom, __ATOMIC_ACQUIRE);
        return fFrom;
    }
    bool DeliveriesWaiting() const {
        return __atomic_load_n(reinterpret_cast<const int32_t*>(m_pBytes + 16), __ATOMIC_ACQUIRE) != 0;
    }

private:
    unsigned char* m_pBytes = nullptr;
};

class FlowControl : public ::testing::Test {
protected:
    void SetUp() override {
        jvm = &PlatformJvm::Get();
        jvm->ClearCallbacks();
        // The other tests of this JVM replay scenarios too, and every report is kept.
        testjvm::CallVoid(kFlowControl, "reset", "()V");
        jvm->WriteSettings("http://127.0.0.1:9/api/api2/",
                           R"("beacon_scenario": ")" + jvm->WriteFile("settings-scenario.json", kSettingsScenario) +
                               "\"");
    }
    // The scanner is closed before the reset, and the settings lose their scenario, so that later
    // tests in this process start without one. The warning check comes last and so covers these
    // cleanup calls too.
    void TearDown() override {
        jvm->CallVoid(kMain, "callCloseBeacons");
        testjvm::CallVoid(kFlowControl, "reset", "()V");
        jvm->WriteSettings("http://127.0.0.1:9/api/api2/", "");
        testjvm::ExpectNoJniWarning();
    }

    // Taking also empties the list, so a second call without new reports gives "[]". A null from
    // Java becomes "<null>", which equals no expected JSON.
    std::string Take() {
        return testjvm::CallString(kFlowControl, "takeBeaconDeliveries", "()Ljava/lang/String;").value_or("<null>");
    }

    // Needs useSteppedBeaconClock first: without it the Java method answers false and the
    // expectation fails.
    void Advance(double fNow) {
        EXPECT_TRUE(testjvm::CallBool(kFlowControl, "advanceBeaconClock", "(D)Z", static_cast<jdouble>(fNow)));
    }

    // The scanner opened on the scenario chosen, replaying on a stepped clock from fStart.
    void OpenOnSteppedClock(double fStart, const char* pszFile, const char* pszScenario) {
        testjvm::CallVoid(kFlowControl, "useSteppedBeaconClock", "(D)V", static_cast<jdouble>(fStart));
        {
            testjvm::LocalFrame frame;
            testjvm::CallVoid(kFlowControl, "useBeaconScenario", "(Ljava/lang/String;)V",
                              testjvm::JStrUtf8(jvm->WriteFile(pszFile, pszScenario)));
        }
        jvm->CallVoid(kMain, "callOpenBeacons");
    }

    PlatformJvm* jvm = nullptr;
};

TEST_F(FlowControl, TheChosenScenarioIsReplayedOnTheSteppedClockAndEachReportKeptWithItsTime) {
    OpenOnSteppedClock(500.0, "chosen.json", kChosen);
    Advance(500.0);
    Advance(501.5);
    EXPECT_EQ(jvm->Callbacks().size(), 2u);
    EXPECT_EQ(Take(), R"([{"t":500.0,"uuid":"u:1:1","dist":1},{"t":501.5,"uuid":"u:1:2","dist":2}])");
    EXPECT_EQ(Take(), "[]");
    Advance(503.0);
    EXPECT_EQ(Take(), R"([{"t":503.0,"uuid":"u:1:3","dist":0}])");
    ASSERT_EQ(jvm->Callbacks().size(), 3u);
    EXPECT_EQ(jvm->Callbacks().back().name, "bcReturn");
}

// A flow advances the clock in every frame; a replay whose next reading is
// a hundred seconds off must not wake for each of them.
TEST_F(FlowControl, AReplaySleepsThroughTheStepsBeforeItsNextReading) {
    OpenOnSteppedClock(0.0, "far-apart.json", kFarApart);
    Advance(0.0);
    ASSERT_EQ(jvm->Callbacks().size(), 1u);
    Take();
    const long nBefore = ReplayThreadWakeups();
    ASSERT_GE(nBefore, 0);
    for (int nFrame = 1; nFrame <= 120; ++nFrame) {
        Advance(nFrame / 60.0);
        std::this_thread::sleep_for(1ms);  // the pace of frames, not a measurement
    }
    EXPECT_LT(ReplayThreadWakeups() - nBefore, 10);
    EXPECT_FALSE(testjvm::CallBool(kFlowControl, "beaconDeliveriesWaiting", "()Z"));
    Advance(100.0);
    EXPECT_EQ(jvm->Callbacks().size(), 2u);
    EXPECT_TRUE(testjvm::CallBool(kFlowControl, "beaconDeliveriesWaiting", "()Z"));
    EXPECT_EQ(Take(), R"([{"t":100.0,"uuid":"u:1:2","dist":2}])");
    EXPECT_FALSE(testjvm::CallBool(kFlowControl, "beaconDeliveriesWaiting", "()Z"));
}

// A walk calls into the JVM only for the frames the block names: frames in
// which no replay runs or every replay waits for a later time still move the
// clock, so a replay opened after them starts at the time of the last frame.
TEST_F(FlowControl, TheSharedBlockNamesTheFramesThatNeedACallAndTheOthersStillMoveTheClock) {
    testjvm::LocalFrame frame;
    testjvm::CallVoid(kFlowControl, "useSteppedBeaconClock", "(D)V", static_cast<jdouble>(0.0));
    SharedFrameState state;
    ASSERT_TRUE(state.Found());
    EXPECT_EQ(state.AdvanceFrom(), INFINITY) << "no replay runs";
    for (int nFrame = 0; nFrame <= 50; ++nFrame) state.Frame(nFrame);
    {
        testjvm::LocalFrame path;
        testjvm::CallVoid(kFlowControl, "useBeaconScenario", "(Ljava/lang/String;)V",
                          testjvm::JStrUtf8(jvm->WriteFile("far-apart.json", kFarApart)));
    }
    jvm->CallVoid(kMain, "callOpenBeacons");
    Advance(50.0);
    EXPECT_EQ(state.AdvanceFrom(), 150.0) << "the next reading, 100 s after the opening";
    EXPECT_TRUE(state.DeliveriesWaiting());
    EXPECT_EQ(Take(), R"([{"t":50.0,"uuid":"u:1:1","dist":1}])");
    EXPECT_FALSE(state.DeliveriesWaiting());
    state.Frame(149.9);
    EXPECT_EQ(jvm->Callbacks().size(), 1u);
    Advance(150.0);
    EXPECT_EQ(Take(), R"([{"t":150.0,"uuid":"u:1:2","dist":2}])");
    EXPECT_EQ(state.AdvanceFrom(), INFINITY) << "the replay has ended";
}

TEST_F(FlowControl, WithoutAChosenScenarioTheSettingsFileDecides) {
    testjvm::CallVoid(kFlowControl, "useSteppedBeaconClock", "(D)V", static_cast<jdouble>(10.0));
    jvm->CallVoid(kMain, "callOpenBeacons");
    Advance(10.0);
    // The only report went out at 10.0; this second step would reveal a repeated delivery.
    Advance(11.0);
    EXPECT_EQ(Take(), R"([{"t":10.0,"uuid":"other:9:9","dist":1}])");
}

TEST_F(FlowControl, WithoutASteppedClockThereIsNothingToAdvance) {
    // SetUp has just reset FlowControl and no stepped clock was chosen since.
    EXPECT_FALSE(testjvm::CallBool(kFlowControl, "advanceBeaconClock", "(D)Z", static_cast<jdouble>(1.0)));
}

TEST_F(FlowControl, AnOfflineDeviceHasNoNetworkThoughTheHostAnswers) {
    const int nListener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(nListener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof(address);
    ASSERT_EQ(::bind(nListener, reinterpret_cast<sockaddr*>(&address), nLength), 0);
    ASSERT_EQ(::listen(nListener, 8), 0);
    // The port was left at 0, so bind let the kernel pick a free one; it can be read only after
    // binding.
    ASSERT_EQ(::getsockname(nListener, reinterpret_cast<sockaddr*>(&address), &nLength), 0);
    jvm->WriteSettings("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/api/api2/", "");

    std::vector<int> vecStatus;
    // The listener stays open through all three rounds, so the 2 in the middle can come only from
    // the switch, and the last round shows that it can be undone.
    for (bool bOnline : {true, false, true}) {
        testjvm::CallVoid(kFlowControl, "setDeviceOnline", "(Z)V", static_cast<jboolean>(bOnline));
        vecStatus.push_back(jvm->CallInt(kMain, "callGetInternetStatus"));
    }
    ::close(nListener);
    EXPECT_EQ(vecStatus, (std::vector<int>{1, 2, 1}));
}

}  // namespace
