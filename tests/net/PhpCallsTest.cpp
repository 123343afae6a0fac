// The blocking calls against the stand-in's PHP endpoints: the account login
// and its signature as the server checks it, logout, server time and type,
// cookies, and the request function's own rules (GET or POST, time-outs,
// reply cap, TLS trust).

#include <fstream>

#include "ApiTestFixture.h"
#include "engine/base/Clock.h"
#include "net/Md5.h"

namespace apitest {
namespace {

using PhpLogin = ApiTest;

// The php functions are called here and block until they have a result, so a test arranges the
// server with SetFault or SetConfig, makes the call, checks the return value, and may then use
// OnlyRequest to see what arrived. For phpLogin, 0 means logged in with the uin filled in, 1 means
// no usable reply, 2 means refused and 3 means the account may not log in; the number readers
// return -1 on failure. A successful login writes a cookie file that later calls send, so the
// cookie tests must log in first.
const char* const kDemoPassword = "qor2024";
// Must stay the lowercase hex MD5 of kDemoPassword. One login case passes it in place of the typed
// password and expects the same account.
const char* const kDemoPasswordMd5 = "95902aaafc1ab7fb266f1aec8d6bd29e";

TEST(PhpMd5, DigestsAreLowercaseHex) {
    struct Case {
        const char* pszText;
        const char* pszDigest;
    };
    // The third pair ties the two constants together, so changing one without the other fails here
    // and not only as a puzzling login result.
    for (const Case& c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                          Case{"abc", "9098b617171e5464c43a69093fed6963"}, Case{kDemoPassword, kDemoPasswordMd5}})
        EXPECT_EQ(MD5Hex(c.pszText), c.pszDigest) << c.pszText;
}

struct LoginCase {
    const char* pszName;
    const char* pszLogin;
    const char* pszPassword;
    int nResult;
    int nUin;  // after the call; -1 untouched
};

void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.pszName; }

class PhpLoginAccounts : public ApiTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(PhpLoginAccounts, AnswerByTheServersCode) {
    const LoginCase& c = GetParam();
    // No account in the table has the uin -1, so finding it afterwards proves that a failed login
    // left the argument alone.
    int nUin = -1;
    EXPECT_EQ(phpLogin(c.pszLogin, c.pszPassword, nUin), c.nResult);
    EXPECT_EQ(nUin, c.nUin);
}

// A password may be given as typed or as its MD5 digest, and both lead to uin 7. A wrong password
// and an unknown account give the same 2, so callers cannot tell them apart, while a suspended
// account gets 3. The case with &, = and + in its texts expects the server's refusal, 2, and not
// the 1 of an unusable reply.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhpLoginAccounts,
    ::testing::Values(LoginCase{"TypedPassword", "teacher01", kDemoPassword, 0, 7},
                      LoginCase{"DigestOfThePassword", "teacher01", kDemoPasswordMd5, 0, 7},
                      LoginCase{"OtherTeacher", "Teacher02", kDemoPassword, 0, 8},
                      LoginCase{"WrongPassword", "teacher01", "qor2025", 2, -1},
                      LoginCase{"UnknownAccount", "nobody", kDemoPassword, 2, -1},
                      LoginCase{"MayNotLogIn", "suspended01", kDemoPassword, 3, -1},
                      LoginCase{"TextsThatNeedEscaping", "a&b=c+d", "p w&x=1", 2, -1}),
    [](const auto& info) { return std::string(info.param.pszName); });

// The three fields are Base64 texts in the order login, password, sign. The signature encodes the
// 32 hex characters of the digest and not its 16 raw bytes, hence 44 characters and not 24. The
// key takes part in the digest but is never a field of its own.
TEST_F(PhpLogin, SendsTheSignedBodyAndNeverTheKeyOrThePassword) {
    int nUin = 0;
    ASSERT_EQ(phpLogin("teacher01", kDemoPassword, nUin), 0);
    Json::Value request = OnlyRequest("/qorpublic/velumix/login.php");
    EXPECT_EQ(request["method"].asString(), "POST");
    // Base64 of the MD5 of "login=teacher01&password=qor2024&key=qtdemo-api-key-0019", worked out apart.
    EXPECT_EQ(Form(request), (Fields{
                                 {"login", "dGVhY2hlcjAx"},
                                 {"password", "cW9yMjAyNA=="},
                                 {"sign", "ZmMxZGE0ZjljZGZiMjhiYzE5N2NjN2FjNzlkNDY0Yzc="}}));
    const std::string strBody = request["body"].asString();
    EXPECT_EQ(strBody.find(kDemoPassword), std::string::npos);
    EXPECT_EQ(strBody.find(PHP_KEY), std::string::npos);
    // Form has already undone the percent-encoding, so the escaped padding can be seen only in the
    // raw body. The closing & shows that the value ends right after the two = signs.
    EXPECT_NE(strBody.find("password=cW9yMjAyNA%3D%3D&"), std::string::npos) << "padding percent-encoded";
}

TEST_F(PhpLogin, ATamperedSignatureIsRefusedByTheServer) {
    // The address stays the same and only the key changes, so the server works out another digest
    // than the one sent.
    phpSetBasicParamstr(PHP_URL_IP.c_str(), "qtdemo-api-key-0020");
    int nUin = -1;
    EXPECT_EQ(phpLogin("teacher01", kDemoPassword, nUin), 2);
    EXPECT_EQ(nUin, -1);
    Json::Value request = OnlyRequest("/qorpublic/velumix/login.php");
    // The refusal travels in the JSON code; the HTTP status is still 200, so the status says
    // nothing about the login.
    EXPECT_EQ(request["status"].asInt(), 200);
}

// Base64 turns each 3000-character text into 4000 characters, all of which must arrive uncut. The
// result 2 means that the server received the request and refused it; 1 would point to a failed
// exchange.
TEST_F(PhpLogin, ALongLoginAndPasswordNeedNoFixedBuffer) {
    const std::string strLogin(3000, 'l');
    const std::string strPassword(3000, 'p');
    int nUin = -1;
    EXPECT_EQ(phpLogin(strLogin.c_str(), strPassword.c_str(), nUin), 2);
    Fields form = Form(OnlyRequest("/qorpublic/velumix/login.php"));
    ASSERT_EQ(form.size(), 3u);
    EXPECT_EQ(form[0].second, base64_encode(strLogin));
    EXPECT_EQ(form[1].second, base64_encode(strPassword));
}

struct ReplyCase {
    const char* pszName;
    // Only the inner members of a JSON object, without braces; the test puts the path in front and
    // closes the object.
    const char* pszFault;  // on login.php
    int nResult;
    int nUin;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.pszName; }

class PhpLoginReplies : public ApiTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PhpLoginReplies, AreReadSafely) {
    const ReplyCase& c = GetParam();
    // For ResetConnection the joined text is
    // {"path":"/qorpublic/velumix/login.php","mode":"reset"}. The fault has to be in place before
    // phpLogin runs.
    ASSERT_TRUE(Server().SetFault(std::string(R"({"path":"/qorpublic/velumix/login.php",)") + c.pszFault + "}"));
    int nUin = -1;
    EXPECT_EQ(phpLogin("teacher01", kDemoPassword, nUin), c.nResult);
    EXPECT_EQ(nUin, c.nUin);
}

// A missing code counts as 0, but success also needs a numeric uin: without one, or with "44" as
// text, the result is 1 and nUin stays untouched. A code sent as text is not converted and ends as
// 2, like any other unknown code. Code 4 maps to 3, even under HTTP status 500, because the body
// is read whatever the status. Replies that are not a JSON object, or that break off, give 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhpLoginReplies,
    ::testing::Values(
        ReplyCase{"CodeFour", R"("mode":"body","body":{"code":4})", 3, -1},
        ReplyCase{"CodeZeroWithUin", R"("mode":"body","body":{"code":0,"uin":42})", 0, 42},
        ReplyCase{"NoCodeReadsAsZero", R"("mode":"body","body":{"uin":43})", 0, 43},
        ReplyCase{"CodeZeroWithoutUin", R"("mode":"body","body":{"code":0})", 1, -1},
        ReplyCase{"UinAsText", R"("mode":"body","body":{"code":0,"uin":"44"})", 1, -1},
        ReplyCase{"CodeAsText", R"("mode":"body","body":{"code":"0","uin":45})", 2, -1},
        ReplyCase{"OtherCode", R"("mode":"body","body":{"code":1})", 2, -1},
        ReplyCase{"AnArray", R"("mode":"body","body":[0])", 1, -1},
        ReplyCase{"HtmlPage", R"("mode":"html","status":200)", 1, -1},
        ReplyCase{"DeeplyNested", R"("mode":"body","body":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]")",
                  1, -1},
        ReplyCase{"ResetConnection", R"("mode":"reset")", 1, -1},
        ReplyCase{"CutShort", R"("mode":"truncate")", 1, -1},
        ReplyCase{"GzipThatDoesNotInflate", R"("mode":"gzip_corrupt")", 1, -1},
        ReplyCase{"Status500WithJson", R"("mode":"json500","body":{"code":4})", 3, -1}),
    [](const auto& info) { return std::string(info.param.pszName); });

// ---- cookies

using PhpCookies = ApiTest;

TEST_F(PhpCookies, TheLoginStoresTheSessionAndTheOtherCallsSendIt) {
    int nUin = 0;
    ASSERT_EQ(phpLogin("teacher01", kDemoPassword, nUin), 0);
    std::ifstream file(phpCookiePath());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string strFile((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(strFile.find("QTSESSION"), std::string::npos) << phpCookiePath();
    EXPECT_EQ(phpCookiePath(), m_strDir + "cookie_login.txt");

    EXPECT_GT(phpGetTime(), 0);
    EXPECT_GE(phpGetSvrThpe(), 0);
    // Logout goes last so that the two calls before it run while the session is still open.
    phpLogout();
    for (const char* pszPath : {"/qorpublic/velumix/gettime.php", "/qorpublic/velumix/getservertype.php",
                                "/qorpublic/velumix/logout.php"}) {
        Json::Value request = OnlyRequest(pszPath);
        EXPECT_EQ(request["method"].asString(), "GET") << pszPath;
        EXPECT_NE(request["cookie"].asString().find("QTSESSION="), std::string::npos) << pszPath;
        // The server resolved the cookie to uin 7, the teacher who logged in, so the cookie is
        // valid and not merely present.
        EXPECT_EQ(request["session_user"].asInt(), 7) << pszPath;
    }
    EXPECT_TRUE(OnlyRequest("/qorpublic/velumix/login.php")["cookie"].isNull()) << "the login sends none";
}

// Network and the blocking functions must share one session: phpLogin obtains the cookie, and the
// asynchronous request is recognised as uin 7 without a login of its own.
TEST_F(PhpCookies, TheAsynchronousRequestsSendTheSessionOfTheBlockingLogin) {
    int nUin = 0;
    ASSERT_EQ(phpLogin("teacher01", kDemoPassword, nUin), 0);
    Network::getInstance()->PostGetClassList(7);
    ASSERT_TRUE(WaitForPosted(1));
    EXPECT_EQ(OnlyRequest("/api/api2/getUserClassList")["session_user"].asInt(), 7);
}

// ---- server time and type

using PhpServerInfo = ApiTest;

TEST_F(PhpServerInfo, TimeIsTheServersClock) {
    ASSERT_TRUE(Server().SetConfig(Json::Value(Json::objectValue)));
    Json::Value config(Json::objectValue);
    config["time_offset"] = 1000;
    ASSERT_TRUE(Server().SetConfig(config));
    const int64_t nExpected = static_cast<int64_t>(time(nullptr)) + 1000;
    const int64_t nTime = phpGetTime();
    // The expected time is taken before the request, so five seconds of slack cover the round trip
    // and the change of second. An offset of 1000 is far outside that, so the device's own time
    // could not pass.
    EXPECT_NEAR(static_cast<double>(nTime), static_cast<double>(nExpected), 5.0);
}

TEST_F(PhpServerInfo, WithoutAConnectionTimeIsTheDevicesAndTypeIsProduction) {
    m_bInternet = false;
    // The half second shows that the fraction is dropped: 1234567890.5 is returned as 1234567890.
    engine::Clock::setManual(1234567890.5);
    EXPECT_EQ(phpGetTime(), 1234567890);
    EXPECT_EQ(phpGetSvrThpe(), 0);
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(PhpServerInfo, TypeIsTheServersAndNoAnswerIsProductionForGetServerType) {
    for (int nType : {0, 1, 2}) {
        Json::Value config(Json::objectValue);
        config["server_type"] = nType;
        ASSERT_TRUE(Server().SetConfig(config));
        EXPECT_EQ(phpGetSvrThpe(), nType);
        EXPECT_EQ(GetServerType(), nType);
    }
    // The count of 2 covers exactly the two calls below. phpGetSvrThpe reports the failure as -1,
    // while GetServerType turns it into 0, so its callers cannot tell a missing answer from
    // production.
    ASSERT_TRUE(Server().SetFault(R"({"path":"/qorpublic/velumix/getservertype.php","mode":"html","count":2})"));
    EXPECT_EQ(phpGetSvrThpe(), -1);
    EXPECT_EQ(GetServerType(), 0);
}

struct NumberCase {
    const char* pszName;
    const char* pszFault;
    // Needs 64 bits, as one case is larger than an int can hold; -1 stands for a reply without a
    // usable time.
    int64_t nTime;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.pszName; }

class PhpTimeReplies : public ApiTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(PhpTimeReplies, AreReadSafely) {
    const NumberCase& c = GetParam();
    ASSERT_TRUE(Server().SetFault(std::string(R"({"path":"/qorpublic/velumix/gettime.php",)") + c.pszFault + "}"));
    EXPECT_EQ(phpGetTime(), c.nTime);
}

// 4102444800 is above 2147483647, so a 32-bit signed value on the way would turn it into
// -192522496. As with the login, a missing code counts as 0, but a time sent as text is not
// converted and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhpTimeReplies,
    ::testing::Values(NumberCase{"NoCodeReadsAsZero", R"("mode":"body","body":{"time":123})", 123},
                      NumberCase{"SixtyFourBits", R"("mode":"body","body":{"code":0,"time":4102444800})",
                                 4102444800LL},
                      NumberCase{"OtherCode", R"("mode":"body","body":{"code":1,"time":123})", -1},
                      NumberCase{"NoTime", R"("mode":"body","body":{"code":0})", -1},
                      NumberCase{"TimeAsText", R"("mode":"body","body":{"code":0,"time":"123"})", -1},
                      NumberCase{"NotJson", R"("mode":"body","body":"time=123")", -1},
                      NumberCase{"EmptyNotFound", R"("mode":"empty404")", -1},
                      NumberCase{"Reset", R"("mode":"reset")", -1}),
    [](const auto& info) { return std::string(info.param.pszName); });

// ---- the request function itself

using PhpPostUrl = ApiTest;

TEST_F(PhpPostUrl, PostsABodyAndGetsWithoutOne) {
    // Starting with old text shows that a reply replaces the string and is not appended to it, as
    // the JSON would otherwise not parse.
    std::string strReply = "left over";
    EXPECT_TRUE(phpPostURL(Server().Url("/echo/a").c_str(), "x=1", strReply, true));
    EXPECT_EQ(Parsed(strReply)["method"].asString(), "POST");
    EXPECT_TRUE(phpPostURL(Server().Url("/echo/b").c_str(), nullptr, strReply, true));
    EXPECT_EQ(Parsed(strReply)["method"].asString(), "GET");
    // An empty body is treated like a null one and sends a GET, so the body argument alone decides
    // the method.
    EXPECT_TRUE(phpPostURL(Server().Url("/echo/c").c_str(), "", strReply, true));
    EXPECT_EQ(Parsed(strReply)["method"].asString(), "GET");
}

TEST_F(PhpPostUrl, AnyStatusCompletesButNoAnswerFails) {
    std::string strReply;
    EXPECT_TRUE(phpPostURL(Server().Url("/no/such/page").c_str(), nullptr, strReply, true));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(strReply.rfind("<html>", 0), 0u);
    ASSERT_TRUE(Server().SetFault(R"({"path":"/echo","mode":"reset"})"));
    // A failed call must clear the string, so that a caller who ignores the result does not read
    // the previous reply.
    strReply = "left over";
    EXPECT_FALSE(phpPostURL(Server().Url("/echo").c_str(), nullptr, strReply, true));
    EXPECT_EQ(strReply, "");
    EXPECT_FALSE(phpPostURL("http://127.0.0.1:1/", nullptr, strReply, true));
    EXPECT_FALSE(phpPostURL(nullptr, nullptr, strReply, true));
}

// The server stays silent for five seconds against limits of one. Taking more than 0.9 seconds
// rules out an immediate connection error, and less than 3.0 shows that the client gave up by
// itself.
TEST_F(PhpPostUrl, ASilentServerEndsAtTheTimeOut) {
    phpSetTimeouts(1, 1);
    ASSERT_TRUE(Server().SetFault(R"({"path":"/qorpublic/velumix/gettime.php","mode":"delay","seconds":5})"));
    const double dStart = nettest::RealSeconds();
    EXPECT_EQ(phpGetTime(), -1);
    const double dTook = nettest::RealSeconds() - dStart;
    EXPECT_GT(dTook, 0.9);
    EXPECT_LT(dTook, 3.0);
}

class PhpPostUrlCapped : public ApiTest {
protected:
    Json::Value ExtraSettings() const override {
        Json::Value extra(Json::objectValue);
        // The cap of 65536 bytes lies between the two replies used below, 60000 and 200000.
        extra["max_reply_bytes"] = 65536;
        return extra;
    }
};

TEST_F(PhpPostUrlCapped, AReplyPastTheCapFails) {
    std::string strReply;
    ASSERT_TRUE(Server().SetFault(R"({"path":"/echo/small","mode":"big","size":60000})"));
    EXPECT_TRUE(phpPostURL(Server().Url("/echo/small").c_str(), nullptr, strReply, true));
    EXPECT_EQ(strReply.size(), 60000u);
    ASSERT_TRUE(Server().SetFault(R"({"path":"/echo/big","mode":"big","size":200000})"));
    EXPECT_FALSE(phpPostURL(Server().Url("/echo/big").c_str(), nullptr, strReply, true));
    // An oversized reply is dropped as a whole; the part received before the limit is not handed
    // to the caller.
    EXPECT_EQ(strReply, "");
}

class PhpPostUrlTls : public ApiTest {
protected:
    // Overriding this one accessor moves the inherited set-up and the calls in the test to the
    // HTTPS server.
    nettest::StandInServer& Server() const override { return nettest::StandInServer::Https(); }
};

TEST_F(PhpPostUrlTls, TrustsTheTestAuthorityOnlyThroughTheSettings) {
    int nUin = 0;
    EXPECT_EQ(phpLogin("teacher01", kDemoPassword, nUin), 0);
    EXPECT_EQ(nUin, 7);
    EXPECT_EQ(OnlyRequest("/qorpublic/velumix/login.php")["scheme"].asString(), "https");
    EXPECT_GT(phpGetTime(), 0);

    Json::Value extra(Json::objectValue);
    extra["extra_root_certificate"] = "";
    // Only the certificate setting changes between the two halves. The same time endpoint answered
    // phpGetTime just above, so the failure below comes from certificate checking and not from an
    // unreachable server.
    ASSERT_TRUE(Server().ApplyClientSettings(extra));
    std::string strReply;
    EXPECT_FALSE(phpPostURL((PHP_URL_IP + "gettime.php").c_str(), nullptr, strReply, true));
}

}  // namespace
}  // namespace apitest
