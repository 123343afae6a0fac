// The launcher's options: a flow, where its pictures go, the line a killed
// flow resumes at; a line that is no line is refused before anything runs.
#include <gtest/gtest.h>

#include "desktop/DesktopMain.h"

namespace {

TEST(DesktopOptionsTest, AFlowWithItsFolderAndResumeLine) {
    const DesktopOptions options = ParseDesktopOptions(
        {"--resources", "res", "--flow", "flows/day.flow", "--out", "out/flows/day", "--from", "12", "--headless"});
    EXPECT_EQ(options.strResourceRoot, "res");
    EXPECT_EQ(options.strFlow, "flows/day.flow");
    EXPECT_EQ(options.strOut, "out/flows/day");
    EXPECT_EQ(options.nFromLine, 12);
    EXPECT_TRUE(options.bHeadless);
    EXPECT_EQ(options.strError, "");
}

TEST(DesktopOptionsTest, ABadResumeLineIsRefused) {
    const struct {
        std::vector<std::string> vecArgs;
        const char* pszError;
    } kCases[] = {
        {{"--flow", "a.flow", "--from", "x"}, "--from takes a line number, not x"},
        {{"--flow", "a.flow", "--from", "0"}, "--from takes a line number, not 0"},
        {{"--flow", "a.flow", "--from", "3z"}, "--from takes a line number, not 3z"},
        {{"--from", "3"}, "--from needs --flow FILE"},
    };
    for (const auto& test : kCases) EXPECT_EQ(ParseDesktopOptions(test.vecArgs).strError, test.pszError);
    EXPECT_EQ(RunDesktop(ParseDesktopOptions({"--from", "3"})), 2);
}

}  // namespace
