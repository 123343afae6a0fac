#include "screens/login/LoginRules.h"

#include <utility>

#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/Utils.h"
#include "net/Md5.h"
#include "net/QorSchoolObject.h"
#include "net/ServerTime.h"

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
        case LOGIN_TYPE_ACCOUNT_DIGEST: data.m_nAccountType = LOGIN_TYPE_ACCOUNT_DIGEST; break;
        case LOGIN_TYPE_NO_LOGIN: data.m_nAccountType = LOGIN_TYPE_NO_LOGIN; break;
        // Every other panel logs in to the school platform.
        default: data.m_nAccountType = LOGIN_TYPE_SCHOOL; break;
    }
    data.m_strAccountName = strName;
    data.m_strAccountLogin = strPassword;
    // The teacher's box decides for every type: unticked, the password is
    // forgotten when the login is saved and asked for at the next start.
    data.m_bAccountFlag = bKeepPassword;
}

bool OffersRememberedName(const std::string& strName, int nLoginType) {
    return !strName.empty() && nLoginType != LOGIN_TYPE_NO_NAME;
}

bool StartsAutomaticLogin(int nLoginType, bool bAutoConnect) {
    return nLoginType != LOGIN_TYPE_NONE && bAutoConnect;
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

AccountLogin::AccountLogin(GameData* pData, AccountLoginCall login, AccountLoginOwner* pOwner)
    : m_pData(pData), m_login(std::move(login)), m_pOwner(pOwner) {}

int AccountLogin::LoginAccount(const char* pszLogin, const char* pszPassword, bool bShowErrors) {
    const int nResult = m_login(pszLogin, pszPassword, m_pData->m_nAccountUin);
    if (nResult == 0) {
        m_pOwner->OnAccountLoggedIn();
        return nResult;
    }
    const char* pszMessage = nullptr;
    int nTag = 0;
    if (bShowErrors && AccountLoginAlert(nResult, pszMessage, nTag)) m_pOwner->ShowAccountRefusal(pszMessage, nTag);
    return nResult;
}

bool AccountLogin::CreateAndLogin(const char* pszLogin, const char* pszPassword) {
    if (m_pData->m_nAccountType != LOGIN_TYPE_SCHOOL) {
        if (LoginAccount(pszLogin, pszPassword, true) != 0) return false;
        m_pData->SaveSetting();
        return true;
    }
    // A school-platform account may also be a plain account: try that first.
    if (m_login(pszLogin, pszPassword, m_pData->m_nAccountUin) == 0) {
        m_pOwner->OnAccountLoggedIn();
        return true;
    }
    m_pData->m_bAccountFirst = true;
    return LoginAccount(pszLogin, pszPassword, true) == 0;
}

void CopySchoolUser(PlayerInfo& player, const QORS_UserInfo& user) {
    player.m_strName = user.m_strName;
    player.m_strGroupName = user.m_strGroupName;
    player.m_nRole = user.m_nRole;
    player.m_strStuNo = user.m_strStuNo;
    player.m_nGradeIndex = user.m_nGradeIndex;
    player.m_nSchoolID = user.m_nSchoolID;
    player.m_nClassID = user.m_nClassID;
    player.m_strClassName = user.m_strClassName;
    player.m_strSchoolName = user.m_strSchoolName;
    player.m_strAvatar = user.m_strAvatar;
}

void TakeSchoolLogin(GameData& data, const QORS_UserInfo& user) {
    data.m_strAccountEmail.clear();
    data.m_PlayerInfo.m_strName.clear();
    // Saved before the user's number is set: the stored number stays the one
    // from before this login.
    data.SaveSetting();
    CopySchoolUser(data.m_PlayerInfo, user);
    data.m_nAccountUin = str2int(user.m_strUserID);
    ServerTime::Create();
}

void ConfirmConnectAlert(GameData& data) { data.m_nAccountType = LOGIN_TYPE_NONE; }
