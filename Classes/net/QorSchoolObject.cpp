#include "net/QorSchoolObject.h"

#include <json/json.h>

#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/Utils.h"
#include "net/PhpCalls.h"
#include "engine/notify/NotificationCenter.h"

engine::RefPtr<QorSchoolObject> QorSchoolObject::s_refInstance;

QorSchoolObject* QorSchoolObject::Create() { return Share(); }

QorSchoolObject* QorSchoolObject::Share() {
    if (!s_refInstance) s_refInstance = engine::Factory::make<QorSchoolObject>();
    return s_refInstance.get();
}

void QorSchoolObject::Destroy() { s_refInstance.reset(); }

bool QorSchoolObject::ReadAccount(const char* pszLogin, const char* pszPassword) {
    Json::Value reply;
    if (phpGetQorSchoolUserInfo(pszLogin, pszPassword, reply) != 0) return false;
    m_UserInfo.m_strUserID = JsonUtil::GetString(reply, "userid");
    m_UserInfo.m_nRole = str2int(JsonUtil::GetString(reply, "role"));
    return true;
}

bool QorSchoolObject::ReadUser() {
    Json::Value reply;
    if (phpGetUserInfo(m_UserInfo.m_strUserID.c_str(), reply) != 0) return false;
    m_UserInfo.m_strName = JsonUtil::GetString(reply, "name");
    m_UserInfo.m_strAvatar = JsonUtil::GetString(reply, "avatar");
    return true;
}

bool QorSchoolObject::ReadSchool(const char* pszToken) {
    Json::Value reply;
    if (phpGetUserSchoolInfo(pszToken, reply) != 0) return false;
    m_UserInfo.m_nSchoolID = str2int(JsonUtil::GetString(reply, "id"));
    m_UserInfo.m_strSchoolName = JsonUtil::GetString(reply, "school_name");
    return true;
}

void QorSchoolObject::Fail() {
    // One message whatever the step or cause: the teacher can only retry.
    m_strError = LocalText("qorschool_login_error4");
    engine::NotificationCenter::instance().post("QORS_LOGIN_FAILED",
                                                engine::NotificationPayload::text(m_strError.c_str()));
}

void QorSchoolObject::Login(const char* pszLogin, const char* pszPassword) {
    // An observer may Destroy() the singleton; this object and its texts must
    // outlive the post.
    engine::RefPtr<QorSchoolObject> refSelf(this);
    // Nothing of an earlier login may stay behind in the record.
    m_UserInfo = QORS_UserInfo();
    // The platform takes the login name as the user token.
    if (!ReadAccount(pszLogin, pszPassword) || !ReadUser() || !ReadSchool(pszLogin)) {
        Fail();
        return;
    }
    engine::NotificationCenter::instance().post("QORS_LOGIN_SUCCESS", engine::NotificationPayload::object(this));
}
