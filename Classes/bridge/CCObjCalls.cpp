#include "bridge/CCObjCalls.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <strings.h>

#include "engine/base/Clock.h"
#include "core/JsonUtil.h"
#include "engine/notify/NotificationCenter.h"

using engine::NotificationCenter;
using engine::NotificationPayload;

namespace {

// The engine reports no device density on the desktop; 160 is the baseline
// density that platform layouts assume for one point per pixel.
constexpr float kDeviceDpi = 160.0f;

enum class Match { AnyCase, Exact };
enum class Action { PostResult, PostNone, Beacons, NoBeacons, Version, BleState, Nothing };
constexpr int kAnyStatus = INT_MIN;

struct PumpRow {
    const char* szType;
    Match eMatch;
    int nStatus;
    const char* szNotification;
    Action eAction;
};

// Types are compared in this order; the first row whose type and status both
// match decides. Which types ignore case belongs to the contract with the
// platform layer: a platform that sends "QRCODE" is served, one that sends
// "VideoCapture" is not.
constexpr PumpRow kPumpRows[] = {
    {"qrcode", Match::AnyCase, 1, "OBJCALLS_SCANCODE_GETSTRING", Action::PostResult},
    {"qrcode", Match::AnyCase, 0, "OBJCALLS_SCANCODE_CLOSE", Action::PostNone},
    {"beacons", Match::AnyCase, 1, "OBJCALLS_BLE_DETECT", Action::Beacons},
    {"beacons", Match::AnyCase, 0, "OBJCALLS_BLE_DETECT", Action::NoBeacons},
    {"macaddr", Match::AnyCase, kAnyStatus, nullptr, Action::Nothing},
    {"ip", Match::AnyCase, kAnyStatus, nullptr, Action::Nothing},
    {"camera", Match::AnyCase, 1, "OBJCALLS_CAMERA_SUCCESS", Action::PostResult},
    {"camera", Match::AnyCase, 0, "OBJCALLS_CAMERA_CLOSE", Action::PostNone},
    {"getversion", Match::AnyCase, 1, "OBJCALLS_GETVER_SUCCESS", Action::Version},
    {"album", Match::AnyCase, 1, "OBJCALLS_OPEN_ALBUM_SUCCESS", Action::PostResult},
    {"album", Match::AnyCase, kAnyStatus, "OBJCALLS_OPEN_ALBUM_CANCEL", Action::PostNone},
    {"audiorecording", Match::Exact, 1, "OBJCALLS_AUDIO_RECORDING_GETPATH", Action::PostResult},
    {"videocapture", Match::Exact, 1, "OBJCALLS_VIDEO_GETPATH", Action::PostResult},
    {"videocapture", Match::Exact, 0, "OBJCALLS_VIDEO_CLOSE", Action::PostNone},
    {"beacons_state", Match::Exact, kAnyStatus, "OBJCALLS_BLE_STATE", Action::BleState},
};

const PumpRow* FindRow(const ObjCalls::CallEvent& event) {
    const char* pszType = event.m_strType.c_str();
    for (const PumpRow& row : kPumpRows) {
        const bool bType = row.eMatch == Match::AnyCase ? strcasecmp(pszType, row.szType) == 0
                                                        : std::strcmp(pszType, row.szType) == 0;
        if (bType && (row.nStatus == kAnyStatus || row.nStatus == event.m_nStatus)) return &row;
    }
    return nullptr;
}

}  // namespace

engine::RefPtr<CCObjCalls> CCObjCalls::s_pShare;

// ---------------------------------------------------------------- singleton

CCObjCalls* CCObjCalls::Share() {
    if (!s_pShare) s_pShare = engine::Factory::make<CCObjCalls>();
    return s_pShare.get();
}

CCObjCalls* CCObjCalls::Create() { return Share(); }

bool CCObjCalls::Exists() { return static_cast<bool>(s_pShare); }

void CCObjCalls::Destroy() { s_pShare.reset(); }

// ---------------------------------------------------------------- the pump

void CCObjCalls::EventUpdate(float /*dt*/) {
    std::deque<ObjCalls::CallEvent*> queEvents;
    ObjCalls::GetEvents(queEvents);
    // Owned from here on, so an event is deleted even if an observer throws.
    std::vector<std::unique_ptr<ObjCalls::CallEvent>> vecEvents(queEvents.begin(), queEvents.end());
    bool bSawBeacons = false;
    for (const auto& pEvent : vecEvents) Dispatch(*pEvent, bSawBeacons);
    // The detection list goes out in every frame while scanning is open.
    if (!bSawBeacons && Exists()) s_pShare->onBeaconUpdate(nullptr);
}

void CCObjCalls::Dispatch(const ObjCalls::CallEvent& event, bool& bSawBeacons) {
    const PumpRow* pRow = FindRow(event);
    if (!pRow) return;
    NotificationCenter& center = NotificationCenter::instance();
    switch (pRow->eAction) {
        case Action::PostResult:
            Share()->SetLastResult(event.m_strData);
            center.post(pRow->szNotification, NotificationPayload::text(s_pShare->m_strLastResult.c_str()));
            break;
        case Action::PostNone:
            center.post(pRow->szNotification);
            break;
        case Action::Beacons:
            bSawBeacons = true;
            Share()->onBeaconUpdate(event.m_strData.c_str());
            break;
        case Action::NoBeacons:
            bSawBeacons = true;
            Share()->onBeaconUpdate(nullptr);
            break;
        case Action::Version:
            Share()->m_strAppVersion = event.m_strData;
            center.post(pRow->szNotification);
            break;
        case Action::BleState:
            // The state queued during start-up, before any screen used the
            // pump, is dropped: the roll-call screen asks again when it opens.
            if (!Exists()) break;
            s_pShare->SetLastResult(event.m_strData);
            center.post(pRow->szNotification, NotificationPayload::text(s_pShare->m_strLastResult.c_str()));
            break;
        case Action::Nothing:
            break;
    }
}

// ---------------------------------------------------------------- beacons

void CCObjCalls::OpenBeacons(std::vector<std::string>& vecIds, int nRssiThreshold) {
    CloseBeacons(true);
    for (const std::string& strId : vecIds) {
        std::string strLower = LowerBeaconId(strId);
        if (!m_mapBeacons.count(strLower)) m_mapBeacons.emplace(std::move(strLower), std::make_unique<BeaconData>());
    }
    m_bSortDirty = true;
    ObjCalls::OpenBeacons(vecIds);
    m_nRssiThreshold = nRssiThreshold;
    m_bOpen = true;
}

void CCObjCalls::CloseBeacons(bool bNotify) {
    if (m_bOpen) {
        ClearBeacons();
        ObjCalls::CloseBeacons();
        if (bNotify) NotificationCenter::instance().post("OBJCALLS_BLE_CLOSE");
    }
    m_bOpen = false;
}

void CCObjCalls::SetLastResult(const std::string& strText) {
    m_strLastResult = strText;
    m_bLastIsDetections = false;
}

void CCObjCalls::ClearBeacons() {
    m_vecSorted.clear();
    m_vecDetections.clear();
    m_vecWalk.clear();
    m_strDetections.clear();
    m_bLastIsDetections = false;
    m_mapBeacons.clear();
    m_bSortDirty = true;
}

void CCObjCalls::onBeaconUpdate(const char* pszSummary) {
    if (m_mapBeacons.empty()) return;
    const long nNow = static_cast<long>(engine::Clock::nowSeconds());
    if (pszSummary) ApplySummary(pszSummary, nNow);
    if (m_bSortDirty) SortBeacons();
    WalkDetections(nNow, m_vecWalk);
    NotificationCenter& center = NotificationCenter::instance();
    if (m_vecWalk.empty()) {
        center.post("OBJCALLS_BLE_DETECT");
        return;
    }
    if (m_strDetections.empty() || m_vecWalk != m_vecDetections) {
        m_strDetections = WriteBeaconList(m_vecWalk);
        m_vecDetections.swap(m_vecWalk);
        m_bLastIsDetections = false;
    }
    // A long list is copied only when it changed or another result replaced it.
    if (!m_bLastIsDetections) {
        m_strLastResult = m_strDetections;
        m_bLastIsDetections = true;
    }
    center.post("OBJCALLS_BLE_DETECT", NotificationPayload::text(m_strLastResult.c_str()));
}

void CCObjCalls::ApplySummary(const char* pszSummary, long nNow) {
    Json::Value root;
    if (!JsonUtil::ParseText(pszSummary, root)) return;
    const Json::Value* pCount = JsonUtil::Member(root, "count");
    if (!pCount) return;
    // A summary holds no more beacon objects than members; a larger count
    // would only make us look for objects that are not there.
    const long long nCount = std::min<long long>(JsonUtil::AsInt(*pCount), root.size());
    for (long long i = 0; i < nCount; ++i) {
        const Json::Value* pBeacon = JsonUtil::ObjectMember(root, std::to_string(i).c_str());
        if (!pBeacon) continue;
        const Json::Value* pId = JsonUtil::Member(*pBeacon, "beacon_id");
        if (!pId || !pId->isString()) continue;
        auto it = m_mapBeacons.find(LowerBeaconId(pId->asString()));
        if (it == m_mapBeacons.end()) continue;
        it->second->m_nDistance = JsonUtil::GetInt(*pBeacon, "dis");
        it->second->SetRssi(JsonUtil::GetInt(*pBeacon, "rssi"), nNow);
        m_bSortDirty = true;
    }
}

void CCObjCalls::SortBeacons() {
    m_vecSorted.clear();
    m_vecSorted.reserve(m_mapBeacons.size());
    for (auto& entry : m_mapBeacons) m_vecSorted.emplace_back(&entry.first, entry.second.get());
    std::sort(m_vecSorted.begin(), m_vecSorted.end(), CmpByValue());
    m_bSortDirty = false;
}

void CCObjCalls::WalkDetections(long nNow, std::vector<BeaconListEntry>& vecOut) {
    vecOut.clear();
    for (const BeaconPair& pair : m_vecSorted) {
        BeaconData& beacon = *pair.second;
        const int nRssiBefore = beacon.m_nRssi;
        if (!beacon.CheckOnline(nNow)) {
            // A silent beacon ends the walk; its decayed strength may move it.
            if (beacon.m_nRssi != nRssiBefore) m_bSortDirty = true;
            break;
        }
        if (beacon.m_nRssi <= m_nRssiThreshold) break;
        vecOut.push_back({pair.first, beacon.m_nRssi, beacon.m_nDistance});
    }
}

const BeaconData* CCObjCalls::FindBeacon(const std::string& strId) const {
    auto it = m_mapBeacons.find(LowerBeaconId(strId));
    return it == m_mapBeacons.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- front operations

void CCObjCalls::OpenScanCode() { ObjCalls::OpenQRScanner(); }
void CCObjCalls::CloseScanCode() { ObjCalls::OpenQRScannerCancel(); }
void CCObjCalls::OpenCamera() { ObjCalls::OpenCamera(); }
void CCObjCalls::OpenAlbum() { ObjCalls::OpenAlbum(); }
void CCObjCalls::OpenVideo() { ObjCalls::OpenVideo(); }
void CCObjCalls::OpenVideoCapture() { ObjCalls::OpenVideoCapture(); }
void CCObjCalls::PlayVideo(std::string strPath) { ObjCalls::PlayVideoFullscreen(strPath.c_str()); }
void CCObjCalls::startAudioRecording() { ObjCalls::startAudioRecording(); }
void CCObjCalls::stopAudioRecording() { ObjCalls::stopAudioRecording(); }
bool CCObjCalls::IsCameraReady() { return ObjCalls::IsCameraReady(); }
bool CCObjCalls::IsCoarseLocationReady() { return ObjCalls::IsCoarseLocationReady(); }
bool CCObjCalls::IsFineLocationReady() { return ObjCalls::IsFineLocationReady(); }
bool CCObjCalls::IsAudioRecordReady() { return ObjCalls::IsAudioRecordReady(); }
bool CCObjCalls::IsExternalStorageReady() { return ObjCalls::IsExternalStorageReady(); }
float CCObjCalls::GetDPI() { return kDeviceDpi; }
