// The time from a beacon heard near to its member drawn present: counted
// from the first near report since the member was last drawn absent, once
// per turn to present, with the worst and the median over the members.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "desktop/FlowMeasure.h"

namespace {

std::string Printed(const FlowMeasure& measure) {
    char szBuffer[1024] = {0};
    std::FILE* pFile = fmemopen(szBuffer, sizeof szBuffer - 1, "w");
    measure.Print(pFile);
    std::fclose(pFile);
    return szBuffer;
}

FlowScreen::DrawnMember Member(int nId, const char* pszBeacon, bool bPresent) {
    return FlowScreen::DrawnMember{nId, pszBeacon, bPresent};
}

TEST(FlowMeasureTest, CountsFromTheFirstNearReportToTheFrameDrawnPresent) {
    FlowMeasure measure;
    measure.OnDrawn({Member(1, "u:1:1", false), Member(2, "u:1:2", false), Member(3, "u:1:3", false)}, 1, 100.0);
    // Far reports do not count; the capital letters of a platform do not matter.
    measure.OnDeliveries({{100.1, "U:1:1", 2}, {100.2, "U:1:1", 1}, {100.3, "u:1:2", 0}, {100.35, "u:1:1", 1}}, 10);
    measure.OnDeliveries({{100.9, "u:1:3", 1}}, 60);
    measure.OnDrawn({Member(1, "u:1:1", true), Member(2, "u:1:2", false), Member(3, "u:1:3", false)}, 40, 100.7);
    measure.OnDrawn({Member(1, "u:1:1", true), Member(2, "u:1:2", true), Member(3, "u:1:3", false)}, 70, 101.2);
    // Still present: not measured again.
    measure.OnDrawn({Member(1, "u:1:1", true), Member(2, "u:1:2", true), Member(3, "u:1:3", true)}, 100, 101.7);
    EXPECT_EQ(Printed(measure),
              "flow-measure beacon-to-present-members 3\n"
              "flow-measure beacon-to-present-frames-worst 60\n"
              "flow-measure beacon-to-present-frames-median 40\n"
              "flow-measure beacon-to-present-seconds-worst 0.900\n"
              "flow-measure beacon-to-present-seconds-median 0.800\n");
}

TEST(FlowMeasureTest, AMemberWhoWalkedAwayIsMeasuredFromTheReportAfterHisReturn) {
    FlowMeasure measure;
    measure.OnDeliveries({{10.0, "u:1:1", 1}}, 1);
    measure.OnDrawn({Member(1, "u:1:1", true)}, 30, 10.5);
    measure.OnDeliveries({{11.0, "u:1:1", 1}}, 60);  // heard while present
    measure.OnDrawn({Member(1, "u:1:1", false)}, 1000, 30.0);
    measure.OnDeliveries({{40.0, "u:1:1", 1}}, 1600);
    measure.OnDrawn({Member(1, "u:1:1", true)}, 1630, 40.5);
    EXPECT_EQ(measure.GetSampleCount(), 2u);
    EXPECT_NE(Printed(measure).find("frames-worst 30\n"), std::string::npos) << Printed(measure);
}

TEST(FlowMeasureTest, ANewScreenForgetsWhatWasHeardBeforeIt) {
    FlowMeasure measure;
    measure.OnDeliveries({{10.0, "u:1:1", 1}}, 1);
    measure.ForgetScreen();
    measure.OnDrawn({Member(1, "u:1:1", true)}, 30, 10.5);
    EXPECT_EQ(Printed(measure), "flow-measure beacon-to-present-members 0\n");
}

}  // namespace
