#include "net/CacheKeys.h"

#include "net/Md5.h"

namespace {

std::string Text(const char* pszText) { return pszText ? std::string(pszText) : std::string(); }

}  // namespace

std::string GetLoginKey(const char* pszLogin, const char* pszPassword) {
    return "user_" + Text(pszLogin) + MD5Hex(Text(pszPassword));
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
