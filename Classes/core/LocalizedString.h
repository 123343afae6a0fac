// Every visible text is looked up by a message key in the string table of the
// current language. xnExtstrMini reads the table format; LocalizedString holds
// the current table and the language it belongs to.
//
// Table format (UTF-8 bytes): lines split at line feeds, empty lines skipped,
// "/n" and backslash-n turned into line feeds, then ";" comments, lines
// shorter than 3 bytes and lines without "=" skipped. The key is everything
// before the first "=", the value everything after, nothing trimmed; one
// leading and then one trailing quotation mark are dropped from the value.
// The first occurrence of a key wins.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// Byte-wise order of keys; transparent, so a lookup by C string copies nothing.
struct char_cmp {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
};

class xnExtstrMini {
public:
    using Map = std::map<std::string, std::string, char_cmp>;

    // The parsed table of a file found through the resource lookup; null when
    // the file cannot be read.
    static std::unique_ptr<xnExtstrMini> Import(const std::string& strFile);
    // Parses a copy of the bytes, up to the first zero byte; never null.
    static std::unique_ptr<xnExtstrMini> ImportFromMemory(const char* pData, size_t nLength);

    // The text of the key, or the key itself when it is absent.
    const char* GetString(const char* pszKey) const;
    void Free() { m_map.clear(); }
    const Map& GetMap() const { return m_map; }

private:
    void ParseLine(const std::string& strLine);

    Map m_map;
};

class LocalizedString {
public:
    static LocalizedString* Share();
    // The table of nIndex (-1 means Traditional Chinese); true when it parsed.
    static bool Create(int nIndex);
    // Replaces the current instance with one for nIndex holding the table of
    // the file; true when the file was read.
    static bool Create(int nIndex, const std::string& strFile);
    static bool SetLocalized(int nIndex);
    static void Destroy();

    // The text of the key; the key itself when it is absent or no table loaded.
    const char* GetString(const char* pszKey) const;
    // "EN", "SC", "TC" or "TC" for indexes 0 to 3; null for any other.
    const char* GetResourcesPath() const;
    int GetLanguage() const { return m_nLanguage; }
    bool HasTable() const { return m_pTable != nullptr; }
    const xnExtstrMini* GetTable() const { return m_pTable.get(); }

    // The language code of an index, null outside the table.
    static const char* LanguageCode(int nIndex);

private:
    LocalizedString() = default;
    LocalizedString(const LocalizedString&) = delete;
    LocalizedString& operator=(const LocalizedString&) = delete;

    int m_nLanguage = -1;
    std::unique_ptr<xnExtstrMini> m_pTable;  // none when the file could not be read
};

extern LocalizedString* g_pLocalizedString;

// The text of the key in the current table: what every screen shows. The key
// itself when it is absent or before any table was loaded.
const char* LocalText(const char* pszKey);
