// Where the roll-call list puts its headers and cells, without a screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "screens/rollcall/RollCallListLayout.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<float> Xs(const std::vector<engine::Vec2>& vecCells) {
    std::vector<float> vecXs;
    for (const engine::Vec2& cell : vecCells) vecXs.push_back(cell.x);
    return vecXs;
}

std::vector<float> Ys(const std::vector<engine::Vec2>& vecCells) {
    std::vector<float> vecYs;
    for (const engine::Vec2& cell : vecCells) vecYs.push_back(cell.y);
    return vecYs;
}

TEST(RollCallListLayout, NineAbsentTakeThreeRowsAndThePresentHeaderFollowsTheThird) {
    const RollCallListLayout layout = LayOutRollCallList(640, 9, 2);
    EXPECT_EQ(layout.m_fAbsentHeaderY, -30);
    // Columns of int(620 / 4) = 155 points, the first centred at 77.5 + 10.
    EXPECT_THAT(Xs(layout.m_vecAbsent), ElementsAre(87.5, 242.5, 397.5, 552.5, 87.5, 242.5, 397.5, 552.5, 87.5));
    EXPECT_THAT(Ys(layout.m_vecAbsent), ElementsAre(-145, -145, -145, -145, -355, -355, -355, -355, -565));
    EXPECT_EQ(layout.m_fPresentHeaderY, -700) << "30 below the third row's 210";
    EXPECT_THAT(Ys(layout.m_vecPresent), ElementsAre(-815, -815));
    EXPECT_EQ(layout.m_fHeight, 920);
}

TEST(RollCallListLayout, WithNobodyAbsentThePresentHeaderStandsBelowTheAbsentHeader) {
    const RollCallListLayout layout = LayOutRollCallList(640, 0, 4);
    EXPECT_THAT(layout.m_vecAbsent, IsEmpty());
    EXPECT_EQ(layout.m_fPresentHeaderY, -95) << "a header's height and 10 below it, not over its lower half";
    EXPECT_THAT(Ys(layout.m_vecPresent), ElementsAre(-210, -210, -210, -210));
    EXPECT_EQ(layout.m_fHeight, 315) << "a full row adds no empty one";
    const RollCallListLayout empty = LayOutRollCallList(640, 0, 0);
    EXPECT_EQ(empty.m_fHeight, 105);
}

TEST(RollCallListLayout, TheWindowsWidthSetsTheColumns) {
    // int(1999 / 4) = 499 points a column.
    const RollCallListLayout layout = LayOutRollCallList(2019, 5, 0);
    EXPECT_THAT(Xs(layout.m_vecAbsent), ElementsAre(259.5, 758.5, 1257.5, 1756.5, 259.5));
}

}  // namespace
