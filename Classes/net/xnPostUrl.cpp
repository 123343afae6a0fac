#include "net/xnPostUrl.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "core/Configuration.h"
#include "core/LogUtil.h"
#include "core/PrivateFiles.h"
#include "engine/fs/FileUtils.h"
#include "engine/scene/Director.h"
#include "net/CurlDebug.h"
#include "net/CurlMulti.h"
#include "net/GzipInflater.h"
#include "net/TlsTrust.h"
#include "net/WebOnly.h"

namespace {

const int64_t kFirstCapacity = 8000;
const long kConnectSeconds = 30;
const long kFormSeconds = 60;
const long kLongSeconds = 1800;
const int64_t kDefaultMaxReply = 33554432;  // 32 MiB
const char* const kTag = "xnPostUrl";

// A step's budget: well inside a frame of 16.7 ms, yet enough for a 5 MB
// reply over loopback to arrive in about as many frames as without one (a
// step without a budget reads up to 101 of libcurl's buffers, 1.6 MiB).
const int64_t kStepBytes = 2 << 20;
const double kStepSeconds = 0.00055;
// libcurl's buffer in main-thread mode: what one read hands over, and so how
// far a step can overrun its time. Larger than libcurl's 16 KiB: a step that
// stops on time needs few reads per megabyte to keep up with the old steps.
const long kReceiveBufferBytes = 65536;
// The socket's receive buffer for a transfer with a step budget: a step
// copies what waits there at memory speed, so the buffer must hold a frame's
// worth; left to grow by itself it stays small for a reader that pauses, and
// the data then trickles in while the step waits for it.
const int kSocketReceiveBytes = 2 << 20;
// Inflation between two looks at the clock (or at the idle time left).
const int64_t kInflateSlice = 65536;
// A reply buffer at least this large is released by the next step.
const int64_t kRetireBytes = 1 << 20;

// libcurl's global set-up is not safe to race with other threads' first use,
// so it happens once, before the first handle of the process.
void InitCurlOnce() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int64_t MaxReplyBytes() {
    long long nMax = Configuration::Share()->GetInt("max_reply_bytes", kDefaultMaxReply);
    return nMax > 0 ? nMax : kDefaultMaxReply;
}

int SetReceiveBuffer(void* /*pUser*/, curl_socket_t nSocket, curlsocktype eType) {
    // Asked for, not required: the system may give less, and that only costs frames.
    if (eType == CURLSOCKTYPE_IPCXN)
        setsockopt(nSocket, SOL_SOCKET, SO_RCVBUF, &kSocketReceiveBytes, sizeof(kSocketReceiveBytes));
    return CURL_SOCKOPT_OK;
}

bool Contains(const char* pData, int64_t nLength, const char* pszNeedle) {
    std::string_view text(pData, static_cast<size_t>(nLength));
    return text.find(pszNeedle) != std::string_view::npos;
}

void CallBack(XNPOST_CALLBACK pfn, xnPostUrlData* pData) {
    if (pfn) pfn(pData);
}

// Lines of the subscription-key header; the key is configuration.
curl_slist* AppendSubscriptionKey(curl_slist* pHeaders) {
    std::string strLine = "Ocp-Apim-Subscription-Key: " + Configuration::Share()->GetString("subscription_key");
    return curl_slist_append(pHeaders, strLine.c_str());
}

bool ReadWholeFile(const std::string& strPath, std::vector<char>& out) {
    std::ifstream file(strPath, std::ios::binary);
    if (!file) return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

}  // namespace

// ---------------------------------------------------------------- a step's budget

void ReplyStep::Begin(int64_t nBytes, double dSeconds, bool bInflates) {
    m_bActive = true;
    m_bInflates = bInflates;
    m_nBytes = nBytes;
    m_dSeconds = dSeconds;
    m_nSpent = 0;
    m_start = std::chrono::steady_clock::now();
}

bool ReplyStep::IsSpent() const {
    // Each step takes at least one read or one slice, whatever the clock
    // says, so no budget can hold a transfer still.
    if (!m_bActive || m_nSpent == 0) return false;
    if (m_nBytes > 0 && m_nSpent >= m_nBytes) return true;
    return m_dSeconds > 0 &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count() >= m_dSeconds;
}

int64_t ReplyStep::BytesLeft() const {
    if (!m_bActive || m_nBytes <= 0) return -1;
    return m_nSpent >= m_nBytes ? 0 : m_nBytes - m_nSpent;
}

// ---------------------------------------------------------------- the record

xnPostUrlData::xnPostUrlData() {
    m_pBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(kFirstCapacity) + 1));
    if (m_pBuffer) {
        m_pBuffer[0] = 0;
        m_pBuffer[kFirstCapacity] = 0;
    }
}

xnPostUrlData::~xnPostUrlData() {
    // The queue releases handles itself (it has to take them out of the multi
    // handle first); this only catches a record destroyed some other way.
    if (m_pCurl) curl_easy_cleanup(m_pCurl);
    curl_mime_free(m_pForm);
    curl_slist_free_all(m_pHeaders);
    std::free(m_pBuffer);
}

// ---------------------------------------------------------------- the queue

xnPostUrl::xnPostUrl() : m_nStepBytes(kStepBytes), m_dStepSeconds(kStepSeconds) {
    InitCurlOnce();
    m_strCookiePath = engine::FileUtils::instance().writablePath() + "cookie_login.txt";
    m_idleInflation = engine::Director::instance().idleWork().add(
        [this](engine::IdleDeadline& deadline) { return InflateInIdleTime(deadline); });
}

xnPostUrl::~xnPostUrl() {
    m_idleInflation.release();
    Stop();
    ClearList();
    ReleaseMulti();
    ReleaseRetiredBuffer();
}

xnPostUrlData* xnPostUrl::NewRecord(XNPOST_TYPE eType, const std::string& strUrl, XNPOST_COOKIES_TYPE eCookies,
                                    const std::string& strNotification, XNPOST_CALLBACK pfnSuccess,
                                    XNPOST_CALLBACK pfnFailed, XNPOST_CALLBACK pfnProgress,
                                    const std::string& strFileId, const std::string& strFileName,
                                    const std::string& strDirectory, const std::string& strMethod) {
    xnPostUrlData* pData = new xnPostUrlData();
    pData->m_eType = eType;
    pData->m_strUrl = strUrl;
    pData->m_eCookies = eCookies;
    pData->m_strNotification = strNotification;
    pData->m_pfnSuccess = pfnSuccess;
    pData->m_pfnFailed = pfnFailed;
    pData->m_pfnProgress = pfnProgress;
    pData->m_strFileId = strFileId;
    pData->m_strFileName = strFileName;
    pData->m_strDirectory = strDirectory;
    pData->m_strMethod = strMethod;
    return pData;
}

int xnPostUrl::Add(XNPOST_TYPE eType, const std::string& strUrl, const std::string& strBody,
                   XNPOST_COOKIES_TYPE eCookies, const std::string& strNotification, XNPOST_CALLBACK pfnSuccess,
                   XNPOST_CALLBACK pfnFailed, XNPOST_CALLBACK pfnProgress, const std::string& strFileId,
                   const std::string& strFileName, const std::string& strDirectory, const std::string& strMethod) {
    xnPostUrlData* pData = NewRecord(eType, strUrl, eCookies, strNotification, pfnSuccess, pfnFailed, pfnProgress,
                                     strFileId, strFileName, strDirectory, strMethod);
    pData->m_strBody = strBody;
    return AddRecord(pData);
}

int xnPostUrl::Add(XNPOST_TYPE eType, const std::string& strUrl, const std::map<std::string, std::string>& mapForm,
                   XNPOST_COOKIES_TYPE eCookies, const std::string& strNotification, XNPOST_CALLBACK pfnSuccess,
                   XNPOST_CALLBACK pfnFailed, XNPOST_CALLBACK pfnProgress, const std::string& strFileId,
                   const std::string& strFileName, const std::string& strDirectory, const std::string& strMethod) {
    xnPostUrlData* pData = NewRecord(eType, strUrl, eCookies, strNotification, pfnSuccess, pfnFailed, pfnProgress,
                                     strFileId, strFileName, strDirectory, strMethod);
    pData->m_mapForm = mapForm;
    return AddRecord(pData);
}

int xnPostUrl::AddRecord(xnPostUrlData* pData) {
    std::lock_guard<std::mutex> lock(m_mtxPending);
    pData->m_nRequestId = ++m_nRequestCount;
    m_listPending.push_back(pData);
    return static_cast<int>(pData->m_nRequestId);
}

bool xnPostUrl::SetOwnConnection(int nRequestId) {
    return ChangePending(nRequestId, [](xnPostUrlData& data) { data.m_bOwnConnection = true; });
}

bool xnPostUrl::SetReplyCap(int nRequestId, int64_t nBytes) {
    return ChangePending(nRequestId, [nBytes](xnPostUrlData& data) { data.m_nReplyCap = nBytes; });
}

bool xnPostUrl::ChangePending(int nRequestId, const std::function<void(xnPostUrlData&)>& change) {
    std::lock_guard<std::mutex> lock(m_mtxPending);
    for (xnPostUrlData* pData : m_listPending) {
        if (pData->m_nRequestId != nRequestId) continue;
        if (pData->m_bStarted) return false;
        change(*pData);
        return true;
    }
    return false;
}

int xnPostUrl::Start() {
    if (m_nWorkerMode > 0) {
        m_nStop = 0;
        return 1;
    }
    if (!m_pMulti) m_pMulti = curl_multi_init();
    return 1;
}

bool xnPostUrl::isStop() {
    std::lock_guard<std::mutex> lock(m_mtxPending);
    return m_listPending.empty();
}

xnPostUrlData* xnPostUrl::GetCurData() {
    std::lock_guard<std::mutex> lock(m_mtxPending);
    return m_listPending.empty() ? nullptr : m_listPending.front();
}

xnPostUrlData* xnPostUrl::PopHead() {
    std::lock_guard<std::mutex> lock(m_mtxPending);
    if (m_listPending.empty()) return nullptr;
    xnPostUrlData* pData = m_listPending.front();
    m_listPending.pop_front();
    return pData;
}

void xnPostUrl::SetTimeouts(long nConnectSeconds, long nTotalSeconds) {
    m_nConnectOverride = nConnectSeconds > 0 ? nConnectSeconds : 0;
    m_nTotalOverride = nTotalSeconds > 0 ? nTotalSeconds : 0;
}

void xnPostUrl::SetStepBudget(int64_t nBytes, double dSeconds) {
    m_nStepBytes = nBytes > 0 ? nBytes : 0;
    m_dStepSeconds = dSeconds > 0 ? dSeconds : 0;
}

long xnPostUrl::ConnectTimeout() const { return m_nConnectOverride > 0 ? m_nConnectOverride : kConnectSeconds; }

long xnPostUrl::TotalTimeout(long nKindSeconds) const {
    return m_nTotalOverride > 0 ? m_nTotalOverride : nKindSeconds;
}

// ---------------------------------------------------------------- preparing

void xnPostUrl::ReadList() {
    if (!m_pMulti) return;
    xnPostUrlData* pData = GetCurData();
    if (!pData || pData->m_bStarted) return;
    if (!Prepare(pData)) return;  // stays at the head; the next frame tries again
    if (m_nStepBytes > 0 || m_dStepSeconds > 0) {
        pData->m_pStep = &m_step;
        curl_easy_setopt(pData->m_pCurl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
        curl_easy_setopt(pData->m_pCurl, CURLOPT_SOCKOPTFUNCTION, SetReceiveBuffer);
    }
    if (curl_multi_add_handle(m_pMulti, pData->m_pCurl) != CURLM_OK) {
        ReleaseTransfer(pData);
        return;
    }
    pData->m_bStarted = true;
}

xnPostUrlData* xnPostUrl::ThreadReadList() {
    xnPostUrlData* pData = GetCurData();
    if (!pData) return nullptr;
    return Prepare(pData) ? pData : nullptr;
}

bool xnPostUrl::Prepare(xnPostUrlData* pData) {
    pData->m_pCurl = curl_easy_init();
    if (!pData->m_pCurl) return false;
    // Both texts may carry a password or a signature in other callers' hands;
    // the log only ever sees them masked.
    LogUtil::getInstance()->writeLog(LEVEL_INFO, kTag, "ReadList  CURLOPT_URL: %s",
                                     CurlDebug::MaskSecrets(pData->m_strUrl).c_str());
    LogUtil::getInstance()->writeLog(LEVEL_INFO, kTag, "ReadList  CURLOPT_POSTFIELDS: %s",
                                     CurlDebug::MaskSecrets(pData->m_strBody).c_str());
    const int64_t nSettingsCap = MaxReplyBytes();
    pData->m_nMaxReply =
        pData->m_nReplyCap > 0 && (nSettingsCap <= 0 || pData->m_nReplyCap < nSettingsCap) ? pData->m_nReplyCap
                                                                                             : nSettingsCap;
    // A time-out must not raise SIGALRM in an application that has its own
    // signal handling, and the main thread's resolver must never block on it.
    curl_easy_setopt(pData->m_pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pData->m_pCurl, CURLOPT_PRIVATE, pData);
    if (pData->m_eType == XNPOST_APIM && pData->m_strBody.empty() && !pData->m_strFileName.empty())
        uploadsingle(pData);
    else if (pData->m_eType == XNPOST_MULTIPART)
        upload(pData);
    else
        post_URL(pData);
    return true;
}

void xnPostUrl::SetTls(xnPostUrlData* pData) {
    TlsTrust::Apply(pData->m_pCurl, pData->m_strUrl);
    WebOnly::Apply(pData->m_pCurl);
}

void xnPostUrl::SetCookies(xnPostUrlData* pData) {
    if (pData->m_eCookies == XNPOST_COOKIES_SEND || pData->m_eCookies == XNPOST_COOKIES_BOTH)
        curl_easy_setopt(pData->m_pCurl, CURLOPT_COOKIEFILE, m_strCookiePath.c_str());
    if (pData->m_eCookies == XNPOST_COOKIES_STORE || pData->m_eCookies == XNPOST_COOKIES_BOTH) {
        MakePrivateFile(m_strCookiePath);  // libcurl keeps the mode of a jar that exists
        curl_easy_setopt(pData->m_pCurl, CURLOPT_COOKIEJAR, m_strCookiePath.c_str());
    }
}

void xnPostUrl::SetProgress(xnPostUrlData* pData) {
    curl_easy_setopt(pData->m_pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pData->m_pCurl, CURLOPT_XFERINFODATA, pData);
    curl_easy_setopt(pData->m_pCurl, CURLOPT_XFERINFOFUNCTION, PostUrl_Progress_Func);
}

void xnPostUrl::SetCommonOptions(xnPostUrlData* pData, long nTotalSeconds) {
    CURL* pCurl = pData->m_pCurl;
    curl_easy_setopt(pCurl, CURLOPT_URL, pData->m_strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, pData);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, write_data);
    SetCookies(pData);
    CurlDebug::Apply(pCurl);
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, ConnectTimeout());
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, TotalTimeout(nTotalSeconds));
    if (pData->m_bOwnConnection) {
        curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
    }
}

void xnPostUrl::post_URL(xnPostUrlData* pData) {
    CURL* pCurl = pData->m_pCurl;
    SetTls(pData);
    if (pData->m_eType == XNPOST_APIM) {
        pData->m_pHeaders = curl_slist_append(pData->m_pHeaders, "Content-Type: application/json");
        pData->m_pHeaders = AppendSubscriptionKey(pData->m_pHeaders);
        curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pData->m_pHeaders);
        const std::string& strMethod = pData->m_strMethod;
        if (strMethod == "PUT;" || strMethod == "DELETE;" || strMethod == "POST;")
            curl_easy_setopt(pCurl, CURLOPT_CUSTOMREQUEST, strMethod.substr(0, strMethod.size() - 1).c_str());
    }
    if (!pData->m_strBody.empty()) {
        curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
        // The size as well: a JSON body may hold a zero byte as "\u0000" only,
        // but an application body could hold one raw.
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pData->m_strBody.size()));
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, pData->m_strBody.c_str());
    }
    SetCommonOptions(pData, kFormSeconds);
    if (pData->m_eType == XNPOST_LONG) {
        curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, TotalTimeout(kLongSeconds));
        SetProgress(pData);
    }
}

void xnPostUrl::upload(xnPostUrlData* pData) {
    CURL* pCurl = pData->m_pCurl;
    SetTls(pData);
    pData->m_pForm = curl_mime_init(pCurl);
    const std::string strSeparator = XNPOST_FORM_SEPARATOR;
    for (const auto& field : pData->m_mapForm) {
        size_t nSeparator = field.second.find(strSeparator);
        if (nSeparator == std::string::npos) continue;
        std::string strKind = field.second.substr(0, nSeparator);
        std::string strContent = field.second.substr(nSeparator + strSeparator.size());
        if (strKind == XNPOST_FORM_FILE) {
            curl_mimepart* pPart = curl_mime_addpart(pData->m_pForm);
            curl_mime_name(pPart, field.first.c_str());
            curl_mime_filedata(pPart, strContent.c_str());
        } else if (strKind == XNPOST_FORM_COPYCONTENTS) {
            curl_mimepart* pPart = curl_mime_addpart(pData->m_pForm);
            curl_mime_name(pPart, field.first.c_str());
            curl_mime_data(pPart, strContent.data(), strContent.size());
        }
    }
    curl_easy_setopt(pCurl, CURLOPT_MIMEPOST, pData->m_pForm);
    SetCommonOptions(pData, kLongSeconds);
    SetProgress(pData);
}

void xnPostUrl::uploadsingle(xnPostUrlData* pData) {
    CURL* pCurl = pData->m_pCurl;
    SetTls(pData);
    // Without the file there is nothing to send: no URL is set, so the
    // transfer fails when performed and the failure callback runs.
    if (!ReadWholeFile(pData->m_strFileName, pData->m_vecUpload)) return;
    pData->m_nUploadPos = 0;
    pData->m_nUploadRemaining = static_cast<int64_t>(pData->m_vecUpload.size());

    pData->m_pHeaders = curl_slist_append(pData->m_pHeaders, "Content-Type: application/octet-stream");
    std::string strLength = "Content-Length: " + std::to_string(pData->m_vecUpload.size());
    pData->m_pHeaders = curl_slist_append(pData->m_pHeaders, strLength.c_str());
    pData->m_pHeaders = AppendSubscriptionKey(pData->m_pHeaders);
    // No "Expect: 100-continue": a gateway that does not answer it would cost
    // every large upload a second of waiting.
    pData->m_pHeaders = curl_slist_append(pData->m_pHeaders, "Expect:");
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pData->m_pHeaders);

    curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pData->m_vecUpload.size()));
    curl_easy_setopt(pCurl, CURLOPT_READFUNCTION, uploadsingle_callback);
    curl_easy_setopt(pCurl, CURLOPT_READDATA, pData);
    SetCommonOptions(pData, kLongSeconds);
}

// ---------------------------------------------------------------- libcurl callbacks

size_t xnPostUrl::write_data(void* pPtr, size_t nSize, size_t nMembers, void* pUser) {
    xnPostUrlData* pData = static_cast<xnPostUrlData*>(pUser);
    // A step that has spent its budget takes nothing more: libcurl keeps the
    // chunk and hands it over again when the next step resumes the transfer.
    if (pData->m_pStep && pData->m_pStep->IsSpent()) {
        pData->m_bPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    int64_t n = static_cast<int64_t>(nSize * nMembers);
    // Past the cap the transfer is aborted (libcurl reports a write error).
    if (pData->m_nMaxReply > 0 && pData->m_nLength + n > pData->m_nMaxReply) {
        pData->m_bOverLimit = true;
        return 0;
    }
    AppendReply(pData, pPtr, n);
    if (pData->m_pStep) {
        pData->m_pStep->Charge(n);
        LookForGzip(pData);
        if (pData->m_pStep->Inflates()) InflateArrived(pData);
    }
    return static_cast<size_t>(n);
}

void xnPostUrl::AppendReply(xnPostUrlData* pData, const void* pChunk, int64_t n) {
    if (!pData->m_pBuffer || pData->m_nLength + n >= pData->m_nCapacity) {
        int64_t nCapacity = pData->m_nCapacity > 0 ? pData->m_nCapacity : kFirstCapacity;
        while (nCapacity <= pData->m_nLength + n) nCapacity *= 2;
        char* pGrown = static_cast<char*>(std::realloc(pData->m_pBuffer, static_cast<size_t>(nCapacity) + 1));
        if (!pGrown) return;  // the chunk is dropped, the old buffer kept
        pGrown[nCapacity] = 0;
        pData->m_pBuffer = pGrown;
        pData->m_nCapacity = nCapacity;
    }
    std::memcpy(pData->m_pBuffer + pData->m_nLength, pChunk, static_cast<size_t>(n));
    pData->m_nLength += n;
    // Always a text: the length stays below the capacity, so there is room.
    pData->m_pBuffer[pData->m_nLength] = 0;
}

void xnPostUrl::LookForGzip(xnPostUrlData* pData) {
    if (pData->m_bGzipKnown || pData->m_nLength < 2) return;
    pData->m_bGzipKnown = true;
    if (!IsGzipData(pData->m_pBuffer, pData->m_nLength)) return;
    pData->m_pInflater = std::make_unique<GzipStream>(pData->m_nMaxReply > 0 ? pData->m_nMaxReply : MaxReplyBytes());
}

bool xnPostUrl::IsInflating(const xnPostUrlData* pData) {
    return pData->m_pInflater && pData->m_pInflater->HasWork(static_cast<size_t>(pData->m_nLength));
}

void xnPostUrl::InflateArrived(xnPostUrlData* pData) {
    GzipStream* pInflater = pData->m_pInflater.get();
    if (!pInflater) return;
    const size_t nArrived = static_cast<size_t>(pData->m_nLength);
    ReplyStep& step = *pData->m_pStep;
    while (pInflater->HasWork(nArrived) && !step.IsSpent()) {
        const int64_t nLeft = step.BytesLeft();
        const int64_t nAllowed = nLeft < 0 ? kInflateSlice : std::min(nLeft, kInflateSlice);
        step.Charge(pInflater->Inflate(pData->m_pBuffer, nArrived, nAllowed));
    }
}

bool xnPostUrl::InflateInIdleTime(engine::IdleDeadline& deadline) {
    if (m_nWorkerMode > 0) return false;
    xnPostUrlData* pHead = GetCurData();
    if (!pHead || !pHead->m_bStarted || !IsInflating(pHead)) {
        m_bIdleSinceStep = true;
        return false;
    }
    GzipStream& inflater = *pHead->m_pInflater;
    const size_t nArrived = static_cast<size_t>(pHead->m_nLength);
    // A frame that left no time at all does not count as idle time: the
    // next step inflates its share, so a loop that is always late still
    // gets the reply.
    while (inflater.HasWork(nArrived) && deadline.takeSlice()) {
        inflater.Inflate(pHead->m_pBuffer, nArrived, kInflateSlice);
        m_bIdleSinceStep = true;
    }
    return inflater.HasWork(nArrived);
}

size_t xnPostUrl::uploadsingle_callback(char* pPtr, size_t nSize, size_t nMembers, void* pUser) {
    xnPostUrlData* pData = static_cast<xnPostUrlData*>(pUser);
    int64_t nRoom = static_cast<int64_t>(nSize * nMembers);
    int64_t nCount = nRoom < pData->m_nUploadRemaining ? nRoom : pData->m_nUploadRemaining;
    if (nCount <= 0) return 0;
    std::memcpy(pPtr, pData->m_vecUpload.data() + pData->m_nUploadPos, static_cast<size_t>(nCount));
    pData->m_nUploadPos += static_cast<size_t>(nCount);
    pData->m_nUploadRemaining -= nCount;
    return static_cast<size_t>(nCount);
}

int xnPostUrl::PostUrl_Progress_Func(void* pUser, curl_off_t nTotalDl, curl_off_t nNowDl, curl_off_t nTotalUl,
                                     curl_off_t nNowUl) {
    xnPostUrlData* pData = static_cast<xnPostUrlData*>(pUser);
    pData->m_dProgress[0] = static_cast<double>(nNowDl);
    pData->m_dProgress[1] = static_cast<double>(nTotalDl);
    pData->m_dProgress[2] = static_cast<double>(nNowUl);
    pData->m_dProgress[3] = static_cast<double>(nTotalUl);
    LogUtil::getInstance()->writeLog(LEVEL_INFO, kTag,
                                     "PostUrl_Progress_Func  total_dl: %f now_dl: %f total_ul: %f now_ul: %f",
                                     pData->m_dProgress[1], pData->m_dProgress[0], pData->m_dProgress[3],
                                     pData->m_dProgress[2]);
    CallBack(pData->m_pfnProgress, pData);
    return 0;
}

// ---------------------------------------------------------------- judging

bool xnPostUrl::IsSuccess(long nHttpCode, const char* pReply, int64_t nLength) {
    if (nHttpCode == 200) return true;
    if (!pReply || nLength <= 0) return false;
    if (nLength >= 6 && std::memcmp(pReply, "<html>", 6) == 0) return false;
    if (Contains(pReply, nLength, "<Code>BlobNotFound</Code>")) return false;
    if (Contains(pReply, nLength, "<Code>ResourceNotFound</Code>")) return false;
    return true;
}

void xnPostUrl::EmptyReply(xnPostUrlData* pData) {
    pData->m_nLength = 0;
    if (pData->m_pBuffer) pData->m_pBuffer[0] = 0;
}

bool xnPostUrl::InflateReply(xnPostUrlData* pData) {
    char* pInflated = nullptr;
    int64_t nInflated = 0;
    int64_t nMax = pData->m_nMaxReply > 0 ? pData->m_nMaxReply : MaxReplyBytes();
    GZIP_RESULT eResult =
        GzipInflate(pData->m_pBuffer, static_cast<size_t>(pData->m_nLength), nMax, &pInflated, &nInflated);
    if (eResult != GZIP_OK) {
        pData->m_bOverLimit = eResult == GZIP_TOO_LARGE;
        EmptyReply(pData);
        return false;
    }
    // GzipInflate leaves two zero bytes past the text: the terminator, and
    // the one at index capacity that every reply buffer has.
    std::free(pData->m_pBuffer);
    pData->m_pBuffer = pInflated;
    pData->m_nLength = nInflated;
    pData->m_nCapacity = nInflated + 1;
    return true;
}

// ---------------------------------------------------------------- the per-frame step

int xnPostUrl::Update() {
    if (m_nWorkerMode > 0) {
        ProcessPacket();
        return 0;
    }
    // Idle time since the last step means the loop gives it every frame:
    // the inflation is left to it. Otherwise the step inflates its share.
    m_step.Begin(m_nStepBytes, m_dStepSeconds, !m_bIdleSinceStep);
    m_bIdleSinceStep = false;
    ReleaseRetiredBuffer();
    if (!m_pMulti || isStop()) {
        m_step.End();
        return 0;
    }
    const int nResult = StepTransfers();
    m_step.End();
    return nResult;
}

int xnPostUrl::StepTransfers() {
    ReadList();
    if (!ContinueHead()) return 0;
    PerformWithoutWaiting(m_pMulti);
    CURLcode eResult = CURLE_OK;
    while (m_pMulti && NextFinishedTransfer(m_pMulti, eResult))
        if (!FinishHead(eResult)) return 0;
    return 1;
}

bool xnPostUrl::ContinueHead() {
    xnPostUrlData* pHead = GetCurData();
    if (!pHead || !pHead->m_bStarted || !pHead->m_pStep) return true;
    // A step that inflates takes what arrived in earlier steps first, and the
    // transfer waits for it; idle time inflates beside the transfer.
    if (m_step.Inflates()) InflateArrived(pHead);
    const bool bInflating = IsInflating(pHead);
    if (pHead->m_bTransferDone) return bInflating || CompleteHead();
    const bool bWaitForInflation = bInflating && m_step.Inflates();
    if (pHead->m_bPaused && !bWaitForInflation && !m_step.IsSpent()) {
        pHead->m_bPaused = false;
        // Hands the chunk libcurl kept to write_data at once, within this step.
        curl_easy_pause(pHead->m_pCurl, CURLPAUSE_CONT);
    }
    return true;
}

bool xnPostUrl::FinishHead(CURLcode eResult) {
    xnPostUrlData* pHead = GetCurData();
    if (!pHead) return true;
    pHead->m_eCurlCode = eResult;
    // Released before the callback: the cookie jar is written when the handle
    // goes, and whoever reacts to the reply may send the next request with it.
    ReleaseTransfer(pHead);
    // A gzip reply not inflated yet is completed by the steps to come.
    if (eResult == CURLE_OK && IsInflating(pHead)) {
        pHead->m_bTransferDone = true;
        return true;
    }
    return CompleteHead();
}

bool xnPostUrl::CompleteHead() {
    xnPostUrlData* pHead = PopHead();
    if (!pHead) return true;
    const CURLcode eResult = pHead->m_eCurlCode;
    if (eResult == CURLE_OK) TakeInflated(pHead);
    // The part of an oversized reply that did arrive is of no use to anyone.
    if (pHead->m_bOverLimit) EmptyReply(pHead);
    if (eResult != CURLE_OK || pHead->m_bOverLimit) {
        LogUtil::getInstance()->writeLog(LEVEL_INFO, kTag, "Update  CURL POST FAILED");
        GiveUpQueue(pHead);
        return false;
    }
    bool bSuccess = IsSuccess(pHead->m_nHttpCode, pHead->m_pBuffer, pHead->m_nLength);
    pHead->m_nResult = bSuccess ? 1 : -1;
    CallBack(bSuccess ? pHead->m_pfnSuccess : pHead->m_pfnFailed, pHead);
    if (pHead->m_pStep && pHead->m_nCapacity >= kRetireBytes) {
        ReleaseRetiredBuffer();
        m_pRetiredBuffer = std::exchange(pHead->m_pBuffer, nullptr);
    }
    Destroy(pHead);
    ReadList();
    if (isStop()) {
        LogUtil::getInstance()->writeLog(LEVEL_INFO, kTag, "Update  CURL POST FINISHED");
        ClearList();
        ReleaseMulti();
    }
    return true;
}

void xnPostUrl::TakeInflated(xnPostUrlData* pData) {
    // Without a step budget the reply is inflated now, all at once.
    if (!pData->m_pStep) {
        if (IsGzipData(pData->m_pBuffer, pData->m_nLength)) InflateReply(pData);
        return;
    }
    if (!pData->m_pInflater) return;  // not a gzip reply
    char* pInflated = nullptr;
    int64_t nInflated = 0;
    const GZIP_RESULT eResult =
        pData->m_pInflater->Finish(static_cast<size_t>(pData->m_nLength), &pInflated, &nInflated);
    pData->m_pInflater.reset();
    // As InflateReply leaves it, had the whole reply been inflated now.
    if (eResult != GZIP_OK) {
        pData->m_bOverLimit = eResult == GZIP_TOO_LARGE;
        EmptyReply(pData);
        return;
    }
    std::free(pData->m_pBuffer);
    pData->m_pBuffer = pInflated;
    pData->m_nLength = nInflated;
    pData->m_nCapacity = nInflated + 1;
}

void xnPostUrl::GiveUpQueue(xnPostUrlData* pHead) {
    std::deque<xnPostUrlData*> listDropped;
    {
        std::lock_guard<std::mutex> lock(m_mtxPending);
        listDropped.swap(m_listPending);
    }
    for (xnPostUrlData* pData : listDropped) ReleaseTransfer(pData);
    // Gone before any callback runs, so a callback that adds and starts a new
    // request gets a fresh multi handle and a queue of its own.
    ReleaseMulti();
    if (pHead) {
        pHead->m_nResult = -1;
        CallBack(pHead->m_pfnFailed, pHead);
        Destroy(pHead);
    }
    for (xnPostUrlData* pData : listDropped) {
        pData->m_nResult = -1;
        pData->m_eCurlCode = CURLE_ABORTED_BY_CALLBACK;  // given up, never sent
        CallBack(pData->m_pfnFailed, pData);
        Destroy(pData);
    }
}

// ---------------------------------------------------------------- releasing

void xnPostUrl::ReleaseTransfer(xnPostUrlData* pData) {
    if (pData->m_pCurl) {
        if (m_pMulti && pData->m_bStarted) curl_multi_remove_handle(m_pMulti, pData->m_pCurl);
        long nCode = 0;
        if (curl_easy_getinfo(pData->m_pCurl, CURLINFO_RESPONSE_CODE, &nCode) == CURLE_OK && nCode != 0)
            pData->m_nHttpCode = nCode;
        curl_off_t nSent = 0;
        if (curl_easy_getinfo(pData->m_pCurl, CURLINFO_SIZE_UPLOAD_T, &nSent) == CURLE_OK && nSent > 0)
            pData->m_nBodySent = static_cast<int64_t>(nSent);
        curl_easy_cleanup(pData->m_pCurl);
        pData->m_pCurl = nullptr;
    }
    // The form and the header list are the easy handle's until it is gone.
    curl_mime_free(pData->m_pForm);
    pData->m_pForm = nullptr;
    curl_slist_free_all(pData->m_pHeaders);
    pData->m_pHeaders = nullptr;
    std::vector<char>().swap(pData->m_vecUpload);
    pData->m_nUploadPos = 0;
    pData->m_nUploadRemaining = 0;
}

void xnPostUrl::Destroy(xnPostUrlData* pData) { delete pData; }

void xnPostUrl::ReleaseRetiredBuffer() {
    std::free(m_pRetiredBuffer);
    m_pRetiredBuffer = nullptr;
}

void xnPostUrl::ReleaseMulti() {
    if (!m_pMulti) return;
    curl_multi_cleanup(m_pMulti);
    m_pMulti = nullptr;
}

void xnPostUrl::ClearList() {
    std::deque<xnPostUrlData*> listPending;
    std::deque<xnPostUrlData*> listDone;
    {
        std::lock_guard<std::mutex> lock(m_mtxPending);
        listPending.swap(m_listPending);
    }
    {
        std::lock_guard<std::mutex> lock(m_mtxDone);
        listDone.swap(m_listDone);
    }
    for (xnPostUrlData* pData : listPending) {
        ReleaseTransfer(pData);
        Destroy(pData);
    }
    for (xnPostUrlData* pData : listDone) {
        ReleaseTransfer(pData);
        Destroy(pData);
    }
}

void xnPostUrl::Stop() {
    if (m_nWorkerMode > 0) {
        m_nStop = 1;
        while (m_nWorkerExited.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ClearList();
        return;
    }
    ClearList();
    ReleaseMulti();
}

// ---------------------------------------------------------------- worker mode

bool xnPostUrl::StartWorker() {
    // Made here on the main thread: the worker only reads them, and making an
    // engine object (the logger) off the main thread would race its pool.
    LogUtil::getInstance();
    Configuration::Share();
    m_nStop = 0;
    m_nWorkerExited = 0;
    std::thread([this] { ThreadUpdate(); }).detach();
    return true;
}

void xnPostUrl::SwitchList(xnPostUrlData* pData) {
    {
        std::lock_guard<std::mutex> lock(m_mtxPending);
        if (!m_listPending.empty() && m_listPending.front() == pData) m_listPending.pop_front();
    }
    std::lock_guard<std::mutex> lock(m_mtxDone);
    m_listDone.push_back(pData);
}

void xnPostUrl::ThreadUpdate() {
    using Clock = std::chrono::steady_clock;
    m_nWorkerExited = 0;
    Clock::time_point lastCheck = Clock::now();
    while (m_nStop.load() != 1) {
        // A pause between requests, except right after a transfer that took
        // longer than 3 s: then the next request goes at once.
        Clock::time_point now = Clock::now();
        if (now - lastCheck <= std::chrono::seconds(3)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lastCheck = Clock::now();
        xnPostUrlData* pData = ThreadReadList();
        if (!pData) continue;
        CURLcode eResult = curl_easy_perform(pData->m_pCurl);
        pData->m_eCurlCode = eResult;
        ReleaseTransfer(pData);
        // Inflated here as on the main thread, so both modes judge the same text.
        if (eResult == CURLE_OK && IsGzipData(pData->m_pBuffer, pData->m_nLength)) InflateReply(pData);
        if (pData->m_bOverLimit) EmptyReply(pData);
        bool bFailed = eResult != CURLE_OK || pData->m_bOverLimit ||
                       !IsSuccess(pData->m_nHttpCode, pData->m_pBuffer, pData->m_nLength);
        pData->m_nResult = bFailed ? -1 : 1;
        SwitchList(pData);
    }
    m_nWorkerExited = 1;
}

void xnPostUrl::ProcessPacket() {
    for (;;) {
        xnPostUrlData* pData = nullptr;
        {
            // Off the list before its callback, so a callback that clears the
            // queue cannot destroy the record under us.
            std::lock_guard<std::mutex> lock(m_mtxDone);
            if (m_listDone.empty()) return;
            pData = m_listDone.front();
            m_listDone.pop_front();
        }
        if (pData->m_nResult > 0)
            CallBack(pData->m_pfnSuccess, pData);
        else if (pData->m_nResult < 0)
            CallBack(pData->m_pfnFailed, pData);
        Destroy(pData);
    }
}
