// What the attendance records cost for a busy date: 100 roll calls of one
// class, 50 from the server (eight members each) and 50 waiting in the
// offline store. Building view 0 is loading the class counts (the cached
// reply read, parsed, merged with the waiting roll calls) and drawing them;
// building view 1 is loading the class's roll calls (the waiting ones from
// the store, the server's from the cached reply) and drawing their 100
// items. Each is measured up to the frame after it. The API client is
// offline, so every answer comes from the real store inside the request.

#include <benchmark/benchmark.h>

#include "ScreenBenchWorld.h"
#include <json/json.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/base/Clock.h"
#include "engine/base/RefPtr.h"
#include "engine/fs/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/ui/MenuItem.h"
#include "net/CacheKeys.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "rollcall/OfflineManager.h"
#include "screens/records/RecordScene.h"

namespace {

constexpr int kClass = 12;
constexpr int kServerRollCalls = 50;
constexpr int kWaitingRollCalls = 50;
constexpr int kMembers = 8;

// A member list for the store: every third absent.
RollCallClientList Members() {
    RollCallClientList list;
    for (int i = 0; i < kMembers; ++i) {
        auto pClient = std::make_unique<RollCallClientData>(101 + i);
        pClient->m_strName = "成員 " + std::to_string(101 + i);
        pClient->m_nGender = 1 + i % 2;
        pClient->m_nState = i % 3 == 0 ? ROLLCALL_STATE_ABSENT : ROLLCALL_STATE_PRESENT;
        list.push_back(std::move(pClient));
    }
    return list;
}

Json::Value MemberList(int nFrom, int nCount) {
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < nCount; ++i) {
        Json::Value member;
        member["student_id"] = std::to_string(nFrom + i);
        member["student_name"] = "成員 " + std::to_string(nFrom + i);
        member["gender"] = std::to_string(1 + i % 2);
        list.append(member);
    }
    return list;
}

std::string ServerRollCalls() {
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < kServerRollCalls; ++i) {
        Json::Value rollCall;
        rollCall["checkin_info"]["checkin_handler"] = "陳美玲";
        rollCall["checkin_info"]["checkin_time"] = GetDateClockStr1(engine::Clock::nowSeconds() - 600 * i, false);
        rollCall["checkin_info"]["checkin_result"] = "5/8";
        rollCall["checkin_info"]["location"] = "臺北市立動物園 第 " + std::to_string(i) + " 站";
        rollCall["student_info"]["attend"] = MemberList(101, 5);
        rollCall["student_info"]["notattend"] = MemberList(106, 3);
        list.append(rollCall);
    }
    return JsonUtil::WriteCompact(list);
}

// The world of a logged-in teacher working offline: resources, strings, a
// scratch store holding the cached replies of the date and the waiting roll
// calls.
class RecordsWorld : public ScreenBenchWorld {
public:
    RecordsWorld() {
        GameData::Share()->m_PlayerInfo.m_nSchoolID = 3;
        GameData::Share()->m_PlayerInfo.m_strName = "陳美玲";
        GameData::Share()->m_PlayerInfo.m_strSchoolName = "臺北市立星河國民小學";
        FillTheDate();
    }
    bool IsReady() const {
        return ScreenBenchWorld::IsReady() && OfflineManager::Share()->GetCount() == kWaitingRollCalls;
    }

private:
    // Noon, so the waiting roll calls, a minute apart, all fall on the date.
    void FillTheDate() {
        std::tm noon{};
        noon.tm_year = 2023 - 1900;
        noon.tm_mon = 10;
        noon.tm_mday = 15;
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        engine::Clock::setManual(static_cast<double>(std::mktime(&noon)));
        const std::string strDate = GetDateStr(engine::Clock::nowSeconds());
        for (int i = 0; i < kWaitingRollCalls; ++i) {
            engine::Clock::advance(60);
            OfflineManager::Share()->AddData(kClass, Members(), "第 " + std::to_string(i) + " 站");
        }
        const std::string strCounts = R"([{"class_id":"12","class_name":"六年甲班","count":"50"}])";
        sqliteDB::Share()->setStringForKey(GetTouristCheckInListKey(strDate.c_str(), "3", "7").c_str(), strCounts);
        sqliteDB::Share()->setStringForKey(GetTouristCheckInDetailKey(strDate.c_str(), "12").c_str(),
                                           ServerRollCalls());
    }
};

RecordScene* OpenRecords(RecordsWorld& world) {
    RecordScene* pScene = RecordScene::create();
    engine::Director::instance().runWithScene(pScene);
    world.m_backend.step(1);
    return pScene;
}

void BM_RecordsView0ForAHundredRollCalls(benchmark::State& state) {
    RecordsWorld world;
    if (!world.IsReady()) return state.SkipWithError("no scratch directory, no setting.zip or no waiting roll calls");
    RecordScene* pScene = OpenRecords(world);
    for (auto _ : state) {
        pScene->loadClassRollCallStatList();
        world.m_backend.step(1);
    }
    if (pScene->GetModel().GetCounts().size() != 1 || pScene->GetModel().GetCounts()[0]->m_nCount != 100)
        state.SkipWithError("the class does not count 100 roll calls");
}
BENCHMARK(BM_RecordsView0ForAHundredRollCalls)->Unit(benchmark::kMicrosecond);

void BM_RecordsView1ForAHundredRollCalls(benchmark::State& state) {
    RecordsWorld world;
    if (!world.IsReady()) return state.SkipWithError("no scratch directory, no setting.zip or no waiting roll calls");
    RecordScene* pScene = OpenRecords(world);
    // The class item's stand-in: the first class of the counts.
    engine::RefPtr<engine::MenuItem> refClassItem(engine::MenuItem::create());
    refClassItem->setTag(0);
    for (auto _ : state) {
        pScene->menuCallbackDetail1(refClassItem.get());
        world.m_backend.step(1);
    }
    if (pScene->GetView() != RECORD_VIEW_ROLLCALLS || pScene->GetModel().GetRollCalls().size() != 100)
        state.SkipWithError("view 1 does not hold 100 roll calls");
}
BENCHMARK(BM_RecordsView1ForAHundredRollCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
