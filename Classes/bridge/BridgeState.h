// The bridge's process-wide state, shared by ObjCalls.cpp, ObjCallsPlatform.cpp
// and ObjCallsBeacons.cpp only. It outlives ObjCalls_Init/Uninit because the
// platform sets its texts (logInit, SetPackageName) before the engine starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/BeaconTable.h"
#include "bridge/ObjCalls.h"

struct BridgeState {
    // The one bridge mutex: the queue, the beacon table, the next summary
    // time and the texts below.
    std::mutex m_mutex;
    ObjCalls* m_pQueue = nullptr;
    std::string m_strSDCardPath;
    char m_szPackageName[256] = {};
    std::string m_strUploadRet;
    std::string m_strDownloadRet;
    std::string m_strStoreDir;
    std::map<std::string, std::unique_ptr<iBeaconData>> m_mapBeacons;
    // The table in its order, and its identifiers as the list summaries share;
    // remade whenever identifiers are registered or the table is emptied.
    std::vector<const iBeaconData*> m_vecOrdered;
    std::shared_ptr<const BeaconIdList> m_pIds;
    bool m_bIdsPlain = true;  // every registered identifier is plain (IsPlainBeaconId)
    int64_t m_nNextSummaryTime = 0;

    // Outside the mutex: written and read on the main thread, atomic so a
    // platform thread may still ask.
    std::atomic<int> m_nBleState{0};
    // Every report that reached the entry point, registered beacon or not,
    // and when the latest one came: whether the scanner still hears anything.
    std::atomic<uint64_t> m_nReports{0};
    std::atomic<int64_t> m_nLastReportTime{0};
    std::atomic<std::thread::id> m_mainThread{};
};

BridgeState& Bridge();

// Resets the beacon table and the summary time (under the mutex).
void ResetBeaconTable();
// Under the mutex: the table's order and identifier list after a change.
void ReindexBeaconTable(BridgeState& state);
