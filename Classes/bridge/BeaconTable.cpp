#include "bridge/BeaconTable.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <utility>

#include "engine/base/Clock.h"
#include "core/JsonUtil.h"

namespace {
constexpr long kOnlineSeconds = 10;
constexpr int kDecayPerSecond = 5;
constexpr int kDecayFloor = -998;  // at or below it a beacon no longer decays
constexpr int kLowestRssi = -200;  // below it the strength is "none"
constexpr int kNoRssi = -999;

std::atomic<bool> g_bBeaconForms{true};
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

void SetBeaconFormsEnabled(bool bEnabled) { g_bBeaconForms.store(bEnabled); }

bool BeaconFormsEnabled() { return g_bBeaconForms.load(); }

namespace {

// What JSON does with each byte inside a string, and what lower-casing does.
enum : unsigned char { kQuotedAsIs = 1, kLowerAsIs = 2 };

struct ByteClasses {
    unsigned char aClass[256] = {};
    constexpr ByteClasses() {
        for (int c = 0x20; c < 0x80; ++c) {
            if (c == '"' || c == '\\') continue;
            aClass[c] = kQuotedAsIs;
            if (c < 'A' || c > 'Z') aClass[c] |= kLowerAsIs;
        }
    }
};
constexpr ByteClasses kByteClasses;

bool AllBytesAre(std::string_view text, unsigned char nClasses) {
    for (char c : text)
        if ((kByteClasses.aClass[static_cast<unsigned char>(c)] & nClasses) != nClasses) return false;
    return true;
}

bool IsQuotedAsIs(std::string_view text) { return AllBytesAre(text, kQuotedAsIs); }

}  // namespace

bool IsPlainBeaconId(std::string_view id) { return AllBytesAre(id, kQuotedAsIs | kLowerAsIs); }

// ---------------------------------------------------------------- the summary's entries

BeaconSummary::BeaconSummary(std::shared_ptr<const BeaconIdList> pIds, bool bPlain)
    : m_pIds(std::move(pIds)), m_bPlain(bPlain) {}

// ---------------------------------------------------------------- writing

namespace {

// Both kinds of list, read alike by the writer.
struct EntryList {
    const std::vector<BeaconListEntry>& vecEntries;
    size_t Size() const { return vecEntries.size(); }
    std::string_view IdAt(size_t i) const { return *vecEntries[i].pId; }
    int RssiAt(size_t i) const { return vecEntries[i].nRssi; }
    int DisAt(size_t i) const { return vecEntries[i].nDis; }
    bool IsPlain() const { return false; }  // each identifier is looked at as it is written
};

// A JSON string exactly as JsonCpp's compact writer quotes it. Identifiers
// are plain ASCII in practice and are copied; anything else is quoted by
// JsonCpp itself, so escapes can never differ from its output.
void AppendQuoted(std::string& out, std::string_view text, bool bKnownPlain) {
    if (bKnownPlain || IsQuotedAsIs(text)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    std::string strQuoted = JsonUtil::WriteCompact(Json::Value(std::string(text)));
    if (!strQuoted.empty() && strQuoted.back() == '\n') strQuoted.pop_back();
    out += strQuoted;
}

// Decimal as std::to_string writes it.
template <class Number>
void AppendNumber(std::string& out, Number nValue) {
    char szDigits[24];
    const std::to_chars_result result = std::to_chars(szDigits, szDigits + sizeof(szDigits), nValue);
    out.append(szDigits, static_cast<size_t>(result.ptr - szDigits));
}

template <class List>
void AppendEntry(std::string& out, unsigned nIndex, const List& list) {
    out += '"';
    AppendNumber(out, nIndex);
    out += "\":{\"beacon_id\":";
    AppendQuoted(out, list.IdAt(nIndex), list.IsPlain());
    out += ",\"dis\":";
    AppendNumber(out, list.DisAt(nIndex));
    out += ",\"rssi\":";
    AppendNumber(out, list.RssiAt(nIndex));
    out += "},";
}

// JsonCpp orders members by their keys' bytes, so the beacon objects come in
// the text order of their indices ("0", "1", "10", "100", "11", ... "2"): a
// preorder walk of the decimal digits.
template <class List>
void AppendEntriesFrom(std::string& out, unsigned nIndex, const List& list) {
    AppendEntry(out, nIndex, list);
    if (nIndex == 0) return;  // "0" has no longer keys after it
    for (unsigned nDigit = 0; nDigit < 10; ++nDigit) {
        const unsigned long long nChild = nIndex * 10ULL + nDigit;
        if (nChild >= list.Size()) return;
        AppendEntriesFrom(out, static_cast<unsigned>(nChild), list);
    }
}

template <class List>
std::string WriteList(const List& list) {
    // Written by hand: this runs every second for every beacon heard, and
    // building a Json::Value tree for it costs several times the text itself.
    // The result is byte for byte what JsonUtil::WriteCompact would give.
    const size_t nCount = list.Size();
    std::string out;
    out.reserve(80 + nCount * (48 + (nCount == 0 ? 0 : list.IdAt(0).size())));
    out += '{';
    for (unsigned nRoot = 0; nRoot < 10 && nRoot < nCount; ++nRoot) AppendEntriesFrom(out, nRoot, list);
    out += "\"count\":";
    AppendNumber(out, nCount);
    if (nCount != 0) {
        out += ",\"nearest_beacon\":";
        AppendQuoted(out, list.IdAt(0), list.IsPlain());
        out += ",\"nearest_beacon_name\":";
        AppendQuoted(out, list.IdAt(0), list.IsPlain());
    }
    out += "}\n";
    return out;
}

}  // namespace

std::string WriteBeaconList(const std::vector<BeaconListEntry>& vecEntries) { return WriteList(EntryList{vecEntries}); }

std::string WriteBeaconList(const BeaconSummary& summary) { return WriteList(summary); }
