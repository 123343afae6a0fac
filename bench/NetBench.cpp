// What the request queue costs the frame loop: its per-frame Update with
// nothing to do, during a transfer that trickles in, and the longest single
// Update and the transfer's time while a 5 MB reply arrives over loopback,
// plain or gzip-compressed, with the step budget and without (the main thread
// must never wait on the network); then the same replies in frames paced as
// the window's loop paces them, with the late frames counted. Against the stand-in server, started on
// first use.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/Configuration.h"
#include "core/LogUtil.h"
#include "engine/fs/FileUtils.h"
#include "engine/scene/Director.h"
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

// The stand-in, or null with the benchmark marked as skipped.
nettest::StandInServer* ServerFor(benchmark::State& state) {
    nettest::StandInServer* pServer = NetReady();
    if (!pServer) state.SkipWithError("the stand-in server did not start");
    return pServer;
}

int g_nFinished = 0;
void OnFinished(void*) { ++g_nFinished; }

// Queues one request for the 5 MB reply the fault describes.
void AddFive(xnPostUrl& queue, nettest::StandInServer& server, const std::string& strFault) {
    server.SetFault(strFault);
    queue.Add(XNPOST_FORM, server.Url("/echo/five"), "", XNPOST_COOKIES_NONE, "", OnFinished, OnFinished, nullptr);
    queue.Start();
}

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
    nettest::StandInServer* pServer = ServerFor(state);
    if (!pServer) return;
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

// One 5 MB reply per iteration: the longest single Update seen, the Updates
// a reply takes, and the transfer's time from Add to its callback. With
// frames (a 16.7 ms pause between updates, as at 60 frames a second) each
// Update finds as much waiting as a real frame would. "budget:0" runs the
// queue without a step budget, as before steps had one. One transfer before
// the timed ones warms the memory the replies land in (the first transfers of
// a process touch pages the system has yet to provide); its own figures are
// the warmup_ counters.
struct FiveMegabytes {
    double dLongest = 0;
    double dLongestCpu = 0;  // the same in the thread's CPU time: without other processes' turns
    double dTransfers = 0;
    long long nUpdates = 0;
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void TransferFive(xnPostUrl& queue, nettest::StandInServer& server, const std::string& strFault, bool bFrames,
                  FiveMegabytes& figures) {
    const int nFinishedBefore = g_nFinished;
    const double dAdded = Seconds();
    AddFive(queue, server, strFault);
    while (g_nFinished == nFinishedBefore) {
        const double dStart = Seconds();
        const double dStartCpu = ThreadCpuSeconds();
        queue.Update();
        figures.dLongestCpu = std::max(figures.dLongestCpu, ThreadCpuSeconds() - dStartCpu);
        figures.dLongest = std::max(figures.dLongest, Seconds() - dStart);
        ++figures.nUpdates;
        if (bFrames && g_nFinished == nFinishedBefore) std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    figures.dTransfers += Seconds() - dAdded;
}

void RunFiveMegabytes(benchmark::State& state, const std::string& strFault) {
    nettest::StandInServer* pServer = ServerFor(state);
    if (!pServer) return;
    const bool bFrames = state.range(0) != 0;
    xnPostUrl queue;
    if (state.range(1) == 0) queue.SetStepBudget(0, 0);
    FiveMegabytes warmup;
    TransferFive(queue, *pServer, strFault, bFrames, warmup);
    FiveMegabytes timed;
    for (auto _ : state) TransferFive(queue, *pServer, strFault, bFrames, timed);
    state.counters["longest_update_us"] = timed.dLongest * 1e6;
    state.counters["longest_update_cpu_us"] = timed.dLongestCpu * 1e6;
    state.counters["updates_per_reply"] =
        benchmark::Counter(static_cast<double>(timed.nUpdates), benchmark::Counter::kAvgIterations);
    state.counters["transfer_ms"] = benchmark::Counter(timed.dTransfers * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["warmup_longest_us"] = warmup.dLongest * 1e6;
    state.counters["warmup_transfer_ms"] = warmup.dTransfers * 1e3;
}

void BM_LongestUpdateWhile5MBArrive(benchmark::State& state) {
    RunFiveMegabytes(state, R"({"path":"/echo/five","mode":"big","size":5242880})");
}
BENCHMARK(BM_LongestUpdateWhile5MBArrive)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"frames", "budget"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The same for a reply that arrives gzip-compressed and inflates to 5 MiB:
// with a budget it is inflated as it arrives, a step's share at a time;
// without, all at once in the Update that sees it whole.
void BM_LongestUpdateWhile5MBGzipArrive(benchmark::State& state) {
    RunFiveMegabytes(state, R"({"path":"/echo/five","mode":"gzip_bomb","size":5242880})");
}
BENCHMARK(BM_LongestUpdateWhile5MBGzipArrive)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"frames", "budget"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The same replies in frames as the window's loop runs them: the queue's
// step, the drawing (a busy wait of draw_us), the idle work until shortly
// before the next frame is due, and the sleep to it. A frame is late when its
// work (idle work included) ends after the frame's due time. "inflate":
// 0 all at once when the reply is whole (no step budget), 1 a step's share in
// each step (a loop that gives no idle time), 2 in the frames' idle time.
struct FramedFigures {
    double dTransfers = 0;
    long long nFrames = 0;
    long long nLateFrames = 0;
    double dLongestOverrun = 0;  // how far the latest frame ran past its due time
};

void SpinFor(double dSeconds) {
    const double dUntil = Seconds() + dSeconds;
    while (Seconds() < dUntil) {
    }
}

void TransferInFrames(xnPostUrl& queue, nettest::StandInServer& server, const std::string& strFault, bool bIdle,
                      double dDraw, FramedFigures& figures) {
    using SteadyClock = engine::IdleDeadline::SteadyClock;
    const auto interval = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / 60));
    const int nFinishedBefore = g_nFinished;
    const double dAdded = Seconds();
    AddFive(queue, server, strFault);
    while (g_nFinished == nFinishedBefore) {
        const SteadyClock::time_point frameStart = SteadyClock::now();
        const SteadyClock::time_point due = frameStart + interval;
        queue.Update();
        SpinFor(dDraw);
        if (bIdle) {
            engine::IdleDeadline deadline = engine::IdleDeadline::beforeFrameDue(due);
            engine::Director::instance().idleWork().run(deadline);
        }
        const SteadyClock::time_point workEnd = SteadyClock::now();
        ++figures.nFrames;
        if (workEnd > due) {
            ++figures.nLateFrames;
            figures.dLongestOverrun =
                std::max(figures.dLongestOverrun, std::chrono::duration<double>(workEnd - due).count());
        }
        if (g_nFinished == nFinishedBefore) std::this_thread::sleep_until(due);
    }
    figures.dTransfers += Seconds() - dAdded;
}

void RunInFrames(benchmark::State& state, const std::string& strFault) {
    nettest::StandInServer* pServer = ServerFor(state);
    if (!pServer) return;
    const int64_t nInflate = state.range(0);
    const double dDraw = static_cast<double>(state.range(1)) * 1e-6;
    xnPostUrl queue;
    if (nInflate == 0) queue.SetStepBudget(0, 0);
    const bool bIdle = nInflate == 2;
    FramedFigures warmup;
    TransferInFrames(queue, *pServer, strFault, bIdle, dDraw, warmup);
    FramedFigures timed;
    for (auto _ : state) TransferInFrames(queue, *pServer, strFault, bIdle, dDraw, timed);
    state.counters["transfer_ms"] = benchmark::Counter(timed.dTransfers * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(timed.nFrames), benchmark::Counter::kAvgIterations);
    state.counters["late_frames"] = static_cast<double>(timed.nLateFrames);
    state.counters["longest_overrun_us"] = timed.dLongestOverrun * 1e6;
}

// Arguments of both replies' runs.
void FramedArgs(benchmark::internal::Benchmark* pBenchmark) {
    pBenchmark->ArgsProduct({{0, 1, 2}, {0, 4000, 8000}})
        ->ArgNames({"inflate", "draw_us"})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
}

void BM_5MBInFrames(benchmark::State& state, const char* pszFault) { RunInFrames(state, pszFault); }
BENCHMARK_CAPTURE(BM_5MBInFrames, plain, R"({"path":"/echo/five","mode":"big","size":5242880})")->Apply(FramedArgs);
BENCHMARK_CAPTURE(BM_5MBInFrames, gzip, R"({"path":"/echo/five","mode":"gzip_bomb","size":5242880})")
    ->Apply(FramedArgs);

}  // namespace
