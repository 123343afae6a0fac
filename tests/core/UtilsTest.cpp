// Numbers, local dates and Base64.

#include <string>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/Utils.h"

namespace coretest {
namespace {

// Zones are set per test; the fixture starts every test in Taipei.
using UtilsTest = CoreTest;

// A null format and an omitted one both mean plain decimal.
TEST_F(UtilsTest, Int2StrFormatsWithTheGivenOrTheDefaultFormat) {
    EXPECT_EQ(int2str(7, nullptr), "7");
    EXPECT_EQ(int2str(7), "7");
    EXPECT_EQ(int2str(-12), "-12");
    EXPECT_EQ(int2str(42, "%d_offline_data"), "42_offline_data");
    EXPECT_EQ(int2str(5, "%03d"), "005");
    const std::string strLong(2000, 'a');
    // The result is limited to 1023 characters, so the 2000 letters before "%d" push the number
    // out altogether. FormatText, tested next, has no such limit.
    EXPECT_EQ(int2str(1, (strLong + "%d").c_str()), std::string(1023, 'a'));
}

TEST_F(UtilsTest, FormatTextTakesAnyLengthAndANullFormatGivesNothing) {
    EXPECT_EQ(FormatText("%s · %d s", "黃柏翰", 40), "黃柏翰 · 40 s");
    const std::string strLong(5000, 'x');
    EXPECT_EQ(FormatText("[%s]", strLong.c_str()), "[" + strLong + "]") << "longer than any fixed buffer";
    EXPECT_EQ(FormatText(nullptr), "");
    EXPECT_EQ(FormatText("%s", ""), "");
}

// The prefix chooses the base: "0x1F" is 16 + 15 = 31 and "017" is 8 + 7 = 15, so a decimal number
// padded with a zero is read as octal. Text without leading digits gives 0, which a caller cannot
// tell from a real "0".
TEST_F(UtilsTest, Str2IntReadsTheLeadingIntegerWithItsBase) {
    const struct {
        const char* pszText;
        int nValue;
    } kCases[] = {{"12", 12},     {"-7", -7},   {"0x1F", 31}, {"017", 15},  {"9 apples", 9},
                  {"apples", 0},  {"", 0},      {"  +3", 3},  {"-0x10", -16}, {"-2147483648", INT32_MIN}};
    for (const auto& c : kCases) EXPECT_EQ(str2int(c.pszText), c.nValue) << c.pszText;
    EXPECT_EQ(str2int(static_cast<const char*>(nullptr)), 0);
}

TEST_F(UtilsTest, Str2TimeReadsLocalTime) {
    const char* kFormat = "%d-%d-%d %d:%d";
    // The format scans no seconds, so they count as 0: the result is 7 seconds before 14:05:07,
    // which is 1457503507.
    EXPECT_EQ(str2time("2016-03-09 14:05", kFormat), 1457503500);  // Taipei, UTC+8
    EXPECT_EQ(str2time("0", kFormat), 0);
    EXPECT_EQ(str2time("0", "%d"), 0);
    EXPECT_EQ(str2time("never", kFormat), 0);
    EXPECT_EQ(str2time(nullptr, kFormat), 0);
    // Fields the format does not scan stay 0: day 0 is the last day of the month before.
    EXPECT_EQ(str2time("2016-03", "%d-%d"), str2time("2016-02-29 00:00", kFormat));
}

// Noon in July is 11:00 UTC and noon in January is 12:00 UTC. If summer time were always taken as
// off, the July result would be 3600 too large.
TEST_F(UtilsTest, Str2TimeLetsTheZoneDecideDaylightSaving) {
    SetTimeZone("Europe/London");
    const char* kFormat = "%d-%d-%d %d:%d";
    EXPECT_EQ(str2time("2016-07-01 12:00", kFormat), 1467370800);  // BST, UTC+1
    EXPECT_EQ(str2time("2016-01-15 12:00", kFormat), 1452859200);  // GMT
}

TEST_F(UtilsTest, DateTextsShowLocalTime) {
    const int64_t nAfternoon = 1457503507;  // 2016-03-09 14:05:07 in Taipei
    const int64_t nMorning = 1457485559;    // 2016-03-09 09:05:59 in Taipei
    EXPECT_EQ(GetDateStr(nAfternoon), "2016-03-09");
    // The flag means different things in the two functions: GetDateClockStr uses it to put the
    // date in front, GetDateClockStr1 to add the seconds. The morning time also shows that a
    // one-digit hour is padded to "09".
    EXPECT_EQ(GetDateClockStr(nAfternoon, true), "2016-03-09 14:05:07");
    EXPECT_EQ(GetDateClockStr(nAfternoon, false), "14:05:07");
    EXPECT_EQ(GetDateClockStr1(nMorning, false), "09:05");
    EXPECT_EQ(GetDateClockStr1(nMorning, true), "09:05:59");
}

TEST_F(UtilsTest, DateTextsFollowDaylightSavingAcrossMidnight) {
    SetTimeZone("Europe/London");
    // 2016-06-30 23:30 UTC is already 1 July in London.
    EXPECT_EQ(GetDateClockStr(1467329400, true), "2016-07-01 00:30:00");
    EXPECT_EQ(GetDateStr(1467329400), "2016-07-01");
    // Summer noon is an hour ahead of UTC, winter noon is not.
    EXPECT_EQ(GetDateClockStr(1467370800, true), "2016-07-01 12:00:00");
    EXPECT_EQ(GetDateClockStr(1452859200, true), "2016-01-15 12:00:00");
}

// The bytes fb ff split into the six-bit groups 62, 63 and 60, the last filled up with two zero
// bits, which gives "-_8" and one "=". The three zero bytes need an explicit length, since a plain
// literal would end at the first of them.
TEST_F(UtilsTest, Base64EncodesWithTheUrlSafeAlphabetAndPadding) {
    const struct {
        std::string strBytes;
        const char* pszText;
    } kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "-_8="},     // 62 and 63
        {"\xff\xff\xfe", "___-"},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& c : kCases) EXPECT_EQ(base64_encode(c.strBytes), c.pszText) << c.pszText;
    // A null pointer gives an empty text even with a length of 3; nothing is read through it.
    EXPECT_EQ(base64_encode(nullptr, 3), "");
}

// Decoding reports no error: it returns the bytes gained before the stop, so "!" and "" look the
// same to the caller. IsBase64Text is the function that tells whole Base64 from other text.
TEST_F(UtilsTest, Base64DecodesBothAlphabetsAndStopsAtTheFirstForeignCharacter) {
    const struct {
        const char* pszText;
        std::string strBytes;
    } kCases[] = {
        {"Zm9vYmFy", "foobar"},
        {"Zg==", "f"},
        {"Zm8", "fo"},              // padding is not needed
        {"-_8=", "\xfb\xff"},        // URL-safe
        {"+/8=", "\xfb\xff"},        // standard
        {"___-", "\xff\xff\xfe"},
        {"////", "\xff\xff\xff"},
        {"Zm9v=Zm9v", "foo"},       // stops at "="
        {"Zm9v.Zm9v", "foo"},       // and at any other character
        {"Zm9v\nZm9v", "foo"},
        {"", ""},
        {"!", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(base64_decode(c.pszText), c.strBytes) << c.pszText;
}

TEST_F(UtilsTest, EveryByteSurvivesTheRoundTrip) {
    std::string strAll;
    for (int i = 0; i < 256; ++i) strAll += static_cast<char>(i);
    // The lengths cover all three remainders by 3, and with them no padding, "==" and "=". Only
    // length 256 includes the byte 255.
    for (size_t nLength : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(255), size_t(256)}) {
        const std::string strBytes = strAll.substr(0, nLength);
        const std::string strText = base64_encode(strBytes);
        EXPECT_EQ(strText.size() % 4, 0u);
        EXPECT_EQ(strText.find_first_of("+/"), std::string::npos);
        EXPECT_EQ(base64_decode(strText), strBytes) << nLength;
    }
}

// "Zg===" has one padding sign too many, and "Zg=a" goes on after its padding. The colon in
// "qtks1:" belongs to neither alphabet, so text with that prefix is never taken for plain Base64.
// Mixing both alphabets is accepted, and so is an empty text.
TEST_F(UtilsTest, IsBase64TextAcceptsOnlyWholeBase64) {
    const struct {
        const char* pszText;
        bool bBase64;
    } kCases[] = {{"Zm9v", true},    {"Zg==", true},     {"-_+/", true},       {"", true},
                  {"Zg===", false},  {"Zg=a", false},    {"qtks1:Zm9v", false}, {"a b", false},
                  {"\xc3\xa9", false}};
    for (const auto& c : kCases) EXPECT_EQ(IsBase64Text(c.pszText), c.bBase64) << c.pszText;
}

// Either slash followed by "n" becomes a line feed. In "//n" the first slash has no "n" after it
// and stays, while the second is replaced; a slash at the very end also stays.
TEST_F(UtilsTest, LineBreakEscapesBecomeLineFeeds) {
    const struct {
        const char* pszText;
        const char* pszExpanded;
    } kCases[] = {{"a/nb", "a\nb"},   {"a\\nb", "a\nb"}, {"/n\\n", "\n\n"}, {"//n", "/\n"},
                  {"a/", "a/"},       {"n/", "n/"},      {"/x", "/x"},      {"", ""}};
    for (const auto& c : kCases) EXPECT_EQ(ExpandLineBreaks(c.pszText), c.pszExpanded) << c.pszText;
}

}  // namespace
}  // namespace coretest
