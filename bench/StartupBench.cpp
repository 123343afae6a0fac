// What start-up spends of its own: from the launch to the login screen on
// the stage, with the logo's fixed 1.3 s and the 0.4 s cross-fade stepped
// through at once on the headless clock, so only the work is timed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "AppDelegate.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/LogUtil.h"
#include "core/sqliteDB.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/fs/FileUtils.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "net/Network.h"
#include "screens/login/LoginScene.h"

namespace {

namespace fs = std::filesystem;

void ResetServices() {
    LocalizedString::Destroy();
    GameData::Destroy();
    sqliteDB::Destroy();
    LogUtil::Destroy();
    Network::Destroy();
    Configuration::Destroy();
    engine::NotificationCenter::instance().reset();
    engine::TextureCache::instance().removeAll();
    engine::FileUtils::instance().reset();
}

void BM_LaunchToLoginScreen(benchmark::State& state) {
    std::string strDir = (fs::temp_directory_path() / "qortravel-startup-bench-XXXXXX").string();
    if (!mkdtemp(strDir.data())) return state.SkipWithError("no scratch directory");
    setenv("QORTRAVEL_SETTINGS", QT_PROJECT_DIR "/config/settings.json", 1);
    for (auto _ : state) {
        state.PauseTiming();
        ResetServices();
        engine::FileUtils::instance().setWritablePath(strDir + "/data/");
        engine::FileUtils::instance().setResourceRoot(QT_RESOURCE_DIR);
        state.ResumeTiming();
        engine::HeadlessBackend backend;
        AppDelegate app;
        backend.launch(app);
        backend.advance(1.8);  // logo, initialisation, cross-fade
        if (!LoginScene::getInstance()) return state.SkipWithError("no login screen");
        state.PauseTiming();
        engine::Director::instance().reset();
        state.ResumeTiming();
    }
    ResetServices();
    unsetenv("QORTRAVEL_SETTINGS");
    fs::remove_all(strDir);
}
BENCHMARK(BM_LaunchToLoginScreen)->Unit(benchmark::kMillisecond);

}  // namespace
