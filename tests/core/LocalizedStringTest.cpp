// String tables: the fixture tests/core/data/StringTC.txt holds the format's
// edge cases; bad input is built in memory.

#include <cstring>
#include <string>
#include <vector>

#include "core/CoreTestSupport.h"

namespace coretest {
namespace {

class LocalizedStringTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Found through the resource lookup, as the application finds it.
        fs::copy_file(std::string(CORE_TEST_DATA) + "/StringTC.txt", m_strDir + "StringTC.txt");
    }
    // The length is passed along with the data, so a zero byte inside the text reaches the parser
    // and is not lost on the way.
    static std::unique_ptr<xnExtstrMini> Parse(const std::string& strText) {
        return xnExtstrMini::ImportFromMemory(strText.data(), strText.size());
    }
};

TEST_F(LocalizedStringTest, TheFixtureGivesEveryRuleItsValue) {
    std::unique_ptr<xnExtstrMini> pTable = xnExtstrMini::Import("StringTC.txt");
    ASSERT_NE(pTable, nullptr);
    const struct {
        const char* pszKey;
        const char* pszValue;
    } kCases[] = {
        {"greeting", "Hello\nWorld"},               // escape inside quotes, marks dropped
        {"twice", "a\n\nb"},                        // two escapes in a row
        {"", "empty key"},                          // a line starting with "="
        {"dup", "first"},                           // the first occurrence wins
        {" spaced ", " both sides "},               // nothing trimmed
        {"quoted", "he said \"hi\""},               // inner marks stay
        {"open", "only the opening mark"},
        {"close", "only the closing mark\""},       // a closing mark alone stays
        {"bare", ""},
        {"multi\nline", "key with a break"},        // escapes apply to keys too
        {"title", "點名"},
        {"a", "lower"},                             // "a=" was too short to count
        {"B", "upper"},
        {"cr", "carriage\r"},                       // a carriage return stays
        {"last", "no final line feed"},
    };
    for (const auto& c : kCases) EXPECT_STREQ(pTable->GetString(c.pszKey), c.pszValue) << c.pszKey;
    // The equal size shows that nothing else got in: the second "dup", the "a=" line that is too
    // short and the comment lines add no entry.
    EXPECT_EQ(pTable->GetMap().size(), std::size(kCases));
    EXPECT_EQ(pTable->GetMap().count(";commented"), 0u);
    EXPECT_EQ(pTable->GetMap().count("; A comment line, and below it the cases every table must get right."), 0u);
}

// The order is that of unsigned bytes: B is 0x42, Z 0x5a, a 0x61, b 0x62, and the accented letter
// starts with 0xc3. Compared as signed characters, 0xc3 would be negative and come first.
TEST_F(LocalizedStringTest, KeysAreOrderedByteWise) {
    std::unique_ptr<xnExtstrMini> pTable = Parse("b=1\nB=2\na=3\n\xc3\xa9=4\nZ=5\n");
    std::vector<std::string> vecKeys;
    for (const auto& entry : pTable->GetMap()) vecKeys.push_back(entry.first);
    EXPECT_EQ(vecKeys, (std::vector<std::string>{"B", "Z", "a", "b", "\xc3\xa9"}));
}

TEST_F(LocalizedStringTest, AnAbsentKeyGivesTheKeyItself) {
    std::unique_ptr<xnExtstrMini> pTable = Parse("k=v\n");
    const char* pszKey = "no_such_key";
    // EXPECT_EQ on two character pointers compares addresses. A miss hands back the caller's own
    // pointer, so the result lives only as long as the key that was passed in.
    EXPECT_EQ(pTable->GetString(pszKey), pszKey);
    // Free empties the table but leaves the object usable, and later lookups miss.
    pTable->Free();
    EXPECT_STREQ(pTable->GetString("k"), "k");
}

TEST_F(LocalizedStringTest, BadInputParsesWhatItCanAndNeverFails) {
    // Where pszValue equals pszKey the lookup is expected to miss. The text with the zero byte
    // needs its explicit length of 14 (4 + 1 + 8 + 1), as a plain C string would end after
    // "k=v\n". In the last case the key is a single quote mark, and the value is an opening mark
    // alone, which is dropped.
    const struct {
        std::string strText;
        size_t nEntries;
        const char* pszKey;
        const char* pszValue;
    } kCases[] = {
        {"bad=\xff\xfe\xc3(\n", 1, "bad", "\xff\xfe\xc3("},         // invalid UTF-8 is kept as bytes
        {"one=line without a line feed", 1, "one", "line without a line feed"},
        {std::string(100000, 'x'), 0, "x", "x"},                    // one long line, no "="
        {std::string("k=v\n\0hidden=1\n", 14), 1, "hidden", "hidden"},  // a zero byte ends the table
        {"\n\n\n", 0, "k", "k"},
        {"", 0, "k", "k"},
        {"\"=\"\n", 1, "\"", ""},
    };
    for (const auto& c : kCases) {
        std::unique_ptr<xnExtstrMini> pTable = Parse(c.strText);
        ASSERT_NE(pTable, nullptr);
        EXPECT_EQ(pTable->GetMap().size(), c.nEntries) << c.pszKey;
        EXPECT_STREQ(pTable->GetString(c.pszKey), c.pszValue);
    }
    // No buffer gives an empty table even with a length of 10, but a file that is not found gives
    // no table at all. Callers of Import have to check for null.
    EXPECT_NE(xnExtstrMini::ImportFromMemory(nullptr, 10), nullptr);
    EXPECT_EQ(xnExtstrMini::Import("missing.txt"), nullptr);
}

TEST_F(LocalizedStringTest, TheCallersBufferStaysAsItWas) {
    // The value has quote marks, which parsing removes, so a parser working in place would change
    // this text.
    std::string strText = "greeting=\"Hello/nWorld\"\n";
    const std::string strCopy = strText;
    Parse(strText);
    EXPECT_EQ(strText, strCopy);
}

TEST_F(LocalizedStringTest, IndexMinusOneLoadsTraditionalChinese) {
    // Unlike GameData::Share, this one does not create an instance. It gives null until Create has
    // run.
    EXPECT_EQ(LocalizedString::Share(), nullptr);
    EXPECT_TRUE(LocalizedString::Create(-1));
    ASSERT_NE(g_pLocalizedString, nullptr);
    EXPECT_EQ(LocalizedString::Share(), g_pLocalizedString);
    // The index -1 is resolved on creation and stored as 2, so nobody sees -1 afterwards.
    EXPECT_EQ(g_pLocalizedString->GetLanguage(), 2);
    EXPECT_STREQ(g_pLocalizedString->GetResourcesPath(), "TC");
    EXPECT_STREQ(g_pLocalizedString->GetString("title"), "點名");
    EXPECT_STREQ(g_pLocalizedString->GetString("error_title"), "error_title");
}

TEST_F(LocalizedStringTest, TheLanguageTableNamesTheFiles) {
    const struct {
        int nIndex;
        // Indexes 2 and 3 share the code TC and therefore one file, yet GetLanguage must still
        // tell them apart.
        const char* pszCode;
    } kCases[] = {{0, "EN"}, {1, "SC"}, {2, "TC"}, {3, "TC"}};
    for (const auto& c : kCases) {
        // For TC this replaces the fixture's copy, which has no "code" entry.
        WriteText(m_strDir + "String" + c.pszCode + ".txt", std::string("code=") + c.pszCode + "\n");
        EXPECT_TRUE(LocalizedString::SetLocalized(c.nIndex)) << c.nIndex;
        EXPECT_STREQ(LocalizedString::Share()->GetString("code"), c.pszCode);
        EXPECT_STREQ(LocalizedString::Share()->GetResourcesPath(), c.pszCode);
        EXPECT_EQ(LocalizedString::Share()->GetLanguage(), c.nIndex);
    }
}

TEST_F(LocalizedStringTest, WithoutATableEveryLookupShowsItsKey) {
    // False reports the missing table only. The instance is still made, and its lookups fall back
    // to the key.
    EXPECT_FALSE(LocalizedString::Create(0));  // there is no StringEN.txt
    ASSERT_NE(LocalizedString::Share(), nullptr);
    EXPECT_FALSE(LocalizedString::Share()->HasTable());
    EXPECT_STREQ(LocalizedString::Share()->GetString("rollcall_title"), "rollcall_title");
    EXPECT_STREQ(LocalizedString::Share()->GetResourcesPath(), "EN");

    EXPECT_FALSE(LocalizedString::Create(7));
    // Index 7 has no entry in the language table, so the path is null here and not an empty
    // string. A missing file alone still gives a path, as "EN" above shows.
    EXPECT_EQ(LocalizedString::Share()->GetResourcesPath(), nullptr);
    EXPECT_STREQ(LocalizedString::Share()->GetString("k"), "k");
}

TEST_F(LocalizedStringTest, CreatingAgainReplacesTheInstance) {
    ASSERT_TRUE(LocalizedString::Create(2, "StringTC.txt"));
    EXPECT_STREQ(LocalizedString::Share()->GetString("dup"), "first");
    WriteText(m_strDir + "other.txt", "dup=other\n");
    // The second argument picks the file and the index picks the resource path, independently of
    // each other: "other.txt" is read, and index 1 still gives "SC".
    ASSERT_TRUE(LocalizedString::Create(1, "other.txt"));
    EXPECT_STREQ(LocalizedString::Share()->GetString("dup"), "other");
    EXPECT_STREQ(LocalizedString::Share()->GetResourcesPath(), "SC");
    LocalizedString::Destroy();
    // The global pointer is cleared along with the instance, so it can be tested for null
    // afterwards.
    EXPECT_EQ(g_pLocalizedString, nullptr);
}

}  // namespace
}  // namespace coretest
