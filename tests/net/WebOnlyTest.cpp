// Every transfer path of the application (the request queue, the blocking
// calls, the downloader) speaks http and https only: a URL of another scheme
// that a server hands over fails before a byte reaches whatever listens on
// the device's network.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/PhpCalls.h"
#include "net/xnDownloader.h"
#include "net/xnPostUrl.h"
#include "XnTestSupport.h"

namespace {

// A TCP listener on loopback that only counts the connections made to it.
class Listener {
public:
    Listener() {
        // Non-blocking, so that accept() in TakeConnections() returns -1 at once when nobody is
        // waiting instead of hanging the test.
        m_nFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLength = sizeof address;
        // The address was zeroed, so bind() gets port 0 and the kernel picks a free one;
        // getsockname() then writes the chosen port back into `address`. If any of the four calls
        // fails, m_nPort stays 0, which SetUp() checks.
        if (m_nFd < 0 || bind(m_nFd, reinterpret_cast<sockaddr*>(&address), nLength) != 0 || listen(m_nFd, 8) != 0 ||
            getsockname(m_nFd, reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
            return;
        m_nPort = ntohs(address.sin_port);
    }
    ~Listener() {
        if (m_nFd >= 0) close(m_nFd);
    }
    std::string Url(const char* pszScheme) const {
        return std::string(pszScheme) + "://127.0.0.1:" + std::to_string(m_nPort) + "/x";
    }
    // The connections waiting to be accepted, taken.
    int TakeConnections() {
        int nCount = 0;
        // The kernel completes handshakes into the backlog by itself, so a client counts as
        // connected even before accept() runs. Taking the connections empties the backlog, so the
        // next call counts only newer ones.
        for (int nFd; (nFd = accept(m_nFd, nullptr, nullptr)) >= 0; ++nCount) close(nFd);
        return nCount;
    }
    int Port() const { return m_nPort; }

private:
    int m_nFd = -1;
    int m_nPort = 0;
};

xntest::Event Done() {
    xntest::Event event;
    event.cKind = 'S';
    return event;
}

// `bDownload` must match the record's real type, since the void pointer is cast on its word alone.
xntest::Event Failure(void* pRecord, bool bDownload) {
    xntest::Event event;
    event.cKind = 'F';
    event.nCurlCode = bDownload ? static_cast<xnDownloadData*>(pRecord)->m_eCurlCode
                                : static_cast<xnPostUrlData*>(pRecord)->m_eCurlCode;
    return event;
}
void OnQueueDone(void*) { xntest::Events().push_back(Done()); }
void OnQueueFailed(void* pRecord) { xntest::Events().push_back(Failure(pRecord, false)); }
void OnDownloadDone(void*) { xntest::Events().push_back(Done()); }
void OnDownloadFailed(void* pRecord) { xntest::Events().push_back(Failure(pRecord, true)); }
void OnAllDone(void*) {}

// Other protocols to the listener, in any case, and a local file.
std::vector<std::string> ForeignUrls(const Listener& listener) {
    std::vector<std::string> vecUrls;
    for (const char* pszScheme : {"gopher", "dict", "GOPHER", "telnet", "ftp"}) vecUrls.push_back(listener.Url(pszScheme));
    // This one can never reach the listener, so its connection count proves nothing; the failure
    // checks carry the case.
    vecUrls.push_back("file:///etc/passwd");
    return vecUrls;
}

class WebOnlyTest : public xntest::NetTest {
protected:
    void SetUp() override {
        xntest::NetTest::SetUp();
        // With port 0 no URL would lead to the listener, and a count of zero connections would
        // pass for the wrong reason.
        ASSERT_NE(m_listener.Port(), 0);
    }
    Listener m_listener;
};

TEST_F(WebOnlyTest, TheRequestQueueRefusesEverySchemeButHttpAndHttps) {
    xnPostUrl queue;
    ScheduleEveryFrame([&] { queue.Update(); });
    for (const std::string& strUrl : ForeignUrls(m_listener)) {
        SCOPED_TRACE(strUrl);
        // Events() is shared by the whole program; clearing it makes Events()[0] belong to this
        // URL.
        xntest::Events().clear();
        queue.Add(XNPOST_FORM, strUrl, "a=1", XNPOST_COOKIES_NONE, "Note", OnQueueDone,
                  OnQueueFailed, nullptr);
        queue.Start();
        ASSERT_TRUE(StepUntilEvents(1));
        EXPECT_EQ(xntest::Events()[0].cKind, 'F');
        // The exact code matters: a transfer that was attempted and then broke off would also
        // report 'F'.
        EXPECT_EQ(xntest::Events()[0].nCurlCode, CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_EQ(m_listener.TakeConnections(), 0);
    }
    // The listener does hear a transfer it may receive.
    xntest::Events().clear();
    queue.Add(XNPOST_FORM, m_listener.Url("http"), "a=1", XNPOST_COOKIES_NONE, "Note", OnQueueDone, OnQueueFailed,
              nullptr);
    queue.Start();
    // Waits for the connection and not for a callback, because the listener never sends an HTTP
    // reply. The predicate itself accepts and closes what it counts.
    ASSERT_TRUE(StepUntil([&] { return m_listener.TakeConnections() > 0; }));
    queue.Stop();
}

TEST_F(WebOnlyTest, TheBlockingCallsRefuseEverySchemeButHttpAndHttps) {
    for (const std::string& strUrl : ForeignUrls(m_listener)) {
        SCOPED_TRACE(strUrl);
        // Filled beforehand, so that the empty string below shows that the refused call cleared
        // it.
        std::string strReply = "left over";
        EXPECT_FALSE(phpPostURL(strUrl.c_str(), "a=1", strReply, true));
        EXPECT_EQ(strReply, "");
        EXPECT_EQ(m_listener.TakeConnections(), 0);
    }
}

TEST_F(WebOnlyTest, TheDownloaderRefusesEverySchemeButHttpAndHttps) {
    // Starts without the instance an earlier test may have left behind.
    xnDownloader::Destroy();
    xnDownloader* pDownloader = xnDownloader::getInstance();
    ScheduleEveryFrame([&] { pDownloader->Update(); });
    for (const std::string& strUrl : ForeignUrls(m_listener)) {
        SCOPED_TRACE(strUrl);
        xntest::Events().clear();
        // The same downloader serves every URL, so each round stops it before adding the next
        // item.
        pDownloader->Stop();
        pDownloader->Add(strUrl, "", 1);
        pDownloader->Start(OnDownloadDone, OnDownloadFailed, OnAllDone);
        ASSERT_TRUE(StepUntilEvents(1));
        EXPECT_EQ(xntest::Events()[0].cKind, 'F');
        EXPECT_EQ(xntest::Events()[0].nCurlCode, CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_EQ(m_listener.TakeConnections(), 0);
    }
    xnDownloader::Destroy();
}

}  // namespace
