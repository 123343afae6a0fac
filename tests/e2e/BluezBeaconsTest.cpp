// Beacons heard through BlueZ end to end: python-dbusmock's bluez5 template
// on a private bus stands in for bluetoothd; the test makes its devices
// advertise. The platform layer in this process's JVM, with the beacon
// source "bluez", hears them and reports through bcReturn into the
// application library's bridge.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "e2e/PlatformRollCallTest.h"
#include "support/ServiceMocks.h"

using namespace engine;
using testbus::BluezMock;

namespace rollui {
namespace {

constexpr int8_t kPower = -59;
constexpr int kNearRssi = -60;  // about a metre from a tag of kPower

std::vector<testbus::ManufacturerBlock> AppleBlock(int nMinor) {
    return {{0x004C, testbus::IBeaconBytes(kUuid, 10001, uint16_t(nMinor), kPower)}};
}

std::string BluezSettings() {
    Json::Value platform;
    platform["beacon_source"] = "bluez";
    return e2etest::WriteShippedSettings("bluez-settings.json", platform);
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double WallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The private bus with BlueZ and one adapter, hci0, on it.
struct BluezOnPrivateBus : testbus::MockedService<BluezMock> {
    void Start() {
        std::string strError;
        ASSERT_TRUE(MockedService::Start(strError)) << strError;
        strAdapter = mock->AddAdapter("hci0");
        ASSERT_FALSE(strAdapter.empty());
    }
    std::string AddTag(int nMinor) {
        char szAddress[18];
        std::snprintf(szAddress, sizeof szAddress, "C3:00:00:00:%02X:%02X", unsigned(nMinor >> 8) & 0xff,
                      unsigned(nMinor) & 0xff);
        return mock->AddDevice("hci0", szAddress);
    }

    std::string strAdapter;
};

class BluezRollCallTest : public PlatformRollCallTest {
protected:
    void SetUp() override {
        bluez.Start();
        if (HasFatalFailure()) return;
        SetUpPlatform(BluezSettings());
    }
    void TearDown() override {
        PlatformRollCallTest::TearDown();
        bluez.Stop();
    }
    BluezOnPrivateBus bluez;
};

TEST_F(BluezRollCallTest, TagsHeardThroughBluezAreDrawnPresentAndOneThatStopsTurnsAbsent) {
    CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君"});
    std::vector<std::string> vecTags;
    for (int nMinor : {1, 2, 3}) vecTags.push_back(bluez.AddTag(nMinor));
    RollCallScene* pScreen = Open(false);
    ASSERT_TRUE(StepWithTheWallClock([&] { return pScreen->GetModel()->IsScanning(); }, 5))
        << "the adapter's state reached the screen";
    EXPECT_TRUE(StepWithTheWallClock([&] { return bluez.mock->CallCount(bluez.strAdapter, "StartDiscovery") == 1; }, 5));

    // Each tag advertises ten times a second; the third one until told otherwise.
    bool bThirdAdvertises = true;
    long nFrame = 0;
    double dThirdLastHeard = 0;
    auto advertise = [&] {
        if (nFrame++ % 6 != 0) return;
        for (size_t i = 0; i < vecTags.size(); ++i) {
            if (i == 2 && !bThirdAdvertises) continue;
            bluez.mock->Advertise(vecTags[i], kNearRssi, AppleBlock(int(i) + 1));
            if (i == 2) dThirdLastHeard = Clock::now();
        }
    };
    auto drawnPresent = [&](int nId) { return DrawnPresent(pScreen, nId); };
    ASSERT_TRUE(StepWithTheWallClock([&] { return drawnPresent(101) && drawnPresent(102) && drawnPresent(103); }, 10,
                                     advertise));
    EXPECT_EQ(Member(pScreen, 104)->m_nState, rolltest::A) << "its tag is never heard";
    StepWithTheWallClock([] { return false; }, 1, advertise);  // the count follows at the next refresh
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "3/4");

    bThirdAdvertises = false;
    ASSERT_TRUE(StepWithTheWallClock([&] { return Member(pScreen, 103)->m_nState == rolltest::A; }, 25, advertise));
    EXPECT_GE(Clock::now() - dThirdLastHeard, 15) << "absent once the 15 s level passed without it";
    EXPECT_TRUE(drawnPresent(101) && drawnPresent(102)) << "the others are still heard";
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "2/4");
    m_pWorld->Png("e2e_bluez_one_gone");

    DropWorld();  // the screen goes, and closes scanning
    EXPECT_EQ(bluez.mock->CallCount(bluez.strAdapter, "StopDiscovery"), 1);
}

// 50 tags, ten advertisements a second each, for a minute: 30,000 readings,
// sent by the mock as fast as it can. Every one reaches the bridge's entry
// point and the last of each tag is in the bridge's table.
TEST(BluezBeacons, AMinuteOfFiftyTagsAtTenAdvertisementsASecondLosesNoReading) {
    constexpr int kTags = 50;
    constexpr unsigned kRounds = 600;
    BluezOnPrivateBus bluez;
    bluez.Start();
    if (::testing::Test::HasFatalFailure()) return;
    e2etest::UsePlatform(BluezSettings());
    ObjCalls_Init();

    std::vector<std::pair<std::string, std::vector<uint8_t>>> vecTags;
    std::vector<std::string> vecIds;
    for (int nMinor = 1; nMinor <= kTags; ++nMinor) {
        vecTags.emplace_back(bluez.AddTag(nMinor), AppleBlock(nMinor)[0].second);
        vecIds.push_back(BeaconOf(nMinor));
    }
    ObjCalls::OpenBeacons(vecIds);
    for (int i = 0; i < 500 && bluez.mock->CallCount(bluez.strAdapter, "StartDiscovery") < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(bluez.mock->CallCount(bluez.strAdapter, "StartDiscovery"), 1);

    const uint64_t nBefore = ObjCalls::GetReportCount();
    const uint64_t nSent = uint64_t(kTags) * kRounds;
    const double dCpu = CpuSeconds();
    const double dWall = WallSeconds();
    ASSERT_TRUE(bluez.mock->Burst(vecTags, kRounds));
    const double dSent = WallSeconds() - dWall;
    for (int i = 0; i < 12000 && ObjCalls::GetReportCount() - nBefore < nSent; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double dCpuPerReading = (CpuSeconds() - dCpu) / double(nSent);
    const double dReceived = WallSeconds() - dWall;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ObjCalls::GetReportCount() - nBefore, nSent);
    for (const std::string& strId : vecIds) {
        iBeaconData record;
        ASSERT_TRUE(ObjCalls::FindBeacon(strId, record)) << strId;
        EXPECT_EQ(record.m_nRssi, BluezMock::RssiOfRound(kRounds - 1)) << strId;
    }
    std::printf("BlueZ to bridge: %llu advertisements sent in %.2f s, all received after %.2f s; "
                "%.1f us of this process's CPU per advertisement\n",
                static_cast<unsigned long long>(nSent), dSent, dReceived, dCpuPerReading * 1e6);
    ::testing::Test::RecordProperty("cpu_us_per_advertisement", std::to_string(dCpuPerReading * 1e6));

    ObjCalls::CloseBeacons();
    ObjCalls_Uninit();
    EXPECT_EQ(bluez.mock->CallCount(bluez.strAdapter, "StopDiscovery"), 1);
    testjvm::ExpectNoJniWarning();
    bluez.Stop();
}

}  // namespace
}  // namespace rollui
