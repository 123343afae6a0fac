#include "net/xnDownloader.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/Configuration.h"
#include "net/CurlDebug.h"
#include "net/CurlMulti.h"
#include "net/TlsTrust.h"
#include "net/WebOnly.h"

namespace {

const int32_t kFirstCapacity = 16384;
const long kConnectSeconds = 30;
const long kTotalSeconds = 1800;
// Slower than this many bytes a second over the window is a stalled transfer.
const long long kLowSpeedBytes = 1024;
const long long kLowSpeedSeconds = 30;
const int64_t kDefaultMaxBytes = 33554432;  // 32 MiB
// Sizes are 32-bit: whatever the settings say, a file stays below 2 GiB.
const int64_t kLargestFile = 0x7FFFFFFE;

void InitCurlOnce() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int64_t MaxFileBytes() {
    long long nMax = Configuration::Share()->GetInt("max_reply_bytes", kDefaultMaxBytes);
    if (nMax <= 0) nMax = kDefaultMaxBytes;
    return nMax < kLargestFile ? nMax : kLargestFile;
}

// A setting of at least 1, else the default: a limit of 0 would switch the
// stall detection off.
long PositiveSetting(const char* pszKey, long long nDefault) {
    const long long nValue = Configuration::Share()->GetInt(pszKey, nDefault);
    const long long nKept = nValue > 0 ? nValue : nDefault;
    return static_cast<long>(nKept < 0x7FFFFFFF ? nKept : 0x7FFFFFFF);
}

// A 206 is a piece of a file, never the whole of it, whatever asked for it.
bool IsWholeFileStatus(long nHttpCode) { return nHttpCode >= 200 && nHttpCode <= 299 && nHttpCode != 206; }

// What a finished transfer left that is no file: no bytes, or an HTML page.
bool IsUnusableBody(const xnDownloadData& data) {
    return data.m_nLength <= 0 || (data.m_nLength >= 6 && std::memcmp(data.m_pBuffer, "<html>", 6) == 0);
}

void CallBack(XNDOWNLOAD_CALLBACK pfn, void* pData) {
    if (pfn) pfn(pData);
}

}  // namespace

xnDownloadData::~xnDownloadData() {
    if (m_pCurl) curl_easy_cleanup(m_pCurl);
    std::free(m_pBuffer);
}

xnDownloader* xnDownloader::s_pInstance = nullptr;

xnDownloader* xnDownloader::getInstance() {
    if (!s_pInstance) s_pInstance = new xnDownloader();
    return s_pInstance;
}

void xnDownloader::Destroy() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

xnDownloader::~xnDownloader() {
    ClearList(false);
    Stop();
}

int xnDownloader::Add(const std::string& strUrl, const std::string& strBody, int nTag) {
    xnDownloadData* pData = new xnDownloadData();
    pData->m_strUrl = strUrl;
    pData->m_strBody = strBody;
    pData->m_nTag = nTag;
    m_listData.push_back(pData);
    return 1;
}

int xnDownloader::Start(XNDOWNLOAD_CALLBACK pfnDone, XNDOWNLOAD_CALLBACK pfnFailed, XNDOWNLOAD_CALLBACK pfnAllDone) {
    m_pfnDone = pfnDone;
    m_pfnFailed = pfnFailed;
    m_pfnAllDone = pfnAllDone;
    if (m_pMulti) return 0;
    InitCurlOnce();
    m_pMulti = curl_multi_init();
    ReadList();
    m_nFilesInAll = static_cast<int32_t>(m_listData.size());
    m_nFilesDone = 0;
    return 1;
}

xnDownloadData* xnDownloader::GetCurData() { return m_listData.empty() ? nullptr : m_listData.front(); }

void xnDownloader::ReadList() {
    if (m_listData.empty() || !m_pMulti) return;
    xnDownloadData* pData = m_listData.front();
    pData->m_pCurl = curl_easy_init();
    if (!pData->m_pCurl) return;
    CURL* pCurl = pData->m_pCurl;

    std::free(pData->m_pBuffer);
    pData->m_nCapacity = kFirstCapacity;
    pData->m_nLength = 0;
    pData->m_pBuffer = static_cast<char*>(std::malloc(kFirstCapacity + 1));
    if (pData->m_pBuffer) {
        pData->m_pBuffer[0] = 0;
        pData->m_pBuffer[kFirstCapacity] = 0;
    }
    pData->m_nMaxBytes = MaxFileBytes();

    // The request queue's trust: system roots, the built-in root, the extra one.
    TlsTrust::Apply(pCurl, pData->m_strUrl);
    WebOnly::Apply(pCurl);
    curl_easy_setopt(pCurl, CURLOPT_URL, pData->m_strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POST, 0L);
    if (!pData->m_strBody.empty()) {
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pData->m_strBody.size()));
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, pData->m_strBody.c_str());
    }
    // Every encoding libcurl can decode is offered and decoded, so the
    // callbacks see the file itself, and the size cap counts its bytes, not
    // those of a compressed form that a server sent unasked.
    curl_easy_setopt(pCurl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, pData);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, write_data);
    CurlDebug::Apply(pCurl);
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, kTotalSeconds);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, PositiveSetting("download_low_speed_bytes", kLowSpeedBytes));
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, PositiveSetting("download_low_speed_seconds", kLowSpeedSeconds));
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, pData);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, Download_Progress_Func);
    if (curl_multi_add_handle(m_pMulti, pCurl) != CURLM_OK) {
        curl_easy_cleanup(pCurl);
        pData->m_pCurl = nullptr;
    }
}

size_t xnDownloader::write_data(void* pPtr, size_t nSize, size_t nMembers, void* pUser) {
    xnDownloadData* pData = static_cast<xnDownloadData*>(pUser);
    int64_t n = static_cast<int64_t>(nSize * nMembers);
    int64_t nLength = pData->m_nLength;
    // Past the cap the transfer is aborted and ends in the failure callback.
    if (pData->m_nMaxBytes > 0 && nLength + n > pData->m_nMaxBytes) return 0;
    if (!pData->m_pBuffer || nLength + n >= pData->m_nCapacity) {
        int64_t nCapacity = pData->m_nCapacity > 0 ? pData->m_nCapacity : kFirstCapacity;
        while (nCapacity <= nLength + n) nCapacity *= 2;
        char* pGrown = static_cast<char*>(std::realloc(pData->m_pBuffer, static_cast<size_t>(nCapacity) + 1));
        if (!pGrown) return static_cast<size_t>(n);  // the chunk is dropped, the old buffer kept
        pGrown[nCapacity] = 0;
        pData->m_pBuffer = pGrown;
        pData->m_nCapacity = static_cast<int32_t>(nCapacity);
    }
    std::memcpy(pData->m_pBuffer + nLength, pPtr, static_cast<size_t>(n));
    pData->m_nLength = static_cast<int32_t>(nLength + n);
    pData->m_pBuffer[pData->m_nLength] = 0;
    return static_cast<size_t>(n);
}

int xnDownloader::Download_Progress_Func(void* pUser, curl_off_t nTotalDl, curl_off_t nNowDl, curl_off_t /*nTotalUl*/,
                                         curl_off_t /*nNowUl*/) {
    xnDownloadData* pData = static_cast<xnDownloadData*>(pUser);
    pData->m_dNow = static_cast<double>(nNowDl);
    pData->m_dTotal = static_cast<double>(nTotalDl);
    return 0;
}

int xnDownloader::Update() {
    if (!m_pMulti) return 0;
    PerformWithoutWaiting(m_pMulti);
    CURLcode eResult = CURLE_OK;
    while (m_pMulti && NextFinishedTransfer(m_pMulti, eResult)) {
        if (eResult != CURLE_OK) {
            if (xnDownloadData* pHead = GetCurData()) {
                pHead->m_eCurlCode = eResult;
                ReleaseHandle(pHead);
            }
            CallBack(m_pfnFailed, GetCurData());
            return EndInFailure();
        }
        if (m_listData.empty()) continue;
        xnDownloadData* pHead = m_listData.front();
        ReleaseHandle(pHead);
        // An error page is no file, whatever its body looks like: saved, a
        // "not found" text would stand in for the picture from then on.
        if (!IsWholeFileStatus(pHead->m_nHttpCode) || IsUnusableBody(*pHead)) {
            CallBack(m_pfnFailed, pHead);
            return EndInFailure();
        }
        // Off the list before the callback: a callback that stops the
        // downloader must not destroy the record it was handed.
        m_listData.pop_front();
        std::unique_ptr<xnDownloadData> pDone(pHead);
        CallBack(m_pfnDone, pHead);
        pDone.reset();
        ++m_nFilesDone;
        if (!m_pMulti) return 1;  // stopped from the callback
        ReadList();
        if (m_listData.empty()) {
            CallBack(m_pfnAllDone, nullptr);
            ClearList(false);
            ReleaseMulti();
            ForgetCallbacks();
            return 1;
        }
    }
    return 1;
}

int xnDownloader::EndInFailure() {
    ClearList(false);
    ReleaseMulti();
    ForgetCallbacks();
    return 0;
}

void xnDownloader::ReleaseHandle(xnDownloadData* pData) {
    if (!pData->m_pCurl) return;
    long nCode = 0;
    if (curl_easy_getinfo(pData->m_pCurl, CURLINFO_RESPONSE_CODE, &nCode) == CURLE_OK) pData->m_nHttpCode = nCode;
    if (m_pMulti) curl_multi_remove_handle(m_pMulti, pData->m_pCurl);
    curl_easy_cleanup(pData->m_pCurl);
    pData->m_pCurl = nullptr;
}

void xnDownloader::ClearList(bool bReleaseHandles) {
    for (size_t i = 0; i < m_listData.size(); ++i) {
        xnDownloadData* pData = m_listData[i];
        // The head may be in transfer whatever the flag says; its handle writes
        // into the record, so it never outlives it.
        if (bReleaseHandles || i == 0) ReleaseHandle(pData);
        delete pData;
    }
    m_listData.clear();
}

void xnDownloader::ReleaseMulti() {
    if (!m_pMulti) return;
    curl_multi_cleanup(m_pMulti);
    m_pMulti = nullptr;
}

void xnDownloader::ForgetCallbacks() {
    m_pfnDone = nullptr;
    m_pfnFailed = nullptr;
    m_pfnAllDone = nullptr;
}

void xnDownloader::Stop() {
    ClearList(false);
    ReleaseMulti();
    ForgetCallbacks();
}
