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

void CCObjCalls::Dispatch(ObjCalls::CallEvent& event, bool& bSawBeacons) {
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
            if (event.m_pSummary)
                Share()->UpdateDetections(nullptr, event.m_pSummary.get(), &event.m_strData);
            else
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
    bool bAdded = false;
    for (const std::string& strId : vecIds) bAdded = m_mapBeacons.emplace(LowerBeaconId(strId), 0).second || bAdded;
    if (bAdded) {
        std::vector<BeaconData> vecOld;
        std::vector<const std::string*> vecOldIds;
        vecOld.swap(m_vecRecords);
        vecOldIds.swap(m_vecIds);
        IndexBeacons(vecOld, vecOldIds);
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
    // The detection list is kept aside for the frames that repeat it.
    if (m_bLastIsDetections) m_strDetections.swap(m_strLastResult);
    m_strLastResult = strText;
    m_bLastIsDetections = false;
}

void CCObjCalls::ClearBeacons() {
    // The last result keeps the last list's text.
    if (m_bLastIsDetections) WriteDetectionText();
    m_bDetectionTextDue = false;
    m_vecSorted.clear();
    m_vecDetections.clear();
    m_vecDetectionPlaces.clear();
    m_vecWalk.clear();
    m_vecWalkPlaces.clear();
    m_strDetections.clear();
    m_bLastIsDetections = false;
    m_nDetectionsVersion = NextVersion();
    m_mapBeacons.clear();
    IndexBeacons({}, {});
    m_bSortDirty = true;
}

// Places follow the identifiers' order; records of identifiers that were
// there before keep what they hold, new ones start afresh.
void CCObjCalls::IndexBeacons(const std::vector<BeaconData>& vecOld, const std::vector<const std::string*>& vecOldIds) {
    m_vecIds.clear();
    m_vecRecords.clear();
    m_mapPlaces.clear();
    m_vecIds.reserve(m_mapBeacons.size());
    m_vecRecords.reserve(m_mapBeacons.size());
    m_mapPlaces.reserve(m_mapBeacons.size());
    m_bIdsPlain = true;
    std::map<const std::string*, uint32_t> mapOldPlaces;
    for (size_t i = 0; i < vecOldIds.size(); ++i) mapOldPlaces.emplace(vecOldIds[i], static_cast<uint32_t>(i));
    for (auto& entry : m_mapBeacons) {
        const uint32_t nPlace = static_cast<uint32_t>(m_vecRecords.size());
        auto itOld = mapOldPlaces.find(&entry.first);
        m_vecRecords.push_back(itOld == mapOldPlaces.end() ? BeaconData() : vecOld[itOld->second]);
        entry.second = nPlace;
        m_vecIds.push_back(&entry.first);
        m_mapPlaces.emplace(entry.first, nPlace);
        m_bIdsPlain = m_bIdsPlain && IsPlainBeaconId(entry.first);
    }
    m_nTableVersion = NextVersion();
    m_pOurIds.reset();
    m_pOtherIds.reset();
}

uint64_t CCObjCalls::NextVersion() {
    static uint64_t s_nLast = 0;  // main thread only, as the whole pump
    return ++s_nLast;
}

void CCObjCalls::onBeaconUpdate(const char* pszSummary) { UpdateDetections(pszSummary, nullptr, nullptr); }

void CCObjCalls::UpdateDetections(const char* pszSummary, const BeaconSummary* pSummary, std::string* pSummaryText) {
    if (m_vecRecords.empty()) return;
    const long nNow = static_cast<long>(engine::Clock::nowSeconds());
    if (pSummary)
        ApplySummary(*pSummary, nNow);
    else if (pszSummary)
        ApplySummary(pszSummary, nNow);
    if (m_bSortDirty) SortBeacons();
    WalkDetections(nNow);
    NotificationCenter& center = NotificationCenter::instance();
    if (m_vecWalk.empty()) {
        center.post("OBJCALLS_BLE_DETECT");
        return;
    }
    if (m_vecDetections.empty() || m_vecWalk != m_vecDetections) {
        // When every beacon of the summary qualifies, in its order, the
        // detection list is the summary's text: it is taken when the bridge
        // wrote one. Otherwise the text waits for a reader.
        const bool bSummaryText = pSummary && pSummaryText && !pSummaryText->empty() &&
                                  WalkIsSummary(*pSummary, IsOurIdList(pSummary->GetIds()));
        m_strLastResult.clear();
        if (bSummaryText) m_strLastResult.swap(*pSummaryText);
        m_bDetectionTextDue = !bSummaryText;
        m_strDetections.clear();
        m_vecDetections.swap(m_vecWalk);
        m_vecDetectionPlaces.swap(m_vecWalkPlaces);
        m_nDetectionsVersion = NextVersion();
    } else if (!m_bLastIsDetections) {
        m_strLastResult.swap(m_strDetections);  // back from aside: another result had replaced it
    }
    m_bLastIsDetections = true;
    center.post("OBJCALLS_BLE_DETECT", NotificationPayload::textOnDemand(&m_detectionSource));
}

void CCObjCalls::WriteDetectionText() const {
    if (!m_bDetectionTextDue) return;
    m_bDetectionTextDue = false;
    DetectionTextPlace() = WriteBeaconList(m_vecDetections);
}

bool CCObjCalls::EntriesOffered() const { return !m_vecDetections.empty() && m_bIdsPlain && BeaconFormsEnabled(); }

bool CCObjCalls::GetPostedDetections(const NotificationPayload& payload, DetectionEntries& out) const {
    if (payload.textSource() != &m_detectionSource || !m_bLastIsDetections || !EntriesOffered()) return false;
    out.pEntries = &m_vecDetections;
    out.pPlaces = &m_vecDetectionPlaces;
    out.nVersion = m_nDetectionsVersion;
    out.nTableVersion = m_nTableVersion;
    return true;
}

bool CCObjCalls::GetDetectionEntries(const char* pszText, DetectionEntries& out) const {
    if (!pszText || !EntriesOffered()) return false;
    const std::string& strText = DetectionText();
    // The buffer this pump posted holds the list; any other text is the list
    // only if it has the same bytes (one pass, stopping at the first difference).
    const bool bOurBuffer = pszText == strText.c_str();
    const bool bSameText = bOurBuffer || (std::strncmp(pszText, strText.data(), strText.size()) == 0 &&
                                          pszText[strText.size()] == '\0');
    if (!bSameText) return false;
    out.pEntries = &m_vecDetections;
    out.pPlaces = &m_vecDetectionPlaces;
    out.nVersion = m_nDetectionsVersion;
    out.nTableVersion = m_nTableVersion;
    return true;
}

bool CCObjCalls::HoldsDetections(const char* pszText, uint64_t nVersion) const {
    const std::string& strText = DetectionText();
    return nVersion == m_nDetectionsVersion && !strText.empty() && pszText == strText.c_str();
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
        auto it = m_mapPlaces.find(LowerBeaconId(pId->asString()));
        if (it == m_mapPlaces.end()) continue;
        ApplyBeacon(it->second, JsonUtil::GetInt(*pBeacon, "dis"), JsonUtil::GetInt(*pBeacon, "rssi"), nNow);
    }
}

// What parsing the summary's text would give: every entry, in index order.
// The entries' identifiers are plain, so lower-casing them would change
// nothing: they are looked up as they are, or taken by their place when the
// bridge's identifiers are this table's.
void CCObjCalls::ApplySummary(const BeaconSummary& summary, long nNow) {
    const bool bOurIds = IsOurIdList(summary.GetIds());
    for (size_t i = 0; i < summary.Size(); ++i) {
        if (bOurIds) {
            ApplyBeacon(summary.OrdinalAt(i), summary.DisAt(i), summary.RssiAt(i), nNow);
            continue;
        }
        auto it = m_mapPlaces.find(summary.IdAt(i));
        if (it != m_mapPlaces.end()) ApplyBeacon(it->second, summary.DisAt(i), summary.RssiAt(i), nNow);
    }
    if (bOurIds) TakeSummaryOrder(summary);
}

// The bridge sorted the same strengths in the same table order: when its
// summary names every place and each strength was taken as it is (a 0 keeps
// the stored one), sorting them again would give its very order, ties included.
void CCObjCalls::TakeSummaryOrder(const BeaconSummary& summary) {
    if (summary.Size() != m_vecRecords.size()) return;
    for (size_t i = 0; i < summary.Size(); ++i)
        if (summary.RssiAt(i) == 0) return;
    m_vecSorted.clear();
    m_vecSorted.reserve(summary.Size());
    for (size_t i = 0; i < summary.Size(); ++i)
        m_vecSorted.push_back({summary.RssiAt(i), static_cast<uint32_t>(summary.OrdinalAt(i))});
    m_bSortDirty = false;
}

void CCObjCalls::ApplyBeacon(size_t nPlace, int nDis, int nRssi, long nNow) {
    BeaconData& beacon = m_vecRecords[nPlace];
    beacon.m_nDistance = nDis;
    beacon.SetRssi(nRssi, nNow);
    m_bSortDirty = true;
}

bool CCObjCalls::IsOurIdList(const std::shared_ptr<const BeaconIdList>& pIds) {
    if (!pIds) return false;
    if (pIds == m_pOurIds) return true;
    if (pIds == m_pOtherIds) return false;
    bool bOurs = pIds->size() == m_vecIds.size();
    for (size_t i = 0; bOurs && i < m_vecIds.size(); ++i) bOurs = (*pIds)[i] == *m_vecIds[i];
    (bOurs ? m_pOurIds : m_pOtherIds) = pIds;
    return bOurs;
}

bool CCObjCalls::WalkIsSummary(const BeaconSummary& summary, bool bOurIds) const {
    if (m_vecWalk.size() != summary.Size()) return false;
    for (size_t i = 0; i < m_vecWalk.size(); ++i) {
        const BeaconListEntry& walked = m_vecWalk[i];
        if (walked.nRssi != summary.RssiAt(i) || walked.nDis != summary.DisAt(i)) return false;
        const bool bSameId = bOurIds ? m_vecWalkPlaces[i] == summary.OrdinalAt(i) : *walked.pId == summary.IdAt(i);
        if (!bSameId) return false;
    }
    return true;
}

void CCObjCalls::SortBeacons() {
    m_vecSorted.clear();
    m_vecSorted.reserve(m_vecRecords.size());
    for (size_t i = 0; i < m_vecRecords.size(); ++i) m_vecSorted.push_back({m_vecRecords[i].m_nRssi, static_cast<uint32_t>(i)});
    // The same order as sorting the records by their strengths, ties
    // included: the sort sees the same values in the same table order.
    std::sort(m_vecSorted.begin(), m_vecSorted.end(),
              [](const SortedBeacon& a, const SortedBeacon& b) { return a.nRssi > b.nRssi; });
    m_bSortDirty = false;
}

void CCObjCalls::WalkDetections(long nNow) {
    m_vecWalk.clear();
    m_vecWalkPlaces.clear();
    for (const SortedBeacon& sorted : m_vecSorted) {
        BeaconData& beacon = m_vecRecords[sorted.nPlace];
        const int nRssiBefore = beacon.m_nRssi;
        if (!beacon.CheckOnline(nNow)) {
            // A silent beacon ends the walk; its decayed strength may move it.
            if (beacon.m_nRssi != nRssiBefore) m_bSortDirty = true;
            break;
        }
        if (beacon.m_nRssi <= m_nRssiThreshold) break;
        m_vecWalk.push_back({m_vecIds[sorted.nPlace], beacon.m_nRssi, beacon.m_nDistance});
        m_vecWalkPlaces.push_back(sorted.nPlace);
    }
}

const BeaconData* CCObjCalls::FindBeacon(const std::string& strId) const {
    auto it = m_mapBeacons.find(LowerBeaconId(strId));
    return it == m_mapBeacons.end() ? nullptr : &m_vecRecords[it->second];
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
