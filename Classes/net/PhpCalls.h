// The blocking calls: account login and logout against the PHP endpoints, the
// server clock and server type, and the three reads that make up the
// school-platform login. Each returns only when its reply is in, so it holds
// the caller (the main thread) for up to 30 s without a connection and 60 s
// in all; the screens show their loading indicator first.
//
// Every value put into a query or a form body is percent-encoded; the login
// signature is still computed over the plain texts, as the server checks it.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

// Base URL of the PHP endpoints (always ending in "/") and the API key mixed
// into the account login's signature. Set by phpSetBasicParamstr; the key is
// never sent and never logged.
extern std::string PHP_URL_IP;
extern std::string PHP_KEY;

// PHP_URL_IP = the base with a "/" appended when it has none; PHP_KEY = the key.
void phpSetBasicParamstr(const char* pszBase, const char* pszKey);

// One blocking request: a POST of the body when one is given, else a GET. The
// reply text receives the answer's body (emptied first). With bSendCookies
// the cookie file is read and its cookies sent; without, the cookies received
// are written to it. True when the transfer completed (any HTTP status).
bool phpPostURL(const char* pszUrl, const char* pszBody, std::string& strReply, bool bSendCookies);

// Account login with its signature. 0 logged in (nUin set), 3 the account may
// not log in (server code 4), 2 any other refusal, 1 no usable reply.
int phpLogin(const char* pszLogin, const char* pszPassword, int& nUin);
// Tells the server the session ends; the reply is not looked at.
void phpLogout();
// Empties the cookie jar: a session that ended leaves no cookie behind.
void phpClearCookies();
// Server time in seconds since 1970; the device's own time when there is no
// network connection; -1 when the request or its reply fails.
int64_t phpGetTime();
// The server type; 0 without a network connection; -1 when the request or its
// reply fails.
int phpGetSvrThpe();
// phpGetSvrThpe with "no answer" taken as 0 (production).
int GetServerType();

// The school-platform reads. 0 accepted (out = the parsed reply, which is also
// cached); -1 the reply says no; 1 no usable reply; 100 offline with nothing
// cached. Offline they answer from the cache.
int phpGetQorSchoolUserInfo(const char* pszLogin, const char* pszPassword, Json::Value& out);
int phpGetUserInfo(const char* pszUserId, Json::Value& out);
int phpGetUserSchoolInfo(const char* pszToken, Json::Value& out);

// The cookie file shared with the request queue: the writable directory
// followed by "cookie_login.txt".
std::string phpCookiePath();

// Time-outs in seconds that replace 30 s to connect and 60 s in all; 0 keeps
// them. Lets a test of a silent server see the time-out path without waiting
// a minute.
void phpSetTimeouts(long nConnectSeconds, long nTotalSeconds);
