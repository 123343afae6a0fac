// The trust every HTTPS transfer of the application uses: libcurl's own roots
// (the system's), plus our built-in root, plus, for tests and the demo, an
// extra root named by the settings' "extra_root_certificate" (a PEM file; ""
// for none). Peer and host-name verification are always on.
//
// The extra root goes through OpenSSL's X509 store in the TLS-context hook, so
// it is added to the roots rather than replacing them.
#pragma once

#include <curl/curl.h>

#include <string>

// PEM text of the built-in root (Go Daddy Root Certificate Authority - G2),
// generated at build time from Debian's ca-certificates package.
extern const char* const g_szBuiltinRootPem;

namespace TlsTrust {

// True when the URL's scheme is https, in any case ("HTTPS://" included).
bool IsHttps(const std::string& strUrl);

// Verification on, certificate type "PEM", and the hook below, for a transfer
// to `strUrl` when it is https (IsHttps); nothing for any other URL. Returns
// whether the URL is https.
bool Apply(CURL* pCurl, const std::string& strUrl);

// CURLOPT_SSL_CTX_FUNCTION: adds the roots to the context's store. The
// transfer goes on whatever happens; a root that cannot be read or added is
// reported on standard output.
CURLcode SslContextHook(CURL* pCurl, void* pSslContext, void* pUser);

// Adds every certificate of the PEM text to the X509 store (an X509_STORE*).
// Returns how many were added; messages go to standard output.
int AddPemToStore(void* pStore, const std::string& strPem);

// The extra root's path from the settings ("" when none).
std::string ExtraRootPath();

}  // namespace TlsTrust
