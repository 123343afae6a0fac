#include "rollcall/OfflineManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/Clock.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "net/Network.h"

OfflineManager* OfflineManager::s_pInstance = nullptr;
bool OfflineManager::s_bRewriteEveryRecord = false;

namespace {

constexpr const char* kUploadTimeFormat = "%d-%d-%d %d:%d";

std::string RecordKeyOf(int nUser, int nClassId, int64_t nTime) {
    char szKey[96];
    std::snprintf(szKey, sizeof(szKey), "rollcallkey_%d_%d_%lld", nUser, nClassId, static_cast<long long>(nTime));
    return szKey;
}

// Every record key of the user begins with this; the index of one user never
// names another user's record.
std::string RecordPrefixOf(int nUser) { return "rollcallkey_" + std::to_string(nUser) + "_"; }

// Arrays are read up to the first missing or null element.
const Json::Value* ElementBeforeNull(const Json::Value* pArray, unsigned nIndex) {
    const Json::Value* pElement = pArray ? JsonUtil::Element(*pArray, nIndex) : nullptr;
    return (pElement && !pElement->isNull()) ? pElement : nullptr;
}

Json::Value MemberObject(const stOfflineRollCallData& member) {
    Json::Value object(Json::objectValue);
    object["id"] = member.m_nId;
    object["name"] = member.m_strName;
    object["sex"] = member.m_nGender;
    return object;
}

void ReadMembers(const Json::Value* pArray, bool bPresent, stOfflineRollCallDataList& rollCall) {
    for (unsigned i = 0; const Json::Value* pMember = ElementBeforeNull(pArray, i); ++i) {
        auto pData = std::make_unique<stOfflineRollCallData>();
        pData->m_nId = JsonUtil::GetInt(*pMember, "id");
        pData->m_strName = JsonUtil::GetString(*pMember, "name");
        pData->m_nGender = JsonUtil::GetInt(*pMember, "sex");
        pData->m_bPresent = bPresent;
        rollCall.m_vecMembers.push_back(std::move(pData));
    }
}

std::unique_ptr<stRollcallUserInfo> UserInfoOf(const stOfflineRollCallData& member) {
    auto pInfo = std::make_unique<stRollcallUserInfo>();
    pInfo->m_nId = member.m_nId;
    pInfo->m_strName = member.m_strName;
    pInfo->m_nGender = member.m_nGender;
    return pInfo;
}

const std::string& UserName() { return GameData::Share()->m_PlayerInfo.m_strName; }

}  // namespace

// ---------------------------------------------------------------- one roll call

std::string stOfflineRollCallDataList::ToRecordText() const {
    Json::Value record(Json::objectValue);
    record["classid"] = m_nClassId;
    record["date"] = m_strDate;
    record["time"] = m_strTime;
    record["addr"] = m_strAddr;
    Json::Value on(Json::arrayValue);
    Json::Value off(Json::arrayValue);
    for (const auto& pMember : m_vecMembers) (pMember->m_bPresent ? on : off).append(MemberObject(*pMember));
    if (!on.empty()) record["on"] = std::move(on);
    if (!off.empty()) record["off"] = std::move(off);
    return JsonUtil::WriteCompact(record);
}

void stOfflineRollCallDataList::Save() const {
    sqliteDB::Share()->setStringForKey(m_strKey.c_str(), ToRecordText());
}

int64_t stOfflineRollCallDataList::GetUploadTime() const {
    return str2time((m_strDate + " " + m_strTime).c_str(), kUploadTimeFormat);
}

void stOfflineRollCallDataList::SplitIds(std::vector<int>& vecPresent, std::vector<int>& vecAbsent) const {
    for (const auto& pMember : m_vecMembers) (pMember->m_bPresent ? vecPresent : vecAbsent).push_back(pMember->m_nId);
}

int stOfflineRollCallDataList::RomoteSave() const {
    std::vector<int> vecPresent;
    std::vector<int> vecAbsent;
    SplitIds(vecPresent, vecAbsent);
    Network* pNetwork = Network::getInstance();
    if (!pNetwork) return 0;  // nothing sent, so no answer will come
    return pNetwork->PostSubmitTouristChekInOffline(GameData::Share()->m_nAccountUin, m_nClassId,
                                                    std::to_string(GetUploadTime()), m_strAddr, vecPresent,
                                                    vecAbsent);
}

// ---------------------------------------------------------------- the singleton

OfflineManager* OfflineManager::Share() {
    if (!s_pInstance) s_pInstance = new OfflineManager();
    return s_pInstance;
}

OfflineManager* OfflineManager::Create() {
    Destroy();
    s_pInstance = new OfflineManager();
    return s_pInstance;
}

void OfflineManager::Destroy() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

int OfflineManager::CurrentUser() { return GameData::Share()->m_nAccountUin; }

std::string OfflineManager::IndexKeyOf(int nUser) { return int2str(nUser, "%d_offline_data"); }

std::string OfflineManager::GetKey() const { return IndexKeyOf(CurrentUser()); }

std::string OfflineManager::GetKey(int nClassId) const {
    // Two roll calls of one class saved within a second would share a key and
    // the second would overwrite the first; the next free second keeps both.
    const int nUser = CurrentUser();
    int64_t nTime = engine::Clock::nowSeconds();
    while (IsKeyTaken(RecordKeyOf(nUser, nClassId, nTime))) ++nTime;
    return RecordKeyOf(nUser, nClassId, nTime);
}

bool OfflineManager::HoldsKey(const std::string& strKey) const {
    return std::any_of(m_vecList.begin(), m_vecList.end(),
                       [&strKey](const auto& pRollCall) { return pRollCall->m_strKey == strKey; });
}

bool OfflineManager::IsKeyTaken(const std::string& strKey) const {
    // A record the index no longer names is left alone too: it may be the
    // only copy of a roll call whose index entry was lost.
    return HoldsKey(strKey) || !sqliteDB::Share()->getStringForKey(strKey.c_str()).empty();
}

void OfflineManager::EnsureUser() {
    if (!m_bLoaded || m_nListUser != CurrentUser()) Load();
}

// ---------------------------------------------------------------- loading

void OfflineManager::Load() {
    m_vecList.clear();
    m_bLoaded = true;
    m_nListUser = CurrentUser();
    const std::string strIndex = sqliteDB::Share()->getStringForKey(GetKey().c_str());
    Json::Value index;
    if (strIndex.empty() || !JsonUtil::Parse(strIndex, index)) return;
    const std::string strPrefix = RecordPrefixOf(m_nListUser);
    for (unsigned i = 0; const Json::Value* pKey = ElementBeforeNull(&index, i); ++i) {
        const std::string strKey = JsonUtil::AsString(*pKey);
        // A key named twice would be uploaded twice; another user's key is not ours to show.
        if (strKey.compare(0, strPrefix.size(), strPrefix) != 0 || HoldsKey(strKey)) continue;
        LoadData(strKey);
    }
}

void OfflineManager::LoadData(const std::string& strKey) {
    const std::string strRecord = sqliteDB::Share()->getStringForKey(strKey.c_str());
    Json::Value record;
    if (strRecord.empty() || !JsonUtil::Parse(strRecord, record)) return;
    const Json::Value* pDate = JsonUtil::Member(record, "date");
    if (!pDate || pDate->isNull()) return;
    auto pRollCall = std::make_unique<stOfflineRollCallDataList>();
    pRollCall->m_strKey = strKey;
    pRollCall->m_nClassId = JsonUtil::GetInt(record, "classid");
    pRollCall->m_strDate = JsonUtil::AsString(*pDate);
    pRollCall->m_strTime = JsonUtil::GetString(record, "time");
    pRollCall->m_strAddr = JsonUtil::GetString(record, "addr");
    ReadMembers(JsonUtil::Member(record, "on"), true, *pRollCall);
    ReadMembers(JsonUtil::Member(record, "off"), false, *pRollCall);
    // Made afresh, not taken from the store: a record written some other way
    // is rewritten in our form at the next save.
    pRollCall->m_strRecord = pRollCall->ToRecordText();
    m_vecList.push_back(std::move(pRollCall));
}

// ---------------------------------------------------------------- saving

void OfflineManager::WriteAll() const {
    sqliteDB* pDB = sqliteDB::Share();
    Json::Value index(Json::nullValue);  // stays the literal null when nothing waits
    for (const auto& pRollCall : m_vecList) {
        if (s_bRewriteEveryRecord)
            pRollCall->Save();
        else
            pDB->keepStringForKey(pRollCall->m_strKey.c_str(), pRollCall->m_strRecord);
        index.append(pRollCall->m_strKey);
    }
    // An uploaded roll call leaves the store with the index that drops it.
    for (const std::string& strKey : m_vecDropped)
        if (!HoldsKey(strKey)) pDB->removeKey(strKey.c_str());
    pDB->setStringForKey(IndexKeyOf(m_nListUser).c_str(), JsonUtil::WriteCompact(index));
}

bool OfflineManager::Save() {
    // Saving a list never loaded would write an empty index over the stored one.
    if (!m_bLoaded) Load();
    sqliteDB* pDB = sqliteDB::Share();
    if (!pDB->IsOpen()) return false;
    const long nCommitsBefore = pDB->GetCommitCount();
    bool bWritten = false;
    {
        // The records and the index change together or not at all, even when
        // the process dies halfway.
        sqliteDB::Batch batch(pDB);
        WriteAll();
        bWritten = batch.IsGood();
    }
    const bool bCommitted = bWritten && pDB->GetCommitCount() > nCommitsBefore;
    if (bCommitted) m_vecDropped.clear();
    return bCommitted;
}

bool OfflineManager::AddData(int nClassId, const RollCallClientList& vecClients, const std::string& strAddr) {
    EnsureUser();
    auto pRollCall = std::make_unique<stOfflineRollCallDataList>();
    pRollCall->m_strKey = GetKey(nClassId);
    const int64_t nNow = engine::Clock::nowSeconds();
    pRollCall->m_nClassId = nClassId;
    pRollCall->m_strAddr = strAddr;
    pRollCall->m_strDate = GetDateStr(nNow);
    pRollCall->m_strTime = GetDateClockStr1(nNow, false);
    for (const auto& pClient : vecClients) {
        auto pMember = std::make_unique<stOfflineRollCallData>();
        pMember->m_nId = pClient->m_nId;
        pMember->m_strName = pClient->m_strName;
        pMember->m_nGender = pClient->m_nGender;
        pMember->m_bPresent = pClient->m_nState == ROLLCALL_STATE_PRESENT;
        pRollCall->m_vecMembers.push_back(std::move(pMember));
    }
    pRollCall->m_strRecord = pRollCall->ToRecordText();
    m_vecList.push_back(std::move(pRollCall));
    if (Save()) return true;
    // Not stored: the roll call stays with the teacher, who may try again,
    // and a later save must not store this copy beside the next one.
    m_vecList.pop_back();
    return false;
}

// ---------------------------------------------------------------- uploading

bool OfflineManager::RomoteSaveNext() {
    EnsureUser();
    m_strUploading.clear();
    m_nUploadRequest = 0;
    if (m_vecList.empty()) return false;
    m_nUploadRequest = m_vecList.front()->RomoteSave();
    if (m_nUploadRequest == 0) return false;
    m_strUploading = m_vecList.front()->m_strKey;
    return true;
}

bool OfflineManager::FinishSaveFirst() {
    const std::string strUploaded = std::move(m_strUploading);
    m_strUploading.clear();
    m_nUploadRequest = 0;
    EnsureUser();
    // With nothing waiting nothing is dropped, but the index is still saved,
    // so the store says "nothing waiting" once the list is empty.
    if (m_vecList.empty()) return Save();
    // A success with no upload in flight (never sent, or already finished)
    // answers nothing here. After a change of user the first roll call is
    // not the one that went up; the uploaded one stays with its owner and is
    // sent again later, which the server recognises as a repeat.
    if (strUploaded.empty() || m_vecList.front()->m_strKey != strUploaded) return false;
    return DropFirstNow();
}

bool OfflineManager::DropFirst(const std::string& strKey) {
    EnsureUser();
    if (m_vecList.empty() || m_vecList.front()->m_strKey != strKey) return false;
    return DropFirstNow();
}

bool OfflineManager::Drop(const std::string& strKey) {
    EnsureUser();
    const auto it = std::find_if(m_vecList.begin(), m_vecList.end(),
                                 [&](const auto& pRollCall) { return pRollCall->m_strKey == strKey; });
    if (it == m_vecList.end()) return false;
    m_vecDropped.push_back(strKey);
    m_vecList.erase(it);
    return Save();
}

bool OfflineManager::DropFirstNow() {
    // Its record is removed in the same transaction as the index that drops
    // it, so uploaded roll calls do not pile up in the store.
    m_vecDropped.push_back(m_vecList.front()->m_strKey);
    m_vecList.erase(m_vecList.begin());
    return Save();
}

// ---------------------------------------------------------------- the records screen

void OfflineManager::GetClassRollCallStatData(const std::string& strDate, stClassRollCallStatList& out) {
    EnsureUser();
    for (const auto& pRollCall : m_vecList) {
        if (pRollCall->m_strDate != strDate) continue;
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const auto& pStat) { return pStat->m_nClassId == pRollCall->m_nClassId; });
        if (it != out.end()) {
            ++(*it)->m_nCount;
            continue;
        }
        auto pStat = std::make_unique<stClassRollCallStatData>();
        pStat->m_nClassId = pRollCall->m_nClassId;
        pStat->m_strClassName = UserName();
        pStat->m_nCount = 1;
        out.push_back(std::move(pStat));
    }
}

void OfflineManager::GetClassRollCallData(const std::string& strDate, int nClassId, stRollcallDetailList& out) {
    EnsureUser();
    for (const auto& pRollCall : m_vecList) {
        if (pRollCall->m_strDate != strDate || pRollCall->m_nClassId != nClassId) continue;
        auto pDetail = std::make_unique<stRollcallDetailData>();
        pDetail->m_nId = 0;
        pDetail->m_strHandler = UserName();
        pDetail->m_strTime = pRollCall->m_strTime;
        pDetail->m_strLocation = pRollCall->m_strAddr;
        for (const auto& pMember : pRollCall->m_vecMembers)
            (pMember->m_bPresent ? pDetail->m_vecPresent : pDetail->m_vecAbsent).push_back(UserInfoOf(*pMember));
        pDetail->m_strResult =
            std::to_string(pDetail->m_vecPresent.size()) + "/" + std::to_string(pRollCall->m_vecMembers.size());
        out.push_back(std::move(pDetail));
    }
}
