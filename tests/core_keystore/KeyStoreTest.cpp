// The saved password through the real platform key store: a JVM in this
// process runs the desktop platform layer (platform.jar) with -Xcheck:jni,
// and the bridge takes its class references through our JNI_OnLoad, as it
// does when Java loads the library. A program of its own, because a process
// can start only one JVM.

#include <gtest/gtest.h>
#include <jni.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "fs/FileUtils.h"

namespace {

namespace fs = std::filesystem;

std::mutex g_outputMutex;
std::string g_jvmOutput;

jint JNICALL JvmPrint(FILE* pFile, const char* pszFormat, va_list args) {
    char szBuffer[4096];
    va_list copy;
    va_copy(copy, args);
    int nLength = std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, copy);
    va_end(copy);
    if (nLength > 0) {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        g_jvmOutput += szBuffer;
    }
    return std::vfprintf(pFile ? pFile : stderr, pszFormat, args);
}

std::string JvmOutput() {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    return g_jvmOutput;
}

std::string MakeTempDir(const char* pszName) {
    std::string strPattern = (fs::temp_directory_path() / pszName).string() + "-XXXXXX";
    if (!mkdtemp(strPattern.data())) std::abort();
    return strPattern + "/";
}

std::string ReadText(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> RawValue(const std::string& strDb, const char* pszKey) {
    sqlite3* pDB = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(strDb.c_str(), &pDB, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStmt = nullptr;
        sqlite3_prepare_v2(pDB, "select val from valDB where val_name = ?", -1, &pStmt, nullptr);
        sqlite3_bind_text(pStmt, 1, pszKey, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(pStmt) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0));
        sqlite3_finalize(pStmt);
    }
    sqlite3_close_v2(pDB);
    return value;
}

// The process's one JVM, started by the first test that needs it (never while
// the tests are only being listed) and kept to the end of the process.
// The JVM's home goes with the process; its daemon threads are idle by then.
std::string g_strJvmHome;
void RemoveJvmHome() {
    std::error_code ignored;
    fs::remove_all(g_strJvmHome, ignored);
}

struct Jvm {
    JavaVM* m_pVm = nullptr;
    std::string m_strHome;  // HOME and XDG_DATA_HOME of the platform layer

    static Jvm& Get() {
        static Jvm* s_pJvm = new Jvm();
        return *s_pJvm;
    }

    Jvm() {
        m_strHome = MakeTempDir("qortravel-keystore");
        g_strJvmHome = m_strHome;
        std::atexit(RemoveJvmHome);
        // The JVM reads its environment when it starts: the key store lands
        // in this directory, never in the user's own data directory.
        setenv("HOME", m_strHome.c_str(), 1);
        setenv("XDG_DATA_HOME", (m_strHome + "data").c_str(), 1);
        std::string strClassPath = std::string("-Djava.class.path=") + CORE_PLATFORM_JAR + ":" + CORE_GSON_JAR;
        std::string strSettings = "-Dqortravel.settings=" + m_strHome + "settings.json";  // absent: defaults
        JavaVMOption options[4] = {};
        options[0].optionString = const_cast<char*>(strClassPath.c_str());
        options[1].optionString = const_cast<char*>(strSettings.c_str());
        options[2].optionString = const_cast<char*>("-Xcheck:jni");
        options[3].optionString = const_cast<char*>("vfprintf");
        options[3].extraInfo = reinterpret_cast<void*>(&JvmPrint);
        JavaVMInitArgs init = {};
        init.version = JNI_VERSION_10;
        init.nOptions = 4;
        init.options = options;
        JNIEnv* pEnv = nullptr;
        if (JNI_CreateJavaVM(&m_pVm, reinterpret_cast<void**>(&pEnv), &init) != JNI_OK) std::abort();
        // What System.load would do with our library.
        if (JNI_OnLoad(m_pVm, nullptr) < JNI_VERSION_1_6) std::abort();
    }

    std::string KeyStoreFile() const { return m_strHome + "data/qortravel/keystore.p12"; }
};

class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Jvm::Get();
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
        EXPECT_EQ(JvmOutput().find("WARNING"), std::string::npos) << JvmOutput();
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
    const std::vector<std::string> kPasswords = {"s3cret-Passw0rd", "密碼 with ünïcode", "a", "quote' \"; --"};
    for (const std::string& strPassword : kPasswords) {
        Save(strPassword, 1, true);
        const std::string strStored = Stored();
        EXPECT_EQ(strStored.rfind("qtks1:", 0), 0u) << strStored;
        EXPECT_EQ(strStored.find(strPassword), std::string::npos);
        EXPECT_EQ(strStored.find(base64_encode(strPassword)), std::string::npos);
        EXPECT_EQ(LoadedPassword(), strPassword);
    }
    EXPECT_TRUE(fs::exists(Jvm::Get().KeyStoreFile()));
}

TEST_F(KeyStoreTest, TheFileNeverHoldsThePasswordInAnyReadableForm) {
    Save("Plain-Text-Password", 7, true);
    sqliteDB::Destroy();
    const std::string strFile = ReadText(DbPath());
    for (const std::string& strForm :
         {std::string("Plain-Text-Password"), base64_encode(std::string("Plain-Text-Password"))})
        EXPECT_EQ(strFile.find(strForm), std::string::npos) << strForm;
}

TEST_F(KeyStoreTest, LoginTypeTwoWithoutKeepingForgetsThePassword) {
    Save("forget me", 2, false);
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(LoadedPassword(), "");
}

TEST_F(KeyStoreTest, OtherLoginTypesKeepThePasswordWhateverTheBoxSays) {
    const struct {
        int nType;
        bool bKeep;
    } kCases[] = {{2, true}, {7, false}, {7, true}, {1, false}, {0, false}};
    for (const auto& c : kCases) {
        Save("kept", c.nType, c.bKeep);
        EXPECT_EQ(LoadedPassword(), "kept") << c.nType << " " << c.bKeep;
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

}  // namespace
