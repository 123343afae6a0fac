// Settings and the account in the store, wired to the platform bridge as
// start-up wires them. These tests run without a JVM, so the platform key
// store is not available; the password's round trip through a real key store
// is in tests/core_keystore.

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/Utils.h"

namespace coretest {
namespace {

// The wiring has to come after CoreTest::SetUp, because that resets the secret protector, the log
// directory source and the bridge's log sink to null.
class GameDataTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WirePlatformIntoCore();
    }
};

// The failure tests below depend on this order: account_login is the seventh key and account_email
// the ninth, so a save stopped at either one has already passed several others.
const std::vector<std::string> kSaveOrder = {
    "mus_on",       "sfx_on",        "qrl_on",       "deltaTime",   "account_first", "account_name",
    "account_login", "account_flag", "account_email", "account_type", "account_uin",  "language",
};

// Every persisted field away from its default, so a key that is not read
// back shows.
void FillSettings(GameData& data) {
    data.m_bMusOn = false;
    data.m_bSfxOn = false;
    data.m_bQrlOn = true;
    data.m_nDeltaTime = -30;
    data.m_bAccountFirst = false;
    // The quotes and the semicolon would break a statement that pasted the value into its SQL
    // text, and the last character takes more than one byte in UTF-8.
    data.m_strAccountName = "teacher's \"name\"; 王";
    data.m_strAccountLogin = "pa55word";
    data.m_bAccountFlag = false;
    data.m_strAccountEmail = "t@example.org";
    data.m_nAccountType = 7;
    data.m_nAccountUin = 123456;
    data.m_nLanguage = 1;
}

// These are the values before anything is loaded. The two account flags start false here, while
// loading from an empty store turns both on, as the next test shows.
TEST_F(GameDataTest, ANewInstanceHoldsTheInitialValues) {
    GameData& data = *GameData::Share();
    EXPECT_TRUE(data.m_bSfxOn);
    EXPECT_TRUE(data.m_bMusOn);
    EXPECT_FALSE(data.m_bQrlOn);
    EXPECT_EQ(data.m_nDeltaTime, 0);
    EXPECT_EQ(data.m_nLanguage, 0);
    EXPECT_EQ(data.m_strAccountName, "");
    EXPECT_EQ(data.m_strAccountLogin, "");
    EXPECT_EQ(data.m_strAccountEmail, "");
    EXPECT_EQ(data.m_nAccountType, 0);
    EXPECT_FALSE(data.m_bAccountFlag);
    EXPECT_FALSE(data.m_bAccountFirst);
    EXPECT_EQ(data.m_nAccountUin, 0);
    EXPECT_EQ(data.m_nStage, 0);
    EXPECT_EQ(data.m_nServerType, 0);
    EXPECT_TRUE(data.m_bNetworkActive);
    EXPECT_EQ(data.m_PlayerInfo.m_strName, "");
    EXPECT_EQ(data.m_PlayerInfo.m_nSchoolID, 0);
    EXPECT_EQ(data.m_PlayerInfo.m_nClassID, 0);
    EXPECT_EQ(data.m_PlayerInfo.m_strAvatar, "");
    // Creating again while an instance exists reports success and keeps that instance, so pointers
    // obtained earlier stay valid.
    EXPECT_EQ(GameData::Create(), 1);
    EXPECT_EQ(GameData::Share(), &data);
}

TEST_F(GameDataTest, TheFirstStartLoadsTheFirstStartSettings) {
    GameData& data = *GameData::Share();
    EXPECT_EQ(data.LoadSetting(), 1);
    EXPECT_TRUE(data.m_bSfxOn);
    EXPECT_TRUE(data.m_bMusOn);
    EXPECT_EQ(data.m_nLanguage, 0);
    EXPECT_TRUE(data.m_bAccountFlag);   // keep the password
    EXPECT_TRUE(data.m_bAccountFirst);
    EXPECT_EQ(data.m_nAccountUin, 0);
    EXPECT_EQ(data.m_strAccountName, "");
    EXPECT_EQ(data.m_strAccountLogin, "");
}

// Type and user id differ from the other settings: with no stored value they keep what is in
// memory instead of falling back to a default.
TEST_F(GameDataTest, LoadingKeepsTheCurrentTypeAndUserIdWhenNoneIsStored) {
    GameData& data = *GameData::Share();
    data.m_nAccountType = 3;
    data.m_nAccountUin = 77;
    data.LoadSetting();
    EXPECT_EQ(data.m_nAccountType, 3);
    EXPECT_EQ(data.m_nAccountUin, 77);
}

TEST_F(GameDataTest, SaveWritesTheTwelveKeysInOrderInOneCommit) {
    std::vector<std::string> vecKeys;
    // The hook is told each key as it is about to be written, and its result decides whether that
    // write goes ahead. Returning true only observes the save.
    sqliteDB::SetWriteHook([&vecKeys](const char* pszKey) {
        vecKeys.push_back(pszKey);
        return true;
    });
    // The count is compared as a difference, so commits made while the store was opened do not
    // matter.
    const long nCommits = sqliteDB::Share()->GetCommitCount();
    FillSettings(*GameData::Share());
    GameData::Share()->SaveSetting();
    EXPECT_EQ(vecKeys, kSaveOrder);
    EXPECT_EQ(sqliteDB::Share()->GetCommitCount(), nCommits + 1);
}

TEST_F(GameDataTest, SettingsSurviveARestart) {
    FillSettings(*GameData::Share());
    GameData::Share()->SaveSetting();
    // Both singletons go, so the values checked below can only come from the database file. The
    // password is not among them, since it is not stored without a key store.
    GameData::Destroy();
    sqliteDB::Destroy();

    GameData& data = *GameData::Share();
    data.LoadSetting();
    EXPECT_FALSE(data.m_bMusOn);
    EXPECT_FALSE(data.m_bSfxOn);
    EXPECT_TRUE(data.m_bQrlOn);
    EXPECT_EQ(data.m_nDeltaTime, -30);
    EXPECT_FALSE(data.m_bAccountFirst);
    EXPECT_EQ(data.m_strAccountName, "teacher's \"name\"; 王");
    EXPECT_FALSE(data.m_bAccountFlag);
    EXPECT_EQ(data.m_strAccountEmail, "t@example.org");
    EXPECT_EQ(data.m_nAccountType, 7);
    EXPECT_EQ(data.m_nAccountUin, 123456);
    EXPECT_EQ(data.m_nLanguage, 1);
}

TEST_F(GameDataTest, WithoutAKeyStoreThePasswordIsNotStoredAtAll) {
    FillSettings(*GameData::Share());
    GameData::Share()->m_strAccountLogin = "s3cret-Passw0rd";
    GameData::Share()->SaveSetting();
    // The optional holds a value, and that value is empty: the key is written, but with no text in
    // it.
    EXPECT_EQ(RawValue(DbPath(), "account_login"), std::optional<std::string>(""));
    // Neither the password nor any Base64 of it is anywhere in the file.
    sqliteDB::Destroy();
    const std::string strFile = ReadText(DbPath());
    EXPECT_EQ(strFile.find("s3cret-Passw0rd"), std::string::npos);
    EXPECT_EQ(strFile.find(base64_encode(std::string("s3cret-Passw0rd"))), std::string::npos);
    GameData::Destroy();
    GameData::Share()->LoadSetting();
    EXPECT_EQ(GameData::Share()->m_strAccountLogin, "");
}

TEST_F(GameDataTest, WithNoKeyStoreInstalledThePasswordIsNotStoredOrRecovered) {
    // This undoes the part of the fixture's wiring that protects the password. The test above has
    // a protector that cannot work, this one has none at all, and both must end with an empty
    // stored value.
    GameData::SetSecretProtector(nullptr, nullptr);
    FillSettings(*GameData::Share());
    GameData::Share()->SaveSetting();
    EXPECT_EQ(RawValue(DbPath(), "account_login"), std::optional<std::string>(""));
    // Written straight into the store, past SaveSetting, so that loading meets a value in the
    // protected form.
    sqliteDB::Share()->setStringForKey("account_login", "qtks1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    GameData::Destroy();
    // A value already in memory shows that loading overwrites the password with an empty one and
    // does not merely leave it alone.
    GameData::Share()->m_strAccountLogin = "stale";
    GameData::Share()->LoadSetting();
    EXPECT_EQ(GameData::Share()->m_strAccountLogin, "");
}

TEST_F(GameDataTest, APasswordOfAnEarlierInstallationInPlainBase64IsStillRead) {
    // The byte lengths are 8, 1, 2, 10, 8 and 3, which leave remainders 2, 1, 2, 1, 2 and 0 on
    // division by three, so each way a Base64 text can end is covered. The last entry is not valid
    // UTF-8 and must come back byte for byte.
    const std::vector<std::string> kPasswords = {"pa55word", "p", "ab", "with:colon", "密碼ü", "\xfb\xff\xfe"};
    for (const std::string& strPassword : kPasswords) {
        sqliteDB::Share()->setStringForKey("account_login", base64_encode(strPassword));
        GameData::Destroy();
        GameData::Share()->LoadSetting();
        EXPECT_EQ(GameData::Share()->m_strAccountLogin, strPassword) << base64_encode(strPassword);
    }
    // The standard alphabet reads the same.
    sqliteDB::Share()->setStringForKey("account_login", "+/8=");
    GameData::Destroy();
    GameData::Share()->LoadSetting();
    EXPECT_EQ(GameData::Share()->m_strAccountLogin, "\xfb\xff");
}

TEST_F(GameDataTest, AStoredLoginThatCannotBeRecoveredGivesAnEmptyPassword) {
    // "abc=def" has its padding in the middle and "abcd===" has padding after a complete group of
    // four. The last entry consists of bytes outside the Base64 alphabet.
    const std::vector<std::string> kStored = {
        "qtks1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",  // protected form, but no key store here
        "qtks1:",
        "not base64 at all!",
        "abc=def",
        "abcd===",
        "\xff\xfe\x01",
    };
    for (const std::string& strStored : kStored) {
        sqliteDB::Share()->setStringForKey("account_login", strStored);
        GameData::Destroy();
        GameData::Share()->m_strAccountLogin = "stale";
        // An unreadable password does not make the load fail, and the other settings still get
        // their values.
        EXPECT_EQ(GameData::Share()->LoadSetting(), 1);
        EXPECT_EQ(GameData::Share()->m_strAccountLogin, "") << strStored;
        EXPECT_TRUE(GameData::Share()->m_bSfxOn);
    }
}

// The settings a previous SaveSetting left, as the next start reads them.
void ExpectPreviousSettings() {
    // Dropping both singletons forces a new connection, which is also the point where SQLite rolls
    // back an unfinished transaction it finds on disk.
    GameData::Destroy();
    sqliteDB::Destroy();
    GameData& data = *GameData::Share();
    data.LoadSetting();
    EXPECT_EQ(data.m_strAccountName, "old teacher");
    EXPECT_EQ(data.m_strAccountEmail, "old@example.org");
    EXPECT_EQ(data.m_nAccountUin, 1);
    EXPECT_EQ(data.m_nAccountType, 1);
    // SavePreviousSettings leaves these two at their initial values, while FillSettings sets them
    // to false and 1. A half-applied save would therefore show here, as mus_on is the first key
    // written.
    EXPECT_TRUE(data.m_bMusOn);
    EXPECT_EQ(data.m_nLanguage, 0);
}

// Sets only four fields and relies on a new instance for the rest, so it has to run before
// FillSettings touches the same instance.
void SavePreviousSettings() {
    GameData& data = *GameData::Share();
    data.m_strAccountName = "old teacher";
    data.m_strAccountEmail = "old@example.org";
    data.m_nAccountUin = 1;
    data.m_nAccountType = 1;
    data.SaveSetting();
}

TEST_F(GameDataTest, ASaveThatFailsBetweenKeysLeavesThePreviousSettingsWhole) {
    SavePreviousSettings();
    const long nCommits = sqliteDB::Share()->GetCommitCount();
    // The name is written, then the password's write fails.
    sqliteDB::SetWriteHook([](const char* pszKey) { return std::string(pszKey) != "account_login"; });
    FillSettings(*GameData::Share());
    GameData::Share()->SaveSetting();
    EXPECT_EQ(sqliteDB::Share()->GetCommitCount(), nCommits);
    ExpectPreviousSettings();
}

TEST_F(GameDataTest, AProcessThatDiesInTheMiddleOfASaveLeavesThePreviousSettingsWhole) {
    SavePreviousSettings();
    // An SQLite connection must not be carried across a fork, so the store is closed here and the
    // child opens its own.
    sqliteDB::Destroy();
    const pid_t nChild = fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
        // The child dies for real after half the keys are written, its journal still hot.
        sqliteDB::SetWriteHook([](const char* pszKey) {
            // Eight keys, mus_on to account_flag, come before this one. _exit runs no destructors
            // or exit handlers, so nothing in the child closes the database or rolls the
            // transaction back.
            if (std::string(pszKey) == "account_email") _exit(0);
            return true;
        });
        FillSettings(*GameData::Share());
        GameData::Share()->SaveSetting();
        _exit(1);  // not reached when the hook ran
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
    ASSERT_TRUE(WIFEXITED(nStatus));
    // Status 0 comes from the hook. Status 1 would mean that SaveSetting returned, and the rest of
    // the test would then prove nothing about a crash.
    ASSERT_EQ(WEXITSTATUS(nStatus), 0) << "the child did not reach the write it should die in";
    // The rollback journal left behind holds the old pages. The next open finds it and restores
    // them, which the call below relies on.
    EXPECT_TRUE(fs::exists(DbPath() + "-journal"));
    ExpectPreviousSettings();
}

TEST_F(GameDataTest, WithAStoreThatCannotOpenSettingsAreDefaultsAndSavingDoesNothing) {
    // The file has to be spoiled before the store is first used, because the connection is opened
    // only once per instance.
    WriteText(DbPath(), "garbage, not a database");
    FillSettings(*GameData::Share());
    GameData::Share()->SaveSetting();
    GameData::Destroy();
    GameData& data = *GameData::Share();
    data.LoadSetting();
    EXPECT_TRUE(data.m_bMusOn);
    EXPECT_TRUE(data.m_bAccountFlag);
    EXPECT_EQ(data.m_strAccountName, "");
    EXPECT_EQ(data.m_nLanguage, 0);
    // The failed open must leave the file alone and not replace it with a new database.
    EXPECT_EQ(ReadText(DbPath()), "garbage, not a database");
}

}  // namespace
}  // namespace coretest
