// The absent header once everyone is here: in roll-call mode, with the
// addition on, every member the count label counts present turns it into a
// green "All 4 present"; off, or in team-assistant mode, it stays the red bar
// with 0. Nothing else of the screen changes, and a member lost again turns
// it back.
#include <gtest/gtest.h>

#include <string>

#include "screens/rollcall/RollCallUiSupport.h"
#include "screens/rollcall/ScreenParts.h"

using namespace engine;

namespace rollui {
namespace {

class RollCallAllPresentTest : public RollCallUiTest {
protected:
    // Warnings at the timeout, so the lost member warns in the same
    // refresh as the header turns red.
    RollCallScene* OpenFour(bool bMode, bool bOn) {
        SwitchWarningAtTheTimeout("all_present", bOn);
        CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君"});
        RollCallScene* pScreen = Open(bMode);
        BluetoothReady();
        return pScreen;
    }
    static Node* AbsentHeader(RollCallScene* pScreen) { return pScreen->GetListMenu()->children()[0].get(); }
    static std::string Title(Node* pHeader) {
        for (const auto& refChild : pHeader->children())
            if (auto* pLabel = dynamic_cast<Label*>(refChild.get()); pLabel && pLabel->tag() != RollCallScene::kHeaderCountTag)
                return pLabel->string();
        return "";
    }
    static std::string Count(Node* pHeader) {
        auto* pCount = dynamic_cast<Label*>(pHeader->getChildByTag(RollCallScene::kHeaderCountTag));
        return pCount ? pCount->string() : "(none)";
    }
    // The bar's own colour, left of its symbol.
    Color4B BarColour(RollCallScene* pScreen, const std::string& strPng) {
        m_pWorld->Png(strPng);
        const Rect bar = AbsentHeader(pScreen)->worldBoundingBox();
        return m_pWorld->At(bar.origin.x + 8, bar.origin.y + bar.size.height / 2);
    }
    static bool IsGreen(Color4B c) { return c.g > c.r + 40; }
    static bool IsRed(Color4B c) { return c.r > c.g + 80; }
};

TEST_F(RollCallAllPresentTest, EveryoneHereTurnsTheAbsentHeaderGreenInRollCallModeOnlyAndALostMemberTurnsItBack) {
    struct Case {
        bool bMode, bOn, bGreen;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        const std::string strName =
            std::string(c.bMode ? "rollcall" : "team_assistant") + "_all_present_" + OnOff(c.bOn);
        SCOPED_TRACE(strName);
        MakeWorld(Size(640, 1136));
        RollCallScene* pScreen = OpenFour(c.bMode, c.bOn);
        HearNear({1, 2, 3});
        Seconds(0.5);
        EXPECT_EQ(Title(AbsentHeader(pScreen)), LocalText("rollcall_no_attend")) << "one is still absent";
        EXPECT_TRUE(IsRed(BarColour(pScreen, strName + "_one_absent")));

        HearNear({1, 2, 3, 4});
        Seconds(0.5);
        ASSERT_EQ(pScreen->GetCountLabel()->string(), "4/4");
        Node* pHeader = AbsentHeader(pScreen);
        if (c.bGreen) {
            EXPECT_EQ(Title(pHeader), rollcallui::FormatNumbers(LocalText("rollcall_all_present"), 4, 0));
            EXPECT_EQ(Title(pHeader), "全部 4 人已到");
            EXPECT_EQ(Count(pHeader), "") << "no red 0 beside it";
            EXPECT_TRUE(IsGreen(BarColour(pScreen, strName)));
        } else {
            EXPECT_EQ(Title(pHeader), LocalText("rollcall_no_attend"));
            EXPECT_EQ(Count(pHeader), "0");
            EXPECT_TRUE(IsRed(BarColour(pScreen, strName)));
        }

        // 104 walks away: absent again after the level, and the header says so.
        for (int i = 0; i < 4; ++i) {
            HearNear({1, 2, 3});
            Seconds(5);
        }
        ASSERT_EQ(Member(pScreen, 104)->m_nState, rolltest::A);
        EXPECT_EQ(Title(AbsentHeader(pScreen)), LocalText("rollcall_no_attend"));
        EXPECT_EQ(Count(AbsentHeader(pScreen)), "1");
        EXPECT_TRUE(IsRed(BarColour(pScreen, strName + "_one_lost")));
        EXPECT_EQ(Member(pScreen, 104)->blin > 0, !c.bMode) << "the warnings follow the mode, not the header";
    }
}

TEST_F(RollCallAllPresentTest, AMemberNeverPlacedKeepsTheHeaderRedAtTheDesignSizeAndWide) {
    for (const Size window : {Size(640, 1136), Size(1536, 2048)}) {
        SCOPED_TRACE(window.width);
        MakeWorld(window);
        SwitchFeatures({"all_present"}, true);
        // 105 has no beacon, so the class list counts it and it is never drawn.
        std::vector<Tourist> vecTourists;
        std::vector<Student> vecStudents;
        for (int i = 0; i < 5; ++i) {
            vecTourists.push_back({std::to_string(101 + i), Json::Value(0), "Member " + std::to_string(i + 1), "", "1"});
            if (i < 4) vecStudents.push_back({std::to_string(101 + i), kUuid, "10001", std::to_string(i + 1)});
        }
        CacheClass(vecTourists, vecStudents);
        RollCallScene* pScreen = Open(true);
        BluetoothReady();
        HearNear({1, 2, 3, 4});
        Seconds(0.5);
        ASSERT_EQ(pScreen->GetCountLabel()->string(), "4/5");
        EXPECT_EQ(Title(AbsentHeader(pScreen)), LocalText("rollcall_no_attend"));
        EXPECT_TRUE(IsRed(BarColour(pScreen, window.width == 640 ? "rollcall_not_all_placed_design"
                                                                 : "rollcall_not_all_placed_wide")));
    }
}

}  // namespace
}  // namespace rollui
