// The login flow's rules without a screen: the account login over a login
// call that answers from a table, what a school-platform login leaves in the
// settings, what an alert of the connecting layer forgets, and when the panel
// offers the remembered name and the screen logs in by itself. The settings
// live in a real store in a scratch directory; no server, no scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "engine/base/Clock.h"
#include "net/QorSchoolObject.h"
#include "net/Reachability.h"
#include "net/ServerTime.h"
#include "screens/ScratchStoreTest.h"
#include "screens/login/LoginRules.h"

namespace uitest {
namespace {

// The fixture remembers this name and password, the tests pass them to the login, and the
// recording login call expects to receive the same two, so they must stay in step.
const char* const kName = "teacher01";
const char* const kPassword = "qor2024";
// The two numbers differ from each other and from the school user's 7, so a check on the account
// number also tells which login wrote it, or that none did.
constexpr int kEarlierUin = 42;
constexpr int kNewUin = 8;
constexpr int64_t kNow = 1717200000;

// The settings over a store of their own, with an account remembered;
// offline, so a new server clock takes the device's (stopped) clock without
// asking anybody.
class LoginRulesStoreTest : public ScratchStoreTest {
protected:
    void SetUp() override {
        // The base class sets up first and tears down last, so the settings are touched only while
        // its set-up is in force.
        ScratchStoreTest::SetUp();
        ServerTime::Destroy();
        engine::Clock::setManual(kNow);
        SetInternetProbe([] { return false; });
        GameData& data = Data();
        // These values are set in memory only. Nothing is saved here, so Stored() finds no entry
        // until the code under test saves, and the tests rely on that to tell whether it did.
        data.m_nAccountType = LOGIN_TYPE_SCHOOL;
        data.m_strAccountName = kName;
        data.m_strAccountLogin = kPassword;
        data.m_nAccountUin = kEarlierUin;
        data.m_bAccountFirst = false;
    }

    void TearDown() override {
        // The clock, the probe and the manual time outlive a single test, so each is put back
        // here. Otherwise later tests would run offline at a stopped time.
        ServerTime::Destroy();
        SetInternetProbe({});
        engine::Clock::useSystemTime();
        ScratchStoreTest::TearDown();
    }

    static GameData& Data() { return *GameData::Share(); }
};

// ---------------------------------------------------------------- the account login

// Writes down, in one list, each login call (marked once the plain account
// counts as tried) and what the connecting layer is asked to do.
class RecordingLogin : public AccountLoginOwner {
public:
    explicit RecordingLogin(std::vector<int> vecResults) : m_vecResults(std::move(vecResults)) {}

    // The returned call holds a pointer to this recorder, so the recorder must outlive the
    // AccountLogin that uses it. The tests declare the recorder first for that reason.
    AccountLoginCall Call() {
        return [this](const char* pszLogin, const char* pszPassword, int& nUin) {
            EXPECT_STREQ(pszLogin, kName);
            EXPECT_STREQ(pszPassword, kPassword);
            // The flag is read at the moment of the call. That shows it was already set when the
            // second login began, which a check after the whole run could not show.
            m_vecEvents.push_back(GameData::Share()->m_bAccountFirst ? "login, plain account tried" : "login");
            // A call beyond the end of the table answers -1 instead of reading past it. It still
            // adds an event, so a login made once too often fails the comparison of the lists.
            const int nResult = m_nCalls < m_vecResults.size() ? m_vecResults[m_nCalls] : -1;
            ++m_nCalls;
            // The number is written only on success. A refused login leaves it alone, and the
            // tests then expect the earlier 42 to remain.
            if (nResult == 0) nUin = kNewUin;
            return nResult;
        };
    }
    void OnAccountLoggedIn() override { m_vecEvents.push_back("logged in"); }
    void ShowAccountRefusal(const char* pszMessage, int nTag) override {
        m_vecEvents.push_back("alert " + std::to_string(nTag));
        // A null message becomes a visible text, because an empty m_strMessage is what the tests
        // read as no alert at all.
        m_strMessage = pszMessage ? pszMessage : "<null>";
    }

    std::vector<std::string> m_vecEvents;
    std::string m_strMessage;

private:
    std::vector<int> m_vecResults;  // the login call's answers, in order
    size_t m_nCalls = 0;
};

struct AccountCase {
    const char* pszName;
    int nType;
    // In the rows 0 means accepted, 1 unreachable, 2 a refused account and 3 an account that may
    // not log in. Answer 4 stands for one the login doesn't know: it fails without an alert.
    std::vector<int> vecResults;
    std::vector<std::string> vecEvents;
    bool bLoggedIn;
    bool bPlainTried;    // m_bAccountFirst afterwards
    // True only for accepted logins of the types other than school. An accepted school row logs in
    // too, but leaves the store without an entry.
    bool bSaved;         // the settings reached the store
    const char* pszMessageKey;  // of the alert; "" for none
};

// GoogleTest finds this by the type's namespace and prints the case's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const AccountCase& c, std::ostream* os) { *os << c.pszName; }

// The fixture already derives from a GoogleTest test class, so only the parameter interface is
// added. TestWithParam would bring in a second Test base.
class AccountLoginOrderTest : public LoginRulesStoreTest, public ::testing::WithParamInterface<AccountCase> {};

TEST_P(AccountLoginOrderTest, CallsTheLoginInOrderAndMarksThePlainAccountTriedOnlyForTheSchoolType) {
    const AccountCase& c = GetParam();
    // Replaces the school type that SetUp chose, and has to come before the login because the type
    // decides whether there is a second call and whether a success is saved.
    Data().m_nAccountType = c.nType;
    RecordingLogin recorder(c.vecResults);
    AccountLogin login(&Data(), recorder.Call(), &recorder);

    // For SchoolBothRefused the first call answers 2 and no alert appears. The flag is set, the
    // second call answers 2 as well, and only then comes alert 3; the result is false and the
    // number stays 42.
    EXPECT_EQ(login.CreateAndLogin(kName, kPassword), c.bLoggedIn);
    EXPECT_EQ(recorder.m_vecEvents, c.vecEvents);
    EXPECT_EQ(Data().m_bAccountFirst, c.bPlainTried);
    EXPECT_EQ(Data().m_nAccountUin, c.bLoggedIn ? kNewUin : kEarlierUin);
    // The row holds a key and the text is looked up here, so the test holds in whatever language
    // is loaded. An empty key expects that no message was recorded.
    EXPECT_EQ(recorder.m_strMessage, *c.pszMessageKey ? LocalText(c.pszMessageKey) : "");
    // Saved after the login call: the store has the number it gave.
    EXPECT_EQ(Stored("account_uin"), c.bSaved ? std::optional<std::string>(std::to_string(kNewUin)) : std::nullopt);
    EXPECT_EQ(Stored("account_type"),
              c.bSaved ? std::optional<std::string>(std::to_string(c.nType)) : std::nullopt);
}

// For the school type any refusal of the first call leads to a second, and only the second answer
// picks the alert. The rows {1, 3} and {3, 1} give the two calls different answers to prove it:
// {1, 3} must end in forbid_login_desc, where the first answer would have given network_error.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountLoginOrderTest,
    ::testing::Values(
        AccountCase{"SchoolPlainAccountAccepted", LOGIN_TYPE_SCHOOL, {0}, {"login", "logged in"}, true, false, false,
                    ""},
        AccountCase{"SchoolSecondLoginAccepted", LOGIN_TYPE_SCHOOL, {2, 0},
                    {"login", "login, plain account tried", "logged in"}, true, true, false, ""},
        AccountCase{"SchoolBothRefused", LOGIN_TYPE_SCHOOL, {2, 2},
                    {"login", "login, plain account tried", "alert 3"}, false, true, false, "login_acc_error"},
        AccountCase{"SchoolSecondMayNotLogIn", LOGIN_TYPE_SCHOOL, {1, 3},
                    {"login", "login, plain account tried", "alert 3"}, false, true, false, "forbid_login_desc"},
        AccountCase{"SchoolSecondUnreachable", LOGIN_TYPE_SCHOOL, {3, 1},
                    {"login", "login, plain account tried", "alert 1"}, false, true, false, "network_error"},
        AccountCase{"DigestAccepted", LOGIN_TYPE_ACCOUNT_DIGEST, {0}, {"login", "logged in"}, true, false, true, ""},
        AccountCase{"TypedAccepted", LOGIN_TYPE_ACCOUNT, {0}, {"login", "logged in"}, true, false, true, ""},
        AccountCase{"NoLoginTypeAccepted", LOGIN_TYPE_NO_LOGIN, {0}, {"login", "logged in"}, true, false, true, ""},
        AccountCase{"DigestRefused", LOGIN_TYPE_ACCOUNT_DIGEST, {2}, {"login", "alert 3"}, false, false, false,
                    "login_acc_error"},
        AccountCase{"TypedUnreachable", LOGIN_TYPE_ACCOUNT, {1}, {"login", "alert 1"}, false, false, false,
                    "network_error"},
        AccountCase{"UnknownAnswer", LOGIN_TYPE_ACCOUNT, {4}, {"login"}, false, false, false, ""}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(LoginRulesStoreTest, OneAccountLoginShowsItsRefusalOnlyWhenAsked) {
    struct Case {
        int nResult;
        bool bShowErrors;
        std::vector<std::string> vecEvents;
    };
    // Success is reported to the owner whether or not errors are shown; bShowErrors silences the
    // alert only. The answer itself is returned in both cases, so a quiet caller can still act on
    // it.
    for (const Case& c : {Case{0, true, {"login", "logged in"}}, Case{0, false, {"login", "logged in"}},
                          Case{2, true, {"login", "alert 3"}}, Case{2, false, {"login"}},
                          Case{1, false, {"login"}}}) {
        Data().m_bAccountFirst = false;
        RecordingLogin recorder({c.nResult});
        AccountLogin login(&Data(), recorder.Call(), &recorder);
        EXPECT_EQ(login.LoginAccount(kName, kPassword, c.bShowErrors), c.nResult);
        EXPECT_EQ(recorder.m_vecEvents, c.vecEvents) << c.nResult << (c.bShowErrors ? " shown" : " quiet");
        EXPECT_FALSE(Data().m_bAccountFirst) << "one login marks nothing";
    }
    EXPECT_EQ(Stored("account_uin"), std::nullopt) << "one login saves nothing";
}

// ---------------------------------------------------------------- the school-platform login

QORS_UserInfo SchoolUser() {
    // The numeric fields all have different values (grade 6, school 3, role 1, class 12), so a
    // copy that swaps two of them is caught.
    QORS_UserInfo user;
    user.m_strUserID = "7";
    user.m_strName = "陳美玲";
    user.m_nGradeIndex = 6;
    user.m_nSchoolID = 3;
    user.m_strAvatar = "http://127.0.0.1/avatars/teacher07.png";
    user.m_nRole = 1;
    user.m_nClassID = 12;
    user.m_strClassName = "六甲";
    user.m_strGroupName = "動物園校外教學";
    user.m_strSchoolName = "臺北市立星河國民小學";
    user.m_strStuNo = "S0007";
    return user;
}

// Compares the ten copied fields. The user id is not among them, as it ends up in the settings as
// the account number. A field added to the copy needs a line here and a value in SchoolUser().
void ExpectPlayerIsUser(const PlayerInfo& player, const QORS_UserInfo& user) {
    EXPECT_EQ(player.m_strName, user.m_strName);
    EXPECT_EQ(player.m_strGroupName, user.m_strGroupName);
    EXPECT_EQ(player.m_nRole, user.m_nRole);
    EXPECT_EQ(player.m_strStuNo, user.m_strStuNo);
    EXPECT_EQ(player.m_nGradeIndex, user.m_nGradeIndex);
    EXPECT_EQ(player.m_nSchoolID, user.m_nSchoolID);
    EXPECT_EQ(player.m_nClassID, user.m_nClassID);
    EXPECT_EQ(player.m_strClassName, user.m_strClassName);
    EXPECT_EQ(player.m_strSchoolName, user.m_strSchoolName);
    EXPECT_EQ(player.m_strAvatar, user.m_strAvatar);
}

TEST(SchoolUserCopy, EveryFieldOfTheSchoolUserReplacesTheLoggedInUsers) {
    PlayerInfo player;
    player.m_strName = "earlier";
    player.m_nSchoolID = 99;
    player.m_nClassID = 98;
    player.m_strAvatar = "earlier.png";
    const QORS_UserInfo user = SchoolUser();
    CopySchoolUser(player, user);
    ExpectPlayerIsUser(player, user);

    // Empty fields of the school user empty the logged-in user's too.
    CopySchoolUser(player, QORS_UserInfo());
    // The player still held the full user from the first copy, so a copy that skipped empty fields
    // would leave the old name and school behind and fail here.
    ExpectPlayerIsUser(player, QORS_UserInfo());
}

TEST_F(LoginRulesStoreTest, ASchoolLoginSavesTheEarlierNumberThenTakesTheSchoolUserAndANewClock) {
    Data().m_strAccountEmail = "earlier@school.tw";
    Data().m_PlayerInfo.m_strName = "earlier";
    // Puts an earlier clock in place, so that the offset and sync time checked at the end can tell
    // a new clock from a kept one.
    ServerTime::Create(int64_t{500});
    const QORS_UserInfo user = SchoolUser();

    TakeSchoolLogin(Data(), user);
    // The store holds 42 while memory already holds 7. The two differ after a school login until
    // the settings are saved again.
    EXPECT_EQ(Stored("account_uin"), std::to_string(kEarlierUin)) << "saved before the user's number is set";
    // An empty text, not a missing entry: the email is written to the store as empty.
    EXPECT_EQ(Stored("account_email"), "") << "cleared before the save";
    EXPECT_EQ(Stored("account_type"), std::to_string(LOGIN_TYPE_SCHOOL));
    EXPECT_EQ(Stored("account_name"), kName);
    EXPECT_EQ(Data().m_strAccountEmail, "");
    EXPECT_EQ(Data().m_nAccountUin, 7);
    ExpectPlayerIsUser(Data().m_PlayerInfo, user);
    // An assertion that stops the test, since the next lines dereference the pointer.
    ASSERT_NE(ServerTime::Share(), nullptr);
    EXPECT_EQ(ServerTime::Share()->GetOffset(), 0) << "a new clock, not the earlier one";
    EXPECT_EQ(ServerTime::Share()->GetSyncTime(), kNow);
}

TEST_F(LoginRulesStoreTest, TheSchoolUsersNumberComesFromItsUserIdText) {
    struct Case {
        const char* pszUserId;
        int nUin;
    };
    for (const Case& c : {Case{"7", 7}, Case{"1024", 1024}, Case{"", 0}, Case{"abc", 0}}) {
        QORS_UserInfo user = SchoolUser();
        user.m_strUserID = c.pszUserId;
        // Set back before each case. The last two both expect 0, so without this "abc" would pass
        // on the 0 left by the empty id even if nothing were written.
        Data().m_nAccountUin = kEarlierUin;
        TakeSchoolLogin(Data(), user);
        EXPECT_EQ(Data().m_nAccountUin, c.nUin) << c.pszUserId;
    }
}

// ---------------------------------------------------------------- an alert of the connecting layer

TEST_F(LoginRulesStoreTest, ConfirmingAConnectAlertForgetsTheLoginTypeInMemoryOnly) {
    for (int nType : {LOGIN_TYPE_ACCOUNT, LOGIN_TYPE_ACCOUNT_DIGEST, LOGIN_TYPE_NO_LOGIN, LOGIN_TYPE_NO_NAME,
                      LOGIN_TYPE_SCHOOL}) {
        Data().m_nAccountType = nType;
        // Saving first gives the store the type under test, so the later check can tell that the
        // confirmation changed memory without saving. A SaveSetting after it would write
        // LOGIN_TYPE_NONE over the stored type.
        Data().SaveSetting();
        ConfirmConnectAlert(Data());
        EXPECT_EQ(Data().m_nAccountType, LOGIN_TYPE_NONE) << nType;
        EXPECT_EQ(Stored("account_type"), std::to_string(nType)) << "the store keeps it";
        EXPECT_EQ(Data().m_strAccountName, kName) << "nothing else is forgotten";
        EXPECT_EQ(Data().m_strAccountLogin, kPassword);
    }
}

// ---------------------------------------------------------------- the panel and the screen

TEST(LoginRules, ThePanelOffersTheRememberedNameUnlessThereIsNoneOrTheTypeIsFive) {
    struct Case {
        const char* pszName;
        int nType;
        bool bOffered;
    };
    // Both conditions are tried alone and together: a name with type 5, no name with type 7, and
    // neither. Type 0 still offers the name, and a single character of several bytes counts as a
    // name.
    for (const Case& c : {Case{kName, 7, true}, Case{kName, 0, true}, Case{kName, 1, true}, Case{kName, 2, true},
                          Case{kName, 3, true}, Case{kName, 5, false}, Case{"", 7, false}, Case{"", 5, false},
                          Case{"陳", 2, true}})
        EXPECT_EQ(OffersRememberedName(c.pszName, c.nType), c.bOffered) << c.pszName << " / " << c.nType;
}

TEST(LoginRules, TheScreenLogsInByItselfWithAnyRememberedTypeWhileAutoConnectIsOn) {
    // Only 0 means that no type is remembered. Type 5 logs in by itself although the panel doesn't
    // offer its name, and even -1 counts, so the rule is "not zero" rather than "greater than
    // zero".
    for (int nType : {0, 1, 2, 3, 5, 7, -1}) {
        EXPECT_EQ(StartsAutomaticLogin(nType, true), nType != 0) << nType;
        EXPECT_FALSE(StartsAutomaticLogin(nType, false)) << nType;
    }
}

}  // namespace
}  // namespace uitest
