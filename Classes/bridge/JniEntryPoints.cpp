// The native methods the platform classes call. Each turns its Java arguments
// into native ones and hands them to the bridge; none lets a C++ exception
// reach the Java caller (that would end the process), and none builds a
// std::string from a null Java string.
#include <jni.h>

#include <string>

#include "bridge/JniHelper.h"
#include "bridge/MapCalls.h"
#include "bridge/ObjCalls.h"

namespace {

// Runs the body at once, before returning, so callers may capture their own locals and arguments
// by reference.
template <class Body>
void Guarded(Body body) {
    try {
        body();
    } catch (...) {
        // Nothing to tell the platform: the event is lost, the process lives.
    }
}

// Runs `body` with the text of a non-null Java string.
template <class Body>
void WithText(JNIEnv* pEnv, jstring jstr, Body body) {
    // The conversion sits inside the guard too, because building the string can throw as well.
    // When ToUtf8 returns false the body is skipped and the bridge hears nothing of the call.
    Guarded([&] {
        // This string dies when the lambda ends, so the c_str() pointers the bodies pass on hold
        // only during the call; whoever keeps the text must copy it.
        std::string strText;
        if (JniHelper::ToUtf8(pEnv, jstr, strText)) body(strText);
    });
}

// Picks the bridge call by the kind the platform passes: 1 is the camera, 2 the album. Another
// value, such as 3, is ignored without a report. ImageCancelled uses the same numbers, so the two
// must change together.
void ImageSaved(const std::string& strPath, int nKind) {
    if (nKind == 1) ObjCalls::OpenCameraSuccess(strPath.c_str());
    else if (nKind == 2) ObjCalls::OpenAlbumSuccess(strPath.c_str());
}

void ImageCancelled(int nKind) {
    if (nKind == 1) ObjCalls::OpenCameraCancel();
    else if (nKind == 2) ObjCalls::OpenAlbumCancel();
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* pVm, void* /*reserved*/) {
    // Starts as the failure value: if OnLoad throws, the assignment never happens and the VM gets
    // JNI_ERR, which makes it refuse the library.
    jint nVersion = JNI_ERR;
    Guarded([&] { nVersion = JniHelper::OnLoad(pVm); });
    return nVersion;
}

// ---------------------------------------------------------------- MainActivity

JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_logInit(JNIEnv* pEnv, jclass, jstring jPath) {
    // Despite the method's name, the text is the SD card path and no log is opened here.
    WithText(pEnv, jPath, [](const std::string& s) { ObjCalls::SetSDCardPath(s.c_str()); });
}

// The VM finds these functions by their exported names, built from package, class and method, so
// renaming any of those on the Java side needs the same change here. The jclass argument means the
// Java methods are static.
JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_SetPackageName(JNIEnv* pEnv, jclass, jstring jName) {
    WithText(pEnv, jName, [](const std::string& s) { ObjCalls::SetPackageName(s.c_str()); });
}

// Reports arrive on platform threads, not on the main thread that runs the pump, so nothing called
// from here may touch the pump's own tables.
JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_bcReturn(JNIEnv* pEnv, jclass, jstring jReport) {
    WithText(pEnv, jReport, [](const std::string& s) { ObjCalls::BeaconReport(s.c_str()); });
}

// Despite its name this delivers a value: the platform passes the version in, and nothing is
// returned to Java.
JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_getAppVersionString(JNIEnv* pEnv, jclass,
                                                                                jstring jVersion) {
    WithText(pEnv, jVersion, [](const std::string& s) { ObjCalls::GetAppVersionResult(s.c_str()); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_getAppDpiVal(JNIEnv* pEnv, jclass, jstring jDpi) {
    WithText(pEnv, jDpi, [](const std::string& s) { ObjCalls::GetDpiResult(s.c_str()); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_uploadFileReturn(JNIEnv* pEnv, jclass, jstring jText) {
    WithText(pEnv, jText, [](const std::string& s) { ObjCalls::UploadRet(s); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_downloadFileReturn(JNIEnv* pEnv, jclass, jstring jText) {
    WithText(pEnv, jText, [](const std::string& s) { ObjCalls::DownloadRet(s); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_storageDirectory(JNIEnv* pEnv, jclass, jstring jText) {
    WithText(pEnv, jText, [](const std::string& s) { ObjCalls::SetStoreDir(s.c_str()); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_GoogleMapClickMark(JNIEnv* pEnv, jclass,
                                                                               jstring jMarker) {
    // Map events go to MapCalls, not to ObjCalls like the other results.
    WithText(pEnv, jMarker, [](const std::string& s) { MapCalls::MarkerTappedFromPlatform(s); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_MainActivity_GoogleMapMyPosition(JNIEnv*, jclass, jint nResult,
                                                                                jfloat fLat, jfloat fLng) {
    // With no Java string to convert, the guard is used directly.
    Guarded([&] { MapCalls::MyPositionFromPlatform(nResult, fLat, fLng); });
}

// ---------------------------------------------------------------- QRScanActivity

JNIEXPORT void JNICALL Java_com_vek_qortravel_QRScanActivity_qrcodeReturn(JNIEnv* pEnv, jclass, jstring jText) {
    WithText(pEnv, jText, [](const std::string& s) { ObjCalls::OpenQRScannerSuccess(s.c_str()); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_QRScanActivity_qrcodeCancel(JNIEnv*, jclass) {
    // CCObjCalls::CloseScanCode makes this same call, so leaving the scanner on the platform side
    // and closing it from a screen take one path.
    Guarded([] { ObjCalls::OpenQRScannerCancel(); });
}

// ---------------------------------------------------------------- ImagePicker

JNIEXPORT void JNICALL Java_com_vek_qortravel_ImagePicker_onImageSaved(JNIEnv* pEnv, jclass, jstring jPath,
                                                                        jint nKind) {
    // If the path can't be converted, neither success nor cancel is reported for this image.
    WithText(pEnv, jPath, [nKind](const std::string& s) { ImageSaved(s, nKind); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_ImagePicker_onImageCancel(JNIEnv*, jclass, jint nKind) {
    Guarded([nKind] { ImageCancelled(nKind); });
}

// ---------------------------------------------------------------- video and audio

JNIEXPORT void JNICALL Java_com_vek_qortravel_TrimVideoActivity_onTrimFinish(JNIEnv* pEnv, jclass, jstring jPath) {
    WithText(pEnv, jPath, [](const std::string& s) { ObjCalls::OpenVideoSuccess(s.c_str()); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_TrimVideoActivity_onTrimCancel(JNIEnv*, jclass) {
    Guarded([] { ObjCalls::OpenVideoCancel(); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_GalleryVideoPickerActivity_onVideoPickerCancel(JNIEnv*, jclass) {
    // The picker reports only a cancel, the same one the trimmer sends; the path of a chosen video
    // comes from onTrimFinish.
    Guarded([] { ObjCalls::OpenVideoCancel(); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_CameraAppActivity_onVCFinish(JNIEnv* pEnv, jclass, jstring jPath) {
    WithText(pEnv, jPath, [](const std::string& s) { ObjCalls::OpenVideoCaptureSuccess(s.c_str()); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_CameraAppActivity_onVCCancel(JNIEnv*, jclass) {
    // Capturing has its own pair of calls, apart from the picked video's, so a cancelled recording
    // isn't taken for a cancelled pick.
    Guarded([] { ObjCalls::OpenVideoCaptureCancel(); });
}

JNIEXPORT void JNICALL Java_com_vek_qortravel_AudioRecordingService_onAudioFinish(JNIEnv* pEnv, jclass,
                                                                                   jstring jPath) {
    // Recording has no cancel entry; the pump's table likewise lists "audiorecording" with status
    // 1 alone.
    WithText(pEnv, jPath, [](const std::string& s) { ObjCalls::audioRecordingSuccess(s.c_str()); });
}

}  // extern "C"
