// What the window costs while a screen waits for the teacher: the login
// screen and the main menu on the window backend, sixty frames a second of
// the wall clock (WindowFrames.h), offline, nothing tapped.

#include <benchmark/benchmark.h>

#include "ScreenBenchWorld.h"
#include "WindowFrames.h"
#include "bridge/ObjCalls.h"
#include "core/GameData.h"
#include "engine/scene/Director.h"
#include "screens/login/LoginScene.h"
#include "screens/menu/MainScene.h"

namespace {

template <class TScene>
void IdleWindow(benchmark::State& state) {
    ScreenBenchWorld world;
    if (!world.IsReady()) return state.SkipWithError("no scratch directory or no setting.zip");
    GameData::Share()->m_PlayerInfo.m_strName = "Chen Mei-ling";
    ObjCalls::Create();
    windowbench::DummyWindow window;
    if (!window.Open([] { engine::Director::instance().runWithScene(TScene::create()); }))
        return state.SkipWithError("no dummy video driver");
    // The scene's arrival and its first drawing are not the waiting.
    for (int i = 0; i < 30; ++i) window.Backend().runFrame();
    window.RunFrames(state);
}

void BM_WindowIdleLogin(benchmark::State& state) { IdleWindow<LoginScene>(state); }
BENCHMARK(BM_WindowIdleLogin)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_WindowIdleMainMenu(benchmark::State& state) { IdleWindow<MainScene>(state); }
BENCHMARK(BM_WindowIdleMainMenu)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
