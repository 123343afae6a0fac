// The HTTP request queue against the stand-in server on loopback, stepped by
// the headless engine's frames: order, ids, the reply buffer, gzip, the success
// rule, the request kinds, cookies, giving up after a transfer error, the reply
// cap, a silent server, and worker mode.

#include <curl/curl.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "core/Utils.h"
#include "net/xnPostUrl.h"
#include "XnTestSupport.h"

using xntest::Event;
using xntest::Events;
using xntest::EventsOf;

namespace {

// Runs one HTTP request queue per test against a local server and compares what the callbacks saw
// with what the server recorded. The three callbacks copy the request record into an Event and put
// it in the shared Events() list. A test adds requests, calls Start and then steps frames, since
// the fixture calls Update once per frame and, outside worker mode, that is what moves a transfer
// on. StepUntilEvents counts the whole list, so tests with several rounds clear it, and often
// reset the server, before each round.
Event Capture(char cKind, void* pRecord) {
    xnPostUrlData* pData = static_cast<xnPostUrlData*>(pRecord);
    Event event;
    event.cKind = cKind;
    event.nId = pData->m_nRequestId;
    event.nHttpCode = pData->m_nHttpCode;
    event.nCurlCode = pData->m_eCurlCode;
    event.bOverLimit = pData->m_bOverLimit;
    event.strReply = pData->GetReply();
    event.nCapacity = pData->m_nCapacity;
    // Both the byte after the reply and the byte at index m_nCapacity must be zero, so the
    // allocation has to hold at least one byte more than the capacity. A 100-byte reply in an
    // 8000-byte buffer is checked at 100 and at 8000. A null buffer gives false before anything is
    // indexed.
    event.bTerminated = pData->m_pBuffer && pData->m_pBuffer[pData->m_nLength] == 0 &&
                        pData->m_pBuffer[pData->m_nCapacity] == 0;
    event.strNotification = pData->m_strNotification;
    for (int i = 0; i < 4; ++i) event.dProgress[i] = pData->m_dProgress[i];
    // Kept so that the worker mode test can prove that callbacks run on the test's own thread.
    event.thread = std::this_thread::get_id();
    return event;
}

void OnSuccess(void* pRecord) { Events().push_back(Capture('S', pRecord)); }
void OnFailed(void* pRecord) { Events().push_back(Capture('F', pRecord)); }
void OnProgress(void* pRecord) {
    // Only the last progress report is kept: there are many.
    Event event = Capture('P', pRecord);
    // A report replaces the last entry only when that entry is progress of the same request, so P1
    // P1 S1 P2 is stored as P1 S1 P2. The remaining entries still count as events, which is why
    // tests with progress reports wait for an S or F event instead of a number of events.
    if (!Events().empty() && Events().back().cKind == 'P' && Events().back().nId == event.nId)
        Events().back() = event;
    else
        Events().push_back(event);
}

// Each test gets a fresh queue, so request ids can be compared with fixed numbers starting at 1.
class XnPostUrlTest : public xntest::NetTest {
protected:
    void SetUp() override {
        xntest::NetTest::SetUp();
        m_pQueue = std::make_unique<xnPostUrl>();
        // The result of the latest Update is kept for tests that check that the queue has nothing
        // left to do. The lambda reads m_pQueue anew in each frame.
        ScheduleEveryFrame([this] { m_nLastUpdate = m_pQueue->Update(); });
    }
    void TearDown() override {
        // Torn down in the reverse order of SetUp. No frame may be stepped after this reset,
        // because the scheduled lambda would call Update through a null pointer.
        m_pQueue.reset();
        xntest::NetTest::TearDown();
    }

    // Adds one request with all three callbacks and starts the queue at once, so a test that calls
    // this several times also calls Start while earlier requests are pending. The notification
    // text is "Note" plus the path, which lets a test tell from an event which request it belongs
    // to.
    int Post(const std::string& strPath, const std::string& strBody = "",
             XNPOST_COOKIES_TYPE eCookies = XNPOST_COOKIES_NONE, XNPOST_TYPE eType = XNPOST_FORM) {
        int nId = m_pQueue->Add(eType, Server().Url(strPath), strBody, eCookies, "Note" + strPath, OnSuccess,
                                OnFailed, OnProgress);
        m_pQueue->Start();
        return nId;
    }
    // Runs one request to its callback; the callback's event.
    Event RunOne(const std::string& strPath, const std::string& strBody = "") {
        // Old events must go first, or the wait for one event would be over before this request
        // had finished. If the wait fails, the caller gets a default Event instead of reading from
        // an empty list.
        Events().clear();
        Post(strPath, strBody);
        EXPECT_TRUE(StepUntilEvents(1)) << strPath;
        return Events().empty() ? Event() : Events().back();
    }
    // An ASSERT leaves only this helper, not the calling test: if the server refuses the fault,
    // the test is marked as failed but runs on.
    void Fault(const std::string& strJson) { ASSERT_TRUE(Server().SetFault(strJson)) << strJson; }

    std::unique_ptr<xnPostUrl> m_pQueue;
    // Stays -1 until the first frame, so a check for 0 also proves that Update has run.
    int m_nLastUpdate = -1;
};

// ---------------------------------------------------------------- ids, idle, order

TEST_F(XnPostUrlTest, IdleQueueUpdatesToNothingAndIdsStartAtOne) {
    EXPECT_EQ(m_pQueue->Update(), 0);  // no multi handle
    EXPECT_EQ(m_pQueue->Start(), 1);
    EXPECT_TRUE(m_pQueue->HasMultiHandle());
    EXPECT_EQ(m_pQueue->Update(), 0);  // nothing pending
    EXPECT_TRUE(m_pQueue->isStop());
    EXPECT_EQ(m_pQueue->GetCurData(), nullptr);

    EXPECT_EQ(Post("/echo/a"), 1);
    EXPECT_EQ(Post("/echo/b"), 2);
    // No frame has been stepped since the two Posts, so neither request can have been called back
    // and the first is still the current one.
    EXPECT_FALSE(m_pQueue->isStop());
    ASSERT_NE(m_pQueue->GetCurData(), nullptr);
    EXPECT_EQ(m_pQueue->GetCurData()->m_nRequestId, 1);
    EXPECT_EQ(m_pQueue->GetCurData()->m_strNotification, "Note/echo/a");
    ASSERT_TRUE(StepUntilEvents(2));
    // The queue drained: the multi handle is gone until the next Start.
    EXPECT_FALSE(m_pQueue->HasMultiHandle());
    EXPECT_EQ(m_pQueue->Update(), 0);
    EXPECT_EQ(Post("/echo/c"), 3);  // ids keep growing over the queue's life
    ASSERT_TRUE(StepUntilEvents(3));
    EXPECT_EQ(Events()[2].nId, 3);
    EXPECT_EQ(Events()[2].strNotification, "Note/echo/c");
}

TEST_F(XnPostUrlTest, RequestsGoOneAtATimeInTheOrderAdded) {
    // The first answers slowly: were the queue to send in parallel, the other
    // two would reach the server before the first callback.
    Fault(R"({"path":"/echo/order/1","mode":"delay","seconds":0.4})");
    std::vector<size_t> vecSeenAtCallback;
    // The callback type is a plain function pointer, so the lambda below can't capture anything
    // and reaches the test's locals through static pointers. They are set again on each run and
    // mean nothing once the test has returned.
    static std::vector<size_t>* s_pSeen = nullptr;
    static nettest::StandInServer* s_pServer = nullptr;
    s_pSeen = &vecSeenAtCallback;
    s_pServer = &Server();
    // The count is taken inside the callback, at the moment a request ends. Taken after the loop
    // it would be 3 in any case and would say nothing about the order of sending.
    XNPOST_CALLBACK pfnSeen = [](void* pRecord) {
        OnSuccess(pRecord);
        s_pSeen->push_back(s_pServer->Requests("", -1).size());
    };
    for (int i = 1; i <= 3; ++i)
        m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/order/" + std::to_string(i)), "n=" + std::to_string(i),
                      XNPOST_COOKIES_NONE, "", pfnSeen, OnFailed, nullptr);
    m_pQueue->Start();
    ASSERT_TRUE(StepUntilEvents(3));

    ASSERT_EQ(EventsOf('S').size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Events()[i].nId, i + 1);
    // When request k is called back the server has seen exactly k requests.
    EXPECT_EQ(vecSeenAtCallback, (std::vector<size_t>{1, 2, 3}));
    Json::Value requests = Server().Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(xntest::Field(requests[i], "path"), "/echo/order/" + std::to_string(i + 1));
        EXPECT_EQ(xntest::Field(requests[i], "body"), "n=" + std::to_string(i + 1));
    }
}

// ---------------------------------------------------------------- replies

TEST_F(XnPostUrlTest, ReplyBufferStartsAt8000AndDoubles) {
    // The capacity has to stay above the reply size to leave room for the terminator: 7999 bytes
    // fit in 8000, but 8000 bytes already force 16000. For 20000 bytes the buffer goes 8000,
    // 16000, 32000, and 64001 bytes no longer fit in 64000, so it ends at 128000.
    struct Case {
        int nSize;
        long long nCapacity;
    } cases[] = {{100, 8000}, {7999, 8000}, {8000, 16000}, {20000, 32000}, {64001, 128000}};
    for (const Case& c : cases) {
        Fault(R"({"path":"/echo/size","mode":"big","size":)" + std::to_string(c.nSize) + "}");
        Event event = RunOne("/echo/size");
        EXPECT_EQ(event.cKind, 'S') << c.nSize;
        EXPECT_EQ(event.strReply.size(), static_cast<size_t>(c.nSize));
        EXPECT_EQ(event.nCapacity, c.nCapacity) << c.nSize;
        EXPECT_TRUE(event.bTerminated) << c.nSize;
    }
}

// The same request is made uncompressed first, and its reply is the reference for the compressed
// one. The test therefore needs no fixed text, only a server that answers both requests alike.
TEST_F(XnPostUrlTest, GzipRepliesArriveInflatedAndZeroTerminated) {
    const std::string strPath = "/api/api2/getUserClassList";
    Event plain = RunOne(strPath, "user_id=7");
    ASSERT_EQ(plain.cKind, 'S');
    ASSERT_NE(plain.strReply.find("\"class_id\""), std::string::npos);

    Fault(R"({"path":"/api/api2/getUserClassList","mode":"gzip"})");
    Event inflated = RunOne(strPath, "user_id=7");
    EXPECT_EQ(inflated.cKind, 'S');
    EXPECT_EQ(inflated.strReply, plain.strReply);
    // An inflated reply doesn't follow the doubling from 8000: its capacity is exactly the length
    // plus one, so a 500-byte reply would give 501.
    EXPECT_EQ(inflated.nCapacity, static_cast<long long>(plain.strReply.size()) + 1);
    EXPECT_TRUE(inflated.bTerminated);
    Json::Value requests = Server().Requests(strPath);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["fault"].isNull(), false);  // the gzip body was really sent

    // A body that only looks like gzip leaves an empty reply (judged as HTTP 200).
    Fault(R"({"path":"/api/api2/getUserClassList","mode":"gzip_corrupt"})");
    Event corrupt = RunOne(strPath, "user_id=7");
    EXPECT_EQ(corrupt.cKind, 'S');
    EXPECT_EQ(corrupt.strReply, "");
    EXPECT_TRUE(corrupt.bTerminated);
}

// Status 200 is success without a look at the body. With any other status listed here the body
// decides: JSON passes even with 500 or 404, while an empty body, a page starting with <html> or a
// storage error document fails. The position matters, since a single space before <html> turns the
// 503 row into a success.
TEST_F(XnPostUrlTest, SuccessRuleForEveryKindOfReply) {
    struct Case {
        const char* pszFault;  // "" for the normal answer
        char cKind;
        long nHttpCode;
        const char* pszReplyHas;
    } cases[] = {
        {"", 'S', 200, "\"success\":true"},
        {R"("mode":"json500")", 'S', 500, "internal server error"},
        {R"("mode":"html","status":500)", 'F', 500, "<html>"},
        {R"("mode":"html","status":200)", 'S', 200, "<html>"},  // 200 is success whatever the body
        {R"("mode":"empty404")", 'F', 404, ""},
        {R"("mode":"notfound")", 'F', 404, "<Code>BlobNotFound</Code>"},
        {R"("mode":"notfound","code":"ResourceNotFound")", 'F', 404, "<Code>ResourceNotFound</Code>"},
        {R"("mode":"body","status":404,"body":{"success":false})", 'S', 404, "\"success\":false"},
        {R"("mode":"body","status":503,"body":" <html> not first")", 'S', 503, " <html>"},
        {R"("mode":"body","status":500,"body":"<html><body>x</body></html>")", 'F', 500, "<body>"},
    };
    for (const auto& c : cases) {
        // The rows hold only the tail of the fault object; the path goes in front and the brace
        // behind. The empty404 row becomes {"path":"/echo/rule","mode":"empty404"}.
        if (*c.pszFault) Fault(std::string(R"({"path":"/echo/rule",)") + c.pszFault + "}");
        Event event = RunOne("/echo/rule", "x=1");
        EXPECT_EQ(event.cKind, c.cKind) << c.pszFault;
        EXPECT_EQ(event.nHttpCode, c.nHttpCode) << c.pszFault;
        EXPECT_NE(event.strReply.find(c.pszReplyHas), std::string::npos) << c.pszFault << " got " << event.strReply;
        EXPECT_TRUE(event.bTerminated);
    }
    // The rule can be called without a request. A null buffer of length 0 is enough for 200, and
    // the 201 line shows that the other 2xx codes get no such free pass.
    EXPECT_TRUE(xnPostUrl::IsSuccess(200, nullptr, 0));
    EXPECT_FALSE(xnPostUrl::IsSuccess(201, nullptr, 0));
}

// ---------------------------------------------------------------- request kinds

TEST_F(XnPostUrlTest, FormAndPlainKindsPostTheBodyOrGet) {
    // The method follows from the body and not from the kind: text to send makes a POST, no text
    // makes a GET.
    struct Case {
        XNPOST_TYPE eType;
        const char* pszBody;
        const char* pszMethod;
    } cases[] = {{XNPOST_FORM, "a=1&b=2", "POST"}, {XNPOST_FORM, "", "GET"},
                 {XNPOST_PLAIN, "c=3", "POST"},    {XNPOST_LONG, "", "GET"}};
    for (const auto& c : cases) {
        Server().Reset();
        Events().clear();
        Post("/echo/kind", c.pszBody, XNPOST_COOKIES_NONE, c.eType);
        // XNPOST_LONG can add progress entries, so a wait for one event could end before the
        // request has. Waiting for S or F works for all the kinds in the table.
        ASSERT_TRUE(StepUntil([] { return !EventsOf('S').empty() || !EventsOf('F').empty(); }));
        Json::Value requests = Server().Requests("/echo/kind");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(xntest::Field(requests[0], "method"), c.pszMethod) << c.eType;
        EXPECT_EQ(xntest::Field(requests[0], "body"), c.pszBody);
        if (*c.pszBody) {
            EXPECT_EQ(xntest::Field(requests[0], "content_type"), "application/x-www-form-urlencoded");
        }
        // The key belongs to the XNPOST_APIM kind; the other kinds must not give it to the server.
        EXPECT_TRUE(requests[0]["subscription_key"].isNull());
    }
}

TEST_F(XnPostUrlTest, LongKindReportsProgress) {
    Fault(R"({"path":"/echo/long","mode":"big","size":300000})");
    Post("/echo/long", "", XNPOST_COOKIES_NONE, XNPOST_LONG);
    ASSERT_TRUE(StepUntil([] { return !EventsOf('S').empty(); }));
    // OnProgress overwrites earlier reports, so back() is the last one before the end. It must
    // show the complete transfer, with received and total both at 300000.
    std::vector<Event> progress = EventsOf('P');
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().dProgress[0], 300000);  // received so far
    EXPECT_EQ(progress.back().dProgress[1], 300000);  // to receive in all
    EXPECT_EQ(EventsOf('S')[0].strReply.size(), 300000u);

    // The form kind has no progress reports.
    Events().clear();
    Fault(R"({"path":"/echo/long","mode":"big","size":300000})");
    // Post registers OnProgress for this request too, so the empty list below shows that the kind
    // decides about reports, not the presence of a callback.
    Post("/echo/long");
    ASSERT_TRUE(StepUntilEvents(1));
    EXPECT_TRUE(EventsOf('P').empty());
}

TEST_F(XnPostUrlTest, MultipartSendsTextAndFileFieldsAndSkipsTheRest) {
    std::string strFile = m_strDir + "photo.bin";
    // The explicit length keeps the zero byte in the middle of the data; without it the string
    // would end after PNGDATA.
    xntest::WriteText(strFile, std::string("PNGDATA\0\x01\x02-end", 15));
    // Each value starts with its field kind, then the <@@@> separator, then the text or the path
    // of the file. The last two entries have no separator or a kind that isn't taken up; they are
    // left out of the body and don't make the request fail.
    std::map<std::string, std::string> mapForm = {
        {"album", "CURLFORM_COPYCONTENTS<@@@>Zoo & Park"},
        {"photo", "CURLFORM_FILE<@@@>" + strFile},
        {"nokind", "just a value"},
        {"badkind", "CURLFORM_BUFFER<@@@>skipped"},
    };
    m_pQueue->Add(XNPOST_MULTIPART, Server().Url("/echo/upload"), mapForm, XNPOST_COOKIES_NONE, "Up", OnSuccess,
                  OnFailed, OnProgress);
    m_pQueue->Start();
    ASSERT_TRUE(StepUntil([] { return !EventsOf('S').empty() || !EventsOf('F').empty(); }));
    ASSERT_EQ(EventsOf('S').size(), 1u);
    EXPECT_FALSE(EventsOf('P').empty());  // progress is on for uploads

    Json::Value requests = Server().Requests("/echo/upload");
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 tests for a prefix. The whole value can't be compared, because libcurl
    // appends a boundary that differs from request to request.
    EXPECT_EQ(xntest::Field(requests[0], "content_type").rfind("multipart/form-data", 0), 0u);
    std::string strBody = xntest::Field(requests[0], "body");
    EXPECT_NE(strBody.find("name=\"album\""), std::string::npos);
    EXPECT_NE(strBody.find("Zoo & Park"), std::string::npos);
    // The file part carries the bare file name, without the directory it was read from.
    EXPECT_NE(strBody.find("name=\"photo\"; filename=\"photo.bin\""), std::string::npos);
    // These characters come after the zero byte in the file, so finding them shows that the upload
    // didn't stop there.
    EXPECT_NE(strBody.find("-end"), std::string::npos);
    EXPECT_EQ(strBody.find("nokind"), std::string::npos);
    EXPECT_EQ(strBody.find("badkind"), std::string::npos);
}

TEST_F(XnPostUrlTest, ApiManagementKindSendsJsonKeyAndMethod) {
    ASSERT_TRUE(ApplySettings(Json::Value(Json::objectValue)));
    std::string strKey = Configuration::Share()->GetString("subscription_key");
    // With an empty key the comparison in the loop would prove little, so the settings must supply
    // one.
    ASSERT_FALSE(strKey.empty());
    // The method is given with a trailing semicolon. PUT and DELETE are taken over; anything else,
    // such as no method at all or PATCH, is sent as POST.
    struct Case {
        const char* pszMethod;
        const char* pszExpected;
    } cases[] = {{"PUT;", "PUT"}, {"DELETE;", "DELETE"}, {"POST;", "POST"}, {"", "POST"}, {"PATCH;", "POST"}};
    for (const auto& c : cases) {
        Server().Reset();
        Events().clear();
        m_pQueue->Add(XNPOST_APIM, Server().Url("/echo/apim"), R"({"a":1})", XNPOST_COOKIES_NONE, "", OnSuccess,
                      OnFailed, nullptr, "", "", "", c.pszMethod);
        m_pQueue->Start();
        ASSERT_TRUE(StepUntilEvents(1));
        Json::Value requests = Server().Requests("/echo/apim");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(xntest::Field(requests[0], "method"), c.pszExpected) << c.pszMethod;
        EXPECT_EQ(xntest::Field(requests[0], "content_type"), "application/json");
        EXPECT_EQ(xntest::Field(requests[0], "subscription_key"), strKey);
        EXPECT_EQ(xntest::Field(requests[0], "body"), R"({"a":1})");
    }
}

TEST_F(XnPostUrlTest, ApiManagementKindUploadsOneFileAsTheRawBody) {
    std::string strContent;
    // The repeating alphabet makes lost or shifted bytes visible in the final comparison, and the
    // zero byte at index 1000 would cut the upload short if its length were found by scanning for
    // a terminator.
    for (int i = 0; i < 300000; ++i) strContent += static_cast<char>('a' + i % 26);
    strContent[1000] = '\0';
    std::string strFile = m_strDir + "video.mp4";
    xntest::WriteText(strFile, strContent);
    m_pQueue->Add(XNPOST_APIM, Server().Url("/echo/raw"), "", XNPOST_COOKIES_NONE, "", OnSuccess, OnFailed, nullptr,
                  "id7", strFile);
    // A file that is not there: the request fails, nothing is sent.
    m_pQueue->Add(XNPOST_APIM, Server().Url("/echo/raw"), "", XNPOST_COOKIES_NONE, "", OnSuccess, OnFailed, nullptr,
                  "id8", m_strDir + "missing.mp4");
    m_pQueue->Start();
    ASSERT_TRUE(StepUntilEvents(2));
    EXPECT_EQ(Events()[0].cKind, 'S');
    EXPECT_EQ(Events()[1].cKind, 'F');
    // The request fails before it reaches the server, yet its callback still gets a libcurl error
    // code, so a caller can handle it like any other transfer error.
    EXPECT_NE(Events()[1].nCurlCode, 0);

    Json::Value requests = Server().Requests("/echo/raw");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(xntest::Field(requests[0], "method"), "POST");
    EXPECT_EQ(xntest::Field(requests[0], "content_type"), "application/octet-stream");
    EXPECT_EQ(JsonUtil::GetInt(requests[0], "body_length"), 300000);
    EXPECT_EQ(xntest::Field(requests[0], "subscription_key"), Configuration::Share()->GetString("subscription_key"));
    // The exact bytes, zero byte included (the server reports them in Base64).
    EXPECT_EQ(base64_decode(xntest::Field(requests[0], "body_b64")), strContent);
}

// ---------------------------------------------------------------- cookies

TEST_F(XnPostUrlTest, CookieModesSendAndStoreTheCookieFile) {
    const std::string strCookieFile = m_strDir + "cookie_login.txt";
    EXPECT_EQ(m_pQueue->GetCookiePath(), strCookieFile);
    // This is the cookie file format libcurl reads: seven fields separated by tabs, namely host,
    // subdomain flag, path, secure flag, expiry, name and value. Expiry 0 marks a session cookie.
    // The host must be the one the requests go to, or the cookie would not be sent.
    const std::string strOldCookie =
        "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tQTSESSION\told-session-value\n";
    struct Case {
        XNPOST_COOKIES_TYPE eMode;
        bool bSent;
        bool bStored;
    } cases[] = {{XNPOST_COOKIES_NONE, false, false},
                 {XNPOST_COOKIES_SEND, true, false},
                 {XNPOST_COOKIES_STORE, false, true},
                 {XNPOST_COOKIES_BOTH, true, true}};
    for (const auto& c : cases) {
        Server().Reset();
        Events().clear();
        // Each mode starts from the same old cookie. Otherwise a session stored by one round would
        // be sent or found in the next.
        xntest::WriteText(strCookieFile, strOldCookie);
        // The school-platform login answers with a new session cookie.
        Post("/api/api2/login?loginname=teacher01&password=qor2024", "?loginname=teacher01&password=qor2024", c.eMode);
        ASSERT_TRUE(StepUntilEvents(1));
        ASSERT_EQ(Events()[0].cKind, 'S');
        ASSERT_NE(Events()[0].strReply.find("\"success\":true"), std::string::npos);

        Json::Value requests = Server().Requests("/api/api2/login");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(xntest::Field(requests[0], "cookie") == "QTSESSION=old-session-value", c.bSent) << c.eMode;
        if (!c.bSent) {
            EXPECT_TRUE(requests[0]["cookie"].isNull()) << c.eMode;
        }

        std::string strFile = xntest::ReadText(strCookieFile);
        bool bOldKept = strFile.find("old-session-value") != std::string::npos;
        // The new session counts as stored only if the cookie name is there and the old value is
        // gone. An emptied file therefore fails the checks below in every mode: it holds neither
        // the old session nor a new one.
        bool bNewStored = strFile.find("QTSESSION") != std::string::npos && !bOldKept;
        EXPECT_EQ(bNewStored, c.bStored) << c.eMode << "\n" << strFile;
        EXPECT_EQ(bOldKept, !c.bStored) << c.eMode;
    }

    // A stored session is what the next SEND request carries.
    Server().Reset();
    Events().clear();
    // The last round stored a new session, so the file now holds a value the server handed out and
    // not the one written by the test.
    Post("/echo/after-login", "", XNPOST_COOKIES_SEND);
    ASSERT_TRUE(StepUntilEvents(1));
    Json::Value requests = Server().Requests("/echo/after-login");
    ASSERT_EQ(requests.size(), 1u);
    std::string strCookie = xntest::Field(requests[0], "cookie");
    ASSERT_EQ(strCookie.rfind("QTSESSION=", 0), 0u);
    // "QTSESSION=" has 10 characters, so substr(10) is the bare value, which must be the one in
    // the cookie file.
    EXPECT_NE(xntest::ReadText(strCookieFile).find(strCookie.substr(10)), std::string::npos);
}

// ---------------------------------------------------------------- giving up

TEST_F(XnPostUrlTest, ATransferErrorEndsEveryQueuedRequestInItsFailureCallbackInOrder) {
    struct Case {
        const char* pszMode;
        int nCurlCode;
    } cases[] = {{"reset", CURLE_RECV_ERROR}, {"close", CURLE_GOT_NOTHING}, {"truncate", CURLE_PARTIAL_FILE}};
    for (const auto& c : cases) {
        Server().Reset();
        Events().clear();
        Fault(std::string(R"({"path":"/api/api2/getUserClassList","mode":")") + c.pszMode + "\"}");
        // All three are queued before a frame runs, so two are still waiting when the first one
        // breaks. The ids are kept in variables because they go on growing from round to round.
        int nFirst = Post("/api/api2/getUserClassList", "user_id=7");
        int nSecond = Post("/echo/second");
        int nThird = Post("/echo/third");
        ASSERT_TRUE(StepUntilEvents(3)) << c.pszMode;
        // More frames after the third callback give an extra one the chance to show up; the exact
        // count below would then fail.
        StepFor(0.2);
        ASSERT_EQ(Events().size(), 3u);
        EXPECT_EQ(Events()[0].nId, nFirst);
        EXPECT_EQ(Events()[1].nId, nSecond);
        EXPECT_EQ(Events()[2].nId, nThird);
        for (const Event& event : Events()) EXPECT_EQ(event.cKind, 'F') << c.pszMode;
        EXPECT_EQ(Events()[0].nCurlCode, c.nCurlCode) << c.pszMode;
        // A request that was given up gets this code, which tells it apart from the one whose
        // transfer broke.
        EXPECT_EQ(Events()[1].nCurlCode, CURLE_ABORTED_BY_CALLBACK);
        EXPECT_EQ(Events()[2].strNotification, "Note/echo/third");
        EXPECT_EQ(Events()[1].strReply, "");
        EXPECT_EQ(m_nLastUpdate, 0);
        EXPECT_TRUE(m_pQueue->isStop());
        EXPECT_FALSE(m_pQueue->HasMultiHandle());
        // The given-up requests never reached the server.
        EXPECT_EQ(Server().Requests("/echo/second").size(), 0u);
        EXPECT_EQ(Server().Requests("/echo/third").size(), 0u);
    }
}

// Giving up covers only the requests that were waiting when the error came. One added from within
// a failure callback is kept and sent after the others have been called back, so the events are F
// for 1, F for 2 and S for 3.
TEST_F(XnPostUrlTest, ARequestAddedFromAFailureCallbackIsStillCarriedOut) {
    static xnPostUrl* s_pQueue = nullptr;
    static std::string s_strRetryUrl;
    s_pQueue = m_pQueue.get();
    s_strRetryUrl = Server().Url("/echo/retry");
    XNPOST_CALLBACK pfnRetry = [](void* pRecord) {
        OnFailed(pRecord);
        // OnFailed has just added its event, so a size of 1 means the first failure. Without this
        // check the failure of the dropped request would queue a second retry.
        if (Events().size() == 1) {
            s_pQueue->Add(XNPOST_FORM, s_strRetryUrl, "again=1", XNPOST_COOKIES_NONE, "", OnSuccess, OnFailed, nullptr);
            s_pQueue->Start();
        }
    };
    Fault(R"({"path":"/echo/first","mode":"reset"})");
    m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/first"), "", XNPOST_COOKIES_NONE, "", OnSuccess, pfnRetry, nullptr);
    m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/dropped"), "", XNPOST_COOKIES_NONE, "", OnSuccess, pfnRetry,
                  nullptr);
    m_pQueue->Start();
    ASSERT_TRUE(StepUntilEvents(3));
    EXPECT_EQ(Events()[0].cKind, 'F');
    EXPECT_EQ(Events()[1].cKind, 'F');
    EXPECT_EQ(Events()[1].nId, 2);
    EXPECT_EQ(Events()[2].cKind, 'S');
    EXPECT_EQ(Events()[2].nId, 3);
    EXPECT_EQ(Server().Requests("/echo/retry").size(), 1u);
    EXPECT_EQ(Server().Requests("/echo/dropped").size(), 0u);
}

TEST_F(XnPostUrlTest, StopAndClearListDiscardWithoutCallbacks) {
    Fault(R"({"path":"/echo/slow","mode":"delay","seconds":2})");
    Post("/echo/slow");
    Post("/echo/next");
    StepFor(0.2);  // the first is in transfer
    // Makes sure that Stop meets a running transfer and not just a waiting request.
    ASSERT_TRUE(m_pQueue->GetCurData() && m_pQueue->GetCurData()->m_bStarted);
    m_pQueue->Stop();
    EXPECT_TRUE(m_pQueue->isStop());
    EXPECT_FALSE(m_pQueue->HasMultiHandle());
    // Frames go on after Stop, so a callback that was merely delayed would be seen here.
    StepFor(0.3);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Server().Requests("/echo/next").size(), 0u);
    // The queue works again after a Stop.
    Event event = RunOne("/echo/again");
    EXPECT_EQ(event.cKind, 'S');
    // The two discarded requests used up ids 1 and 2, and Stop doesn't set the counter back.
    EXPECT_EQ(event.nId, 3);
}

// ---------------------------------------------------------------- limits

TEST_F(XnPostUrlTest, RepliesAndInflatedBodiesBeyondTheCapFail) {
    ASSERT_TRUE(ApplySettings([] {
        Json::Value extra;
        extra["max_reply_bytes"] = 65536;
        return extra;
    }()));
    // The cap is inclusive and applies to the body as received as well as to the inflated one:
    // 65536 bytes pass, 65537 fail.
    struct Case {
        const char* pszFault;
        char cKind;
        bool bOverLimit;
    } cases[] = {
        {R"("mode":"big","size":65536)", 'S', false},
        {R"("mode":"big","size":65537)", 'F', true},
        {R"("mode":"big","size":1000000)", 'F', true},
        {R"("mode":"gzip_bomb","size":65536)", 'S', false},
        {R"("mode":"gzip_bomb","size":65537)", 'F', true},
        {R"("mode":"gzip_bomb","size":100000000)", 'F', true},
    };
    for (const auto& c : cases) {
        Events().clear();
        Fault(std::string(R"({"path":"/echo/cap",)") + c.pszFault + "}");
        Post("/echo/cap");
        // This harmless request shows how far a failure reaches: going over the cap ends the whole
        // queue, just like a broken transfer.
        Post("/echo/behind");
        ASSERT_TRUE(StepUntilEvents(2)) << c.pszFault;
        EXPECT_EQ(Events()[0].cKind, c.cKind) << c.pszFault;
        EXPECT_EQ(Events()[0].bOverLimit, c.bOverLimit) << c.pszFault;
        if (c.bOverLimit) {
            // An over-long reply is dropped completely, so a caller never gets a cut-off body.
            EXPECT_EQ(Events()[0].strReply, "") << c.pszFault;
            EXPECT_EQ(Events()[1].cKind, 'F') << "given up with the queue";
        } else {
            EXPECT_EQ(Events()[0].strReply.size(), 65536u) << c.pszFault;
            EXPECT_EQ(Events()[1].cKind, 'S');
        }
    }
}

TEST_F(XnPostUrlTest, AGzipBombUnderTheDefaultCapFailsWithoutTakingTheProcessDown) {
    // The cap is 32 MiB, half of what the body inflates to. The second argument is the fallback
    // for a missing setting, so the check holds without the entry but fails if the settings name
    // another value.
    EXPECT_EQ(Configuration::Share()->GetInt("max_reply_bytes", 33554432), 33554432);
    Fault(R"({"path":"/echo/bomb","mode":"gzip_bomb"})");  // 64 MiB inflated
    Event event = RunOne("/echo/bomb");
    EXPECT_EQ(event.cKind, 'F');
    EXPECT_TRUE(event.bOverLimit);
    EXPECT_EQ(event.strReply, "");
    // The last Update did the inflating: bounded by the cap, well under a second.
    EXPECT_LT(m_dLongestStep, 1.0);
}

TEST_F(XnPostUrlTest, ASilentServerTimesOutWithoutEverBlockingTheFrameLoop) {
    // The 2 is a limit in seconds for the request. The server holds its answer back for 30, so
    // only this limit can end the transfer within the time checked below.
    m_pQueue->SetTimeouts(0, 2);
    Fault(R"({"path":"/echo/silent","mode":"delay","seconds":30})");
    double dStart = nettest::RealSeconds();
    Post("/echo/silent");
    Post("/echo/after");
    ASSERT_TRUE(StepUntilEvents(2, 10));
    double dTook = nettest::RealSeconds() - dStart;
    EXPECT_EQ(Events()[0].cKind, 'F');
    EXPECT_EQ(Events()[0].nCurlCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(Events()[1].cKind, 'F');
    // The lower bound leaves a little slack under the 2 seconds and rules out a request that
    // failed at once for another reason.
    EXPECT_GE(dTook, 1.9);
    EXPECT_LT(dTook, 5.0);
    // Frames kept coming the whole time, and none waited on the network.
    EXPECT_GT(m_nSteps, 200);
    EXPECT_LT(m_dLongestStep, 0.05);
}

// ---------------------------------------------------------------- worker mode

TEST_F(XnPostUrlTest, WorkerModePerformsOnAThreadAndCallsBackOnTheMainThread) {
    // The mode is chosen before the worker starts and before anything is queued, so all four
    // requests go through the thread.
    m_pQueue->SetWorkerMode(1);
    ASSERT_TRUE(m_pQueue->StartWorker());
    EXPECT_TRUE(m_pQueue->IsWorkerRunning());
    Fault(R"([{"path":"/echo/w2","mode":"reset"},{"path":"/echo/w3","mode":"html"},
              {"path":"/api/api2/getUserClassList","mode":"gzip"}])");
    m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/w1"), "a=1", XNPOST_COOKIES_NONE, "", OnSuccess, OnFailed, nullptr);
    m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/w2"), "", XNPOST_COOKIES_NONE, "", OnSuccess, OnFailed, nullptr);
    m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/w3"), "", XNPOST_COOKIES_NONE, "", OnSuccess, OnFailed, nullptr);
    m_pQueue->Add(XNPOST_FORM, Server().ApiBase() + "getUserClassList", "user_id=7", XNPOST_COOKIES_NONE, "",
                  OnSuccess, OnFailed, nullptr);
    EXPECT_EQ(m_pQueue->Start(), 1);
    ASSERT_TRUE(StepUntilEvents(4));
    EXPECT_EQ(m_nLastUpdate, 0);  // Update in worker mode only delivers
    // In order: a normal answer, a reset connection, an HTML page that fails the success rule, and
    // a gzip reply. The last two come after the reset and still get their own results.
    const char kKinds[] = {'S', 'F', 'F', 'S'};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Events()[i].nId, i + 1);
        EXPECT_EQ(Events()[i].cKind, kKinds[i]) << i;
        EXPECT_EQ(Events()[i].thread, std::this_thread::get_id());
    }
    // A transfer error does not give up the rest in this mode; replies are
    // inflated as on the main thread.
    EXPECT_EQ(Server().Requests("/echo/w3").size(), 1u);
    EXPECT_NE(Events()[3].strReply.find("\"class_id\""), std::string::npos);
    // In this mode Stop also has to end the thread, not just empty the queue.
    m_pQueue->Stop();
    EXPECT_FALSE(m_pQueue->IsWorkerRunning());
    EXPECT_TRUE(m_pQueue->isStop());
}

}  // namespace
