// The API client itself: its instance and scheduling, how replies come back
// as notifications (success, failure, empty, error pages, requests the queue
// gave up), base URLs, the online test and the logout.

#include <fstream>

#include "ApiTestFixture.h"
#include "net/PhpCalls.h"
#include "support/TestFiles.h"
#include "net/xnPostUrl.h"
#include "engine/scene/Director.h"

namespace apitest {
namespace {

using NetworkClient = ApiTest;
using engine::NotificationPayload;

// getInstance() only looks the client up and gives null once Destroy() has run, while Create()
// hands back the live instance or makes a fresh one. The fixture has already made a client, so the
// first Create() must return that same pointer. The one made after Destroy() reports itself
// stopped before anything is asked of it.
TEST_F(NetworkClient, CreateMakesOneInstanceAndDestroyForgetsIt) {
    Network* pFirst = Network::getInstance();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(Network::Create(), pFirst);
    EXPECT_NE(pFirst->GetPostUrl(), nullptr);
    Network::Destroy();
    EXPECT_EQ(Network::getInstance(), nullptr);
    EXPECT_TRUE(Network::Create()->isStop());
}

TEST_F(NetworkClient, AReplyIsPostedUnderTheOperationsNameAsItsText) {
    const int nId = Network::getInstance()->PostGetClassList(7);
    EXPECT_GT(nId, 0);
    EXPECT_EQ(m_pLog->Count(), 0u) << "an online reply comes from the frame loop, not from the call";
    ASSERT_TRUE(WaitForPosted(1));
    const Posted& posted = m_pLog->All()[0];
    EXPECT_EQ(posted.strName, "PostGetClassList");
    EXPECT_EQ(posted.eKind, NotificationPayload::Kind::Text);
    Json::Value reply = Parsed(posted.strText);
    ASSERT_TRUE(reply.isArray()) << posted.strText;
    EXPECT_EQ(reply.size(), 3u);
    // The client keeps the text it delivered last, so a caller can still read it after the
    // observers have returned.
    EXPECT_EQ(Network::getInstance()->GetLastReply(), posted.strText);
}

// An id is handed out at the call, in call order and before any reply, so a caller can note it and
// match the answer later. Counting from 1 leaves 0 free to mean that no request was queued, which
// is what the reading operations return when they answer offline.
TEST_F(NetworkClient, RequestIdsGrowFromOne) {
    Network* pNetwork = Network::getInstance();
    EXPECT_EQ(pNetwork->PostGetClassList(7), 1);
    EXPECT_EQ(pNetwork->PostGetStudentListByClassId(12), 2);
    EXPECT_EQ(pNetwork->PostGenTouristCode({101}), 3);
    ASSERT_TRUE(WaitForPosted(3));
    EXPECT_EQ(m_pLog->Names(), (std::vector<std::string>{"PostGetClassList", "PostGetStudentListByClassId",
                                                          "PostGenTouristCode"}));
}

TEST_F(NetworkClient, StartingAgainKeepsTheFirstSchedule) {
    // Were the second call to reschedule, the queue would be stepped only
    // every thousand seconds and no reply would arrive.
    Network* pNetwork = Network::getInstance();
    pNetwork->start(1000);
    EXPECT_TRUE(pNetwork->IsStarted());
    EXPECT_TRUE(engine::Director::instance().scheduler().isScheduled("networkUpdate", pNetwork));
    pNetwork->PostGetClassList(7);
    EXPECT_TRUE(WaitForPosted(1));
}

// The fixture's client is already scheduled, so it is destroyed first and replaced by one on which
// start() was never called. Its request is queued, but half a second of frames moves nothing.
TEST_F(NetworkClient, WithoutStartNothingIsDeliveredUntilTheQueueIsStepped) {
    Network::Destroy();
    Network* pNetwork = Network::Create();
    pNetwork->PostGetClassList(7);
    EXPECT_FALSE(nettest::StepFramesUntil(*m_pBackend, [&] { return m_pLog->Count() > 0; }, 0.5));
    // The same request completes once the queue is stepped by hand, one step a frame, which shows
    // that it was waiting and not lost.
    EXPECT_TRUE(nettest::StepFramesUntil(*m_pBackend, [&] {
        pNetwork->updatePostUrl();
        return m_pLog->Count() > 0;
    }));
}

TEST_F(NetworkClient, StopUnschedulesAndReleasesTheInstance) {
    Network* pNetwork = Network::getInstance();
    pNetwork->PostGetClassList(7);
    pNetwork->stop();
    EXPECT_EQ(Network::getInstance(), nullptr);
    // stop() has released the client, so from here on pNetwork serves only as the address the
    // schedule was registered under. Do not call through it.
    EXPECT_FALSE(engine::Director::instance().scheduler().isScheduled("networkUpdate", pNetwork));
    // The request was still pending at stop(). Thirty more frames show that it is dropped
    // silently, unlike requests given up after a transfer error, which are each answered with an
    // empty text.
    m_pBackend->step(30);
    EXPECT_EQ(m_pLog->Count(), 0u);
}

TEST_F(NetworkClient, EveryObserverOfANameReceivesTheSameText) {
    struct Extra : engine::Ref {};
    Extra extra;
    std::string strSeen;
    engine::NotificationCenter::instance().addObserver(&extra, "PostGetStudentListByClassId",
                                                       [&](const NotificationPayload& p) { strSeen = p.text(); });
    Network::getInstance()->PostGetStudentListByClassId(12);
    ASSERT_TRUE(WaitForPosted(1));
    // Checked before the comparison, since two empty texts would also be equal and prove nothing.
    EXPECT_FALSE(strSeen.empty());
    EXPECT_EQ(strSeen, m_pLog->All()[0].strText);
    // The callback refers to strSeen and is registered under extra, both locals of this test, so
    // it has to be gone before they are.
    engine::NotificationCenter::instance().removeAllObservers(&extra);
}

// One way for a reply to end and what the observer gets for it. An empty pszTextStart matches any
// text, so in those rows bEmpty is the member that does the checking.
struct ReplyCase {
    const char* pszName;
    const char* pszFault;  // the fault on getUserClassList
    NotificationPayload::Kind eKind;
    const char* pszTextStart;  // what the delivered text begins with
    bool bEmpty;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReplyCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.pszName; }

class NetworkReplies : public ApiTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(NetworkReplies, AreDeliveredAsTheQueueEndsThem) {
    const ReplyCase& c = GetParam();
    // The row's members are spliced in behind the path, so the server gets for example
    // {"path":"/api/api2/getUserClassList","mode":"json500"}. A row must therefore hold at least
    // one member and no closing brace.
    ASSERT_TRUE(Server().SetFault(std::string(R"({"path":"/api/api2/getUserClassList",)") + c.pszFault + "}"));
    Network::getInstance()->PostGetClassList(7);
    ASSERT_TRUE(WaitForPosted(1));
    const Posted& posted = m_pLog->All()[0];
    EXPECT_EQ(posted.strName, "PostGetClassList");
    EXPECT_EQ(posted.eKind, c.eKind);
    EXPECT_EQ(posted.strText.empty(), c.bEmpty) << posted.strText;
    // rfind() with position 0 can match only at the very start: it gives 0 when the text begins
    // with pszTextStart and npos otherwise.
    EXPECT_EQ(posted.strText.rfind(c.pszTextStart, 0), 0u) << posted.strText;
}

// The rows fix two rules. The HTTP status alone does not make a failure, so the body of a 500 is
// delivered as it came. A broken transfer, be it reset, cut short or not inflatable, is delivered
// as an empty text, which an observer cannot tell from a genuine reply of zero bytes. All of them
// are of kind Text.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkReplies,
    ::testing::Values(
        ReplyCase{"ZeroBytesAreAnEmptyTextNotNothing", R"("mode":"body","status":200,"body":"")",
                  NotificationPayload::Kind::Text, "", true},
        ReplyCase{"AJsonErrorWithStatus500IsDelivered", R"("mode":"json500")", NotificationPayload::Kind::Text,
                  "{\"success\":false", false},
        ReplyCase{"AnErrorPageIsDeliveredAsItCame", R"("mode":"html","status":500)",
                  NotificationPayload::Kind::Text, "<html>", false},
        ReplyCase{"AResetConnectionIsAnEmptyText", R"("mode":"reset")", NotificationPayload::Kind::Text, "", true},
        ReplyCase{"AReplyCutShortIsAnEmptyText", R"("mode":"truncate")", NotificationPayload::Kind::Text, "", true},
        ReplyCase{"AGzipThatDoesNotInflateIsAnEmptyText", R"("mode":"gzip_corrupt")",
                  NotificationPayload::Kind::Text, "", true},
        ReplyCase{"AGzipReplyArrivesInflated", R"("mode":"gzip")", NotificationPayload::Kind::Text,
                  "[{\"class_id\":\"12\"", false}),
    [](const auto& info) { return std::string(info.param.pszName); });

// The reset ends the first transfer, and the three requests behind it are given up unsent. Each
// still gets its notification, in the order of the calls, so that no observer is left waiting for
// an answer.
TEST_F(NetworkClient, RequestsGivenUpAfterATransferErrorAreAnsweredEmptyInOrder) {
    ASSERT_TRUE(Server().SetFault(R"({"path":"/api/api2/getUserClassList","mode":"reset"})"));
    Network* pNetwork = Network::getInstance();
    pNetwork->PostGetClassList(7);
    pNetwork->PostGetStudentListByClassId(12);
    pNetwork->PostSubmitTouristChekIn(7, 12, "1700000000", "Zoo & Park", {101}, {});
    pNetwork->PostGenTouristCode({101, 102});
    ASSERT_TRUE(WaitForPosted(4));
    // WaitForPosted() is satisfied by the fourth notification, so ten further frames are run to
    // catch a fifth, such as a request answered twice.
    m_pBackend->step(10);
    ASSERT_EQ(m_pLog->Count(), 4u);
    EXPECT_EQ(m_pLog->Names(), (std::vector<std::string>{"PostGetClassList", "PostGetStudentListByClassId",
                                                          "PostSubmitTouristChekIn", "PostGenTouristCode"}));
    for (const Posted& posted : m_pLog->All()) {
        EXPECT_EQ(posted.eKind, NotificationPayload::Kind::Text) << posted.strName;
        EXPECT_EQ(posted.strText, "") << posted.strName;
    }
    EXPECT_EQ(RequestCount(), 1u) << "only the first request reached the server";
    // The queue works again for the next request.
    pNetwork->PostGetClassList(7);
    // This asks for the same path that was reset before, so it counts on the fault striking one
    // request only.
    ASSERT_TRUE(WaitForPosted(5));
    EXPECT_TRUE(Parsed(m_pLog->All()[4].strText).isArray());
}

// The observer queues a new request while the client is still handing out the first reply. The
// nested call must neither disturb the text being delivered nor answer at once: the student list
// comes from a later frame and so stands second in the log.
TEST_F(NetworkClient, AnObserverMayAskForMoreWhileAReplyIsDelivered) {
    struct Chain : engine::Ref {};
    Chain chain;
    engine::NotificationCenter::instance().addObserver(&chain, "PostGetClassList", [](const NotificationPayload&) {
        Network::getInstance()->PostGetStudentListByClassId(12);
    });
    Network::getInstance()->PostGetClassList(7);
    ASSERT_TRUE(WaitForPosted(2));
    EXPECT_EQ(m_pLog->Names(), (std::vector<std::string>{"PostGetClassList", "PostGetStudentListByClassId"}));
    EXPECT_TRUE(Parsed(m_pLog->All()[0].strText).isArray()) << "the first text stayed whole";
    engine::NotificationCenter::instance().removeAllObservers(&chain);
}

// An observer can tell which request a reply answers: the delivered request
// is that reply's id, 0 for a cached answer even inside another delivery and
// for a notification anybody else posts.
TEST_F(NetworkClient, WhileAReplyIsDeliveredTheClientNamesTheRequestItAnswers) {
    struct Watcher : engine::Ref {};
    Watcher watcher;
    std::vector<std::string> vecSeen;
    Network* pNetwork = Network::getInstance();
    const auto seen = [&](const char* pszWhat) {
        vecSeen.push_back(std::string(pszWhat) + " " + std::to_string(pNetwork->GetDeliveredRequest()));
    };
    engine::NotificationCenter& center = engine::NotificationCenter::instance();
    center.addObserver(&watcher, "PostGetClassList", [&](const NotificationPayload&) {
        seen("reply");
        // Offline mode is on for the nested call alone, which makes it answer before it returns.
        // Left off, g_bOnlineMode would turn later reads into cache lookups as well.
        g_bOnlineMode = false;
        pNetwork->PostGetStudentListByClassId(12);  // answered from the cache, inside this delivery
        g_bOnlineMode = true;
        // The second look shows that the nested delivery put the outer id back when it ended, and
        // did not simply clear it to 0.
        seen("reply again");
    });
    center.addObserver(&watcher, "PostGetStudentListByClassId", [&](const NotificationPayload&) { seen("students"); });
    pNetwork->PostGetStudentListByClassId(12);
    const int nId = pNetwork->PostGetClassList(7);
    ASSERT_TRUE(WaitForPosted(3));
    // Posted past the client, this still runs the same observer, nested cache read included, and
    // so adds three more entries.
    center.post("PostGetClassList", NotificationPayload::text("[]"));
    const std::string strId = std::to_string(nId);
    // The student list gets id 1 and the class list id 2. The trace is then "students 1", "reply
    // 2", "students 0" from the nested cache answer and "reply again 2", followed by the three
    // entries of the hand-made post, all with 0.
    EXPECT_EQ(vecSeen, (std::vector<std::string>{"students 1", "reply " + strId, "students 0", "reply again " + strId,
                                                 "reply 0", "students 0", "reply again 0"}));
    EXPECT_EQ(pNetwork->GetDeliveredRequest(), 0) << "outside a delivery";
    center.removeAllObservers(&watcher);
}

// Destroy() runs here while the client's own delivery is still on the stack. After an observer
// returns, the client may not touch its members, nor may its update stay scheduled.
TEST_F(NetworkClient, AnObserverMayDestroyTheClientDuringDelivery) {
    struct Ender : engine::Ref {};
    Ender ender;
    engine::NotificationCenter::instance().addObserver(&ender, "PostGetClassList",
                                                       [](const NotificationPayload&) { Network::Destroy(); });
    Network::getInstance()->PostGetClassList(7);
    ASSERT_TRUE(WaitForPosted(1));
    // A schedule left behind would call into the destroyed client during these frames.
    m_pBackend->step(5);
    EXPECT_EQ(Network::getInstance(), nullptr);
    engine::NotificationCenter::instance().removeAllObservers(&ender);
}

TEST_F(NetworkClient, ParsesNotificationTextsThroughTheSafeHelper) {
    Json::Value value;
    EXPECT_TRUE(Network::GetJsonValueFromString("{\"success\":true}", value));
    EXPECT_TRUE(value["success"].asBool());
    EXPECT_FALSE(Network::GetJsonValueFromString("<html>", value));
    EXPECT_FALSE(Network::GetJsonValueFromString(nullptr, value));
    // A hundred nested arrays are well-formed JSON, so the refusal comes from a limit on depth. It
    // keeps a hostile or broken reply from driving the parser's recursion.
    EXPECT_FALSE(Network::GetJsonValueFromString((std::string(100, '[') + std::string(100, ']')).c_str(), value));
}

TEST_F(NetworkClient, ReadsARawFileWithAZeroAfterIt) {
    // The length of 5 is needed because the literal holds a zero, at which the plain constructor
    // would stop after "ab". The temporary stream closes at the end of the statement, so the file
    // is complete before it is read.
    std::ofstream(m_strDir + "raw.bin", std::ios::binary) << std::string("ab\0cd", 5);
    struct Case {
        std::string strPath;
        bool bAbsolute;
        long nSize;
    };
    // With bAbsolute false a bare name is looked for in the test's directory and a full path is
    // accepted too. With true the path is taken as it stands, so the bare name is not found.
    for (const Case& c : {Case{"raw.bin", false, 5}, Case{m_strDir + "raw.bin", false, 5},
                          Case{m_strDir + "raw.bin", true, 5}, Case{"raw.bin", true, 0},
                          Case{"missing.bin", false, 0}}) {
        // Starting from -1 shows that a failed read sets the size to 0 itself.
        long nSize = -1;
        std::unique_ptr<char[]> pData = Network::getRawFile(c.strPath.c_str(), nSize, c.bAbsolute);
        EXPECT_EQ(nSize, c.nSize) << c.strPath << " " << c.bAbsolute;
        ASSERT_EQ(pData != nullptr, c.nSize > 0) << c.strPath;
        if (pData) {
            EXPECT_EQ(std::string(pData.get(), 5), std::string("ab\0cd", 5));
            // The added zero lies one past the reported size, so nSize stays 5 while the buffer
            // holds at least 6 bytes.
            EXPECT_EQ(pData[5], '\0');
        }
    }
}

// ---- base URLs

class NetworkBaseUrls : public ApiTest {
protected:
    // The development base is the same server reached by another name, so the
    // Host header tells which base a request went to.
    Json::Value ExtraSettings() const override {
        Json::Value extra(Json::objectValue);
        extra["api_base_development"] = Server().LocalhostUrl("/api/api2/");
        return extra;
    }
};

TEST_F(NetworkBaseUrls, FollowTheServerType) {
    const std::string strPort = std::to_string(Server().Port());
    struct Case {
        int nType;
        std::string strHost;
    };
    // Type 0 goes to the ordinary base, and types 1 and 2 share the development base.
    for (const Case& c : {Case{0, "127.0.0.1:" + strPort}, Case{1, "localhost:" + strPort},
                          Case{2, "localhost:" + strPort}}) {
        // Each round starts the server afresh, so the request read below belongs to this round.
        ASSERT_TRUE(Server().Reset());
        GameData::Share()->m_nServerType = static_cast<int8_t>(c.nType);
        EXPECT_EQ(GetBaseQoxSchoolUrl().rfind(c.nType ? "http://localhost:" : "http://127.0.0.1:", 0), 0u);
        // The log is not cleared between rounds, so the wait is for one more than it already
        // holds.
        const size_t nBefore = m_pLog->Count();
        Network::getInstance()->PostGetClassList(7);
        ASSERT_TRUE(WaitForPosted(nBefore + 1));
        Json::Value request = OnlyRequest("/api/api2/getUserClassList");
        std::string strHost;
        // Each header is a pair of name and value. The Host value carries the port, hence strPort
        // in the expected hosts.
        for (const Json::Value& header : request["headers"])
            if (JsonUtil::AsString(header[0u]) == "Host") strHost = JsonUtil::AsString(header[1u]);
        EXPECT_EQ(strHost, c.strHost) << "server type " << c.nType;
    }
}

// The base may be given with or without its closing slash. One is added only where it is missing,
// so no path ends up with two.
TEST_F(NetworkClient, SetBasicParamstrEndsTheBaseWithOneSlash) {
    struct Case {
        const char* pszBase;
        const char* pszExpected;
    };
    for (const Case& c : {Case{"http://h/qorpublic/velumix", "http://h/qorpublic/velumix/"},
                          Case{"http://h/qorpublic/velumix/", "http://h/qorpublic/velumix/"}, Case{"", "/"}}) {
        phpSetBasicParamstr(c.pszBase, "k-0123456789abcdefg");
        EXPECT_EQ(PHP_URL_IP, c.pszExpected);
        EXPECT_EQ(PHP_KEY, "k-0123456789abcdefg");
    }
}

// ---- the online test and the logout

TEST_F(NetworkClient, InNetOnlineNeedsTheChoiceAndAConnection) {
    struct Case {
        bool bChoice, bInternet, bOnline;
        int nProbes;  // the platform is not asked when the teacher chose offline
    };
    for (const Case& c : {Case{true, true, true, 1}, Case{true, false, false, 1}, Case{false, true, false, 0},
                          Case{false, false, false, 0}}) {
        g_bOnlineMode = c.bChoice;
        m_bInternet = c.bInternet;
        // The count runs on from case to case unless it is cleared here.
        m_nProbes = 0;
        EXPECT_EQ(InNetOnline(), c.bOnline) << c.bChoice << c.bInternet;
        EXPECT_EQ(m_nProbes, c.nProbes) << c.bChoice << c.bInternet;
    }
}

TEST_F(NetworkClient, LogoutTellsTheServerOnlyWhenTheLoginFoundANetwork) {
    int nUin = 0;
    ASSERT_EQ(phpLogin("teacher01", "qor2024", nUin), 0);
    // Set by hand after each login, so that the test decides the branch whatever the login found.
    GameData::Share()->m_bNetworkActive = false;
    Logout();
    EXPECT_EQ(RequestCount("/qorpublic/velumix/logout.php"), 0u);
    ASSERT_EQ(phpLogin("teacher01", "qor2024", nUin), 0);  // that logout ended the session's jar too
    GameData::Share()->m_bNetworkActive = true;
    Logout();
    Json::Value request = OnlyRequest("/qorpublic/velumix/logout.php");
    EXPECT_EQ(request["method"].asString(), "GET");
    // The server can name the user only if the request carried the session cookie, so Logout()
    // must send it before it clears the jar.
    EXPECT_EQ(request["session_user"].asInt(), 7) << "the session's cookie went with it";
}

TEST_F(NetworkClient, LogoutLeavesNoSessionCookieInTheJarWithOrWithoutANetwork) {
    for (bool bNetwork : {true, false}) {
        SCOPED_TRACE(bNetwork ? "network" : "no network");
        int nUin = 0;
        ASSERT_EQ(phpLogin("teacher01", "qor2024", nUin), 0);
        // Without this the check after the logout would also pass for a login that had never
        // stored a cookie.
        ASSERT_NE(testfiles::ReadText(phpCookiePath()).find("QTSESSION"), std::string::npos);
        GameData::Share()->m_bNetworkActive = bNetwork;
        Logout();
        EXPECT_EQ(testfiles::ReadText(phpCookiePath()).find("QTSESSION"), std::string::npos);
    }
    int nUin = 0;
    ASSERT_EQ(phpLogin("teacher01", "qor2024", nUin), 0) << "the next login makes its jar again";
    EXPECT_NE(testfiles::ReadText(phpCookiePath()).find("QTSESSION"), std::string::npos);
}

}  // namespace
}  // namespace apitest
