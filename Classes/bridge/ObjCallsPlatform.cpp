// ObjCalls operations that call the platform. Each looks its method up first;
// a platform layer without the method (or one that throws) gets the fallback,
// so the native side never stops on it.
#include <cstdio>

#include "bridge/BridgeState.h"
#include "bridge/ObjCalls.h"
#include "bridge/PlatformCall.h"

using namespace qortravel;

namespace {

// The result is dropped, so a missing method or a Java exception passes silently; operations that
// need a fallback use PlatformCall directly.
void CallVoid(PlatformMethodId eMethod) { PlatformCall(eMethod).CallVoid(); }

// False stands both for a platform that answers no and for a call that could not be made, so
// callers cannot tell the two apart.
bool CallBool(PlatformMethodId eMethod) {
    bool bResult = false;
    PlatformCall(eMethod).CallBool(bResult);
    return bResult;
}

// The BLE state codes the roll-call screen reads, from the platform's
// Bluetooth status; an unknown status keeps the current code.
int BleStateFor(int nPlatformStatus, int nCurrent) {
    switch (nPlatformStatus) {
        case 0: return 5;  // ready
        case 1: return 2;
        case 2: return 4;
        default: return nCurrent;
    }
}

}  // namespace

std::string ObjCalls::GetUniqueDeviceIdentifierAsString() {
    std::string strId;
    bool bNull = true;
    // The return value can be ignored: CallString clears its output first, so a missing method, an
    // exception or a null result leaves the text empty.
    PlatformCall(PM_getUniquePsuedoID).CallString(strId, bNull);
    return strId;
}

void ObjCalls::OpenURL(const char* pszUrl) { PlatformCall(PM_callOpenUrl).Arg(pszUrl).CallVoid(); }

void ObjCalls::OpenQRScanner() { CallVoid(PM_callQRScanner); }

void ObjCalls::OpenQRScannerCancel() {
    CallVoid(PM_callQRScannerClose);
    // Queued whether or not the platform could close its scanner, because CallVoid reports nothing
    // back.
    AddEvents("qrcode", 0, "");
}

void ObjCalls::OpenCamera() { CallVoid(PM_callCamera); }
void ObjCalls::OpenAlbum() { CallVoid(PM_callPhotoGallery); }
void ObjCalls::OpenVideo() { CallVoid(PM_callOpenVideo); }
void ObjCalls::OpenVideoCapture() { CallVoid(PM_callVideoRecord); }

void ObjCalls::PlayVideoFullscreen(const char* pszPath) {
    // Null is stopped here because Arg would turn it into an empty text and the platform would
    // still be called.
    if (pszPath) PlatformCall(PM_callPlayVideoFullscreen).Arg(pszPath).CallVoid();
}

void ObjCalls::startAudioRecording() { CallVoid(PM_callStartAudioRecord); }
void ObjCalls::stopAudioRecording() { CallVoid(PM_callStopAudioRecord); }

void ObjCalls::CheckBLE_Support() {
    // Asking for the coarse-location permission is the point; the answer is not.
    CallBool(PM_callCheckCoarseLocation);
    int nStatus = 0;
    // A failed call leaves nStatus at 0, which BleStateFor would read as ready (5), so the return
    // value has to be tested. On failure the stored code stays as it was and GetBeaconsState is
    // not called.
    if (!PlatformCall(PM_callCheckBluetooth).CallInt(nStatus)) return;
    const int nCode = BleStateFor(nStatus, Bridge().m_nBleState.load());
    Bridge().m_nBleState.store(nCode);
    char szCode[16];
    std::snprintf(szCode, sizeof(szCode), "%d", nCode);
    GetBeaconsState(szCode);
}

// Each read asks the platform again and so may also run GetBeaconsState; when the Bluetooth query
// fails, the code stored before is returned.
int ObjCalls::GetBLE_State() {
    CheckBLE_Support();
    return Bridge().m_nBleState.load();
}

bool ObjCalls::IsCoarseLocationReady() { return CallBool(PM_callCheckCoarseLocation); }
bool ObjCalls::IsFineLocationReady() { return CallBool(PM_callCheckFineLocation); }
bool ObjCalls::IsCameraReady() { return CallBool(PM_callCheckCamera); }
bool ObjCalls::IsAudioRecordReady() { return CallBool(PM_callCheckRecordAudio); }
bool ObjCalls::IsExternalStorageReady() { return CallBool(PM_callCheckExternalStorage); }

bool ObjCalls::isInternetActive() {
    int nStatus = 0;
    // Status 1 alone counts as active; a failed call gives false as well.
    return PlatformCall(PM_callGetInternetStatus).CallInt(nStatus) && nStatus == 1;
}

void ObjCalls::GetAppVersion() { CallVoid(PM_callGetVersion); }
void ObjCalls::GetDPI() { CallVoid(PM_callGetDpi); }
void ObjCalls::StorageDirectory() { CallVoid(PM_callGetStorageDirectory); }

std::string ObjCalls::getStorageDirectory() {
    std::string strDir;
    bool bNull = true;
    // The fallback text covers a missing method or an exception. A null from Java still counts as
    // a successful call and returns an empty text, not "xxxx".
    if (!PlatformCall(PM_getStorageDirectory).CallString(strDir, bNull)) return "xxxx";
    return strDir;
}

std::string ObjCalls::UpdateToAlbum(std::string strA, std::string strB) {
    // The Java method returns void, so "123" says only that the call was made without an
    // exception.
    if (!PlatformCall(PM_callUpdateToAlbum).Arg(strA).Arg(strB).CallVoid())
        return "ObjCalls: api callUpdateToAlbum not exist!";
    return "123";
}

void ObjCalls::UploadToBlob(int n, std::string strA, std::string strB, std::string strC, std::string strD) {
    // Runs before the platform call, so that whatever the call or its fallback reports comes after
    // this empty text and is not followed by it.
    UploadRet("");
    // The platform method takes the texts in another order than ours.
    if (!PlatformCall(PM_callUploadBlob).Arg(strB).Arg(strC).Arg(strA).Arg(strD).Arg(n).CallVoid())
        UploadRet("ObjCalls: api callUploadBlob not exist!");
}

void ObjCalls::DownloadFromBlob(int n, std::string strA, std::string strB, std::string strC) {
    // The number goes fourth and an empty text last, as the signature demands (LLLIL). With the
    // number at the end, as for the upload, the letters would be LLLLI and the call would be
    // refused.
    if (!PlatformCall(PM_callDownloadBlob).Arg(strB).Arg(strC).Arg(strA).Arg(n).Arg("").CallVoid())
        DownloadRet("ObjCalls: api callDownloadBlob not exist!");
}

void ObjCalls::Share_Post(const char* pszA, const char* pszB, const char* pszC) {
    PlatformCall(PM_onSharePost).Arg(pszA).Arg(pszB).Arg(pszC).CallVoid();
}

int ObjCalls::Share_Status() { return 0; }

void ObjCalls::OpenFileBrowser(const char* pszFilter) { PlatformCall(PM_callImportFile).Arg(pszFilter).CallVoid(); }

void ObjCalls::OpenAR(int nMode, bool /*bFlag*/) {
    const bool bLarge = nMode == 0;
    g_ar_width = bLarge ? 1280 : 640;
    g_ar_height = bLarge ? 720 : 480;
    // Kept in step with width and height: mode 0 gives 1280 * 720 = 921600 times the channel
    // count, other modes 640 * 480 = 307200 times it. The globals are set before the platform is
    // called, so code run from inside the call sees the new size.
    g_ar_size = g_ar_channel * g_ar_width * g_ar_height;
    char szRequest[96];
    std::snprintf(szRequest, sizeof(szRequest), "{\"w\":%d,\"h\":%d,\"c\":%d,\"f\":%d}", g_ar_width, g_ar_height,
                  g_ar_channel, nMode);
    PlatformCall(PM_callAugmentedReality).Arg(szRequest).CallVoid();
}

void ObjCalls::CloseAR() { CallVoid(PM_callAugmentedRealityClose); }

bool ObjCalls::ProtectSecret(const std::string& strPlain, std::string& strProtected) {
    bool bNull = true;
    // A null result counts as failure, while an empty text that is not null counts as success; the
    // output is meaningful only when this returns true.
    return PlatformCall(PM_callProtectSecret).Arg(strPlain).CallString(strProtected, bNull) && !bNull;
}

bool ObjCalls::UnprotectSecret(const std::string& strProtected, std::string& strPlain) {
    bool bNull = true;
    return PlatformCall(PM_callUnprotectSecret).Arg(strProtected).CallString(strPlain, bNull) && !bNull;
}
