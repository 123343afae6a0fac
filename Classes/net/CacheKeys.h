// Keys under which server replies are kept in the key-value store, so the
// screens still have the last known data offline. Each key is a fixed prefix
// followed directly by its inputs (integers already written in decimal), with
// nothing between them. A null input counts as an empty text.
#pragma once

#include <string>

// "user_" login, then the MD5 of the password: the password itself never
// stands in a key.
std::string GetLoginKey(const char* pszLogin, const char* pszPassword);
std::string GetUserinfoKey(const char* pszId);
std::string GetUserSchoolinfoKey(const char* pszToken);
std::string GetClassListKey(const char* pszUserId);
std::string GetStuByClassKey(const char* pszClassId);
std::string GetTouristByClassKey(const char* pszClassId);
std::string GetTouristCheckInListKey(const char* pszDate, const char* pszSchoolId, const char* pszUserId);
std::string GetTouristCheckInDetailKey(const char* pszDate, const char* pszClassId);
