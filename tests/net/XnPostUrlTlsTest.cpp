// HTTPS through the request queue and the downloader: the stand-in server with
// a throw-away test authority that the client trusts only through the settings'
// extra root; a wrong host name and an untrusted authority fail; the built-in
// root is the one from Debian's ca-certificates.

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "net/TlsTrust.h"
#include "net/xnDownloader.h"
#include "net/xnPostUrl.h"
#include "XnTestSupport.h"

using xntest::Event;
using xntest::Events;

namespace {

// Makes HTTPS requests with different certificates and trust settings and checks which ones
// libcurl accepts. The callbacks put the outcome in the shared Events() list, with the reply on
// success and the libcurl code on failure. A test first sets the extra_root_certificate setting or
// the server's certificate, then fetches, because the trust has to be in place when the request
// runs. The fixture's Update runs once per frame, and Fetch steps until the single request has
// ended. The last two tests work without a server and call TlsTrust directly.
void OnSuccess(void* pRecord) {
    Event event;
    event.cKind = 'S';
    event.strReply = static_cast<xnPostUrlData*>(pRecord)->GetReply();
    Events().push_back(event);
}
void OnFailed(void* pRecord) {
    Event event;
    event.cKind = 'F';
    event.nCurlCode = static_cast<xnPostUrlData*>(pRecord)->m_eCurlCode;
    Events().push_back(event);
}

// One server whose certificate the tests switch; its authority stays the same.
nettest::StandInServer& TlsServer() {
    static nettest::StandInServer s_server;
    return s_server;
}

// Starts the shared server again with another certificate. The result has to be checked: after a
// failed start GetError has the reason, and a fetch would fail for the wrong cause.
bool RestartWith(const char* pszCertificate) {
    nettest::StandInServer::Options options;
    options.bHttps = true;
    options.strCertificate = pszCertificate;
    return TlsServer().Start(options);
}

class XnPostUrlTlsTest : public xntest::NetTest {
protected:
    bool UseHttps() const override { return true; }

    void SetUp() override {
        xntest::NetTest::SetUp();
        m_pQueue = std::make_unique<xnPostUrl>();
        ScheduleEveryFrame([this] { m_pQueue->Update(); });
    }
    void TearDown() override {
        // The queue goes first, in the reverse order of SetUp; a frame stepped after this would
        // call Update through a null pointer.
        m_pQueue.reset();
        xntest::NetTest::TearDown();
    }

    // Runs one request to its end and returns its event, or a default Event if none came. Clearing
    // the list first keeps the result of an earlier fetch from being taken for this one.
    Event Fetch(const std::string& strUrl) {
        Events().clear();
        m_pQueue->Add(XNPOST_FORM, strUrl, "user_id=7", XNPOST_COOKIES_NONE, "", OnSuccess, OnFailed, nullptr);
        m_pQueue->Start();
        EXPECT_TRUE(StepUntilEvents(1)) << strUrl;
        return Events().empty() ? Event() : Events().back();
    }

    std::unique_ptr<xnPostUrl> m_pQueue;
};

TEST_F(XnPostUrlTlsTest, TheTestAuthorityTrustedThroughTheSettingsPasses) {
    // Without this setting a failure below could not be told from a certificate problem.
    ASSERT_EQ(Configuration::Share()->GetString("extra_root_certificate"), Server().CaCertificate());
    // The server is reached in two ways, and host name checking is on, so its certificate has to
    // cover both.
    for (const std::string& strUrl :
         {Server().ApiBase() + "getUserClassList", Server().LocalhostUrl("/api/api2/getUserClassList")}) {
        Event event = Fetch(strUrl);
        EXPECT_EQ(event.cKind, 'S') << strUrl << " libcurl " << event.nCurlCode;
        EXPECT_NE(event.strReply.find("\"class_id\""), std::string::npos) << strUrl;
    }
    Json::Value requests = Server().Requests("/api/api2/getUserClassList");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(xntest::Field(requests[0], "scheme"), "https");
}

// libcurl takes the scheme in any case; so must the trust, or the server we
// trust through the settings is refused.
TEST_F(XnPostUrlTlsTest, AnUpperCaseSchemeGetsTheSameTrust) {
    // substr(5) cuts off "https" and keeps the rest from the colon on. If the base were plain
    // http, the colon would be lost too and the next check would stop the test.
    const std::string strUrl = "HTTPS" + Server().ApiBase().substr(5) + "getUserClassList";
    ASSERT_EQ(strUrl.compare(0, 8, "HTTPS://"), 0);
    Event event = Fetch(strUrl);
    EXPECT_EQ(event.cKind, 'S') << strUrl << " libcurl " << event.nCurlCode;
    EXPECT_NE(event.strReply.find("\"class_id\""), std::string::npos);
}

TEST_F(XnPostUrlTlsTest, WithoutTheExtraRootTheTestAuthorityIsNotTrusted) {
    // No extra root at all and a path to a file that doesn't exist must end alike: the request is
    // refused for its certificate, and a file that can't be read doesn't loosen the check.
    struct Case {
        const char* pszExtraRoot;
    } cases[] = {{""}, {"/nonexistent/ca.crt"}};
    for (const auto& c : cases) {
        Json::Value extra;
        extra["extra_root_certificate"] = c.pszExtraRoot;
        ASSERT_TRUE(ApplySettings(extra));
        Event event = Fetch(Server().ApiBase() + "getUserClassList");
        EXPECT_EQ(event.cKind, 'F') << c.pszExtraRoot;
        EXPECT_EQ(event.nCurlCode, CURLE_PEER_FAILED_VERIFICATION) << c.pszExtraRoot;
    }
    // No request got through to the server.
    EXPECT_EQ(Server().Requests("/api/api2/getUserClassList").size(), 0u);
}

TEST_F(XnPostUrlTlsTest, AWrongHostNameAndAnUntrustedCertificateFail) {
    // "wronghost" comes from an authority the client trusts, so only the host name can make it
    // fail; "untrusted" tests the authority. Both show up as the same libcurl code.
    struct Case {
        const char* pszCertificate;
        char cKind;
    } cases[] = {{"server", 'S'}, {"wronghost", 'F'}, {"untrusted", 'F'}};
    for (const auto& c : cases) {
        ASSERT_TRUE(RestartWith(c.pszCertificate)) << TlsServer().GetError();
        // Trust this server's own authority, which signed "server" and
        // "wronghost" but not "untrusted".
        ASSERT_TRUE(TlsServer().ApplyClientSettings());
        Event event = Fetch(TlsServer().ApiBase() + "getUserClassList");
        EXPECT_EQ(event.cKind, c.cKind) << c.pszCertificate;
        if (c.cKind == 'F') {
            EXPECT_EQ(event.nCurlCode, CURLE_PEER_FAILED_VERIFICATION) << c.pszCertificate;
        }
    }
    // The server is static and would otherwise keep running after this test.
    TlsServer().Stop();
}

TEST_F(XnPostUrlTlsTest, TheDownloaderUsesTheSameTrust) {
    // Static because the callbacks below are lambdas without captures, which can still reach a
    // static variable. It outlives the test, so it is cleared before use.
    static std::vector<char> s_kinds;
    s_kinds.clear();
    xnDownloader downloader;
    // The frame callback holds a reference to a local variable, so no frame may be stepped once
    // the test body has ended.
    ScheduleEveryFrame([&downloader] { downloader.Update(); });
    struct Case {
        const char* pszExtraRoot;
        char cKind;
    } cases[] = {{"ca", 'D'}, {"", 'F'}};
    for (const auto& c : cases) {
        Json::Value extra;
        // "ca" only marks the row that gets the real certificate path, which isn't known until the
        // server runs.
        extra["extra_root_certificate"] = *c.pszExtraRoot ? Server().CaCertificate() : "";
        ASSERT_TRUE(ApplySettings(extra));
        s_kinds.clear();
        downloader.Add(Server().Url("/avatars/teacher07.png"), "", 1);
        ASSERT_EQ(downloader.Start([](void*) { s_kinds.push_back('D'); }, [](void*) { s_kinds.push_back('F'); },
                                   nullptr),
                  1);
        ASSERT_TRUE(StepUntil([] { return !s_kinds.empty(); }));
        // Comparing the whole list also catches a second callback for the same download.
        EXPECT_EQ(s_kinds, std::vector<char>{c.cKind}) << c.pszExtraRoot;
    }
}

TEST(XnPostUrlBuiltinRoot, IsGoDaddyRootG2FromDebiansCaCertificates) {
    std::string strDebian = xntest::ReadText("/usr/share/ca-certificates/mozilla/Go_Daddy_Root_Certificate_Authority_-_G2.crt");
    ASSERT_FALSE(strDebian.empty());
    // The comparison is byte for byte, so even a changed line break in the built-in text fails.
    EXPECT_EQ(std::string(g_szBuiltinRootPem), strDebian);

    X509_STORE* pStore = X509_STORE_new();
    ASSERT_NE(pStore, nullptr);
    EXPECT_EQ(TlsTrust::AddPemToStore(pStore, g_szBuiltinRootPem), 1);
    // The get0 calls return pointers that still belong to the store. They must not be freed here
    // and are valid only until X509_STORE_free.
    STACK_OF(X509_OBJECT)* pObjects = X509_STORE_get0_objects(pStore);
    ASSERT_EQ(sk_X509_OBJECT_num(pObjects), 1);
    X509* pCert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(pObjects, 0));
    ASSERT_NE(pCert, nullptr);
    char szSubject[256] = "";
    X509_NAME_get_text_by_NID(X509_get_subject_name(pCert), NID_commonName, szSubject, sizeof(szSubject));
    EXPECT_STREQ(szSubject, "Go Daddy Root Certificate Authority - G2");
    // Text that is not a certificate adds nothing and does not throw or crash.
    EXPECT_EQ(TlsTrust::AddPemToStore(pStore, "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n"), 0);
    EXPECT_EQ(TlsTrust::AddPemToStore(pStore, ""), 0);
    X509_STORE_free(pStore);
}

TEST(XnPostUrlBuiltinRoot, ApplyTouchesOnlyHttpsUrls) {
    CURL* pCurl = curl_easy_init();
    ASSERT_NE(pCurl, nullptr);
    struct Case {
        const char* pszUrl;
        bool bHttps;
    } cases[] = {
        {"https://127.0.0.1/x", true},
        {"HTTPS://127.0.0.1/x", true},
        {"HttpS://127.0.0.1/x", true},
        {"http://127.0.0.1/x", false},
        {"http://127.0.0.1/x?next=https://example.org/", false},  // the scheme only, not any text
        {"https:/127.0.0.1", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TlsTrust::Apply(pCurl, c.pszUrl), c.bHttps) << c.pszUrl;
    curl_easy_cleanup(pCurl);
}

}  // namespace
