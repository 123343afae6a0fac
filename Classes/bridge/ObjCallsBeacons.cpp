// The bridge beacon table: the last report of every beacon the roll call is
// looking for, written by the platform's scanner thread, and once per second
// turned into a summary that travels through the event queue.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/base/Clock.h"
#include "bridge/BridgeLog.h"
#include "bridge/BridgeState.h"
#include "bridge/ObjCalls.h"
#include "bridge/PlatformCall.h"
#include "core/JsonUtil.h"

namespace {

constexpr const char* kSummaryRequest = "iBeaconUpdate";
// A report names one beacon in a few dozen bytes; anything much larger is not
// a report, and parsing it would only hold up the scanner thread.
constexpr size_t kMaxReportBytes = 4096;

struct Report {
    std::string strId;  // lower case
    int nRssi = 0;
    int nDist = 0;
};

// Parsed before the lock is taken, so other reporters are not held up.
bool ParseReport(const char* pszText, Report& report) {
    const size_t nLength = std::strlen(pszText);
    if (nLength > kMaxReportBytes) return false;
    Json::Value root;
    if (!JsonUtil::Parse(pszText, nLength, root)) return false;
    const Json::Value* pUuid = JsonUtil::Member(root, "uuid");
    if (!pUuid) return false;
    report.strId = LowerBeaconId(JsonUtil::AsString(*pUuid));
    report.nRssi = JsonUtil::GetInt(root, "rssi");
    report.nDist = JsonUtil::GetInt(root, "dist");
    return true;
}

void StoreReport(const char* pszText) {
    Report report;
    if (!ParseReport(pszText, report)) return;
    int nProximity = 0;
    {
        BridgeState& state = Bridge();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        auto it = state.m_mapBeacons.find(report.strId);
        if (it == state.m_mapBeacons.end()) return;  // also when scanning is closed
        iBeaconData& beacon = *it->second;
        beacon.m_nRssi = report.nRssi;
        beacon.proximity = report.nDist;
        beacon.m_nLastReport = engine::Clock::nowSeconds() + 1;
        nProximity = beacon.proximity;
    }
    BridgeLog::Write(BridgeLog::kDebug, "pBeaconData->proximity = %d", nProximity);
}

// Under the bridge lock: the beacons reported since scanning opened, strongest
// first; one not reported in this or the previous second carries "dis" -1.
std::string MakeSummaryText(BridgeState& state, int64_t nNow) {
    std::vector<std::pair<const std::string*, const iBeaconData*>> vecPairs;
    vecPairs.reserve(state.m_mapBeacons.size());
    for (const auto& entry : state.m_mapBeacons) vecPairs.emplace_back(&entry.first, entry.second.get());
    std::sort(vecPairs.begin(), vecPairs.end(), CmpByValue());
    std::vector<BeaconListEntry> vecEntries;
    vecEntries.reserve(vecPairs.size());
    for (const auto& pair : vecPairs) {
        const iBeaconData& beacon = *pair.second;
        if (beacon.m_nLastReport == 0) continue;  // never heard
        const int nDis = beacon.m_nLastReport >= nNow ? beacon.proximity : -1;
        vecEntries.push_back({&beacon.m_strId, beacon.m_nRssi, nDis});
    }
    return vecEntries.empty() ? std::string() : WriteBeaconList(vecEntries);
}

void MakeSummary() {
    std::string strSummary;
    {
        BridgeState& state = Bridge();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        if (state.m_mapBeacons.empty()) return;
        const int64_t nNow = engine::Clock::nowSeconds();
        if (state.m_nNextSummaryTime > nNow) return;  // at most one per second
        state.m_nNextSummaryTime = nNow + 1;
        strSummary = MakeSummaryText(state, nNow);
    }
    // Queued after the lock is released: AddEvents takes it again.
    const int nStatus = strSummary.empty() ? 0 : 1;
    ObjCalls::AddEvents("beacons", nStatus, std::move(strSummary));
}

}  // namespace

void ResetBeaconTable() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    Bridge().m_mapBeacons.clear();
    Bridge().m_nNextSummaryTime = 0;
}

void ObjCalls::OpenBeacons(std::vector<std::string>& vecIds) {
    {
        BridgeState& state = Bridge();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        for (const std::string& strId : vecIds) {
            std::string strLower = LowerBeaconId(strId);
            if (state.m_mapBeacons.count(strLower)) continue;
            auto pBeacon = std::make_unique<iBeaconData>();
            pBeacon->m_strId = strLower;
            state.m_mapBeacons.emplace(std::move(strLower), std::move(pBeacon));
        }
    }
    // Outside the lock: a platform that reports from inside this call must
    // not find the lock held by its own thread.
    PlatformCall(qortravel::PM_callOpenBeacons).CallVoid();
}

void ObjCalls::CloseBeacons() {
    {
        std::lock_guard<std::mutex> lock(Bridge().m_mutex);
        Bridge().m_mapBeacons.clear();
    }
    PlatformCall(qortravel::PM_callCloseBeacons).CallVoid();
}

void ObjCalls::GetBeaconsInfo(const char* pszText) {
    if (!pszText) return;
    if (std::strcmp(pszText, kSummaryRequest) == 0) MakeSummary();
    else StoreReport(pszText);
}

void ObjCalls::BeaconReport(const char* pszReport) {
    if (!pszReport) return;
    BridgeLog::Write(BridgeLog::kDebug, "text = %s", pszReport);
    GetBeaconsInfo(pszReport);
}

size_t ObjCalls::GetBeaconCount() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    return Bridge().m_mapBeacons.size();
}

bool ObjCalls::FindBeacon(const std::string& strId, iBeaconData& out) {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    auto it = Bridge().m_mapBeacons.find(LowerBeaconId(strId));
    if (it == Bridge().m_mapBeacons.end()) return false;
    out = *it->second;
    return true;
}
