// The bridge beacon table: the last report of every beacon the roll call is
// looking for, written by the platform's scanner thread, and once per second
// turned into a summary that travels through the event queue.
#include <algorithm>
#include <cstring>
#include <memory>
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
// first. Entries name their identifiers in the shared list, so the text can
// be written after the lock is released.
std::unique_ptr<BeaconSummary> MakeSummaryEntries(BridgeState& state, int64_t nNow) {
    // What the summary needs of each record is copied beside its place in one
    // pass, so the sort compares without following a pointer and the entries
    // are made without a second visit to the records. The order is the one
    // sorting the records themselves gives, ties included, since the sort
    // sees the same values in the same table order.
    struct Sortable {
        int nRssi;
        int nDis;
        size_t nOrdinal;
        bool bHeard;
    };
    std::vector<Sortable> vecSorted;
    vecSorted.reserve(state.m_vecOrdered.size());
    for (size_t i = 0; i < state.m_vecOrdered.size(); ++i) {
        const iBeaconData& beacon = *state.m_vecOrdered[i];
        // One not reported in this or the previous second carries "dis" -1.
        const int nDis = beacon.m_nLastReport >= nNow ? beacon.proximity : -1;
        vecSorted.push_back({beacon.m_nRssi, nDis, i, beacon.m_nLastReport != 0});
    }
    std::sort(vecSorted.begin(), vecSorted.end(), [](const Sortable& a, const Sortable& b) { return a.nRssi > b.nRssi; });
    auto pSummary = std::make_unique<BeaconSummary>(state.m_pIds, state.m_bIdsPlain);
    pSummary->Reserve(vecSorted.size());
    for (const Sortable& sorted : vecSorted)
        if (sorted.bHeard) pSummary->Add(sorted.nOrdinal, sorted.nRssi, sorted.nDis);
    return pSummary;
}

void MakeSummary() {
    std::unique_ptr<BeaconSummary> pSummary;
    {
        BridgeState& state = Bridge();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        if (state.m_mapBeacons.empty()) return;
        const int64_t nNow = engine::Clock::nowSeconds();
        if (state.m_nNextSummaryTime > nNow) return;  // at most one per second
        state.m_nNextSummaryTime = nNow + 1;
        pSummary = MakeSummaryEntries(state, nNow);
    }
    if (pSummary->Size() == 0) {
        ObjCalls::AddEvents("beacons", 0, std::string());
        return;
    }
    // Queued after the lock is released: AddEvents takes it again. Entries
    // that travel leave the text unwritten until someone reads it (the pump
    // takes the entries); entries whose text would not read back to them
    // stay behind, and the pump parses the text, as any text without entries.
    if (pSummary->IsPlain() && BeaconFormsEnabled()) {
        ObjCalls::AddEvents("beacons", 1, std::string(), std::move(pSummary));
        return;
    }
    ObjCalls::AddEvents("beacons", 1, WriteBeaconList(*pSummary));
}

}  // namespace

void ReindexBeaconTable(BridgeState& state) {
    state.m_vecOrdered.clear();
    state.m_vecOrdered.reserve(state.m_mapBeacons.size());
    auto pIds = std::make_shared<BeaconIdList>();
    pIds->reserve(state.m_mapBeacons.size());
    state.m_bIdsPlain = true;
    for (const auto& entry : state.m_mapBeacons) {
        state.m_vecOrdered.push_back(entry.second.get());
        pIds->push_back(entry.second->m_strId);
        state.m_bIdsPlain = state.m_bIdsPlain && IsPlainBeaconId(entry.second->m_strId);
    }
    state.m_pIds = std::move(pIds);
}

void ResetBeaconTable() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    Bridge().m_mapBeacons.clear();
    ReindexBeaconTable(Bridge());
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
        ReindexBeaconTable(state);
    }
    // Outside the lock: a platform that reports from inside this call must
    // not find the lock held by its own thread.
    PlatformCall(qortravel::PM_callOpenBeacons).CallVoid();
}

void ObjCalls::CloseBeacons() {
    {
        std::lock_guard<std::mutex> lock(Bridge().m_mutex);
        Bridge().m_mapBeacons.clear();
        ReindexBeaconTable(Bridge());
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
    // Counted before anything is judged: a report the table drops still
    // shows that the scanner is alive.
    Bridge().m_nLastReportTime.store(engine::Clock::nowSeconds());
    Bridge().m_nReports.fetch_add(1);
    BridgeLog::Write(BridgeLog::kDebug, "text = %s", pszReport);
    GetBeaconsInfo(pszReport);
}

size_t ObjCalls::GetBeaconCount() {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    return Bridge().m_mapBeacons.size();
}

uint64_t ObjCalls::GetReportCount() { return Bridge().m_nReports.load(); }

int64_t ObjCalls::GetLastReportTime() { return Bridge().m_nLastReportTime.load(); }

bool ObjCalls::FindBeacon(const std::string& strId, iBeaconData& out) {
    std::lock_guard<std::mutex> lock(Bridge().m_mutex);
    auto it = Bridge().m_mapBeacons.find(LowerBeaconId(strId));
    if (it == Bridge().m_mapBeacons.end()) return false;
    out = *it->second;
    return true;
}
