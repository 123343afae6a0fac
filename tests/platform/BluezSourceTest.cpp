// The beacon source "bluez": the platform layer (platform.jar in a real JVM)
// hears BlueZ on a private bus of the test's own, with python-dbusmock's
// bluez5 template standing in for bluetoothd. The test adds adapters and
// devices and makes the devices advertise (PropertiesChanged of RSSI and
// ManufacturerData) itself.

#include "platform/PlatformJvm.h"
#include "support/ServiceMocks.h"
#include "support/TestJvm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using platformtest::kMain;
using platformtest::PlatformJvm;
using testbus::BluezMock;
using testbus::ManufacturerBlock;

namespace {

// Goes into the advertised bytes and into the expected report text, which are compared character
// by character, so the lower-case, hyphenated spelling matters.
constexpr const char* kUuid = "fda50693-a4e2-4fb1-afcf-c6eb07647825";
// The 1 m signal the test beacons advertise. The expected classes rest on it: with path loss
// exponent 3, -62 dBm gives 10^((-59+62)/30) = 1.26 m, which is near (1). Another value here can
// shift the expected dist numbers.
constexpr int8_t kPower = -59;

// One manufacturer block under company id 0x004C, as an iBeacon carries it. UUID and major are
// fixed, so the minor alone tells the beacons of different tests apart.
std::vector<ManufacturerBlock> Apple(uint16_t nMinor) {
    return {{0x004C, testbus::IBeaconBytes(kUuid, 10001, nMinor, kPower)}};
}

// Builds the exact argument text of a bcReturn call, key order and missing spaces included,
// because the tests compare whole strings. Report(1, -55, 1) ends in
// `:10001:1","rssi":-55,"dist":1}`.
std::string Report(uint16_t nMinor, int nRssi, int nDist) {
    return std::string(R"({"uuid":")") + kUuid + ":10001:" + std::to_string(nMinor) + R"(","rssi":)" +
           std::to_string(nRssi) + R"(,"dist":)" + std::to_string(nDist) + "}";
}

// Polls every 10 ms, for effects that arrive from another thread or process. The condition is
// tested before the deadline, so it gets one more look after the last sleep, and one that already
// holds costs no wait. A timeout returns false and leaves the failure to the caller's assertion.
bool Eventually(const std::function<bool()>& holds, std::chrono::milliseconds limit = 10s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The JVM is shared by the tests of this process, while the mocked BlueZ is started and stopped
// around each test. State that outlives a test (settings, callbacks, open scanning) therefore has
// to be reset in SetUp or TearDown.
class BluezSource : public ::testing::Test {
protected:
    void SetUp() override {
        jvm = &PlatformJvm::Get();
        std::string strError;
        // When this fails, googletest skips the test body but still runs TearDown.
        ASSERT_TRUE(bluez.Start(strError)) << strError;
        mock = &*bluez.mock;
        // Selects the source before a test opens scanning or asks for the status. Callbacks are
        // cleared as well, so the tests can count reports from zero.
        jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("beacon_source": "bluez")");
        jvm->ClearCallbacks();
    }

    void TearDown() override {
        // Closes while the mock is still on the bus, so that the scanner can send its
        // StopDiscovery to a running service. Tests that closed already come through here a second
        // time.
        if (jvm) jvm->CallVoid(kMain, "callCloseBeacons");
        bluez.Stop();
        testjvm::ExpectNoJniWarning();
    }

    // The tests expect 0 for a powered adapter, 1 for one that is switched off and 2 for no
    // Bluetooth.
    int Status() { return jvm->CallInt(kMain, "callCheckBluetooth"); }

    // Opens scanning and returns once the adapter is discovering.
    void OpenScanning(const std::string& strAdapter) {
        // The mock's count is cumulative, so the wait is for growth beyond the count before the
        // open, not for a fixed number.
        int nStarted = mock->CallCount(strAdapter, "StartDiscovery");
        jvm->CallVoid(kMain, "callOpenBeacons");
        ASSERT_TRUE(Eventually([&] { return mock->CallCount(strAdapter, "StartDiscovery") > nStarted; }));
    }

    // The arguments of the callbacks so far, in the order they are held. Nothing is cleared, so a
    // later call returns the earlier reports again.
    std::vector<std::string> Reports() {
        std::vector<std::string> vecReports;
        for (const platformtest::Callback& call : jvm->Callbacks()) {
            EXPECT_EQ(call.name, "bcReturn");
            vecReports.push_back(call.args);
        }
        return vecReports;
    }

    PlatformJvm* jvm = nullptr;
    testbus::MockedService<BluezMock> bluez;
    BluezMock* mock = nullptr;  // bluez's, once started
};

// Scanning is not opened here: the status has to follow the adapter by itself, and a value
// remembered from an earlier check would fail one of the steps.
TEST_F(BluezSource, BluetoothStatusIsTheDefaultAdaptersAtEveryCheck) {
    EXPECT_EQ(Status(), 2) << "no adapter: not supported";
    const std::string strAdapter = mock->AddAdapter("hci0");
    ASSERT_FALSE(strAdapter.empty());
    EXPECT_EQ(Status(), 0) << "an adapter, powered";
    ASSERT_TRUE(mock->SetPowered(strAdapter, false));
    EXPECT_EQ(Status(), 1) << "switched off";
    ASSERT_TRUE(mock->SetPowered(strAdapter, true));
    EXPECT_EQ(Status(), 0) << "switched on again while the application runs";
    ASSERT_TRUE(mock->RemoveAdapter("hci0"));
    EXPECT_EQ(Status(), 2) << "unplugged";
}

TEST_F(BluezSource, WithoutBluezOrWithAReplaySourceTheStatusIsWhatItWas) {
    // A powered adapter would make the answer 0, so the 1 expected below can only come from
    // bluetooth_status.
    mock->AddAdapter("hci0");
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("bluetooth_status": 1)");
    EXPECT_EQ(Status(), 1) << "the replay's status comes from the settings";
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("beacon_source": "trace", "bluetooth_status": 1)");
    EXPECT_EQ(Status(), 1);
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("beacon_source": "bluez")");
    ASSERT_TRUE(bluez->StopService());
    EXPECT_EQ(Status(), 2) << "BlueZ not running: no Bluetooth";
    // Changes the environment of this process, which also hosts the JVM, so native code that reads
    // the variable there sees the new address.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", testbus::NoBusAddress().c_str(), 1);
    EXPECT_EQ(Status(), 2) << "no system bus at all";
}

TEST_F(BluezSource, ScanningRunsLowEnergyDiscoveryWithEveryAdvertisementUntilClosed) {
    const std::string strAdapter = mock->AddAdapter("hci0");
    OpenScanning(strAdapter);
    // Checked without waiting: OpenScanning returns once StartDiscovery was counted, and the
    // filter has to be set before that call.
    EXPECT_EQ(mock->CallCount(strAdapter, "SetDiscoveryFilter"), 1);

    // The filter as the mock keeps it.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* pReply = nullptr;
    ASSERT_GE(sd_bus_get_property(bluez.bus->Client(), "org.bluez", strAdapter.c_str(), "org.bluez.Adapter1",
                                  "DiscoveryFilter", &error, &pReply, "a{sv}"),
              0)
        << (error.message ? error.message : "");
    std::map<std::string, std::string> filter;
    ASSERT_GT(sd_bus_message_enter_container(pReply, 'a', "{sv}"), 0);
    // Entering returns 0 at the end of the array, which ends the loop.
    while (sd_bus_message_enter_container(pReply, 'e', "sv") > 0) {
        const char* szName = nullptr;
        sd_bus_message_read(pReply, "s", &szName);
        const char* szText = nullptr;
        // sd-bus stores a D-Bus boolean as an int, so a bool variable would be too small.
        int bValue = 0;
        // The name points into the reply message, so it is copied to outlive the unref below.
        std::string strName = szName;
        // The variant's type is found by trying: a read with the wrong type fails without moving
        // on, so the next type can be tried. A value of another type is skipped, since the entry
        // can't be left while part of it is unread.
        if (sd_bus_message_read(pReply, "v", "s", &szText) > 0) filter[strName] = szText;
        else if (sd_bus_message_read(pReply, "v", "b", &bValue) > 0) filter[strName] = bValue ? "true" : "false";
        else sd_bus_message_skip(pReply, "v");
        sd_bus_message_exit_container(pReply);
    }
    sd_bus_message_unref(pReply);
    sd_bus_error_free(&error);
    // A key the filter lacks reads as an empty string here, so its absence fails the comparison.
    EXPECT_EQ(filter["Transport"], "le");
    EXPECT_EQ(filter["DuplicateData"], "true");

    EXPECT_EQ(mock->CallCount(strAdapter, "StopDiscovery"), 0);
    // The count is read straight after this call with no polling, which is what proves that the
    // close waits for StopDiscovery.
    jvm->CallVoid(kMain, "callCloseBeacons");
    EXPECT_EQ(mock->CallCount(strAdapter, "StopDiscovery"), 1) << "stopped before the close returned";
}

TEST_F(BluezSource, EveryAdvertisementOfADeviceIsOneReportWhileItComesAndGoes) {
    const std::string strAdapter = mock->AddAdapter("hci0");
    const std::string strDevice = mock->AddDevice("hci0", "C3:00:00:00:00:01");
    OpenScanning(strAdapter);

    // Some 4 dB stronger than the beacon's own 1 m signal (-59), so under a
    // metre: near (1); had the default 1 m signal (-78) been used, immediate.
    for (int nRssi : {-55, -57, -56}) ASSERT_TRUE(mock->Advertise(strDevice, nRssi, Apple(1)));
    // Signal strength alone, as BlueZ sends it when the data did not change.
    ASSERT_TRUE(mock->Advertise(strDevice, -58, std::nullopt));
    // Waits for at least four; the exact comparison after it also catches a surplus report that
    // has already arrived. The fourth report shows that a change of RSSI alone is matched with the
    // manufacturer data sent before.
    ASSERT_TRUE(Eventually([&] { return jvm->Callbacks().size() >= 4; }));
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(1, -55, 1), Report(1, -57, 1), Report(1, -56, 1),
                                                   Report(1, -58, 1)}));

    // Gone from BlueZ's list, then back with a new advertisement.
    ASSERT_TRUE(mock->RemoveDevice(strAdapter, strDevice));
    // An absence can't be polled for, so a fixed time is allowed for a stray report to show up.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(jvm->Callbacks().size(), 4u) << "silence while it is away";
    const std::string strBack = mock->AddDevice("hci0", "C3:00:00:00:00:01");
    ASSERT_TRUE(mock->Advertise(strBack, -61, Apple(1)));
    ASSERT_TRUE(Eventually([&] { return jvm->Callbacks().size() >= 5; }));
    EXPECT_EQ(Reports().back(), Report(1, -61, 1));

    jvm->CallVoid(kMain, "callCloseBeacons");
    // Cleared after the close, so whatever is found below was delivered once closing had returned.
    jvm->ClearCallbacks();
    mock->Advertise(strBack, -60, Apple(1));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(jvm->Callbacks().empty()) << "nothing after the close";
}

TEST_F(BluezSource, ManufacturerDataThatIsNoIBeaconIsIgnored) {
    const std::string strAdapter = mock->AddAdapter("hci0");
    OpenScanning(strAdapter);
    std::vector<uint8_t> beacon = testbus::IBeaconBytes(kUuid, 10001, 2, kPower);
    // Works on a copy, so each case differs from the valid beacon in one byte. Index 0 is the type
    // (0x02) and index 1 the length (0x15, 21 bytes to follow).
    auto changed = [&](size_t nIndex, uint8_t nValue) {
        std::vector<uint8_t> bytes = beacon;
        bytes[nIndex] = nValue;
        return bytes;
    };
    std::vector<uint8_t> longer = beacon;
    longer.push_back(0);
    // Each entry breaks one condition and keeps the rest valid where it can: the first has a
    // perfect payload under a foreign company id, and the truncated one still has its correct
    // header.
    const std::vector<std::pair<const char*, std::vector<ManufacturerBlock>>> cases = {
        {"another company", {{0x0059, beacon}}},
        {"another Apple type", {{0x004C, changed(0, 0x10)}}},
        {"a wrong length byte", {{0x004C, changed(1, 0x14)}}},
        {"one byte more", {{0x004C, longer}}},
        {"truncated", {{0x004C, std::vector<uint8_t>(beacon.begin(), beacon.begin() + 12)}}},
        {"only the header", {{0x004C, {0x02, 0x15}}}},
        {"empty", {{0x004C, {}}}},
        {"no block at all", {}},
    };
    unsigned char nDevice = 0;
    for (const auto& [szCase, blocks] : cases) {
        char szAddress[18];
        // Each case gets a device of its own, from ...:01 to ...:08, so no case inherits data from
        // the one before. The 18 characters are the 17 of the address and the terminator.
        std::snprintf(szAddress, sizeof szAddress, "C3:00:00:00:01:%02X", unsigned(++nDevice));
        const std::string strDevice = mock->AddDevice("hci0", szAddress);
        ASSERT_TRUE(mock->Advertise(strDevice, -60, blocks)) << szCase;
        // A signal change without data must not turn the device into a beacon after its block was
        // rejected.
        ASSERT_TRUE(mock->Advertise(strDevice, -61, std::nullopt)) << szCase;
    }
    // One real iBeacon after them all: the bus keeps the order, so once its
    // report is there, every case above was read.
    const std::string strLast = mock->AddDevice("hci0", "C3:00:00:00:02:00");
    // The foreign block beside the valid one must not hide it. -62 against the advertised -59 is
    // about 1.26 m, hence class 1.
    ASSERT_TRUE(mock->Advertise(strLast, -62, {{{0x0059, beacon}, {0x004C, beacon}}}));
    ASSERT_TRUE(Eventually([&] { return !jvm->Callbacks().empty(); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(2, -62, 1)});
}

TEST_F(BluezSource, AnAdapterSwitchedOnWhileScanningStartsDiscoveringThen) {
    const std::string strAdapter = mock->AddAdapter("hci0");
    ASSERT_TRUE(mock->SetPowered(strAdapter, false));
    // Opened directly, because OpenScanning would wait for a StartDiscovery that must not come
    // yet.
    jvm->CallVoid(kMain, "callOpenBeacons");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(mock->CallCount(strAdapter, "StartDiscovery"), 0) << "an adapter that is off is not asked";
    ASSERT_TRUE(mock->SetPowered(strAdapter, true));
    EXPECT_TRUE(Eventually([&] { return mock->CallCount(strAdapter, "StartDiscovery") == 1; }));
}

TEST_F(BluezSource, ABluetoothServiceThatStartsAgainIsHeardAgain) {
    const std::string strAdapter = mock->AddAdapter("hci0");
    OpenScanning(strAdapter);
    std::string strError;
    ASSERT_TRUE(bluez->StopService());
    // The second service joins the same private bus, so the scanner, still open, has to notice the
    // name's return without being reopened.
    std::optional<BluezMock> again = BluezMock::Start(*bluez.bus, strError);
    ASSERT_TRUE(again) << strError;
    // From here on the calls are counted by the new mock. It is local to this test, and TearDown
    // works with bluez and not with this pointer.
    mock = &*again;
    const std::string strNewAdapter = mock->AddAdapter("hci0");
    EXPECT_TRUE(Eventually([&] { return mock->CallCount(strNewAdapter, "StartDiscovery") == 1; }));
    const std::string strDevice = mock->AddDevice("hci0", "C3:00:00:00:03:01");
    ASSERT_TRUE(mock->Advertise(strDevice, -60, Apple(3)));
    EXPECT_TRUE(Eventually([&] { return !jvm->Callbacks().empty(); }));
    // Closed here and not left to TearDown, as the new mock is gone by then and its StopDiscovery
    // could no longer be counted.
    jvm->CallVoid(kMain, "callCloseBeacons");
    EXPECT_EQ(mock->CallCount(strNewAdapter, "StopDiscovery"), 1);
}

}  // namespace

namespace {

// A JVM of its own (the library loads once per process): the platform layer
// asked twice for the Bluetooth and the network status with the settings
// and options given; its standard output and error.
struct Printed {
    std::string strOut, strErr;
};
// strPlatformMembers is the inside of the "platform" object, without braces; strOptions stands
// before the source file, so java takes it as its own options. The directory is reused, and each
// run overwrites the files of the last one.
Printed AskInAFreshJvm(const std::string& strPlatformMembers, const std::string& strOptions) {
    const std::string strDir = testjvm::TempDir() + "/fresh-jvm";
    std::filesystem::create_directories(strDir);
    // The temporary stream closes at the end of the statement, so the file is complete before java
    // starts.
    std::ofstream(strDir + "/Probe.java") << R"(
import com.vek.qortravel.MainActivity;
public class Probe {
    public static void main(String[] args) {
        for (int i = 0; i < 2; i++) {
            System.out.println("bluetooth " + MainActivity.callCheckBluetooth());
            System.out.println("internet " + MainActivity.callGetInternetStatus());
        }
    }
}
)";
    std::ofstream(strDir + "/settings.json")
        << R"({"api_base_production": "http://127.0.0.1:9/api/api2/", "platform": {)" << strPlatformMembers << "}}";
    // Java runs the source file directly, without a separate compile step. Output and errors go to
    // separate files so that console lines can be counted apart from the answers.
    const std::string strCommand = std::string(QT_JAVA) + " -cp " + QT_PLATFORM_JAR + ":" + QT_GSON_JAR +
                                   " -Dqortravel.settings=" + strDir + "/settings.json " + strOptions + " " + strDir +
                                   "/Probe.java >" + strDir + "/out 2>" + strDir + "/err";
    EXPECT_EQ(std::system(strCommand.c_str()), 0) << strCommand;
    // A file that can't be opened yields an empty string, which then fails the caller's
    // comparison.
    auto read = [](const std::string& strPath) {
        std::stringstream text;
        text << std::ifstream(strPath).rdbuf();
        return text.str();
    };
    return {read(strDir + "/out"), read(strDir + "/err")};
}

// Counts newline characters, so a last line without one is not included: "a\nb" gives 1.
size_t Lines(const std::string& strText) { return size_t(std::count(strText.begin(), strText.end(), '\n')); }

// The probe asks twice, so a single line on standard error shows that the failed load is reported
// once and not at every check.
TEST(BluezFallback, WithoutTheLayersLinuxLibraryEverythingIsAsBeforeWithOneConsoleLine) {
    Printed run = AskInAFreshJvm(R"("beacon_source": "bluez", "bluetooth_status": 1)",
                             "-Dqortravel.platform_native=/nonexistent/libqortravel_platform_native.so");
    EXPECT_EQ(run.strOut, "bluetooth 1\ninternet 2\nbluetooth 1\ninternet 2\n") << "the settings' status, the probe";
    EXPECT_EQ(Lines(run.strErr), 1u) << run.strErr;
    EXPECT_NE(run.strErr.find("qortravel_platform_native cannot be loaded"), std::string::npos) << run.strErr;
}

// The status 1 comes from the settings, as with the replay, and the one line has to quote the
// unknown value.
TEST(BluezFallback, AnUnknownBeaconSourceIsTheReplayWithOneConsoleLine) {
    Printed run = AskInAFreshJvm(R"("beacon_source": "radio", "bluetooth_status": 1)", "");
    EXPECT_EQ(run.strOut, "bluetooth 1\ninternet 2\nbluetooth 1\ninternet 2\n");
    EXPECT_EQ(Lines(run.strErr), 1u) << run.strErr;
    EXPECT_NE(run.strErr.find("beacon_source \"radio\""), std::string::npos) << run.strErr;
}

}  // namespace
