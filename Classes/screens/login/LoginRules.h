// The rules of the login flow that need no screen: when the login button may
// be pressed, what it remembers per panel type, whether the panel offers the
// remembered name and the screen logs in by itself, which login the
// connecting layer runs for the remembered type, the order of an account
// login and the alert a refused one shows, what a school-platform login
// leaves in the settings, and what an alert of the connecting layer forgets.
#pragma once

#include <functional>
#include <string>

class GameData;
struct PlayerInfo;
struct QORS_UserInfo;

// Login types as the settings keep them ("account_type").
enum LoginType {
    LOGIN_TYPE_NONE = 0,            // nothing remembered: no automatic login
    LOGIN_TYPE_ACCOUNT = 1,         // account login, the password as typed
    LOGIN_TYPE_ACCOUNT_DIGEST = 2,  // account login, the MD5 digest of the password
    LOGIN_TYPE_NO_LOGIN = 3,        // remembered, but nothing to log in with
    LOGIN_TYPE_NO_NAME = 5,         // the panel leaves the account name empty
    LOGIN_TYPE_SCHOOL = 7,          // the school platform
};

// Byte counts of the UTF-8 texts, not characters: a Chinese name of one
// character already has three bytes.
bool IsLoginInputComplete(const std::string& strName, const std::string& strPassword);

// What the login button of a panel of nPanelType keeps in the settings (in
// memory; a successful login saves them): the login type, the account name,
// the typed password and, whatever the type, whether to keep the password.
void StoreLoginChoice(GameData& data, int nPanelType, const std::string& strName, const std::string& strPassword,
                      bool bKeepPassword);

// The panel offers the remembered account name again (its password never),
// unless nothing is remembered or the type asks for an empty name.
bool OffersRememberedName(const std::string& strName, int nLoginType);

// The login screen logs in by itself with what is remembered, unless nothing
// is or automatic login was turned off (after a logout).
bool StartsAutomaticLogin(int nLoginType, bool bAutoConnect);

// The login the connecting layer runs for a remembered login type, with the
// password it sends.
struct ConnectPlan {
    enum Kind { NONE, ACCOUNT, SCHOOL };
    Kind eKind = NONE;
    std::string strLogin;
    std::string strPassword;
};
ConnectPlan PlanConnect(const GameData& data);

// Types that ask for the password again instead of logging in by themselves
// when the password is not kept.
bool NeedsPasswordAgain(int nLoginType, bool bKeepPassword);

// The alert of a refused account login (phpLogin's results 1 to 3): the
// localized message and the alert's tag. False for any other result.
bool AccountLoginAlert(int nResult, const char*& pszMessage, int& nTag);


// ---- the account login

// phpLogin's shape: 0 logged in with the user's number in nUin, 1 no usable
// reply, 2 refused, 3 the account may not log in.
using AccountLoginCall = std::function<int(const char* pszLogin, const char* pszPassword, int& nUin)>;

// What an account login asks of the connecting layer.
class AccountLoginOwner {
public:
    // Logged in: on to the main menu.
    virtual void OnAccountLoggedIn() = 0;
    // A refusal the teacher is told of: the localized message and its alert's tag.
    virtual void ShowAccountRefusal(const char* pszMessage, int nTag) = 0;

protected:
    ~AccountLoginOwner() = default;
};

// The account login of the connecting layer through the call it is given
// (phpLogin in the application); the user's number lands in the settings.
class AccountLogin {
public:
    AccountLogin(GameData* pData, AccountLoginCall login, AccountLoginOwner* pOwner);

    // One login. 0 logged in (the owner goes on); 1 to 3 refused, with the
    // refusal's alert when bShowErrors. Returns the call's result.
    int LoginAccount(const char* pszLogin, const char* pszPassword, bool bShowErrors);
    // For the school-platform type, a first login whose refusal only marks
    // the plain account as tried (m_bAccountFirst), then the login that
    // decides, with its alert; for every other type one login, and once
    // logged in the settings saved. True when logged in.
    bool CreateAndLogin(const char* pszLogin, const char* pszPassword);

private:
    GameData* m_pData;
    AccountLoginCall m_login;
    AccountLoginOwner* m_pOwner;
};

// ---- the school-platform login

// The school platform's user becomes the logged-in user: every field the
// user record has but its user id.
void CopySchoolUser(PlayerInfo& player, const QORS_UserInfo& user);

// What a school-platform login leaves behind before the main menu: e-mail and
// user name cleared, the settings saved while the user's number is still the
// one from before this login (that is the number the store keeps), the school
// user copied in, the user's number taken from its "userid" text, and a new
// server clock.
void TakeSchoolLogin(GameData& data, const QORS_UserInfo& user);

// Confirming an alert of the connecting layer: the login type in memory
// becomes 0, so no automatic login follows until a login succeeds and saves
// its own type. The store keeps the type it had.
void ConfirmConnectAlert(GameData& data);
