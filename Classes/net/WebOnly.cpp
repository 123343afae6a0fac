/*
 * Restricts a curl handle's protocols before its transfer starts.
 */
#include "net/WebOnly.h"

namespace WebOnly {

void Apply(CURL* pCurl) {
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets must pass this separate list too.
    curl_easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

}  // namespace WebOnly
