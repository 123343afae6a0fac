/*
 * Reads the server's attendance replies into lists, joins them with what the offline store holds,
 * and moves the screen between class counts, roll calls and members. A load empties its list,
 * shows the loading page and sends a request. The matching reply method then parses the text,
 * caches it, fills the list and calls Show, which has the owner draw. Roll calls can be loaded
 * only once a class has been chosen from the counts. The member grid is laid out by plain
 * arithmetic on the window width and the two list sizes.
 */
#include "screens/records/RecordModel.h"

#include <json/json.h>

#include <cmath>
#include <memory>

#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "net/CacheKeys.h"
#include "net/Network.h"
#include "widgets/MemberGrid.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// A reply text read as JSON: which kind of answer it is, and its value.
RecordReply ParseReply(const char* pszReply, Json::Value& value) {
    // Null and empty text part ways here: null means no answer came, while an empty text goes on
    // to the parser and ends as RECORD_REPLY_NOT_JSON.
    if (!pszReply) return RECORD_REPLY_NONE;
    if (!JsonUtil::ParseText(pszReply, value)) return RECORD_REPLY_NOT_JSON;
    return value.isArray() ? RECORD_REPLY_LIST : RECORD_REPLY_NOT_ARRAY;
}

// The elements of a list up to its first missing or null one.
template <class F>
void ForEachUntilNull(const Json::Value* pList, F each) {
    if (!pList) return;
    // The loop has no bound of its own; it ends because Element gives null past the last index. A
    // list [a, null, b] yields a alone.
    for (unsigned i = 0;; ++i) {
        const Json::Value* pElement = JsonUtil::Element(*pList, i);
        if (!pElement || pElement->isNull()) return;
        each(*pElement);
    }
}

int IntOfText(const Json::Value& object, const char* pszKey) { return str2int(JsonUtil::GetString(object, pszKey)); }

void ReadMembers(const Json::Value* pList, std::vector<std::unique_ptr<stRollcallUserInfo>>& out) {
    ForEachUntilNull(pList, [&](const Json::Value& member) {
        // Each member has its own allocation, so its address holds while the vector grows; the
        // member grid keeps such addresses as user data.
        auto pInfo = std::make_unique<stRollcallUserInfo>();
        pInfo->m_nId = IntOfText(member, "student_id");
        pInfo->m_strName = JsonUtil::GetString(member, "student_name");
        pInfo->m_nGender = IntOfText(member, "gender");
        out.push_back(std::move(pInfo));
    });
}

std::unique_ptr<stRollcallDetailData> ReadRollCall(const Json::Value& rollCall) {
    auto pDetail = std::make_unique<stRollcallDetailData>();
    pDetail->m_nId = 1;
    // A missing or mistyped "checkin_info" reads as an object without members.
    const Json::Value* pInfo = JsonUtil::ObjectMember(rollCall, "checkin_info");
    const Json::Value info = pInfo ? *pInfo : Json::Value(Json::objectValue);
    pDetail->m_strHandler = JsonUtil::GetString(info, "checkin_handler");
    pDetail->m_strTime = JsonUtil::GetString(info, "checkin_time");
    pDetail->m_strResult = JsonUtil::GetString(info, "checkin_result");
    pDetail->m_strLocation = JsonUtil::GetString(info, "location");
    // Without a "student_info" object both member lists stay empty, yet the roll call is still
    // returned and listed.
    if (const Json::Value* pMembers = JsonUtil::ObjectMember(rollCall, "student_info")) {
        ReadMembers(JsonUtil::ArrayMember(*pMembers, "attend"), pDetail->m_vecPresent);
        ReadMembers(JsonUtil::ArrayMember(*pMembers, "notattend"), pDetail->m_vecAbsent);
    }
    return pDetail;
}

// Keeps the raw reply text, not the parsed records. Both callers have turned a null reply away
// before they get here.
void CacheReply(const std::string& strKey, const char* pszReply) {
    sqliteDB::Share()->setStringForKey(strKey.c_str(), pszReply);
}

}  // namespace

// ---------------------------------------------------------------- dates

std::vector<std::string> RecordDates(int64_t nNow) {
    std::vector<std::string> vecDates;
    // The product is 64 bits wide because kSecondsPerDay is. The last entry, i = 29, lies 2505600
    // seconds before nNow.
    for (int i = 0; i < kRecordDays; ++i) vecDates.push_back(GetDateStr(nNow - i * kSecondsPerDay));
    return vecDates;
}

// ---------------------------------------------------------------- replies

RecordReply ReadClassCounts(const char* pszReply, stClassRollCallStatList& out) {
    Json::Value reply;
    const RecordReply eReply = ParseReply(pszReply, reply);
    if (eReply != RECORD_REPLY_LIST) return eReply;
    // An empty array appends nothing but still counts as RECORD_REPLY_LIST, so the caller draws an
    // empty view instead of raising an alert.
    ForEachUntilNull(&reply, [&](const Json::Value& entry) {
        auto pStat = std::make_unique<stClassRollCallStatData>();
        pStat->m_nClassId = IntOfText(entry, "class_id");
        pStat->m_strClassName = JsonUtil::GetString(entry, "class_name");
        pStat->m_nCount = IntOfText(entry, "count");
        out.push_back(std::move(pStat));
    });
    return eReply;
}

RecordReply ReadRollCalls(const char* pszReply, stRollcallDetailList& out) {
    Json::Value reply;
    const RecordReply eReply = ParseReply(pszReply, reply);
    if (eReply != RECORD_REPLY_LIST) return eReply;
    ForEachUntilNull(&reply, [&](const Json::Value& rollCall) { out.push_back(ReadRollCall(rollCall)); });
    return eReply;
}

// Only the two unreadable kinds have a message. OnCountsReply deals with the other two before it
// asks, so it never passes null to ShowAlert.
const char* CountsMessageKey(RecordReply eReply) {
    switch (eReply) {
        case RECORD_REPLY_NOT_JSON: return "offline_desc";
        case RECORD_REPLY_NOT_ARRAY: return "offline_desc2";
        case RECORD_REPLY_NONE:
        case RECORD_REPLY_LIST: break;
    }
    return nullptr;
}

// ---------------------------------------------------------------- texts

std::string RecordTitleText(const char* pszFormat, const std::string& strName) {
    return FormatText(pszFormat, strName.c_str());
}

std::string RecordCountText(const char* pszFormat, int nCount) { return FormatText(pszFormat, nCount); }

// ---------------------------------------------------------------- member grid

namespace {

// Where the records' grid takes y after a list of nCells from fStartY: below
// its last row, a part row counted whole, then 40 back up for what follows.
float BelowList(float fStartY, size_t nCells) {
    // y falls as the list grows, so the drops are subtracted. Five cells at four to a row count as
    // two rows: fStartY less the first-row drop, less two row pitches, plus 40.
    return fStartY - membergrid::kFirstRowDrop - membergrid::kRowPitch * static_cast<float>(membergrid::Rows(nCells)) +
           40;
}

}  // namespace

MemberGridLayout LayOutMemberGrid(float fWindowWidth, size_t nAbsent, size_t nPresent) {
    MemberGridLayout layout;
    const float fPitch = membergrid::ColumnPitch(fWindowWidth);
    // Half a pitch is the middle of the first column, and 10 more moves the grid to the right.
    // Truncation drops the fraction of the half: a pitch of 155 gives 77 + 10 = 87.
    const float fFirstX = std::trunc(fPitch / 2) + 10;
    layout.m_fAbsentHeaderY = -30;
    const float fAbsentStart = -40;
    membergrid::PlaceCells(nAbsent, fPitch, fFirstX, fAbsentStart, layout.m_vecAbsent);
    layout.m_fPresentHeaderY = BelowList(fAbsentStart, nAbsent);
    const float fPresentStart = layout.m_fPresentHeaderY - 10;
    membergrid::PlaceCells(nPresent, fPitch, fFirstX, fPresentStart, layout.m_vecPresent);
    // y counts down from 0, so the height is the y of the grid's end with its sign turned.
    // UpdateClientData lifts the grid by this amount.
    layout.m_fHeight = -BelowList(fPresentStart, nPresent);
    return layout;
}

// ---------------------------------------------------------------- the model

void RecordModel::Show(int32_t nView) {
    // Stored before the drawing starts, so GetView already names the view the owner is asked to
    // draw.
    m_nView = nView;
    m_pOwner->DrawView(nView);
}

void RecordModel::ReleaseCounts() {
    // Reset together with the list, because the pointer leads to an element that clear destroys.
    m_pChosenClass = nullptr;
    m_vecCounts.clear();
}

void RecordModel::ReleaseRollCalls() {
    m_pChosenRollCall = nullptr;
    m_vecRollCalls.clear();
}

void RecordModel::LoadCounts() {
    ReleaseCounts();
    // Comes before the request: an offline answer can arrive inside the call, and its HideLoading
    // must find the page already shown.
    m_pOwner->ShowLoading();
    const PlayerInfo& player = GameData::Share()->m_PlayerInfo;
    if (Network* pNetwork = Network::getInstance())
        pNetwork->PostGetTouristCheckInList(m_strDate, player.m_nSchoolID, GameData::Share()->m_nAccountUin);
}

void RecordModel::OnCountsReply(const char* pszReply) {
    stClassRollCallStatList vecCounts;
    const RecordReply eReply = ReadClassCounts(pszReply, vecCounts);
    if (eReply == RECORD_REPLY_NONE) return;
    if (eReply == RECORD_REPLY_LIST) {
        // Filed under the date as it stands now, for the offline answers.
        CacheReply(
            GetTouristCheckInListKey(m_strDate.c_str(), int2str(GameData::Share()->m_PlayerInfo.m_nSchoolID).c_str(),
                                     int2str(GameData::Share()->m_nAccountUin).c_str()),
            pszReply);
        // Appends, so the list has to be empty at this point; LoadCounts emptied it before asking.
        for (auto& pStat : vecCounts) m_vecCounts.push_back(std::move(pStat));
        // Runs once the server's counts are in the list and before Show, so the drawing includes
        // what the offline store contributes.
        OfflineManager::Share()->GetClassRollCallStatData(m_strDate, m_vecCounts);
        Show(RECORD_VIEW_CLASSES);
    } else {
        m_pOwner->ShowAlert(CountsMessageKey(eReply));
    }
    m_pOwner->HideLoading();
}

void RecordModel::ChangeDate(const std::string& strDate) {
    // Set first, since the request and later the cache key are both built from m_strDate.
    m_strDate = strDate;
    LoadCounts();
}

bool RecordModel::ChooseClass(int nIndex) {
    // With three counts the indexes 0 to 2 pass; -1 and 3 are refused and the earlier choice
    // stays.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecCounts.size()) return false;
    m_pChosenClass = m_vecCounts[static_cast<size_t>(nIndex)].get();
    LoadRollCalls();
    return true;
}

void RecordModel::LoadRollCalls() {
    ReleaseRollCalls();
    if (!m_pChosenClass) return;
    const int nClassId = m_pChosenClass->m_nClassId;
    // Taken before the request goes out, because an answer from the cache appends the server's
    // roll calls within that call and they belong behind these.
    OfflineManager::Share()->GetClassRollCallData(m_strDate, nClassId, m_vecRollCalls);
    m_pOwner->ShowLoading();
    if (Network* pNetwork = Network::getInstance()) pNetwork->PostGetTouristCheckInDetail(m_strDate, nClassId);
}

void RecordModel::OnRollCallsReply(const char* pszReply) {
    // With no class chosen (its counts were released since) the reply
    // belongs to nothing the screen holds.
    if (!pszReply || !m_pChosenClass) return;
    stRollcallDetailList vecServer;
    if (ReadRollCalls(pszReply, vecServer) != RECORD_REPLY_LIST) {
        // Both unreadable kinds share one message here. Show is not called, so the view that was
        // up stays.
        m_pOwner->ShowAlert("offline_desc");
        m_pOwner->HideLoading();
        return;
    }
    CacheReply(GetTouristCheckInDetailKey(m_strDate.c_str(), int2str(m_pChosenClass->m_nClassId).c_str()), pszReply);
    // The waiting roll calls, taken when the load began, stay in front.
    for (auto& pDetail : vecServer) m_vecRollCalls.push_back(std::move(pDetail));
    Show(RECORD_VIEW_ROLLCALLS);
    m_pOwner->HideLoading();
}

bool RecordModel::ChooseRollCall(int nIndex) {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecRollCalls.size()) return false;
    // Set before Show, since the member view is built from the chosen roll call and is not drawn
    // without one.
    m_pChosenRollCall = m_vecRollCalls[static_cast<size_t>(nIndex)].get();
    Show(RECORD_VIEW_MEMBERS);
    return true;
}

void RecordModel::GoBack() {
    switch (m_nView) {
        case RECORD_VIEW_MEMBERS: return Show(RECORD_VIEW_ROLLCALLS);
        case RECORD_VIEW_ROLLCALLS: return Show(RECORD_VIEW_CLASSES);
        default: return m_pOwner->CloseScreen();
    }
}
