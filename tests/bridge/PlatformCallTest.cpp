// Every platform method the bridge calls, against test doubles in a real JVM:
// found with its exact signature, given its arguments in the stated order,
// its result read back, and a Java exception turned into the fallback.
#include <gtest/gtest.h>

#include <functional>

#include "bridge/JniHelper.h"
#include "bridge_support/JvmEnvironment.h"
#include "core/Configuration.h"

using namespace bridgetest;

namespace {
using Calls = std::vector<std::string>;
}

// Checks the calls that go from native code into Java, with doubles that record each call and give
// answers a test can configure. It first looks up the whole method table, so a wrong name or
// signature shows up on its own. PlatformCalls then compares the recorded calls, PlatformResults
// the values read back, BleState the code kept across several Bluetooth checks, and
// ThrowingPlatform the fallback after a Java exception. The tables hold lambdas that run inside
// the test body, when the fixture is ready.
TEST(PlatformDoubles, HaveEveryMethodOfTheTableWithItsSignature) {
    // This is a plain TEST without the JvmTest fixture, so it asks for the environment itself
    // before the first lookup.
    Env();
    // Runs up to PM_Count, so a method added to the table is covered without a change here, and
    // its double must exist too.
    for (int i = 0; i < qortravel::PM_Count; ++i) {
        JniMethodInfo info;
        // EXPECT rather than ASSERT lets the loop go on, so one run names all the methods that are
        // not found.
        EXPECT_TRUE(JniHelper::GetStaticMethodInfo(info, static_cast<qortravel::PlatformMethodId>(i)))
            << qortravel::kPlatformMethods[i].szName;
    }
}

// One row: a native call and the platform calls it must cause.
struct CallCase {
    const char* szName;
    // Returns nothing, so a result of the wrapped call is dropped; PlatformResults looks at the
    // results.
    std::function<void()> fnCall;
    // The expected calls in order, arguments parted by "|". An empty list means that Java must not
    // be reached.
    Calls vecCalls;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const CallCase& c, std::ostream* pOut) { *pOut << c.szName; }

// Three tables share this fixture. Their prefixes keep the test names apart, as rows such as
// OpenCamera occur in more than one.
class PlatformCalls : public JvmTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(PlatformCalls, ReachTheirMethodWithTheArgumentsInOrder) {
    GetParam().fnCall();
    EXPECT_EQ(TakeCalls(), GetParam().vecCalls);
}

INSTANTIATE_TEST_SUITE_P(
    ObjCalls, PlatformCalls,
    ::testing::Values(
        CallCase{"DeviceIdentifier", [] { ObjCalls::GetUniqueDeviceIdentifierAsString(); }, {"getUniquePsuedoID()"}},
        CallCase{"OpenURL", [] { ObjCalls::OpenURL("https://school.example/?a=1"); },
                 {"callOpenUrl(https://school.example/?a=1)"}},
        CallCase{"OpenQRScanner", [] { ObjCalls::OpenQRScanner(); }, {"callQRScanner()"}},
        CallCase{"OpenQRScannerCancel", [] { ObjCalls::OpenQRScannerCancel(); }, {"callQRScannerClose()"}},
        CallCase{"OpenCamera", [] { ObjCalls::OpenCamera(); }, {"callCamera()"}},
        CallCase{"OpenAlbum", [] { ObjCalls::OpenAlbum(); }, {"callPhotoGallery()"}},
        CallCase{"OpenVideo", [] { ObjCalls::OpenVideo(); }, {"callOpenVideo()"}},
        CallCase{"OpenVideoCapture", [] { ObjCalls::OpenVideoCapture(); }, {"callVideoRecord()"}},
        CallCase{"PlayVideoFullscreen", [] { ObjCalls::PlayVideoFullscreen("/v.mp4"); },
                 {"callPlayVideoFullscreen(/v.mp4)"}},
        CallCase{"PlayVideoFullscreenOfNull", [] { ObjCalls::PlayVideoFullscreen(nullptr); }, {}},
        CallCase{"StartAudioRecording", [] { ObjCalls::startAudioRecording(); }, {"callStartAudioRecord()"}},
        CallCase{"StopAudioRecording", [] { ObjCalls::stopAudioRecording(); }, {"callStopAudioRecord()"}},
        CallCase{"CheckBleSupport", [] { ObjCalls::CheckBLE_Support(); },
                 {"callCheckCoarseLocation()", "callCheckBluetooth()"}},
        CallCase{"CoarseLocationReady", [] { ObjCalls::IsCoarseLocationReady(); }, {"callCheckCoarseLocation()"}},
        CallCase{"FineLocationReady", [] { ObjCalls::IsFineLocationReady(); }, {"callCheckFineLocation()"}},
        CallCase{"CameraReady", [] { ObjCalls::IsCameraReady(); }, {"callCheckCamera()"}},
        CallCase{"AudioRecordReady", [] { ObjCalls::IsAudioRecordReady(); }, {"callCheckRecordAudio()"}},
        CallCase{"ExternalStorageReady", [] { ObjCalls::IsExternalStorageReady(); },
                 {"callCheckExternalStorage()"}},
        CallCase{"InternetActive", [] { ObjCalls::isInternetActive(); }, {"callGetInternetStatus()"}},
        CallCase{"OpenBeacons",
                 [] {
                     // The ids do not travel with the call: callOpenBeacons() is recorded without
                     // arguments.
                     std::vector<std::string> vecIds{"a:1:2"};
                     ObjCalls::OpenBeacons(vecIds);
                 },
                 {"callOpenBeacons()"}},
        CallCase{"CloseBeacons", [] { ObjCalls::CloseBeacons(); }, {"callCloseBeacons()"}},
        CallCase{"GetAppVersion", [] { ObjCalls::GetAppVersion(); }, {"callGetVersion()"}},
        CallCase{"GetDPI", [] { ObjCalls::GetDPI(); }, {"callGetDpi()"}},
        CallCase{"StorageDirectory", [] { ObjCalls::StorageDirectory(); }, {"callGetStorageDirectory()"}},
        CallCase{"GetStorageDirectory", [] { ObjCalls::getStorageDirectory(); }, {"getStorageDirectory()"}},
        CallCase{"UpdateToAlbum", [] { ObjCalls::UpdateToAlbum("a", "b"); }, {"callUpdateToAlbum(a|b)"}},
        CallCase{"UploadToBlobReordersItsTexts", [] { ObjCalls::UploadToBlob(7, "a", "b", "c", "d"); },
                 {"callUploadBlob(b|c|a|d|7)"}},
        CallCase{"DownloadFromBlobReordersItsTexts", [] { ObjCalls::DownloadFromBlob(7, "a", "b", "c"); },
                 {"callDownloadBlob(b|c|a|7|)"}},
        CallCase{"SharePost", [] { ObjCalls::Share_Post("a", "b", "c"); }, {"onSharePost(a|b|c)"}},
        CallCase{"SharePostOfNulls", [] { ObjCalls::Share_Post(nullptr, "b", nullptr); }, {"onSharePost(|b|)"}},
        CallCase{"OpenFileBrowser", [] { ObjCalls::OpenFileBrowser("*.csv"); }, {"callImportFile(*.csv)"}},
        CallCase{"OpenARLarge", [] { ObjCalls::OpenAR(0, true); },
                 {"callAugmentedReality({\"w\":1280,\"h\":720,\"c\":4,\"f\":0})"}},
        CallCase{"OpenARSmall", [] { ObjCalls::OpenAR(1, false); },
                 {"callAugmentedReality({\"w\":640,\"h\":480,\"c\":4,\"f\":1})"}},
        CallCase{"OpenAROtherMode", [] { ObjCalls::OpenAR(5, false); },
                 {"callAugmentedReality({\"w\":640,\"h\":480,\"c\":4,\"f\":5})"}},
        CallCase{"CloseAR", [] { ObjCalls::CloseAR(); }, {"callAugmentedRealityClose()"}},
        CallCase{"ProtectSecret",
                 [] {
                     // Needed only as the place for the result; here just the argument sent to
                     // Java counts.
                     std::string strOut;
                     ObjCalls::ProtectSecret("pw", strOut);
                 },
                 {"callProtectSecret(pw)"}},
        CallCase{"UnprotectSecret",
                 [] {
                     std::string strOut;
                     ObjCalls::UnprotectSecret("!pw", strOut);
                 },
                 {"callUnprotectSecret(!pw)"}},
        CallCase{"NonAsciiTextsArriveWhole", [] { ObjCalls::OpenURL("\xc3\xa9\xf0\x9f\x98\x80"); },
                 {"callOpenUrl(\\u00e9\\ud83d\\ude00)"}},
        CallCase{"InvalidUtf8IsReplaced", [] { ObjCalls::OpenURL("a\xff"); }, {"callOpenUrl(a\\ufffd)"}}),
    [](const auto& info) { return std::string(info.param.szName); });

// The same platform methods reached through the shared CCObjCalls object, partly under other
// names: OpenScanCode ends in callQRScanner. GetDPI is the exception, as it must answer without
// asking Java.
INSTANTIATE_TEST_SUITE_P(
    CCObjCalls, PlatformCalls,
    ::testing::Values(
        CallCase{"OpenScanCode", [] { CCObjCalls::Share()->OpenScanCode(); }, {"callQRScanner()"}},
        CallCase{"CloseScanCode", [] { CCObjCalls::Share()->CloseScanCode(); }, {"callQRScannerClose()"}},
        CallCase{"OpenCamera", [] { CCObjCalls::Share()->OpenCamera(); }, {"callCamera()"}},
        CallCase{"OpenAlbum", [] { CCObjCalls::Share()->OpenAlbum(); }, {"callPhotoGallery()"}},
        CallCase{"OpenVideo", [] { CCObjCalls::Share()->OpenVideo(); }, {"callOpenVideo()"}},
        CallCase{"OpenVideoCapture", [] { CCObjCalls::Share()->OpenVideoCapture(); }, {"callVideoRecord()"}},
        CallCase{"PlayVideo", [] { CCObjCalls::Share()->PlayVideo("/m.mp4"); }, {"callPlayVideoFullscreen(/m.mp4)"}},
        CallCase{"StartAudioRecording", [] { CCObjCalls::Share()->startAudioRecording(); },
                 {"callStartAudioRecord()"}},
        CallCase{"StopAudioRecording", [] { CCObjCalls::Share()->stopAudioRecording(); }, {"callStopAudioRecord()"}},
        CallCase{"CameraReady", [] { CCObjCalls::Share()->IsCameraReady(); }, {"callCheckCamera()"}},
        CallCase{"CoarseLocationReady", [] { CCObjCalls::Share()->IsCoarseLocationReady(); },
                 {"callCheckCoarseLocation()"}},
        CallCase{"FineLocationReady", [] { CCObjCalls::Share()->IsFineLocationReady(); },
                 {"callCheckFineLocation()"}},
        CallCase{"AudioRecordReady", [] { CCObjCalls::Share()->IsAudioRecordReady(); }, {"callCheckRecordAudio()"}},
        CallCase{"ExternalStorageReady", [] { CCObjCalls::Share()->IsExternalStorageReady(); },
                 {"callCheckExternalStorage()"}},
        CallCase{"GetDPIAsksNoPlatform", [] { CCObjCalls::Share()->GetDPI(); }, {}},
        CallCase{"OpenBeaconsOpensBothTables",
                 [] {
                     std::vector<std::string> vecIds{"a"};
                     // Must give one callOpenBeacons(), no more, although it goes through
                     // CCObjCalls.
                     CCObjCalls::Share()->OpenBeacons(vecIds, -100);
                 },
                 {"callOpenBeacons()"}},
        CallCase{"OpeningTwiceClosesBetween",
                 [] {
                     std::vector<std::string> vecIds{"a"};
                     CCObjCalls::Share()->OpenBeacons(vecIds, -100);
                     // Opening while already open first closes, which accounts for the
                     // callCloseBeacons() between the two opens.
                     CCObjCalls::Share()->OpenBeacons(vecIds, -100);
                     CCObjCalls::Share()->CloseBeacons(true);
                     // The beacons are closed by now, so this call adds nothing: five statements
                     // leave four recorded calls.
                     CCObjCalls::Share()->CloseBeacons(true);
                 },
                 {"callOpenBeacons()", "callCloseBeacons()", "callOpenBeacons()", "callCloseBeacons()"}}),
    [](const auto& info) { return std::string(info.param.szName); });

// Coordinates such as 22.5 and 114.25 are exact in binary, so a float prints without rounding
// digits and the recorded text can be compared as it is. Without a view the rectangle is not
// scaled, only turned to measure from the top of a screen 1136 high: y 100 and height 300 give
// 1136 - 100 - 300 = 736.
INSTANTIATE_TEST_SUITE_P(
    MapCalls, PlatformCalls,
    ::testing::Values(
        CallCase{"MapInitSendsTheConfiguredKeyAndSecret",
                 [] {
                     // The key and the secret come from the configuration and must reach Java
                     // unchanged, so they are loaded before Map_Init.
                     Configuration::Share()->LoadText("{\"map_key\":\"KEY-39\",\"map_secret\":\"00ff\"}");
                     MapCalls::Map_Init();
                     // The configuration is shared, so it is removed again to keep these values
                     // out of later tests.
                     Configuration::Destroy();
                 },
                 {"callMapSetup(KEY-39|00ff)"}},
        CallCase{"MapCreateWithoutAView", [] { MapCalls::Map_Create(10, 100, 200, 300, 1); },
                 {"callOpenGoogleMap(10.0|736.0|200.0|300.0|1)"}},
        CallCase{"MapFree", [] { MapCalls::Map_Free(); }, {"callCloseGoogleMap()"}},
        CallCase{"AddMark", [] { MapCalls::Map_AddMark("m1", "Gate", 22.5f, 114.25f, "snip", 2); },
                 {"callAddGoogleMapMark(m1|Gate|22.5|114.25|snip|2)"}},
        CallCase{"AddMarkWithoutSnippet", [] { MapCalls::Map_AddMark("m1", "Gate", 22.5f, 114.25f, nullptr, 2); },
                 {"callAddGoogleMapMark(m1|Gate|22.5|114.25||2)"}},
        CallCase{"SetMarkPosition", [] { MapCalls::Map_SetMarkPosition(3, 1.5f, 2.5f); },
                 {"callMapSetMarkPosition(3|1.5|2.5)"}},
        CallCase{"RemoveMark", [] { MapCalls::Map_RemoveMark(4); }, {"callMapRemoveMark(4)"}},
        CallCase{"SetViewCenter", [] { MapCalls::Map_SetViewCenter(1.5f, 2.5f); }, {"callSetGoogleMapView(1.5|2.5)"}},
        CallCase{"UpdateMyLocation", [] { MapCalls::UpdateMyLocation(); }, {"callUpdateMyLocation()"}},
        CallCase{"SetVisible", [] { MapCalls::Map_SetVisibled(true); }, {"callSetGoogleMapVisible(true)"}},
        CallCase{"SetHidden", [] { MapCalls::Map_SetVisibled(false); }, {"callSetGoogleMapVisible(false)"}},
        CallCase{"HasMapService", [] { MapCalls::hasGoogleMapService(); }, {"callCheckService()"}},
        CallCase{"LbsStart", [] { LBS_Calls::LBS_Start(); }, {"callLBS_Start()"}},
        CallCase{"LbsStop", [] { LBS_Calls::LBS_Stop(); }, {"callLBS_Stop()"}},
        CallCase{"DistanceInModeOneIsThePlatforms",
                 [] {
                     // The last argument, mode 1, hands the distance to the platform. The map is
                     // created and a position reported before the distance is asked for.
                     MapCalls::Map_Create(0, 0, 10, 10, 1);
                     MapCalls::OnMyPosition(1, 22.5f, 114.25f);
                     // Takes two calls: one sends the target to Java, the next fetches the result.
                     // PlatformResults checks the value itself.
                     MapCalls::Map_GetDistanceMeter(22.75f, 114.5f);
                 },
                 {"callOpenGoogleMap(0.0|1126.0|10.0|10.0|1)", "callGetGoogleMapDist(22.75|114.5)",
                  "callGetDistResult()"}},
        CallCase{"DistanceInOtherModesIsOurs",
                 [] {
                     // The same steps in mode 0. Only the opening of the map is recorded, so the
                     // distance must be worked out natively.
                     MapCalls::Map_Create(0, 0, 10, 10, 0);
                     MapCalls::OnMyPosition(1, 22.5f, 114.25f);
                     MapCalls::Map_GetDistanceMeter(22.75f, 114.5f);
                 },
                 {"callOpenGoogleMap(0.0|1126.0|10.0|10.0|0)"}}),
    [](const auto& info) { return std::string(info.param.szName); });

using MapRectangle = JvmTest;

TEST_F(MapRectangle, IsInWindowPixelsMeasuredFromTheTop) {
    // Twice the design size of 640x1136 in both directions, so one design unit is two window
    // pixels.
    auto pView = std::make_unique<engine::View>("map", engine::Size(1280, 2272));
    pView->setDesignResolution(engine::Size(640, 1136), engine::ResolutionPolicy::ShowAll);
    // The director takes ownership here; pView is empty afterwards.
    engine::Director::instance().setView(std::move(pView));
    // Height 300 at y 100 from the bottom leaves 1136 - 100 - 300 = 736 above it. Doubled, the
    // rectangle 10, 736, 200, 300 becomes 20, 1472, 400, 600.
    MapCalls::Map_Create(10, 100, 200, 300, 2);
    EXPECT_EQ(TakeCalls(), (Calls{"callOpenGoogleMap(20.0|1472.0|400.0|600.0|2)"}));
    // The director outlives the test, and rows such as MapCreateWithoutAView count on there being
    // no view.
    engine::Director::instance().setView(nullptr);
}

// ---------------------------------------------------------------- results

struct ResultCase {
    const char* szName;
    const char* szMethod;  // the double to configure, or null
    const char* szValue;   // what it returns; null for a null result
    // Turns the result into text, so that one table can hold booleans, numbers and strings.
    std::function<std::string()> fnCall;
    std::string strExpected;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const ResultCase& c, std::ostream* pOut) { *pOut << c.szName; }

// Looks only at what comes back; the calls made on the way are left to PlatformCalls.
class PlatformResults : public JvmTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(PlatformResults, AreReadBack) {
    // Without a method name the double keeps its built-in answer, such as "device-0001". A name
    // with a null value is different: it makes that method return null.
    if (GetParam().szMethod) Configure(GetParam().szMethod, GetParam().szValue);
    EXPECT_EQ(GetParam().fnCall(), GetParam().strExpected);
}

namespace {
// Spells a flag the way the expected texts in the tables do.
std::string Bool(bool b) { return b ? "true" : "false"; }
// Joins the success flag and the output into one text, so a row checks both: "pw" protected by the
// double gives "true:!pw".
std::string Secret(bool (*fn)(const std::string&, std::string&), const std::string& strIn) {
    // Starts with a text no row expects. The failing rows want "false:", so a failed call has to
    // empty the output, not just leave it alone.
    std::string strOut = "untouched";
    const bool bOk = fn(strIn, strOut);
    return Bool(bOk) + ":" + strOut;
}
}  // namespace

// A null text from Java is read as an empty one, and a null from the secret methods counts as
// failure. For the internet status only 1 means active: 2 must give false just like 0, so a test
// for non-zero would be wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformResults,
    ::testing::Values(
        ResultCase{"DeviceIdentifier", nullptr, nullptr, [] { return ObjCalls::GetUniqueDeviceIdentifierAsString(); },
                   "device-0001"},
        ResultCase{"NullDeviceIdentifierIsEmpty", "getUniquePsuedoID", nullptr,
                   [] { return ObjCalls::GetUniqueDeviceIdentifierAsString(); }, ""},
        ResultCase{"StorageDirectory", nullptr, nullptr, [] { return ObjCalls::getStorageDirectory(); },
                   "/storage/test"},
        ResultCase{"NullStorageDirectoryIsEmpty", "getStorageDirectory", nullptr,
                   [] { return ObjCalls::getStorageDirectory(); }, ""},
        ResultCase{"CameraReady", "callCheckCamera", "true", [] { return Bool(ObjCalls::IsCameraReady()); }, "true"},
        ResultCase{"CameraNotReady", "callCheckCamera", "false", [] { return Bool(ObjCalls::IsCameraReady()); },
                   "false"},
        ResultCase{"CoarseLocationNotReady", "callCheckCoarseLocation", "false",
                   [] { return Bool(ObjCalls::IsCoarseLocationReady()); }, "false"},
        ResultCase{"FineLocationNotReady", "callCheckFineLocation", "false",
                   [] { return Bool(ObjCalls::IsFineLocationReady()); }, "false"},
        ResultCase{"AudioRecordNotReady", "callCheckRecordAudio", "false",
                   [] { return Bool(ObjCalls::IsAudioRecordReady()); }, "false"},
        ResultCase{"ExternalStorageNotReady", "callCheckExternalStorage", "false",
                   [] { return Bool(ObjCalls::IsExternalStorageReady()); }, "false"},
        ResultCase{"InternetStatusOneIsActive", "callGetInternetStatus", "1",
                   [] { return Bool(ObjCalls::isInternetActive()); }, "true"},
        ResultCase{"InternetStatusTwoIsNotActive", "callGetInternetStatus", "2",
                   [] { return Bool(ObjCalls::isInternetActive()); }, "false"},
        ResultCase{"InternetStatusZeroIsNotActive", "callGetInternetStatus", "0",
                   [] { return Bool(ObjCalls::isInternetActive()); }, "false"},
        ResultCase{"UpdateToAlbum", nullptr, nullptr, [] { return ObjCalls::UpdateToAlbum("a", "b"); }, "123"},
        ResultCase{"UploadEmptiesTheUploadTextFirst", nullptr, nullptr,
                   [] {
                       // Puts in an old result first, so the empty text read at the end shows that
                       // starting an upload clears it.
                       ObjCalls::UploadRet("old");
                       ObjCalls::UploadToBlob(1, "a", "b", "c", "d");
                       return ObjCalls::GetUploadRet();
                   },
                   ""},
        ResultCase{"ProtectSecret", nullptr, nullptr, [] { return Secret(ObjCalls::ProtectSecret, "pw"); },
                   "true:!pw"},
        ResultCase{"UnprotectSecret", nullptr, nullptr, [] { return Secret(ObjCalls::UnprotectSecret, "!pw"); },
                   "true:pw"},
        ResultCase{"ProtectWithoutAKeyStore", "callProtectSecret", nullptr,
                   [] { return Secret(ObjCalls::ProtectSecret, "pw"); }, "false:"},
        ResultCase{"UnprotectWithoutAKeyStore", "callUnprotectSecret", nullptr,
                   [] { return Secret(ObjCalls::UnprotectSecret, "!pw"); }, "false:"},
        ResultCase{"SecretsOutsideAsciiSurvive", nullptr, nullptr,
                   [] {
                       // Goes there and back through Java with characters of two and four UTF-8
                       // bytes, so a loss in either direction changes the result.
                       std::string strProtected, strPlain;
                       ObjCalls::ProtectSecret("p\xc3\xa9\xf0\x9f\x98\x80", strProtected);
                       ObjCalls::UnprotectSecret(strProtected, strPlain);
                       return strPlain;
                   },
                   "p\xc3\xa9\xf0\x9f\x98\x80"},
        ResultCase{"MapService", "callCheckService", "false", [] { return Bool(MapCalls::hasGoogleMapService()); },
                   "false"},
        ResultCase{"LbsStartFindsItsMethod", nullptr, nullptr, [] { return Bool(LBS_Calls::LBS_Start()); }, "true"},
        ResultCase{"DistanceInModeOne", "callGetDistResult", "1234",
                   [] {
                       // Only mode 1 uses the platform's distance, so the configured 1234 would
                       // not be read in mode 0.
                       MapCalls::Map_Create(0, 0, 10, 10, 1);
                       MapCalls::OnMyPosition(1, 22.5f, 114.25f);
                       // The expected value goes through std::to_string as a float too, so both
                       // sides have the same number of decimals.
                       return std::to_string(MapCalls::Map_GetDistanceMeter(22.75f, 114.5f));
                   },
                   std::to_string(1234.0f)}),
    [](const auto& info) { return std::string(info.param.szName); });

struct BleCase {
    const char* szName;
    std::vector<const char*> vecStatuses;  // the platform's answers, one per check
    // One event for each check, even when the code has not changed.
    std::vector<Event> vecEvents;
    // What GetBLE_State gives after the last check; in the table it matches the code in the last
    // event.
    int nState;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const BleCase& c, std::ostream* pOut) { *pOut << c.szName; }

// Kept apart from PlatformResults because a row may need several checks in turn, with the code
// carried from one to the next.
class BleState : public JvmTest, public ::testing::WithParamInterface<BleCase> {};

TEST_P(BleState, FollowsTheBluetoothStatus) {
    for (const char* pszStatus : GetParam().vecStatuses) {
        // Set anew before each check, so that every check sees its own status.
        Configure("callCheckBluetooth", pszStatus);
        ObjCalls::CheckBLE_Support();
    }
    EXPECT_EQ(DrainEvents(), GetParam().vecEvents);
    Configure("callCheckBluetooth", GetParam().vecStatuses.back());
    EXPECT_EQ(ObjCalls::GetBLE_State(), GetParam().nState);
}

// The platform's status is translated: 0 becomes 5, 1 becomes 2 and 2 becomes 4. Another status
// keeps the code from before but still queues an event, so 1 followed by 7 gives "2" twice. With
// no code before it the result is 0, so that row relies on nothing being left over from an earlier
// one.
INSTANTIATE_TEST_SUITE_P(
    Table, BleState,
    ::testing::Values(BleCase{"ReadyIs5", {"0"}, {{"beacons_state", 1, "5"}}, 5},
                      BleCase{"Status1Is2", {"1"}, {{"beacons_state", 1, "2"}}, 2},
                      BleCase{"Status2Is4", {"2"}, {{"beacons_state", 1, "4"}}, 4},
                      BleCase{"UnknownStatusFirstIs0", {"7"}, {{"beacons_state", 1, "0"}}, 0},
                      BleCase{"UnknownStatusKeepsTheCode", {"1", "7"},
                              {{"beacons_state", 1, "2"}, {"beacons_state", 1, "2"}}, 2},
                      BleCase{"NegativeStatusKeepsTheCode", {"0", "-1"},
                              {{"beacons_state", 1, "5"}, {"beacons_state", 1, "5"}}, 5}),
    [](const auto& info) { return std::string(info.param.szName); });

// ---------------------------------------------------------------- Java exceptions

struct ThrowCase {
    // Serves three ends: the double that throws, the name of the test and the call that must have
    // been recorded. A method can therefore have only one row.
    const char* szMethod;
    std::function<std::string()> fnCall;
    // What the caller gets in place of a result, as text.
    std::string strFallback;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const ThrowCase& c, std::ostream* pOut) { *pOut << c.szMethod; }

// Each row makes one method throw and expects the native caller to carry on with its fallback.
class ThrowingPlatform : public JvmTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowingPlatform, GivesTheFallbackAndLeavesNoExceptionPending) {
    Configure("throw", GetParam().szMethod);
    EXPECT_EQ(GetParam().fnCall(), GetParam().strFallback);
    // Most JNI functions must not be called while an exception is pending, so one left behind
    // would upset the next call into Java.
    EXPECT_FALSE(Env()->ExceptionCheck());
    const Calls vecCalls = TakeCalls();
    // ASSERT, as back() on an empty list is undefined.
    ASSERT_FALSE(vecCalls.empty());
    // Cuts the record at the bracket, so "callUpdateToAlbum(a|b)" leaves the bare name. Only the
    // last call is compared, because some rows make others first, such as opening the map.
    EXPECT_EQ(vecCalls.back().substr(0, vecCalls.back().find('(')), GetParam().szMethod) << "the method was called";
}

// An exception and a null result are not the same: getStorageDirectory falls back to "xxxx" here
// but gives an empty text for null in PlatformResults. Methods with a text result may report the
// failure as that text, so callers of UpdateToAlbum get a message instead of an id.
INSTANTIATE_TEST_SUITE_P(
    Table, ThrowingPlatform,
    ::testing::Values(
        ThrowCase{"getUniquePsuedoID", [] { return ObjCalls::GetUniqueDeviceIdentifierAsString(); }, ""},
        ThrowCase{"getStorageDirectory", [] { return ObjCalls::getStorageDirectory(); }, "xxxx"},
        ThrowCase{"callCheckCamera", [] { return Bool(ObjCalls::IsCameraReady()); }, "false"},
        ThrowCase{"callGetInternetStatus", [] { return Bool(ObjCalls::isInternetActive()); }, "false"},
        ThrowCase{"callCheckBluetooth",
                  [] {
                      ObjCalls::CheckBLE_Support();
                      // No status was obtained, so no beacons_state event may be queued: the count
                      // is 0.
                      return std::to_string(DrainEvents().size());
                  },
                  "0"},
        ThrowCase{"callUpdateToAlbum", [] { return ObjCalls::UpdateToAlbum("a", "b"); },
                  "ObjCalls: api callUpdateToAlbum not exist!"},
        ThrowCase{"callUploadBlob",
                  [] {
                      ObjCalls::UploadToBlob(1, "a", "b", "c", "d");
                      // The failure is stored where the upload's result would be, so whoever reads
                      // the result finds the message there.
                      return ObjCalls::GetUploadRet();
                  },
                  "ObjCalls: api callUploadBlob not exist!"},
        ThrowCase{"callDownloadBlob",
                  [] {
                      ObjCalls::DownloadFromBlob(1, "a", "b", "c");
                      // Works like the upload: the message takes the place of the downloaded text.
                      return ObjCalls::DownloadToBlob();
                  },
                  "ObjCalls: api callDownloadBlob not exist!"},
        ThrowCase{"callProtectSecret", [] { return Secret(ObjCalls::ProtectSecret, "pw"); }, "false:"},
        ThrowCase{"callCheckService", [] { return Bool(MapCalls::hasGoogleMapService()); }, "false"},
        ThrowCase{"callLBS_Start", [] { return Bool(LBS_Calls::LBS_Start()); }, "false"},
        ThrowCase{"callGetDistResult",
                  [] {
                      MapCalls::Map_Create(0, 0, 10, 10, 1);
                      MapCalls::OnMyPosition(1, 22.5f, 114.25f);
                      // The exception comes from the second of the two distance calls, and -1
                      // stands for an unknown distance.
                      return std::to_string(MapCalls::Map_GetDistanceMeter(22.75f, 114.5f));
                  },
                  std::to_string(-1.0f)},
        ThrowCase{"callCamera",
                  [] {
                      ObjCalls::OpenCamera();
                      // OpenCamera has no result to check; getting this far shows that the
                      // exception did not stop the native caller.
                      return std::string("returned");
                  },
                  "returned"},
        ThrowCase{"callQRScannerClose",
                  [] {
                      ObjCalls::OpenQRScannerCancel();
                      // The cancel event is queued even though closing the scanner failed in Java,
                      // so the count is 1.
                      return std::to_string(DrainEvents().size());
                  },
                  "1"}),
    [](const auto& info) { return std::string(info.param.szMethod); });
