#include "rollcall/RollCallModel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/base/Clock.h"
#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/JsonUtil.h"
#include "core/Music.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "net/CacheKeys.h"
#include "net/Network.h"
#include "engine/notify/NotificationCenter.h"
#include "rollcall/HearingRules.h"
#include "rollcall/TimeoutLevel.h"

std::function<void()> RollCallModel::s_bleCheckHook;

namespace {

constexpr const char* kTouristReply = "PostGetTouristInfoByClassId";
constexpr const char* kStudentReply = "PostGetStudentListByClassId";
constexpr const char* kBleState = "OBJCALLS_BLE_STATE";
constexpr const char* kBleDetect = "OBJCALLS_BLE_DETECT";

// The scanner hears every beacon it can; the list itself decides who is near.
constexpr int kScanRssiThreshold = -100;
constexpr int kBleReady = 5;
constexpr const char* kWarningSound = "wraning.wav";

// Beacon ids are compared without regard to case. They are ASCII (a uuid and
// two decimals), so byte-wise folding of A-Z is exact and independent of the
// locale the platform set.
void LowerInto(const char* pText, size_t nLength, std::string& strOut) {
    strOut.resize(nLength);
    std::transform(pText, pText + nLength, strOut.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
}

// One pass over the text, stopping at the first difference; the list is
// compared every frame.
bool IsSameText(const std::string& strKnown, const char* pszText) {
    return std::strncmp(pszText, strKnown.data(), strKnown.size()) == 0 && pszText[strKnown.size()] == '\0';
}

// The index that a detection's member name spells in decimal ("0", "17"),
// or -1 when it is no such index below nCount (other members, "07", "x").
int DetectionIndexOf(const char* pName, const char* pEnd, int nCount) {
    if (!pName || pName == pEnd || (*pName == '0' && pEnd - pName > 1)) return -1;
    long long nIndex = 0;
    for (const char* p = pName; p != pEnd; ++p) {
        if (*p < '0' || *p > '9') return -1;
        nIndex = nIndex * 10 + (*p - '0');
        if (nIndex >= nCount) return -1;
    }
    return static_cast<int>(nIndex);
}

bool IsNear(int nDis) { return nDis == 0 || nDis == 1; }

// Whole seconds since the last near detection against the level, as floating
// point: the same test for a timeout and for a far detection.
bool IsPastLevel(int64_t nNow, int64_t nLastNear) {
    return static_cast<double>(nNow - nLastNear) > static_cast<double>(TimeoutLevel::Get());
}

// Reading stops at the first missing or null element: the replies end their
// arrays that way, and whatever follows a null is not trusted.
const Json::Value* ElementBeforeNull(const Json::Value& array, unsigned nIndex) {
    const Json::Value* pElement = JsonUtil::Element(array, nIndex);
    return (pElement && !pElement->isNull()) ? pElement : nullptr;
}

const char* BleMessageFor(int nCode) {
    switch (nCode) {
        case 1: return "BLE_state3";
        case 4: return "BLE_state2";
        case 0:
        case 2:
        case 3: return "BLE_state1";
        default: return "";
    }
}

}  // namespace

RollCallModel::RollCallModel(RollCallModelOwner* pOwner, bool bMode)
    : m_pOwner(pOwner), m_bMode(bMode), m_warning(WarningConfirmation::FromSettings()) {
    TimeoutLevel::Reset();
    Observe();
}

RollCallModel::~RollCallModel() {
    // The pump may already be gone at the end of the process; then nothing is open.
    if (CCObjCalls::Exists()) stopBLEScan();
    engine::NotificationCenter::instance().removeAllObservers(this);
}

void RollCallModel::SetBleCheckHook(std::function<void()> hook) { s_bleCheckHook = std::move(hook); }

void RollCallModel::Observe() {
    auto& center = engine::NotificationCenter::instance();
    center.addObserver(this, kTouristReply, [this](const auto& payload) { onGetTouristInfoByClassId(payload.text()); });
    center.addObserver(this, kStudentReply, [this](const auto& payload) { onGetStuListByClassId(payload.text()); });
    center.addObserver(this, kBleState, [this](const auto& payload) { onGetBLEStateCallback(payload.text()); });
}

// ---------------------------------------------------------------- loading a class

void RollCallModel::SetGroupID(int nClassId, std::string strName) {
    m_nClassId = nClassId;
    m_strGroupName = std::move(strName);
    // A class given afresh is a roll call of its own: no marks carry over.
    ReleaseClients();
    m_mapMarks.clear();
    LoadData();
    m_pOwner->RedrawList();
}

void RollCallModel::LoadData() {
    ReleaseClients();
    m_pOwner->ShowLoading();
    // Offline the client answers at once from the cached reply, before this returns.
    if (Network* pNetwork = Network::getInstance())
        pNetwork->PostGetTouristInfoByClassId(m_nClassId, true);
    else
        onGetTouristInfoByClassId(nullptr);  // no client to ask: as a failed reply
}

void RollCallModel::ReleaseClients() {
    KeepHearings();
    KeepMarks();
    m_vecClients.clear();
    RebuildIndexes();
}

// A reload of the class (after the tourist settings were saved) makes every
// member again; what was heard of a beacon belongs to the beacon, so it comes
// back to whichever member still carries it.
void RollCallModel::KeepHearings() {
    // The beacon index already holds each beacon in lower case, with the
    // member its detections reach.
    for (const auto& entry : m_mapByBeacon) {
        if (!entry.first.empty()) m_mapHearings[entry.first] = entry.second->m_hearing;
    }
}

void RollCallModel::RestoreHearing(RollCallClientData& client) const {
    if (m_mapHearings.empty()) return;
    std::string strLower;
    LowerInto(client.m_strBeaconId.data(), client.m_strBeaconId.size(), strLower);
    auto it = m_mapHearings.find(strLower);
    if (it == m_mapHearings.end()) return;
    // Merged rather than copied: a student list may also arrive for members
    // that were heard since the reload.
    client.m_hearing.m_bHeard = client.m_hearing.m_bHeard || it->second.m_bHeard;
    client.m_hearing.m_nLastNear = std::max(client.m_hearing.m_nLastNear, it->second.m_nLastNear);
}

// The teacher's marks survive a reload of the class for every member that is
// still in it and in use: the settings saved in between change names and
// remarks, not who the teacher has counted or locked. A member without marks
// leaves alone what is kept for it: a reload that never got its student list
// placed nobody, and those marks still wait for theirs.
void RollCallModel::KeepMarks() {
    for (const auto& pClient : m_vecClients) {
        if (!pClient->m_bManual && !pClient->m_bLocked) continue;
        m_mapMarks[pClient->m_nId] = {pClient->m_nState, pClient->m_bManual, pClient->m_bLocked};
    }
}

// Called once the tourist list is read, so coming back into use later starts
// without marks.
void RollCallModel::ForgetMarksOfLeavers() {
    for (auto it = m_mapMarks.begin(); it != m_mapMarks.end();) {
        if (GetClientById(it->first))
            ++it;
        else
            it = m_mapMarks.erase(it);
    }
}

// After the student list, which places every member it names as absent and
// not set by hand. Each kept mark is used up: a later student list without a
// reload places the members afresh, as it always has.
void RollCallModel::RestoreMarks() {
    for (const auto& pClient : m_vecClients) {
        auto it = m_mapMarks.find(pClient->m_nId);
        if (it == m_mapMarks.end()) continue;
        pClient->m_nState = it->second.nState;
        pClient->m_bManual = it->second.bManual;
        pClient->m_bLocked = it->second.bLocked;
        m_mapMarks.erase(it);
    }
}

void RollCallModel::RebuildIndexes() {
    m_mapById.clear();
    m_mapByBeacon.clear();
    bool bSelectedKept = false;
    std::string strLower;
    for (const auto& pClient : m_vecClients) {
        if (pClient->m_nId != -1) m_mapById.emplace(pClient->m_nId, pClient.get());
        LowerInto(pClient->m_strBeaconId.data(), pClient->m_strBeaconId.size(), strLower);
        m_mapByBeacon.emplace(strLower, pClient.get());  // emplace keeps the first
        bSelectedKept = bSelectedKept || pClient.get() == m_pSelected;
    }
    if (!bSelectedKept) m_pSelected = nullptr;
    m_bDetectionsKnown = false;
    m_vecMatches.clear();
    m_vecMemberAt.clear();
}

void RollCallModel::FailLoading() {
    m_pOwner->ShowAlert("error_title", "rollcall_load_fail", ROLLCALL_ALERT_LOAD_FAIL);
    m_pOwner->HideLoading();
}

void RollCallModel::onGetTouristInfoByClassId(const char* pszReply) {
    Json::Value root;
    if (!pszReply || !ListReplyFits(pszReply) || !JsonUtil::ParseText(pszReply, root) ||
        !JsonUtil::GetBool(root, "success", false)) {
        FailLoading();
        return;
    }
    sqliteDB::Share()->setStringForKey(GetTouristByClassKey(int2str(m_nClassId).c_str()).c_str(), pszReply);
    if (const Json::Value* pTourists = JsonUtil::Member(root, "tourists")) {
        for (unsigned i = 0; const Json::Value* pTourist = ElementBeforeNull(*pTourists, i); ++i) ReadTourist(*pTourist);
    }
    RemoveDropped();
    ForgetMarksOfLeavers();
    // The loading page stays up until the student list is in.
    if (Network* pNetwork = Network::getInstance())
        pNetwork->PostGetStudentListByClassId(m_nClassId);
    else
        onGetStuListByClassId(nullptr);
}

void RollCallModel::ReadTourist(const Json::Value& tourist) {
    const int nId = str2int(JsonUtil::GetString(tourist, "user_id"));
    RollCallClientData* pClient = GetClientById(nId);
    if (!pClient) {
        m_vecClients.push_back(std::make_unique<RollCallClientData>(nId));
        pClient = m_vecClients.back().get();
        if (nId != -1) m_mapById.emplace(nId, pClient);
    }
    // The server has sent "is_disable" both as a number and as a text.
    const Json::Value* pDisable = JsonUtil::Member(tourist, "is_disable");
    const int nDisable = (pDisable && pDisable->isIntegral()) ? JsonUtil::AsInt(*pDisable)
                                                               : str2int(JsonUtil::GetString(tourist, "is_disable"));
    if (nDisable == 1) {
        // A later entry with the same user id then makes a member afresh.
        m_mapById.erase(pClient->m_nId);
        pClient->m_nId = -1;
        return;
    }
    pClient->m_strName = JsonUtil::GetString(tourist, "name");
    pClient->m_strDesc = JsonUtil::GetString(tourist, "desc");
    pClient->m_nGender = str2int(JsonUtil::GetString(tourist, "gender"));
}

void RollCallModel::RemoveDropped() {
    m_vecClients.erase(std::remove_if(m_vecClients.begin(), m_vecClients.end(),
                                      [](const auto& pClient) { return pClient->m_nId == -1; }),
                       m_vecClients.end());
    RebuildIndexes();
}

void RollCallModel::onGetStuListByClassId(const char* pszReply) {
    Json::Value root;
    if (pszReply && ListReplyFits(pszReply) && JsonUtil::ParseText(pszReply, root) && root.isArray()) {
        sqliteDB::Share()->setStringForKey(GetStuByClassKey(int2str(m_nClassId).c_str()).c_str(), pszReply);
        for (unsigned i = 0; const Json::Value* pStudent = ElementBeforeNull(root, i); ++i) ReadStudent(*pStudent);
        RestoreMarks();
        RebuildIndexes();  // beacon ids changed
        m_pOwner->RedrawList();
    } else {
        m_pOwner->ShowAlert("error_title", "rollcall_load_fail", ROLLCALL_ALERT_LOAD_FAIL);
    }
    m_pOwner->HideLoading();
    if (s_bleCheckHook)
        s_bleCheckHook();
    else
        ObjCalls::CheckBLE_Support();  // answers with "OBJCALLS_BLE_STATE"
}

void RollCallModel::ReadStudent(const Json::Value& student) {
    RollCallClientData* pClient = GetClientById(str2int(JsonUtil::GetString(student, "id")));
    if (!pClient) return;  // not a member of this class's tourist list
    pClient->m_nState = ROLLCALL_STATE_ABSENT;
    pClient->m_nLastNearTime = engine::Clock::nowSeconds();
    pClient->m_bManual = false;
    pClient->m_strBeaconId = JsonUtil::GetString(student, "uuid") + ":" + JsonUtil::GetString(student, "major") + ":" +
                             JsonUtil::GetString(student, "minor");
    RestoreHearing(*pClient);
}

// ---------------------------------------------------------------- scanning

void RollCallModel::onGetBLEStateCallback(const char* pszCode) {
    if (pszCode) CheckBLE(str2int(pszCode));
}

void RollCallModel::CheckBLE(int nCode) {
    if (nCode == kBleReady) {
        startBLEScan();
        return;
    }
    m_pOwner->ShowAlert("BLE_Title", BleMessageFor(nCode), ROLLCALL_ALERT_BLE);
}

void RollCallModel::startBLEScan() {
    engine::NotificationCenter::instance().addObserver(
        this, kBleDetect, [this](const auto& payload) { onIBeaconDetect(payload); });
    m_bScanning = true;
    std::vector<std::string> vecIds;
    for (const auto& pClient : m_vecClients)
        if (!pClient->m_strBeaconId.empty()) vecIds.push_back(pClient->m_strBeaconId);
    if (!vecIds.empty()) CCObjCalls::Share()->OpenBeacons(vecIds, kScanRssiThreshold);
}

void RollCallModel::stopBLEScan() {
    CCObjCalls::Share()->CloseBeacons(true);
    engine::NotificationCenter::instance().removeObserver(this, kBleDetect);
    m_bScanning = false;
}

// ---------------------------------------------------------------- matching

void RollCallModel::onIBeaconDetect(const char* pszDetections) {
    if (!pszDetections) return;
    if (!m_bDetectionsKnown || !IsLastDetections(pszDetections)) ReadDetections(pszDetections);
    ApplyDetections();
}

void RollCallModel::onIBeaconDetect(const engine::NotificationPayload& payload) {
    CCObjCalls::DetectionEntries entries;
    if (!CCObjCalls::Exists() || !CCObjCalls::Share()->GetPostedDetections(payload, entries)) {
        onIBeaconDetect(payload.text());
        return;
    }
    if (!m_bDetectionsKnown || m_nPumpDetections != entries.nVersion) TakeEntries(entries);
    ApplyDetections();
}

void RollCallModel::ApplyDetections() {
    const int64_t nNow = engine::Clock::nowSeconds();
    for (const Match& match : m_vecMatches) ApplyDetection(match, nNow);
}

bool RollCallModel::IsLastDetections(const char* pszDetections) const {
    if (m_nPumpDetections == 0) return IsSameText(m_strLastDetections, pszDetections);
    return CCObjCalls::Exists() && CCObjCalls::Share()->HoldsDetections(pszDetections, m_nPumpDetections);
}

void RollCallModel::ReadDetections(const char* pszDetections) {
    m_bDetectionsKnown = true;
    m_vecMatches.clear();
    // The pump's own list comes with the entries it was written from, and a
    // version that tells later frames it is the same list without a copy.
    CCObjCalls::DetectionEntries entries;
    if (CCObjCalls::Exists() && CCObjCalls::Share()->GetDetectionEntries(pszDetections, entries)) {
        TakeEntries(entries);
    } else {
        m_nPumpDetections = 0;
        m_strLastDetections = pszDetections;
        ParseDetections(pszDetections);
    }
}

void RollCallModel::TakeEntries(const CCObjCalls::DetectionEntries& entries) {
    m_bDetectionsKnown = true;
    m_vecMatches.clear();
    m_nPumpDetections = entries.nVersion;
    m_strLastDetections.clear();
    MatchEntries(entries);
}

// What parsing the text they were written into would find: every entry, in
// order. The pump offers entries only when their identifiers are plain, small
// letters included, so they are the lookup's keys as they are. Each place of
// the pump table is looked up once, while neither its identifiers nor the
// members' beacons change.
void RollCallModel::MatchEntries(const CCObjCalls::DetectionEntries& entries) {
    if (m_nPlacesTable != entries.nTableVersion) {
        m_vecMemberAt.clear();
        m_nPlacesTable = entries.nTableVersion;
    }
    const std::vector<BeaconListEntry>& vecEntries = *entries.pEntries;
    for (size_t i = 0; i < vecEntries.size(); ++i) {
        const uint32_t nPlace = (*entries.pPlaces)[i];
        if (nPlace >= m_vecMemberAt.size()) m_vecMemberAt.resize(nPlace + 1);
        PlaceMember& member = m_vecMemberAt[nPlace];
        if (!member.bLookedUp) {
            auto it = m_mapByBeacon.find(*vecEntries[i].pId);
            member.pClient = it == m_mapByBeacon.end() ? nullptr : it->second;
            member.bLookedUp = true;
        }
        if (member.pClient) m_vecMatches.push_back({member.pClient, vecEntries[i].nDis});
    }
}

void RollCallModel::ParseDetections(const char* pszDetections) {
    Json::Value root;
    if (!JsonUtil::ParseText(pszDetections, root) || !JsonUtil::HasInt(root, "count")) return;
    // A count beyond the members the text holds cannot name more beacons.
    const int nCount = static_cast<int>(
        std::min<long long>(JsonUtil::GetInt(root, "count"), static_cast<long long>(root.size())));
    if (nCount <= 0) return;
    // The detections are the members "0" to "count - 1". JsonCpp keeps members
    // in a sorted tree, so looking each one up would cost a search per
    // detection; one walk over the members puts them in order instead.
    std::vector<const Json::Value*> vecDetections(static_cast<size_t>(nCount), nullptr);
    for (auto it = root.begin(); it != root.end(); ++it) {
        const char* pEnd = nullptr;
        const char* pName = it.memberName(&pEnd);
        const int nIndex = DetectionIndexOf(pName, pEnd, nCount);
        if (nIndex >= 0 && (*it).isObject()) vecDetections[static_cast<size_t>(nIndex)] = &*it;
    }
    for (const Json::Value* pDetection : vecDetections) {
        if (!pDetection) continue;
        RollCallClientData* pClient = GetClientByBLE_id(JsonUtil::GetString(*pDetection, "beacon_id").c_str());
        // A missing distance class is not taken for near.
        if (pClient) m_vecMatches.push_back({pClient, JsonUtil::GetInt(*pDetection, "dis", -1)});
    }
}

void RollCallModel::ApplyDetection(const Match& match, int64_t nNow) {
    RollCallClientData* pClient = match.pClient;
    HearingRules::NoteDetection(*pClient, IsNear(match.nDis), nNow);
    if (IsNear(match.nDis))
        pClient->m_nLastNearTime = nNow;
    else if (IsPastLevel(nNow, pClient->m_nLastNearTime))
        return;  // heard far, and too long after it was last near
    if (pClient->m_bManual || pClient->m_nState != ROLLCALL_STATE_ABSENT) return;
    pClient->m_nState = ROLLCALL_STATE_PRESENT;
    if (!m_bMode) {
        pClient->blin = 0;
        pClient->playWarning = false;
        WarningConfirmation::EndQuiet(*pClient);
    }
    m_bDirty = true;  // drawn at the next refresh
}

// ---------------------------------------------------------------- the refresh

void RollCallModel::ReflashUpdate(float /*fDelta*/) {
    const int64_t nNow = engine::Clock::nowSeconds();
    for (const auto& pClient : m_vecClients) {
        RollCallClientData& client = *pClient;
        if (TimesOut(client, nNow)) {
            client.m_nState = ROLLCALL_STATE_ABSENT;
            client.m_nAbsentSince = nNow;
            m_bDirty = true;
            if (!m_bMode) m_warning.OnTimedOut(client, nNow);
        }
        // After the timeout, so that a confirmation time of 0 warns at once.
        if (!m_bMode && m_warning.ConfirmAt(client, nNow)) m_bDirty = true;
    }
    if (m_bDirty) RedrawNow();
}

bool RollCallModel::TimesOut(const RollCallClientData& client, int64_t nNow) {
    if (client.m_bLocked || client.m_bManual || client.m_nState != ROLLCALL_STATE_PRESENT) return false;
    return IsPastLevel(nNow, client.m_nLastNearTime);
}

void RollCallModel::RedrawNow() {
    m_pOwner->RedrawList();
    m_bDirty = false;
}

// ---------------------------------------------------------------- the warning sound

void RollCallModel::UpdateWarningSound() {
    const bool bAbsentWarns = StartWarningSoundFor(ROLLCALL_STATE_ABSENT);
    if (!bAbsentWarns && IsPlayingMusic()) StopMusic();
    StartWarningSoundFor(ROLLCALL_STATE_PRESENT);
}

bool RollCallModel::StartWarningSoundFor(int nState) {
    bool bWarns = false;
    for (const auto& pClient : m_vecClients) {
        RollCallClientData& client = *pClient;
        // An acknowledged member stays lost, but the teacher has heard of it.
        if (client.m_nState != nState || client.blin <= 0 || m_missing.IsAcknowledged(client)) continue;
        bWarns = true;
        if (!IsPlayingMusic() && client.playWarning) PlayMusic(kWarningSound, true, true, true);
        client.playWarning = false;
    }
    return bWarns;
}

void RollCallModel::AcknowledgeMissing() {
    m_missing.AcknowledgeAll();
    const bool bStillWarns = std::any_of(m_vecClients.begin(), m_vecClients.end(), [this](const auto& pClient) {
        return pClient->m_nState == ROLLCALL_STATE_ABSENT && pClient->blin > 0 && !m_missing.IsAcknowledged(*pClient);
    });
    if (!bStillWarns && IsPlayingMusic()) StopMusic();
}

// ---------------------------------------------------------------- the teacher's changes

void RollCallModel::menuCallbackViewClient(int nClientId) {
    RollCallClientData* pClient = GetClientById(nClientId);
    // Members never placed are not drawn, so there is no cell to tap.
    if (!pClient || pClient->m_nState == ROLLCALL_STATE_NONE) return;
    m_pSelected = pClient;
    SetByHand(pClient, pClient->m_nState == ROLLCALL_STATE_ABSENT ? ROLLCALL_STATE_PRESENT : ROLLCALL_STATE_ABSENT);
}

void RollCallModel::menuCallbackSetOnline() {
    if (m_pSelected) SetByHand(m_pSelected, ROLLCALL_STATE_PRESENT);
}

void RollCallModel::menuCallbackSetOffline() {
    if (m_pSelected) SetByHand(m_pSelected, ROLLCALL_STATE_ABSENT);
}

void RollCallModel::SetByHand(RollCallClientData* pClient, int nState) {
    pClient->m_nState = nState;
    pClient->m_bManual = true;
    // The teacher has dealt with the member: a warning would now be false.
    pClient->blin = 0;
    pClient->playWarning = false;
    WarningConfirmation::EndQuiet(*pClient);
    m_bDirty = true;  // drawn at the next refresh
}

void RollCallModel::menuCallbackReset() {
    for (const auto& pClient : m_vecClients) {
        const bool bKeptByHand = pClient->m_bManual && pClient->m_nState == ROLLCALL_STATE_PRESENT;
        if (!pClient->m_bLocked && !bKeptByHand) pClient->m_nState = ROLLCALL_STATE_ABSENT;
    }
    RedrawNow();
}

void RollCallModel::menuCallbackLock() {
    for (const auto& pClient : m_vecClients)
        if (pClient->m_nState == ROLLCALL_STATE_PRESENT) pClient->m_bLocked = true;
    RedrawNow();
}

// ---------------------------------------------------------------- reading the list

RollCallClientData* RollCallModel::GetClientById(int nId) const {
    auto it = m_mapById.find(nId);
    return it == m_mapById.end() ? nullptr : it->second;
}

RollCallClientData* RollCallModel::GetClientByBLE_id(const char* pszBeaconId) const {
    if (!pszBeaconId) return nullptr;
    LowerInto(pszBeaconId, std::char_traits<char>::length(pszBeaconId), m_strLookup);
    auto it = m_mapByBeacon.find(m_strLookup);
    return it == m_mapByBeacon.end() ? nullptr : it->second;
}

int RollCallModel::GetOnlineCount() const {
    return static_cast<int>(std::count_if(m_vecClients.begin(), m_vecClients.end(), [](const auto& pClient) {
        return pClient->m_nState == ROLLCALL_STATE_PRESENT;
    }));
}

int RollCallModel::GetOfflineCount() const {
    return static_cast<int>(std::count_if(m_vecClients.begin(), m_vecClients.end(), [](const auto& pClient) {
        return pClient->m_nState == ROLLCALL_STATE_ABSENT;
    }));
}

void RollCallModel::GetSubmitIds(std::vector<int>& vecPresent, std::vector<int>& vecOthers) const {
    for (const auto& pClient : m_vecClients)
        (pClient->m_nState == ROLLCALL_STATE_PRESENT ? vecPresent : vecOthers).push_back(pClient->m_nId);
}
