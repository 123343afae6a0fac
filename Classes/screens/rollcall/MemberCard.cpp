/*
 * Turns a member's data and the clock into the texts of the card. TextOf copies the name and puts
 * a fixed text where the remark or the tag id is empty. LastHeardLine and LastHeardChangesAt share
 * one test for a near time of 0, so the line and the moment it runs out agree.
 */
#include "screens/rollcall/MemberCard.h"

#include <cstdio>
#include <limits>

#include "core/LocalizedString.h"
#include "core/Utils.h"
#include "rollcall/HearingRules.h"

namespace {

std::string FormatText(const char* pszFormat, const std::string& strFirst, const std::string& strSecond = "") {
    // A longer result is cut at 1023 bytes, and a null format gives an empty text. The remark does
    // not pass through here, so it stays whole.
    char szText[1024];
    std::snprintf(szText, sizeof szText, pszFormat ? pszFormat : "", strFirst.c_str(), strSecond.c_str());
    return szText;
}

bool HeardNear(const RollCallClientData& client) { return client.m_hearing.m_nLastNear != 0; }

}  // namespace

MemberCardText MemberCard::TextOf(const RollCallClientData& client, int64_t nNow) {
    MemberCardText text;
    text.strName = client.m_strName;
    text.strRemark = client.m_strDesc.empty() ? LocalText("member_card_no_remark") : client.m_strDesc;
    text.strTag = client.m_strBeaconId.empty() ? LocalText("member_card_no_tag")
                                               : FormatText(LocalText("member_card_tag"), client.m_strBeaconId);
    text.strLastHeard = LastHeardLine(client, nNow);
    return text;
}

std::string MemberCard::LastHeardLine(const RollCallClientData& client, int64_t nNow) {
    if (!HeardNear(client)) return LocalText("member_card_never_heard");
    const int64_t nLastNear = client.m_hearing.m_nLastNear;
    return FormatText(LocalText("member_card_heard"), HearingRules::LastHeardText(nNow - nLastNear),
                      GetDateClockStr(nLastNear, false));
}

int64_t MemberCard::LastHeardChangesAt(const RollCallClientData& client, int64_t nNow) {
    // Without a near time the line does not depend on the clock, so it holds until the member is
    // heard.
    if (!HeardNear(client)) return std::numeric_limits<int64_t>::max();
    return HearingRules::LastHeardChangesAt(client.m_hearing.m_nLastNear, nNow);
}
