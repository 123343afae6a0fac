// The member card: a long press (0.6 s) or a right click on a member's cell
// opens a card with the name, the whole remark, the tag's id and when the tag
// was last heard near. It changes nothing of the roll call: the press is no
// tap, the member's state stays, the list and its refresh go on under it. A
// tap beside the card closes it and reaches nothing behind it. Switched off,
// a long press is the tap it always was and a right click does nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/Utils.h"
#include "rollcall/HearingRules.h"
#include "screens/rollcall/MemberCard.h"
#include "screens/rollcall/MemberCardLayer.h"
#include "screens/rollcall/RollCallUiSupport.h"
#include "widgets/ScrollMenu.h"

using namespace engine;

namespace rollui {
namespace {

const char* const kAsthma = "氣喘，隨身攜帶吸入器；發作時請先讓她坐下，吸入器在背包左側口袋，再聯絡帶隊老師與家長";

class RollCallMemberCardTest : public RollCallUiTest {
protected:
    // Warnings at the timeout, so a member lost under the card warns at once.
    RollCallScene* OpenFive(bool bMode, bool bOn) {
        SwitchWarningAtTheTimeout("member_card", bOn);
        CacheMembers({"王小明", "陳冠宇", "張家豪", "劉怡君", "Emily Chen"}, {"", kAsthma, "", "暈車"});
        RollCallScene* pScreen = Open(bMode);
        BluetoothReady();
        HearNear({1, 2, 3});
        Seconds(0.5);
        return pScreen;
    }
    void LongPress(Node* pNode) { Backend().longPress(WorldCentre(pNode), ScrollMenu::kLongPressSeconds); }
    void RightClick(Node* pNode) { Backend().rightClick(WorldCentre(pNode)); }
    // A point of the window beside the card, over the list.
    Vec2 BesideTheCard(RollCallScene* pScreen) {
        const Rect card = pScreen->GetMemberCard()->GetCard()->worldBoundingBox();
        return Vec2(card.origin.x + card.size.width / 2, card.origin.y - 40);
    }
};

TEST_F(RollCallMemberCardTest, ALongPressOpensTheCardWithTheWholeRemarkAndChangesNothing) {
    for (bool bMode : {true, false}) {
        SCOPED_TRACE(bMode ? "roll call" : "team assistant");
        MakeWorld(Size(640, 1136));
        RollCallScene* pScreen = OpenFive(bMode, true);
        const int64_t nHeard = Member(pScreen, 102)->m_hearing.m_nLastNear;
        ASSERT_NE(nHeard, 0);
        Seconds(3);
        RefPtr<Menu> refList(pScreen->GetListMenu());  // held, so a new list cannot take its address
        const RollCallClientData before = *Member(pScreen, 102);
        ASSERT_THAT(Caption(Cell(pScreen, 102))->string(), ::testing::EndsWith(LocalText("list_text_ellipsis")))
            << "the cell shows only the beginning";

        LongPress(Cell(pScreen, 102));
        MemberCardLayer* pCard = pScreen->GetMemberCard();
        ASSERT_NE(pCard, nullptr);
        EXPECT_EQ(pCard->GetNameLabel()->string(), "陳冠宇");
        EXPECT_EQ(pCard->GetRemarkLabel()->string(), kAsthma);
        EXPECT_THAT(pCard->GetTagLabel()->string(), ::testing::HasSubstr(BeaconOf(2)));
        EXPECT_THAT(pCard->GetLastHeardLabel()->string(), ::testing::HasSubstr(GetDateClockStr(nHeard, false)));
        EXPECT_THAT(pCard->GetLastHeardLabel()->string(),
                    ::testing::HasSubstr(HearingRules::LastHeardText(Clock::nowSeconds() - nHeard)));

        Seconds(1);
        const RollCallClientData& after = *Member(pScreen, 102);
        EXPECT_EQ(after.m_nState, before.m_nState) << "the long press is no tap";
        EXPECT_EQ(after.m_bManual, before.m_bManual);
        EXPECT_EQ(pScreen->GetListMenu(), refList.get()) << "nothing to redraw";
        EXPECT_EQ(pScreen->GetCountLabel()->string(), "3/5");

        // On the card a tap does nothing; beside it, it closes the card and
        // reaches nothing behind.
        TapNode(pCard->GetCard());
        Seconds(0.5);
        ASSERT_EQ(pScreen->GetMemberCard(), pCard);
        const Vec2 beside = BesideTheCard(pScreen);
        Tap(beside.x, beside.y);
        Seconds(0.5);
        EXPECT_EQ(pScreen->GetMemberCard(), nullptr);
        EXPECT_FALSE(Member(pScreen, 102)->m_bManual);
        EXPECT_EQ(pScreen->GetListMenu(), refList.get());
    }
}

TEST_F(RollCallMemberCardTest, SwitchedOffALongPressIsTheTapItWasAndARightClickDoesNothing) {
    for (bool bOn : {true, false}) {
        SCOPED_TRACE(OnOff(bOn));
        MakeWorld(Size(640, 1136));
        RollCallScene* pScreen = OpenFive(true, bOn);
        RightClick(Cell(pScreen, 101));
        Seconds(0.5);
        EXPECT_EQ(pScreen->GetMemberCard() != nullptr, bOn);
        EXPECT_FALSE(Member(pScreen, 101)->m_bManual);
        if (MemberCardLayer* pCard = pScreen->GetMemberCard()) {
            EXPECT_EQ(pCard->GetNameLabel()->string(), "王小明");
            EXPECT_EQ(pCard->GetRemarkLabel()->string(), LocalText("member_card_no_remark"));
            pCard->Close();
            Seconds(0.5);
        }
        LongPress(Cell(pScreen, 101));
        Seconds(0.5);
        EXPECT_EQ(pScreen->GetMemberCard() != nullptr, bOn);
        EXPECT_EQ(Member(pScreen, 101)->m_bManual, !bOn) << "off, the held finger taps the cell";
    }
}

TEST_F(RollCallMemberCardTest, TheCardTicksWithTheRefreshAndStaysWhileTheListIsRedrawnUnderIt) {
    RollCallScene* pScreen = OpenFive(false, true);
    const int64_t nHeard = Member(pScreen, 101)->m_hearing.m_nLastNear;
    LongPress(Cell(pScreen, 101));
    MemberCardLayer* pCard = pScreen->GetMemberCard();
    ASSERT_NE(pCard, nullptr);
    Label* pLine = pCard->GetLastHeardLabel();
    // 101 walks away: absent after the level, the list redrawn, the warning on.
    for (int i = 0; i < 4; ++i) {
        HearNear({2, 3});
        Seconds(5);
    }
    ASSERT_EQ(Member(pScreen, 101)->m_nState, rolltest::A);
    EXPECT_GT(Member(pScreen, 101)->blin, 0) << "the warning goes on under the card";
    EXPECT_EQ(pScreen->GetMemberCard(), pCard);
    EXPECT_EQ(pLine->string(), MemberCard::LastHeardLine(*Member(pScreen, 101), Clock::nowSeconds()));
    EXPECT_THAT(pLine->string(), ::testing::HasSubstr(HearingRules::LastHeardText(Clock::nowSeconds() - nHeard)));
    // Heard again: the line says so at the next refresh.
    HearNear({1, 2, 3});
    Seconds(0.5);
    EXPECT_THAT(pLine->string(), ::testing::HasSubstr(HearingRules::LastHeardText(0)));
    // The back key closes the card before it leaves the screen.
    Backend().pressBack();
    Seconds(0.5);
    EXPECT_EQ(pScreen->GetMemberCard(), nullptr);
    EXPECT_TRUE(pScreen->isRunning());
}

TEST_F(RollCallMemberCardTest, AMemberNeverHeardNearAndWithoutATagSaysSo) {
    SwitchFeatures({"member_card"}, true);
    CacheClass({{"101", Json::Value(0), "王小明"}, {"102", Json::Value(0), "李佳穎"}},
               {{"101", kUuid, "10001", "1"}, {"102", kUuid, "10001", "2"}});
    RollCallScene* pScreen = Open(true);
    RightClick(Cell(pScreen, 102));
    MemberCardLayer* pCard = pScreen->GetMemberCard();
    ASSERT_NE(pCard, nullptr);
    EXPECT_EQ(pCard->GetLastHeardLabel()->string(), LocalText("member_card_never_heard"));
    RollCallClientData untagged(7);
    EXPECT_EQ(MemberCard::TextOf(untagged, 0).strTag, LocalText("member_card_no_tag"));
}

TEST_F(RollCallMemberCardTest, TheCardSitsInTheMiddleOfTheWindowAtTheDesignSizeAndWide) {
    const std::pair<const char*, Size> kWindows[] = {{"rollcall_member_card_design", Size(640, 1136)},
                                                     {"rollcall_member_card_wide", Size(1536, 2048)}};
    for (const auto& [pszName, window] : kWindows) {
        SCOPED_TRACE(pszName);
        MakeWorld(window);
        RollCallScene* pScreen = OpenFive(true, true);
        Seconds(2);
        LongPress(Cell(pScreen, 102));
        MemberCardLayer* pCard = pScreen->GetMemberCard();
        ASSERT_NE(pCard, nullptr);
        const Rect card = pCard->GetCard()->worldBoundingBox();
        EXPECT_NEAR(card.origin.x + card.size.width / 2, WinSize().width / 2, 1);
        EXPECT_NEAR(card.origin.y + card.size.height / 2, WinSize().height / 2, 1);
        EXPECT_LE(card.size.width, 600);
        for (Label* pText : {pCard->GetNameLabel(), pCard->GetRemarkLabel(), pCard->GetTagLabel(),
                             pCard->GetLastHeardLabel()}) {
            const Rect text = pText->worldBoundingBox();
            EXPECT_TRUE(card.containsPoint(text.origin) &&
                        card.containsPoint(text.origin + Vec2(text.size.width, text.size.height)))
                << pText->string();
        }
        m_pWorld->Png(pszName);
        const Rect remark = pCard->GetRemarkLabel()->worldBoundingBox();
        EXPECT_GT(m_pWorld->At(card.origin.x + card.size.width - 12, remark.origin.y).r, 240) << "the white card";
        EXPECT_LT(m_pWorld->At(card.origin.x / 2 + 1, card.origin.y / 2).r, 200) << "the window dimmed beside it";
    }
}

}  // namespace
}  // namespace rollui
