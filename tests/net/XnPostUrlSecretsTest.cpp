// libcurl's verbose output: nowhere in a normal build; with "curl_debug" on, in
// the log with cookies, signatures and passwords masked. And the inflater's
// limits on its own.

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "PlatformWiring.h"
#include "bridge/ObjCalls.h"
#include "net/CurlDebug.h"
#include "net/GzipInflater.h"
#include "net/xnPostUrl.h"
#include "XnTestSupport.h"

using xntest::Events;

namespace {

// Checks the masking of secrets, first on single texts passed to CurlDebug::MaskSecrets and then
// in the log file that a real queue writes, and after that the results of GzipInflate at and
// around its limit. The log tests share RunSecretRequests, which sends known secrets and returns
// the log to be searched. Settings such as "curl_debug" are applied before it runs.
TEST(XnPostUrlMask, SecretsAreMaskedAndEverythingElseKept) {
    // A cookie header loses everything up to the end of its line, a query field only its value.
    // Field names must match whole: "designation" and "signature" contain "sign" and are kept.
    struct Case {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {
        {"Cookie: QTSESSION=abc; other=1", "Cookie: ***"},
        {"set-cookie: QTSESSION=abc; Path=/; HttpOnly", "set-cookie: ***"},
        {"Ocp-Apim-Subscription-Key: 0123abcd", "Ocp-Apim-Subscription-Key: ***"},
        {"POST /login.php?login=bWU=&password=c2VjcmV0&sign=Zm9v HTTP/1.1",
         "POST /login.php?login=bWU=&password=***&sign=*** HTTP/1.1"},
        {"loginname=teacher01&password=qor2024", "loginname=teacher01&password=***"},
        {"designation=kept&signature=kept", "designation=kept&signature=kept"},
        {"Added cookie QTSESSION=\"abc123\" for domain 127.0.0.1", "Added cookie QTSESSION=\"***\" for domain 127.0.0.1"},
        {"Host: 127.0.0.1:8080\r\nCookie: a=b\r\nAccept: */*\r\n", "Host: 127.0.0.1:8080\r\nCookie: ***\r\nAccept: */*\r\n"},
        {"nothing secret here", "nothing secret here"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CurlDebug::MaskSecrets(c.pszIn), c.pszOut) << c.pszIn;
}

// Serves as both the success and the failure callback; only the number of events matters here, so
// the event stays empty.
void Record(void*) { Events().push_back(xntest::Event()); }

class XnPostUrlDebugLog : public xntest::NetTest {
protected:
    void SetUp() override {
        xntest::NetTest::SetUp();
        WirePlatformIntoCore();  // the log below the SD-card path, as on the phone
        ObjCalls::SetSDCardPath(m_strDir.c_str());
        LogUtil::getInstance()->setEnable(true);
        LogUtil::getInstance()->setLevelCtrl(LEVEL_DEBUG);
        m_pQueue = std::make_unique<xnPostUrl>();
        // The lambda uses m_pQueue at every frame without a null check, so no frame may be stepped
        // once TearDown has reset it.
        ScheduleEveryFrame([this] { m_pQueue->Update(); });
    }
    void TearDown() override {
        m_pQueue.reset();
        // The path is not part of the fixture, so it is emptied to keep this test's directory from
        // reaching the next test.
        ObjCalls::SetSDCardPath("");
        xntest::NetTest::TearDown();
    }

    // A login that sends an old cookie and stores the new one, and a body with
    // a password and a signature; returns the day's log.
    std::string RunSecretRequests() {
        // A cookie line has seven fields separated by tabs, ending in the name and the value; the
        // expiry 0 marks a session cookie.
        xntest::WriteText(m_strDir + "cookie_login.txt",
                          "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tQTSESSION\told-secret-cookie\n");
        m_pQueue->Add(XNPOST_FORM, Server().ApiBase() + "login?loginname=teacher01&password=qor2024",
                      "?loginname=teacher01&password=qor2024", XNPOST_COOKIES_BOTH, "", Record, Record, nullptr);
        m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/signed"), "login=dGVh&password=cDRzcw==&sign=SIGNVALUE123",
                      XNPOST_COOKIES_SEND, "", Record, Record, nullptr);
        m_pQueue->Start();
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(StepUntilEvents(2));
        return xntest::ReadText(LogUtil::getInstance()->getFilePath());
    }

    std::unique_ptr<xnPostUrl> m_pQueue;
};

TEST_F(XnPostUrlDebugLog, VerboseOutputIsOffInANormalBuild) {
    std::string strLog = RunSecretRequests();
    EXPECT_NE(strLog.find("ReadList  CURLOPT_URL: "), std::string::npos);  // the logger is on
    // The marker put before libcurl's output must be missing altogether, not merely masked.
    EXPECT_EQ(strLog.find("-[curl]-"), std::string::npos);
    EXPECT_EQ(strLog.find("qor2024"), std::string::npos);
    EXPECT_EQ(strLog.find("SIGNVALUE123"), std::string::npos);
}

TEST_F(XnPostUrlDebugLog, VerboseOutputInTheLogHasEverySecretMasked) {
    Json::Value extra;
    extra["curl_debug"] = true;
    ASSERT_TRUE(ApplySettings(extra));
    std::string strLog = RunSecretRequests();
    std::string strCookieFile = xntest::ReadText(m_strDir + "cookie_login.txt");
    size_t nAt = strCookieFile.find("QTSESSION\t");
    ASSERT_NE(nAt, std::string::npos);
    // "QTSESSION" and the tab make 10 characters, so the value starts at nAt + 10 and runs to the
    // end of the line.
    std::string strNewSession = strCookieFile.substr(nAt + 10, strCookieFile.find('\n', nAt) - nAt - 10);
    // An empty value would be found in any log and a very short one could turn up by chance, so
    // the search below needs a real length.
    ASSERT_GT(strNewSession.size(), 8u);

    EXPECT_NE(strLog.find("-[curl]-[Msg:> POST /api/api2/login?loginname=teacher01&password=***"), std::string::npos);
    EXPECT_NE(strLog.find("Cookie: ***"), std::string::npos);
    EXPECT_NE(strLog.find("Set-Cookie: ***"), std::string::npos);
    EXPECT_NE(strLog.find("bytes of body"), std::string::npos);
    for (const std::string& strSecret : {std::string("old-secret-cookie"), strNewSession, std::string("qor2024"),
                                         std::string("SIGNVALUE123"), std::string("cDRzcw==")})
        EXPECT_EQ(strLog.find(strSecret), std::string::npos) << strSecret;
}

// ---------------------------------------------------------------- inflating

std::string Gzip(const std::string& strPlain) {
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
    // format.
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can need, so one deflate call with Z_FINISH
    // completes; the string is cut to the real length afterwards.
    std::string strOut(deflateBound(&stream, strPlain.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strPlain.data()));
    stream.avail_in = static_cast<uInt>(strPlain.size());
    stream.next_out = reinterpret_cast<Bytef*>(&strOut[0]);
    stream.avail_out = static_cast<uInt>(strOut.size());
    deflate(&stream, Z_FINISH);
    strOut.resize(stream.total_out);
    deflateEnd(&stream);
    return strOut;
}

TEST(XnPostUrlGzip, InflatesWithinTheLimitAndRefusesTheRest) {
    const std::string strPlain(100000, 'q');
    const std::string strGzip = Gzip(strPlain);
    // The limit is inclusive: 100000 bytes pass a limit of 100000 and fail one of 99999. Losing
    // only the last 4 bytes, the length in the trailer, already counts as corrupt.
    struct Case {
        std::string strInput;
        int64_t nLimit;
        GZIP_RESULT eResult;
    } cases[] = {
        {strGzip, 100000, GZIP_OK},
        {strGzip, 1 << 30, GZIP_OK},
        {strGzip, 99999, GZIP_TOO_LARGE},
        {strGzip, 0, GZIP_TOO_LARGE},
        {strGzip.substr(0, strGzip.size() / 2), 1 << 30, GZIP_CORRUPT},
        {strGzip.substr(0, strGzip.size() - 4), 1 << 30, GZIP_CORRUPT},  // no length trailer
        {std::string("\x1f\x8bnot really gzip"), 1 << 30, GZIP_CORRUPT},
        {std::string("{\"plain\":1}"), 1 << 30, GZIP_CORRUPT},
        {Gzip(""), 10, GZIP_OK},
    };
    for (const auto& c : cases) {
        // Both outputs start with values no result has, so the checks show that a failure also
        // writes them, to null and 0.
        char* pOut = reinterpret_cast<char*>(1);
        int64_t nOut = -1;
        EXPECT_EQ(GzipInflate(c.strInput.data(), c.strInput.size(), c.nLimit, &pOut, &nOut), c.eResult)
            << c.strInput.size() << " " << c.nLimit;
        if (c.eResult == GZIP_OK) {
            ASSERT_NE(pOut, nullptr);
            std::string strExpected = c.strInput == strGzip ? strPlain : "";
            EXPECT_EQ(std::string(pOut, static_cast<size_t>(nOut)), strExpected);
            // Two zero bytes follow the data and are not counted in nOut.
            EXPECT_EQ(pOut[nOut], 0);
            EXPECT_EQ(pOut[nOut + 1], 0);
        } else {
            EXPECT_EQ(pOut, nullptr);
            EXPECT_EQ(nOut, 0);
        }
        // The caller frees the buffer. The starting value 1 is not an allocation and must not
        // reach free if the call left it unchanged.
        std::free(pOut == reinterpret_cast<char*>(1) ? nullptr : pOut);
    }
    // Recognising gzip takes both bytes of its signature, so a length of 1 is not enough even for
    // real gzip data.
    EXPECT_TRUE(IsGzipData(strGzip.data(), 2));
    EXPECT_FALSE(IsGzipData(strGzip.data(), 1));
    EXPECT_FALSE(IsGzipData("{}", 2));
}

}  // namespace
