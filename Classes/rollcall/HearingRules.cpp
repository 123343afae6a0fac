/*
 * Turns a member's hearing record into what the screen shows. NoteDetection writes the record;
 * ShowsLastHeard and IsNotHeard read it. LastHeardText and LastHeardChangesAt must split time at
 * the same limits, or a refresh comes too early or too late.
 */
#include "rollcall/HearingRules.h"

#include <algorithm>
#include <cstdio>

#include "core/LocalizedString.h"

namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 60 * kMinute;

std::string FormatHearingCount(const char* pszKey, int64_t nCount) {
    char szText[256];
    // The localized text is itself the format, so it must take exactly one int; results over 255
    // bytes are cut.
    std::snprintf(szText, sizeof szText, LocalText(pszKey), static_cast<int>(nCount));
    return szText;
}

}  // namespace

void HearingRules::NoteDetection(RollCallClientData& client, bool bNear, int64_t nNow) {
    client.m_hearing.m_bHeard = true;
    // A detection that is not near leaves the time alone, so 0 keeps meaning never heard near.
    if (bNear) client.m_hearing.m_nLastNear = nNow;
}

bool HearingRules::ShowsLastHeard(const RollCallClientData& client) {
    return client.m_nState == ROLLCALL_STATE_ABSENT && client.m_hearing.m_nLastNear != 0;
}

std::string HearingRules::LastHeardText(int64_t nSecondsAgo) {
    const int64_t nAgo = std::max<int64_t>(nSecondsAgo, 0);
    if (nAgo < kMinute) return FormatHearingCount("rollcall_heard_seconds", nAgo);
    if (nAgo < kHour) return FormatHearingCount("rollcall_heard_minutes", nAgo / kMinute);
    return FormatHearingCount("rollcall_heard_hours", nAgo / kHour);
}

int64_t HearingRules::LastHeardChangesAt(int64_t nLastNear, int64_t nNow) {
    const int64_t nAgo = nNow - nLastNear;
    if (nAgo < 0) return nLastNear + 1;  // "0 s" until a second after the time
    if (nAgo < kMinute) return nNow + 1;
    const int64_t nUnit = nAgo < kHour ? kMinute : kHour;
    // Heard at 1000, now 1150: 150 / 60 gives 2, so the text changes at 1000 + 3 * 60 = 1180.
    return nLastNear + (nAgo / nUnit + 1) * nUnit;
}

bool HearingRules::IsNotHeard(const RollCallClientData& client) {
    const bool bDrawn = client.m_nState == ROLLCALL_STATE_PRESENT || client.m_nState == ROLLCALL_STATE_ABSENT;
    return bDrawn && !client.m_hearing.m_bHeard;
}

int HearingRules::CountNotHeard(const RollCallClientList& vecClients) {
    return static_cast<int>(std::count_if(vecClients.begin(), vecClients.end(),
                                          [](const auto& pClient) { return IsNotHeard(*pClient); }));
}

std::string HearingRules::NotHeardText(int nCount) {
    // Zero takes the plural text too.
    return nCount == 1 ? FormatHearingCount("rollcall_tag_not_heard", nCount)
                       : FormatHearingCount("rollcall_tags_not_heard", nCount);
}
