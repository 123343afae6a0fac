#include "net/TlsTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <strings.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/Configuration.h"

namespace TlsTrust {

namespace {

std::string ReadWholeFile(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    if (!file) return "";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

bool IsHttps(const std::string& strUrl) {
    // A scheme is case-insensitive (RFC 3986), and libcurl takes "HTTPS://"
    // as https: a URL it verifies must get our roots too.
    static const char kScheme[] = "https://";
    const size_t nLength = sizeof(kScheme) - 1;
    return strUrl.size() >= nLength && strncasecmp(strUrl.c_str(), kScheme, nLength) == 0;
}

std::string ExtraRootPath() {
    return Configuration::Share()->GetString("extra_root_certificate", "");
}

bool Apply(CURL* pCurl, const std::string& strUrl) {
    if (!IsHttps(strUrl)) return false;
    curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(pCurl, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(pCurl, CURLOPT_SSL_CTX_FUNCTION, SslContextHook);
    curl_easy_setopt(pCurl, CURLOPT_SSL_CTX_DATA, nullptr);
    return true;
}

int AddPemToStore(void* pStore, const std::string& strPem) {
    X509_STORE* pX509Store = static_cast<X509_STORE*>(pStore);
    BIO* pBio = BIO_new_mem_buf(strPem.data(), static_cast<int>(strPem.size()));
    if (!pBio) return 0;
    int nAdded = 0;
    // A bundle may hold several certificates; a text with none is a failure.
    for (;;) {
        X509* pCert = PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr);
        if (!pCert) break;
        if (X509_STORE_add_cert(pX509Store, pCert) == 1)
            ++nAdded;
        else
            std::printf("error adding certificate\n");
        X509_free(pCert);
    }
    if (nAdded == 0) std::printf("PEM_read_bio_X509 failed...\n");
    // The loop ends on "no start line": not an error worth keeping around.
    ERR_clear_error();
    BIO_free(pBio);
    return nAdded;
}

CURLcode SslContextHook(CURL* /*pCurl*/, void* pSslContext, void* /*pUser*/) {
    X509_STORE* pStore = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(pSslContext));
    if (!pStore) {
        std::printf("error adding certificate\n");
        return CURLE_OK;
    }
    AddPemToStore(pStore, g_szBuiltinRootPem);
    std::string strExtra = ExtraRootPath();
    if (!strExtra.empty()) AddPemToStore(pStore, ReadWholeFile(strExtra));
    return CURLE_OK;
}

}  // namespace TlsTrust
