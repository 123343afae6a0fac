// The roll call's per-frame costs: one frame of matching a detection list of
// N entries against N members (the list the pump repeats every frame, and a
// new list as after a summary), one refresh, and the two amortised over a
// second of frames as the screen runs them; the worst single frame, from the
// bridge's summary through the pump to the model, with the parsing path
// beside it; a frame of a roll call that waits, every member heard and
// nothing changing; and saving a roll call offline with 1, 10 and 100 already
// waiting, on a real database file.

#include <benchmark/benchmark.h>
#include <json/json.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "bridge/BeaconTable.h"
#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/sqliteDB.h"
#include "engine/fs/FileUtils.h"
#include "net/Network.h"
#include "engine/notify/NotificationCenter.h"
#include "rollcall/OfflineManager.h"
#include "rollcall/RollCallModel.h"
#include "RollCallBenchClass.h"

namespace {

namespace fs = std::filesystem;

constexpr double kNow = 1700000000.0;
constexpr int kClass = 12;
using rollcallbench::BeaconOf;

// A store of its own in a fresh directory below $TMPDIR, so every commit pays
// its sync; the API client offline, answering from that store.
class Scratch {
public:
    Scratch() {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-rollbench-XXXXXX").string();
        if (mkdtemp(strPattern.data())) m_strDir = strPattern + "/";
        engine::FileUtils::instance().setWritablePath(m_strDir);
        Reset();
        engine::Clock::setManual(kNow);
        GameData::Share()->m_nAccountUin = 7;
        Network::Create();
        g_bOnlineMode = false;
        RollCallModel::SetBleCheckHook([] {});
    }
    ~Scratch() {
        Reset();
        engine::Clock::useSystemTime();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }
    bool IsUsable() const { return !m_strDir.empty() && sqliteDB::Share()->IsOpen(); }

private:
    static void Reset() {
        RollCallModel::SetBleCheckHook(nullptr);
        OfflineManager::Destroy();
        Network::Destroy();
        sqliteDB::Destroy();
        GameData::Destroy();
        g_bOnlineMode = true;
    }
    std::string m_strDir;
};

class QuietOwner : public RollCallModelOwner {
public:
    void ShowLoading() override {}
    void HideLoading() override {}
    void ShowAlert(const std::string&, const std::string&, int) override {}
    void RedrawList() override {}
};

// A class of n members, each with a beacon, loaded through the client's cache.
void LoadClass(RollCallModel& model, int n) {
    rollcallbench::StoreClass(kClass, n, [](int i, Json::Value& tourist) {
        tourist["name"] = "member " + std::to_string(i);
        tourist["desc"] = "";
        tourist["gender"] = "1";
    });
    model.SetGroupID(kClass, "bench");
}

// The detection list as the pump writes it: n beacons, all near; `nRssiShift`
// tells two lists apart.
std::string Detections(int n, int nRssiShift) {
    Json::Value root(Json::objectValue);
    for (int i = 0; i < n; ++i) {
        Json::Value object(Json::objectValue);
        object["beacon_id"] = BeaconOf(i);
        object["dis"] = 1;
        object["rssi"] = -40 - (i + nRssiShift) % 50;
        root[std::to_string(i)] = object;
    }
    root["count"] = n;
    root["nearest_beacon"] = BeaconOf(0);
    root["nearest_beacon_name"] = BeaconOf(0);
    return JsonUtil::WriteCompact(root);
}

// Every member present, as after the first frame of matching.
struct LoadedClass {
    explicit LoadedClass(int n) : model(&owner, true) {
        LoadClass(model, n);
        model.onIBeaconDetect(Detections(n, 0).c_str());
        model.ReflashUpdate(0.5f);
    }
    QuietOwner owner;
    RollCallModel model;
};

void BM_MatchFrameRepeatedList(benchmark::State& state) {
    Scratch scratch;
    if (!scratch.IsUsable()) return state.SkipWithError("no writable scratch store");
    const int n = static_cast<int>(state.range(0));
    LoadedClass loaded(n);
    const std::string strList = Detections(n, 0);
    for (auto _ : state) loaded.model.onIBeaconDetect(strList.c_str());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MatchFrameRepeatedList)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_MatchFrameNewList(benchmark::State& state) {
    Scratch scratch;
    if (!scratch.IsUsable()) return state.SkipWithError("no writable scratch store");
    const int n = static_cast<int>(state.range(0));
    LoadedClass loaded(n);
    const std::string strLists[] = {Detections(n, 0), Detections(n, 1)};
    size_t nTurn = 0;
    for (auto _ : state) loaded.model.onIBeaconDetect(strLists[++nTurn % 2].c_str());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MatchFrameNewList)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The share of a new list's cost that is JsonCpp's parse alone.
void BM_ParseDetections(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string strList = Detections(n, 0);
    for (auto _ : state) {
        Json::Value root;
        benchmark::DoNotOptimize(JsonUtil::Parse(strList, root));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ParseDetections)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_Refresh(benchmark::State& state) {
    Scratch scratch;
    if (!scratch.IsUsable()) return state.SkipWithError("no writable scratch store");
    const int n = static_cast<int>(state.range(0));
    LoadedClass loaded(n);
    // Everyone present and within the level: every member is looked at.
    for (auto _ : state) loaded.model.ReflashUpdate(0.5f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Refresh)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Frames as the screen runs them at 60 per second: matching in every frame,
// a new list every 60th (the bridge summarises once a second), the refresh
// every 30th (every 0.5 seconds). The time is per frame.
void BM_FrameAmortised(benchmark::State& state) {
    Scratch scratch;
    if (!scratch.IsUsable()) return state.SkipWithError("no writable scratch store");
    const int n = static_cast<int>(state.range(0));
    LoadedClass loaded(n);
    const std::string strLists[] = {Detections(n, 0), Detections(n, 1)};
    size_t nFrame = 0;
    for (auto _ : state) {
        loaded.model.onIBeaconDetect(strLists[(nFrame / 60) % 2].c_str());
        if (nFrame % 30 == 29) loaded.model.ReflashUpdate(0.5f);
        ++nFrame;
    }
    // The budget: 1% of a 16.7 ms frame.
    state.counters["budget_us"] = 167;
}
BENCHMARK(BM_FrameAmortised)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The worst single frame of a roll call with N members scanning: the one in
// which the bridge makes its once-a-second summary and the pump posts the new
// detection list that the model matches, through the real bridge table, pump
// and notification. The platform's reports of the second arrive beforehand,
// off the clock (they come on other threads); only the frame is timed.
// "entries:0" forces the parsing path: the pump parses the summary's text,
// writes its own, and the model parses that.
std::string ReportOf(int nMember, int nSecond) {
    std::string strId = BeaconOf(nMember);
    for (char& c : strId) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const int nRssi = -40 - (nMember * 7 + nSecond * 13) % 59;
    return "{\"uuid\":\"" + strId + "\",\"rssi\":" + std::to_string(nRssi) + ",\"dist\":" +
           std::to_string((nMember + nSecond) % 3) + "}";
}

void BM_WorstFrame(benchmark::State& state) {
    Scratch scratch;
    if (!scratch.IsUsable()) return state.SkipWithError("no writable scratch store");
    const int n = static_cast<int>(state.range(0));
    SetBeaconFormsEnabled(state.range(1) != 0);
    ObjCalls_Init();
    {
        QuietOwner owner;
        RollCallModel model(&owner, true);
        LoadClass(model, n);
        model.CheckBLE(5);  // ready: opens both beacon tables on the members' beacons
        int nSecond = 0;
        for (auto _ : state) {
            ++nSecond;
            engine::Clock::setManual(kNow + nSecond);
            for (int i = 0; i < n; ++i) ObjCalls::BeaconReport(ReportOf(i, nSecond).c_str());
            const auto start = std::chrono::steady_clock::now();
            CCObjCalls::EventUpdate(1.0f / 60);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["present"] = model.GetOnlineCount();
    }
    SetBeaconFormsEnabled(true);
    CCObjCalls::Destroy();
    ObjCalls::ResetAll();
    engine::NotificationCenter::instance().reset();
}
BENCHMARK(BM_WorstFrame)
    ->ArgsProduct({{100, 1000, 5000}, {0, 1}})
    ->ArgNames({"members", "entries"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A frame of a roll call that waits: every member heard near once a second
// with the same strength, so the list never changes; the bridge's summary
// every 60th frame, the pump and the model in every one. The reports come
// on other threads, off the clock. The time is per frame, averaged over
// whole seconds.
void BM_IdleFrame(benchmark::State& state) {
    Scratch scratch;
    if (!scratch.IsUsable()) return state.SkipWithError("no writable scratch store");
    const int n = static_cast<int>(state.range(0));
    ObjCalls_Init();
    {
        QuietOwner owner;
        RollCallModel model(&owner, true);
        LoadClass(model, n);
        model.CheckBLE(5);
        std::vector<std::string> vecReports;
        for (int i = 0; i < n; ++i) vecReports.push_back(ReportOf(i, 0));
        long nFrame = 0;
        for (auto _ : state) {
            if (nFrame % 60 == 0) {
                state.PauseTiming();
                for (const std::string& strReport : vecReports) ObjCalls::BeaconReport(strReport.c_str());
                state.ResumeTiming();
            }
            engine::Clock::setManual(kNow + static_cast<double>(nFrame) / 60);
            CCObjCalls::EventUpdate(1.0f / 60);
            ++nFrame;
        }
        state.counters["present"] = model.GetOnlineCount();
    }
    CCObjCalls::Destroy();
    ObjCalls::ResetAll();
    engine::NotificationCenter::instance().reset();
}
BENCHMARK(BM_IdleFrame)->Arg(40)->Arg(1000)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// Saving one more roll call of a 40-member class with `waiting` already in
// the store: the records and the index in one transaction. "rewrite_all:1"
// makes and writes every record afresh in every save, as before the store
// kept record texts; by default only the new record reaches the file.
void BM_AddData(benchmark::State& state) {
    Scratch scratch;
    if (!scratch.IsUsable()) return state.SkipWithError("no writable scratch store");
    const int nWaiting = static_cast<int>(state.range(0));
    OfflineManager::SetRewriteEveryRecord(state.range(1) != 0);
    RollCallClientList members;
    for (int i = 0; i < 40; ++i) {
        auto pClient = std::make_unique<RollCallClientData>(1000 + i);
        pClient->m_strName = "member " + std::to_string(i);
        pClient->m_nState = i % 3 == 0 ? ROLLCALL_STATE_ABSENT : ROLLCALL_STATE_PRESENT;
        members.push_back(std::move(pClient));
    }
    OfflineManager* pStore = OfflineManager::Create();
    for (int i = 0; i < nWaiting; ++i) {
        engine::Clock::setManual(kNow + i);
        pStore->AddData(kClass, members, "waiting");
    }
    const std::string strIndex = sqliteDB::Share()->getStringForKey(pStore->GetKey().c_str());
    int64_t nSecond = nWaiting;
    for (auto _ : state) {
        state.PauseTiming();
        // Back to `waiting` roll calls, and a second of its own for the new key.
        sqliteDB::Share()->setStringForKey(OfflineManager::Share()->GetKey().c_str(), strIndex);
        OfflineManager::Create()->Load();
        engine::Clock::setManual(kNow + double(++nSecond));
        state.ResumeTiming();
        if (!OfflineManager::Share()->AddData(kClass, members, "new")) {
            OfflineManager::SetRewriteEveryRecord(false);
            return state.SkipWithError("save failed");
        }
    }
    OfflineManager::SetRewriteEveryRecord(false);
}
BENCHMARK(BM_AddData)
    ->ArgsProduct({{1, 10, 100}, {0, 1}})
    ->ArgNames({"waiting", "rewrite_all"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
