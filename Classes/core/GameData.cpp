#include "core/GameData.h"

#include "core/Utils.h"
#include "core/sqliteDB.h"

GameData* GameData::s_pInstance = nullptr;
GameData::SecretCall GameData::s_pProtectSecret = nullptr;
GameData::SecretCall GameData::s_pUnprotectSecret = nullptr;

GameData* GameData::Share() {
    if (!s_pInstance) s_pInstance = new GameData();
    return s_pInstance;
}

int GameData::Create() {
    Share();
    return 1;
}

void GameData::Destroy() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

void GameData::SetSecretProtector(SecretCall pProtect, SecretCall pUnprotect) {
    s_pProtectSecret = pProtect;
    s_pUnprotectSecret = pUnprotect;
}

std::string GameData::ProtectLogin(const std::string& strPassword) {
    if (strPassword.empty()) return std::string();
    std::string strProtected;
    // Without a key store the password is not kept: plain or Base64 text on
    // the device would give it to anyone who copies the database file.
    if (!s_pProtectSecret || !s_pProtectSecret(strPassword, strProtected)) return std::string();
    return strProtected;
}

std::string GameData::RecoverLogin(const std::string& strStored) {
    if (strStored.empty()) return std::string();
    // The key store's form carries characters Base64 never uses; anything
    // that is Base64 throughout was written by an earlier installation.
    if (IsBase64Text(strStored)) return base64_decode(strStored);
    std::string strPassword;
    if (!s_pUnprotectSecret || !s_pUnprotectSecret(strStored, strPassword)) return std::string();
    return strPassword;
}

void GameData::SaveSetting() {
    // Protect first: the key store may take a while, and the transaction
    // should hold the file only for the writes themselves.
    const std::string strLogin = ForgetsPassword() ? std::string() : ProtectLogin(m_strAccountLogin);

    sqliteDB::Batch batch;
    sqliteDB::Share()->setBoolForKey("mus_on", m_bMusOn);
    sqliteDB::Share()->setBoolForKey("sfx_on", m_bSfxOn);
    sqliteDB::Share()->setBoolForKey("qrl_on", m_bQrlOn);
    sqliteDB::Share()->setIntegerForKey("deltaTime", m_nDeltaTime);
    sqliteDB::Share()->setBoolForKey("account_first", m_bAccountFirst);
    sqliteDB::Share()->setStringForKey("account_name", m_strAccountName);
    sqliteDB::Share()->setStringForKey("account_login", strLogin);
    sqliteDB::Share()->setBoolForKey("account_flag", m_bAccountFlag);
    sqliteDB::Share()->setStringForKey("account_email", m_strAccountEmail);
    sqliteDB::Share()->setIntegerForKey("account_type", m_nAccountType);
    sqliteDB::Share()->setIntegerForKey("account_uin", m_nAccountUin);
    sqliteDB::Share()->setIntegerForKey("language", m_nLanguage);
}

int GameData::LoadSetting() {
    m_nAccountType = sqliteDB::Share()->getIntegerForKey("account_type", m_nAccountType);
    m_nAccountUin = sqliteDB::Share()->getIntegerForKey("account_uin", m_nAccountUin);
    m_strAccountName = sqliteDB::Share()->getStringForKey("account_name", "");
    m_strAccountLogin = RecoverLogin(sqliteDB::Share()->getStringForKey("account_login", ""));
    m_bAccountFlag = sqliteDB::Share()->getBoolForKey("account_flag", true);
    m_strAccountEmail = sqliteDB::Share()->getStringForKey("account_email", "");
    m_bAccountFirst = sqliteDB::Share()->getBoolForKey("account_first", true);
    m_bMusOn = sqliteDB::Share()->getBoolForKey("mus_on", true);
    m_bSfxOn = sqliteDB::Share()->getBoolForKey("sfx_on", true);
    m_bQrlOn = sqliteDB::Share()->getBoolForKey("qrl_on", false);
    m_nDeltaTime = sqliteDB::Share()->getIntegerForKey("deltaTime", 0);
    m_nLanguage = sqliteDB::Share()->getIntegerForKey("language", 0);
    return 1;
}
