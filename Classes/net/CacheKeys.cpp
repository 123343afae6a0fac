#include "net/CacheKeys.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>

#include "core/sqliteDB.h"
#include "net/Md5.h"

namespace {

constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

std::string Text(const char* pszText) { return pszText ? std::string(pszText) : std::string(); }

std::string Hex(const unsigned char* pBytes, size_t nBytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string strHex;
    strHex.reserve(nBytes * 2);
    for (size_t i = 0; i < nBytes; ++i) {
        strHex += kHex[pBytes[i] >> 4];
        strHex += kHex[pBytes[i] & 0x0F];
    }
    return strHex;
}

// The installation's salt as stored (hexadecimal), made on first use. A store
// that cannot keep it gives an empty salt: the key is still no password, and
// nothing is kept under it anyway.
std::string InstallationSalt() {
    sqliteDB* pDB = sqliteDB::Share();
    std::string strSalt = pDB->getStringForKey(kLoginKeySaltKey);
    if (!strSalt.empty()) return strSalt;
    unsigned char aSalt[kSaltBytes];
    if (RAND_bytes(aSalt, sizeof(aSalt)) != 1) return std::string();
    strSalt = Hex(aSalt, sizeof(aSalt));
    pDB->setStringForKey(kLoginKeySaltKey, strSalt);
    return pDB->getStringForKey(kLoginKeySaltKey);
}

}  // namespace

std::string GetLoginKey(const char* pszLogin, const char* pszPassword) {
    const std::string strLogin = Text(pszLogin);
    const std::string strPassword = Text(pszPassword);
    const std::string strSalt = InstallationSalt() + strLogin;
    unsigned char aDigest[kDigestBytes];
    if (PKCS5_PBKDF2_HMAC(strPassword.data(), static_cast<int>(strPassword.size()),
                          reinterpret_cast<const unsigned char*>(strSalt.data()), static_cast<int>(strSalt.size()),
                          kLoginKeyRounds, EVP_sha256(), sizeof(aDigest), aDigest) != 1)
        return std::string();  // no key: nothing is cached or found
    return "user_" + strLogin + Hex(aDigest, sizeof(aDigest));
}

std::string GetLegacyLoginKey(const char* pszLogin, const char* pszPassword) {
    return "user_" + Text(pszLogin) + MD5Hex(Text(pszPassword));
}

bool MoveLegacyLoginCache(const char* pszLogin, const char* pszPassword, const std::string& strKey) {
    sqliteDB* pDB = sqliteDB::Share();
    const std::string strLegacyKey = GetLegacyLoginKey(pszLogin, pszPassword);
    const std::string strCached = pDB->getStringForKey(strLegacyKey.c_str());
    if (strCached.empty() || strKey.empty()) return false;
    bool bMoved = false;
    {
        sqliteDB::Batch batch(pDB);
        // A reply already kept under the new key is newer than the old one.
        if (pDB->getStringForKey(strKey.c_str()).empty()) pDB->setStringForKey(strKey.c_str(), strCached);
        pDB->removeKey(strLegacyKey.c_str());
        bMoved = batch.IsGood();
    }
    // Secure delete zeroes what the batch freed; compacting also rewrites the
    // free space older writes left without it.
    pDB->Compact();
    return bMoved;
}

bool IsLegacyLoginKey(const std::string& strKey) {
    static const std::string kPrefix = "user_";
    if (strKey.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    size_t nHex = 0;
    for (size_t i = strKey.size(); i > kPrefix.size() && std::isxdigit(static_cast<unsigned char>(strKey[i - 1])) &&
                                   !std::isupper(static_cast<unsigned char>(strKey[i - 1]));
         --i)
        ++nHex;
    return nHex >= 32 && nHex < 64;
}

int DropLegacyLoginCaches(const char* pszLogin, const char* pszPassword) {
    sqliteDB* pDB = sqliteDB::Share();
    // The remembered login's cache first: its current key costs a slow
    // digest, so it is made only when there is something to move.
    if (pszLogin && *pszLogin && !pDB->getStringForKey(GetLegacyLoginKey(pszLogin, pszPassword).c_str()).empty())
        MoveLegacyLoginCache(pszLogin, pszPassword, GetLoginKey(pszLogin, pszPassword));
    int nDropped = 0;
    {
        sqliteDB::Batch batch(pDB);
        for (const std::string& strKey : pDB->KeysWithPrefix("user_")) {
            if (!IsLegacyLoginKey(strKey)) continue;
            pDB->removeKey(strKey.c_str());
            ++nDropped;
        }
        if (!batch.IsGood()) nDropped = 0;
    }
    if (nDropped > 0) pDB->Compact();
    return nDropped;
}

std::string GetUserinfoKey(const char* pszId) { return "userinfo_" + Text(pszId); }

std::string GetUserSchoolinfoKey(const char* pszToken) { return "userschoolinfo_" + Text(pszToken); }

std::string GetClassListKey(const char* pszUserId) { return "classlist_" + Text(pszUserId); }

std::string GetStuByClassKey(const char* pszClassId) { return "stulist_byclass_" + Text(pszClassId); }

std::string GetTouristByClassKey(const char* pszClassId) { return "tourist_byclass_" + Text(pszClassId); }

std::string GetTouristCheckInListKey(const char* pszDate, const char* pszSchoolId, const char* pszUserId) {
    return "tourist_checkin_list_" + Text(pszDate) + Text(pszSchoolId) + Text(pszUserId);
}

std::string GetTouristCheckInDetailKey(const char* pszDate, const char* pszClassId) {
    return "tourist_checkin_detail_" + Text(pszDate) + Text(pszClassId);
}
