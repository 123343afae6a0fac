// The bridge between the native side and the platform layer. Native to
// platform: one static operation per platform method (PlatformMethods.h), each
// with a fallback when the platform lacks the method. Platform to native: the
// JNI entry points turn their arguments into CallEvents in one queue, which
// the event pump (CCObjCalls) drains once per frame on the main thread.
//
// Threads: entry points run on platform threads. One mutex guards the queue,
// the bridge beacon table, the next summary time and the process-wide texts;
// everything else here is used on the main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bridge/BeaconTable.h"

class ObjCalls {
public:
    // One platform result.
    struct CallEvent {
        std::string m_strType;  // "qrcode", "camera", "album", "video", "beacons", ...
        int m_nStatus;          // 1 a result (in m_strData); 0 cancelled, closed, or no beacons
        // Empty for a summary that carries its entries: see Data().
        std::string m_strData;
        // A summary the bridge made: the entries its text is written from,
        // so the pump need not parse it. Null for every other event.
        std::unique_ptr<const BeaconSummary> m_pSummary;

        // The result's text. A summary's text is written from its entries on
        // the first read, as the pump that takes the entries needs none.
        const std::string& Data();
    };

    // ---- the queue: exists from ObjCalls_Init (Create) to ObjCalls_Uninit (Destroy)
    static ObjCalls* getInstance();  // null before ObjCalls_Init
    static void Create();
    static void Destroy();
    // Every process-wide value back to its start (tests): destroys the queue,
    // empties the beacon table and the texts, resets BLE state and AR values.
    static void ResetAll();

    // Appends one event; dropped while no queue exists.
    static void AddEvents(std::string strType, int nStatus, std::string strData);
    // The same with the entries the text is written from (summaries); the
    // text may be empty, to be written from them when read.
    static void AddEvents(std::string strType, int nStatus, std::string strData,
                          std::unique_ptr<const BeaconSummary> pSummary);
    // Lets the beacon table make its once-per-second summary, then moves every
    // queued event, oldest first, to the back of `out`; the caller deletes them.
    static void GetEvents(std::deque<CallEvent*>& out);

    // The main thread is the one that called ObjCalls_Init.
    static bool IsMainThread();

    // ---- results (called by the entry points); a null text queues nothing
    static void OpenQRScannerSuccess(const char* pszText);
    static void OpenCameraSuccess(const char* pszPath);
    static void OpenAlbumSuccess(const char* pszPath);
    static void OpenVideoSuccess(const char* pszPath);
    static void OpenVideoCaptureSuccess(const char* pszPath);
    static void audioRecordingSuccess(const char* pszPath);
    static void GetAppVersionResult(const char* pszVersion);
    static void GetDpiResult(const char* pszDpi);
    static void OpenFileBrowserSuccess(const char* pszPath);
    static void OpenQRScannerCancel();  // also tells the scanner to close
    static void OpenCameraCancel();
    static void OpenAlbumCancel();
    static void OpenVideoCancel();
    static void OpenVideoCaptureCancel();
    static void OpenFileBrowserCancel();
    static void GetBeaconsState(const char* pszState);  // null queues "0"

    // ---- platform calls
    static std::string GetUniqueDeviceIdentifierAsString();
    static void OpenURL(const char* pszUrl);
    static void OpenQRScanner();
    static void OpenCamera();
    static void OpenAlbum();
    static void OpenVideo();
    static void OpenVideoCapture();
    static void PlayVideoFullscreen(const char* pszPath);
    static void startAudioRecording();
    static void stopAudioRecording();
    static void CheckBLE_Support();
    static bool IsCoarseLocationReady();
    static bool IsFineLocationReady();
    static bool IsCameraReady();
    static bool IsAudioRecordReady();
    static bool IsExternalStorageReady();
    static bool isInternetActive();
    static void GetAppVersion();
    static void GetDPI();
    static void StorageDirectory();
    static std::string getStorageDirectory();
    static std::string UpdateToAlbum(std::string strA, std::string strB);
    static void UploadToBlob(int n, std::string strA, std::string strB, std::string strC, std::string strD);
    static void DownloadFromBlob(int n, std::string strA, std::string strB, std::string strC);
    static void Share_Post(const char* pszA, const char* pszB, const char* pszC);
    static int Share_Status();
    static void OpenFileBrowser(const char* pszFilter);
    static void OpenAR(int nMode, bool bFlag);
    static void CloseAR();

    // The platform's secure key store, for secrets kept on the device. False
    // when the key store is not available (the method is missing, threw, or
    // answered null); the protected form is text Base64 never produces.
    static bool ProtectSecret(const std::string& strPlain, std::string& strProtected);
    static bool UnprotectSecret(const std::string& strProtected, std::string& strPlain);

    // ---- beacons (the bridge table)
    // Registers the identifiers (lower case, once each) and starts scanning.
    static void OpenBeacons(std::vector<std::string>& vecIds);
    // Empties the table and stops scanning.
    static void CloseBeacons();
    // A platform report updates the table; "iBeaconUpdate" makes the summary.
    static void GetBeaconsInfo(const char* pszText);
    // What the bcReturn entry point does with a report: logs it, then stores it.
    static void BeaconReport(const char* pszReport);
    static size_t GetBeaconCount();  // registered identifiers (tests, benchmarks)
    // Reports that reached the entry point since the process started, and the
    // whole second of the latest (0 before the first). Any thread may ask.
    static uint64_t GetReportCount();
    static int64_t GetLastReportTime();
    // A copy of one record, looked up without regard to case (tests).
    static bool FindBeacon(const std::string& strId, iBeaconData& out);

    // ---- process-wide values
    static void SetSDCardPath(const char* pszPath);
    static std::string GetPackageName();
    static void SetPackageName(const char* pszName);  // cut to 255 bytes
    static std::string GetUploadRet();
    static void UploadRet(std::string strText);
    static std::string DownloadToBlob();  // the download result text
    static void DownloadRet(std::string strText);
    static std::string StoreDir();
    static void SetStoreDir(const char* pszDir);
    static int GetBLE_State();  // runs CheckBLE_Support first
    static int AR_FRAME_WIDTH();
    static void AR_FRAME_WIDTH(int nWidth);
    static int AR_FRAME_HEIGHT();
    static void AR_FRAME_HEIGHT(int nHeight);
    static int AR_FRAME_CHANNEL();
    static void AR_FRAME_CHANNEL(int nChannel);
    static int AR_FRAME_SIZE();
    static void AR_FRAME_SIZE(int nSize);
    static void ResizeARFrameBuffer();

private:
    ObjCalls() = default;
    ~ObjCalls();
    std::deque<CallEvent*> m_queEvents;
};

void ObjCalls_Init();
void ObjCalls_Uninit();
std::string GetSDCardPath();
unsigned char* GetFrameMat();

// Camera preview frame geometry, main thread only.
extern int g_ar_width;
extern int g_ar_height;
extern int g_ar_channel;
extern int g_ar_size;
extern unsigned char* g_pFrameData;
