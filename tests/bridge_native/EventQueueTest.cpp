// The bridge event queue and the process-wide values, without a JVM: every
// platform call falls back as if the platform lacked the method.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bridge_support/BridgeFixture.h"

using namespace bridgetest;

using EventQueue = BridgeTest;

// Each event keeps its name, code and text together. The second drain shows that taking the events
// also removes them.
TEST_F(EventQueue, EventsComeOutInTheOrderQueuedAndLeaveTheQueueEmpty) {
    ObjCalls::AddEvents("camera", 1, "/a.png");
    ObjCalls::AddEvents("qrcode", 0, "");
    EXPECT_EQ(DrainEvents(), (std::vector<Event>{{"camera", 1, "/a.png"}, {"qrcode", 0, ""}}));
    EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(EventQueue, EventsArrivingWhileNoQueueExistsAreDropped) {
    // From here to the next ObjCalls_Init there is no instance. AddEvents must cope with that, and
    // it must not hold the event back for the queue created later.
    ObjCalls_Uninit();
    EXPECT_EQ(ObjCalls::getInstance(), nullptr);
    ObjCalls::AddEvents("camera", 1, "/lost.png");
    ObjCalls_Init();
    EXPECT_NE(ObjCalls::getInstance(), nullptr);
    EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(EventQueue, InitialisingAgainKeepsTheQueueAndItsEvents) {
    ObjCalls* pQueue = ObjCalls::getInstance();
    ObjCalls::AddEvents("album", 1, "/b.png");
    // With a queue in place this call changes nothing: the instance stays the same and the waiting
    // event survives. Only an uninit before it, as in the next test, gives an empty queue.
    ObjCalls_Init();
    EXPECT_EQ(ObjCalls::getInstance(), pQueue);
    EXPECT_EQ(DrainEvents(), (std::vector<Event>{{"album", 1, "/b.png"}}));
}

TEST_F(EventQueue, UninitDiscardsQueuedEvents) {
    ObjCalls::AddEvents("album", 1, "/b.png");
    // The queue is destroyed together with its events, so the init that follows starts from
    // nothing.
    ObjCalls_Uninit();
    ObjCalls_Init();
    EXPECT_TRUE(DrainEvents().empty());
}

// One row of the table below: a call into the bridge and the exact events it must leave. An empty
// vecExpected means that the call must queue nothing.
struct ResultCase {
    const char* szName;
    std::function<void()> fnCall;
    std::vector<Event> vecExpected;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const ResultCase& c, std::ostream* pOut) { *pOut << c.szName; }

class ResultOperations : public BridgeTest, public ::testing::WithParamInterface<ResultCase> {};

// Runs once per row, each time on a fresh fixture. The whole drained list is compared, so a
// surplus event fails the row as much as a missing one.
TEST_P(ResultOperations, QueueTheirEvent) {
    GetParam().fnCall();
    EXPECT_EQ(DrainEvents(), GetParam().vecExpected);
}

// Success gives code 1 with the text, cancelling gives code 0 with empty text. A null result is
// neither: it queues nothing, so it cannot be mistaken for a cancel. The beacon state is the
// exception, where null becomes "0" with code 1. The last lambda turns szName into the test name,
// so a new row needs a unique name of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ResultOperations,
    ::testing::Values(
        ResultCase{"QRScannerSuccess", [] { ObjCalls::OpenQRScannerSuccess("code"); }, {{"qrcode", 1, "code"}}},
        ResultCase{"CameraSuccess", [] { ObjCalls::OpenCameraSuccess("/c.jpg"); }, {{"camera", 1, "/c.jpg"}}},
        ResultCase{"AlbumSuccess", [] { ObjCalls::OpenAlbumSuccess("/a.jpg"); }, {{"album", 1, "/a.jpg"}}},
        ResultCase{"VideoSuccess", [] { ObjCalls::OpenVideoSuccess("/v.mp4"); }, {{"video", 1, "/v.mp4"}}},
        ResultCase{"VideoCaptureSuccess", [] { ObjCalls::OpenVideoCaptureSuccess("/r.mp4"); },
                   {{"videocapture", 1, "/r.mp4"}}},
        ResultCase{"AudioRecordingSuccess", [] { ObjCalls::audioRecordingSuccess("/s.m4a"); },
                   {{"audiorecording", 1, "/s.m4a"}}},
        ResultCase{"AppVersionResult", [] { ObjCalls::GetAppVersionResult("1.2.3"); }, {{"getversion", 1, "1.2.3"}}},
        ResultCase{"DpiResult", [] { ObjCalls::GetDpiResult("320"); }, {{"getdpi", 1, "320"}}},
        ResultCase{"FileBrowserSuccess", [] { ObjCalls::OpenFileBrowserSuccess("/f.txt"); },
                   {{"filebrowser", 1, "/f.txt"}}},
        ResultCase{"QRScannerCancel", [] { ObjCalls::OpenQRScannerCancel(); }, {{"qrcode", 0, ""}}},
        ResultCase{"CameraCancel", [] { ObjCalls::OpenCameraCancel(); }, {{"camera", 0, ""}}},
        ResultCase{"AlbumCancel", [] { ObjCalls::OpenAlbumCancel(); }, {{"album", 0, ""}}},
        ResultCase{"VideoCancel", [] { ObjCalls::OpenVideoCancel(); }, {{"video", 0, ""}}},
        ResultCase{"VideoCaptureCancel", [] { ObjCalls::OpenVideoCaptureCancel(); }, {{"videocapture", 0, ""}}},
        ResultCase{"FileBrowserCancel", [] { ObjCalls::OpenFileBrowserCancel(); }, {{"filebrowser", 0, ""}}},
        ResultCase{"BeaconsState", [] { ObjCalls::GetBeaconsState("5"); }, {{"beacons_state", 1, "5"}}},
        ResultCase{"BeaconsStateOfNullIsZero", [] { ObjCalls::GetBeaconsState(nullptr); },
                   {{"beacons_state", 1, "0"}}},
        ResultCase{"NullQRText", [] { ObjCalls::OpenQRScannerSuccess(nullptr); }, {}},
        ResultCase{"NullCameraPath", [] { ObjCalls::OpenCameraSuccess(nullptr); }, {}},
        ResultCase{"NullAlbumPath", [] { ObjCalls::OpenAlbumSuccess(nullptr); }, {}},
        ResultCase{"NullVideoPath", [] { ObjCalls::OpenVideoSuccess(nullptr); }, {}},
        ResultCase{"NullVideoCapturePath", [] { ObjCalls::OpenVideoCaptureSuccess(nullptr); }, {}},
        ResultCase{"NullAudioPath", [] { ObjCalls::audioRecordingSuccess(nullptr); }, {}},
        ResultCase{"NullVersion", [] { ObjCalls::GetAppVersionResult(nullptr); }, {}},
        ResultCase{"NullDpi", [] { ObjCalls::GetDpiResult(nullptr); }, {}},
        ResultCase{"NullFileBrowserPath", [] { ObjCalls::OpenFileBrowserSuccess(nullptr); }, {}}),
    [](const auto& info) { return std::string(info.param.szName); });

using ProcessTexts = BridgeTest;

TEST_F(ProcessTexts, StartEmptyAndKeepWhatIsStored) {
    EXPECT_EQ(GetSDCardPath(), "");
    EXPECT_EQ(ObjCalls::GetUploadRet(), "");
    EXPECT_EQ(ObjCalls::DownloadToBlob(), "");
    EXPECT_EQ(ObjCalls::StoreDir(), "");
    // The four values are stored apart, so each gets a different text and a mix-up between them
    // would show. UploadRet is read back through GetUploadRet, and DownloadRet through
    // DownloadToBlob.
    ObjCalls::SetSDCardPath("/sdcard");
    ObjCalls::UploadRet("up");
    ObjCalls::DownloadRet("down");
    ObjCalls::SetStoreDir("/store");
    EXPECT_EQ(GetSDCardPath(), "/sdcard");
    EXPECT_EQ(ObjCalls::GetUploadRet(), "up");
    EXPECT_EQ(ObjCalls::DownloadToBlob(), "down");
    EXPECT_EQ(ObjCalls::StoreDir(), "/store");
}

TEST_F(ProcessTexts, OutliveTheQueue) {
    ObjCalls_Uninit();
    // Set while no queue exists, unlike an event, which would be dropped at this point. The value
    // therefore lives outside the queue, and creating one must not reset it.
    ObjCalls::SetSDCardPath("/early");
    ObjCalls_Init();
    EXPECT_EQ(GetSDCardPath(), "/early");
}

TEST_F(ProcessTexts, PackageNameIsCutTo255Bytes) {
    const struct {
        size_t nLength;
        size_t nStored;
    } kCases[] = {{0, 0}, {1, 1}, {255, 255}, {256, 255}, {1000, 255}};
    // The lengths surround the limit: 255 bytes are kept whole, 256 lose their last byte. A longer
    // name is shortened to its first 255 bytes, not refused.
    for (const auto& c : kCases) {
        const std::string strName(c.nLength, 'p');
        ObjCalls::SetPackageName(strName.c_str());
        EXPECT_EQ(ObjCalls::GetPackageName(), std::string(c.nStored, 'p')) << "length " << c.nLength;
    }
}

using CameraPreview = BridgeTest;

TEST_F(CameraPreview, StartsAt1280By720With4Channels) {
    EXPECT_EQ(ObjCalls::AR_FRAME_WIDTH(), 1280);
    EXPECT_EQ(ObjCalls::AR_FRAME_HEIGHT(), 720);
    EXPECT_EQ(ObjCalls::AR_FRAME_CHANNEL(), 4);
    // The frame size is not derived from the starting width and height: it stays 0 until it is
    // set, and no buffer exists before ResizeARFrameBuffer.
    EXPECT_EQ(ObjCalls::AR_FRAME_SIZE(), 0);
    EXPECT_EQ(GetFrameMat(), nullptr);
}

// The size in bytes is width * height * 4 channels: 640 * 480 * 4 = 1228800 and 1280 * 720 * 4 =
// 3686400. The second call shows that the smaller size does not stick.
TEST_F(CameraPreview, OpenARPicksTheSizeByMode) {
    ObjCalls::OpenAR(1, true);
    EXPECT_EQ(ObjCalls::AR_FRAME_WIDTH(), 640);
    EXPECT_EQ(ObjCalls::AR_FRAME_HEIGHT(), 480);
    EXPECT_EQ(ObjCalls::AR_FRAME_SIZE(), 1228800);
    ObjCalls::OpenAR(0, false);
    EXPECT_EQ(ObjCalls::AR_FRAME_WIDTH(), 1280);
    EXPECT_EQ(ObjCalls::AR_FRAME_HEIGHT(), 720);
    EXPECT_EQ(ObjCalls::AR_FRAME_SIZE(), 3686400);
}

// Getter and setter share a name; the one with an argument sets. The setters write the same
// globals that other code reads directly, here g_ar_width, g_ar_height and g_ar_channel.
TEST_F(CameraPreview, SettersChangeWhatTheGettersRead) {
    ObjCalls::AR_FRAME_WIDTH(10);
    ObjCalls::AR_FRAME_HEIGHT(20);
    ObjCalls::AR_FRAME_CHANNEL(3);
    ObjCalls::AR_FRAME_SIZE(600);
    EXPECT_EQ(g_ar_width, 10);
    EXPECT_EQ(g_ar_height, 20);
    EXPECT_EQ(g_ar_channel, 3);
    EXPECT_EQ(ObjCalls::AR_FRAME_SIZE(), 600);
}

TEST_F(CameraPreview, FrameBufferHoldsWidthTimesHeightTimesChannelsAndGoesWithTheQueue) {
    ObjCalls::AR_FRAME_WIDTH(4);
    ObjCalls::AR_FRAME_HEIGHT(3);
    ObjCalls::AR_FRAME_CHANNEL(2);
    ObjCalls::ResizeARFrameBuffer();
    ASSERT_NE(GetFrameMat(), nullptr);
    // 4 * 3 * 2 gives 24 bytes, so this writes index 23.
    GetFrameMat()[4 * 3 * 2 - 1] = 7;  // the last byte exists (AddressSanitizer would see otherwise)
    // The buffer is released with the queue, so a pointer taken from GetFrameMat must not be used
    // after an uninit.
    ObjCalls_Uninit();
    EXPECT_EQ(GetFrameMat(), nullptr);
}

TEST_F(CameraPreview, AnImpossibleSizeLeavesNoBuffer) {
    // Height and channels keep their starting values, so the product is -1 * 720 * 4 = -2880. The
    // resize must end with a null buffer rather than attempt such an allocation.
    ObjCalls::AR_FRAME_WIDTH(-1);
    ObjCalls::ResizeARFrameBuffer();
    EXPECT_EQ(GetFrameMat(), nullptr);
}

// One row of the fallback table. Flags and numbers are turned into text so that all the calls fit
// one signature; false and 0 both read as "0".
struct FallbackCase {
    const char* szName;
    std::function<std::string()> fnCall;
    std::string strExpected;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const FallbackCase& c, std::ostream* pOut) { *pOut << c.szName; }

class WithoutAVm : public BridgeTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(WithoutAVm, PlatformCallsGiveTheirFallback) { EXPECT_EQ(GetParam().fnCall(), GetParam().strExpected); }

// Without a JVM each call gives a fixed answer of its own, and these differ in kind: an empty
// text, a placeholder, a message naming the absent method, or 0. Callers therefore cannot detect
// failure by testing for an empty text alone.
INSTANTIATE_TEST_SUITE_P(
    Table, WithoutAVm,
    ::testing::Values(
        FallbackCase{"DeviceIdentifier", [] { return ObjCalls::GetUniqueDeviceIdentifierAsString(); }, ""},
        FallbackCase{"StorageDirectory", [] { return ObjCalls::getStorageDirectory(); }, "xxxx"},
        FallbackCase{"UpdateToAlbum", [] { return ObjCalls::UpdateToAlbum("a", "b"); },
                     "ObjCalls: api callUpdateToAlbum not exist!"},
        FallbackCase{"UploadToBlob",
                     [] {
                         // The fallback message is not returned by the call itself but stored as
                         // the upload result, so it is read where a real result would be.
                         ObjCalls::UploadToBlob(1, "a", "b", "c", "d");
                         return ObjCalls::GetUploadRet();
                     },
                     "ObjCalls: api callUploadBlob not exist!"},
        FallbackCase{"DownloadFromBlob",
                     [] {
                         // Like the upload, but the message lands in the separate download result.
                         ObjCalls::DownloadFromBlob(1, "a", "b", "c");
                         return ObjCalls::DownloadToBlob();
                     },
                     "ObjCalls: api callDownloadBlob not exist!"},
        FallbackCase{"InternetActive", [] { return std::to_string(ObjCalls::isInternetActive()); }, "0"},
        FallbackCase{"CameraReady", [] { return std::to_string(ObjCalls::IsCameraReady()); }, "0"},
        FallbackCase{"BleStateUnchanged", [] { return std::to_string(ObjCalls::GetBLE_State()); }, "0"},
        FallbackCase{"NoBleStateEvent",
                     [] {
                         // The support check queues no event when the platform cannot answer, so
                         // the drain comes back empty.
                         ObjCalls::CheckBLE_Support();
                         return std::to_string(DrainEvents().size());
                     },
                     "0"},
        FallbackCase{"ProtectSecret",
                     [] {
                         // Return value and output are joined to check both at once. The expected
                         // "0" means that the call failed and also cleared the output; had it left
                         // the text alone, the result would be "0untouched".
                         std::string strOut = "untouched";
                         return std::to_string(ObjCalls::ProtectSecret("pw", strOut)) + strOut;
                     },
                     "0"},
        FallbackCase{"ShareStatus", [] { return std::to_string(ObjCalls::Share_Status()); }, "0"}),
    [](const auto& info) { return std::string(info.param.szName); });
