// The bridge's hot paths: beacon reports arriving from platform threads, and
// the beacon work of one frame on the main thread (the once-per-second summary
// amortised over its frames, the detection walk, the detection list's JSON).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PlatformWiring.h"
#include "bridge/BridgeLog.h"
#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/LogUtil.h"
#include "engine/base/Clock.h"
#include "engine/notify/NotificationCenter.h"

namespace {

constexpr double kStart = 1700000000.0;
constexpr double kFrame = 1.0 / 60;

std::string BeaconId(int i) { return "fda50693-a4e2-4fb1-afcf-c6eb07647825:" + std::to_string(i) + ":1"; }

std::vector<std::string> BeaconIds(int nCount) {
    std::vector<std::string> vecIds;
    for (int i = 0; i < nCount; ++i) vecIds.push_back(BeaconId(i));
    return vecIds;
}

// The scanner writes identifiers in capitals; strengths wander from second
// to second, so every summary changes the order.
std::string Report(int nBeacon, int nSecond) {
    std::string strId = BeaconId(nBeacon);
    for (char& c : strId) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const int nRssi = -40 - (nBeacon * 7 + nSecond * 13) % 60;
    return "{\"uuid\":\"" + strId + "\",\"rssi\":" + std::to_string(nRssi) + ",\"dist\":" +
           std::to_string((nBeacon + nSecond) % 3) + "}";
}

void ResetBridge() {
    CCObjCalls::Destroy();
    ObjCalls::ResetAll();
    engine::NotificationCenter::instance().reset();
}

// Four scanner threads reporting into one table of 100 registered beacons.
void BM_BcReturnIngest(benchmark::State& state) {
    if (state.thread_index() == 0) {
        engine::Clock::setManual(kStart);
        ResetBridge();
        ObjCalls_Init();
        std::vector<std::string> vecIds = BeaconIds(100);
        ObjCalls::OpenBeacons(vecIds);
    }
    std::vector<std::string> vecReports;
    for (int i = 0; i < 256; ++i) vecReports.push_back(Report((i * 37 + state.thread_index()) % 100, i));
    size_t nNext = 0;
    for (auto _ : state) ObjCalls::BeaconReport(vecReports[nNext++ & 255].c_str());
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) ResetBridge();
}
BENCHMARK(BM_BcReturnIngest)->Threads(4)->UseRealTime();

// One report on the scanner's thread as a running application takes it: 39
// registered beacons (a class on its roll-call screen), the bridge's lines
// wired into the logger as start-up wires them, and the logger switched off
// as start-up leaves it.
void BM_BcReturnAsStartedUp(benchmark::State& state) {
    engine::Clock::setManual(kStart);
    ResetBridge();
    ObjCalls_Init();
    LogUtil* pLog = LogUtil::getInstance();
    pLog->setEnable(false);
    pLog->setLevelCtrl(LEVEL_NONE);
    WirePlatformIntoCore();
    std::vector<std::string> vecIds = BeaconIds(39);
    ObjCalls::OpenBeacons(vecIds);
    std::vector<std::string> vecReports;
    for (int i = 0; i < 39; ++i) vecReports.push_back(Report(i, 0));
    size_t nNext = 0;
    for (auto _ : state) ObjCalls::BeaconReport(vecReports[nNext++ % vecReports.size()].c_str());
    state.SetItemsProcessed(state.iterations());
    BridgeLog::SetSink(nullptr);
    LogUtil::Destroy();
    ResetBridge();
}
BENCHMARK(BM_BcReturnAsStartedUp);

// One frame of the pump with N registered beacons, every one heard once a
// second and stronger than the threshold (the longest detection list).
void BM_BeaconFrame(benchmark::State& state) {
    const int nBeacons = static_cast<int>(state.range(0));
    engine::Clock::setManual(kStart);
    ResetBridge();
    ObjCalls_Init();
    std::vector<std::string> vecIds = BeaconIds(nBeacons);
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    long nFrame = 0;
    for (auto _ : state) {
        if (nFrame % 60 == 0) {
            // The platform's reports of the coming second, off the clock:
            // they arrive on other threads.
            state.PauseTiming();
            for (int i = 0; i < nBeacons; ++i) ObjCalls::BeaconReport(Report(i, static_cast<int>(nFrame / 60)).c_str());
            state.ResumeTiming();
        }
        engine::Clock::advance(kFrame);
        CCObjCalls::EventUpdate(static_cast<float>(kFrame));
        ++nFrame;
    }
    state.SetComplexityN(nBeacons);
    state.counters["detected"] = static_cast<double>(CCObjCalls::Share()->GetLastResult().size() > 0);
    ResetBridge();
}
BENCHMARK(BM_BeaconFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
