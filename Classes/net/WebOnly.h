// Every transfer of the application speaks http or https and nothing else,
// redirects included: a URL from a server (an avatar's address) must not make
// the application speak gopher, dict, file or any other protocol libcurl
// knows to whatever listens on the device's network.
#pragma once

#include <curl/curl.h>

namespace WebOnly {

// Limits the transfer, and any redirect it might follow, to http and https;
// a URL of another scheme then fails with CURLE_UNSUPPORTED_PROTOCOL before
// anything is sent.
void Apply(CURL* pCurl);

}  // namespace WebOnly
