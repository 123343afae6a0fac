/*
 * Loads a table of key=value lines and answers lookups with C strings. SetLocalized turns a
 * language index into a file name, Create replaces the global instance, and Import passes the
 * file's bytes on to be parsed line by line. A returned text points into the current table or is
 * the caller's own key, so texts from the table end when the instance is replaced or destroyed.
 */
#include "core/LocalizedString.h"

#include <array>
#include <cstring>

#include "core/Utils.h"
#include "engine/fs/FileUtils.h"

LocalizedString* g_pLocalizedString = nullptr;

namespace {

// Index -1 asks for the table start-up always loads.
constexpr int kDefaultLanguage = 2;
// Indexes 2 and 3 share one table, StringTC.txt.
constexpr std::array<const char*, 4> kLanguageCodes = {"EN", "SC", "TC", "TC"};
// Counted in bytes after expansion: "a=" is dropped, while "ab=" is kept with an empty text.
constexpr size_t kShortestLine = 3;

}  // namespace

// ---- xnExtstrMini

std::unique_ptr<xnExtstrMini> xnExtstrMini::Import(const std::string& strFile) {
    std::optional<engine::Bytes> data = engine::FileUtils::instance().getDataFromFile(strFile);
    // Only an unreadable file gives null; an empty one gives a table without entries, which still
    // counts as loaded.
    if (!data) return nullptr;
    return ImportFromMemory(reinterpret_cast<const char*>(data->data()), data->size());
}

std::unique_ptr<xnExtstrMini> xnExtstrMini::ImportFromMemory(const char* pData, size_t nLength) {
    std::unique_ptr<xnExtstrMini> pTable(new xnExtstrMini());
    if (!pData) return pTable;
    // The table is a C text: a zero byte ends it.
    const void* pZero = std::memchr(pData, 0, nLength);
    const std::string strText(pData, pZero ? static_cast<const char*>(pZero) - pData : nLength);
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find('\n', nStart);
        // The last line may lack its line feed.
        if (nEnd == std::string::npos) nEnd = strText.size();
        if (nEnd > nStart) pTable->ParseLine(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return pTable;
}

void xnExtstrMini::ParseLine(const std::string& strRaw) {
    // Expanding after the split keeps a written line break inside its value instead of starting a
    // new entry.
    const std::string strLine = ExpandLineBreaks(strRaw);
    if (strLine.size() < kShortestLine || strLine[0] == ';') return;
    // Only the first sign divides: "a=b=c" gives key "a" and value "b=c".
    const size_t nEquals = strLine.find('=');
    if (nEquals == std::string::npos) return;
    std::string strValue = strLine.substr(nEquals + 1);
    if (!strValue.empty() && strValue.front() == '"') {
        strValue.erase(0, 1);
        // The value can be empty by now, as for a lone quotation mark, and back() needs a
        // character. A closing mark without an opening one stays.
        if (!strValue.empty() && strValue.back() == '"') strValue.pop_back();
    }
    m_map.emplace(strLine.substr(0, nEquals), std::move(strValue));  // the first occurrence stays
}

const char* xnExtstrMini::GetString(const char* pszKey) const {
    if (!pszKey) return "";
    auto it = m_map.find(pszKey);
    return it == m_map.end() ? pszKey : it->second.c_str();
}

// ---- LocalizedString

LocalizedString* LocalizedString::Share() { return g_pLocalizedString; }

const char* LocalizedString::LanguageCode(int nIndex) {
    if (nIndex < 0 || nIndex >= static_cast<int>(kLanguageCodes.size())) return nullptr;
    return kLanguageCodes[static_cast<size_t>(nIndex)];
}

// Only here does -1 mean the default; passed straight to SetLocalized it has no table.
bool LocalizedString::Create(int nIndex) { return SetLocalized(nIndex == -1 ? kDefaultLanguage : nIndex); }

bool LocalizedString::SetLocalized(int nIndex) {
    const char* pszCode = LanguageCode(nIndex);
    // An index without a table still replaces the instance: every lookup then shows its key.
    return Create(nIndex, pszCode ? std::string("String") + pszCode + ".txt" : std::string());
}

bool LocalizedString::Create(int nIndex, const std::string& strFile) {
    // The old table goes before the new file is read, so a failed load leaves an instance that
    // answers with keys, not the previous language.
    Destroy();
    g_pLocalizedString = new LocalizedString();
    g_pLocalizedString->m_nLanguage = nIndex;
    if (!strFile.empty()) g_pLocalizedString->m_pTable = xnExtstrMini::Import(strFile);
    return g_pLocalizedString->m_pTable != nullptr;
}

void LocalizedString::Destroy() {
    delete g_pLocalizedString;
    g_pLocalizedString = nullptr;
}

const char* LocalizedString::GetString(const char* pszKey) const {
    if (!m_pTable) return pszKey ? pszKey : "";
    return m_pTable->GetString(pszKey);
}

// Follows the index asked for, even when its table could not be read.
const char* LocalizedString::GetResourcesPath() const { return LanguageCode(m_nLanguage); }

const char* LocalText(const char* pszKey) {
    const LocalizedString* pStrings = LocalizedString::Share();
    if (pStrings) return pStrings->GetString(pszKey);
    return pszKey ? pszKey : "";
}
