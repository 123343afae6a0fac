// Fetches a list of files over HTTP into memory, one after another in the order
// added, and hands each to a callback. The lighter sibling of xnPostUrl: no
// locks, no cookies, no worker thread, one request kind; its user steps it by
// calling Update once per frame on the main thread, and must not touch it from
// any other thread.
//
// The first bad file (connection failure, time-out, a transfer that did not
// end with a 2xx status, a 206 partial reply, an empty reply or an HTML page)
// ends the run: its failure callback runs once, the files not yet fetched are
// dropped and the all-done callback is not called. HTTPS uses the same trust as the request
// queue (net/TlsTrust.h), and a file larger than the settings' "max_reply_bytes"
// fails like a transfer error. A compressed reply (gzip, deflate) is handed
// over decoded.
//
// A file fails as soon as it arrives slower than "download_low_speed_bytes"
// bytes a second (default 1024) over "download_low_speed_seconds" (default 30),
// so a server that stalls, drips its headers, trickles or never ends its body
// cannot hold the caller until the total time-out of 1800 s.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <deque>
#include <string>

// Callbacks receive the xnDownloadData record (null for the all-done callback,
// and for a failure when the list was already empty).
typedef void (*XNDOWNLOAD_CALLBACK)(void* pData);

// One file; owned by the downloader from Add until its callback has returned.
// In the done callback m_pBuffer holds m_nLength bytes followed by a zero.
struct xnDownloadData {
    xnDownloadData() = default;
    ~xnDownloadData();
    xnDownloadData(const xnDownloadData&) = delete;
    xnDownloadData& operator=(const xnDownloadData&) = delete;

    int32_t m_nCapacity = 0;  // 16384 when the transfer starts
    int32_t m_nLength = 0;
    char* m_pBuffer = nullptr;  // m_nCapacity + 1 bytes, zero at index m_nCapacity
    std::string m_strUrl;
    std::string m_strBody;  // empty for a GET
    CURL* m_pCurl = nullptr;
    double m_dNow = 0;    // bytes received so far
    double m_dTotal = 0;  // bytes to receive in all
    int32_t m_nTag = 0;   // the caller's; not interpreted
    long m_nHttpCode = 0;  // the transfer's HTTP status; 0 until it ended
    CURLcode m_eCurlCode = CURLE_OK;  // the transfer's libcurl result once it ended

    int64_t m_nMaxBytes = 0;  // the cap in force for this file
};

class xnDownloader {
public:
    // The one downloader of the application, made on first use.
    static xnDownloader* getInstance();
    static void Destroy();

    xnDownloader() = default;
    ~xnDownloader();
    xnDownloader(const xnDownloader&) = delete;
    xnDownloader& operator=(const xnDownloader&) = delete;

    // Appends a file to the list. Returns 1; starts nothing.
    int Add(const std::string& strUrl, const std::string& strBody, int nTag);
    // Stores the callbacks. 0 when a run is going on (only the callbacks
    // change); else makes the multi handle, starts the head and returns 1.
    int Start(XNDOWNLOAD_CALLBACK pfnDone, XNDOWNLOAD_CALLBACK pfnFailed, XNDOWNLOAD_CALLBACK pfnAllDone);
    xnDownloadData* GetCurData();
    // The per-frame step: 1 while work goes on or ended well, 0 when it ended
    // in failure or the downloader is idle.
    int Update();
    // Drops the list, releases the multi handle and forgets the callbacks.
    void Stop();
    // Destroys every record. With bReleaseHandles a record's transfer handle
    // is taken out of the multi handle and released first; without it only
    // the head's is, which is the only one a transfer can be using.
    void ClearList(bool bReleaseHandles);

    int32_t GetFilesInAll() const { return m_nFilesInAll; }
    int32_t GetFilesDone() const { return m_nFilesDone; }
    bool HasMultiHandle() const { return m_pMulti != nullptr; }
    size_t GetListSize() const { return m_listData.size(); }

    static size_t write_data(void* pPtr, size_t nSize, size_t nMembers, void* pUser);
    static int Download_Progress_Func(void* pUser, curl_off_t nTotalDl, curl_off_t nNowDl,
                                      curl_off_t nTotalUl, curl_off_t nNowUl);

private:
    void ReadList();
    // Failure path: drops the list, releases the multi handle, forgets the
    // callbacks; returns 0.
    int EndInFailure();
    void ReleaseHandle(xnDownloadData* pData);
    void ReleaseMulti();
    void ForgetCallbacks();

    int32_t m_nFilesInAll = 0;
    int32_t m_nFilesDone = 0;
    CURLM* m_pMulti = nullptr;
    std::deque<xnDownloadData*> m_listData;
    XNDOWNLOAD_CALLBACK m_pfnDone = nullptr;
    XNDOWNLOAD_CALLBACK m_pfnFailed = nullptr;
    XNDOWNLOAD_CALLBACK m_pfnAllDone = nullptr;

    static xnDownloader* s_pInstance;
};
