// What the tourist settings cost for a large class: a member-list reply of 200
// members read, kept in the store and built into its cards, up to the next
// frame drawn offscreen; and one idle frame with those cards on the stage. No
// API client exists, so the screen sends nothing and the reply is handed in.

#include <benchmark/benchmark.h>

#include "ScreenBenchWorld.h"
#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/Configuration.h"
#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/sqliteDB.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/fs/FileUtils.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "screens/settings/SettingScene.h"

namespace {

constexpr int kMembers = 200;

// Resources, strings and a scratch writable directory with its store.
class SettingsWorld : public ScreenBenchWorld {
public:
    SettingsWorld() {
        engine::Director::instance().runWithScene(engine::Scene::create());
        m_backend.step(1);
    }
    // A settings screen for the class on the stage, waiting for its list.
    SettingScene* Open() {
        SettingScene* pScene = SettingScene::create();
        pScene->SetGroupID(12, "臺北市立星河國民小學 六甲 動物園校外教學");
        engine::Director::instance().pushScene(pScene);
        m_backend.step(1);
        return pScene;
    }
    void Close() {
        engine::Director::instance().popToRootScene();
        m_backend.step(2);
    }

    engine::OffscreenRenderer m_frame{engine::Size(640, 1136)};
};

// Members as the server writes them, Chinese names and remarks included.
std::string ListReply() {
    Json::Value tourists(Json::arrayValue);
    for (int i = 0; i < kMembers; ++i) {
        Json::Value tourist;
        tourist["user_id"] = std::to_string(1000 + i);
        tourist["name"] = "王小明 " + std::to_string(i);
        tourist["desc"] = i % 3 ? "" : "素食 Vegetarian";
        tourist["gender"] = i % 2 ? "2" : "1";
        tourist["is_disable"] = i % 10 == 9 ? 1 : 0;
        tourist["code"] = "C" + std::to_string(1000 + i);
        tourist["device_id"] = "C8:FD:19:11:00:" + std::to_string(i);
        tourists.append(tourist);
    }
    Json::Value reply;
    reply["success"] = true;
    reply["tourists"] = tourists;
    return JsonUtil::WriteCompact(reply);
}

void BM_BuildSettingsListOf200Members(benchmark::State& state) {
    SettingsWorld world;
    if (!world.IsReady()) return state.SkipWithError("no scratch directory or no setting.zip");
    const std::string strReply = ListReply();
    size_t nCards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SettingScene* pScene = world.Open();
        state.ResumeTiming();
        pScene->onGetTouristInfoByClassId(strReply.c_str());
        world.m_frame.drawDirectorFrame();
        state.PauseTiming();
        nCards = pScene->GetScrollMenu() ? pScene->GetScrollMenu()->childCount() : 0;
        world.Close();
        state.ResumeTiming();
    }
    if (nCards != static_cast<size_t>(kMembers)) state.SkipWithError("the cards were not built");
}
BENCHMARK(BM_BuildSettingsListOf200Members)->Unit(benchmark::kMillisecond);

// A frame drawn with the 200 cards in the list.
void BM_SettingsFrameWith200Members(benchmark::State& state) {
    SettingsWorld world;
    if (!world.IsReady()) return state.SkipWithError("no scratch directory or no setting.zip");
    SettingScene* pScene = world.Open();
    pScene->onGetTouristInfoByClassId(ListReply().c_str());
    for (auto _ : state) {
        world.m_backend.step(1);
        world.m_frame.drawDirectorFrame();
    }
}
BENCHMARK(BM_SettingsFrameWith200Members)->Unit(benchmark::kMillisecond);

}  // namespace
