/*
 * Carries platform results to the game through one queue and keeps the texts and camera frame
 * geometry that both sides share. A result becomes a heap-allocated CallEvent, is appended under
 * the bridge mutex, and leaves through GetEvents, which passes its ownership to the caller. The
 * queue exists only between Create and Destroy, and events arriving outside that span are dropped.
 * The texts use the same mutex, while the frame globals have no lock and rely on being used from
 * one thread.
 */
#include "bridge/ObjCalls.h"

#include <cstring>
#include <new>
#include <utility>

#include "bridge/BridgeState.h"
#include "bridge/SafeText.h"

// ResetAll repeats these start values, so a change here must be made there too.
int g_ar_width = 1280;
int g_ar_height = 720;
int g_ar_channel = 4;
int g_ar_size = 0;
unsigned char* g_pFrameData = nullptr;

namespace {
// One byte less than the buffer, so the zero written last by memset survives the longest copy.
constexpr size_t kPackageNameBytes = sizeof(BridgeState::m_szPackageName) - 1;
}

BridgeState& Bridge() {
    // Never destroyed: platform threads may still report while the process exits.
    static BridgeState& s_state = *new BridgeState();
    return s_state;
}

// Frees only events nobody collected; those handed out by GetEvents have already left the deque.
ObjCalls::~ObjCalls() {
    for (CallEvent* pEvent : m_queEvents) delete pEvent;
}

// ---------------------------------------------------------------- the queue

ObjCalls* ObjCalls::getInstance() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    return Bridge().m_pQueue;
}

// A repeated call keeps the existing queue and its events, but makes the calling thread the main
// one.
void ObjCalls::Create() {
    BridgeState& state = Bridge();
    state.m_mainThread.store(std::this_thread::get_id());
    std::lock_guard<std::mutex> lock(state.m_mutex);
    if (!state.m_pQueue) state.m_pQueue = new ObjCalls();
}

// The pointer is swapped out under the lock, so a concurrent AddEvents either appends before the
// swap or finds null and drops its event. The deletion then needs no lock.
void ObjCalls::Destroy() {
    ObjCalls* pQueue = nullptr;
    {
        std::lock_guard<std::mutex> lock(Bridge().m_mutex);
        std::swap(pQueue, Bridge().m_pQueue);
    }
    delete pQueue;
    delete[] g_pFrameData;
    g_pFrameData = nullptr;
}

void ObjCalls::ResetAll() {
    // Destroy and ResetBeaconTable lock the bridge mutex themselves, and it is not recursive, so
    // both must run outside the block below.
    Destroy();
    ResetBeaconTable();
    BridgeState& state = Bridge();
    {
        std::lock_guard<std::mutex> lock(state.m_mutex);
        state.m_strSDCardPath.clear();
        std::memset(state.m_szPackageName, 0, sizeof(state.m_szPackageName));
        state.m_strUploadRet.clear();
        state.m_strDownloadRet.clear();
        state.m_strStoreDir.clear();
    }
    state.m_nBleState.store(0);
    state.m_nReports.store(0);
    state.m_nLastReportTime.store(0);
    // A default id matches no running thread, so IsMainThread answers false until the next Create.
    state.m_mainThread.store(std::thread::id());
    g_ar_width = 1280;
    g_ar_height = 720;
    g_ar_channel = 4;
    g_ar_size = 0;
}

void ObjCalls::AddEvents(std::string strType, int nStatus, std::string strData) {
    AddEvents(std::move(strType), nStatus, std::move(strData), nullptr);
}

void ObjCalls::AddEvents(std::string strType, int nStatus, std::string strData,
                         std::unique_ptr<const BeaconSummary> pSummary) {
    // Built before the lock so platform threads hold it only for the append.
    auto* pEvent = new CallEvent{std::move(strType), nStatus, std::move(strData), std::move(pSummary)};
    {
        std::lock_guard<std::mutex> lock(Bridge().m_mutex);
        if (Bridge().m_pQueue) {
            Bridge().m_pQueue->m_queEvents.push_back(pEvent);
            return;
        }
    }
    // Reached only without a queue; the event was never shared, and its summary goes with it.
    delete pEvent;
}

// The written text is kept in m_strData, so later reads return it without writing again. The
// reference is valid only while the event lives.
const std::string& ObjCalls::CallEvent::Data() {
    if (m_strData.empty() && m_pSummary && m_pSummary->Size() > 0) m_strData = WriteBeaconList(*m_pSummary);
    return m_strData;
}

// The summary is requested first so that it leaves in this same drain, behind the events already
// waiting.
void ObjCalls::GetEvents(std::deque<CallEvent*>& out) {
    // The summary appends through AddEvents, which takes the lock itself.
    GetBeaconsInfo("iBeaconUpdate");
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    ObjCalls* pQueue = Bridge().m_pQueue;
    if (!pQueue) return;
    out.insert(out.end(), pQueue->m_queEvents.begin(), pQueue->m_queEvents.end());
    // Drops the pointers only; the events now belong to the holder of `out`.
    pQueue->m_queEvents.clear();
}

bool ObjCalls::IsMainThread() { return Bridge().m_mainThread.load() == std::this_thread::get_id(); }

void ObjCalls_Init() { ObjCalls::Create(); }

void ObjCalls_Uninit() { ObjCalls::Destroy(); }

// ---------------------------------------------------------------- results

namespace {
// The null check must come first, because a std::string cannot be built from null. An empty text
// still queues an event with status 1.
void AddResult(const char* pszType, const char* pszText) {
    if (pszText) ObjCalls::AddEvents(pszType, 1, pszText);
}
}  // namespace

void ObjCalls::OpenQRScannerSuccess(const char* pszText) { AddResult("qrcode", pszText); }
void ObjCalls::OpenCameraSuccess(const char* pszPath) { AddResult("camera", pszPath); }
void ObjCalls::OpenAlbumSuccess(const char* pszPath) { AddResult("album", pszPath); }
void ObjCalls::OpenVideoSuccess(const char* pszPath) { AddResult("video", pszPath); }
void ObjCalls::OpenVideoCaptureSuccess(const char* pszPath) { AddResult("videocapture", pszPath); }
void ObjCalls::audioRecordingSuccess(const char* pszPath) { AddResult("audiorecording", pszPath); }
void ObjCalls::GetAppVersionResult(const char* pszVersion) { AddResult("getversion", pszVersion); }
void ObjCalls::GetDpiResult(const char* pszDpi) { AddResult("getdpi", pszDpi); }
void ObjCalls::OpenFileBrowserSuccess(const char* pszPath) { AddResult("filebrowser", pszPath); }

// A cancel shares its type with the matching success, so readers must check the status: "camera"
// with 0 is a cancel, with 1 a path.
void ObjCalls::OpenCameraCancel() { AddEvents("camera", 0, ""); }
void ObjCalls::OpenAlbumCancel() { AddEvents("album", 0, ""); }
void ObjCalls::OpenVideoCancel() { AddEvents("video", 0, ""); }
void ObjCalls::OpenVideoCaptureCancel() { AddEvents("videocapture", 0, ""); }
void ObjCalls::OpenFileBrowserCancel() { AddEvents("filebrowser", 0, ""); }

void ObjCalls::GetBeaconsState(const char* pszState) { AddEvents("beacons_state", 1, pszState ? pszState : "0"); }

// ---------------------------------------------------------------- texts

void ObjCalls::SetSDCardPath(const char* pszPath) {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    Bridge().m_strSDCardPath = SafeText(pszPath);
}

// Returns a copy made while the lock is held, so a later SetSDCardPath cannot change the caller's
// text.
std::string GetSDCardPath() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    return Bridge().m_strSDCardPath;
}

std::string ObjCalls::GetPackageName() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    return Bridge().m_szPackageName;
}

// Clearing the whole buffer first removes the tail of a longer earlier name and ends the new one
// with a zero. Null leaves the name empty.
void ObjCalls::SetPackageName(const char* pszName) {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    char* pBuffer = Bridge().m_szPackageName;
    std::memset(pBuffer, 0, sizeof(Bridge().m_szPackageName));
    if (pszName) std::strncpy(pBuffer, pszName, kPackageNameBytes);
}

std::string ObjCalls::GetUploadRet() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    return Bridge().m_strUploadRet;
}

// Queues no event: the text waits for GetUploadRet, and each call replaces the previous one.
void ObjCalls::UploadRet(std::string strText) {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    Bridge().m_strUploadRet = std::move(strText);
}

std::string ObjCalls::DownloadToBlob() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    return Bridge().m_strDownloadRet;
}

void ObjCalls::DownloadRet(std::string strText) {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    Bridge().m_strDownloadRet = std::move(strText);
}

std::string ObjCalls::StoreDir() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    return Bridge().m_strStoreDir;
}

void ObjCalls::SetStoreDir(const char* pszDir) {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    Bridge().m_strStoreDir = SafeText(pszDir);
}

// ---------------------------------------------------------------- camera preview frame

int ObjCalls::AR_FRAME_WIDTH() { return g_ar_width; }
// Changes the number only; the buffer keeps its old size until ResizeARFrameBuffer runs.
void ObjCalls::AR_FRAME_WIDTH(int nWidth) { g_ar_width = nWidth; }
int ObjCalls::AR_FRAME_HEIGHT() { return g_ar_height; }
void ObjCalls::AR_FRAME_HEIGHT(int nHeight) { g_ar_height = nHeight; }
int ObjCalls::AR_FRAME_CHANNEL() { return g_ar_channel; }
void ObjCalls::AR_FRAME_CHANNEL(int nChannel) { g_ar_channel = nChannel; }
int ObjCalls::AR_FRAME_SIZE() { return g_ar_size; }
void ObjCalls::AR_FRAME_SIZE(int nSize) { g_ar_size = nSize; }

// Frees the old buffer before anything else, so pointers obtained earlier from GetFrameMat become
// invalid. The size comes from width, height and channels, not from g_ar_size.
void ObjCalls::ResizeARFrameBuffer() {
    delete[] g_pFrameData;
    g_pFrameData = nullptr;
    // Widening the first factor makes the whole product 64-bit. The start values give 1280 * 720 *
    // 4 = 3686400 bytes, but 30000 * 30000 * 4 would already overflow an int.
    const long long nBytes = static_cast<long long>(g_ar_width) * g_ar_height * g_ar_channel;
    // The sizes come from setters anyone may call; an impossible size leaves no buffer.
    if (nBytes > 0) g_pFrameData = new (std::nothrow) unsigned char[static_cast<size_t>(nBytes)]();
}

// Null until a resize succeeds and again after Destroy. The buffer stays owned here, so callers
// must not delete it.
unsigned char* GetFrameMat() { return g_pFrameData; }
