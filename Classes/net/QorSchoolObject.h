// The school-platform login: three blocking reads (the account, the user, the
// school) whose answers fill one user record, announced by exactly one
// notification: "QORS_LOGIN_SUCCESS" with this object as its payload, or
// "QORS_LOGIN_FAILED" with the error text. Offline the reads answer from the
// cache, so a teacher who logged in once with the same name and password can
// still log in without a network.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

struct QORS_UserInfo {
    std::string m_strUserID;      // "userid" of the login reply
    std::string m_strName;        // "name" of the user reply
    int32_t m_nGradeIndex = 0;    // not filled by the login
    int32_t m_nSchoolID = 0;      // "id" of the school reply
    std::string m_strAvatar;      // "avatar" of the user reply
    int32_t m_nRole = 0;          // "role" of the login reply
    int32_t m_nClassID = 0;       // not filled by the login
    std::string m_strClassName;   // not filled by the login
    std::string m_strGroupName;   // not filled by the login
    std::string m_strSchoolName;  // "school_name" of the school reply
    std::string m_strStuNo;       // not filled by the login
};

class QorSchoolObject : public engine::Ref {
public:
    // Both make the instance on first use and return it.
    static QorSchoolObject* Create();
    static QorSchoolObject* Share();
    // Forgets the instance (tests, end of process); the next Share() makes a new one.
    static void Destroy();

    // Blocks through the three reads, then posts one notification.
    void Login(const char* pszLogin, const char* pszPassword);

    QORS_UserInfo m_UserInfo;
    std::string m_strError;

private:
    friend struct engine::Factory;
    QorSchoolObject() = default;
    bool init() { return true; }

    bool ReadAccount(const char* pszLogin, const char* pszPassword);
    bool ReadUser();
    bool ReadSchool(const char* pszToken);
    void Fail();

    static engine::RefPtr<QorSchoolObject> s_refInstance;
};
