// The saved password through the real platform key store: the process's JVM
// (tests/support/TestJvm.h) runs the desktop platform layer (platform.jar),
// the bridge takes its class references through our JNI_OnLoad, as it does
// when Java loads the library, and the settings reach the key store through
// the wiring start-up installs. A program of its own, because a process
// can start only one JVM.

#include <gtest/gtest.h>
#include <jni.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PlatformWiring.h"
#include "core/CoreTestSupport.h"
#include "core/GameData.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "engine/fs/FileUtils.h"
#include "support/TestJvm.h"

namespace {

namespace fs = std::filesystem;
using coretest::RawValue;
using coretest::ReadText;

std::string MakeTempDir(const char* pszName) {
    std::string strPattern = (fs::temp_directory_path() / pszName).string() + "-XXXXXX";
    if (!mkdtemp(strPattern.data())) std::abort();
    return strPattern + "/";
}

// The process's one JVM, started by the first test that needs it (never while
// the tests are only being listed) and kept to the end of the process.
void StartJvm() {
    static const bool s_bStarted = [] {
        // No settings file there: the platform layer's defaults.
        testjvm::Start(std::string(CORE_PLATFORM_JAR) + ":" + CORE_GSON_JAR,
                       {"-Dqortravel.settings=" + testjvm::TempDir() + "/settings.json"});
        // What System.load would do with our library.
        return JNI_OnLoad(testjvm::Vm(), nullptr) >= JNI_VERSION_1_6;
    }();
    if (!s_bStarted) std::abort();
}

std::string KeyStoreFile() { return testjvm::DataHome() + "/qortravel/keystore.p12"; }

class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartJvm();
        WirePlatformIntoCore();
        m_strDir = MakeTempDir("qortravel-keystore-store");
        engine::FileUtils::instance().reset();
        engine::FileUtils::instance().setWritablePath(m_strDir);
        sqliteDB::Destroy();
        GameData::Destroy();
    }

    void TearDown() override {
        sqliteDB::Destroy();
        GameData::Destroy();
        engine::FileUtils::instance().reset();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
        testjvm::ExpectNoJniWarning();
    }

    // SaveSetting of a password for a login type and keep-password choice.
    void Save(const std::string& strPassword, int nType, bool bKeep) {
        GameData& data = *GameData::Share();
        data.m_strAccountName = "teacher";
        data.m_strAccountLogin = strPassword;
        data.m_nAccountType = nType;
        data.m_bAccountFlag = bKeep;
        data.SaveSetting();
    }

    // The password the next start reads.
    std::string LoadedPassword() {
        GameData::Destroy();
        sqliteDB::Destroy();
        GameData::Share()->LoadSetting();
        return GameData::Share()->m_strAccountLogin;
    }

    std::string Stored() { return RawValue(DbPath(), "account_login").value_or("<none>"); }
    std::string DbPath() const { return m_strDir + "UserData.db"; }

    std::string m_strDir;
};

TEST_F(KeyStoreTest, ThePasswordIsStoredProtectedAndReadBack) {
    const std::vector<std::string> kPasswords = {"s3cret-Passw0rd", "密碼 with ünïcode", "!", "quote' \"; --"};
    for (const std::string& strPassword : kPasswords) {
        Save(strPassword, 1, true);
        const std::string strStored = Stored();
        EXPECT_EQ(strStored.rfind("qtks1:", 0), 0u) << strStored;
        EXPECT_EQ(strStored.find(strPassword), std::string::npos);
        EXPECT_EQ(strStored.find(base64_encode(strPassword)), std::string::npos);
        EXPECT_EQ(LoadedPassword(), strPassword);
    }
    EXPECT_TRUE(fs::exists(KeyStoreFile()));
}

TEST_F(KeyStoreTest, TheFileNeverHoldsThePasswordInAnyReadableForm) {
    Save("Plain-Text-Password", 7, true);
    sqliteDB::Destroy();
    const std::string strFile = ReadText(DbPath());
    for (const std::string& strForm :
         {std::string("Plain-Text-Password"), base64_encode(std::string("Plain-Text-Password"))})
        EXPECT_EQ(strFile.find(strForm), std::string::npos) << strForm;
}

TEST_F(KeyStoreTest, ThePasswordIsKeptExactlyWhileTheBoxSaysSoWhateverTheLoginType) {
    for (int nType : {0, 1, 2, 3, 7}) {
        for (bool bKeep : {true, false}) {
            SCOPED_TRACE(std::to_string(nType) + (bKeep ? " kept" : " not kept"));
            Save("kept", nType, bKeep);
            EXPECT_EQ(Stored().empty(), !bKeep);
            EXPECT_EQ(LoadedPassword(), bKeep ? "kept" : "");
        }
    }
}

TEST_F(KeyStoreTest, AnEarlierInstallationsPlainBase64IsStillRead) {
    sqliteDB::Share()->setStringForKey("account_login", base64_encode(std::string("legacy-pass")));
    EXPECT_EQ(LoadedPassword(), "legacy-pass");
    // The next save replaces it with the protected form.
    GameData::Share()->SaveSetting();
    EXPECT_EQ(Stored().rfind("qtks1:", 0), 0u);
    EXPECT_EQ(LoadedPassword(), "legacy-pass");
}

TEST_F(KeyStoreTest, AnAlteredProtectedTextGivesAnEmptyPassword) {
    Save("tamper", 1, true);
    std::string strStored = Stored();
    ASSERT_GT(strStored.size(), 20u);
    strStored[12] = strStored[12] == 'A' ? 'B' : 'A';  // inside the cipher text
    sqliteDB::Share()->setStringForKey("account_login", strStored);
    EXPECT_EQ(LoadedPassword(), "");
    EXPECT_TRUE(GameData::Share()->m_bAccountFlag);
}

// The platform layer's settings, naming the data directory the key store lives in.
void UseDataDirectory(const std::string& strDir) {
    coretest::WriteText(testjvm::TempDir() + "/settings.json",
                        "{\"platform\":{\"data_directory\":\"" + strDir + "\"}}");
}

// The key store's secret files in the user's configuration directory.
std::vector<fs::path> SecretFiles() {
    std::vector<fs::path> vecFiles;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(testjvm::ConfigHome() + "/qortravel", ignored))
        if (entry.path().extension() == ".secret") vecFiles.push_back(entry.path());
    return vecFiles;
}

// An earlier installation kept the key store's secret beside the store; on
// the first use it moves to the configuration directory, and the password it
// protects still reads back.
TEST_F(KeyStoreTest, ASecretBesideTheStoreMovesToTheConfigurationDirectoryAndStillOpensIt) {
    const std::string strData = MakeTempDir("qortravel-keystore-data");
    UseDataDirectory(strData);
    const std::vector<fs::path> vecBefore = SecretFiles();  // other tests of this process may have made some
    Save("moved-pass", 1, true);
    std::vector<fs::path> vecNew;
    for (const fs::path& file : SecretFiles())
        if (std::find(vecBefore.begin(), vecBefore.end(), file) == vecBefore.end()) vecNew.push_back(file);
    ASSERT_EQ(vecNew.size(), 1u) << "this data directory's secret";
    const fs::path secret = vecNew[0];
    const std::string strSecret = ReadText(secret.string());
    // As an earlier installation left it.
    fs::rename(secret, strData + "keystore.secret");

    // Another data directory in between, so the key of the first is read again.
    UseDataDirectory(MakeTempDir("qortravel-keystore-other"));
    EXPECT_EQ(LoadedPassword(), "") << "another installation's store opens nothing of this one";
    UseDataDirectory(strData);
    EXPECT_EQ(LoadedPassword(), "moved-pass");
    EXPECT_FALSE(fs::exists(strData + "keystore.secret")) << "gone from beside the store once it read back";
    ASSERT_TRUE(fs::exists(secret));
    EXPECT_EQ(ReadText(secret.string()), strSecret);
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
