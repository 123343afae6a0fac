// Keys under which server replies are kept in the key-value store, so the
// screens still have the last known data offline. Each key is a fixed prefix
// followed directly by its inputs (integers already written in decimal), with
// nothing between them. A null input counts as an empty text.
#pragma once

#include <string>

// PBKDF2-HMAC-SHA-256 rounds of the login key: a few tens of milliseconds,
// once per login, so a stolen store gives no password away by lookup.
constexpr int kLoginKeyRounds = 60000;
// Where the store keeps its installation's random salt of the login key.
constexpr const char* kLoginKeySaltKey = "login_key_salt";

// "user_" login, then 64 lowercase hexadecimal digits: PBKDF2-HMAC-SHA-256 of
// the password, salted with this installation's random salt (made and kept in
// the store on first use) followed by the login name. The password never
// stands in a key, and the digest is nothing a server takes for a password;
// the same name and password give the same key on this installation only.
std::string GetLoginKey(const char* pszLogin, const char* pszPassword);
// The key an earlier installation used: "user_" login, then the MD5 hex of
// the password, which the account login accepts as the password itself.
std::string GetLegacyLoginKey(const char* pszLogin, const char* pszPassword);
// A login cache still stored under the legacy key moves to strKey (the
// current key of the same name and password) and the old row is deleted, in
// one batch; the store is then compacted, so the old key's text lingers
// nowhere in the file. Nothing happens when there is no such row. True when
// a row was moved.
bool MoveLegacyLoginCache(const char* pszLogin, const char* pszPassword, const std::string& strKey);
// Whether the key is one an earlier installation made ("user_", a name, then
// 32 to 63 lowercase hexadecimal digits at its end; a current key ends in 64
// or more).
bool IsLegacyLoginKey(const std::string& strKey);
// Every login cache an earlier installation kept: the one of the remembered
// name and password (when given) moves to its current key, all others are
// deleted, since their names are passwords the account login takes and the
// next online login makes the cache again; then the store is compacted, so
// none of them lingers in the file. Returns how many rows were deleted.
int DropLegacyLoginCaches(const char* pszLogin, const char* pszPassword);

std::string GetUserinfoKey(const char* pszId);
std::string GetUserSchoolinfoKey(const char* pszToken);
std::string GetClassListKey(const char* pszUserId);
std::string GetStuByClassKey(const char* pszClassId);
std::string GetTouristByClassKey(const char* pszClassId);
std::string GetTouristCheckInListKey(const char* pszDate, const char* pszSchoolId, const char* pszUserId);
std::string GetTouristCheckInDetailKey(const char* pszDate, const char* pszClassId);
