// libcurl's verbose output prints every request header, the cookies among
// them. It is off unless the settings' "curl_debug" is true; then each line
// goes to the logger (level Debug, tag "curl") with secrets masked: cookie
// values, the subscription key, and the values of "sign" and "password" fields.
// Bodies are logged by size only.
#pragma once

#include <curl/curl.h>

#include <string>

namespace CurlDebug {

// Whether the settings ask for libcurl's verbose output.
bool IsOn();

// VERBOSE and the masking debug function when IsOn(), VERBOSE 0 otherwise.
void Apply(CURL* pCurl);

// One line (or a block of header lines) with every secret replaced by "***".
std::string MaskSecrets(const std::string& strText);

// CURLOPT_DEBUGFUNCTION.
int DebugFunction(CURL* pCurl, curl_infotype eType, char* pData, size_t nSize, void* pUser);

}  // namespace CurlDebug
