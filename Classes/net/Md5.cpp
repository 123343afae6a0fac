/*
 * Hashes a whole text in one go through OpenSSL's EVP interface, then spells the raw digest out as
 * hexadecimal text.
 */
#include "net/Md5.h"

#include <openssl/evp.h>

#include <memory>

std::string MD5Hex(const std::string& strText) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> pCtx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char aDigest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    if (!pCtx || EVP_DigestInit_ex(pCtx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(pCtx.get(), strText.data(), strText.size()) != 1 ||
        EVP_DigestFinal_ex(pCtx.get(), aDigest, &nDigest) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string strHex;
    strHex.reserve(nDigest * 2);
    for (unsigned int i = 0; i < nDigest; ++i) {
        // The high four bits come first, so a byte 0x0A gives "0a" and keeps its leading zero.
        strHex += kHex[aDigest[i] >> 4];
        strHex += kHex[aDigest[i] & 0x0F];
    }
    return strHex;
}
