// Every static Java method the bridge looks up, and every native method the
// platform classes declare for the bridge's entry points, with their exact JNI
// signatures. The bridge looks methods up through these entries only, so this
// table is the whole contract with the platform layer: the desktop layer and
// the drift test read it, and a method missing here cannot be called.
#pragma once

#include <cstddef>

namespace qortravel {

// JNI class paths of the platform classes.
constexpr const char* kMainActivityClass = "com/vek/qortravel/MainActivity";
constexpr const char* kQRScanActivityClass = "com/vek/qortravel/QRScanActivity";

struct PlatformMethod {
    const char* szClass;      // JNI class path
    const char* szName;       // static method name
    const char* szSignature;  // JNI type signature
};

// Index of each entry in kPlatformMethods; ObjCalls, MapCalls and LBS_Calls
// call through these so a typo cannot silently look up another method.
enum PlatformMethodId : int {
    PM_getUniquePsuedoID,
    PM_callOpenUrl,
    PM_callQRScanner,
    PM_callQRScannerClose,
    PM_callCamera,
    PM_callPhotoGallery,
    PM_callOpenVideo,
    PM_callVideoRecord,
    PM_callPlayVideoFullscreen,
    PM_callStartAudioRecord,
    PM_callStopAudioRecord,
    PM_callCheckCoarseLocation,
    PM_callCheckBluetooth,
    PM_callCheckFineLocation,
    PM_callCheckCamera,
    PM_callCheckRecordAudio,
    PM_callCheckExternalStorage,
    PM_callGetInternetStatus,
    PM_callOpenBeacons,
    PM_callCloseBeacons,
    PM_callGetVersion,
    PM_callGetDpi,
    PM_callGetStorageDirectory,
    PM_getStorageDirectory,
    PM_callUpdateToAlbum,
    PM_callUploadBlob,
    PM_callDownloadBlob,
    PM_onSharePost,
    PM_callImportFile,
    PM_callAugmentedReality,
    PM_callAugmentedRealityClose,
    PM_callProtectSecret,
    PM_callUnprotectSecret,
    PM_callMapSetup,
    PM_callOpenGoogleMap,
    PM_callCloseGoogleMap,
    PM_callAddGoogleMapMark,
    PM_callMapSetMarkPosition,
    PM_callMapRemoveMark,
    PM_callSetGoogleMapView,
    PM_callUpdateMyLocation,
    PM_callSetGoogleMapVisible,
    PM_callCheckService,
    PM_callLBS_Start,
    PM_callLBS_Stop,
    PM_callGetGoogleMapDist,
    PM_callGetDistResult,
    PM_Count
};

// Same order as PlatformMethodId (checked by a static_assert in ObjCalls.cpp
// and by the tests).
constexpr PlatformMethod kPlatformMethods[] = {
    {kMainActivityClass, "getUniquePsuedoID", "()Ljava/lang/String;"},
    {kMainActivityClass, "callOpenUrl", "(Ljava/lang/String;)V"},
    {kMainActivityClass, "callQRScanner", "()V"},
    {kQRScanActivityClass, "callQRScannerClose", "()V"},
    {kMainActivityClass, "callCamera", "()V"},
    {kMainActivityClass, "callPhotoGallery", "()V"},
    {kMainActivityClass, "callOpenVideo", "()V"},
    {kMainActivityClass, "callVideoRecord", "()V"},
    {kMainActivityClass, "callPlayVideoFullscreen", "(Ljava/lang/String;)V"},
    {kMainActivityClass, "callStartAudioRecord", "()V"},
    {kMainActivityClass, "callStopAudioRecord", "()V"},
    {kMainActivityClass, "callCheckCoarseLocation", "()Z"},
    {kMainActivityClass, "callCheckBluetooth", "()I"},
    {kMainActivityClass, "callCheckFineLocation", "()Z"},
    {kMainActivityClass, "callCheckCamera", "()Z"},
    {kMainActivityClass, "callCheckRecordAudio", "()Z"},
    {kMainActivityClass, "callCheckExternalStorage", "()Z"},
    {kMainActivityClass, "callGetInternetStatus", "()I"},
    {kMainActivityClass, "callOpenBeacons", "()V"},
    {kMainActivityClass, "callCloseBeacons", "()V"},
    {kMainActivityClass, "callGetVersion", "()V"},
    {kMainActivityClass, "callGetDpi", "()V"},
    {kMainActivityClass, "callGetStorageDirectory", "()V"},
    {kMainActivityClass, "getStorageDirectory", "()Ljava/lang/String;"},
    {kMainActivityClass, "callUpdateToAlbum", "(Ljava/lang/String;Ljava/lang/String;)V"},
    {kMainActivityClass, "callUploadBlob",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V"},
    {kMainActivityClass, "callDownloadBlob",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;)V"},
    {kMainActivityClass, "onSharePost",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
    {kMainActivityClass, "callImportFile", "(Ljava/lang/String;)V"},
    {kMainActivityClass, "callAugmentedReality", "(Ljava/lang/String;)V"},
    {kMainActivityClass, "callAugmentedRealityClose", "()V"},
    {kMainActivityClass, "callProtectSecret", "(Ljava/lang/String;)Ljava/lang/String;"},
    {kMainActivityClass, "callUnprotectSecret", "(Ljava/lang/String;)Ljava/lang/String;"},
    {kMainActivityClass, "callMapSetup", "(Ljava/lang/String;Ljava/lang/String;)V"},
    {kMainActivityClass, "callOpenGoogleMap", "(FFFFI)V"},
    {kMainActivityClass, "callCloseGoogleMap", "()V"},
    {kMainActivityClass, "callAddGoogleMapMark",
     "(Ljava/lang/String;Ljava/lang/String;FFLjava/lang/String;I)V"},
    {kMainActivityClass, "callMapSetMarkPosition", "(IFF)V"},
    {kMainActivityClass, "callMapRemoveMark", "(I)V"},
    {kMainActivityClass, "callSetGoogleMapView", "(FF)V"},
    {kMainActivityClass, "callUpdateMyLocation", "()V"},
    {kMainActivityClass, "callSetGoogleMapVisible", "(Z)V"},
    {kMainActivityClass, "callCheckService", "()Z"},
    {kMainActivityClass, "callLBS_Start", "()V"},
    {kMainActivityClass, "callLBS_Stop", "()V"},
    {kMainActivityClass, "callGetGoogleMapDist", "(FF)V"},
    {kMainActivityClass, "callGetDistResult", "()I"},
};

constexpr std::size_t kPlatformMethodCount = sizeof(kPlatformMethods) / sizeof(kPlatformMethods[0]);
static_assert(kPlatformMethodCount == PM_Count, "kPlatformMethods and PlatformMethodId must match");

// The native methods the platform classes declare (all static), one per
// exported Java_com_vek_qortravel_<Class>_<method> entry point.
struct NativeEntryPoint {
    const char* szClass;      // JNI class path
    const char* szName;       // method name
    const char* szSignature;  // JNI type signature
};

constexpr NativeEntryPoint kNativeEntryPoints[] = {
    {"com/vek/qortravel/MainActivity", "logInit", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/MainActivity", "SetPackageName", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/QRScanActivity", "qrcodeReturn", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/QRScanActivity", "qrcodeCancel", "()V"},
    {"com/vek/qortravel/MainActivity", "bcReturn", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/MainActivity", "getAppVersionString", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/MainActivity", "getAppDpiVal", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/MainActivity", "uploadFileReturn", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/MainActivity", "downloadFileReturn", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/MainActivity", "storageDirectory", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/ImagePicker", "onImageSaved", "(Ljava/lang/String;I)V"},
    {"com/vek/qortravel/ImagePicker", "onImageCancel", "(I)V"},
    {"com/vek/qortravel/TrimVideoActivity", "onTrimFinish", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/TrimVideoActivity", "onTrimCancel", "()V"},
    {"com/vek/qortravel/GalleryVideoPickerActivity", "onVideoPickerCancel", "()V"},
    {"com/vek/qortravel/CameraAppActivity", "onVCFinish", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/CameraAppActivity", "onVCCancel", "()V"},
    {"com/vek/qortravel/AudioRecordingService", "onAudioFinish", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/MainActivity", "GoogleMapClickMark", "(Ljava/lang/String;)V"},
    {"com/vek/qortravel/MainActivity", "GoogleMapMyPosition", "(IFF)V"},
};

constexpr std::size_t kNativeEntryPointCount = sizeof(kNativeEntryPoints) / sizeof(kNativeEntryPoints[0]);

}  // namespace qortravel
