// What the main menu costs: building it after a login (store load, layout,
// pictures from the archive) up to its first frame on the stage, and one
// frame while it waits for the teacher. The device is offline, so the server
// type is not asked and no request goes out.

#include <benchmark/benchmark.h>

#include "ScreenBenchWorld.h"
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bridge/ObjCalls.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/sqliteDB.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/fs/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "rollcall/OfflineManager.h"
#include "screens/menu/MainScene.h"

namespace {

// The world of a logged-in teacher: resources, strings, a scratch writable
// directory with its store, no network connection.
class MenuWorld : public ScreenBenchWorld {
public:
    MenuWorld() {
        GameData::Share()->m_PlayerInfo.m_strName = "Chen Mei-ling";
        ObjCalls::Create();
    }
};

// A new main menu replaces the last one, as each login does.
void BM_BuildMainMenuToItsFirstFrame(benchmark::State& state) {
    MenuWorld world;
    if (!world.IsReady()) return state.SkipWithError("no scratch directory or no setting.zip");
    engine::Director::instance().runWithScene(engine::Scene::create());
    world.m_backend.step(1);
    for (auto _ : state) {
        engine::Director::instance().replaceScene(MainScene::create());
        world.m_backend.step(1);
    }
    if (!MainScene::m_pMainScene || !MainScene::m_pMainScene->isRunning())
        state.SkipWithError("the menu is not on the stage");
}
BENCHMARK(BM_BuildMainMenuToItsFirstFrame)->Unit(benchmark::kMicrosecond);

// The pump and the queue step while nothing happens.
void BM_MainMenuIdleFrame(benchmark::State& state) {
    MenuWorld world;
    if (!world.IsReady()) return state.SkipWithError("no scratch directory or no setting.zip");
    engine::Director::instance().runWithScene(MainScene::create());
    world.m_backend.step(1);
    for (auto _ : state) world.m_backend.step(1);
}
BENCHMARK(BM_MainMenuIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
