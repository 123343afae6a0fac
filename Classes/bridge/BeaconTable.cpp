#include "bridge/BeaconTable.h"

#include <cctype>

#include "engine/base/Clock.h"
#include "core/JsonUtil.h"

namespace {
constexpr long kOnlineSeconds = 10;
constexpr int kDecayPerSecond = 5;
constexpr int kDecayFloor = -998;  // at or below it a beacon no longer decays
constexpr int kLowestRssi = -200;  // below it the strength is "none"
constexpr int kNoRssi = -999;
}  // namespace

BeaconData::BeaconData() : m_nRssi(kNoRssi), m_nDistance(0), m_nLastUpdate(engine::Clock::nowSeconds()) {}

void BeaconData::SetRssi(int nRssi, long nTime) {
    if (nRssi != 0) m_nRssi = nRssi;
    m_nLastUpdate = nTime;
}

bool BeaconData::CheckOnline(long nNow) {
    if (m_nLastUpdate + kOnlineSeconds > nNow) return true;
    if (m_nRssi >= kDecayFloor) {
        // Single precision, truncated toward zero: the same figure on every
        // platform, whatever its double arithmetic.
        const float fElapsed = static_cast<float>(nNow - m_nLastUpdate);
        int nRssi = static_cast<int>(static_cast<float>(m_nRssi) - kDecayPerSecond * fElapsed);
        m_nRssi = nRssi < kLowestRssi ? kNoRssi : nRssi;
    }
    return false;
}

std::string LowerBeaconId(const std::string& strId) {
    std::string strLower(strId);
    for (char& c : strLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strLower;
}

namespace {

bool NeedsEscaping(const std::string& strText) {
    for (char c : strText) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return true;
    }
    return false;
}

// A JSON string exactly as JsonCpp's compact writer quotes it. Identifiers
// are plain ASCII in practice and are copied; anything else is quoted by
// JsonCpp itself, so escapes can never differ from its output.
void AppendQuoted(std::string& out, const std::string& strText) {
    if (!NeedsEscaping(strText)) {
        out += '"';
        out += strText;
        out += '"';
        return;
    }
    std::string strQuoted = JsonUtil::WriteCompact(Json::Value(strText));
    if (!strQuoted.empty() && strQuoted.back() == '\n') strQuoted.pop_back();
    out += strQuoted;
}

void AppendEntry(std::string& out, unsigned nIndex, const BeaconListEntry& entry) {
    out += '"';
    out += std::to_string(nIndex);
    out += "\":{\"beacon_id\":";
    AppendQuoted(out, *entry.pId);
    out += ",\"dis\":";
    out += std::to_string(entry.nDis);
    out += ",\"rssi\":";
    out += std::to_string(entry.nRssi);
    out += "},";
}

// JsonCpp orders members by their keys' bytes, so the beacon objects come in
// the text order of their indices ("0", "1", "10", "100", "11", ... "2"): a
// preorder walk of the decimal digits.
void AppendEntriesFrom(std::string& out, unsigned nIndex, const std::vector<BeaconListEntry>& vecEntries) {
    AppendEntry(out, nIndex, vecEntries[nIndex]);
    if (nIndex == 0) return;  // "0" has no longer keys after it
    for (unsigned nDigit = 0; nDigit < 10; ++nDigit) {
        const unsigned long long nChild = nIndex * 10ULL + nDigit;
        if (nChild >= vecEntries.size()) return;
        AppendEntriesFrom(out, static_cast<unsigned>(nChild), vecEntries);
    }
}

}  // namespace

std::string WriteBeaconList(const std::vector<BeaconListEntry>& vecEntries) {
    // Written by hand: this runs every second for every beacon heard, and
    // building a Json::Value tree for it costs several times the text itself.
    // The result is byte for byte what JsonUtil::WriteCompact would give.
    std::string out;
    out.reserve(32 + vecEntries.size() * (40 + (vecEntries.empty() ? 0 : vecEntries[0].pId->size())));
    out += '{';
    for (unsigned nRoot = 0; nRoot < 10 && nRoot < vecEntries.size(); ++nRoot) AppendEntriesFrom(out, nRoot, vecEntries);
    out += "\"count\":";
    out += std::to_string(vecEntries.size());
    if (!vecEntries.empty()) {
        out += ",\"nearest_beacon\":";
        AppendQuoted(out, *vecEntries[0].pId);
        out += ",\"nearest_beacon_name\":";
        AppendQuoted(out, *vecEntries[0].pId);
    }
    out += "}\n";
    return out;
}
