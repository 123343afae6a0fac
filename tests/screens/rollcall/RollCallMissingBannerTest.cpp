// Who is gone, in words, and answering the warning, on the team-assistant
// screen, each switched on and off in the settings file: the banner over the
// list names the members whose warning icon shows and how long each has been
// gone, "+N" past what fits; a tap on a name scrolls to the member; the
// button stops the sound for the members named while their icons stay. The
// banner is kept up to date in place: the list is never rebuilt for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/ObjCalls.h"
#include "core/JsonUtil.h"
#include "core/Music.h"
#include "rollcall/MissingMembers.h"
#include "screens/rollcall/RollCallUiSupport.h"
#include "support/TestFiles.h"

using namespace engine;

namespace rollui {
namespace {

// Tests fill this positionally, as in {true, false}, so the order of the two fields, banner first,
// is part of how they read.
struct Switches {
    bool bBanner;
    bool bAcknowledge;
};

// The shipped settings with the two additions as given; the scanner banner
// on; warnings at the timeout, without confirmation.
void Switch(Switches switches) {
    Json::Value root;
    // ASSERT_TRUE returns from this helper alone: a settings file that does not parse marks the
    // test failed, but the calling test goes on.
    ASSERT_TRUE(JsonUtil::ParseText(testfiles::ReadText(QT_PROJECT_DIR "/config/settings.json").c_str(), root));
    root["features"]["missing_banner"] = switches.bBanner;
    root["features"]["acknowledge"] = switches.bAcknowledge;
    root["features"]["silent_scanner"] = true;
    root["features"]["confirmed_warning"] = false;
    // The changed settings go into the shared Configuration, so they hold for a screen opened
    // afterwards; OpenHeard therefore calls Switch before Open.
    ASSERT_TRUE(Configuration::Share()->LoadText(JsonUtil::WriteCompact(root)));
}

// Eight names, chosen so that neither window can show them all: the tests need a "+N" at both
// sizes. The first has eight characters and is expected to show uncut.
const std::vector<std::string> kLongNames = {"歐陽司馬慕容淑芬", "王小明", "上官婉兒", "黃柏翰",
                                             "諸葛亮孔明先生", "李佳穎", "司馬相如", "Emily Chen"};

class RollCallMissingBannerTest : public RollCallUiTest {
protected:
    // Team-assistant mode with the members named, Bluetooth ready and
    // everyone heard near once.
    RollCallScene* OpenHeard(Switches switches, const std::vector<std::string>& vecNames) {
        // Settings and stored members are in place before Open. Everyone is then heard in one
        // report, and half a second is stepped so that a refresh has drawn them present before the
        // test begins to count silence.
        Switch(switches);
        CacheMembers(vecNames);
        RollCallScene* pScreen = Open(false);
        BluetoothReady();
        HearAll(static_cast<int>(vecNames.size()));
        Seconds(0.5);
        return pScreen;
    }
    // Puts beacons 1 to nMembers into a single report, so all of them start their silence at the
    // same moment. Beacon 1 belongs to member 101, beacon 2 to 102 and so on.
    void HearAll(int nMembers, int nExceptFrom = 1 << 30) {
        std::vector<Detection> vecDetections;
        for (int i = 1; i <= nMembers; ++i)
            if (i < nExceptFrom) vecDetections.push_back({BeaconOf(i), 1});
        Hear(vecDetections);
    }
    // The members' beacons heard near once a second for this long.
    void KeepHearing(std::initializer_list<int> minors, double dSeconds) {
        // The last step is shortened so that the total is exact: 16.5 gives sixteen steps of 1 s
        // and one of 0.5 s. The beacons are thus last heard half a second before the call returns,
        // which counts towards their next timeout.
        for (double d = 0; d < dSeconds; d += 1) {
            HearNear(minors);
            Seconds(std::min(1.0, dSeconds - d));
        }
    }
    // The banner node does not exist at all when its setting is off, so the pointer is tested
    // before the visibility.
    static bool BannerShown(RollCallScene* pScreen) {
        Node* pBanner = pScreen->GetMissingBanner();
        return pBanner && pBanner->isVisible();
    }
    static std::vector<std::string> Names(RollCallScene* pScreen) {
        std::vector<std::string> vecNames;
        for (MenuItemLabel* pItem : pScreen->GetMissingNames())
            vecNames.push_back(static_cast<Label*>(pItem->label())->string());
        return vecNames;
    }
    static std::string Entry(const std::string& strName, int64_t nGoneFor) {
        // Goes through the same formatter as the product code, so the tests check who is named and
        // for how long, not the wording. Just the name and the seconds vary here.
        return MissingMembers::EntryText({0, strName, 0, nGoneFor, false});
    }
    // The banner's text for the member now, from when the model saw it turn absent.
    static std::string EntryFor(RollCallScene* pScreen, int nId) {
        const RollCallClientData* pClient = Member(pScreen, nId);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void. A
        // zero means the member has not been seen turning absent, and the time computed below
        // would then be meaningless.
        EXPECT_NE(pClient->m_nAbsentSince, 0) << nId;
        // The time is worked out from the clock at the moment of the call, so compare it with the
        // banner straight after stepping, before the clock moves again.
        return Entry(pClient->m_strName, Clock::nowSeconds() - pClient->m_nAbsentSince);
    }
    static bool ShowsWarning(RollCallScene* pScreen, int nId) {
        MenuItemSprite* pCell = Cell(pScreen, nId);
        // A member without a cell counts as not warning, the same as a cell without the icon.
        return pCell && pCell->getChildByTag(RollCallScene::kWarningIconTag);
    }
    // The bottom of the list's view, and its top, in the window.
    static float ViewTop(RollCallScene* pScreen) {
        const Rect view = pScreen->GetListView()->worldBoundingBox();
        // World y grows upwards, so the top edge is the origin plus the height.
        return view.origin.y + view.size.height;
    }
};

// ---------------------------------------------------------------- the banner

TEST_F(RollCallMissingBannerTest, OnItNamesTheWarningMembersWithTheTimeSinceTheyTurnedAbsentOffThereIsNone) {
    for (bool bOn : {true, false}) {
        SCOPED_TRACE(bOn ? "on" : "off");
        MakeWorld(Size(640, 1136));
        RollCallScene* pScreen = OpenHeard({bOn, bOn}, {"王小明", "李佳穎", "張家豪", "劉怡君"});
        EXPECT_EQ(pScreen->GetMissingBanner() != nullptr, bOn);
        EXPECT_FALSE(BannerShown(pScreen)) << "nobody is lost";
        // 101 and 102 were last heard half a second before this, so at its end they have been
        // silent for about 17 s, past the 15 s level, while 103 and 104 are kept present.
        KeepHearing({3, 4}, 16.5);  // the first two are lost at 16
        ASSERT_TRUE(ShowsWarning(pScreen, 101));
        EXPECT_TRUE(IsPlayingMusic()) << "the sound is as before";
        EXPECT_EQ(BannerShown(pScreen), bOn);
        if (bOn) {
            EXPECT_EQ(Names(pScreen), (std::vector<std::string>{EntryFor(pScreen, 101), EntryFor(pScreen, 102)}));
        }
        // With nobody heard any more, 103 and 104 pass the level as well: their last report came
        // half a second before this wait, which makes 16.5 s of silence.
        Seconds(16);  // 張家豪 and 劉怡君 are lost too, after them
        ASSERT_TRUE(ShowsWarning(pScreen, 104));
        if (bOn) {
            // Gone longest first; two fit at the design width, "+2" tells of the rest.
            EXPECT_EQ(Names(pScreen), (std::vector<std::string>{EntryFor(pScreen, 101), EntryFor(pScreen, 102)}));
            EXPECT_EQ(pScreen->GetMissingMore()->string(), "+2");
            // Counted from the first report, 101 was lost near 16 s and 103 near 32.5 s, and it is
            // now about 33 s. So 101 has been gone for some 17 s and 103 for less than one, which
            // is why 101 leads the line.
            EXPECT_GE(Clock::nowSeconds() - Member(pScreen, 101)->m_nAbsentSince, 15);
            EXPECT_LT(Clock::nowSeconds() - Member(pScreen, 103)->m_nAbsentSince, 2);
        }
        HearNear({1, 2, 3, 4});
        Seconds(0.5);
        EXPECT_FALSE(ShowsWarning(pScreen, 101));
        EXPECT_FALSE(BannerShown(pScreen));
        EXPECT_FALSE(IsPlayingMusic());
    }
}

TEST_F(RollCallMissingBannerTest, InRollCallModeThereIsNoBanner) {
    // Both switches are on, so the missing banner can be put down to the mode alone.
    Switch({true, true});
    CacheNumbered(2);
    EXPECT_EQ(Open(true)->GetMissingBanner(), nullptr);
}

TEST_F(RollCallMissingBannerTest, EveryRefreshUpdatesTheTimesInPlaceWithoutRebuildingTheList) {
    RollCallScene* pScreen = OpenHeard({true, true}, {"王小明", "李佳穎", "張家豪"});
    KeepHearing({2, 3}, 16.5);
    ASSERT_EQ(Names(pScreen), std::vector<std::string>{EntryFor(pScreen, 101)});
    RefPtr<Menu> refList(pScreen->GetListMenu());  // held, so a new list cannot take its address
    MenuItemSprite* pCell = Cell(pScreen, 101);
    MenuItemLabel* pName = pScreen->GetMissingNames()[0];
    const std::string strFirst = Names(pScreen)[0];
    for (int nRefresh = 0; nRefresh < 6; ++nRefresh) {
        // The other two stay heard, so nobody changes section and the list has no reason of its
        // own to be redrawn. Six half-second rounds make 3 s, enough for a text in whole seconds
        // to change.
        HearNear({2, 3});
        Seconds(0.5);
        EXPECT_EQ(Names(pScreen), std::vector<std::string>{EntryFor(pScreen, 101)});
    }
    EXPECT_NE(Names(pScreen)[0], strFirst) << "the time went on";
    EXPECT_EQ(pScreen->GetListMenu(), refList.get()) << "the same list";
    EXPECT_EQ(Cell(pScreen, 101), pCell);
    EXPECT_EQ(pScreen->GetMissingNames()[0], pName) << "the same name, its text set again";
}

TEST_F(RollCallMissingBannerTest, WhatDoesNotFitInTheLineIsCountedAsPlusNAndNothingRunsUnderTheButton) {
    std::vector<size_t> vecShown;
    for (Size window : {Size(640, 1136), Size(1536, 2048)}) {
        SCOPED_TRACE(window.width);
        MakeWorld(window);
        RollCallScene* pScreen = OpenHeard({true, true}, kLongNames);
        // Everyone was heard in the same report and is lost together, so all eight compete for the
        // line.
        Seconds(16);
        const std::vector<std::string> vecNames = Names(pScreen);
        ASSERT_FALSE(vecNames.empty());
        Label* pMore = pScreen->GetMissingMore();
        const size_t nMore = kLongNames.size() - vecNames.size();
        EXPECT_EQ(pMore->isVisible(), nMore > 0);
        if (nMore) {
            EXPECT_EQ(pMore->string(), MissingMembers::MoreText(nMore));
        }
        EXPECT_EQ(vecNames[0], Entry("歐陽司馬慕容淑芬", 0)) << "eight characters are not cut";
        const float fButtonLeft = pScreen->GetAcknowledgeButton()->worldBoundingBox().origin.x;
        // The rightmost thing in the line is the "+N" when it shows, else the last name; its right
        // edge decides whether anything reaches under the button.
        Node* pLast = nMore ? static_cast<Node*>(pMore) : pScreen->GetMissingNames().back();
        const Rect last = pLast->worldBoundingBox();
        EXPECT_LE(last.origin.x + last.size.width, fButtonLeft);
        vecShown.push_back(vecNames.size());
    }
    EXPECT_LT(vecShown[0], vecShown[1]) << "a wide window names more";
    EXPECT_LT(vecShown[1], kLongNames.size());
}

TEST_F(RollCallMissingBannerTest, TheListsViewEndsUnderTheBannersAndTheScannerBannerStandsAbove) {
    RollCallScene* pScreen = OpenHeard({true, true}, {"王小明", "李佳穎", "張家豪", "劉怡君"});
    const float fListTop = WinSize().height - pScreen->GetTopHeight();
    ASSERT_EQ(ViewTop(pScreen), fListTop);
    // This one report followed by 16 s without another is what brings up the scanner banner.
    ObjCalls::BeaconReport(("{\"uuid\":\"" + BeaconOf(1) + "\",\"rssi\":-60,\"dist\":1}").c_str());
    Seconds(16);  // the scanner is silent and everyone is lost
    ASSERT_TRUE(BannerShown(pScreen));
    ASSERT_TRUE(pScreen->GetSilentBanner()->isVisible());
    const Rect silent = pScreen->GetSilentBanner()->worldBoundingBox();
    const Rect missing = pScreen->GetMissingBanner()->worldBoundingBox();
    // From here the edges are followed downwards: list top, scanner banner, missing banner, list
    // view. Each must begin exactly where the one above ends, with neither gap nor overlap.
    EXPECT_EQ(silent.origin.y + silent.size.height, fListTop);
    EXPECT_EQ(missing.origin.y + missing.size.height, silent.origin.y);
    EXPECT_EQ(ViewTop(pScreen), missing.origin.y);
    const Rect header = pScreen->GetListMenu()->children()[0]->worldBoundingBox();
    EXPECT_LE(header.origin.y + header.size.height, missing.origin.y) << "the absent header is in sight";

    // A report ends the silence: the banner moves up to the list's top.
    ObjCalls::BeaconReport(("{\"uuid\":\"" + BeaconOf(9) + "\",\"rssi\":-60,\"dist\":1}").c_str());
    // Beacon 9 belongs to none of the four members, so the report ends the scanner's silence but
    // brings nobody back, and the missing banner has to stay.
    Backend().step(1);
    ASSERT_FALSE(pScreen->GetSilentBanner()->isVisible());
    // 64 is the banner's height: its bottom edge lies that far below the list's top, and the
    // list's view begins there.
    EXPECT_EQ(pScreen->GetMissingBanner()->worldBoundingBox().origin.y + 64, fListTop);
    EXPECT_EQ(ViewTop(pScreen), fListTop - 64);
}

TEST_F(RollCallMissingBannerTest, ATapOnANameScrollsTheListToThatMember) {
    std::vector<std::string> vecNames;
    for (int i = 1; i <= 60; ++i) vecNames.push_back("Member " + std::to_string(i));
    RollCallScene* pScreen = OpenHeard({true, true}, vecNames);
    for (int i = 0; i < 17; ++i) {
        // 59 of the 60 are heard each second, so after 17 s member 160, in the last row, is the
        // one member lost.
        HearAll(59);
        Seconds(1);
    }
    ASSERT_EQ(Names(pScreen), std::vector<std::string>{EntryFor(pScreen, 160)});
    ScrollView* pView = pScreen->GetListView();
    pView->setContentOffset(pView->maxContainerOffset());  // the teacher scrolled to the list's end
    // Taken once, because scrolling moves the content and leaves the view's rectangle where it is.
    // The cell's place is read anew at each call of inView.
    const Rect view = pView->worldBoundingBox();
    auto inView = [&] { return view.containsPoint(WorldCentre(Cell(pScreen, 160))); };
    ASSERT_FALSE(inView());
    TapNode(pScreen->GetMissingNames()[0]);
    EXPECT_TRUE(inView());
    // The centre can be in view while the upper part is cut off, so the top edge is checked too.
    const Rect cell = Cell(pScreen, 160)->worldBoundingBox();
    EXPECT_LE(cell.origin.y + cell.size.height, view.origin.y + view.size.height) << "shown whole";
    EXPECT_FALSE(Member(pScreen, 160)->m_bManual) << "the tap was the banner's, not the cell's";
}

// ---------------------------------------------------------------- answering

TEST_F(RollCallMissingBannerTest, TheButtonStopsTheSoundTheIconsStayAndANewLossWarnsAgain) {
    RollCallScene* pScreen = OpenHeard({true, true}, {"王小明", "李佳穎", "張家豪"});
    KeepHearing({2, 3}, 16.5);
    ASSERT_TRUE(IsPlayingMusic());
    MenuItemSprite* pButton = pScreen->GetAcknowledgeButton();
    ASSERT_TRUE(pButton->isVisible());
    TapNode(pButton);
    EXPECT_FALSE(IsPlayingMusic());
    EXPECT_FALSE(pButton->isVisible()) << "nothing left to answer";
    EXPECT_TRUE(BannerShown(pScreen)) << "王小明 is still gone";
    // 102 was last heard half a second before the first wait ended, so she is lost during this
    // one, while 101 stays gone and answered.
    KeepHearing({3}, 16.5);  // 李佳穎 is lost after the answer
    EXPECT_TRUE(ShowsWarning(pScreen, 101)) << "the icon stays through redraws";
    ASSERT_TRUE(ShowsWarning(pScreen, 102));
    EXPECT_TRUE(IsPlayingMusic()) << "her loss sounds";
    // Being unanswered outranks being gone longer: 101 was lost first, yet 102 leads.
    EXPECT_EQ(Names(pScreen), (std::vector<std::string>{EntryFor(pScreen, 102), EntryFor(pScreen, 101)}))
        << "the unanswered come first";
    EXPECT_TRUE(pButton->isVisible());
    m_pWorld->Png("team_assistant_missing_one_answered");
    TapNode(pButton);
    EXPECT_FALSE(IsPlayingMusic());

    // 王小明 comes back and is lost again: he warns again.
    KeepHearing({1, 3}, 1);
    EXPECT_FALSE(ShowsWarning(pScreen, 101));
    KeepHearing({3}, 16.5);
    EXPECT_TRUE(ShowsWarning(pScreen, 101));
    EXPECT_TRUE(IsPlayingMusic());
    // Coming back ended his old answer. He is now unanswered while 102 is still answered, so he
    // leads although she has been gone longer.
    EXPECT_EQ(Names(pScreen).front(), EntryFor(pScreen, 101));
}

TEST_F(RollCallMissingBannerTest, WithAcknowledgeOffTheBannerHasNoButtonAndWithTheBannerOffNothingToAnswer) {
    // The button needs both settings: with one of them off it is not created, whichever it is. The
    // warning sound does not depend on either.
    for (Switches switches : {Switches{true, false}, Switches{false, true}}) {
        MakeWorld(Size(640, 1136));
        RollCallScene* pScreen = OpenHeard(switches, {"王小明", "李佳穎"});
        EXPECT_EQ(pScreen->GetAcknowledgeButton(), nullptr);
        KeepHearing({2}, 16.5);
        EXPECT_EQ(BannerShown(pScreen), switches.bBanner);
        EXPECT_TRUE(IsPlayingMusic());
    }
}

// ---------------------------------------------------------------- pictures

TEST_F(RollCallMissingBannerTest, PicturesWithLongChineseNamesUnderTheScannerBannerAtTheDesignSizeAndWide) {
    const std::pair<const char*, Size> kWindows[] = {{"team_assistant_missing_design", Size(640, 1136)},
                                                     {"team_assistant_missing_wide", Size(1536, 2048)}};
    for (const auto& [pszName, window] : kWindows) {
        SCOPED_TRACE(pszName);
        MakeWorld(window);
        RollCallScene* pScreen = OpenHeard({true, true}, kLongNames);
        ObjCalls::BeaconReport(("{\"uuid\":\"" + BeaconOf(1) + "\",\"rssi\":-60,\"dist\":1}").c_str());
        Seconds(16);
        // Everyone was lost near the end of the wait above, so the picture shows them gone for
        // about 23 s instead of just lost.
        Seconds(23);
        ASSERT_TRUE(pScreen->GetSilentBanner()->isVisible());
        m_pWorld->Png(pszName);
        const Rect missing = pScreen->GetMissingBanner()->worldBoundingBox();
        // The same point is read again after the answer. Green tells the two looks apart: below
        // 120 on coral, above 200 on the calm ground.
        const Color4B ground = m_pWorld->At(missing.origin.x + missing.size.width / 2 - 3, missing.origin.y + 4);
        EXPECT_GT(ground.r, 180) << "the coral banner is drawn";
        EXPECT_LT(ground.g, 120);

        // Answered: the calm look.
        TapNode(pScreen->GetAcknowledgeButton());
        m_pWorld->Png(std::string(pszName) + "_answered");
        // The rectangle measured before the tap is used again, so answering must leave the banner
        // in its place.
        EXPECT_GT(m_pWorld->At(missing.origin.x + missing.size.width / 2 - 3, missing.origin.y + 4).g, 200);
    }
}

}  // namespace
}  // namespace rollui
