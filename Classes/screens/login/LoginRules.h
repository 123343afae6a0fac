// The rules of the login flow that need no screen: when the login button may
// be pressed, what it remembers per panel type, which login the connecting
// layer runs for the remembered type, the alert a refused account login
// shows, and the version text of the login screen.
#pragma once

#include <string>

class GameData;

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
// memory; a successful login saves them): the login type, the account name and
// the typed password, and for type 2 also whether to keep the password.
void StoreLoginChoice(GameData& data, int nPanelType, const std::string& strName, const std::string& strPassword,
                      bool bKeepPassword);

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

