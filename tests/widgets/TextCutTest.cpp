// Cutting a text to a height, with a stand-in for the drawn text: five
// characters a line, ten points a line, line breaks kept.
#include <gtest/gtest.h>

#include <string>

#include "widgets/TextCut.h"

namespace {

size_t Characters(const std::string& strText) {
    size_t n = 0;
    for (unsigned char c : strText) n += (c & 0xC0) != 0x80;
    return n;
}

// Lines of five characters, each "\n" starting a new one.
float FiveALine(const std::string& strText) {
    size_t nLines = 0, nStart = 0;
    while (true) {
        const size_t nBreak = strText.find('\n', nStart);
        const std::string strLine = strText.substr(nStart, nBreak == std::string::npos ? std::string::npos : nBreak - nStart);
        nLines += Characters(strLine) == 0 ? 1 : (Characters(strLine) + 4) / 5;
        if (nBreak == std::string::npos) break;
        nStart = nBreak + 1;
    }
    return 10.0f * static_cast<float>(nLines);
}

TEST(TextCutTest, ATextThatWouldRunPastItsRoomEndsInAnEllipsisWithinIt) {
    struct Case {
        const char* pszText;
        float fRoom;
        const char* pszShown;
    };
    const Case kCases[] = {
        {"Ann", 10, "Ann"},                                 // fits: whole
        {"Ben\ncap, no peanuts", 40, "Ben\ncap, no peanuts"},
        {"abcdefghijkl", 20, "abcdefghi…"},                 // two lines, the ellipsis the last character
        {"Ben\ncap, no peanuts", 10, "Ben…"},               // the line break it would end in goes
        {"Ben\ncap, no peanuts", 20, "Ben\ncap,…"},         // and the blank
        {"氣喘，隨身攜帶吸入器", 10, "氣喘，隨…"},          // cut between characters
        {"abcdefghijkl", 5, "…"},                           // no line fits: the ellipsis alone
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszText);
        const std::string strShown = CutToHeight(c.pszText, c.fRoom, "…", FiveALine);
        EXPECT_EQ(strShown, c.pszShown);
        if (strShown != "…") {
            EXPECT_LE(FiveALine(strShown), c.fRoom);
        }
    }
}

TEST(TextCutTest, ALongTextIsMeasuredAboutLog2OfItsLengthTimes) {
    std::string strLong;
    for (int i = 0; i < 256; ++i) strLong += "長";
    int nMeasured = 0;
    const std::string strShown = CutToHeight(strLong, 30, "…", [&](const std::string& strText) {
        ++nMeasured;
        return FiveALine(strText);
    });
    EXPECT_EQ(Characters(strShown), 15u);
    EXPECT_LE(nMeasured, 10);
}

}  // namespace
