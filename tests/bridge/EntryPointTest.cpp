// Every entry point, called from Java through the native methods the platform
// classes declare: the event it queues, the value it stores, and what a null
// string does.
#include <gtest/gtest.h>

#include <functional>

#include "bridge_support/JvmEnvironment.h"

using namespace bridgetest;

namespace {

// Calls the native methods from the Java side and checks what each call leaves in the bridge. The
// helpers wrap a Java call in a closure, so that a table row can hold it and the test body can run
// it later with the VM up. EntryPoints compares the drained events and the recorded platform calls
// with the row; TextEntryPoints reads a stored text back through its getter instead. The tests
// after the tables need more than a row can hold: beacons registered beforehand, or notifications
// whose moment of posting matters.
constexpr const char* kMain = "com/vek/qortravel/MainActivity";
constexpr const char* kScan = "com/vek/qortravel/QRScanActivity";
constexpr const char* kPicker = "com/vek/qortravel/ImagePicker";
constexpr const char* kTrim = "com/vek/qortravel/TrimVideoActivity";
constexpr const char* kGallery = "com/vek/qortravel/GalleryVideoPickerActivity";
constexpr const char* kCapture = "com/vek/qortravel/CameraAppActivity";
constexpr const char* kAudio = "com/vek/qortravel/AudioRecordingService";
// The JNI signature of one String argument and no result. WithText passes it for whatever method
// it is given, so it suits only methods declared that way.
constexpr const char* kText = "(Ljava/lang/String;)V";

// A native method that takes one string, called from Java.
std::function<void()> WithText(const char* pszClass, const char* pszMethod, const char16_t* pszArg) {
    // The capture copies the pointers, not the text, so the strings must live until the closure
    // has run. Literals do; a c_str() must come from a string that is still alive at the call.
    return [=] {
        // Opened before JStr makes the Java string, so the string's local reference is created
        // inside the frame.
        LocalFrame frame;
        CallVoid(pszClass, pszMethod, kText, JStr(pszArg));
    };
}

// Needs no LocalFrame, as no Java string is made for the call.
std::function<void()> WithNothing(const char* pszClass, const char* pszMethod) {
    return [=] { CallVoid(pszClass, pszMethod, "()V"); };
}

// The kind decides which event follows: 1 gives "camera", 2 gives "album", and the table's other
// kinds, 0 and 3, give none.
std::function<void()> ImageSaved(const char16_t* pszPath, int nKind) {
    return [=] {
        LocalFrame frame;
        CallVoid(kPicker, "onImageSaved", "(Ljava/lang/String;I)V", JStr(pszPath), static_cast<jint>(nKind));
    };
}

// Uses the same kinds as ImageSaved, but a known kind queues the event with 0 and an empty text.
std::function<void()> ImageCancelled(int nKind) {
    return [=] { CallVoid(kPicker, "onImageCancel", "(I)V", static_cast<jint>(nKind)); };
}

}  // namespace

// One row: a call and everything it must leave behind. An empty list is an expectation too:
// nothing may be queued, or no platform method called.
struct EntryCase {
    const char* szName;
    std::function<void()> fnCall;
    // An event is its name, a number and a text. In this table 1 goes with a result and 0 with a
    // cancellation, whose text is empty.
    std::vector<Event> vecEvents;
    // What the Java doubles recorded, written as the method's name with its arguments in brackets.
    std::vector<std::string> vecCalls;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const EntryCase& c, std::ostream* pOut) { *pOut << c.szName; }

class EntryPoints : public JvmTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryPoints, QueueTheirEvent) {
    GetParam().fnCall();
    // Whole lists are compared, so an extra, missing or reordered event fails as well as a wrong
    // one.
    EXPECT_EQ(DrainEvents(), GetParam().vecEvents);
    EXPECT_EQ(TakeCalls(), GetParam().vecCalls);
}

// Null rows expect no event at all, not one with an empty text: NullImagePath uses kind 1, which
// with a real path would queue "camera". In the row outside the BMP, U+1F600 is two UTF-16 units
// in Java and must arrive as the four bytes f0 9f 98 80; JNI's modified UTF-8 would give six.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryPoints,
    ::testing::Values(
        EntryCase{"QrcodeReturn", WithText(kScan, "qrcodeReturn", u"QR-1"), {{"qrcode", 1, "QR-1"}}, {}},
        EntryCase{"QrcodeCancelAlsoClosesTheScanner", WithNothing(kScan, "qrcodeCancel"), {{"qrcode", 0, ""}},
                  {"callQRScannerClose()"}},
        EntryCase{"AppVersionString", WithText(kMain, "getAppVersionString", u"1.0.0"),
                  {{"getversion", 1, "1.0.0"}}, {}},
        EntryCase{"AppDpiVal", WithText(kMain, "getAppDpiVal", u"320"), {{"getdpi", 1, "320"}}, {}},
        EntryCase{"ImageSavedByTheCamera", ImageSaved(u"/c.jpg", 1), {{"camera", 1, "/c.jpg"}}, {}},
        EntryCase{"ImageSavedFromTheAlbum", ImageSaved(u"/a.jpg", 2), {{"album", 1, "/a.jpg"}}, {}},
        EntryCase{"ImageSavedOfAnotherKind", ImageSaved(u"/x.jpg", 3), {}, {}},
        EntryCase{"ImageSavedOfKindZero", ImageSaved(u"/x.jpg", 0), {}, {}},
        EntryCase{"ImageCancelledByTheCamera", ImageCancelled(1), {{"camera", 0, ""}}, {}},
        EntryCase{"ImageCancelledInTheAlbum", ImageCancelled(2), {{"album", 0, ""}}, {}},
        EntryCase{"ImageCancelledOfAnotherKind", ImageCancelled(3), {}, {}},
        EntryCase{"TrimFinish", WithText(kTrim, "onTrimFinish", u"/v.mp4"), {{"video", 1, "/v.mp4"}}, {}},
        EntryCase{"TrimCancel", WithNothing(kTrim, "onTrimCancel"), {{"video", 0, ""}}, {}},
        EntryCase{"VideoPickerCancel", WithNothing(kGallery, "onVideoPickerCancel"), {{"video", 0, ""}}, {}},
        EntryCase{"VideoCaptureFinish", WithText(kCapture, "onVCFinish", u"/r.mp4"), {{"videocapture", 1, "/r.mp4"}},
                  {}},
        EntryCase{"VideoCaptureCancel", WithNothing(kCapture, "onVCCancel"), {{"videocapture", 0, ""}}, {}},
        EntryCase{"AudioFinish", WithText(kAudio, "onAudioFinish", u"/s.m4a"), {{"audiorecording", 1, "/s.m4a"}},
                  {}},
        EntryCase{"TextOutsideTheBmpArrivesAsUtf8", WithText(kScan, "qrcodeReturn", u"\u00e9\U0001F600"),
                  {{"qrcode", 1, "\xc3\xa9\xf0\x9f\x98\x80"}}, {}},
        EntryCase{"NullQrcode", WithText(kScan, "qrcodeReturn", nullptr), {}, {}},
        EntryCase{"NullVersion", WithText(kMain, "getAppVersionString", nullptr), {}, {}},
        EntryCase{"NullDpi", WithText(kMain, "getAppDpiVal", nullptr), {}, {}},
        EntryCase{"NullImagePath", ImageSaved(nullptr, 1), {}, {}},
        EntryCase{"NullTrimPath", WithText(kTrim, "onTrimFinish", nullptr), {}, {}},
        EntryCase{"NullCapturePath", WithText(kCapture, "onVCFinish", nullptr), {}, {}},
        EntryCase{"NullAudioPath", WithText(kAudio, "onAudioFinish", nullptr), {}, {}},
        EntryCase{"NullBeaconReport", WithText(kMain, "bcReturn", nullptr), {}, {}}),
    [](const auto& info) { return std::string(info.param.szName); });

struct StoredCase {
    const char* szName;
    const char* szMethod;
    // Reads the stored text back through the bridge's own getter, so setter and getter are checked
    // as a pair.
    std::function<std::string()> fnRead;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const StoredCase& c, std::ostream* pOut) { *pOut << c.szName; }

class TextEntryPoints : public JvmTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(TextEntryPoints, StoreTheirTextAndIgnoreNull) {
    // A real text goes in first so that the null call has something to spoil: if null cleared the
    // store, the second read would be empty.
    WithText(kMain, GetParam().szMethod, u"/data/\u00e9")();
    EXPECT_EQ(GetParam().fnRead(), "/data/\xc3\xa9");
    WithText(kMain, GetParam().szMethod, nullptr)();
    EXPECT_EQ(GetParam().fnRead(), "/data/\xc3\xa9");
    // Storing is silent: neither the text nor the null may queue an event, unlike the calls in the
    // EntryPoints table.
    EXPECT_TRUE(DrainEvents().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextEntryPoints,
    ::testing::Values(StoredCase{"LogInitStoresTheSdCardPath", "logInit", [] { return GetSDCardPath(); }},
                      StoredCase{"PackageName", "SetPackageName", [] { return ObjCalls::GetPackageName(); }},
                      StoredCase{"UploadResult", "uploadFileReturn", [] { return ObjCalls::GetUploadRet(); }},
                      StoredCase{"DownloadResult", "downloadFileReturn", [] { return ObjCalls::DownloadToBlob(); }},
                      StoredCase{"StorageDirectory", "storageDirectory", [] { return ObjCalls::StoreDir(); }}),
    [](const auto& info) { return std::string(info.param.szName); });

using EntryPoint = JvmTest;

TEST_F(EntryPoint, SetPackageNameCutsALongNameTo255Bytes) {
    // The letters are ASCII, one byte each, so 300 characters are 300 bytes and the cut at 255
    // falls between characters.
    const std::u16string strName(300, u'p');
    WithText(kMain, "SetPackageName", strName.c_str())();
    EXPECT_EQ(ObjCalls::GetPackageName(), std::string(255, 'p'));
}

TEST_F(EntryPoint, BcReturnStoresARegisteredBeaconsReport) {
    std::vector<std::string> vecIds{"beacon:1:2"};
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    // The id is registered in lower case and reported in upper case, so the lookup must ignore
    // case. The report's "dist" ends up in the record's proximity.
    WithText(kMain, "bcReturn", u"{\"uuid\":\"BEACON:1:2\",\"rssi\":-58,\"dist\":1}")();
    iBeaconData record;
    ASSERT_TRUE(ObjCalls::FindBeacon("beacon:1:2", record));
    EXPECT_EQ(record.m_nRssi, -58);
    EXPECT_EQ(record.proximity, 1);
}

TEST_F(EntryPoint, BcReturnDropsBadReportsWithoutAnExceptionReachingJava) {
    std::vector<std::string> vecIds{"b"};
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    // Thousands of arrays opened and never closed, so that nesting depth is tried as well as
    // broken syntax.
    const std::u16string strDeep = u"{\"uuid\":\"b\",\"x\":" + std::u16string(5000, u'[') + u"}";
    // In order: no JSON at all, no uuid, a text for rssi in an unclosed object, the deep nesting,
    // and an array where an object is expected.
    const char16_t* const kReports[] = {u"not json", u"{\"rssi\":-50}", u"{\"uuid\":\"b\",\"rssi\":\"loud\"",
                                        strDeep.c_str(), u"[1,2,3]"};
    for (const char16_t* pszReport : kReports) WithText(kMain, "bcReturn", pszReport)();
    iBeaconData record;
    ASSERT_TRUE(ObjCalls::FindBeacon("b", record));
    // The beacon was registered, so its record exists; a last report of 0 shows that none of the
    // five reached it.
    EXPECT_EQ(record.m_nLastReport, 0);
}

TEST_F(EntryPoint, MapClickMarkPostsTheMarkerAtOnceOnTheMainThread) {
    WithText(kMain, "GoogleMapClickMark", u"gate")();
    // The null tap must neither post a second notification nor replace "gate" as the last marker.
    WithText(kMain, "GoogleMapClickMark", nullptr)();
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{Text("NOTIFICATION_MAP_TAP_MARKER", "gate")}));
    EXPECT_EQ(MapCalls::GetLastMarker(), "gate");
}

TEST_F(EntryPoint, MapMyPositionStoresAndPosts) {
    // The literals are doubles but the signature says F, so the stored values are compared with
    // the float forms 22.3f and 114.2f.
    CallVoid(kMain, "GoogleMapMyPosition", "(IFF)V", static_cast<jint>(4), 22.3, 114.2);
    float fLat = 0, fLng = 0;
    EXPECT_EQ(MapCalls::Map_GetLocationResult(fLat, fLng), 4);
    EXPECT_EQ(fLat, 22.3f);
    EXPECT_EQ(fLng, 114.2f);
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{Text("NOTIFICATION_MAP_LOCATION_UPDATE", "")}));
}

TEST_F(EntryPoint, MapCallsFromAPlatformThreadArePostedInTheNextFrame) {
    LocalFrame frame;
    CallVoid("com/vek/qortravel/testing/Flood", "mapCallsOffThread", "(Ljava/lang/String;IFF)V", JStr("gate"),
             static_cast<jint>(1), 22.3, -0.1);
    // Nothing may be posted yet: the calls came from another thread, and their notifications wait
    // for the scheduler's next update on this one.
    EXPECT_TRUE(m_pLog->Take().empty());
    engine::Director::instance().scheduler().update(1.0f / 60);
    // Both arrive in the order of the calls. The location update carries "gate", the marker just
    // tapped; in MapMyPositionStoresAndPosts, without a tap, its text is empty.
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{Text("NOTIFICATION_MAP_TAP_MARKER", "gate"),
                                                   Text("NOTIFICATION_MAP_LOCATION_UPDATE", "gate")}));
    float fLat = 0, fLng = 0;
    EXPECT_EQ(MapCalls::Map_GetLocationResult(fLat, fLng), 1);
    // fLat was set to 0 above, so the -1 was written by the getter. The status 1 is still
    // returned.
    EXPECT_EQ(fLat, -1.0f) << "west of Greenwich is not stored";
}
