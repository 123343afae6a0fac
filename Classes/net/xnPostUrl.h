// The asynchronous HTTP client: a first-in, first-out queue of requests that
// libcurl carries out strictly one at a time, in the order added, with the
// results handed back through callbacks on the engine's main thread.
//
// Main-thread mode (the one the application runs): Update, called once per
// frame, steps a libcurl multi handle without ever blocking, and within a
// budget: once a step has received its share of bytes or of time, the
// transfer is paused until the next step, so a large reply is spread over
// frames instead of stalling one. A gzip reply is inflated as it arrives in
// the frames' idle time (the engine's idle work, after the frame is drawn and
// until shortly before the next one is due), so the inflation neither makes a
// frame late nor waits for a step's small budget; a step that follows no
// idle time (a loop that gives none) inflates its budget's share itself. Worker mode (built and tested, switched
// off in the application): a worker thread runs ThreadUpdate and performs each
// head request with a blocking transfer; Update then only calls back the
// finished ones on the main thread.
//
// Rules every request follows:
// - "https://" URLs always verify the peer and the host name; the trust store
//   is the system's roots plus our built-in root plus the optional extra root
//   of the settings ("extra_root_certificate"), see net/TlsTrust.h.
// - A reply, or its inflated body, larger than the settings' "max_reply_bytes"
//   (default 32 MiB) ends like a transfer error, so a hostile or broken server
//   cannot exhaust memory.
// - Main-thread mode: after a transfer error the rest of the queue is given
//   up, but every request given up still gets its failure callback, in queue
//   order, so no observer is left waiting for a reply that will never come.
//   Worker mode gives nothing up: a failed transfer gets its own failure
//   callback and the worker goes on with the next request.
// - libcurl's verbose output is off unless the settings' "curl_debug" is true;
//   then it goes to the logger with cookies, signatures and passwords masked.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/scene/IdleWork.h"

class GzipStream;

enum XNPOST_TYPE {
    XNPOST_FORM = 0,       // form POST of the body (GET when empty); 60 s in all
    XNPOST_LONG = 1,       // as XNPOST_FORM, 1800 s in all, progress reported
    XNPOST_MULTIPART = 2,  // multipart upload of the form fields; 1800 s, progress
    XNPOST_PLAIN = 3,      // as XNPOST_FORM
    XNPOST_APIM = 4,       // API-management gateway: JSON + subscription key, or one raw file
};

enum XNPOST_COOKIES_TYPE {
    XNPOST_COOKIES_NONE = 0,
    XNPOST_COOKIES_SEND = 1,   // read the cookie file and send its cookies
    XNPOST_COOKIES_STORE = 2,  // write received cookies to it when the handle is released
    XNPOST_COOKIES_BOTH = 3,
};

// Every callback receives the xnPostUrlData record itself.
typedef void (*XNPOST_CALLBACK)(void* pData);

// What one Update may spend on receiving replies in main-thread mode (and on
// inflating them, when the frame loop gives no idle time), in bytes and in
// time (0: no limit of that kind). Outside a step
// nothing is spent, and a step is never spent before it has taken something.
class ReplyStep {
public:
    // `bInflates`: the step inflates gzip replies too, and charges what it produces.
    void Begin(int64_t nBytes, double dSeconds, bool bInflates);
    bool Inflates() const { return m_bInflates; }
    void End() { m_bActive = false; }
    bool IsSpent() const;
    void Charge(int64_t nBytes) { m_nSpent += nBytes; }
    // What may still be produced in this step; -1 without a byte limit.
    int64_t BytesLeft() const;

private:
    bool m_bActive = false;
    bool m_bInflates = true;
    int64_t m_nBytes = 0;
    double m_dSeconds = 0;
    int64_t m_nSpent = 0;
    std::chrono::steady_clock::time_point m_start;
};

// Form-field values of XNPOST_MULTIPART are "KIND<@@@>CONTENT".
#define XNPOST_FORM_SEPARATOR "<@@@>"
#define XNPOST_FORM_FILE "CURLFORM_FILE"                  // CONTENT is a file path
#define XNPOST_FORM_COPYCONTENTS "CURLFORM_COPYCONTENTS"  // CONTENT is the text

// One request. The queue owns it from Add until its callback has returned; a
// callback must not keep the pointer. While a callback runs, m_pBuffer holds
// m_nLength reply bytes followed by a zero (the callee may write that zero
// again: there is always room for it).
struct xnPostUrlData {
    xnPostUrlData();
    ~xnPostUrlData();
    xnPostUrlData(const xnPostUrlData&) = delete;
    xnPostUrlData& operator=(const xnPostUrlData&) = delete;

    int64_t m_nCapacity = 8000;
    int64_t m_nLength = 0;
    char* m_pBuffer = nullptr;  // m_nCapacity + 1 bytes, zero at index m_nCapacity
    XNPOST_TYPE m_eType = XNPOST_FORM;
    std::string m_strUrl;
    std::string m_strBody;
    XNPOST_COOKIES_TYPE m_eCookies = XNPOST_COOKIES_NONE;
    CURL* m_pCurl = nullptr;
    // received so far, to receive in all, sent so far, to send in all
    double m_dProgress[4] = {0, 0, 0, 0};
    std::map<std::string, std::string> m_mapForm;
    curl_mime* m_pForm = nullptr;  // the multipart form of XNPOST_MULTIPART
    curl_slist* m_pHeaders = nullptr;
    bool m_bStarted = false;
    std::string m_strNotification;
    std::string m_strFileId;
    std::string m_strFileName;
    std::string m_strDirectory;
    std::string m_strMethod;  // XNPOST_APIM: "PUT;", "DELETE;", "POST;" or ""
    XNPOST_CALLBACK m_pfnSuccess = nullptr;
    XNPOST_CALLBACK m_pfnFailed = nullptr;
    XNPOST_CALLBACK m_pfnProgress = nullptr;
    int64_t m_nRequestId = 0;
    std::vector<char> m_vecUpload;  // XNPOST_APIM single-file upload
    size_t m_nUploadPos = 0;
    int64_t m_nUploadRemaining = 0;
    int32_t m_nResult = 0;  // worker mode: 0 pending, 1 success, -1 failure

    // What the receiver may want beyond the reply itself.
    long m_nHttpCode = 0;              // 0 when no answer came
    // A connection of its own, closed after it: libcurl sends a request
    // again by itself when a reused connection breaks before any answer, and
    // a request that must not take effect twice cannot allow that.
    bool m_bOwnConnection = false;
    // Bytes of the body libcurl handed to the connection: all of them means
    // the server may have acted on the request even when no answer came.
    int64_t m_nBodySent = 0;
    // The transfer's libcurl result; CURLE_ABORTED_BY_CALLBACK for a request
    // given up after another one's transfer error, which was never sent.
    CURLcode m_eCurlCode = CURLE_OK;
    bool m_bOverLimit = false;         // the reply (or its inflated body) passed the cap; reply emptied
    int64_t m_nMaxReply = 0;           // the cap in force for this request
    int64_t m_nReplyCap = 0;           // a lower cap asked for this request; 0 none

    // Main-thread mode with a step budget (null otherwise): the step that
    // pays for this transfer, whether it is paused until the next step, and a
    // gzip reply's inflation as it arrives, into a buffer of its own. The
    // reply buffer keeps the bytes as received, so a failed transfer still
    // reports them; the inflated text replaces them when the reply is whole.
    ReplyStep* m_pStep = nullptr;
    bool m_bPaused = false;
    bool m_bGzipKnown = false;  // the first two bytes have been looked at
    std::unique_ptr<GzipStream> m_pInflater;
    bool m_bTransferDone = false;  // the transfer is over, the inflation is not

    // The reply as a text (a copy; the buffer may hold zero bytes).
    std::string GetReply() const { return std::string(m_pBuffer ? m_pBuffer : "", static_cast<size_t>(m_nLength)); }
};

class xnPostUrl {
public:
    xnPostUrl();
    ~xnPostUrl();
    xnPostUrl(const xnPostUrl&) = delete;
    xnPostUrl& operator=(const xnPostUrl&) = delete;

    // Queues a request and returns its id (the first request of a queue has 1).
    // Starts nothing: call Start() after it.
    int Add(XNPOST_TYPE eType, const std::string& strUrl, const std::string& strBody,
            XNPOST_COOKIES_TYPE eCookies, const std::string& strNotification,
            XNPOST_CALLBACK pfnSuccess, XNPOST_CALLBACK pfnFailed, XNPOST_CALLBACK pfnProgress,
            const std::string& strFileId = "", const std::string& strFileName = "",
            const std::string& strDirectory = "", const std::string& strMethod = "");
    // The same with form fields (XNPOST_MULTIPART) in place of a body.
    int Add(XNPOST_TYPE eType, const std::string& strUrl, const std::map<std::string, std::string>& mapForm,
            XNPOST_COOKIES_TYPE eCookies, const std::string& strNotification,
            XNPOST_CALLBACK pfnSuccess, XNPOST_CALLBACK pfnFailed, XNPOST_CALLBACK pfnProgress,
            const std::string& strFileId = "", const std::string& strFileName = "",
            const std::string& strDirectory = "", const std::string& strMethod = "");

    // The pending request of the id goes on a connection of its own (see
    // xnPostUrlData::m_bOwnConnection); false when none is pending or it has
    // started already.
    bool SetOwnConnection(int nRequestId);
    // The pending request of the id takes at most nBytes of reply, when that
    // is below the settings' cap: a longer one fails as one over the cap does,
    // before more of it is kept. False when none is pending or it has started.
    bool SetReplyCap(int nRequestId, int64_t nBytes);

    // Worker mode: clears the stop flag. Main-thread mode: makes the multi
    // handle when there is none. Returns 1.
    int Start();
    // The per-frame step. 0 when there was nothing to do or a transfer error
    // gave up the queue, else 1.
    int Update();
    // True when nothing is pending.
    bool isStop();
    // The head request (the one in transfer), or null.
    xnPostUrlData* GetCurData();
    // Discards everything pending without callbacks and releases the multi
    // handle; in worker mode first waits for the worker to end.
    void Stop();
    // Discards every pending (and done) request without calling back.
    void ClearList();

    // ---- worker mode
    // > 0 selects worker mode; the application leaves it 0.
    void SetWorkerMode(int64_t nMode) { m_nWorkerMode = nMode; }
    int64_t GetWorkerMode() const { return m_nWorkerMode; }
    // The worker's body: performs the head request with a blocking transfer
    // and moves it to the done list, until Stop() asks it to end.
    void ThreadUpdate();
    // Main thread, worker mode: calls back the done requests, oldest first.
    void ProcessPacket();
    // Marks a worker as running and starts one detached thread on ThreadUpdate.
    // Marking it before the thread exists lets a Stop() that comes at once
    // still wait for it.
    bool StartWorker();
    bool IsWorkerRunning() const { return m_nWorkerExited.load() == 0; }

    // ---- inspection
    const std::string& GetCookiePath() const { return m_strCookiePath; }
    bool HasMultiHandle() const { return m_pMulti != nullptr; }
    int64_t GetRequestCount() const { return m_nRequestCount; }
    // Time-outs in seconds that replace the kind's own (30 s to connect; 60 s
    // or 1800 s in all); 0 keeps the kind's own. Lets a caller that cannot wait
    // a minute (a test of a silent server) still see the time-out path.
    void SetTimeouts(long nConnectSeconds, long nTotalSeconds);
    // What one step may spend (main-thread mode), for requests started from
    // now on. Both 0: no budget, as before steps had one: a step takes all
    // libcurl has ready in its own buffer size, and a gzip reply is inflated
    // at once when it is whole. Benchmarks and tests compare the two.
    void SetStepBudget(int64_t nBytes, double dSeconds);

private:
    int AddRecord(xnPostUrlData* pData);
    // Applies the change to the pending request of the id before it starts.
    bool ChangePending(int nRequestId, const std::function<void(xnPostUrlData&)>& change);
    xnPostUrlData* NewRecord(XNPOST_TYPE eType, const std::string& strUrl, XNPOST_COOKIES_TYPE eCookies,
                             const std::string& strNotification, XNPOST_CALLBACK pfnSuccess,
                             XNPOST_CALLBACK pfnFailed, XNPOST_CALLBACK pfnProgress,
                             const std::string& strFileId, const std::string& strFileName,
                             const std::string& strDirectory, const std::string& strMethod);

    // Main thread: prepares and starts the head when it is not started yet.
    void ReadList();
    // Worker: prepares the head's easy handle (no multi handle); null if none.
    xnPostUrlData* ThreadReadList();
    // The easy handle with every option of the record's kind; false when no
    // handle could be made.
    bool Prepare(xnPostUrlData* pData);
    void post_URL(xnPostUrlData* pData);
    void upload(xnPostUrlData* pData);
    void uploadsingle(xnPostUrlData* pData);
    void SetCommonOptions(xnPostUrlData* pData, long nTotalSeconds);
    void SetTls(xnPostUrlData* pData);
    void SetCookies(xnPostUrlData* pData);
    void SetProgress(xnPostUrlData* pData);
    long ConnectTimeout() const;
    long TotalTimeout(long nKindSeconds) const;

    // One step of main-thread mode, inside the step's budget.
    int StepTransfers();
    // The head between transfers' messages: inflates what waits, resumes a
    // paused transfer, completes a reply whose inflation has caught up. False
    // when the queue was given up.
    bool ContinueHead();
    // A done transfer: releases it, then completes the head at once or, while
    // its gzip reply is still inflating, in a later step. False when the
    // queue was given up.
    bool FinishHead(CURLcode eResult);
    // Inflates, judges, calls back, destroys, starts the next.
    bool CompleteHead();
    // The whole reply: the inflated text in place of the bytes received.
    static void TakeInflated(xnPostUrlData* pData);
    // A transfer error: the head and then every other pending request end in
    // their failure callbacks, in queue order.
    void GiveUpQueue(xnPostUrlData* pHead);
    void SwitchList(xnPostUrlData* pData);
    xnPostUrlData* PopHead();
    void ReleaseMulti();
    void ReleaseTransfer(xnPostUrlData* pData);
    void Destroy(xnPostUrlData* pData);
    void ReleaseRetiredBuffer();

public:
    // libcurl callbacks (public so the C callbacks of the .cpp reach them).
    static size_t write_data(void* pPtr, size_t nSize, size_t nMembers, void* pUser);
    static size_t uploadsingle_callback(char* pPtr, size_t nSize, size_t nMembers, void* pUser);
    static int PostUrl_Progress_Func(void* pUser, curl_off_t nTotalDl, curl_off_t nNowDl,
                                     curl_off_t nTotalUl, curl_off_t nNowUl);
    // The success rule: HTTP 200, or a non-empty reply that is neither an HTML
    // page nor a storage "not found" error body.
    static bool IsSuccess(long nHttpCode, const char* pReply, int64_t nLength);
    // Inflates a gzip reply in place; false (reply emptied) when it does not
    // inflate or its inflated size passes the record's cap.
    static bool InflateReply(xnPostUrlData* pData);
    static void EmptyReply(xnPostUrlData* pData);
    // Appends a chunk by the reply buffer's rule (8000 bytes, doubling); the
    // chunk is dropped when the buffer cannot grow.
    static void AppendReply(xnPostUrlData* pData, const void* pChunk, int64_t nBytes);
    // Main-thread mode: looks for the gzip signature once two bytes are in.
    static void LookForGzip(xnPostUrlData* pData);
    // Inflates what arrived as far as the step allows.
    static void InflateArrived(xnPostUrlData* pData);
    static bool IsInflating(const xnPostUrlData* pData);
    // The idle task: inflates the head's arrived bytes while the deadline
    // leaves time; true while some are left.
    bool InflateInIdleTime(engine::IdleDeadline& deadline);

private:
    int64_t m_nRequestCount = 0;
    CURLM* m_pMulti = nullptr;
    std::mutex m_mtxPending;
    std::deque<xnPostUrlData*> m_listPending;
    std::string m_strCookiePath;
    std::mutex m_mtxDone;
    std::deque<xnPostUrlData*> m_listDone;
    std::atomic<int64_t> m_nStop{0};
    std::atomic<int64_t> m_nWorkerMode{0};
    std::atomic<int64_t> m_nWorkerExited{1};  // 1: no worker running

    long m_nConnectOverride = 0;
    long m_nTotalOverride = 0;

    ReplyStep m_step;
    int64_t m_nStepBytes;
    double m_dStepSeconds;
    // The buffer of the last large reply, released at the start of the next
    // step: returning megabytes to the system takes a while, and there the
    // step's budget pays for it instead of adding to a step already spent.
    char* m_pRetiredBuffer = nullptr;
    // The frame loop gave idle time since the last step.
    bool m_bIdleSinceStep = false;
    engine::IdleTaskHandle m_idleInflation;
};
