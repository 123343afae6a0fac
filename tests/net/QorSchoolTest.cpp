// The school-platform reads and the login made of them: what the server
// receives, what is accepted and cached, the offline fallback from the cache,
// and the one notification of a login.

#include <fstream>

#include "ApiTestFixture.h"
#include "net/CacheKeys.h"

namespace apitest {
namespace {

using engine::NotificationPayload;
using QorSchoolReads = ApiTest;

// Runs the three school-platform reads against the test server, first one by one and then through
// QorSchoolObject::Login. A test sets faults on the server or switches m_bInternet off before the
// call, then checks the return code, the recorded requests, the text kept in sqliteDB and the
// notifications in m_pLog. The return codes have fixed meanings: 0 accepted, -1 readable JSON that
// is refused, 1 nothing readable, 100 offline with nothing cached. Login feeds the user id from
// the first reply into the second read, and uses the login name as the token of the third.
const char* const kPassword = "qor2024";

// The login's cache key on this test's store (LoginCacheTest checks its making).
std::string LoginKey() { return GetLoginKey("teacher01", kPassword); }

// Pins the exact key texts, since a changed key would no longer find what was stored under the old
// one. The check-in keys join the date and the ids with nothing between them: 2016-05-04 with "3"
// and "7" ends in 2016-05-0437.
TEST(QorSchoolKeys, AreThePrefixAndTheInputs) {
    struct Case {
        std::string strKey, strExpected;
    };
    for (const Case& c : {
             Case{GetUserinfoKey("7"), "userinfo_7"},
             Case{GetUserSchoolinfoKey("teacher01"), "userschoolinfo_teacher01"},
             Case{GetClassListKey("5"), "classlist_5"},
             Case{GetStuByClassKey("12"), "stulist_byclass_12"},
             Case{GetTouristByClassKey("12"), "tourist_byclass_12"},
             Case{GetTouristCheckInListKey("2016-05-04", "3", "7"), "tourist_checkin_list_2016-05-0437"},
             Case{GetTouristCheckInDetailKey("2016-05-04", "12"), "tourist_checkin_detail_2016-05-0412"},
         })
        EXPECT_EQ(c.strKey, c.strExpected);
}

// Returns the whole cookie file as text. A file that cannot be opened gives an empty string, so a
// search in it finds nothing and the caller's check fails.
std::string CookieFile() {
    std::ifstream file(phpCookiePath());
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Makes the three reads first and looks at the recorded requests afterwards, one path at a time,
// so each path must have been asked exactly as its case says.
TEST_F(QorSchoolReads, SendTheQueryInTheUrlAndAgainAsTheBody) {
    Json::Value out;
    ASSERT_EQ(phpGetQorSchoolUserInfo("teacher01", kPassword, out), 0);
    EXPECT_EQ(out["userid"].asString(), "7");
    EXPECT_NE(CookieFile().find("QTSESSION"), std::string::npos) << "the reads store the cookies received";
    ASSERT_EQ(phpGetUserInfo("7", out), 0);
    EXPECT_EQ(out["name"].asString(), "陳美玲");
    ASSERT_EQ(phpGetUserSchoolInfo("teacher01", out), 0);
    EXPECT_EQ(out["id"].asString(), "3");

    struct Case {
        const char* pszPath;
        const char* pszQuery;
    };
    for (const Case& c : {Case{"/api/api2/login", "loginname=teacher01&password=qor2024"},
                          Case{"/api/api2/getStudentById", "id=7"},
                          Case{"/api/api2/GetSchoolInfoByUserToken", "user_token=teacher01"}}) {
        Json::Value request = OnlyRequest(c.pszPath);
        EXPECT_EQ(request["method"].asString(), "POST") << c.pszPath;
        EXPECT_EQ(request["query"].asString(), c.pszQuery);
        // The body is the query again with a "?" in front, so it reads "?id=7" where the URL's
        // query is "id=7".
        EXPECT_EQ(request["body"].asString(), std::string("?") + c.pszQuery);
    }
}

// The password holds the characters that would break a query: "&" and "=" would make new fields,
// "+" would be read as a space and "#" would end the query. It is also a wrong password, hence the
// -1, but the request is still recorded.
TEST_F(QorSchoolReads, EscapeTheirValuesSoEachStaysOneField) {
    Json::Value out;
    EXPECT_EQ(phpGetQorSchoolUserInfo("teacher01", "a&b=c+d #", out), -1);
    Json::Value request = OnlyRequest("/api/api2/login");
    // Worked out, "&" becomes %26, "=" %3D, "+" %2B, the space %20 and "#" %23, while letters stay
    // as they are.
    EXPECT_EQ(request["query"].asString(), "loginname=teacher01&password=a%26b%3Dc%2Bd%20%23");
    // Decoding the request must give back two fields with the password whole, not a third field
    // "b".
    EXPECT_EQ(Form(request), (Fields{{"loginname", "teacher01"}, {"password", "a&b=c+d #"}}));
}

TEST_F(QorSchoolReads, KeepWhatIsAcceptedUnderTheirKeys) {
    Json::Value out;
    ASSERT_EQ(phpGetQorSchoolUserInfo("teacher01", kPassword, out), 0);
    ASSERT_EQ(phpGetUserInfo("7", out), 0);
    ASSERT_EQ(phpGetUserSchoolInfo("teacher01", out), 0);
    struct Case {
        std::string strKey;
        const char* pszMember;
        const char* pszValue;
    };
    // Two of the keys are written out here instead of being built with the key functions, so a
    // read that used another key would be noticed.
    for (const Case& c : {Case{LoginKey(), "userid", "7"}, Case{"userinfo_7", "name", "陳美玲"},
                          Case{"userschoolinfo_teacher01", "school_name", "臺北市立星河國民小學"}}) {
        // The stored text is parsed and one member compared, which leaves its formatting free to
        // change.
        Json::Value cached = Parsed(sqliteDB::Share()->getStringForKey(c.strKey.c_str()));
        EXPECT_EQ(cached[c.pszMember].asString(), c.pszValue) << c.strKey;
    }
}

// One reply to one read. pszFault holds only the inner members of the fault's JSON, since the test
// adds the path and the braces; an empty text leaves the server's normal answer in place.
struct ReadCase {
    const char* pszName;
    const char* pszPath;
    const char* pszFault;
    int nResult;
};

// googletest finds this through the argument's namespace and prints the case's name in place of
// the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.pszName; }

class QorSchoolReadReplies : public ApiTest, public ::testing::WithParamInterface<ReadCase> {};

// Picks the read that belongs to a path. Whatever is not one of the two named paths goes to the
// school read, so a new path needs its own branch here and in KeyOf.
int RunRead(const char* pszPath, Json::Value& out) {
    const std::string strPath = pszPath;
    if (strPath == "/api/api2/login") return phpGetQorSchoolUserInfo("teacher01", kPassword, out);
    if (strPath == "/api/api2/getStudentById") return phpGetUserInfo("7", out);
    return phpGetUserSchoolInfo("teacher01", out);
}

// Gives the key under which RunRead's call for the same path stores its reply; the inputs
// "teacher01", "7" and kPassword must match the ones used there.
std::string KeyOf(const char* pszPath) {
    const std::string strPath = pszPath;
    if (strPath == "/api/api2/login") return LoginKey();
    if (strPath == "/api/api2/getStudentById") return "userinfo_7";
    return "userschoolinfo_teacher01";
}

// Runs one case and ties three outcomes together: only a result of 0 replaces out and leaves
// something in the cache.
TEST_P(QorSchoolReadReplies, AreJudgedByTheirAcceptanceTest) {
    const ReadCase& c = GetParam();
    if (*c.pszFault) {
        // Completes the fault to a full object, for example
        // {"path":"/api/api2/login","mode":"reset"}.
        ASSERT_TRUE(Server().SetFault(std::string("{\"path\":\"") + c.pszPath + "\"," + c.pszFault + "}"));
    }
    Json::Value out(Json::objectValue);
    // This member is a marker. An accepted reply replaces the whole value and the marker goes with
    // it, while a refused or unreadable one must leave it standing.
    out["before"] = 1;
    EXPECT_EQ(RunRead(c.pszPath, out), c.nResult);
    const bool bKept = c.nResult == 0;
    EXPECT_EQ(out.isMember("before"), !bKept) << "out is replaced only when accepted";
    // A missing key reads as an empty string, so this also shows that a rejected reply was not
    // stored.
    EXPECT_EQ(!sqliteDB::Share()->getStringForKey(KeyOf(c.pszPath).c_str()).empty(), bKept);
}

// The body decides and not the HTTP status: a 500 that carries success true is accepted. The type
// counts too, as success given as the text "true" is refused with -1. Cut-off JSON and arrays
// nested too deep give 1, the same as no answer. The lambda turns pszName into part of the test's
// name, so the names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, QorSchoolReadReplies,
    ::testing::Values(
        ReadCase{"LoginAccepted", "/api/api2/login", "", 0},
        ReadCase{"LoginRefused", "/api/api2/login", R"("mode":"body","body":{"success":false,"error":"no"})", -1},
        ReadCase{"LoginSuccessAsText", "/api/api2/login", R"("mode":"body","body":{"success":"true"})", -1},
        ReadCase{"LoginArray", "/api/api2/login", R"("mode":"body","body":[true])", -1},
        ReadCase{"LoginNotJson", "/api/api2/login", R"("mode":"html","status":200)", 1},
        ReadCase{"LoginNoAnswer", "/api/api2/login", R"("mode":"reset")", 1},
        ReadCase{"LoginStatus500WithJson", "/api/api2/login", R"("mode":"json500","body":{"success":true})", 0},
        ReadCase{"UserAccepted", "/api/api2/getStudentById", "", 0},
        ReadCase{"UserWithoutName", "/api/api2/getStudentById", R"("mode":"body","body":{"id":"7"})", -1},
        ReadCase{"UserCutShort", "/api/api2/getStudentById", R"("mode":"truncate")", 1},
        ReadCase{"SchoolAccepted", "/api/api2/GetSchoolInfoByUserToken", "", 0},
        ReadCase{"SchoolWithoutId", "/api/api2/GetSchoolInfoByUserToken",
                 R"("mode":"body","body":{"school_name":"x"})", -1},
        ReadCase{"SchoolTooDeep", "/api/api2/GetSchoolInfoByUserToken",
                 R"("mode":"body","body":"{\"id\":[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]}")", 1}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(QorSchoolReads, OfflineAnswerFromTheCacheOr100) {
    m_bInternet = false;
    Json::Value out;
    EXPECT_EQ(phpGetQorSchoolUserInfo("teacher01", kPassword, out), 100);
    EXPECT_EQ(phpGetUserInfo("7", out), 100);
    EXPECT_EQ(phpGetUserSchoolInfo("teacher01", out), 100);

    // The user id 77 differs from the server's 7, so finding it in out proves that the answer came
    // from the cache.
    sqliteDB::Share()->setStringForKey(LoginKey().c_str(), "{\"success\":true,\"userid\":\"77\"}");
    // Cached text passes the same judgement as a reply: this user has no name and gives -1, and
    // the text that is not JSON gives 1.
    sqliteDB::Share()->setStringForKey("userinfo_7", "{\"id\":\"7\"}");
    sqliteDB::Share()->setStringForKey("userschoolinfo_teacher01", "not json");
    EXPECT_EQ(phpGetQorSchoolUserInfo("teacher01", kPassword, out), 0);
    EXPECT_EQ(out["userid"].asString(), "77");
    EXPECT_EQ(phpGetQorSchoolUserInfo("teacher01", "other", out), 100) << "another password, another key";
    EXPECT_EQ(phpGetUserInfo("7", out), -1);
    EXPECT_EQ(phpGetUserSchoolInfo("teacher01", out), 1);
    EXPECT_EQ(RequestCount(), 0u);
}

// ---- the login

class QorSchoolLogin : public ApiTest {
protected:
    // Checks one success notification and the user behind it. The payload is the shared object
    // itself, so the fields are read from Share().
    void ExpectLoggedIn(const Posted& posted) {
        EXPECT_EQ(posted.strName, "QORS_LOGIN_SUCCESS");
        EXPECT_EQ(posted.eKind, NotificationPayload::Kind::Object);
        EXPECT_EQ(posted.pObject, QorSchoolObject::Share());
        const QORS_UserInfo& info = QorSchoolObject::Share()->m_UserInfo;
        EXPECT_EQ(info.m_strUserID, "7");
        EXPECT_EQ(info.m_nRole, 1);
        EXPECT_EQ(info.m_strName, "陳美玲");
        EXPECT_EQ(info.m_strAvatar, Server().Url("/avatars/teacher07.png"));
        EXPECT_EQ(info.m_nSchoolID, 3);
        EXPECT_EQ(info.m_strSchoolName, "臺北市立星河國民小學");
        // The login's replies do not fill the class, group and student number, so these must stand
        // at zero or empty even if the object held other values before.
        EXPECT_EQ(info.m_nGradeIndex, 0);
        EXPECT_EQ(info.m_nClassID, 0);
        EXPECT_EQ(info.m_strClassName, "");
        EXPECT_EQ(info.m_strGroupName, "");
        EXPECT_EQ(info.m_strStuNo, "");
    }

    // Expects the failure to be the only notification so far, so call it before any further login.
    // The default text is the string's key, which is what comes out while no string table supplies
    // a translation.
    void ExpectFailedOnce(const char* pszText = "qorschool_login_error4") {
        // ASSERT leaves this helper when the count is wrong, which keeps the access to the first
        // entry below from running on an empty log.
        ASSERT_EQ(m_pLog->Count(), 1u);
        const Posted& posted = m_pLog->All()[0];
        EXPECT_EQ(posted.strName, "QORS_LOGIN_FAILED");
        EXPECT_EQ(posted.eKind, NotificationPayload::Kind::Text);
        EXPECT_EQ(posted.strText, pszText);
        EXPECT_EQ(QorSchoolObject::Share()->m_strError, pszText);
    }
};

TEST_F(QorSchoolLogin, PostsItsObjectOnceWithTheUserFilledIn) {
    QorSchoolObject* pObject = QorSchoolObject::Create();
    EXPECT_EQ(QorSchoolObject::Share(), pObject);
    pObject->m_UserInfo.m_nClassID = 99;  // left from an earlier login
    pObject->Login("teacher01", kPassword);
    ASSERT_EQ(m_pLog->Count(), 1u);
    ExpectLoggedIn(m_pLog->All()[0]);
    // The order matters as well as the number: the second request needs the user id 7 from the
    // first reply.
    Json::Value requests = Server().Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0u]["path"].asString(), "/api/api2/login");
    EXPECT_EQ(requests[1u]["query"].asString(), "id=7");
    EXPECT_EQ(requests[2u]["query"].asString(), "user_token=teacher01") << "the login name is the token";
}

// A platform that sends the user id, role and school id as numbers names the
// same user and school as one that sends their texts.
TEST_F(QorSchoolLogin, NumbersWhereTextsBelongReadAsTheirText) {
    // Only the login and school replies are replaced. The id 7 sent as a number must still ask for
    // "id=7", or the student read would not find the name that ExpectLoggedIn checks.
    ASSERT_TRUE(Server().SetFault(
        R"({"path":"/api/api2/login","mode":"body","body":{"success":true,"userid":7,"role":1}})"));
    ASSERT_TRUE(Server().SetFault(
        R"({"path":"/api/api2/GetSchoolInfoByUserToken","mode":"body","body":{"id":3,"school_name":"臺北市立星河國民小學"}})"));
    QorSchoolObject::Share()->Login("teacher01", kPassword);
    ASSERT_EQ(m_pLog->Count(), 1u);
    ExpectLoggedIn(m_pLog->All()[0]);
}

// One way for a login to fail. Here pszFault is a complete fault object with its own path, unlike
// the one in ReadCase.
struct FailCase {
    const char* pszName;
    const char* pszLogin;
    const char* pszPassword;
    const char* pszFault;  // "" for none
    size_t nRequests;      // the steps after a failure are not run
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.pszName; }

class QorSchoolLoginFailures : public QorSchoolLogin, public ::testing::WithParamInterface<FailCase> {};

// Whichever step fails, the outcome is one notification with the same text; the request count
// shows how far the login got.
TEST_P(QorSchoolLoginFailures, PostOneFailureAndStop) {
    const FailCase& c = GetParam();
    if (*c.pszFault) {
        ASSERT_TRUE(Server().SetFault(c.pszFault));
    }
    QorSchoolObject::Share()->Login(c.pszLogin, c.pszPassword);
    ExpectFailedOnce();
    EXPECT_EQ(RequestCount(), c.nRequests);
}

// The counts follow the failing step: 1 when the login itself is refused or unanswered, 2 when the
// student reply has no name, 3 when the school reply is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, QorSchoolLoginFailures,
    ::testing::Values(
        FailCase{"WrongPassword", "teacher01", "wrong", "", 1},
        FailCase{"Suspended", "suspended01", kPassword, "", 1},
        FailCase{"NoAnswer", "teacher01", kPassword, R"({"path":"/api/api2/login","mode":"reset"})", 1},
        FailCase{"UnknownUser", "teacher01", kPassword,
                 R"({"path":"/api/api2/getStudentById","mode":"body","body":{"id":"7"}})", 2},
        FailCase{"UnknownSchool", "teacher01", kPassword,
                 R"({"path":"/api/api2/GetSchoolInfoByUserToken","mode":"html","status":500})", 3}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(QorSchoolLogin, TheFailureTextIsLocalized) {
    const std::string strTable = m_strDir + "StringTC.txt";
    // The temporary stream closes at the end of this statement, so the line is on disk before
    // Create reads the table.
    std::ofstream(strTable) << "qorschool_login_error4=\"登入失敗，請再試一次\"\n";
    ASSERT_TRUE(LocalizedString::Create(0, strTable));
    QorSchoolObject::Share()->Login("teacher01", "wrong");
    ExpectFailedOnce("登入失敗，請再試一次");
}

TEST_F(QorSchoolLogin, OfflineSucceedsFromAnEarlierLoginWithTheSameNameAndPassword) {
    QorSchoolObject::Share()->Login("teacher01", kPassword);
    ASSERT_EQ(m_pLog->Count(), 1u);
    // Clears the three requests of the online login, so that the count of 0 at the end speaks for
    // the offline login alone.
    ASSERT_TRUE(Server().Reset());
    // Drops the object with its filled-in user, so the second login has to fill a new one from the
    // cached replies.
    QorSchoolObject::Destroy();
    m_bInternet = false;

    QorSchoolObject::Share()->Login("teacher01", kPassword);
    ASSERT_EQ(m_pLog->Count(), 2u);
    ExpectLoggedIn(m_pLog->All()[1]);
    EXPECT_EQ(RequestCount(), 0u);
}

// Three logins in a row: offline with an empty cache, online to fill it, then offline with a
// password that leads to another key. Only the middle one may succeed.
TEST_F(QorSchoolLogin, OfflineFailsWithAnotherPasswordOrNothingCached) {
    m_bInternet = false;
    QorSchoolObject::Share()->Login("teacher01", kPassword);
    ExpectFailedOnce();
    m_bInternet = true;
    QorSchoolObject::Share()->Login("teacher01", kPassword);
    m_bInternet = false;
    QorSchoolObject::Share()->Login("teacher01", "qor2025");
    ASSERT_EQ(m_pLog->Count(), 3u);
    EXPECT_EQ(m_pLog->Names(),
              (std::vector<std::string>{"QORS_LOGIN_FAILED", "QORS_LOGIN_SUCCESS", "QORS_LOGIN_FAILED"}));
}

}  // namespace
}  // namespace apitest
