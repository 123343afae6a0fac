// Steps shared by the request queue and the downloader, which both drive one
// libcurl multi handle from the frame loop.
#pragma once

#include <curl/curl.h>

// Moves every transfer on as far as it can go without waiting.
inline void PerformWithoutWaiting(CURLM* pMulti) {
    int nRunning = 0;
    while (curl_multi_perform(pMulti, &nRunning) == CURLM_CALL_MULTI_PERFORM) {
    }
}

// The result of the next transfer that finished; false when none did. The
// result is copied out because the message goes with its handle.
inline bool NextFinishedTransfer(CURLM* pMulti, CURLcode& eResult) {
    int nLeft = 0;
    while (CURLMsg* pMsg = curl_multi_info_read(pMulti, &nLeft)) {
        if (pMsg->msg != CURLMSG_DONE) continue;
        eResult = pMsg->data.result;
        return true;
    }
    return false;
}
