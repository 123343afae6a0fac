// The event pump: once per frame, on the main thread, it drains the bridge
// queue and posts every platform result as a named notification, so screens
// observe names and never read the queue. It also owns the pump beacon table,
// which turns the bridge's once-per-second summaries into the detection list
// posted every frame while scanning is open.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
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
    const std::string& GetLastResult() const { return m_strLastResult; }
    const std::string& GetAppVersion() const { return m_strAppVersion; }
    int GetRssiThreshold() const { return m_nRssiThreshold; }
    const BeaconData* FindBeacon(const std::string& strId) const;
    size_t GetBeaconCount() const { return m_mapBeacons.size(); }

private:
    friend struct engine::Factory;
    CCObjCalls() = default;
    bool init() { return true; }

    using BeaconPair = std::pair<const std::string*, BeaconData*>;
    static void Dispatch(const ObjCalls::CallEvent& event, bool& bSawBeacons);
    void ApplySummary(const char* pszSummary, long nNow);
    void SortBeacons();
    void WalkDetections(long nNow, std::vector<BeaconListEntry>& vecOut);
    void ClearBeacons();
    void SetLastResult(const std::string& strText);

    static engine::RefPtr<CCObjCalls> s_pShare;

    std::string m_strLastResult;
    std::map<std::string, std::unique_ptr<BeaconData>> m_mapBeacons;
    std::string m_strAppVersion;
    int m_nRssiThreshold = -60;
    bool m_bOpen = false;

    // The walk runs every frame but the table changes about once a second:
    // the sorted order is kept until a strength changes, and the text of the
    // detection list until its entries do.
    std::vector<BeaconPair> m_vecSorted;
    bool m_bSortDirty = true;
    std::vector<BeaconListEntry> m_vecDetections;
    std::vector<BeaconListEntry> m_vecWalk;
    std::string m_strDetections;
    bool m_bLastIsDetections = false;  // m_strLastResult holds m_strDetections
};
