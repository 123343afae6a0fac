// Platform threads delivering results and beacon reports while the main thread
// pumps every frame. These run the same code the entry points run after their
// string conversion, on plain threads, so ThreadSanitizer can watch them
// without a JVM in the process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge_support/BridgeFixture.h"

using namespace bridgetest;

namespace {

constexpr int kThreads = 4;
constexpr int kResultsEach = 3000;

// Each text is "thread:index", which lets the test tell lost, repeated and reordered results
// apart. The index modulo 3 picks the kind of result, so 3000 rounds give 1000 of each kind per
// thread.
void SendResults(int nThread) {
    for (int i = 0; i < kResultsEach; ++i) {
        const std::string strText = std::to_string(nThread) + ":" + std::to_string(i);
        switch (i % 3) {
            case 0: ObjCalls::OpenQRScannerSuccess(strText.c_str()); break;
            case 1: ObjCalls::OpenCameraSuccess(strText.c_str()); break;
            default: ObjCalls::GetAppVersionResult(strText.c_str()); break;
        }
        // The signal strength runs from -1 at i = 0 to -90 at i = 89 and then starts again,
        // staying above the -100 passed to OpenBeacons. The id is in capitals while the opened ids
        // are in small letters.
        const std::string strReport = "{\"uuid\":\"BEACON-" + std::to_string(nThread) +
                                      "\",\"rssi\":" + std::to_string(-(i % 90) - 1) + ",\"dist\":1}";
        ObjCalls::BeaconReport(strReport.c_str());
    }
}

}  // namespace

class NativeThreads : public BridgeTest {
protected:
    ThreadResults m_results;

    void Collect() { m_results.Collect(*m_pLog); }
};

TEST_F(NativeThreads, LoseNothingAndKeepEachThreadsOrderWhileTheMainThreadPumps) {
    std::vector<std::string> vecIds;
    for (int k = 0; k < kThreads; ++k) vecIds.push_back("beacon-" + std::to_string(k));
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    // The counter starts at the full number before any thread exists, so the pumping loop cannot
    // end early because a thread was slow to start.
    std::atomic<int> nRunning{kThreads};
    std::vector<std::thread> vecThreads;
    // The index is captured by value because the loop changes it; the counter is shared by
    // reference and must outlive the threads, which the join below ensures.
    for (int k = 0; k < kThreads; ++k) vecThreads.emplace_back([k, &nRunning] {
        SendResults(k);
        --nRunning;
    });
    while (nRunning.load() > 0) {
        Frame(0.25);  // summaries come and go while the reports pour in
        Collect();
    }
    for (std::thread& t : vecThreads) t.join();
    // A thread may queue its last results after the loop's final frame has drained the queue, so
    // one more frame after the join is needed to collect them.
    Frame();
    Collect();

    m_results.ExpectEveryResultInOrder(kThreads, kResultsEach);
}

TEST_F(NativeThreads, MayReportWhileScanningOpensAndCloses) {
    std::atomic<bool> bStop{false};
    std::thread reporter([&bStop] {
        while (!bStop.load()) ObjCalls::BeaconReport("{\"uuid\":\"B\",\"rssi\":-40,\"dist\":0}");
    });
    for (int i = 0; i < 200; ++i) {
        std::vector<std::string> vecIds{"b"};
        CCObjCalls::Share()->OpenBeacons(vecIds, -100);
        Frame(0.5);
        CCObjCalls::Share()->CloseBeacons(true);
    }
    // The flag has to be set before the join, or the reporter would loop for ever and the join
    // would never return.
    bStop.store(true);
    reporter.join();
    // The reporter kept sending until after the last CloseBeacons, so reports that arrive while
    // scanning is closed must not be counted.
    EXPECT_EQ(ObjCalls::GetBeaconCount(), 0u);
    EXPECT_FALSE(m_pLog->Named("OBJCALLS_BLE_DETECT").empty());
}

TEST_F(NativeThreads, MayQueueWhileTheQueueIsMadeAndDestroyed) {
    std::atomic<bool> bStop{false};
    std::thread producer([&bStop] {
        while (!bStop.load()) ObjCalls::OpenCameraSuccess("/c.jpg");
    });
    for (int i = 0; i < 200; ++i) {
        // The producer keeps calling in the gap between destroying and remaking the queue, so
        // queuing must cope with there being none at that moment.
        ObjCalls_Uninit();
        ObjCalls_Init();
        DrainEvents();
    }
    bStop.store(true);
    producer.join();
    // Each round ends with the queue made again, so an instance has to exist here.
    EXPECT_NE(ObjCalls::getInstance(), nullptr);
}
