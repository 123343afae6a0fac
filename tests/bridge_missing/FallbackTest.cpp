// A platform layer that lacks the bridge's methods, or has them with another
// signature: every operation gives its fallback, calls nothing it should not,
// and leaves no Java exception and no JNI warning behind.
#include <gtest/gtest.h>

#include <functional>

#include "bridge_support/JvmEnvironment.h"

using namespace bridgetest;

namespace {
// Turns a flag into text so that yes/no operations fit the table's one string result. A row that
// expects "false:" is this text, the colon and an empty output string.
std::string Bool(bool b) { return b ? "true" : "false"; }
}  // namespace

// Checks the premise of the table below: the platform's main class can be found, so a fallback
// there comes from a method lookup that fails and not from a class that is absent altogether.
TEST(MissingPlatform, HasTheMainActivityButNotTheScanner) {
    // Called for its effect alone, before the first lookup through JniHelper.
    Env();
    EXPECT_NE(JniHelper::GetClass(qortravel::kMainActivityClass), nullptr);
    EXPECT_EQ(JniHelper::GetClass(qortravel::kQRScanActivityClass), nullptr);
    JniMethodInfo info;
    // The two lookups name their target in different ways, by a ready-made method constant and by
    // class, name and signature. Both must answer false.
    EXPECT_FALSE(JniHelper::GetStaticMethodInfo(info, qortravel::PM_callQRScannerClose));
    EXPECT_FALSE(JniHelper::GetStaticMethodInfo(info, "com/vek/qortravel/Unknown", "x", "()V"));
    // A failed JNI class or method lookup leaves a Java exception pending, and few JNI functions
    // may be called while one is. This comes last so that it covers all the failed lookups above.
    EXPECT_FALSE(Env()->ExceptionCheck());
}

// One row of the table. The operation is kept as a function, so it runs inside the test body and
// not while the table is being built.
struct FallbackCase {
    const char* szName;
    // Gives the outcome as text whatever the operation returns; operations without a result are
    // wrapped in a lambda that reads their effect some other way.
    std::function<std::string()> fnCall;
    std::string strFallback;
    std::vector<std::string> vecCalls;  // what still reaches the platform
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const FallbackCase& c, std::ostream* pOut) { *pOut << c.szName; }

// JvmTest already brings gtest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class Fallbacks : public JvmTest, public ::testing::WithParamInterface<FallbackCase> {};

// The operation must run before the calls are taken, since the second check is about what that
// operation reached. Both checks are EXPECT, so a wrong fallback still shows which calls were
// made.
TEST_P(Fallbacks, AreGivenWhenTheMethodIsMissing) {
    EXPECT_EQ(GetParam().fnCall(), GetParam().strFallback);
    EXPECT_EQ(TakeCalls(), GetParam().vecCalls);
}

// The generator at the end makes szName part of the test's name, so each name must be unique and
// hold only letters and digits, as gtest demands. An empty last column means that nothing may
// reach the platform.
INSTANTIATE_TEST_SUITE_P(
    Table, Fallbacks,
    ::testing::Values(
        FallbackCase{"DeviceIdentifierIsEmpty", [] { return ObjCalls::GetUniqueDeviceIdentifierAsString(); }, "", {}},
        FallbackCase{"StorageDirectoryWithAnotherSignatureIsXxxx", [] { return ObjCalls::getStorageDirectory(); },
                     "xxxx", {}},
        FallbackCase{"UpdateToAlbumNamesTheMissingMethod", [] { return ObjCalls::UpdateToAlbum("a", "b"); },
                     "ObjCalls: api callUpdateToAlbum not exist!", {}},
        FallbackCase{"UploadWithAnotherSignatureNamesTheMissingMethod",
                     [] {
                         // The upload's outcome is not returned here but read back through
                         // GetUploadRet, so the order of these two lines matters.
                         ObjCalls::UploadToBlob(1, "a", "b", "c", "d");
                         return ObjCalls::GetUploadRet();
                     },
                     "ObjCalls: api callUploadBlob not exist!", {}},
        FallbackCase{"DownloadWithAnotherSignatureNamesTheMissingMethod",
                     [] {
                         // As with the upload, the message is fetched by a second call, here
                         // DownloadToBlob.
                         ObjCalls::DownloadFromBlob(1, "a", "b", "c");
                         return ObjCalls::DownloadToBlob();
                     },
                     "ObjCalls: api callDownloadBlob not exist!", {}},
        FallbackCase{"BluetoothCheckWithAnotherReturnTypeStopsAfterThePermission",
                     [] {
                         // The text is the number of queued events, a colon and the state, so
                         // "0:0" means that no event was queued and the state is 0. The permission
                         // method does exist on this platform, which is why the row still expects
                         // calls to it.
                         ObjCalls::CheckBLE_Support();
                         return std::to_string(DrainEvents().size()) + ":" + std::to_string(ObjCalls::GetBLE_State());
                     },
                     "0:0", {"callCheckCoarseLocation()", "callCheckCoarseLocation()"}},
        FallbackCase{"InternetStatusWithAnotherReturnTypeIsInactive",
                     [] { return Bool(ObjCalls::isInternetActive()); }, "false", {}},
        FallbackCase{"CameraCheckWithAnotherReturnTypeIsNotReady", [] { return Bool(ObjCalls::IsCameraReady()); },
                     "false", {}},
        FallbackCase{"FineLocationIsNotReady", [] { return Bool(ObjCalls::IsFineLocationReady()); }, "false", {}},
        FallbackCase{"AudioRecordIsNotReady", [] { return Bool(ObjCalls::IsAudioRecordReady()); }, "false", {}},
        FallbackCase{"ExternalStorageIsNotReady", [] { return Bool(ObjCalls::IsExternalStorageReady()); }, "false",
                     {}},
        FallbackCase{"CoarseLocationIsThere", [] { return Bool(ObjCalls::IsCoarseLocationReady()); }, "true",
                     {"callCheckCoarseLocation()"}},
        FallbackCase{"AnInstanceMethodIsNotCalled",
                     [] {
                         // A static JNI lookup does not find an instance method. The returned text
                         // only proves that control came back; the empty call list is the real
                         // check.
                         ObjCalls::OpenCamera();
                         return std::string("returned");
                     },
                     "returned", {}},
        FallbackCase{"ScannerCancelStillQueuesItsEvent",
                     [] {
                         // The count of 1 shows that the event is queued on the native side and
                         // does not depend on the platform's close method being there.
                         ObjCalls::OpenQRScannerCancel();
                         return std::to_string(DrainEvents().size());
                     },
                     "1", {}},
        FallbackCase{"ProtectWithAnotherReturnTypeIsNotAvailable",
                     [] {
                         // Starts out non-empty to show that a failed call clears its output: were
                         // it left alone, the result would be "false:untouched". The string is
                         // read only when it is appended, after ProtectSecret has returned.
                         std::string strOut = "untouched";
                         return Bool(ObjCalls::ProtectSecret("pw", strOut)) + ":" + strOut;
                     },
                     "false:", {}},
        FallbackCase{"UnprotectIsNotAvailable",
                     [] {
                         std::string strOut = "untouched";
                         return Bool(ObjCalls::UnprotectSecret("!pw", strOut)) + ":" + strOut;
                     },
                     "false:", {}},
        FallbackCase{"MapServiceIsMissing", [] { return Bool(MapCalls::hasGoogleMapService()); }, "false", {}},
        FallbackCase{"LbsStartReportsTheMissingMethod", [] { return Bool(LBS_Calls::LBS_Start()); }, "false", {}},
        FallbackCase{"DistanceInModeOneIsMinusOne",
                     [] {
                         MapCalls::Map_Create(0, 0, 10, 10, 1);
                         MapCalls::OnMyPosition(1, 22.5f, 114.25f);
                         // std::to_string prints six decimals, so the fallback reads "-1.000000";
                         // the expected text is built with the same call to match it.
                         return std::to_string(MapCalls::Map_GetDistanceMeter(22.75f, 114.5f));
                     },
                     std::to_string(-1.0f), {}},
        FallbackCase{"VoidOperationsDoNothing",
                     [] {
                         std::vector<std::string> vecIds{"b"};
                         // One empty call list covers this whole run of operations, so a single
                         // one that reached the platform fails the row.
                         ObjCalls::OpenURL("u");
                         ObjCalls::OpenQRScanner();
                         ObjCalls::OpenAlbum();
                         ObjCalls::OpenVideo();
                         ObjCalls::OpenVideoCapture();
                         ObjCalls::PlayVideoFullscreen("p");
                         ObjCalls::startAudioRecording();
                         ObjCalls::stopAudioRecording();
                         ObjCalls::OpenBeacons(vecIds);
                         ObjCalls::CloseBeacons();
                         ObjCalls::GetAppVersion();
                         ObjCalls::GetDPI();
                         ObjCalls::StorageDirectory();
                         ObjCalls::Share_Post("a", "b", "c");
                         ObjCalls::OpenFileBrowser("x");
                         ObjCalls::OpenAR(0, false);
                         ObjCalls::CloseAR();
                         MapCalls::Map_Init();
                         MapCalls::Map_Free();
                         MapCalls::Map_AddMark("m", "t", 1, 2, nullptr, 0);
                         MapCalls::Map_SetMarkPosition(0, 1, 2);
                         MapCalls::Map_RemoveMark(0);
                         MapCalls::Map_SetViewCenter(1, 2);
                         MapCalls::UpdateMyLocation();
                         MapCalls::Map_SetVisibled(true);
                         LBS_Calls::LBS_Stop();
                         // The operations above leave nothing to compare, so this value is
                         // returned last and is reached only when each of them has come back.
                         return std::to_string(ObjCalls::AR_FRAME_SIZE());
                     },
                     "3686400", {}}),
    [](const auto& info) { return std::string(info.param.szName); });
