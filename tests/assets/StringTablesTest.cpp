// The string tables of the three languages (assets/strings), read with the
// application's own parser through the resource lookup: every line is one new
// key, all tables hold the same keys, formats keep their conversion
// specifiers, and every message key the sources under Classes/ hand to a
// screen is in every table, so no screen ever shows a bare key. The tables
// themselves are the list of keys; only the formats are named here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/LocalizedString.h"
#include "engine/fs/FileUtils.h"
#include "support/TestFiles.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

// ---- How message keys reach the screen

// The calls whose literal arguments are message keys. A new call pattern is
// one more line here. Other GetString calls (the configuration, JSON members)
// read settings and replies, not message keys, so only the string table's own
// receivers count.
enum class KeyArguments { First, EveryLiteral };
struct KeyCall {
    const char* pszCallee;  // a regular expression for the callee, up to its "("
    KeyArguments eArguments;
};
const KeyCall kKeyCalls[] = {
    {R"(\bLocalText)", KeyArguments::First},
    {R"((?:\bLocalizedString::Share\(\)|\bg_pLocalizedString)\s*->\s*GetString)", KeyArguments::First},
    {R"(\bShowAlert)", KeyArguments::EveryLiteral},         // the roll-call model's owner: title and message keys
    {R"(\bShowNetworkAlert)", KeyArguments::First},         // the error-handling scene's network alerts
    {R"(\bFormatHearingCount)", KeyArguments::First},       // the roll call's counted texts
    {R"(\bFormatMissingEntry)", KeyArguments::First},       // the missing members' banner
};

// Every format in the tables and the values its callers pass, in their order.
// Every other text must hold no conversion specifier.
const std::map<std::string, std::vector<std::string>> kFormats = {
    {"attendance_record", {"%d", "%d"}},     // members absent, members present
    {"attendance_absent_names", {"%s"}},     // the first absent members' names
    {"attendance_names_more", {"%d"}},       // absent members not named
    {"rollcall_show_level_time", {"%d"}},    // the timeout level in seconds
    {"rollcall_title", {"%s"}},              // the teacher's display name
    {"rollcall_count_title", {"%d"}},        // roll calls of a class on a date
    {"download_desc2", {"%d", "%d"}},        // files done, files in all
    {"rollcall_heard_seconds", {"%d"}},      // how long ago a member was last heard near
    {"rollcall_heard_minutes", {"%d"}},
    {"rollcall_heard_hours", {"%d"}},
    {"rollcall_tag_not_heard", {"%d"}},      // members whose tag was never heard: one
    {"rollcall_tags_not_heard", {"%d"}},     // and more
    {"rollcall_absent_then", {"%d"}},        // absent members, before the tag check's phrase
    {"rollcall_all_present", {"%d"}},        // members, every one present
    {"member_card_tag", {"%s"}},             // the tag's id
    {"member_card_heard", {"%s", "%s"}},     // how long ago the tag was last heard near, at what time
    {"rollcall_missing_seconds", {"%s", "%d"}},  // a lost member's name, how long it has been gone
    {"rollcall_missing_minutes", {"%s", "%d"}},
    {"rollcall_missing_hours", {"%s", "%d"}},
    {"rollcall_missing_more", {"%d"}},       // lost members the banner has no room for
};

struct KeyUse {
    std::string strKey;
    std::string strWhere;  // file:line
};

// A source text with its comments blanked out (line breaks kept, so offsets
// and line numbers stay) and the spans of its string and character literals,
// quotes included.
struct SourceText {
    std::string strCode;
    std::vector<std::pair<size_t, size_t>> vecLiterals;

    // The spans are in source order and never overlap.
    bool InLiteral(size_t nPos) const {
        auto it = std::upper_bound(vecLiterals.begin(), vecLiterals.end(), nPos,
                                   [](size_t n, const auto& span) { return n < span.first; });
        return it != vecLiterals.begin() && nPos < std::prev(it)->second;
    }
};

// The end of the quoted text that starts at nStart, escapes skipped.
size_t EndOfQuoted(const std::string& s, size_t nStart, char cQuote) {
    size_t i = nStart + 1;
    while (i < s.size() && s[i] != cQuote && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
    return std::min(i + 1, s.size());
}

size_t EndOfRawLiteral(const std::string& s, size_t nQuote) {
    const size_t nOpen = s.find('(', nQuote);
    if (nOpen == std::string::npos) return s.size();
    const std::string strClose = ")" + s.substr(nQuote + 1, nOpen - nQuote - 1) + "\"";
    const size_t nClose = s.find(strClose, nOpen);
    return nClose == std::string::npos ? s.size() : nClose + strClose.size();
}

void Blank(std::string& s, size_t nFrom, size_t nTo) {
    for (size_t i = nFrom; i < nTo; ++i)
        if (s[i] != '\n') s[i] = ' ';
}

SourceText Lex(const std::string& strSource) {
    SourceText text{strSource, {}};
    std::string& s = text.strCode;
    size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            const size_t nEnd = std::min(s.find('\n', i), s.size());
            Blank(s, i, nEnd);
            i = nEnd;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t nClose = s.find("*/", i + 2);
            const size_t nEnd = nClose == std::string::npos ? s.size() : nClose + 2;
            Blank(s, i, nEnd);
            i = nEnd;
        } else if (s[i] == '"') {
            const bool bRaw = i > 0 && s[i - 1] == 'R';
            const size_t nEnd = bRaw ? EndOfRawLiteral(s, i) : EndOfQuoted(s, i, '"');
            text.vecLiterals.emplace_back(i, nEnd);
            i = nEnd;
        } else if (s[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1])))) {
            const size_t nEnd = EndOfQuoted(s, i, '\'');  // a character literal; after a digit it separates digits
            text.vecLiterals.emplace_back(i, nEnd);
            i = nEnd;
        } else {
            ++i;
        }
    }
    return text;
}

int LineAt(const std::string& s, size_t nPos) {
    return 1 + static_cast<int>(std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(nPos), '\n'));
}

struct Argument {
    std::string strText;  // trimmed
    size_t nPos;
};

// The arguments of the call whose "(" is at nOpen, split at its own commas.
std::vector<Argument> ArgumentsOf(const SourceText& text, size_t nOpen) {
    const std::string& s = text.strCode;
    std::vector<Argument> vecArgs;
    size_t nStart = nOpen + 1;
    int nDepth = 0;
    for (size_t i = nOpen + 1; i < s.size(); ++i) {
        if (text.InLiteral(i)) continue;
        const char c = s[i];
        if (c == '(' || c == '[' || c == '{') ++nDepth;
        const bool bEnd = (c == ')' || c == ']' || c == '}') && nDepth-- == 0;
        if (bEnd || (c == ',' && nDepth == 0)) {
            const size_t nFirst = s.find_first_not_of(" \t\r\n", nStart);
            const size_t nLast = s.find_last_not_of(" \t\r\n", i - 1);
            if (nFirst != std::string::npos && nFirst < i) vecArgs.push_back({s.substr(nFirst, nLast + 1 - nFirst), nFirst});
            if (bEnd) break;
            nStart = i + 1;
        }
    }
    return vecArgs;
}

// The text of an argument that is one string literal and nothing else.
bool LiteralText(const std::string& strArgument, std::string& strText) {
    static const std::regex kLiteral(R"re("((?:[^"\\\n]|\\.)*)")re");
    std::smatch match;
    if (!std::regex_match(strArgument, match, kLiteral)) return false;
    strText = match[1];
    return true;
}

// Every message key a source text hands to a screen, by the rules of kKeyCalls.
std::vector<KeyUse> KeysUsedIn(const std::string& strSource, const std::string& strFile) {
    const SourceText text = Lex(strSource);
    std::vector<std::pair<size_t, KeyUse>> vecFound;  // kept in source order
    for (const KeyCall& call : kKeyCalls) {
        const std::regex callee(std::string(call.pszCallee) + R"(\s*\()");
        for (std::sregex_iterator it(text.strCode.begin(), text.strCode.end(), callee), end; it != end; ++it) {
            const size_t nPos = static_cast<size_t>(it->position());
            if (text.InLiteral(nPos)) continue;
            std::vector<Argument> vecArgs = ArgumentsOf(text, nPos + static_cast<size_t>(it->length()) - 1);
            if (call.eArguments == KeyArguments::First && vecArgs.size() > 1) vecArgs.resize(1);
            for (const Argument& arg : vecArgs) {
                std::string strKey;
                if (LiteralText(arg.strText, strKey))
                    vecFound.push_back({arg.nPos, {strKey, strFile + ":" + std::to_string(LineAt(text.strCode, arg.nPos))}});
            }
        }
    }
    std::stable_sort(vecFound.begin(), vecFound.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<KeyUse> vecUses;
    for (auto& found : vecFound) vecUses.push_back(std::move(found.second));
    return vecUses;
}

std::vector<KeyUse> KeysUsedUnder(const fs::path& root) {
    std::vector<fs::path> vecFiles;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (entry.is_regular_file() && (path.extension() == ".cpp" || path.extension() == ".h")) vecFiles.push_back(path);
    }
    std::sort(vecFiles.begin(), vecFiles.end());
    std::vector<KeyUse> vecUses;
    for (const fs::path& path : vecFiles) {
        const std::string strName = fs::relative(path, root.parent_path()).string();
        for (KeyUse& use : KeysUsedIn(testfiles::ReadText(path.string()), strName)) vecUses.push_back(std::move(use));
    }
    return vecUses;
}

// ---- Formats

// The conversion specifiers of a text in order; "%%" is a percent sign, and a
// "%" that starts no specifier is kept with its next character so it shows.
std::vector<std::string> SpecifiersOf(const std::string& strText) {
    static const std::regex kSpecifier(R"(%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|j|z|t|L)?[diouxXeEfFgGaAcspn])");
    std::vector<std::string> vecSpecifiers;
    for (size_t i = strText.find('%'); i != std::string::npos; i = strText.find('%', i)) {
        if (strText.compare(i, 2, "%%") == 0) {
            i += 2;
            continue;
        }
        std::smatch match;
        const std::string strRest = strText.substr(i);
        if (std::regex_search(strRest, match, kSpecifier, std::regex_constants::match_continuous)) {
            vecSpecifiers.push_back(match[0]);
            i += static_cast<size_t>(match.length());
        } else {
            vecSpecifiers.push_back(strText.substr(i, 2));
            ++i;
        }
    }
    return vecSpecifiers;
}

std::string Joined(const std::vector<std::string>& vec) {
    std::string strJoined;
    for (const std::string& str : vec) strJoined += (strJoined.empty() ? "" : " ") + str;
    return "[" + strJoined + "]";
}

// ---- The tables

const char* const kStringsDir = QT_PROJECT_DIR "/assets/strings/";

struct Table {
    std::string strFile;  // as the application names it
    std::unique_ptr<xnExtstrMini> pTable;
};

// The tables of English, Simplified and Traditional Chinese, found by the
// names and the lookup the application uses.
class StringTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::instance().setResourceRoot(kStringsDir);
        for (int nIndex = 0; nIndex < 3; ++nIndex) {
            const std::string strFile = std::string("String") + LocalizedString::LanguageCode(nIndex) + ".txt";
            m_vecTables.push_back({strFile, xnExtstrMini::Import(strFile)});
            ASSERT_NE(m_vecTables.back().pTable, nullptr) << strFile << " cannot be read from " << kStringsDir;
        }
    }
    void TearDown() override { engine::FileUtils::instance().reset(); }

    static std::set<std::string> KeysOf(const Table& table) {
        std::set<std::string> setKeys;
        for (const auto& entry : table.pTable->GetMap()) setKeys.insert(entry.first);
        return setKeys;
    }

    std::vector<Table> m_vecTables;
};

// Every line that is neither empty nor a comment must give the parser one key
// it has not seen, written so that nothing around "=" is taken by surprise.
void ExpectEveryLineIsOneNewKey(const std::string& strPath, const std::string& strFile, size_t nParsedKeys) {
    static const std::regex kKeyName("[A-Za-z][A-Za-z0-9_]*");
    const std::string strText = testfiles::ReadText(strPath);
    std::set<std::string> setKeys;
    int nLine = 0;
    for (size_t nStart = 0; nStart < strText.size();) {
        const size_t nEnd = std::min(strText.find('\n', nStart), strText.size());
        const std::string strLine = strText.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        ++nLine;
        if (strLine.empty() || strLine[0] == ';') continue;
        const std::string strWhere = strFile + ":" + std::to_string(nLine) + ": ";
        std::unique_ptr<xnExtstrMini> pLine = xnExtstrMini::ImportFromMemory(strLine.data(), strLine.size());
        if (pLine->GetMap().size() != 1) {
            ADD_FAILURE() << strWhere << "the parser skips this line: " << strLine;
            continue;
        }
        const auto& [strKey, strValue] = *pLine->GetMap().begin();
        EXPECT_TRUE(std::regex_match(strKey, kKeyName)) << strWhere << "the key \"" << strKey << "\" is no plain name";
        EXPECT_FALSE(strValue.empty()) << strWhere << strKey << " has no text";
        const size_t nEquals = strLine.find('=');
        const char cFirst = nEquals + 1 < strLine.size() ? strLine[nEquals + 1] : '\0';
        EXPECT_FALSE(cFirst == ' ' || cFirst == '\t') << strWhere << "a space after \"=\" would be shown";
        EXPECT_EQ(strLine.find_last_not_of(" \t\r"), strLine.size() - 1)
            << strWhere << "spaces or a carriage return at the end would be shown; quote the text if meant";
        EXPECT_TRUE(setKeys.insert(strKey).second) << strWhere << strKey << " is there twice; only the first counts";
    }
    EXPECT_EQ(nParsedKeys, setKeys.size()) << strFile;
}

TEST_F(StringTablesTest, EveryLineOfEveryTableIsOneNewKey) {
    for (const Table& table : m_vecTables) {
        EXPECT_FALSE(table.pTable->GetMap().empty()) << table.strFile;
        ExpectEveryLineIsOneNewKey(kStringsDir + table.strFile, table.strFile, table.pTable->GetMap().size());
    }
}

TEST_F(StringTablesTest, TheThreeLanguagesHoldTheSameKeys) {
    // Traditional Chinese is the table start-up loads.
    const Table& reference = m_vecTables[2];
    const std::set<std::string> setReference = KeysOf(reference);
    for (const Table& table : m_vecTables) {
        const std::set<std::string> setKeys = KeysOf(table);
        for (const std::string& strKey : setReference)
            EXPECT_TRUE(setKeys.count(strKey)) << strKey << " is in " << reference.strFile << " but not in " << table.strFile;
        for (const std::string& strKey : setKeys)
            EXPECT_TRUE(setReference.count(strKey)) << strKey << " is in " << table.strFile << " but not in " << reference.strFile;
    }
}

TEST_F(StringTablesTest, FormatsHoldTheSpecifiersTheirCallersPass) {
    for (const Table& table : m_vecTables) {
        for (const auto& [strKey, vecSpecifiers] : kFormats)
            EXPECT_TRUE(table.pTable->GetMap().count(strKey)) << "the format " << strKey << " is not in " << table.strFile;
        for (const auto& [strKey, strValue] : table.pTable->GetMap()) {
            const auto it = kFormats.find(strKey);
            const std::vector<std::string> vecExpected = it == kFormats.end() ? std::vector<std::string>() : it->second;
            EXPECT_EQ(Joined(SpecifiersOf(strValue)), Joined(vecExpected))
                << table.strFile << ": " << strKey << "=" << strValue
                << (it == kFormats.end() ? " (a new format must be added to this test's formats)" : "");
        }
    }
}

TEST_F(StringTablesTest, EveryKeyTheSourcesShowIsInEveryTable) {
    const std::vector<KeyUse> vecUses = KeysUsedUnder(fs::path(QT_PROJECT_DIR) / "Classes");
    ASSERT_FALSE(vecUses.empty()) << "the sources under Classes/ hand no message key to a screen";
    for (const KeyUse& use : vecUses)
        for (const Table& table : m_vecTables)
            EXPECT_TRUE(table.pTable->GetMap().count(use.strKey))
                << use.strWhere << ": \"" << use.strKey << "\" is not in " << table.strFile << ", so the screen would show the key";
}

// ---- The rules that find the keys, on small sources

std::string Found(const std::string& strSource) {
    std::string strFound;
    for (const KeyUse& use : KeysUsedIn(strSource, "f.cpp"))
        strFound += (strFound.empty() ? "" : " ") + use.strKey + "@" + use.strWhere.substr(use.strWhere.find(':') + 1);
    return strFound;
}

TEST(StringKeyScanTest, FindsTheKeysHandedToTheScreenAndNothingElse) {
    const struct {
        const char* pszSource;
        const char* pszFound;  // key@line, in source order
    } kCases[] = {
        {"label->setString(LocalText(\"near_title\"));", "near_title@1"},
        {"LocalText ( \"a\" ) + LocalText(\"b\")", "a@1 b@1"},
        {"x = LocalizedString::Share()->GetString(\"c\");", "c@1"},
        {"g_pLocalizedString->GetString(\n    \"d\")", "d@2"},
        {"LocalText(bOn ? \"e\" : \"f\")", ""},  // not a literal argument
        {"m_pOwner->ShowAlert(\"error_title\", \"rollcall_load_fail\", 0);", "error_title@1 rollcall_load_fail@1"},
        {"ShowAlert(\"BLE_Title\",\n  BleMessageFor(nCode, \"x\"), 8);", "BLE_Title@1"},
        {"virtual void ShowAlert(const std::string& strTitleKey, const std::string& strMessageKey, int nTag) = 0;", ""},
        {"Configuration::Share()->GetString(\"map_key\"); pConfig->GetString(\"map_secret\");", ""},
        {"JsonUtil::GetString(reply, \"name\"); MyLocalText(\"g\"); ShowAlertLater(\"h\");", ""},
        {"// LocalText(\"in_a_comment\")\n/* ShowAlert(\"t\", \"m\") */ LocalText(\"kept\")", "kept@2"},
        {"Log(\"LocalText(\\\"quoted\\\")\"); auto p = \"//\"; LocalText(\"after_slashes\")", "after_slashes@1"},
        {"char c = '\"'; int n = 1'000; LocalText(\"after_quote_char\")", "after_quote_char@1"},
        {"auto r = R\"x(a \" LocalText(\"raw\") \")x\"; LocalText(\"after_raw\")", "after_raw@1"},
        {"Log(\"ShowAlert(\", \"not_a_call\");", ""},
        {"LocalText(\"i\", \"j\", Other(\"k\"))", "i@1"},
        {"ShowAlert(\"t\", \"odd, (key\", 1)", "t@1 odd, (key@1"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Found(c.pszSource), c.pszFound) << c.pszSource;
}

TEST(StringKeyScanTest, SpecifiersAreReadInOrder) {
    const struct {
        const char* pszText;
        const char* pszSpecifiers;
    } kCases[] = {
        {"Absent: %d, present: %d", "[%d %d]"},
        {"%s 的點名紀錄", "[%s]"},
        {"%02d:%-5.2f %lld", "[%02d %-5.2f %lld]"},
        {"100%% sure", "[]"},
        {"50% off", "[% o]"},  // printf reads a stray percent sign as it can
        {"at 100%", "[%]"},
        {"no format", "[]"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Joined(SpecifiersOf(c.pszText)), c.pszSpecifiers) << c.pszText;
}

}  // namespace
}  // namespace uitest
