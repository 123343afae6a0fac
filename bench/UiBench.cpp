// What the dialogs and the resources cost: one alert from its creation to its
// removal after a press, and the start-up work of registering the resource
// archive and loading the string table from it.

#include <benchmark/benchmark.h>

#include <string>

#include "core/Configuration.h"
#include "core/LocalizedString.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/fs/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "widgets/CCAlert.h"

namespace {

const char* const kArchive = QT_RESOURCE_DIR "/setting.zip";

std::string ArchivePassword() {
    Configuration::Share()->LoadFile(QT_PROJECT_DIR "/config/settings.json");
    return Configuration::Share()->GetString("archive_password");
}

// The frames of one alert: it slides in, is confirmed and slides out.
void BM_AlertOpenPressAndClose(benchmark::State& state) {
    engine::HeadlessBackend backend;
    engine::FileUtils::instance().addArchive(kArchive, ArchivePassword());
    LocalizedString::Create(-1);
    engine::Scene* pScene = engine::Scene::create();
    engine::Director::instance().runWithScene(pScene);
    backend.step(1);
    for (auto _ : state) {
        CCAlert* pAlert = CCAlert::create("Title", "Submit the roll call?", 1, nullptr, ALERT_TYPE_CANCEL_CONFIRM,
                                          engine::TextHAlignment::Center, false);
        pScene->addChild(pAlert);
        backend.step(30);  // 0.5 s: in place and dimmed
        pAlert->alertFunc(pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag));
        backend.step(20);  // 0.33 s: gone
    }
    if (pScene->childCount() != 0) state.SkipWithError("the alert did not leave");
    LocalizedString::Destroy();
    engine::FileUtils::instance().reset();
}
BENCHMARK(BM_AlertOpenPressAndClose)->Unit(benchmark::kMicrosecond);

void BM_RegisterSettingArchive(benchmark::State& state) {
    const std::string strPassword = ArchivePassword();
    engine::FileUtils& files = engine::FileUtils::instance();
    for (auto _ : state) {
        if (!files.addArchive(kArchive, strPassword)) return state.SkipWithError("no setting.zip");
        files.removeArchive(kArchive);
    }
}
BENCHMARK(BM_RegisterSettingArchive)->Unit(benchmark::kMicrosecond);

void BM_LoadStringTableFromTheArchive(benchmark::State& state) {
    engine::FileUtils::instance().addArchive(kArchive, ArchivePassword());
    for (auto _ : state) {
        if (!LocalizedString::Create(-1)) return state.SkipWithError("no string table in the archive");
    }
    LocalizedString::Destroy();
    engine::FileUtils::instance().reset();
}
BENCHMARK(BM_LoadStringTableFromTheArchive)->Unit(benchmark::kMicrosecond);

}  // namespace
