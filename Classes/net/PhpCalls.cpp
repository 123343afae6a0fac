#include "net/PhpCalls.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/base/Clock.h"
#include "core/Configuration.h"
#include "core/JsonUtil.h"
#include "core/LogUtil.h"
#include "core/PrivateFiles.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "engine/fs/FileUtils.h"
#include "net/CacheKeys.h"
#include "net/CurlDebug.h"
#include "net/FormBody.h"
#include "net/Md5.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "net/TlsTrust.h"
#include "net/WebOnly.h"

std::string PHP_URL_IP;
std::string PHP_KEY;

namespace {

constexpr long kConnectSeconds = 30;
constexpr long kTotalSeconds = 60;
constexpr long long kDefaultMaxReply = 32LL * 1024 * 1024;

long s_nConnectOverride = 0;
long s_nTotalOverride = 0;

// Where a blocking reply goes, and how much of it we are willing to hold: a
// server that sends without end must not exhaust memory.
struct ReplySink {
    std::string* pText;
    size_t nMax;
};

size_t AppendReply(char* pData, size_t nSize, size_t nCount, void* pUser) {
    ReplySink* pSink = static_cast<ReplySink*>(pUser);
    const size_t nBytes = nSize * nCount;
    if (pSink->pText->size() + nBytes > pSink->nMax) return 0;  // libcurl ends the transfer
    pSink->pText->append(pData, nBytes);
    return nBytes;
}

size_t MaxReplyBytes() {
    const long long nMax = Configuration::Share()->GetInt("max_reply_bytes", kDefaultMaxReply);
    return nMax > 0 ? static_cast<size_t>(nMax) : static_cast<size_t>(kDefaultMaxReply);
}

// The URL without its query: the school-platform login carries the password
// there, so only this part may reach the log.
std::string LoggablePart(const std::string& strUrl) { return strUrl.substr(0, strUrl.find('?')); }

// "code" read as the server writes it: missing means 0; present but not an
// integer is no code we know, so it can never pass for success.
int ReadCode(const Json::Value& reply) {
    const Json::Value* pCode = JsonUtil::Member(reply, "code");
    if (!pCode) return 0;
    return pCode->isIntegral() ? JsonUtil::AsInt(*pCode, -1) : -1;
}

// A PHP reply that parses as a JSON object; false for anything else.
bool ParseObject(const std::string& strReply, Json::Value& out) {
    return JsonUtil::Parse(strReply, out) && out.isObject();
}

// GET of one PHP endpoint with the session's cookies; the reply's "member" as
// an integer when the reply says code 0, else -1.
int64_t GetPhpNumber(const char* pszEndpoint, const char* pszMember) {
    std::string strReply;
    if (!phpPostURL((PHP_URL_IP + pszEndpoint).c_str(), nullptr, strReply, true)) return -1;
    Json::Value reply;
    if (!ParseObject(strReply, reply) || ReadCode(reply) != 0) return -1;
    const Json::Value* pValue = JsonUtil::Member(reply, pszMember);
    if (!pValue || !pValue->isIntegral()) return -1;
    return JsonUtil::AsInt64(*pValue, -1);
}

using AcceptTest = bool (*)(const Json::Value& reply);

bool LoginAccepted(const Json::Value& reply) { return JsonUtil::GetBool(reply, "success", false); }
bool UserAccepted(const Json::Value& reply) { return JsonUtil::Member(reply, "name") != nullptr; }
bool SchoolAccepted(const Json::Value& reply) { return JsonUtil::Member(reply, "id") != nullptr; }

// The three school-platform reads share their steps: ask the server when the
// device is online (the query both in the URL and, with its "?", as the
// body), else take the cached reply; keep whatever is accepted.
int SchoolRead(const char* pszAction, const FormBody& query, const std::string& strKey, AcceptTest accept,
               Json::Value& out) {
    std::string strReply;
    if (IsInternetReachable()) {
        const std::string strQuery = "?" + query.Text();
        phpPostURL((GetBaseQoxSchoolUrl() + pszAction + strQuery).c_str(), strQuery.c_str(), strReply, false);
    } else {
        strReply = sqliteDB::Share()->getStringForKey(strKey.c_str(), "");
        if (strReply.empty()) return 100;
    }
    Json::Value reply;
    if (!JsonUtil::Parse(strReply, reply)) return 1;
    if (!accept(reply)) return -1;
    out.swap(reply);
    sqliteDB::Share()->setStringForKey(strKey.c_str(), strReply);
    return 0;
}

std::string Text(const char* pszText) { return pszText ? std::string(pszText) : std::string(); }

}  // namespace

void phpSetBasicParamstr(const char* pszBase, const char* pszKey) {
    PHP_URL_IP = Text(pszBase);
    if (PHP_URL_IP.empty() || PHP_URL_IP.back() != '/') PHP_URL_IP += '/';
    PHP_KEY = Text(pszKey);
}

std::string phpCookiePath() { return engine::FileUtils::instance().writablePath() + "cookie_login.txt"; }

void phpSetTimeouts(long nConnectSeconds, long nTotalSeconds) {
    s_nConnectOverride = nConnectSeconds > 0 ? nConnectSeconds : 0;
    s_nTotalOverride = nTotalSeconds > 0 ? nTotalSeconds : 0;
}

bool phpPostURL(const char* pszUrl, const char* pszBody, std::string& strReply, bool bSendCookies) {
    strReply.clear();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> pCurl(curl_easy_init(), &curl_easy_cleanup);
    if (!pCurl || !pszUrl) return false;
    CURL* pHandle = pCurl.get();
    const std::string strUrl = pszUrl;
    TlsTrust::Apply(pHandle, strUrl);
    WebOnly::Apply(pHandle);
    curl_easy_setopt(pHandle, CURLOPT_URL, pszUrl);
    if (pszBody && *pszBody) {
        curl_easy_setopt(pHandle, CURLOPT_POST, 1L);
        curl_easy_setopt(pHandle, CURLOPT_POSTFIELDS, pszBody);
    }
    ReplySink sink{&strReply, MaxReplyBytes()};
    curl_easy_setopt(pHandle, CURLOPT_WRITEFUNCTION, AppendReply);
    curl_easy_setopt(pHandle, CURLOPT_WRITEDATA, &sink);
    const std::string strCookies = phpCookiePath();
    // The session cookie is the teacher's: libcurl keeps the mode of a jar
    // that exists, so it must exist private before the jar is written.
    if (!bSendCookies) MakePrivateFile(strCookies);
    curl_easy_setopt(pHandle, bSendCookies ? CURLOPT_COOKIEFILE : CURLOPT_COOKIEJAR, strCookies.c_str());
    // Verbose output prints the cookies: off, or masked when the settings ask for it.
    CurlDebug::Apply(pHandle);
    curl_easy_setopt(pHandle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pHandle, CURLOPT_CONNECTTIMEOUT, s_nConnectOverride ? s_nConnectOverride : kConnectSeconds);
    curl_easy_setopt(pHandle, CURLOPT_TIMEOUT, s_nTotalOverride ? s_nTotalOverride : kTotalSeconds);
    const CURLcode eResult = curl_easy_perform(pHandle);
    if (eResult != CURLE_OK) {
        LogUtil::getInstance()->writeLog(LEVEL_WARNING, "phpPostURL", "%s failed: %s",
                                         LoggablePart(strUrl).c_str(), curl_easy_strerror(eResult));
        // A reply cut short is no reply: callers must not parse a fragment.
        strReply.clear();
    }
    return eResult == CURLE_OK;
}

int phpLogin(const char* pszLogin, const char* pszPassword, int& nUin) {
    const std::string strLogin = Text(pszLogin);
    const std::string strPassword = Text(pszPassword);
    // The server recomputes the digest over these plain texts with its copy of the key.
    const std::string strSigned = "login=" + strLogin + "&password=" + strPassword + "&key=" + PHP_KEY;
    const std::string strSign = base64_encode(MD5Hex(strSigned));
    FormBody body;
    body.Add("login", base64_encode(strLogin)).Add("password", base64_encode(strPassword)).Add("sign", strSign);

    std::string strReply;
    Json::Value reply;
    if (!phpPostURL((PHP_URL_IP + "login.php").c_str(), body.Text().c_str(), strReply, false) ||
        !ParseObject(strReply, reply))
        return 1;
    const int nCode = ReadCode(reply);
    if (nCode == 4) return 3;
    if (nCode != 0) return 2;
    // A success without the account's number would log in nobody.
    const Json::Value* pUin = JsonUtil::Member(reply, "uin");
    if (!pUin || !pUin->isIntegral()) return 1;
    nUin = JsonUtil::AsInt(*pUin, 0);
    return 0;
}

void phpLogout() {
    std::string strReply;
    phpPostURL((PHP_URL_IP + "logout.php").c_str(), nullptr, strReply, true);
}

void phpClearCookies() { std::remove(phpCookiePath().c_str()); }

int64_t phpGetTime() {
    if (!IsInternetReachable()) return engine::Clock::nowSeconds();
    return GetPhpNumber("gettime.php", "time");
}

int phpGetSvrThpe() {
    if (!IsInternetReachable()) return 0;
    const int64_t nType = GetPhpNumber("getservertype.php", "svrtype");
    return nType >= INT32_MIN && nType <= INT32_MAX ? static_cast<int>(nType) : -1;
}

int GetServerType() {
    const int nType = phpGetSvrThpe();
    return nType < 0 ? 0 : nType;
}

int phpGetQorSchoolUserInfo(const char* pszLogin, const char* pszPassword, Json::Value& out) {
    FormBody query;
    query.Add("loginname", Text(pszLogin)).Add("password", Text(pszPassword));
    const std::string strKey = GetLoginKey(pszLogin, pszPassword);
    // A cache of an earlier installation, kept under the password's MD5, is
    // found once and moved under the new key.
    MoveLegacyLoginCache(pszLogin, pszPassword, strKey);
    return SchoolRead("login", query, strKey, LoginAccepted, out);
}

int phpGetUserInfo(const char* pszUserId, Json::Value& out) {
    FormBody query;
    query.Add("id", Text(pszUserId));
    return SchoolRead("getStudentById", query, GetUserinfoKey(pszUserId), UserAccepted, out);
}

int phpGetUserSchoolInfo(const char* pszToken, Json::Value& out) {
    FormBody query;
    query.Add("user_token", Text(pszToken));
    return SchoolRead("GetSchoolInfoByUserToken", query, GetUserSchoolinfoKey(pszToken), SchoolAccepted, out);
}
