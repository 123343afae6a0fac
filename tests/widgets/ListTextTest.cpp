// How a list shows a text from the server: whole up to a thousand
// characters, cut between two characters beyond that.
#include <gtest/gtest.h>

#include <string>

#include "widgets/Widgets.h"

namespace {

std::string Repeat(const std::string& strPiece, size_t nTimes) {
    std::string strText;
    for (size_t i = 0; i < nTimes; ++i) strText += strPiece;
    return strText;
}

TEST(ListTextTest, AListShowsAtMostTwoHundredCharactersOfAText) {
    const std::string strLong = Repeat("六甲 Zoo ", 43).substr(0, 150);
    EXPECT_EQ(ShownListText(strLong), strLong) << "150 characters show whole";
    const std::string strTwoHundred = Repeat("長", 199) + "a";
    EXPECT_EQ(ShownListText(strTwoHundred), strTwoHundred);
    EXPECT_EQ(ShownListText(strTwoHundred + "長"), strTwoHundred);
    EXPECT_EQ(ShownListText(Repeat("a", 199) + "長長"), Repeat("a", 199) + "長") << "cut between characters";
    EXPECT_EQ(ShownListText(Repeat("長", 200000)), Repeat("長", 200)) << "600 000 bytes";
    EXPECT_EQ(ShownListText(""), "");
}

}  // namespace
