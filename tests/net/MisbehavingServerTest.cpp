// Servers that misbehave below the HTTP layer, against every way the client
// fetches: the request queue, the downloader and the blocking call. Each ends
// in its failure path within the time-outs (a flood of tiny chunks is a reply
// like any other and arrives whole), every request waiting behind it gets its
// failure callback, and no single step holds the frame.

#include <curl/curl.h>

#include "net/PhpCalls.h"
#include "net/xnDownloader.h"
#include "net/xnPostUrl.h"
#include "XnTestSupport.h"

using xntest::Event;
using xntest::Events;

namespace {

struct Misbehaviour {
    const char* pszName;
    const char* pszFault;  // the fault's members besides its path
    bool bFails;
};

void PrintTo(const Misbehaviour& m, std::ostream* os) { *os << m.pszName; }

// Every hold ends after 20 s at the latest, or when the client gives up.
const Misbehaviour kMisbehaviours[] = {
    {"HeadersThatNeverEnd", R"("mode":"drip_headers","pause":0.5,"seconds":20)", true},
    // One byte every 3 s: slower than the downloader's floor of 1 KiB a second.
    {"AChunkedBodyThatNeverEnds", R"("mode":"endless_chunked","pause":3,"seconds":20)", true},
    // A few bytes twice a second: more than a byte a second, still a trickle.
    {"ATrickleOfAFewBytesASecond", R"("mode":"endless_chunked","pause":0.5,"seconds":20)", true},
    {"SilenceAfterTheRequest", R"("mode":"silence","seconds":20)", true},
    {"AMebibyteHeaderLine", R"("mode":"huge_header")", true},
    {"ABadChunkSize", R"("mode":"bad_chunk")", true},
    {"ANegativeContentLength", R"("mode":"negative_length")", true},
    {"AFloodOfTinyChunks", R"("mode":"tiny_chunks","size":262144)", false},
};

constexpr long kTotalSeconds = 3;       // the queue's and the blocking call's time-out here
constexpr long kLowSpeedSeconds = 2;    // the downloader's stall window here
constexpr double kWithinTimeOuts = 6.0;  // generous: the stalls must end at the time-outs, not later
constexpr double kLongestStep = 0.1;    // a frame is 1/60 s; no step may come near waiting for a server
constexpr size_t kFloodBytes = 262144;

void Record(char cKind, void* pRecord) {
    xnPostUrlData* pData = static_cast<xnPostUrlData*>(pRecord);
    Event event;
    event.cKind = cKind;
    event.nId = pData->m_nRequestId;
    event.nCurlCode = pData->m_eCurlCode;
    event.strReply = pData->GetReply();
    Events().push_back(event);
}
void OnSuccess(void* pRecord) { Record('S', pRecord); }
void OnFailed(void* pRecord) { Record('F', pRecord); }

void RecordFile(char cKind, void* pRecord) {
    Event event;
    event.cKind = cKind;
    if (const xnDownloadData* pData = static_cast<const xnDownloadData*>(pRecord)) {
        event.nId = pData->m_nTag;
        event.nCurlCode = pData->m_eCurlCode;
        event.strReply.assign(pData->m_pBuffer ? pData->m_pBuffer : "", static_cast<size_t>(pData->m_nLength));
    }
    Events().push_back(event);
}

class MisbehavingServer : public xntest::NetTest, public ::testing::WithParamInterface<Misbehaviour> {
protected:
    void TearDown() override {
        phpSetTimeouts(0, 0);
        xntest::NetTest::TearDown();
    }

    void FaultOn(const std::string& strPath) {
        const std::string strFault = R"({"path":")" + strPath + R"(",)" + GetParam().pszFault + "}";
        ASSERT_TRUE(Server().SetFault(strFault)) << strFault;
    }
};

TEST_P(MisbehavingServer, TheRequestQueueFailsTheHeadAndEveryRequestBehindIt) {
    xnPostUrl queue;
    queue.SetTimeouts(0, kTotalSeconds);
    ScheduleEveryFrame([&queue] { queue.Update(); });
    FaultOn("/echo/bad");
    for (const char* pszPath : {"/echo/bad", "/echo/second", "/echo/third"})
        queue.Add(XNPOST_FORM, Server().Url(pszPath), "a=1", XNPOST_COOKIES_NONE, "", OnSuccess, OnFailed, nullptr);
    queue.Start();
    const double dStart = nettest::RealSeconds();
    ASSERT_TRUE(StepUntilEvents(3, 15));
    EXPECT_LT(nettest::RealSeconds() - dStart, kWithinTimeOuts);

    ASSERT_EQ(Events().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Events()[i].nId, i + 1) << "in queue order";
    if (GetParam().bFails) {
        for (const Event& event : Events()) EXPECT_EQ(event.cKind, 'F');
        EXPECT_NE(Events()[0].nCurlCode, CURLE_OK);
        EXPECT_EQ(Events()[1].nCurlCode, CURLE_ABORTED_BY_CALLBACK) << "given up, never sent";
    } else {
        for (const Event& event : Events()) EXPECT_EQ(event.cKind, 'S');
        EXPECT_EQ(Events()[0].strReply.size(), kFloodBytes);
    }
    EXPECT_TRUE(queue.isStop());
    EXPECT_LT(m_dLongestStep, kLongestStep);
}

TEST_P(MisbehavingServer, TheDownloaderFailsTheFileAndDropsTheRest) {
    Json::Value extra;
    extra["download_low_speed_seconds"] = static_cast<Json::Int>(kLowSpeedSeconds);
    ASSERT_TRUE(ApplySettings(extra));
    xnDownloader downloader;
    ScheduleEveryFrame([&downloader] { downloader.Update(); });
    FaultOn("/avatars/bad.png");
    downloader.Add(Server().Url("/avatars/bad.png"), "", 1);
    downloader.Add(Server().Url("/avatars/teacher07.png"), "", 2);
    ASSERT_EQ(downloader.Start([](void* p) { RecordFile('S', p); }, [](void* p) { RecordFile('F', p); },
                               [](void* p) { RecordFile('A', p); }),
              1);
    const double dStart = nettest::RealSeconds();
    ASSERT_TRUE(StepUntil([&downloader] { return !downloader.HasMultiHandle(); }, 15));
    EXPECT_LT(nettest::RealSeconds() - dStart, kWithinTimeOuts);

    if (GetParam().bFails) {
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].cKind, 'F');
        EXPECT_EQ(Events()[0].nId, 1);
        EXPECT_NE(Events()[0].nCurlCode, CURLE_OK);
        EXPECT_EQ(Server().Requests("/avatars/teacher07.png").size(), 0u) << "the rest is dropped";
    } else {
        ASSERT_EQ(Events().size(), 3u);
        EXPECT_EQ(Events()[0].cKind, 'S');
        EXPECT_EQ(Events()[0].strReply.size(), kFloodBytes);
        EXPECT_EQ(Events()[2].cKind, 'A');
    }
    EXPECT_LT(m_dLongestStep, kLongestStep);
}

TEST_P(MisbehavingServer, TheBlockingCallEndsWithinItsTimeOut) {
    phpSetTimeouts(0, kTotalSeconds);
    FaultOn("/echo/blocking");
    std::string strReply = "left over";
    const double dStart = nettest::RealSeconds();
    const bool bCompleted = phpPostURL(Server().Url("/echo/blocking").c_str(), "a=1", strReply, false);
    EXPECT_LT(nettest::RealSeconds() - dStart, kWithinTimeOuts);
    EXPECT_EQ(bCompleted, !GetParam().bFails);
    EXPECT_EQ(strReply.size(), GetParam().bFails ? 0u : kFloodBytes) << "a failed reply is no reply";
}

INSTANTIATE_TEST_SUITE_P(Modes, MisbehavingServer, ::testing::ValuesIn(kMisbehaviours),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
