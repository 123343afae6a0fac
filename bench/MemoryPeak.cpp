// How much memory the application process needs at most to open one long
// list, headless: the group selection with 20,000 classes, with 2,000 classes
// of 1,500-character names, or the roll-call screen with a class of 5,000
// members. One scenario per process, because the peak resident size
// (VmHWM) never falls again; MemoryBench runs this program once for each.
// Prints the peak in KiB, or nothing and exits with 1 when the world could
// not be set up.

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "RollCallBenchClass.h"
#include "ScreenBenchWorld.h"
#include "core/JsonUtil.h"
#include "engine/scene/Scene.h"
#include "rollcall/RollCallModel.h"
#include "screens/group/GroupScene.h"
#include "screens/rollcall/RollCallScene.h"

namespace {

constexpr int kClass = 12;
constexpr int kFramesAfterOpening = 3;

// The process's peak resident size in KiB; 0 when /proc cannot say.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string strLine;
    while (std::getline(status, strLine))
        if (strLine.rfind("VmHWM:", 0) == 0) return std::stol(strLine.substr(6));
    return 0;
}

std::string ClassesJson(int nClasses, size_t nNameLength) {
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < nClasses; ++i) {
        std::string strName = "Class " + std::to_string(i) + " ";
        strName.resize(nNameLength < strName.size() ? strName.size() : nNameLength, 'x');
        Json::Value item(Json::objectValue);
        item["class_id"] = std::to_string(100 + i);
        item["group_name"] = strName;
        list.append(item);
    }
    return JsonUtil::WriteCompact(list);
}

// The reply as the API client would post it, straight to the screen.
void OpenGroupList(int nClasses, size_t nNameLength) {
    GroupScene* pScene = GroupScene::create();
    pScene->SetMode(true);
    engine::Director::instance().pushScene(pScene);
    pScene->onClassListCallback(ClassesJson(nClasses, nNameLength).c_str());
}

// Offline, so the screen loads the class from the cache the program filled.
void OpenRollCall(int nMembers) {
    rollcallbench::StoreClass(kClass, nMembers, [](int i, Json::Value& tourist) {
        tourist["name"] = "陳美玲 " + std::to_string(i);
        tourist["desc"] = i % 5 == 0 ? "素食 Vegetarian" : "";
        tourist["gender"] = i % 2 ? "2" : "1";
    });
    g_bOnlineMode = false;
    RollCallModel::SetBleCheckHook([] {});
    RollCallScene* pScreen = RollCallScene::create();
    pScreen->SetMode(true);
    pScreen->SetGroupID(kClass, "六甲 動物園校外教學");
    engine::Director::instance().pushScene(pScreen);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string strScenario = argc > 1 ? argv[1] : "";
    long nPeak = 0;
    {
        ScreenBenchWorld world;
        if (!world.IsReady()) return 1;
        engine::Director::instance().view()->setDesignResolution(engine::Size(640, 1136),
                                                                 engine::ResolutionPolicy::ShowAll);
        engine::Director::instance().runWithScene(engine::Scene::create());
        world.m_backend.step(1);
        if (strScenario == "group") OpenGroupList(20000, 0);
        else if (strScenario == "group-long-names") OpenGroupList(2000, 1500);
        else if (strScenario == "rollcall") OpenRollCall(5000);
        else return 1;
        world.m_backend.step(kFramesAfterOpening);
        nPeak = PeakResidentKiB();
        RollCallModel::SetBleCheckHook(nullptr);
    }
    std::printf("%ld\n", nPeak);
    return nPeak > 0 ? 0 : 1;
}
