// What the roll-call screen costs on the headless backend: one full redraw of
// the member list for 40, 1000 and 5000 members (building the new list and
// destroying the old one, as a frame does), and one frame of the screen at
// 1000 members with every beacon heard: the pump with the bridge's summary,
// matching, the refresh every 30th frame and, once a second, one member set
// by hand and so one redraw. Besides the time, each redraw reports the
// textures and the heap allocations it makes. The frame and the 0.5 s refresh
// on their own run with the screen's additions of the settings file's
// features section switched off and on (second argument 0 and 1), so their
// cost is one ratio of one run; so do one redraw in roll-call mode and the
// team assistant's refresh with its missing members' banner.
//
// The allocations are counted by replacing the global operator new of this
// program: one thread-local increment per allocation, so the other
// benchmarks, threads included, are not measurably slowed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/sqliteDB.h"
#include "support/TestFiles.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/input/EventDispatcher.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Clock.h"
#include "engine/fs/FileUtils.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "net/Network.h"
#include "rollcall/OfflineManager.h"
#include "screens/rollcall/MemberCardLayer.h"
#include "screens/rollcall/RollCallScene.h"
#include "engine/ui/MenuItem.h"
#include "RollCallBenchClass.h"
#include "WindowFrames.h"
#include "engine/render/OffscreenRenderer.h"

namespace {
thread_local size_t t_nAllocations = 0;
}  // namespace

void* operator new(size_t nSize) {
    ++t_nAllocations;
    if (void* p = std::malloc(nSize ? nSize : 1)) return p;
    throw std::bad_alloc();
}
// GCC takes free() in a replacement operator delete for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;

constexpr int kClass = 12;
constexpr double kFrame = 1.0 / 60;

using rollcallbench::BeaconOf;

// The id the next texture will get; ids count every texture ever made.
uint64_t NextTextureId() {
    return engine::Texture::createFromPixels(1, 1, std::vector<uint8_t>(4, 0))->id() + 1;
}

// The screen's world: the headless backend at the design size, the built
// archive with the pictures and the string table, a scratch store the API
// client answers from offline, and a base scene to push the screen over.
class ScreenWorld {
public:
    ScreenWorld() : m_backend(engine::Size(640, 1136)) {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-scenebench-XXXXXX").string();
        if (mkdtemp(strPattern.data())) m_strDir = strPattern + "/";
        engine::Director::instance().view()->setDesignResolution(engine::Size(640, 1136),
                                                                 engine::ResolutionPolicy::ShowAll);
        Configuration::Share()->LoadFile(QT_PROJECT_DIR "/config/settings.json");
        engine::FileUtils::instance().addArchive(QT_RESOURCE_DIR "/setting.zip",
                                                 Configuration::Share()->GetString("archive_password"));
        LocalizedString::Create(-1);
        engine::FileUtils::instance().setWritablePath(m_strDir);
        GameData::Share()->m_nAccountUin = 7;
        Network::Create();
        g_bOnlineMode = false;
        RollCallModel::SetBleCheckHook([] {});
        engine::Director::instance().runWithScene(engine::Scene::create());
        m_backend.step(1);
    }
    ~ScreenWorld() {
        engine::Director::instance().reset();
        RollCallModel::SetBleCheckHook(nullptr);
        CCObjCalls::Destroy();
        OfflineManager::Destroy();
        Network::Destroy();
        sqliteDB::Destroy();
        GameData::Destroy();
        LocalizedString::Destroy();
        Configuration::Destroy();
        g_bOnlineMode = true;
        engine::NotificationCenter::instance().reset();
        engine::TextureCache::instance().removeAll();
        engine::FileUtils::instance().reset();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }
    bool IsUsable() const { return !m_strDir.empty() && sqliteDB::Share()->IsOpen(); }

    // The screen's additions (banner, last heard, tag marks, the green
    // header, the member card) on or off, for
    // the screens opened from now on.
    static void SwitchFeatures(bool bOn) { Switch({"silent_scanner", "last_heard", "tag_check"}, bOn); }
    // The team assistant's missing members' banner and its answer.
    static void SwitchMissingBanner(bool bOn) { Switch({"missing_banner", "acknowledge"}, bOn); }
    static void Switch(std::initializer_list<const char*> keys, bool bOn) {
        Json::Value root;
        JsonUtil::ParseText(testfiles::ReadText(QT_PROJECT_DIR "/config/settings.json").c_str(), root);
        for (const char* pszKey : keys) root["features"][pszKey] = bOn;
        Configuration::Share()->LoadText(JsonUtil::WriteCompact(root));
    }

    // n members, names of a realistic length, every fifth with a remark,
    // each with a beacon; the screen in team-assistant mode (or roll-call
    // mode) on the stage.
    RollCallScene* Open(int n, bool bMode = false) {
        rollcallbench::StoreClass(kClass, n, [](int i, Json::Value& tourist) {
            tourist["name"] = "陳美玲 " + std::to_string(i);
            tourist["desc"] = i % 5 == 0 ? "素食 Vegetarian" : "";
            tourist["gender"] = i % 2 ? "2" : "1";
        });
        RollCallScene* pScreen = RollCallScene::create();
        pScreen->SetMode(bMode);
        pScreen->SetGroupID(kClass, "六甲 動物園校外教學");
        engine::Director::instance().pushScene(pScreen);
        m_backend.step(1);
        return pScreen;
    }

    // Open(range(0), true) with the additions on when range(1) is not 0;
    // null, and the run skipped, without a scratch store.
    RollCallScene* OpenRollCallMode(benchmark::State& state) {
        if (!IsUsable()) {
            state.SkipWithError("no writable scratch store");
            return nullptr;
        }
        SwitchFeatures(state.range(1) != 0);
        return Open(static_cast<int>(state.range(0)), true);
    }

    engine::HeadlessBackend& Backend() { return m_backend; }

private:
    engine::HeadlessBackend m_backend;
    std::string m_strDir;
};

// Half of the class present, a few warning, a few set by hand.
void MixStates(RollCallScene* pScreen) {
    int i = 0;
    for (const auto& pClient : pScreen->GetModel()->GetClients()) {
        pClient->m_nState = i % 2 ? ROLLCALL_STATE_PRESENT : ROLLCALL_STATE_ABSENT;
        pClient->m_bManual = i % 7 == 0;
        pClient->blin = i % 10 == 4 ? 1 : 0;
        ++i;
    }
}

// Every tenth tag never heard, the others last heard near 20 s to 5 min ago.
void SetHeard(RollCallScene* pScreen) {
    const int64_t nNow = engine::Clock::nowSeconds();
    int i = 0;
    for (const auto& pClient : pScreen->GetModel()->GetClients()) {
        pClient->m_hearing.m_bHeard = i % 10 != 4;
        pClient->m_hearing.m_nLastNear = pClient->m_hearing.m_bHeard ? nNow - 20 - i % 280 : 0;
        ++i;
    }
}

void BM_RedrawList(benchmark::State& state) {
    ScreenWorld world;
    if (!world.IsUsable()) return state.SkipWithError("no writable scratch store");
    const int n = static_cast<int>(state.range(0));
    RollCallScene* pScreen = world.Open(n);
    MixStates(pScreen);
    pScreen->UpdateClientData();  // every caption rendered once
    engine::AutoreleasePool::instance().drain();
    const uint64_t nFirstTexture = NextTextureId();
    size_t nAllocations = 0;
    for (auto _ : state) {
        const size_t nBefore = t_nAllocations;
        pScreen->UpdateClientData();
        engine::AutoreleasePool::instance().drain();  // the old list goes at the end of the frame
        nAllocations += t_nAllocations - nBefore;
    }
    const double dIterations = static_cast<double>(state.iterations());
    state.counters["textures_per_redraw"] = static_cast<double>(NextTextureId() - nFirstTexture - 1) / dIterations;
    state.counters["allocs_per_redraw"] = static_cast<double>(nAllocations) / dIterations;
    state.counters["allocs_per_member"] = static_cast<double>(nAllocations) / dIterations / n;
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_RedrawList)->Arg(40)->Arg(1000)->Arg(5000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// One redraw at n members in roll-call mode with the additions off and on:
// half absent and heard near minutes ago (their last-heard texts), every
// tenth tag never heard (its mark, and the absent header's count).
void BM_RedrawListMarks(benchmark::State& state) {
    engine::Clock::setManual(1700000000.0);
    {
        ScreenWorld world;
        RollCallScene* pScreen = world.OpenRollCallMode(state);
        if (!pScreen) return;
        MixStates(pScreen);
        SetHeard(pScreen);
        pScreen->UpdateClientData();
        engine::AutoreleasePool::instance().drain();
        for (auto _ : state) {
            pScreen->UpdateClientData();
            engine::AutoreleasePool::instance().drain();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    engine::Clock::useSystemTime();
}
BENCHMARK(BM_RedrawListMarks)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// Frames of the screen at n members, every beacon heard near once a second
// (the reports arrive on platform threads, so they are made off the clock).
void BM_RollCallFrame(benchmark::State& state) {
    const bool bFeatures = state.range(1) != 0;
    // The bridge remembers when it last summarised; a run that starts the
    // clock again must start the bridge again too.
    ObjCalls::ResetAll();
    engine::Clock::setManual(1700000000.0);
    ObjCalls_Init();
    {
        ScreenWorld world;
        if (!world.IsUsable()) return state.SkipWithError("no writable scratch store");
        const int n = static_cast<int>(state.range(0));
        ScreenWorld::SwitchFeatures(bFeatures);
        RollCallScene* pScreen = world.Open(n);
        engine::NotificationCenter::instance().post("OBJCALLS_BLE_STATE", engine::NotificationPayload::text("5"));
        std::vector<std::string> vecReports;
        for (int i = 0; i < n; ++i)
            vecReports.push_back("{\"uuid\":\"" + BeaconOf(i) + "\",\"rssi\":" + std::to_string(-40 - i % 50) +
                                 ",\"dist\":1}");
        long nFrame = 0;
        size_t nRedrawFrames = 0;
        for (auto _ : state) {
            if (nFrame % 60 == 0) {
                state.PauseTiming();
                for (const std::string& strReport : vecReports) ObjCalls::BeaconReport(strReport.c_str());
                // Something changes once a second: one member, set by hand
                // absent and present in turn, is redrawn at the next refresh.
                pScreen->GetModel()->menuCallbackViewClient(1000);
                ++nRedrawFrames;
                state.ResumeTiming();
            }
            world.Backend().step(1, kFrame);
            ++nFrame;
        }
        state.counters["present"] = pScreen->GetModel()->GetOnlineCount();

        state.counters["redraw_every_n_frames"] = static_cast<double>(nFrame) / static_cast<double>(nRedrawFrames);
        state.counters["budget_ms"] = 16.7;
    }
    ObjCalls_Uninit();
    ObjCalls::ResetAll();
    engine::Clock::useSystemTime();
}
BENCHMARK(BM_RollCallFrame)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

// The 0.5 s refresh at n members in roll-call mode with nothing to redraw:
// half present by hand, half absent and heard near 20 s to 5 min ago, every
// tenth tag never heard. With the additions on, every absent member's
// last-heard text is brought up to date (about half of them change each
// second) and the tags' marks are checked, in place.
void BM_RollCallRefresh(benchmark::State& state) {
    engine::Clock::setManual(1700000000.0);
    {
        ScreenWorld world;
        RollCallScene* pScreen = world.OpenRollCallMode(state);
        if (!pScreen) return;
        int i = 0;
        for (const auto& pClient : pScreen->GetModel()->GetClients()) {
            pClient->m_nState = i % 2 ? ROLLCALL_STATE_PRESENT : ROLLCALL_STATE_ABSENT;
            pClient->m_bManual = true;  // no timeout redraws the list
            ++i;
        }
        SetHeard(pScreen);
        pScreen->UpdateClientData();
        engine::AutoreleasePool::instance().drain();
        long nRefresh = 0;
        for (auto _ : state) {
            // A minute of refreshes, over and over, so the texts keep a
            // realistic mix of seconds and minutes.
            engine::Clock::setManual(1700000000.0 + 0.5 * static_cast<double>(nRefresh % 120));
            pScreen->ReflashUpdate(0.5f);
            ++nRefresh;
        }
        state.counters["absent"] = pScreen->GetModel()->GetOfflineCount();
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    engine::Clock::useSystemTime();
}
BENCHMARK(BM_RollCallRefresh)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

// The 0.5 s refresh at n members in team-assistant mode with the missing
// members' banner and its answer off and on (second argument 0 and 1): every
// hundredth member lost and warning, lost 1 to 60 s apart, half of them
// acknowledged; everyone else present by hand, so nothing redraws the list.
// The clock's labels and the banner's times render anew every second, as on
// a phone, not from the text pictures of the minute before.
// With the banner on, each refresh reads who warns and sets the times that
// changed in place; "list_rebuilds" counts the refreshes that made a new
// list, which the banner must never do.
void BM_RollCallRefreshMissing(benchmark::State& state) {
    engine::Clock::setManual(1700000000.0);
    {
        ScreenWorld world;
        if (!world.IsUsable()) return state.SkipWithError("no writable scratch store");
        ScreenWorld::SwitchMissingBanner(state.range(1) != 0);
        RollCallScene* pScreen = world.Open(static_cast<int>(state.range(0)));
        const int64_t nNow = engine::Clock::nowSeconds();
        int i = 0;
        for (const auto& pClient : pScreen->GetModel()->GetClients()) {
            const bool bLost = i % 100 == 50;
            pClient->m_nState = bLost ? ROLLCALL_STATE_ABSENT : ROLLCALL_STATE_PRESENT;
            pClient->m_bManual = !bLost;
            pClient->blin = bLost ? 1 : 0;
            pClient->m_nAbsentSince = bLost ? nNow - 1 - i % 60 : 0;
            ++i;
        }
        pScreen->UpdateClientData();
        pScreen->GetModel()->AcknowledgeMissing();  // the first ones the banner named
        for (const auto& pClient : pScreen->GetModel()->GetClients())
            if (pClient->blin > 0 && pClient->m_nId % 2) pClient->m_nAbsentSince -= 1;  // lost anew: unanswered
        engine::AutoreleasePool::instance().drain();
        engine::RefPtr<engine::Node> refList(pScreen->GetListMenu());  // held, so a new list cannot take its address
        long nRefresh = 0, nRebuilds = 0;
        for (auto _ : state) {
            // A minute of refreshes, over and over: each second every time
            // shown changes. On a phone each of those texts is new, so the
            // text pictures kept from the minute before are let go.
            if (nRefresh % 120 == 0) {
                state.PauseTiming();
                engine::TextRenderer::clearCache();
                state.ResumeTiming();
            }
            engine::Clock::setManual(1700000000.0 + 0.5 * static_cast<double>(nRefresh % 120));
            pScreen->ReflashUpdate(0.5f);
            if (pScreen->GetListMenu() != refList.get()) {
                ++nRebuilds;
                refList = pScreen->GetListMenu();
            }
            ++nRefresh;
        }
        state.counters["lost"] = pScreen->GetModel()->GetOfflineCount();
        state.counters["list_rebuilds"] = static_cast<double>(nRebuilds);
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    engine::Clock::useSystemTime();
}
BENCHMARK(BM_RollCallRefreshMissing)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

// The roll-call refresh at 1000 members in roll-call mode with the
// additions of the cells on, the member card closed (0) or open (1) on an
// absent member heard near minutes ago, opened as a right click opens it:
// the card's last-heard line is brought up to date with the rest.
void BM_RollCallRefreshMemberCard(benchmark::State& state) {
    engine::Clock::setManual(1700000000.0);
    {
        ScreenWorld world;
        if (!world.IsUsable()) return state.SkipWithError("no writable scratch store");
        ScreenWorld::Switch({"silent_scanner", "last_heard", "tag_check", "all_present", "member_card"}, true);
        RollCallScene* pScreen = world.Open(1000, true);
        int i = 0;
        for (const auto& pClient : pScreen->GetModel()->GetClients()) {
            pClient->m_nState = i % 2 ? ROLLCALL_STATE_PRESENT : ROLLCALL_STATE_ABSENT;
            pClient->m_bManual = true;
            ++i;
        }
        SetHeard(pScreen);
        pScreen->UpdateClientData();
        engine::AutoreleasePool::instance().drain();
        if (state.range(0) != 0) {
            engine::Node* pCell = nullptr;
            for (const auto& refChild : pScreen->GetListMenu()->children())
                if ((pCell = dynamic_cast<engine::MenuItem*>(refChild.get()))) break;
            const engine::Size size = pCell->contentSize();
            const engine::Vec2 centre = pCell->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
            engine::Director::instance().eventDispatcher().contextClicked(engine::ContextClick{centre});
            if (!pScreen->GetMemberCard()) return state.SkipWithError("the card did not open");
        }
        long nRefresh = 0;
        for (auto _ : state) {
            engine::Clock::setManual(1700000000.0 + 0.5 * static_cast<double>(nRefresh % 120));
            pScreen->ReflashUpdate(0.5f);
            ++nRefresh;
        }
        state.counters["card_open"] = pScreen->GetMemberCard() ? 1 : 0;
    }
    engine::Clock::useSystemTime();
}
BENCHMARK(BM_RollCallRefreshMemberCard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The screen of n members with mixed states on the stage, the list at its
// top, drawn once on the renderer the window uses (SDL's software renderer
// at the design size), so its pictures are uploaded; null without a store.
RollCallScene* OpenDrawn(ScreenWorld& world, benchmark::State& state, engine::OffscreenRenderer& frame) {
    if (!world.IsUsable()) {
        state.SkipWithError("no writable scratch store");
        return nullptr;
    }
    RollCallScene* pScreen = world.Open(static_cast<int>(state.range(0)));
    MixStates(pScreen);
    pScreen->UpdateClientData();
    world.Backend().step(1);
    frame.drawDirectorFrame();
    return pScreen;
}

// What a drawn frame of the whole screen costs, whatever made it necessary.
void BM_RollCallDrawnFrame(benchmark::State& state) {
    ScreenWorld world;
    engine::OffscreenRenderer frame(engine::Director::instance().frameSize());
    if (!OpenDrawn(world, state, frame)) return;
    for (auto _ : state) frame.drawDirectorFrame();
}
BENCHMARK(BM_RollCallDrawnFrame)->Arg(40)->Arg(5000)->Unit(benchmark::kMillisecond);

// One redraw of the member list at n members and the frame that shows it.
void BM_RollCallRedrawAndDrawnFrame(benchmark::State& state) {
    ScreenWorld world;
    engine::OffscreenRenderer frame(engine::Director::instance().frameSize());
    RollCallScene* pScreen = OpenDrawn(world, state, frame);
    if (!pScreen) return;
    for (auto _ : state) {
        pScreen->UpdateClientData();
        engine::AutoreleasePool::instance().drain();
        frame.drawDirectorFrame();
    }
}
BENCHMARK(BM_RollCallRedrawAndDrawnFrame)->Arg(40)->Arg(5000)->Unit(benchmark::kMillisecond);

// The window while an open roll call of n members waits: every beacon heard
// near once a second and nothing changing (nMode 0), or one more member
// arriving each second (nMode 1: the class starts all absent).
void BM_WindowRollCall(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool bArriving = state.range(1) != 0;
    ObjCalls::ResetAll();
    ObjCalls_Init();
    {
        ScreenWorld world;
        if (!world.IsUsable()) return state.SkipWithError("no writable scratch store");
        engine::Clock::useSystemTime();
        windowbench::DummyWindow window;
        RollCallScene* pScreen = nullptr;
        // Over the scene the world put on the stage.
        const bool bOpen = window.Open([&] {
            rollcallbench::StoreClass(kClass, n, [](int i, Json::Value& tourist) {
                tourist["name"] = "陳美玲 " + std::to_string(i);
                tourist["gender"] = i % 2 ? "2" : "1";
            });
            pScreen = RollCallScene::create();
            pScreen->SetGroupID(kClass, "六甲 動物園校外教學");
            engine::Director::instance().pushScene(pScreen);
        });
        if (!bOpen) return state.SkipWithError("no dummy video driver");
        engine::NotificationCenter::instance().post("OBJCALLS_BLE_STATE", engine::NotificationPayload::text("5"));
        int nHeard = bArriving ? 0 : n;
        const auto hear = [&] {
            for (int i = 0; i < nHeard; ++i)
                ObjCalls::BeaconReport(("{\"uuid\":\"" + BeaconOf(i) + "\",\"rssi\":-50,\"dist\":1}").c_str());
            if (bArriving && nHeard < n) ++nHeard;
        };
        // Long enough for every member heard from the start to be shown present.
        for (int i = 0; i < 180; ++i) {
            if (i % 60 == 0) hear();
            window.Backend().runFrame();
        }
        window.RunFrames(state, hear);
        state.counters["present"] = pScreen->GetModel()->GetOnlineCount();
    }
    ObjCalls_Uninit();
    ObjCalls::ResetAll();
}
BENCHMARK(BM_WindowRollCall)->Args({40, 0})->Args({40, 1})->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
