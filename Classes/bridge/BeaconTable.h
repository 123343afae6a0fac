// The records of the two beacon tables (the bridge's, filled by platform
// reports, and the pump's, filled by summaries), their order, and the one JSON
// shape that both the summary and the detection list are written in.
//
// Both lists travel as texts (on the bridge queue, in the notification), and
// their readers are ours: the pump reads the summary, the roll-call model the
// detection list, in the same process a moment after they were written. So
// beside each text its writer keeps the entries it wrote it from, and a reader
// that is handed that very text takes the entries instead of parsing it. Any
// other text is parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// True when JSON quotes the identifier as it is (printable ASCII without a
// quote or a backslash) and it is its own lower-case form (no capitals): a
// text written with it reads back to exactly these bytes, and the tables'
// lower-casing leaves it as it is. The identifiers the tables register are
// lower-cased uuid:major:minor texts, plain in practice.
bool IsPlainBeaconId(std::string_view id);

// The identifiers of the bridge table in its order. The bridge makes a new
// list whenever its table's identifiers change and never changes one it
// made, so a list may be shared with other threads after the lock is released.
using BeaconIdList = std::vector<std::string>;

// A summary's entries as the bridge wrote them. Each names its identifier by
// its place in the bridge's identifier list, which the summary shares: the
// bridge table itself may change as soon as its lock is released.
class BeaconSummary {
public:
    // `bPlain`: every identifier of the list is plain (IsPlainBeaconId).
    BeaconSummary(std::shared_ptr<const BeaconIdList> pIds, bool bPlain);
    void Reserve(size_t nEntries) { m_vecEntries.reserve(nEntries); }
    void Add(size_t nOrdinal, int nRssi, int nDis) { m_vecEntries.push_back({nOrdinal, nRssi, nDis}); }

    size_t Size() const { return m_vecEntries.size(); }
    size_t OrdinalAt(size_t i) const { return m_vecEntries[i].nOrdinal; }
    const std::string& IdAt(size_t i) const { return (*m_pIds)[m_vecEntries[i].nOrdinal]; }
    int RssiAt(size_t i) const { return m_vecEntries[i].nRssi; }
    int DisAt(size_t i) const { return m_vecEntries[i].nDis; }
    const std::shared_ptr<const BeaconIdList>& GetIds() const { return m_pIds; }
    // Every identifier is plain, so the text written from this summary
    // parses back to exactly these entries.
    bool IsPlain() const { return m_bPlain; }

private:
    struct Entry {
        size_t nOrdinal;
        int nRssi;
        int nDis;
    };
    std::shared_ptr<const BeaconIdList> m_pIds;
    std::vector<Entry> m_vecEntries;
    bool m_bPlain;
};

// {"0":{"beacon_id":..,"dis":..,"rssi":..},...,"count":n,"nearest_beacon":id0,
// "nearest_beacon_name":id0} in JsonCpp's compact form; entries strongest
// first. Callers make no text for an empty list (it would be {"count":0}).
std::string WriteBeaconList(const std::vector<BeaconListEntry>& vecEntries);
std::string WriteBeaconList(const BeaconSummary& summary);

// Whether readers may take the entries kept beside a text (the default).
// Benchmarks and tests switch it off to measure and check the parsing path:
// then no summary carries its entries and the pump offers none.
void SetBeaconFormsEnabled(bool bEnabled);
bool BeaconFormsEnabled();
