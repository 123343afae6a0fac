// The event pump: once per frame, on the main thread, it drains the bridge
// queue and posts every platform result as a named notification, so screens
// observe names and never read the queue. It also owns the pump beacon table,
// which turns the bridge's once-per-second summaries into the detection list
// posted every frame while scanning is open. The list's text is written only
// when someone reads it: the roll-call model takes the entries it would be
// written from.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/notify/NotificationCenter.h"
#include "bridge/BeaconTable.h"
#include "bridge/ObjCalls.h"

class CCObjCalls : public engine::Ref {
public:
    // The singleton, made on first use and retained once; never released
    // while the process runs. Create() is the same as Share().
    static CCObjCalls* Share();
    static CCObjCalls* Create();
    static bool Exists();
    // Drops the singleton (tests): the next Share() starts from scratch.
    static void Destroy();

    // The per-frame pump. Works on the singleton and the bridge queue only, so
    // any screen may schedule it on itself; it makes the singleton when an
    // event needs it.
    static void EventUpdate(float dt);

    // ---- beacons (the pump table)
    // Closes first (posting "OBJCALLS_BLE_CLOSE" when open), then registers
    // the identifiers in both tables and starts scanning.
    void OpenBeacons(std::vector<std::string>& vecIds, int nRssiThreshold);
    void CloseBeacons(bool bNotify);
    bool IsOpneBle() const { return m_bOpen; }
    // Applies a summary (or none) and posts "OBJCALLS_BLE_DETECT" with the
    // detection list, or with no object when no beacon qualifies.
    void onBeaconUpdate(const char* pszSummary);
    // What the detection list this pump posts was written from.
    struct DetectionEntries {
        const std::vector<BeaconListEntry>* pEntries = nullptr;
        const std::vector<uint32_t>* pPlaces = nullptr;  // each entry's place in the pump table
        uint64_t nVersion = 0;                           // new whenever the list changes; never 0
        uint64_t nTableVersion = 0;                      // new whenever the table's identifiers change
    };
    // The entries of the detection list `pszText`, when it is the list this
    // pump posts (its very buffer, or the same text); false for any other
    // text, which its reader parses. Valid until the next frame.
    bool GetDetectionEntries(const char* pszText, DetectionEntries& out) const;
    // The same for the payload of "OBJCALLS_BLE_DETECT" as this pump posts
    // it, without writing its text; false for any other payload.
    bool GetPostedDetections(const engine::NotificationPayload& payload, DetectionEntries& out) const;
    // Whether the detection list's text exists yet (it is written on its first read).
    bool IsDetectionTextWritten() const { return !m_bDetectionTextDue; }
    // True when `pszText` is this pump's own buffer and still holds the list
    // of that version: a reader that read it then need not compare the text.
    bool HoldsDetections(const char* pszText, uint64_t nVersion) const;

    // ---- front operations
    void OpenScanCode();
    void CloseScanCode();
    void OpenCamera();
    void OpenAlbum();
    void OpenVideo();
    void OpenVideoCapture();
    void PlayVideo(std::string strPath);
    void startAudioRecording();
    void stopAudioRecording();
    bool IsCameraReady();
    bool IsCoarseLocationReady();
    bool IsFineLocationReady();
    bool IsAudioRecordReady();
    bool IsExternalStorageReady();
    float GetDPI();

    // ---- read by screens and tests
    const std::string& GetLastResult() const {
        WriteDetectionText();
        return m_strLastResult;
    }
    const std::string& GetAppVersion() const { return m_strAppVersion; }
    int GetRssiThreshold() const { return m_nRssiThreshold; }
    const BeaconData* FindBeacon(const std::string& strId) const;
    size_t GetBeaconCount() const { return m_vecRecords.size(); }

private:
    friend struct engine::Factory;
    CCObjCalls() { m_detectionSource.pPump = this; }
    bool init() { return true; }

    // The sort's element: the strength is copied beside the record's place,
    // so comparing does not follow a pointer; the walk reads the record.
    struct SortedBeacon {
        int nRssi;
        uint32_t nPlace;
    };
    static void Dispatch(ObjCalls::CallEvent& event, bool& bSawBeacons);
    // The frame's beacon work; a summary comes as a text to parse, or as the
    // entries its text (which the detection list may take over) was written from.
    void UpdateDetections(const char* pszSummary, const BeaconSummary* pSummary, std::string* pSummaryText);
    void ApplySummary(const char* pszSummary, long nNow);
    void ApplySummary(const BeaconSummary& summary, long nNow);
    void ApplyBeacon(size_t nPlace, int nDis, int nRssi, long nNow);
    void TakeSummaryOrder(const BeaconSummary& summary);
    // Whether the bridge's identifier list is this table's identifiers in
    // order, so a summary's ordinals are places. Compared once per list.
    bool IsOurIdList(const std::shared_ptr<const BeaconIdList>& pIds);
    // The walk found exactly the summary's entries: then both texts are one.
    bool WalkIsSummary(const BeaconSummary& summary, bool bOurIds) const;
    void IndexBeacons(const std::vector<BeaconData>& vecOld, const std::vector<const std::string*>& vecOldIds);
    // The detection list's text: in m_strLastResult while that holds it,
    // otherwise kept aside in m_strDetections; written on the first read.
    std::string& DetectionTextPlace() const { return m_bLastIsDetections ? m_strLastResult : m_strDetections; }
    const std::string& DetectionText() const {
        WriteDetectionText();
        return DetectionTextPlace();
    }
    void WriteDetectionText() const;
    bool EntriesOffered() const;
    void SortBeacons();
    void WalkDetections(long nNow);
    void ClearBeacons();
    void SetLastResult(const std::string& strText);
    // Versions are never given twice in a process, not even by a pump made
    // after another was destroyed, so a reader's remembered version cannot
    // match a list it never read.
    static uint64_t NextVersion();

    static engine::RefPtr<CCObjCalls> s_pShare;

    // Mutable: the detection list's text is written when it is first read.
    mutable std::string m_strLastResult;
    std::string m_strAppVersion;
    int m_nRssiThreshold = -60;
    bool m_bOpen = false;

    // The pump table. The records lie side by side in the order of their
    // identifiers (the order an ordered table gives); a record's index there
    // is its place. m_mapBeacons finds a place by identifier; m_mapPlaces does
    // the same by hashing, for the lookups of every summary (the identifiers
    // share a long prefix, which makes ordered comparisons slow).
    std::map<std::string, uint32_t> m_mapBeacons;
    std::vector<const std::string*> m_vecIds;  // the identifier of each place (m_mapBeacons' keys)
    std::vector<BeaconData> m_vecRecords;
    std::unordered_map<std::string_view, uint32_t> m_mapPlaces;
    uint64_t m_nTableVersion = NextVersion();  // new whenever the identifiers change
    bool m_bIdsPlain = true;       // every identifier is plain (IsPlainBeaconId)
    // The bridge's identifier list last found to be this table's, and the
    // last one found not to be; kept so neither is compared again.
    std::shared_ptr<const BeaconIdList> m_pOurIds;
    std::shared_ptr<const BeaconIdList> m_pOtherIds;

    // The walk runs every frame but the table changes about once a second:
    // the sorted order is kept until a strength changes, and the text of the
    // detection list until its entries do. m_vecDetections (with their
    // places) are the entries DetectionText() was written from.
    std::vector<SortedBeacon> m_vecSorted;
    bool m_bSortDirty = true;
    std::vector<BeaconListEntry> m_vecDetections;
    std::vector<uint32_t> m_vecDetectionPlaces;
    std::vector<BeaconListEntry> m_vecWalk;
    std::vector<uint32_t> m_vecWalkPlaces;
    mutable std::string m_strDetections;
    mutable bool m_bDetectionTextDue = false;  // m_vecDetections' text is not written yet
    bool m_bLastIsDetections = false;   // m_strLastResult holds the detection list
    // The posted payload's text, written by the pump when an observer reads it.
    struct DetectionTextSource : engine::TextOnDemand {
        const CCObjCalls* pPump = nullptr;
        const char* text() const override { return pPump->DetectionText().c_str(); }
    };
    DetectionTextSource m_detectionSource;
    uint64_t m_nDetectionsVersion = NextVersion();  // new whenever the detection list changes
};
