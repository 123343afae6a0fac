// What the request queue costs the frame loop: its per-frame Update with
// nothing to do, during a transfer that trickles in, and the longest single
// Update while a 5 MB reply arrives over loopback (the main thread must never
// wait on the network). Against the stand-in server, started on first use.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/Configuration.h"
#include "core/LogUtil.h"
#include "engine/fs/FileUtils.h"
#include "net/xnPostUrl.h"
#include "net_support/StandInServer.h"

namespace {

namespace fs = std::filesystem;

// The server, the settings pointing at it, and a writable directory of our
// own, made once for all the benchmarks.
nettest::StandInServer* NetReady() {
    static bool s_bReady = [] {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-netbench-XXXXXX").string();
        if (!mkdtemp(strPattern.data())) return false;
        engine::FileUtils::instance().setWritablePath(strPattern + "/");
        LogUtil::getInstance()->setEnable(false);
        nettest::StandInServer& server = nettest::StandInServer::Http();
        return server.IsRunning() && server.ApplyClientSettings();
    }();
    return s_bReady ? &nettest::StandInServer::Http() : nullptr;
}

int g_nFinished = 0;
void OnFinished(void*) { ++g_nFinished; }

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void BM_QueueUpdateIdle(benchmark::State& state) {
    xnPostUrl queue;
    for (auto _ : state) benchmark::DoNotOptimize(queue.Update());
}
BENCHMARK(BM_QueueUpdateIdle);

// A reply that trickles in (4 KiB every 5 ms): most frames find a little to
// read, as on a slow mobile link.
void BM_QueueUpdateDuringTransfer(benchmark::State& state) {
    nettest::StandInServer* pServer = NetReady();
    if (!pServer) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    xnPostUrl queue;
    auto addTrickle = [&] {
        pServer->SetFault(R"({"path":"/echo/trickle","mode":"big","size":4000000,"chunk":4096,"pause":0.005})");
        queue.Add(XNPOST_FORM, pServer->Url("/echo/trickle"), "", XNPOST_COOKIES_NONE, "", OnFinished, OnFinished,
                  nullptr);
        queue.Start();
    };
    addTrickle();
    int nFinishedBefore = g_nFinished;
    for (auto _ : state) {
        benchmark::DoNotOptimize(queue.Update());
        if (g_nFinished != nFinishedBefore) {  // keep a transfer going for every iteration
            state.PauseTiming();
            nFinishedBefore = g_nFinished;
            addTrickle();
            state.ResumeTiming();
        }
    }
    queue.Stop();
}
BENCHMARK(BM_QueueUpdateDuringTransfer);

// One 5 MB reply per iteration; the counter is the longest single Update seen.
// With frames (a 16 ms pause between updates, as at 60 frames a second) each
// Update finds as much waiting as a real frame would.
void BM_LongestUpdateWhile5MBArrive(benchmark::State& state) {
    nettest::StandInServer* pServer = NetReady();
    if (!pServer) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    const bool bFrames = state.range(0) != 0;
    xnPostUrl queue;
    double dLongest = 0;
    long long nUpdates = 0;
    for (auto _ : state) {
        pServer->SetFault(R"({"path":"/echo/five","mode":"big","size":5242880})");
        int nFinishedBefore = g_nFinished;
        queue.Add(XNPOST_FORM, pServer->Url("/echo/five"), "", XNPOST_COOKIES_NONE, "", OnFinished, OnFinished,
                  nullptr);
        queue.Start();
        while (g_nFinished == nFinishedBefore) {
            double dStart = Seconds();
            queue.Update();
            dLongest = std::max(dLongest, Seconds() - dStart);
            ++nUpdates;
            if (bFrames) std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
    }
    state.counters["longest_update_us"] = dLongest * 1e6;
    state.counters["updates_per_reply"] =
        benchmark::Counter(static_cast<double>(nUpdates), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LongestUpdateWhile5MBArrive)->Arg(0)->Arg(1)->ArgName("frames")->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
