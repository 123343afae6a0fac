/*
 * Decides whether a roll call waiting on the device is already among the server's, and words the
 * question for the teacher. FindServerCopy reads the reply and tests its records with
 * IsServerCopy, which compares minute, location and sorted member ids. Class and date are not
 * compared, so the reply must already be limited to those of the waiting roll call.
 */
#include "screens/menu/ServerCopyCheck.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "screens/records/RecordModel.h"

namespace {

std::vector<int> SortedIds(const std::vector<std::unique_ptr<stRollcallUserInfo>>& vecMembers) {
    std::vector<int> vecIds;
    for (const auto& pMember : vecMembers) vecIds.push_back(pMember->m_nId);
    std::sort(vecIds.begin(), vecIds.end());
    return vecIds;
}

// Order does not tell two roll calls apart; who was there does.
void SortedIdsOf(const stOfflineRollCallDataList& rollCall, std::vector<int>& vecPresent, std::vector<int>& vecAbsent) {
    rollCall.SplitIds(vecPresent, vecAbsent);
    std::sort(vecPresent.begin(), vecPresent.end());
    std::sort(vecAbsent.begin(), vecAbsent.end());
}

}  // namespace

// Minutes since midnight, or -1 without a valid clock time: "08:05:30" gives 8 * 60 + 5 = 485, the
// seconds being ignored.
int MinuteOfDay(const std::string& strTime) {
    // A date in front of the time is skipped.
    const size_t nSpace = strTime.rfind(' ');
    const std::string strClock = nSpace == std::string::npos ? strTime : strTime.substr(nSpace + 1);
    int nHour = -1;
    int nMinute = -1;
    if (std::sscanf(strClock.c_str(), "%d:%d", &nHour, &nMinute) != 2) return -1;
    if (nHour < 0 || nHour > 23 || nMinute < 0 || nMinute > 59) return -1;
    return nHour * 60 + nMinute;
}

bool IsServerCopy(const stOfflineRollCallDataList& rollCall, const stRollcallDetailData& record) {
    const int nMinute = MinuteOfDay(rollCall.m_strTime);
    // An unreadable time must fail here, as two of them would both be -1 and count as equal.
    if (nMinute < 0 || MinuteOfDay(record.m_strTime) != nMinute) return false;
    if (record.m_strLocation != rollCall.m_strAddr) return false;
    std::vector<int> vecPresent;
    std::vector<int> vecAbsent;
    SortedIdsOf(rollCall, vecPresent, vecAbsent);
    return SortedIds(record.m_vecPresent) == vecPresent && SortedIds(record.m_vecAbsent) == vecAbsent;
}

ServerCopy FindServerCopy(const stOfflineRollCallDataList& rollCall, const char* pszReply) {
    stRollcallDetailList records;
    // A reply that is no list proves nothing, so it is unknown and not none.
    if (ReadRollCalls(pszReply, records) != RECORD_REPLY_LIST) return SERVER_COPY_UNKNOWN;
    const bool bFound = std::any_of(records.begin(), records.end(),
                                    [&](const auto& pRecord) { return IsServerCopy(rollCall, *pRecord); });
    return bFound ? SERVER_COPY_FOUND : SERVER_COPY_NONE;
}

// With 18 of 20 members present the count reads "18/20"; a null question counts as empty text.
std::string SameRollCallQuestion(const char* pszQuestion, const stOfflineRollCallDataList& rollCall) {
    std::vector<int> vecPresent;
    std::vector<int> vecAbsent;
    rollCall.SplitIds(vecPresent, vecAbsent);
    // The location on a line of its own: it is the longest part and may wrap.
    return std::string(pszQuestion ? pszQuestion : "") + "\n\n" + rollCall.m_strDate + " " + rollCall.m_strTime +
           "  " + std::to_string(vecPresent.size()) + "/" + std::to_string(rollCall.m_vecMembers.size()) + "\n" +
           rollCall.m_strAddr;
}
