// The records of the two beacon tables (the bridge's, filled by platform
// reports, and the pump's, filled by summaries), their order, and the one JSON
// shape that both the summary and the detection list are written in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One beacon of the bridge table: the platform's latest report of it.
struct iBeaconData {
    std::string m_strId;       // lower case
    int64_t m_nLastReport = 0;  // report time + 1 s, so "≥ now" means this or the previous second; 0: never
    int m_nRssi = -999;
    int proximity = -1;  // the platform's distance class ("dist")
};

// One beacon of the pump table: what the latest summary said of it.
class BeaconData {
public:
    BeaconData();  // rssi -999, distance class 0, last update now

    // A summary that leaves "rssi" out reads it as 0; the stored strength then
    // stays, but the beacon still counts as updated.
    void SetRssi(int nRssi, long nTime);
    // Whether the beacon was updated within the last 10 seconds. A beacon that
    // was not loses 5 dB per second since its last update on every call, so a
    // silent beacon sinks out of the detection list; far below any threshold
    // it is pinned at -999.
    bool CheckOnline(long nNow);

    int m_nRssi;
    int m_nDistance;
    int64_t m_nLastUpdate;
};

// Strongest first. Pairs (identifier, record pointer) of either table.
struct CmpByValue {
    template <class Pair>
    bool operator()(const Pair& a, const Pair& b) const {
        return a.second->m_nRssi > b.second->m_nRssi;
    }
};

// Each byte through the C library's tolower: both tables key by this form.
std::string LowerBeaconId(const std::string& strId);

// One beacon object of a summary or a detection list.
struct BeaconListEntry {
    const std::string* pId;
    int nRssi;
    int nDis;
    bool operator==(const BeaconListEntry& o) const {
        return pId == o.pId && nRssi == o.nRssi && nDis == o.nDis;
    }
};

// {"0":{"beacon_id":..,"dis":..,"rssi":..},...,"count":n,"nearest_beacon":id0,
// "nearest_beacon_name":id0} in JsonCpp's compact form; entries strongest
// first. Callers make no text for an empty list (it would be {"count":0}).
std::string WriteBeaconList(const std::vector<BeaconListEntry>& vecEntries);
