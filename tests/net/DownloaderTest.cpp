// The file downloader against the stand-in server's avatars, stepped every
// frame as the download layer does: the list in order, the first bad file
// ending the run, the buffer growth, and starting while running.

#include <curl/curl.h>

#include "net/xnDownloader.h"
#include "XnTestSupport.h"

using xntest::Event;
using xntest::Events;
using xntest::EventsOf;

namespace {

// Copies all that the tests check out of the record while the callback runs, so they can read an
// Event after the run without touching the downloader's own buffer. A null record gives an Event
// with only its kind set.
Event Capture(char cKind, void* pRecord) {
    Event event;
    event.cKind = cKind;
    if (!pRecord) return event;
    xnDownloadData* pData = static_cast<xnDownloadData*>(pRecord);
    event.nId = pData->m_nTag;
    // The explicit length keeps zero bytes inside a picture, where a plain C-string copy would
    // stop at the first one. A null buffer is read as "", which holds only as long as m_nLength is
    // 0 too.
    event.strReply.assign(pData->m_pBuffer ? pData->m_pBuffer : "", static_cast<size_t>(pData->m_nLength));
    event.nCapacity = pData->m_nCapacity;
    // Two zeros are looked for, one right after the data and one at index m_nCapacity. The second
    // read means the allocation must be at least m_nCapacity + 1 bytes long.
    event.bTerminated = pData->m_pBuffer && pData->m_pBuffer[pData->m_nLength] == 0 &&
                        pData->m_pBuffer[pData->m_nCapacity] == 0;
    event.dProgress[0] = pData->m_dNow;
    event.dProgress[1] = pData->m_dTotal;
    event.nHttpCode = pData->m_nHttpCode;
    event.nCurlCode = pData->m_eCurlCode;
    return event;
}

void OnDone(void* pRecord) { Events().push_back(Capture('S', pRecord)); }
void OnFailed(void* pRecord) { Events().push_back(Capture('F', pRecord)); }
void OnAllDone(void* pRecord) {
    Event event = Capture('A', pRecord);
    // Overrides what Capture stored, so a test that sees 0 here knows the pointer really was null;
    // a record with tag 0 would give -1.
    event.nId = pRecord ? -1 : 0;  // the all-done callback is handed null
    Events().push_back(event);
}

class DownloaderTest : public xntest::NetTest {
protected:
    void SetUp() override {
        xntest::NetTest::SetUp();
        // The pointer is taken only after Destroy, because one fetched earlier would refer to the
        // instance just dropped.
        xnDownloader::Destroy();
        m_pDownloader = xnDownloader::getInstance();
        // From here on, stepping frames is what drives the transfers; tests call Update themselves
        // only to look at its result. The last result stays in m_nLastUpdate.
        ScheduleEveryFrame([this] { m_nLastUpdate = m_pDownloader->Update(); });
    }
    void TearDown() override {
        // m_pDownloader is not cleared here and the scheduled lambda still calls through it, so no
        // frame should be stepped after this.
        xnDownloader::Destroy();
        xntest::NetTest::TearDown();
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
    // without its fault. The macro also needs the function to return void.
    void Fault(const std::string& strJson) { ASSERT_TRUE(Server().SetFault(strJson)) << strJson; }
    void AddAvatar(const std::string& strName, int nTag) {
        // The empty second argument is the request body and makes this a GET. The tag comes back
        // as nId in the events.
        EXPECT_EQ(m_pDownloader->Add(Server().Url("/avatars/" + strName), "", nTag), 1);
    }
    // The multi handle exists from Start until the run ends, by success, failure or Stop. With an
    // empty list it does not go away by itself, so this suits only runs that have a file to fetch.
    bool RunUntilIdle() {
        return StepUntil([this] { return !m_pDownloader->HasMultiHandle(); });
    }

    xnDownloader* m_pDownloader = nullptr;
    // Starts at a value that no test expects, so an Update that never ran cannot pass for 0 or 1.
    int m_nLastUpdate = -1;
};

// Start succeeds with nothing to fetch and the downloader then counts as running: Update gives 1,
// no callback comes, not even all-done, and only Stop brings it back to idle.
TEST_F(DownloaderTest, StartingAnEmptyListStartsNothing) {
    EXPECT_EQ(m_pDownloader->Update(), 0);  // idle
    EXPECT_EQ(m_pDownloader->Start(OnDone, OnFailed, OnAllDone), 1);
    EXPECT_TRUE(m_pDownloader->HasMultiHandle());
    EXPECT_EQ(m_pDownloader->GetFilesInAll(), 0);
    EXPECT_EQ(m_pDownloader->Update(), 1);
    StepFor(0.1);
    EXPECT_EQ(m_nLastUpdate, 1);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(m_pDownloader->GetCurData(), nullptr);
    m_pDownloader->Stop();
    EXPECT_FALSE(m_pDownloader->HasMultiHandle());
    EXPECT_EQ(m_pDownloader->Update(), 0);
}

TEST_F(DownloaderTest, EveryFileInOrderThenAllDone) {
    AddAvatar("teacher07.png", 7);
    AddAvatar("teacher08.png", 8);
    AddAvatar("teacher09.png", 9);
    ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, OnAllDone), 1);
    EXPECT_EQ(m_pDownloader->GetFilesInAll(), 3);
    ASSERT_NE(m_pDownloader->GetCurData(), nullptr);
    // The first file is already current when Start returns, before any frame has run.
    EXPECT_EQ(m_pDownloader->GetCurData()->m_nTag, 7);
    ASSERT_TRUE(RunUntilIdle());

    ASSERT_EQ(Events().size(), 4u);
    const int kTags[] = {7, 8, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Events()[i].cKind, 'S');
        EXPECT_EQ(Events()[i].nId, kTags[i]);
        // A PNG file begins with one non-ASCII byte and then the letters PNG, hence position 1. On
        // an empty reply substr would throw.
        EXPECT_EQ(Events()[i].strReply.substr(1, 3), "PNG");
        EXPECT_TRUE(Events()[i].bTerminated);
    }
    EXPECT_EQ(Events()[3].cKind, 'A');
    EXPECT_EQ(Events()[3].nId, 0);
    EXPECT_EQ(m_pDownloader->GetFilesDone(), 3);
    // The Update that finishes a good run still returns 1; the next one, idle, would return 0. So
    // this has to be read before any more frames are stepped.
    EXPECT_EQ(m_nLastUpdate, 1);
    EXPECT_EQ(m_pDownloader->GetListSize(), 0u);
    // The callbacks are forgotten: a new run needs new ones.
    AddAvatar("teacher07.png", 1);
    // Null callbacks are accepted and the file is still fetched. The event count staying at 4
    // shows that the earlier callbacks were not kept.
    ASSERT_EQ(m_pDownloader->Start(nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Events().size(), 4u);
    // Each file was fetched with a GET.
    Json::Value requests = Server().Requests();
    // Three requests from the first run and one from the second.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(xntest::Field(requests[0], "method"), "GET");
}

TEST_F(DownloaderTest, AFailingSecondFileEndsTheRun) {
    struct Case {
        const char* pszFault;
    } cases[] = {
        {R"("mode":"html")"},
        {R"("mode":"html","status":200)"},  // an HTML page is no picture, whatever the status
        {R"("mode":"empty404")"},
        {R"("mode":"reset")"},
        {R"("mode":"close")"},
    };
    for (const auto& c : cases) {
        Server().Reset();
        // Events are shared by all cases, so without this the second case would count the first
        // one's two events as well.
        Events().clear();
        // The cases hold bare JSON members, and the braces and path are added here: the first
        // becomes {"path":"/avatars/b.png","mode":"html"}.
        Fault(std::string(R"({"path":"/avatars/b.png",)") + c.pszFault + "}");
        Fault(R"({"path":"/avatars/a.png","mode":"big","size":1000})");
        Fault(R"({"path":"/avatars/c.png","mode":"big","size":1000})");
        AddAvatar("a.png", 1);
        AddAvatar("b.png", 2);
        AddAvatar("c.png", 3);
        ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, OnAllDone), 1);
        ASSERT_TRUE(RunUntilIdle()) << c.pszFault;
        // Extra frames after the end give a late callback, or a request for the third file, the
        // chance to show up before the counts are checked.
        StepFor(0.1);

        ASSERT_EQ(Events().size(), 2u) << c.pszFault;
        EXPECT_EQ(Events()[0].cKind, 'S');
        EXPECT_EQ(Events()[0].nId, 1);
        EXPECT_EQ(Events()[1].cKind, 'F') << c.pszFault;
        EXPECT_EQ(Events()[1].nId, 2);
        EXPECT_EQ(m_nLastUpdate, 0) << c.pszFault;
        EXPECT_EQ(m_pDownloader->GetListSize(), 0u);
        // Only a.png counts as done; the failed file does not.
        EXPECT_EQ(m_pDownloader->GetFilesDone(), 1);
        EXPECT_EQ(Server().Requests("/avatars/c.png").size(), 0u) << "the third is never asked for";
    }
}

// Only a transfer that ends with a 2xx status other than 206 is a file:
// saved, an error page would stand in for the picture and never be fetched
// again.
TEST_F(DownloaderTest, OnlyATransferEndingWithAWholeFileStatusIsAFile) {
    struct Case {
        const char* pszFault;
        long nStatus;
        char cKind;
    } cases[] = {
        {R"("mode":"notfound")", 404, 'F'},
        {R"("mode":"body","status":404,"body":"not found","content_type":"text/plain")", 404, 'F'},
        {R"("mode":"body","status":502,"body":"<!DOCTYPE html><title>502 Bad Gateway</title>")", 502, 'F'},
        {R"("mode":"json500")", 500, 'F'},
        {R"("mode":"body","status":301,"body":"moved","headers":{"Location":"/avatars/teacher07.png"})", 301, 'F'},
        {R"("mode":"body","status":200,"body":"PNG bytes")", 200, 'S'},
        {R"("mode":"body","status":203,"body":"PNG bytes")", 203, 'S'},
        // A piece of a file, here one nobody asked for: kept, it would stand
        // in for the whole file and never be fetched again.
        {R"("mode":"body","status":206,"body":"PNG by","headers":{"Content-Range":"bytes 0-5/9"})", 206, 'F'},
    };
    for (const auto& c : cases) {
        Events().clear();
        // The server is not reset between cases, so each fault has to take the place of the
        // previous one for the same path.
        Fault(std::string(R"({"path":"/avatars/x.png",)") + c.pszFault + "}");
        AddAvatar("x.png", 5);
        ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, OnAllDone), 1);
        ASSERT_TRUE(RunUntilIdle()) << c.pszFault;
        ASSERT_FALSE(Events().empty()) << c.pszFault;
        EXPECT_EQ(Events()[0].cKind, c.cKind) << c.pszFault;
        // For the 301 case this also shows that redirects are not followed: the picture behind
        // Location would have ended as a file instead.
        EXPECT_EQ(Events()[0].nHttpCode, c.nStatus) << c.pszFault;
        EXPECT_EQ(Events().size(), c.cKind == 'S' ? 2u : 1u) << "all done follows only a file";
    }
}

TEST_F(DownloaderTest, TheBufferGrowsFrom16384ByDoubling) {
    // The data and its terminator must fit within the capacity. 16383 bytes need 16384 and fit,
    // 16384 need 16385 and double it to 32768, and 40000 take two doublings, 16384 to 32768 to
    // 65536.
    struct Case {
        int nSize;
        int nCapacity;
    } cases[] = {{100, 16384}, {16383, 16384}, {16384, 32768}, {40000, 65536}, {65536, 131072}};
    for (const auto& c : cases) {
        Events().clear();
        Fault(R"({"path":"/avatars/big.png","mode":"big","size":)" + std::to_string(c.nSize) + "}");
        AddAvatar("big.png", c.nSize);
        // Without an all-done callback a good run leaves exactly one event.
        ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, nullptr), 1);
        ASSERT_NE(m_pDownloader->GetCurData(), nullptr);
        EXPECT_EQ(m_pDownloader->GetCurData()->m_nCapacity, 16384);
        ASSERT_TRUE(RunUntilIdle());
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].strReply.size(), static_cast<size_t>(c.nSize));
        EXPECT_EQ(Events()[0].nCapacity, c.nCapacity) << c.nSize;
        EXPECT_TRUE(Events()[0].bTerminated);
        EXPECT_EQ(Events()[0].dProgress[0], c.nSize);
    }
}

// A server may compress what it sends, asked or not: the callback is handed
// the file itself, and the cap counts the file's bytes.
TEST_F(DownloaderTest, ACompressedFileIsHandedOverDecodedAndCappedDecoded) {
    std::string strPlain;
    // The reference copy is fetched before the gzip fault is set, so it is the plain picture.
    ASSERT_EQ(Server().Send("GET", "/avatars/teacher07.png", "", &strPlain), 200);
    ASSERT_EQ(strPlain.substr(1, 3), "PNG");
    Fault(R"({"path":"/avatars/teacher07.png","mode":"gzip"})");
    AddAvatar("teacher07.png", 1);
    ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, nullptr), 1);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].cKind, 'S');
    EXPECT_EQ(Events()[0].strReply, strPlain) << "decoded, not the gzip stream";

    Json::Value extra;
    extra["max_reply_bytes"] = 30000;
    ASSERT_TRUE(ApplySettings(extra));
    Events().clear();
    // A few hundred bytes on the wire that inflate to 40000.
    Fault(R"({"path":"/avatars/bomb.png","mode":"gzip_bomb","size":40000})");
    AddAvatar("bomb.png", 2);
    ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, nullptr), 1);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].cKind, 'F');
}

TEST_F(DownloaderTest, StartWhileRunningOnlyReplacesTheCallbacks) {
    // The delay keeps the first transfer open, so the Add and the second Start below fall in the
    // middle of the run.
    Fault(R"({"path":"/avatars/teacher08.png","mode":"delay","seconds":0.3})");
    AddAvatar("teacher08.png", 1);
    ASSERT_EQ(m_pDownloader->Start(nullptr, nullptr, nullptr), 1);
    AddAvatar("teacher07.png", 2);  // appended to the running list
    // The result 0 means no new run was begun, yet the callbacks are taken over: the first Start
    // passed none, and still both files and the all-done are reported.
    EXPECT_EQ(m_pDownloader->Start(OnDone, OnFailed, OnAllDone), 0);
    // The total is fixed when the run starts, so the file added later is fetched but not counted
    // here.
    EXPECT_EQ(m_pDownloader->GetFilesInAll(), 1);  // unchanged
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(Events().size(), 3u);
    EXPECT_EQ(Events()[0].nId, 1);
    EXPECT_EQ(Events()[1].nId, 2);
    EXPECT_EQ(Events()[2].cKind, 'A');
}

TEST_F(DownloaderTest, ABodyMakesAPostAndTheCapEndsATooLargeFile) {
    // A non-empty second argument is sent as the request body and turns the GET into a POST.
    ASSERT_TRUE(m_pDownloader->Add(Server().Url("/echo/download"), "tag=1", 1));
    ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, nullptr), 1);
    ASSERT_TRUE(RunUntilIdle());
    Json::Value requests = Server().Requests("/echo/download");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(xntest::Field(requests[0], "method"), "POST");
    EXPECT_EQ(xntest::Field(requests[0], "body"), "tag=1");

    Json::Value extra;
    extra["max_reply_bytes"] = 30000;
    ASSERT_TRUE(ApplySettings(extra));
    Events().clear();
    Fault(R"({"path":"/avatars/huge.png","mode":"big","size":40000})");
    AddAvatar("huge.png", 9);
    ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, OnAllDone), 1);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].cKind, 'F');
    // Unlike a good run, one that fails returns 0 from its last Update, which is how a caller
    // without callbacks can tell them apart.
    EXPECT_EQ(m_nLastUpdate, 0);
}

TEST_F(DownloaderTest, StopInTheMiddleDropsEverythingWithoutCallbacks) {
    Fault(R"({"path":"/avatars/teacher08.png","mode":"delay","seconds":1})");
    AddAvatar("teacher08.png", 1);
    AddAvatar("teacher07.png", 2);
    ASSERT_EQ(m_pDownloader->Start(OnDone, OnFailed, OnAllDone), 1);
    // Long enough to get the first request going, but well short of its one-second delay, so Stop
    // meets an open transfer and a file still waiting.
    StepFor(0.2);
    m_pDownloader->Stop();
    EXPECT_FALSE(m_pDownloader->HasMultiHandle());
    EXPECT_EQ(m_pDownloader->GetListSize(), 0u);
    // The scheduled Update keeps running after Stop, so anything left over from the run would get
    // its chance to call back here.
    StepFor(0.2);
    EXPECT_TRUE(Events().empty());
}

}  // namespace
