#include "screens/login/LoginRules.h"

#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "net/Md5.h"

namespace {

constexpr size_t kMinNameBytes = 3;
constexpr size_t kMinPasswordBytes = 4;

}  // namespace

bool IsLoginInputComplete(const std::string& strName, const std::string& strPassword) {
    return strName.size() >= kMinNameBytes && strPassword.size() >= kMinPasswordBytes;
}

void StoreLoginChoice(GameData& data, int nPanelType, const std::string& strName, const std::string& strPassword,
                      bool bKeepPassword) {
    switch (nPanelType) {
        case LOGIN_TYPE_ACCOUNT_DIGEST:
            data.m_nAccountType = LOGIN_TYPE_ACCOUNT_DIGEST;
            data.m_bAccountFlag = bKeepPassword;
            break;
        case LOGIN_TYPE_NO_LOGIN: data.m_nAccountType = LOGIN_TYPE_NO_LOGIN; break;
        // Every other panel logs in to the school platform; whether the
        // password is kept stays as the screen set it.
        default: data.m_nAccountType = LOGIN_TYPE_SCHOOL; break;
    }
    data.m_strAccountName = strName;
    data.m_strAccountLogin = strPassword;
}

ConnectPlan PlanConnect(const GameData& data) {
    ConnectPlan plan;
    plan.strLogin = data.m_strAccountName;
    plan.strPassword = data.m_strAccountLogin;
    switch (data.m_nAccountType) {
        case LOGIN_TYPE_ACCOUNT: plan.eKind = ConnectPlan::ACCOUNT; break;
        case LOGIN_TYPE_ACCOUNT_DIGEST:
            plan.eKind = ConnectPlan::ACCOUNT;
            plan.strPassword = MD5Hex(data.m_strAccountLogin);
            break;
        case LOGIN_TYPE_SCHOOL: plan.eKind = ConnectPlan::SCHOOL; break;
        default: plan.eKind = ConnectPlan::NONE; break;
    }
    return plan;
}

bool NeedsPasswordAgain(int nLoginType, bool bKeepPassword) {
    const bool bAsksPassword = nLoginType == LOGIN_TYPE_ACCOUNT_DIGEST || nLoginType == LOGIN_TYPE_NO_LOGIN ||
                               nLoginType == LOGIN_TYPE_SCHOOL;
    return bAsksPassword && !bKeepPassword;
}

bool AccountLoginAlert(int nResult, const char*& pszMessage, int& nTag) {
    switch (nResult) {
        case 1: pszMessage = LocalText("network_error"); nTag = 1; return true;
        case 2: pszMessage = LocalText("login_acc_error"); nTag = 3; return true;
        case 3: pszMessage = LocalText("forbid_login_desc"); nTag = 3; return true;
        default: return false;
    }
}

