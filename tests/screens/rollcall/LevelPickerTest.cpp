// The timeout level picker over the roll-call screen in team-assistant mode:
// opened by the level-time button, made once and reused, taking every touch
// while shown, and its three levels taking effect at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "screens/rollcall/RollCallUiSupport.h"
#include "screens/rollcall/SettingLevelTimeLayer.h"

using namespace engine;
using ::testing::HasSubstr;

namespace rollui {
namespace {

// Drives the level picker by taps at window positions and then reads the screen's nodes, labels
// and the stored timeout level. The tests open the screen, tap the level-time button to show the
// picker, and then tap a level or the back button, both of which hide it again. The picker stays a
// child of the screen while hidden, so visibility and z-order tell the two states apart. Picker,
// screen and tests meet in two shared things: the level-time label and the level held by
// TimeoutLevel.
class LevelPickerTest : public RollCallUiTest {
protected:
    RollCallScene* OpenTeamAssistant() {
        CacheNumbered(3);
        RollCallScene* pScreen = Open(false);
        BluetoothReady();
        return pScreen;
    }
    // The window's y runs upwards, so 36 below the top edge is height minus 36. The picker's back
    // button mirrors this spot, 35 from the left edge.
    void TapLevelTimeButton() { Tap(WinSize().width - 35, WinSize().height - 36); }
    // The level button that shows the key's text.
    static MenuItemSprite* LevelButton(SettingLevelTimeLayer* pPicker, int nSeconds) {
        // A level button's tag is its number of seconds, so the level doubles as the lookup key.
        // The result is null if no child has that tag or it is another type.
        return dynamic_cast<MenuItemSprite*>(pPicker->GetMenu()->getChildByTag(nSeconds));
    }
    // Counts direct children by type, so a second picker would show up even if GetLevelPicker
    // still returned the first one.
    static size_t PickersOn(Node* pScreen) {
        size_t nCount = 0;
        for (const auto& refChild : pScreen->children()) nCount += dynamic_cast<SettingLevelTimeLayer*>(refChild.get()) != nullptr;
        return nCount;
    }
};

TEST_F(LevelPickerTest, TheLevelTimeButtonMakesThePickerOnceAndShowsItAgainEachTime) {
    RollCallScene* pScreen = OpenTeamAssistant();
    EXPECT_EQ(pScreen->GetLevelPicker(), nullptr) << "made on first use";
    TapLevelTimeButton();
    SettingLevelTimeLayer* pPicker = pScreen->GetLevelPicker();
    ASSERT_NE(pPicker, nullptr);
    EXPECT_EQ(pPicker->parent(), pScreen);
    EXPECT_EQ(pPicker->tag(), 999);
    EXPECT_EQ(pPicker->zOrder(), 999);
    EXPECT_TRUE(pPicker->isVisible());
    // The picker holds the screen's own label, not a copy, which is how choosing a level can
    // change the text on the screen beneath.
    EXPECT_EQ(pPicker->GetLevelTimeLabel(), pScreen->GetLevelTimeLabel());
    EXPECT_EQ(pPicker->GetMenu()->tag(), 1);
    EXPECT_EQ(pPicker->GetMenu()->zOrder(), 999);
    ASSERT_NE(pPicker->getChildByTag(2), nullptr) << "the background's layer";

    Tap(35, WinSize().height - 36);  // the picker's back button
    EXPECT_FALSE(pPicker->isVisible());
    // Hiding also drops the z-order from 999 to -1, so showing the picker again has to restore
    // both.
    EXPECT_EQ(pPicker->zOrder(), -1);
    TapLevelTimeButton();
    EXPECT_EQ(pScreen->GetLevelPicker(), pPicker);
    EXPECT_TRUE(pPicker->isVisible());
    EXPECT_EQ(pPicker->zOrder(), 999);
    EXPECT_EQ(PickersOn(pScreen), 1u);
}

struct LevelCase {
    int nSeconds;
    const char* pszKey;
    float fTop;  // the button's top edge below the window's top
    const char* pszLabel;
};

TEST_F(LevelPickerTest, EachOfTheThreeButtonsSetsItsLevelAtOnceAndShowsItInTheLevelTimeLabel) {
    const LevelCase kCases[] = {{20, "rollcall_setting_level_time2", 272, "逾時 20 秒"},
                                {30, "rollcall_setting_level_time3", 392, "逾時 30 秒"},
                                {15, "rollcall_setting_level_time1", 152, "逾時 15 秒"}};
    RollCallScene* pScreen = OpenTeamAssistant();
    TapLevelTimeButton();
    SettingLevelTimeLayer* pPicker = pScreen->GetLevelPicker();
    const float W = WinSize().width, H = WinSize().height;
    for (const LevelCase& c : kCases) {
        SCOPED_TRACE(c.nSeconds);
        MenuItemSprite* pButton = LevelButton(pPicker, c.nSeconds);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->contentSize(), Size(500, 80));
        // Position is the button's centre: its top edge plus half of the 80 height. For 20 seconds
        // that is 272 + 40, or 312 below the window's top.
        EXPECT_EQ(pButton->position(), Vec2(W / 2, H - c.fTop - 40));
        bool bLabelled = false;
        for (const auto& refChild : pButton->children())
            if (auto* pLabel = dynamic_cast<Label*>(refChild.get()))
                bLabelled = pLabel->string() == LocalText(c.pszKey) && pLabel->color() == Color3B::black();
        EXPECT_TRUE(bLabelled);
    }
    for (const LevelCase& c : kCases) {
        SCOPED_TRACE(c.nSeconds);
        // In the first round the picker is already open from the layout checks above. Later rounds
        // need this tap, because choosing a level hid the picker.
        TapLevelTimeButton();
        ::testing::internal::CaptureStdout();
        TapNode(LevelButton(pPicker, c.nSeconds));
        // The newline in the expected text keeps "tag = 20" from matching a longer number such as
        // 200.
        EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("tag = " + std::to_string(c.nSeconds) + "\n"));
        // Successive rows use different levels, so in the second and third rounds a tap without
        // effect would leave the previous value and fail here.
        EXPECT_EQ(TimeoutLevel::Get(), static_cast<float>(c.nSeconds));
        EXPECT_FALSE(pPicker->isVisible());
        EXPECT_EQ(pPicker->zOrder(), -1);
        EXPECT_EQ(pScreen->GetLevelTimeLabel()->string(), c.pszLabel);
    }
}

TEST_F(LevelPickerTest, TheBackButtonKeepsTheLevel) {
    RollCallScene* pScreen = OpenTeamAssistant();
    TapLevelTimeButton();
    // Choosing 30 first gives the back button a known level to preserve, whatever was set before
    // the test.
    TapNode(LevelButton(pScreen->GetLevelPicker(), 30));
    TapLevelTimeButton();
    Tap(35, WinSize().height - 36);
    EXPECT_EQ(TimeoutLevel::Get(), 30.0f);
    EXPECT_EQ(pScreen->GetLevelTimeLabel()->string(), "逾時 30 秒");
    EXPECT_FALSE(pScreen->GetLevelPicker()->isVisible());
}

// Member 109 needs nine cached members, so this test opens the screen itself instead of using the
// helper that caches three.
TEST_F(LevelPickerTest, ShownThePickerTakesEveryTouchAndHiddenItTakesNone) {
    CacheNumbered(9);
    RollCallScene* pScreen = Open(false);
    const Vec2 cell = WorldCentre(Cell(pScreen, 109));  // third row: clear of the level buttons
    TapLevelTimeButton();
    Tap(cell.x, cell.y);
    Tap(3 * WinSize().width / 4, 45);  // the far switch
    EXPECT_FALSE(Member(pScreen, 109)->m_bManual);
    EXPECT_EQ(pScreen->GetRange(), 70);
    EXPECT_TRUE(pScreen->GetLevelPicker()->isVisible());
    // The same two taps are repeated once the picker is hidden. Now they mark the member and move
    // the range from 70 to 95, which proves that they were aimed at live controls and that the
    // picker had stopped them before.
    Tap(35, WinSize().height - 36);
    Tap(cell.x, cell.y);
    Tap(3 * WinSize().width / 4, 45);
    EXPECT_TRUE(Member(pScreen, 109)->m_bManual);
    EXPECT_EQ(pScreen->GetRange(), 95);
}

struct HeardCase {
    int nLevel;
    int nState;
};

// Heard near, then 18 seconds of silence: past level 15, within level 20.
TEST_F(LevelPickerTest, AMemberHeardNear18SecondsAgoStaysPresentAtLevel20) {
    // The level 15 row is the counterpart: the same silence of 18.4 seconds must turn the member
    // absent there, so the pass at 20 really comes from the chosen level.
    for (const HeardCase& c : {HeardCase{20, rolltest::P}, HeardCase{15, rolltest::A}}) {
        SCOPED_TRACE(c.nLevel);
        RollCallScene* pScreen = OpenTeamAssistant();
        TapLevelTimeButton();
        TapNode(LevelButton(pScreen->GetLevelPicker(), c.nLevel));
        HearNear({1});
        Seconds(18.4);
        EXPECT_EQ(Member(pScreen, 101)->m_nState, c.nState);
        // Three members are cached and one was heard, so the count is 1/3 while that member is
        // present and 0/3 once the level has run out.
        EXPECT_EQ(pScreen->GetCountLabel()->string(), c.nState == rolltest::P ? "1/3" : "0/3");
        // Each round opens its own screen, so this one is popped and the backend stepped once
        // before the next is opened.
        Director::instance().popScene();
        Backend().step(1);
    }
}

TEST_F(LevelPickerTest, APictureOfThePickerOverTheScreen) {
    RollCallScene* pScreen = OpenTeamAssistant();
    TapLevelTimeButton();
    Seconds(0.1);
    m_pWorld->Png("level_picker");
    // The level buttons' labels are black, whatever the button's picture.
    const Label* pLabel = nullptr;
    for (const auto& refChild : LevelButton(pScreen->GetLevelPicker(), 20)->children())
        if (auto* p = dynamic_cast<const Label*>(refChild.get())) pLabel = p;
    ASSERT_NE(pLabel, nullptr);
    // The label's own origin in world coordinates is the corner from which its whole box is
    // scanned, one unit at a time.
    const Vec2 origin = pLabel->convertToWorldSpace(Vec2());
    bool bDark = false;
    // Both loops stop at the first dark pixel. Without the inner check, a lighter pixel further up
    // the column would overwrite the result with false. Dark means a red value below 40.
    for (float x = origin.x; x < origin.x + pLabel->contentSize().width && !bDark; ++x)
        for (float y = origin.y; y < origin.y + pLabel->contentSize().height && !bDark; ++y)
            bDark = m_pWorld->At(x, y).r < 40;
    EXPECT_TRUE(bDark);
}

}  // namespace
}  // namespace rollui
