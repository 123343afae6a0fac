// What the roll-call screen tells about the beacons beyond present and
// absent, each switched on and off in the settings file: the banner while the
// scanner hears nothing, how long ago absent members were last heard near,
// and the marks of tags never heard. Switched off, none of it is there; on,
// nothing the screen already places moves (the absent count keeps its height,
// beside the tag check's phrase it reads as part of it), and the 0.5 s
// refresh updates it without rebuilding the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "bridge/ObjCalls.h"
#include "rollcall/HearingRules.h"
#include "screens/rollcall/RollCallUiSupport.h"
#include "screens/rollcall/ScreenParts.h"

using namespace engine;

namespace rollui {
namespace {

class RollCallBeaconMarksTest : public RollCallUiTest {
protected:
    // Every addition of the roll-call screen that tells of hearing, on or
    // off; warnings at the timeout, since a confirmed one redraws the list
    // when it comes, later than these tests look.
    static void SwitchFeatures(bool bOn) {
        LoadShippedSettings([bOn](Json::Value& root) {
            for (const char* pszKey : {"silent_scanner", "last_heard", "tag_check"}) root["features"][pszKey] = bOn;
            root["features"]["confirmed_warning"] = false;
        });
    }
    // Members 101 to 104 with beacons of minor 1 to 4, Bluetooth ready.
    RollCallScene* OpenFour(bool bMode, bool bFeatures) {
        SwitchFeatures(bFeatures);
        CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君"});
        RollCallScene* pScreen = Open(bMode);
        BluetoothReady();
        return pScreen;
    }
    // A report reaching the bridge's entry point, as the platform's scanner sends it.
    static void Report(int nMinor) {
        const std::string strReport = "{\"uuid\":\"" + BeaconOf(nMinor) + "\",\"rssi\":-60,\"dist\":1}";
        ObjCalls::BeaconReport(strReport.c_str());
    }
    static bool BannerShown(RollCallScene* pScreen) {
        Node* pBanner = pScreen->getChildByTag(RollCallScene::kSilentBannerTag);
        return pBanner && pBanner->isVisible();
    }
    static Label* LastHeard(RollCallScene* pScreen, int nId) {
        MenuItemSprite* pCell = Cell(pScreen, nId);
        return pCell ? dynamic_cast<Label*>(pCell->getChildByTag(RollCallScene::kLastHeardTag)) : nullptr;
    }
    static bool HasNotHeardMark(RollCallScene* pScreen, int nId) {
        MenuItemSprite* pCell = Cell(pScreen, nId);
        return pCell && pCell->getChildByTag(RollCallScene::kNotHeardIconTag);
    }
    static std::string Ago(int64_t nSeconds) { return HearingRules::LastHeardText(nSeconds); }
    // The member's beacon heard near every 5 s for this long, so it stays present.
    void KeepHearing(int nMinor, double dSeconds) {
        for (double d = 0; d < dSeconds; d += 5) {
            HearNear({nMinor});
            Seconds(std::min(5.0, dSeconds - d));
        }
    }
};

// ---------------------------------------------------------------- the silent scanner

TEST_F(RollCallBeaconMarksTest, TheBannerShowsPastTheLevelOfSilenceAfterAReportOnThisScreenAndGoesWithTheNext) {
    for (bool bOn : {true, false}) {
        SCOPED_TRACE(OnOff(bOn));
        MakeWorld(Size(640, 1136));
        RollCallScene* pScreen = OpenFour(true, bOn);
        EXPECT_EQ(pScreen->GetSilentBanner() != nullptr, bOn);
        Seconds(20);
        EXPECT_FALSE(BannerShown(pScreen)) << "nothing was ever heard on this screen";
        Report(1);
        HearNear({1});
        Seconds(15);
        EXPECT_FALSE(BannerShown(pScreen)) << "15 s of silence is the level, not past it";
        Seconds(1);
        EXPECT_EQ(BannerShown(pScreen), bOn);
        EXPECT_EQ(Member(pScreen, 101)->m_nState, rolltest::A) << "members still turn absent by the rules";
        Report(4);  // a report that names anybody ends the silence
        Backend().step(1);
        EXPECT_FALSE(BannerShown(pScreen));
    }
}

TEST_F(RollCallBeaconMarksTest, TheBannerLiesOverTheTopOfTheListAtTheDesignSizeAndWide) {
    const std::pair<const char*, Size> kWindows[] = {{"rollcall_silent_scanner_design", Size(640, 1136)},
                                                     {"team_assistant_silent_scanner_wide", Size(1536, 2048)}};
    for (const auto& [pszName, window] : kWindows) {
        SCOPED_TRACE(pszName);
        MakeWorld(window);
        RollCallScene* pScreen = OpenFour(window.width == 640, true);
        Report(1);
        Seconds(16.5);
        ASSERT_TRUE(BannerShown(pScreen));
        Node* pBanner = pScreen->GetSilentBanner();
        const Rect banner = pBanner->worldBoundingBox();
        const float fListTop = WinSize().height - pScreen->GetTopHeight();
        EXPECT_EQ(banner.origin.y + banner.size.height, fListTop);
        EXPECT_EQ(banner.origin.x, 0);
        EXPECT_EQ(banner.size, Size(WinSize().width, 64));
        Node* pAbsentHeader = pScreen->GetListMenu()->children()[0].get();
        const Rect header = pAbsentHeader->worldBoundingBox();
        EXPECT_LE(banner.origin.y, header.origin.y) << "the absent header is covered whole";
        EXPECT_GE(fListTop, header.origin.y + header.size.height);
        auto* pText = dynamic_cast<Label*>(pBanner->children()[0].get());
        EXPECT_EQ(pText->string(), LocalText("rollcall_scanner_silent"));
        EXPECT_LE(pText->boundingBox().origin.x + pText->boundingBox().size.width, banner.size.width - 10);
        m_pWorld->Png(pszName);
        EXPECT_GT(m_pWorld->At(banner.origin.x + banner.size.width - 30, banner.origin.y + 30).r, 200)
            << "the amber banner is drawn";
    }
}

TEST_F(RollCallBeaconMarksTest, TheBannerTakesTapsMeantForTheCellUnderIt) {
    RollCallScene* pScreen = OpenFour(true, true);
    Report(1);
    Seconds(16.5);
    ASSERT_TRUE(BannerShown(pScreen));
    const Rect banner = pScreen->GetSilentBanner()->worldBoundingBox();

    // Scrolled a little, the first cell's top passes under the banner.
    ScrollView* pView = pScreen->GetListView();
    pView->setContentOffset(pView->contentOffset() + Vec2(0, 50));
    const Rect cell = Cell(pScreen, 101)->worldBoundingBox();
    ASSERT_GT(cell.origin.y + cell.size.height, banner.origin.y + 5);
    const Vec2 cellTop(cell.origin.x + cell.size.width / 2, banner.origin.y + 5);
    Tap(cellTop.x, cellTop.y);
    Seconds(0.5);
    EXPECT_FALSE(Member(pScreen, 101)->m_bManual) << "the tap stayed on the banner";
    Report(2);
    Seconds(0.5);
    Tap(cellTop.x, cellTop.y);
    Seconds(0.5);
    EXPECT_TRUE(Member(pScreen, 101)->m_bManual) << "without the banner the cell takes it";
}

// ---------------------------------------------------------------- last heard

TEST_F(RollCallBeaconMarksTest, AbsentMembersHeardNearShowHowLongAgoAndTheRefreshUpdatesItWithoutARebuild) {
    for (bool bMode : {true, false})
        for (bool bOn : {true, false}) {
            SCOPED_TRACE(std::string(bMode ? "roll call, " : "team assistant, ") + OnOff(bOn));
            MakeWorld(Size(640, 1136));
            RollCallScene* pScreen = OpenFour(bMode, bOn);
            const int64_t nHeard = Clock::nowSeconds();
            HearNear({1, 2});
            Seconds(0.5);
            EXPECT_EQ(LastHeard(pScreen, 101), nullptr) << "present members show nothing new";
            KeepHearing(2, 16);
            ASSERT_EQ(Member(pScreen, 101)->m_nState, rolltest::A);
            pScreen->ReflashUpdate(0.5f);
            Label* pAgo = LastHeard(pScreen, 101);
            EXPECT_EQ(pAgo != nullptr, bOn);
            EXPECT_EQ(LastHeard(pScreen, 102), nullptr) << "still present";
            EXPECT_EQ(LastHeard(pScreen, 103), nullptr) << "never heard near";
            if (!pAgo) continue;
            EXPECT_EQ(pAgo->string(), Ago(Clock::nowSeconds() - nHeard));

            RefPtr<Menu> refList(pScreen->GetListMenu());  // held, so a new list cannot take its address
            KeepHearing(2, 45);
            pScreen->ReflashUpdate(0.5f);
            EXPECT_EQ(pScreen->GetListMenu(), refList.get()) << "no rebuild";
            EXPECT_EQ(LastHeard(pScreen, 101), pAgo);
            EXPECT_EQ(pAgo->string(), Ago(Clock::nowSeconds() - nHeard));
            EXPECT_EQ(pAgo->string(), rollcallui::FormatNumbers(LocalText("rollcall_heard_minutes"), 1, 0));
        }
}

TEST_F(RollCallBeaconMarksTest, AMemberSetAbsentByHandAndHeardNearLaterGetsTheTextAtTheNextRefresh) {
    RollCallScene* pScreen = OpenFour(true, true);
    TapNode(Cell(pScreen, 101));  // present by hand
    Seconds(0.5);
    TapNode(Cell(pScreen, 101));  // and absent by hand: detections leave it absent
    Seconds(0.5);
    RefPtr<Menu> refList(pScreen->GetListMenu());  // held, so a new list cannot take its address
    EXPECT_EQ(LastHeard(pScreen, 101), nullptr);
    const int64_t nHeard = Clock::nowSeconds();
    HearNear({1});
    Seconds(3);
    EXPECT_EQ(pScreen->GetListMenu(), refList.get());
    ASSERT_NE(LastHeard(pScreen, 101), nullptr);
    pScreen->ReflashUpdate(0.5f);
    EXPECT_EQ(LastHeard(pScreen, 101)->string(), Ago(Clock::nowSeconds() - nHeard));
}

TEST_F(RollCallBeaconMarksTest, WhereTheCaptionLeavesNoRoomTheTextStandsAtTheFootOfTheCellOnTheSamePlate) {
    SwitchFeatures(true);
    // Two rows of absent members: the first row has room under a one-line
    // caption, the last row is covered by the present header, and a caption
    // with a remark is two lines high.
    CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君", "陳冠宇"}, {"", "素食 Vegetarian"});
    RollCallScene* pScreen = Open(false);
    BluetoothReady();
    HearNear({1, 2, 3, 4, 5});
    Seconds(17);
    const struct {
        int nId;
        bool bAtFoot;
    } kCases[] = {{101, false}, {102, true}, {103, false}, {105, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nId);
        MenuItemSprite* pCell = Cell(pScreen, c.nId);
        Label* pText = LastHeard(pScreen, c.nId);
        ASSERT_NE(pText, nullptr);
        Node* pPlate = pCell->getChildByTag(RollCallScene::kLastHeardPlateTag);
        ASSERT_NE(pPlate, nullptr) << "one look wherever it stands";
        EXPECT_GT(pPlate->contentSize().width, pText->contentSize().width);
        EXPECT_EQ(pText->position().y, pPlate->position().y + pPlate->contentSize().height / 2) << "on the plate";
        EXPECT_EQ(pText->color(), LastHeard(pScreen, 101)->color());
        EXPECT_EQ(pText->systemFontSize(), LastHeard(pScreen, 101)->systemFontSize());
        if (c.bAtFoot) {
            EXPECT_EQ(pPlate->position().y, 8) << "at the foot, inside the cell";
            continue;
        }
        const Label* pCaption = Caption(pCell);
        EXPECT_EQ(pPlate->position().y + pPlate->contentSize().height,
                  pCaption->position().y - pCaption->contentSize().height)
            << "under the caption";
    }
}

// ---------------------------------------------------------------- tag check

TEST_F(RollCallBeaconMarksTest, InRollCallModeTagsNeverHeardAreMarkedAndCountedInTheAbsentHeaderUntilHeard) {
    struct Case {
        bool bMode, bOn, bMarks;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(std::string(c.bMode ? "roll call, " : "team assistant, ") + OnOff(c.bOn));
        MakeWorld(Size(640, 1136));
        RollCallScene* pScreen = OpenFour(c.bMode, c.bOn);
        HearNear({1});
        Seconds(0.5);
        TapNode(Cell(pScreen, 104));  // present by hand, its tag still unheard
        Seconds(0.5);
        EXPECT_FALSE(HasNotHeardMark(pScreen, 101));
        EXPECT_EQ(HasNotHeardMark(pScreen, 102), c.bMarks);
        EXPECT_EQ(HasNotHeardMark(pScreen, 104), c.bMarks) << "in the present section too";
        Label* pCount = pScreen->GetNotHeardLabel();
        ASSERT_EQ(pCount != nullptr, c.bMarks);
        if (!pCount) continue;
        EXPECT_EQ(pCount->string(), HearingRules::NotHeardText(3));
        EXPECT_TRUE(pCount->parent()->isVisible());

        // Heard far long after the student list: no state changes, no
        // rebuild, but the tag works.
        KeepHearing(1, 20);
        RefPtr<Menu> refList(pScreen->GetListMenu());  // held, so a new list cannot take its address
        Hear({{BeaconOf(1), 1}, {BeaconOf(2), -1}});
        Seconds(0.5);
        EXPECT_EQ(Member(pScreen, 102)->m_nState, rolltest::A);
        EXPECT_EQ(pScreen->GetListMenu(), refList.get());
        EXPECT_FALSE(HasNotHeardMark(pScreen, 102));
        EXPECT_EQ(pCount->string(), HearingRules::NotHeardText(2));

        Hear({{BeaconOf(1), 1}, {BeaconOf(3), -1}, {BeaconOf(4), -1}});
        Seconds(0.5);
        EXPECT_FALSE(pCount->parent()->isVisible()) << "every tag was heard";
    }
}

TEST_F(RollCallBeaconMarksTest, TheNotHeardPhraseEndsTheAbsentHeaderAndTheCountSaysWhatItCountsLeftOfIt) {
    RollCallScene* pScreen = OpenFour(true, true);
    Label* pPhrase = pScreen->GetNotHeardLabel();
    ASSERT_NE(pPhrase, nullptr);
    Node* pHeader = pPhrase->parent()->parent();
    const Rect header = pHeader->worldBoundingBox();
    const Rect phrase = pPhrase->worldBoundingBox();
    auto* pCount = dynamic_cast<Label*>(pHeader->getChildByTag(RollCallScene::kHeaderCountTag));
    ASSERT_NE(pCount, nullptr);
    EXPECT_EQ(pPhrase->string(), HearingRules::NotHeardText(4));
    EXPECT_EQ(pCount->string(), rollcallui::FormatNumbers(LocalText("rollcall_absent_then"), 4, 0));
    EXPECT_NEAR(phrase.origin.x + phrase.size.width, header.origin.x + header.size.width - 20, 1)
        << "at the right end, where the bare count stands";
    const Rect count = pCount->worldBoundingBox();
    EXPECT_LT(count.origin.x + count.size.width, phrase.origin.x - 30) << "left of the phrase and its mark";
    EXPECT_GT(count.origin.x, header.origin.x + 80 + 60) << "clear of the section title";
    EXPECT_NEAR(phrase.origin.y + phrase.size.height / 2, header.origin.y + header.size.height / 2, 1);

    // Every tag heard, the last from far away long after the student list,
    // so its member stays absent: the phrase goes and the bare count takes
    // the right end again.
    for (int i = 0; i < 4; ++i) {
        HearNear({1, 2, 3});
        Seconds(5);
    }
    Hear({{BeaconOf(1), 1}, {BeaconOf(2), 1}, {BeaconOf(3), 1}, {BeaconOf(4), -1}});
    Seconds(0.5);
    pHeader = pScreen->GetListMenu()->children()[0].get();
    pCount = dynamic_cast<Label*>(pHeader->getChildByTag(RollCallScene::kHeaderCountTag));
    ASSERT_NE(pCount, nullptr);
    EXPECT_FALSE(pHeader->getChildByTag(RollCallScene::kNotHeardGroupTag)->isVisible());
    EXPECT_EQ(Member(pScreen, 104)->m_nState, rolltest::A);
    EXPECT_EQ(pCount->string(), "1");
    EXPECT_NEAR(pCount->worldBoundingBox().origin.x + pCount->worldBoundingBox().size.width,
                header.origin.x + header.size.width - 20, 1);
}

// ---------------------------------------------------------------- nothing moves

// Where every node the screen placed without the additions is, in the order
// they are drawn; the additions' own nodes are left out, and of the absent
// count only its height on the bar is kept: beside the tag check's phrase it
// is part of that phrase.
void CollectPlaces(Node* pNode, std::vector<std::string>& vecPlaces, Node* pAbsentHeader = nullptr) {
    static const int kAdded[] = {RollCallScene::kSilentBannerTag, RollCallScene::kLastHeardTag,
                                 RollCallScene::kNotHeardIconTag, RollCallScene::kLastHeardPlateTag,
                                 RollCallScene::kNotHeardGroupTag};
    for (const auto& refChild : pNode->children()) {
        if (std::find(std::begin(kAdded), std::end(kAdded), refChild->tag()) != std::end(kAdded)) continue;
        const Rect box = refChild->worldBoundingBox();
        if (pNode == pAbsentHeader && refChild->tag() == RollCallScene::kHeaderCountTag) {
            vecPlaces.push_back("absent count at " + std::to_string(box.origin.y + box.size.height / 2));
            continue;
        }
        std::string strPlace = typeid(*refChild).name() + std::string(" ") + std::to_string(box.origin.x) + "," +
                               std::to_string(box.origin.y) + " " + std::to_string(box.size.width) + "x" +
                               std::to_string(box.size.height) + (refChild->isVisible() ? "" : " hidden");
        if (auto* pLabel = dynamic_cast<Label*>(refChild.get())) strPlace += " " + pLabel->string();
        vecPlaces.push_back(strPlace);
        CollectPlaces(refChild.get(), vecPlaces, pAbsentHeader);
    }
}

struct PictureCase {
    const char* pszName;
    bool bMode;
    Size window;
};

TEST_F(RollCallBeaconMarksTest, WithEveryAdditionOnNothingTheScreenPlacesMovesAtTheDesignSizeAndWide) {
    const PictureCase kCases[] = {{"rollcall_marks_design", true, Size(640, 1136)},
                                  {"rollcall_marks_wide", true, Size(1536, 2048)},
                                  {"team_assistant_marks_design", false, Size(640, 1136)},
                                  {"team_assistant_marks_wide", false, Size(1536, 2048)}};
    for (const PictureCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> vecPlaces[2];
        for (bool bOn : {false, true}) {
            MakeWorld(c.window);
            SwitchFeatures(bOn);
            CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君", "陳冠宇", "楊雅婷", "黃柏翰", "吳欣妤", "Emily Chen",
                          "Jason Lin", "Sophia Wang"},
                         {"", "素食 Vegetarian", "", "", "氣喘，隨身攜帶吸入器", "", "", "暈車，請坐前排", "",
                          "Peanut allergy"});
            RollCallScene* pScreen = Open(c.bMode);
            BluetoothReady();
            Report(1);
            HearNear({1, 2, 3, 4, 5, 6, 7});
            Seconds(10);
            Report(1);
            HearNear({1, 2, 3, 4});  // 5 to 7 walk away
            Seconds(7);
            TapNode(Cell(pScreen, 109));  // set by hand
            Seconds(0.5);
            ASSERT_EQ(Member(pScreen, 105)->m_nState, rolltest::A);
            if (bOn) {
                EXPECT_FALSE(BannerShown(pScreen));
                EXPECT_NE(LastHeard(pScreen, 106), nullptr);
                EXPECT_EQ(HasNotHeardMark(pScreen, 110), c.bMode);
            }
            CollectPlaces(pScreen, vecPlaces[bOn], pScreen->GetListMenu()->children()[0].get());
            if (bOn) m_pWorld->Png(c.pszName);
        }
        EXPECT_EQ(vecPlaces[1], vecPlaces[0]);
    }
}

}  // namespace
}  // namespace rollui
