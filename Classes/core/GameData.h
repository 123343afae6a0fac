// The user's settings and the logged-in account, kept in the key-value store
// by SaveSetting and read back once at start-up by LoadSetting. Other modules
// read and write the fields directly.
//
// The password ("account_login") is stored only in the protected form the
// platform's key store makes; when no key store is available it is not
// stored at all and the teacher types it again. It is never logged. The key
// store reaches the settings through SetSecretProtector, which start-up calls,
// so the settings need nothing of the platform layer.
#pragma once

#include <cstdint>
#include <string>

struct PlayerInfo {
    std::string m_strName;
    int32_t m_nSchoolID = 0;
    int32_t m_nGradeIndex = 0;
    int32_t m_nRole = 0;
    int32_t m_nClassID = 0;
    std::string m_strGroupName;
    std::string m_strClassName;
    std::string m_strSchoolName;
    std::string m_strStuNo;
    std::string m_strAvatar;
};

class GameData {
public:
    static GameData* Share();
    static int Create();
    static void Destroy();

    // One call of the key store: the protected form of a text, or the text of
    // a protected form; false when the key store cannot do it.
    using SecretCall = bool (*)(const std::string& strIn, std::string& strOut);
    // Kept across Destroy(): it belongs to the process, not to one instance.
    // Null calls (the default) mean no key store: the password is not stored.
    static void SetSecretProtector(SecretCall pProtect, SecretCall pUnprotect);

    int LoadSetting();
    // All twelve keys in one transaction: a new account name never sits
    // beside an old password.
    void SaveSetting();

    bool m_bSfxOn = true;
    bool m_bMusOn = true;
    bool m_bQrlOn = false;
    int32_t m_nDeltaTime = 0;
    int32_t m_nLanguage = 0;  // 0 Traditional Chinese, 1 English
    std::string m_strAccountName;
    std::string m_strAccountLogin;  // the password
    std::string m_strAccountEmail;
    int32_t m_nAccountType = 0;
    bool m_bAccountFlag = false;  // keep the password
    bool m_bAccountFirst = false;
    int32_t m_nAccountUin = 0;  // prefixes every per-user key
    PlayerInfo m_PlayerInfo;
    int32_t m_nStage = 0;  // 0 start-up, 1 login shown, 2 main menu shown
    int8_t m_nServerType = 0;  // 0 production, 1 test, 2 acceptance test
    bool m_bNetworkActive = true;

private:
    GameData() = default;
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // The stored form of a password: protected by the key store, "" when
    // there is none to store or no key store to protect it.
    static std::string ProtectLogin(const std::string& strPassword);
    // The password again from its stored form: the protected form through
    // the key store, any other text as the plain Base64 that earlier
    // installations wrote; "" when it cannot be recovered.
    static std::string RecoverLogin(const std::string& strStored);

    // The keep-password box off forgets the password, whatever the login type.
    bool ForgetsPassword() const { return !m_bAccountFlag; }

    static GameData* s_pInstance;
    static SecretCall s_pProtectSecret;
    static SecretCall s_pUnprotectSecret;
};
