#include "rollcall/MissingMembers.h"

#include <algorithm>
#include <cstdio>

#include "core/LocalizedString.h"

namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 60 * kMinute;
constexpr const char* kEllipsis = "…";

// A character of one byte (Latin letters, digits) takes about half the width
// of one of several (Chinese), so names are measured in half widths.
size_t HalfWidths(unsigned char cLead) { return cLead < 0x80 ? 1 : 2; }

// As much of the name as nWidth half widths hold, and an ellipsis when that
// is not all; always cut between two UTF-8 characters.
std::string CutName(const std::string& strName, size_t nWidth) {
    size_t nUsed = 0;
    for (size_t i = 0; i < strName.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(strName[i]);
        if ((c & 0xC0) == 0x80) continue;  // inside a character
        nUsed += HalfWidths(c);
        if (nUsed > nWidth) return strName.substr(0, i) + kEllipsis;
    }
    return strName;
}

std::string FormatMissingEntry(const char* pszKey, const std::string& strName, int64_t nCount) {
    char szText[512];
    std::snprintf(szText, sizeof szText, LocalText(pszKey), strName.c_str(), static_cast<int>(nCount));
    return szText;
}

}  // namespace

bool MissingMembers::IsWarning(const RollCallClientData& client) {
    return client.m_nState == ROLLCALL_STATE_ABSENT && client.blin > 0;
}

void MissingMembers::Update(const RollCallClientList& vecClients, int64_t nNow) {
    m_vecMissing.clear();
    std::unordered_map<int32_t, int64_t> mapStillLost;
    for (const auto& pClient : vecClients) {
        if (!IsWarning(*pClient)) continue;
        const bool bAcknowledged = IsAcknowledged(*pClient);
        if (bAcknowledged) mapStillLost.emplace(pClient->m_nId, pClient->m_nAbsentSince);
        m_vecMissing.push_back({pClient->m_nId, pClient->m_strName, pClient->m_nAbsentSince,
                                std::max<int64_t>(nNow - pClient->m_nAbsentSince, 0), bAcknowledged});
    }
    m_mapAcknowledged.swap(mapStillLost);
    // Gone longest is gone for most seconds; equal times keep the list's order.
    std::stable_sort(m_vecMissing.begin(), m_vecMissing.end(), [](const Missing& a, const Missing& b) {
        if (a.bAcknowledged != b.bAcknowledged) return !a.bAcknowledged;
        return a.nGoneFor > b.nGoneFor;
    });
}

bool MissingMembers::HasUnacknowledged() const {
    return std::any_of(m_vecMissing.begin(), m_vecMissing.end(),
                       [](const Missing& missing) { return !missing.bAcknowledged; });
}

void MissingMembers::AcknowledgeAll() {
    for (Missing& missing : m_vecMissing) {
        missing.bAcknowledged = true;
        m_mapAcknowledged[missing.nId] = missing.nAbsentSince;
    }
}

bool MissingMembers::IsAcknowledged(const RollCallClientData& client) const {
    if (!IsWarning(client)) return false;
    auto it = m_mapAcknowledged.find(client.m_nId);
    return it != m_mapAcknowledged.end() && it->second == client.m_nAbsentSince;
}

std::string MissingMembers::EntryText(const Missing& missing) {
    const std::string strName = CutName(missing.strName, kNameHalfWidths);
    if (missing.nGoneFor < kMinute) return FormatMissingEntry("rollcall_missing_seconds", strName, missing.nGoneFor);
    if (missing.nGoneFor < kHour) return FormatMissingEntry("rollcall_missing_minutes", strName, missing.nGoneFor / kMinute);
    return FormatMissingEntry("rollcall_missing_hours", strName, missing.nGoneFor / kHour);
}

std::string MissingMembers::MoreText(size_t nMore) {
    char szText[64];
    std::snprintf(szText, sizeof szText, LocalText("rollcall_missing_more"), static_cast<int>(nMore));
    return szText;
}

size_t MissingMembers::CountShown(const std::vector<float>& vecWidths, size_t nAll, float fSpace, float fGap,
                                  const std::function<float(size_t)>& fMoreWidth) {
    const size_t nMeasured = std::min(nAll, vecWidths.size());
    float fUsed = 0;
    size_t nShown = 0;
    for (; nShown < nMeasured; ++nShown) {
        const float fWith = fUsed + (nShown ? fGap : 0) + vecWidths[nShown];
        const size_t nLeft = nAll - nShown - 1;
        // Room for this one, and for the "+N" of the rest unless none is left.
        const float fNeeded = nLeft ? fWith + fGap + fMoreWidth(nLeft) : fWith;
        if (nShown > 0 && fNeeded > fSpace) break;
        fUsed = fWith;
    }
    return nShown;
}
