// The school-platform login's cache at rest: its key is a salted, slow digest
// that no server takes for the password; an earlier installation's cache under
// the password's MD5 moves to the new key once; and after every kind of login
// no file under the data directory holds the password, its Base64 or its MD5.
// The files of the teacher's data are readable by the user alone.

#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "ApiTestFixture.h"
#include "net/CacheKeys.h"
#include "net/Md5.h"
#include "net/xnPostUrl.h"
#include "support/TestFiles.h"

namespace apitest {
namespace {

namespace fs = std::filesystem;

const char* const kLogin = "teacher01";
const char* const kPassword = "qor2024";

std::string StandardBase64(const std::string& strText) {
    std::string strOut(4 * ((strText.size() + 2) / 3) + 1, '\0');
    const int nLength = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&strOut[0]),
                                        reinterpret_cast<const unsigned char*>(strText.data()),
                                        static_cast<int>(strText.size()));
    strOut.resize(static_cast<size_t>(nLength));
    return strOut;
}

std::string Hex(const unsigned char* pBytes, size_t nBytes) {
    std::string strHex;
    char szByte[3];
    for (size_t i = 0; i < nBytes; ++i) {
        std::snprintf(szByte, sizeof(szByte), "%02x", pBytes[i]);
        strHex += szByte;
    }
    return strHex;
}

// Every text that would give the password away, or log in in its place.
std::vector<std::string> Secrets() {
    const std::string strMd5 = MD5Hex(kPassword);
    return {kPassword, StandardBase64(kPassword), base64_encode(kPassword), strMd5, StandardBase64(strMd5),
            base64_encode(strMd5)};
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

unsigned ModeOf(const std::string& strPath) {
    struct stat info {};
    return lstat(strPath.c_str(), &info) == 0 ? (info.st_mode & 0777) : 01000;
}

class LoginCache : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // What a process would get by default, so a file made without care shows.
        m_nUmask = umask(022);
    }
    void TearDown() override {
        umask(m_nUmask);
        ApiTest::TearDown();
    }

    std::string DbPath() const { return m_strDir + "UserData.db"; }

    // Each secret found, with the file it was found in; empty when none is.
    std::vector<std::string> SecretsInDataFiles() const {
        std::vector<std::string> vecFound;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_strDir)) {
            if (!entry.is_regular_file()) continue;
            const std::string strBytes = ReadBytes(entry.path());
            for (const std::string& strSecret : Secrets())
                if (strBytes.find(strSecret) != std::string::npos)
                    vecFound.push_back(strSecret + " in " + entry.path().filename().string());
        }
        return vecFound;
    }

    bool LoginPosts(const char* pszPassword, const char* pszName) {
        const size_t nBefore = m_pLog->Count();
        QorSchoolObject::Share()->Login(kLogin, pszPassword);
        return m_pLog->Count() == nBefore + 1 && m_pLog->All().back().strName == pszName;
    }

    mode_t m_nUmask = 0;
};

TEST_F(LoginCache, TheKeyIsASaltedSlowDigestThatNoServerTakesForThePassword) {
    const std::string strKey = GetLoginKey(kLogin, kPassword);
    const std::string strPrefix = std::string("user_") + kLogin;
    ASSERT_EQ(strKey.compare(0, strPrefix.size(), strPrefix), 0) << strKey;
    const std::string strDigest = strKey.substr(strPrefix.size());
    EXPECT_EQ(strDigest.size(), 64u);

    // PBKDF2-HMAC-SHA-256 over the installation's salt and the login name.
    const std::string strSalt = sqliteDB::Share()->getStringForKey(kLoginKeySaltKey) + kLogin;
    ASSERT_EQ(strSalt.size(), 32u + 9u) << "sixteen random bytes in hexadecimal, then the name";
    unsigned char aExpected[32];
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(kPassword, 7, reinterpret_cast<const unsigned char*>(strSalt.data()),
                                static_cast<int>(strSalt.size()), kLoginKeyRounds, EVP_sha256(), 32, aExpected),
              1);
    EXPECT_EQ(strDigest, Hex(aExpected, sizeof(aExpected)));
    EXPECT_GE(kLoginKeyRounds, 50000);

    // The same name and password find the same key, after a new start too;
    // another name or password does not.
    sqliteDB::Destroy();
    EXPECT_EQ(GetLoginKey(kLogin, kPassword), strKey);
    EXPECT_NE(GetLoginKey(kLogin, "qor2025"), strKey);
    EXPECT_NE(GetLoginKey("teacher02", kPassword).substr(14), strDigest);

    // Neither platform logs in with the digest in place of the password.
    int nUin = 0;
    EXPECT_EQ(phpLogin(kLogin, strDigest.c_str(), nUin), 2);
    EXPECT_EQ(phpLogin(kLogin, MD5Hex(kPassword).c_str(), nUin), 0) << "the old key's digest did";
    Json::Value out;
    EXPECT_EQ(phpGetQorSchoolUserInfo(kLogin, strDigest.c_str(), out), -1);

    // Another installation has another salt, so the same password gives another key.
    sqliteDB::Destroy();
    fs::remove(DbPath());
    EXPECT_NE(GetLoginKey(kLogin, kPassword), strKey);
}

// An earlier installation kept the cache under "user_" login + the password's
// MD5 and rewrote it without secure delete, so a copy of the old key lies in
// the file's free space as well as in its row.
TEST_F(LoginCache, AnEarlierInstallationsCacheMovesOnceAndLeavesNoTraceInTheFile) {
    const std::string strLegacyKey = GetLegacyLoginKey(kLogin, kPassword);
    ASSERT_EQ(strLegacyKey, std::string("user_teacher01") + MD5Hex(kPassword));
    const std::string strReply = R"({"success":true,"userid":"7","role":"1","loginname":"teacher01"})";
    sqliteDB::Destroy();
    {
        sqlite3* pDB = nullptr;
        ASSERT_EQ(sqlite3_open(DbPath().c_str(), &pDB), SQLITE_OK);
        const std::string strSql =
            "pragma secure_delete = off;"
            "create table valDB (val_name text primary key not null, val text not null);"
            "insert into valDB values ('" + strLegacyKey + "', 'an older, shorter reply');"
            "insert into valDB values ('classlist_7', '[]');"
            "delete from valDB where val_name = '" + strLegacyKey + "';"
            "insert into valDB values ('" + strLegacyKey + "', '" + strReply + "');"
            "insert or replace into valDB values ('userinfo_7', '{\"id\":\"7\",\"name\":\"陳美玲\",\"avatar\":\"\"}');"
            "insert or replace into valDB values ('userschoolinfo_teacher01', '{\"id\":\"3\",\"school_name\":\"S\"}');";
        ASSERT_EQ(sqlite3_exec(pDB, strSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pDB);
    }
    ASSERT_FALSE(SecretsInDataFiles().empty()) << "the earlier file must hold the old key, or this proves nothing";

    m_bInternet = false;
    ASSERT_TRUE(LoginPosts(kPassword, "QORS_LOGIN_SUCCESS")) << "offline, from the moved cache";
    EXPECT_EQ(testfiles::RawValue(DbPath(), strLegacyKey), std::nullopt);
    EXPECT_EQ(testfiles::RawValue(DbPath(), GetLoginKey(kLogin, kPassword)), strReply);
    EXPECT_EQ(SecretsInDataFiles(), std::vector<std::string>());

    // Once moved it is found under the new key; another password still finds nothing.
    EXPECT_FALSE(MoveLegacyLoginCache(kLogin, kPassword, GetLoginKey(kLogin, kPassword)));
    EXPECT_TRUE(LoginPosts(kPassword, "QORS_LOGIN_SUCCESS"));
    EXPECT_TRUE(LoginPosts("qor2025", "QORS_LOGIN_FAILED"));
    EXPECT_EQ(RequestCount(), 0u);
}

// What an earlier installation may have left: the cache of the remembered
// login, one made with a password since changed, one of another account.
TEST_F(LoginCache, AtStartEveryOldCacheThatCannotMoveIsDeletedAndLeavesNoTraceInTheFile) {
    const std::string strRemembered = GetLegacyLoginKey(kLogin, kPassword);
    const std::string strChanged = GetLegacyLoginKey(kLogin, "qor2023");
    const std::string strOther = GetLegacyLoginKey("teacher02", "spring-2023");
    const std::string strCurrent = GetLoginKey("teacher03", "autumn");
    const std::string strReply = R"({"success":true,"userid":"7","role":"1","loginname":"teacher01"})";
    sqliteDB* pDB = sqliteDB::Share();
    for (const std::string& strKey : {strRemembered, strChanged, strOther, strCurrent})
        pDB->setStringForKey(strKey.c_str(), strReply);
    for (const char* pszKey : {"userinfo_7", "user_", "user_ab"}) pDB->setStringForKey(pszKey, "kept");
    const std::vector<std::string> vecOldDigests = {MD5Hex(kPassword), MD5Hex("qor2023"), MD5Hex("spring-2023")};

    EXPECT_EQ(DropLegacyLoginCaches(kLogin, kPassword), 2) << "the changed password's and the other account's";
    EXPECT_EQ(testfiles::RawValue(DbPath(), GetLoginKey(kLogin, kPassword)), strReply) << "moved";
    for (const std::string& strKey : {strRemembered, strChanged, strOther})
        EXPECT_EQ(testfiles::RawValue(DbPath(), strKey), std::nullopt) << strKey;
    EXPECT_EQ(testfiles::RawValue(DbPath(), strCurrent), strReply) << "a current key stays";
    for (const char* pszKey : {"userinfo_7", "user_", "user_ab"})
        EXPECT_EQ(testfiles::RawValue(DbPath(), pszKey), "kept") << pszKey;
    sqliteDB::Destroy();
    const std::string strFile = ReadBytes(DbPath());
    for (const std::string& strDigest : vecOldDigests)
        EXPECT_EQ(strFile.find(strDigest), std::string::npos) << "compacted: no old key in the free space";
    EXPECT_EQ(DropLegacyLoginCaches(kLogin, kPassword), 0) << "nothing left to do at the next start";
}

TEST_F(LoginCache, AfterEveryKindOfLoginNoDataFileHoldsThePasswordItsBase64OrItsMd5) {
    LogUtil::getInstance()->setEnable(true);  // the logs land in the data directory too
    LogUtil::getInstance()->setLevelCtrl(LEVEL_NONE);
    int nUin = 0;
    ASSERT_EQ(phpLogin(kLogin, kPassword, nUin), 0);                 // the typed password
    ASSERT_EQ(phpLogin(kLogin, MD5Hex(kPassword).c_str(), nUin), 0);  // its digest
    ASSERT_TRUE(LoginPosts(kPassword, "QORS_LOGIN_SUCCESS"));         // the school platform, cached
    ASSERT_TRUE(LoginPosts("wrong", "QORS_LOGIN_FAILED"));
    m_bInternet = false;
    ASSERT_TRUE(LoginPosts(kPassword, "QORS_LOGIN_SUCCESS"));  // offline, from the cache
    sqliteDB::Destroy();

    for (const char* pszName : {"UserData.db", "cookie_login.txt"})
        ASSERT_TRUE(fs::exists(m_strDir + pszName)) << pszName << ": the search would prove nothing";
    ASSERT_FALSE(LogUtil::getInstance()->getDirPath().empty());
    EXPECT_EQ(SecretsInDataFiles(), std::vector<std::string>());
}

TEST_F(LoginCache, TheStoreTheSessionCookieAndTheLogsAreTheUsersAlone) {
    LogUtil::getInstance()->setEnable(true);
    LogUtil::getInstance()->setLevelCtrl(LEVEL_NONE);
    ASSERT_TRUE(LoginPosts(kPassword, "QORS_LOGIN_SUCCESS"));
    int nUin = 0;
    ASSERT_EQ(phpLogin(kLogin, kPassword, nUin), 0);  // the jar written again keeps its mode
    LogUtil::getInstance()->writeLog(LEVEL_INFO, "test", "a line");
    const std::string strLogDir = LogUtil::getInstance()->getDirPath();
    struct Case {
        std::string strPath;
        unsigned nMode;
    };
    for (const Case& c : {Case{DbPath(), 0600}, Case{m_strDir + "cookie_login.txt", 0600},
                          Case{strLogDir.substr(0, strLogDir.size() - 1), 0700},
                          Case{LogUtil::getInstance()->getFilePath(), 0600}})
        EXPECT_EQ(ModeOf(c.strPath), c.nMode) << c.strPath;

    // Files an earlier version made readable by all are narrowed when next used.
    sqliteDB::Destroy();
    LogUtil::Destroy();
    chmod(DbPath().c_str(), 0644);
    chmod(strLogDir.c_str(), 0755);
    chmod(phpCookiePath().c_str(), 0644);
    ASSERT_TRUE(LoginPosts(kPassword, "QORS_LOGIN_SUCCESS"));
    LogUtil::getInstance()->setEnable(true);
    LogUtil::getInstance()->writeLog(LEVEL_INFO, "test", "another line");
    EXPECT_EQ(ModeOf(DbPath()), 0600u);
    EXPECT_EQ(ModeOf(phpCookiePath()), 0600u);
    EXPECT_EQ(ModeOf(strLogDir.substr(0, strLogDir.size() - 1)), 0700u);

    // The request queue's jar is the same file, made just as private.
    fs::remove(phpCookiePath());
    xnPostUrl queue;
    queue.Add(XNPOST_FORM, Server().ApiBase() + "login?loginname=teacher01&password=qor2024", "",
              XNPOST_COOKIES_STORE, "", nullptr, nullptr, nullptr);
    queue.Start();
    ASSERT_TRUE(nettest::StepFramesUntil(*m_pBackend, [&queue] {
        queue.Update();
        return queue.isStop();
    }, 10.0));
    ASSERT_TRUE(fs::exists(phpCookiePath()));
    EXPECT_EQ(ModeOf(phpCookiePath()), 0600u);
}

}  // namespace
}  // namespace apitest
