// The request queue's step budget in main-thread mode: a reply arrives spread
// over as many steps as its budget asks, paused and resumed, and a gzip reply
// is inflated as it arrives, in the frames' idle time or by the steps; whatever
// the budget, the callbacks see exactly what a queue without one delivers.

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/GzipInflater.h"
#include "net/xnPostUrl.h"
#include "XnTestSupport.h"

using xntest::Event;
using xntest::Events;

namespace {

void OnDone(void* pRecord) {
    xnPostUrlData* pData = static_cast<xnPostUrlData*>(pRecord);
    Event event;
    event.cKind = pData->m_nResult > 0 ? 'S' : 'F';
    event.nId = pData->m_nRequestId;
    event.nHttpCode = pData->m_nHttpCode;
    event.nCurlCode = pData->m_eCurlCode;
    event.bOverLimit = pData->m_bOverLimit;
    event.strReply = pData->GetReply();
    event.nCapacity = pData->m_nCapacity;
    event.bTerminated = pData->m_pBuffer && pData->m_pBuffer[pData->m_nLength] == 0 &&
                        pData->m_pBuffer[pData->m_nCapacity] == 0;
    Events().push_back(event);
}

// The stand-in's big body: JSON around padding.
std::string BigBody(size_t nSize) {
    const std::string strHead = "{\"success\":true,\"padding\":\"", strTail = "\"}";
    return strHead + std::string(nSize - strHead.size() - strTail.size(), 'x') + strTail;
}

struct Budget {
    const char* szName;
    int64_t nBytes;
    double dSeconds;
};

class XnPostUrlStep : public xntest::NetTest {
protected:
    void SetUp() override {
        xntest::NetTest::SetUp();
        m_pQueue = std::make_unique<xnPostUrl>();
        ScheduleEveryFrame([this] {
            m_pQueue->Update();
            // How far the head's reply grew in this step.
            const xnPostUrlData* pHead = m_pQueue->GetCurData();
            const int64_t nLength = pHead ? pHead->m_nLength : 0;
            if (pHead && pHead->m_nRequestId == m_nWatched) {
                m_nLargestGrowth = std::max(m_nLargestGrowth, nLength - m_nLastLength);
                // Bytes arrived and not inflated yet, after the step.
                if (pHead->m_pInflater && pHead->m_pInflater->HasWork(static_cast<size_t>(nLength))) ++m_nInflatingSteps;
            }
            m_nLastLength = nLength;
        });
    }
    void TearDown() override {
        m_pQueue.reset();
        xntest::NetTest::TearDown();
    }

    // Runs one request with the budget to its callback; a negative budget
    // leaves the queue's own.
    Event Run(const Budget& budget, const std::string& strFault, const std::string& strPath) {
        if (budget.nBytes >= 0) m_pQueue->SetStepBudget(budget.nBytes, budget.dSeconds);
        Events().clear();
        m_nLargestGrowth = 0;
        m_nLastLength = 0;
        m_nInflatingSteps = 0;
        if (!strFault.empty()) {
            EXPECT_TRUE(Server().SetFault(strFault)) << strFault;
        }
        m_nWatched = m_pQueue->Add(XNPOST_FORM, Server().Url(strPath), "user_id=7", XNPOST_COOKIES_NONE, "", OnDone,
                                   OnDone, nullptr);
        m_pQueue->Start();
        const long nStepsBefore = m_nSteps;
        EXPECT_TRUE(StepUntilEvents(1, 60)) << strPath;
        m_nStepsTaken = m_nSteps - nStepsBefore;
        return Events().empty() ? Event() : Events().back();
    }

    std::unique_ptr<xnPostUrl> m_pQueue;
    int m_nWatched = 0;
    int64_t m_nLargestGrowth = 0;
    int64_t m_nLastLength = 0;
    long m_nStepsTaken = 0;
    long m_nInflatingSteps = 0;
};

const Budget kBudgets[] = {
    {"no budget", 0, 0},
    {"the default", -1, -1},
    {"4 KiB a step", 4096, 0},
    {"a microsecond a step", 0, 1e-6},
};

}  // namespace

TEST_F(XnPostUrlStep, EveryBudgetDeliversWhatAQueueWithoutOneDelivers) {
    const std::string strClasses = "/api/api2/getUserClassList";
    Event plainClasses;
    {
        SCOPED_TRACE("the class list as it is");
        plainClasses = Run(kBudgets[0], "", strClasses);
        ASSERT_EQ(plainClasses.cKind, 'S');
    }
    for (const Budget& applied : kBudgets) {
        SCOPED_TRACE(applied.szName);
        if (applied.nBytes < 0) m_pQueue = std::make_unique<xnPostUrl>();  // a fresh queue has the default

        Event big = Run(applied, R"({"path":"/echo/big","mode":"big","size":300000})", "/echo/big");
        EXPECT_EQ(big.cKind, 'S');
        EXPECT_EQ(big.strReply, BigBody(300000));
        EXPECT_EQ(big.nCapacity, 512000);  // 8000 doubled until it holds the reply
        EXPECT_TRUE(big.bTerminated);

        Event classes = Run(applied, R"({"path":"/api/api2/getUserClassList","mode":"gzip"})", strClasses);
        EXPECT_EQ(classes.cKind, 'S');
        EXPECT_EQ(classes.strReply, plainClasses.strReply);
        EXPECT_EQ(classes.nCapacity, static_cast<long long>(plainClasses.strReply.size()) + 1);
        EXPECT_TRUE(classes.bTerminated);

        Event spaces = Run(applied, R"({"path":"/echo/bomb","mode":"gzip_bomb","size":300000})", "/echo/bomb");
        EXPECT_EQ(spaces.cKind, 'S');
        EXPECT_EQ(spaces.strReply, std::string(300000, ' '));
        EXPECT_EQ(spaces.nCapacity, 300001);
        EXPECT_FALSE(spaces.bOverLimit);

        Event corrupt = Run(applied, R"({"path":"/api/api2/getUserClassList","mode":"gzip_corrupt"})", strClasses);
        EXPECT_EQ(corrupt.cKind, 'S');
        EXPECT_EQ(corrupt.strReply, "");
        EXPECT_TRUE(corrupt.bTerminated);
    }
}

TEST_F(XnPostUrlStep, AStepTakesItsBudgetAndOneReadMore) {
    const Budget budget{"4 KiB a step", 4096, 0};
    Event big = Run(budget, R"({"path":"/echo/big","mode":"big","size":1000000})", "/echo/big");
    ASSERT_EQ(big.cKind, 'S');
    EXPECT_EQ(big.strReply.size(), 1000000u);
    EXPECT_GT(m_nLargestGrowth, 0);
    EXPECT_LE(m_nLargestGrowth, 4096 + 65536);  // one of libcurl's reads may carry it past the budget
    const long nBudgetedSteps = m_nStepsTaken;
    EXPECT_GE(nBudgetedSteps, 1000000 / (4096 + 65536));

    // Without a budget a step takes all that has arrived: far fewer steps.
    Event unbounded = Run({"no budget", 0, 0}, R"({"path":"/echo/big","mode":"big","size":1000000})", "/echo/big");
    ASSERT_EQ(unbounded.cKind, 'S');
    EXPECT_LT(m_nStepsTaken * 2, nBudgetedSteps);
}

TEST_F(XnPostUrlStep, AGzipReplyIsInflatedInTheFramesIdleTimeOrByTheStepsWhenAFrameLeavesNone) {
    // Three kilobytes that inflate to 3000000 bytes: 46 slices of inflation,
    // 733 steps' shares at 4 KiB a step. Counted are the steps after which
    // arrived bytes still wait to be inflated.
    const Budget budget{"4 KiB a step", 4096, 0};
    struct Case {
        const char* szName;
        long nIdleSlices;  // a frame's idle time, in slices; negative: all the work has
        long nMinSteps;
        long nMaxSteps;
    };
    const Case kCases[] = {
        {"idle time for all of it", -1, 1, 2},
        {"one slice a frame", 1, 3000000 / 65536 - 1, 3000000 / 65536 + 2},
        {"no idle time left", 0, 3000000 / 4096 - 1, 3000000 / 4096 + 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_pBackend->setIdleSlices(c.nIdleSlices);
        Event spaces = Run(budget, R"({"path":"/echo/bomb","mode":"gzip_bomb","size":3000000})", "/echo/bomb");
        ASSERT_EQ(spaces.cKind, 'S');
        EXPECT_EQ(spaces.strReply, std::string(3000000, ' '));
        EXPECT_GE(m_nInflatingSteps, c.nMinSteps);
        EXPECT_LE(m_nInflatingSteps, c.nMaxSteps);
        // The queue goes on afterwards as ever.
        Event next = Run(budget, "", "/echo/next");
        EXPECT_EQ(next.cKind, 'S');
    }
}

TEST_F(XnPostUrlStep, AnInflationBeyondTheCapFailsAndGivesUpTheQueueWhateverTheBudget) {
    ASSERT_TRUE(ApplySettings([] {
        Json::Value extra;
        extra["max_reply_bytes"] = 65536;
        return extra;
    }()));
    for (const Budget& budget : {Budget{"no budget", 0, 0}, Budget{"4 KiB a step", 4096, 0}}) {
        SCOPED_TRACE(budget.szName);
        m_pQueue->SetStepBudget(budget.nBytes, budget.dSeconds);
        Events().clear();
        ASSERT_TRUE(Server().SetFault(R"({"path":"/echo/cap","mode":"gzip_bomb","size":65537})"));
        m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/cap"), "", XNPOST_COOKIES_NONE, "", OnDone, OnDone, nullptr);
        m_pQueue->Add(XNPOST_FORM, Server().Url("/echo/behind"), "", XNPOST_COOKIES_NONE, "", OnDone, OnDone, nullptr);
        m_pQueue->Start();
        ASSERT_TRUE(StepUntilEvents(2));
        EXPECT_EQ(Events()[0].cKind, 'F');
        EXPECT_TRUE(Events()[0].bOverLimit);
        EXPECT_EQ(Events()[0].nCurlCode, CURLE_OK);  // the transfer itself went well
        EXPECT_EQ(Events()[0].strReply, "");
        EXPECT_EQ(Events()[1].cKind, 'F');
        EXPECT_EQ(Events()[1].nCurlCode, CURLE_ABORTED_BY_CALLBACK);
    }
}
