// The roll-call screen driven as a teacher drives it: a class loaded from the
// store, beacons heard through the detection notification, taps at design
// points, the clock stepped frame by frame. Submissions online go to the
// stand-in server on loopback (RollCallSubmitTest.cpp).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/Pictures.h"
#include "screens/rollcall/RollCallUiSupport.h"
#include "screens/settings/SettingScene.h"
#include "widgets/LoadingLayer.h"
#include "widgets/Widgets.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace rollui {
namespace {

// Text past 1023 bytes is cut by snprintf. Surplus arguments are ignored in C, so a phrase with a
// single number can be formatted by passing 0 for b, as AbsentCount does.
std::string Format2(const char* pszFormat, int a, int b) {
    char szText[1024];
    std::snprintf(szText, sizeof szText, pszFormat, a, b);
    return szText;
}

// The helpers read the drawn node tree: they find things by type, by the order in which children
// were added, by tag or by position. A change in how the screen builds its nodes has to be
// followed here.
class RollCallSceneTest : public RollCallUiTest {
protected:
    // The screen's own menu of buttons (the list's menu is inside the scroll view).
    static Menu* ButtonMenu(RollCallScene* pScreen) {
        // Looks at direct children alone and takes the first Menu, which is why the list's menu,
        // deeper down, is not found.
        for (const auto& refChild : pScreen->children())
            if (auto* pMenu = dynamic_cast<Menu*>(refChild.get())) return pMenu;
        return nullptr;
    }
    // The places come in the order the buttons were added, and the layout test compares them in
    // that order.
    static std::vector<Vec2> ButtonPlaces(RollCallScene* pScreen) {
        std::vector<Vec2> vecPlaces;
        for (const auto& refChild : ButtonMenu(pScreen)->children()) vecPlaces.push_back(refChild->position());
        return vecPlaces;
    }
    // Non-item children of the list menu: the two section headers, top first.
    static std::vector<Node*> Headers(RollCallScene* pScreen) {
        std::vector<Node*> vecHeaders;
        // Cells are menu items and the headers are not, which is what separates them. Callers rely
        // on index 0 being the absent header and index 1 the present one.
        for (const auto& refChild : pScreen->GetListMenu()->children())
            if (!dynamic_cast<MenuItem*>(refChild.get())) vecHeaders.push_back(refChild.get());
        return vecHeaders;
    }
    // The title comes first and the count second; callers take index 1 for the number.
    static std::vector<std::string> HeaderTexts(Node* pHeader) {
        std::vector<std::string> vecTexts;
        for (const auto& refChild : pHeader->children())
            if (auto* pLabel = dynamic_cast<Label*>(refChild.get())) vecTexts.push_back(pLabel->string());
        return vecTexts;
    }
    // The absent header's count: the bare number, or beside the tag check's
    // phrase (while it shows) the number that says what it counts.
    static std::string AbsentCount(Node* pHeader, int nAbsent) {
        Node* pNotHeard = pHeader->getChildByTag(RollCallScene::kNotHeardGroupTag);
        if (!pNotHeard || !pNotHeard->isVisible()) return std::to_string(nAbsent);
        return Format2(LocalText("rollcall_absent_then"), nAbsent, 0);
    }
    static bool IsInAbsentSection(RollCallScene* pScreen, int nId) {
        MenuItemSprite* pCell = Cell(pScreen, nId);
        // List positions run downwards from 0 into the negative, so a cell above the present
        // header belongs to the absent section. With nine absent members the header is at -700:
        // the ninth, at -565, is absent, and a cell at -815 is present. A member without a cell
        // gives false, so where that matters the tests check the cell as well.
        return pCell && pCell->position().y > Headers(pScreen)[1]->position().y;
    }
    static Node* WarningIcon(RollCallScene* pScreen, int nId) {
        MenuItemSprite* pCell = Cell(pScreen, nId);
        // Null means either no cell or a cell without the icon.
        return pCell ? pCell->getChildByTag(RollCallScene::kWarningIconTag) : nullptr;
    }
    static bool MissingBannerShown(RollCallScene* pScreen) {
        Node* pBanner = pScreen->GetMissingBanner();
        return pBanner && pBanner->isVisible();
    }
    static Node* QuietMark(RollCallScene* pScreen, int nId) {
        MenuItemSprite* pCell = Cell(pScreen, nId);
        return pCell ? pCell->getChildByTag(RollCallScene::kQuietMarkTag) : nullptr;
    }
    static bool HasLockIcon(Node* pCell) {
        for (const auto& refChild : pCell->children())
            if (refChild->position() == Vec2(14, pCell->contentSize().height - 17)) return true;
        return false;
    }
    // Team-assistant mode: 101 and 102 heard near once, then past the level.
    RollCallScene* OpenTwoTimedOut() {
        // The caller chooses between immediate and confirmed warnings before calling this, since
        // the screen is opened here and the timeout has already passed when it returns.
        CacheNumbered(2);
        RollCallScene* pScreen = Open(false);
        BluetoothReady();
        HearNear({1, 2});
        Seconds(16.5);
        return pScreen;
    }
    // Five members; 101 to 103 heard near, 104 never, 105 on the tourist
    // list only (no beacon, never drawn).
    RollCallScene* OpenThreeOfFive(bool bMode) {
        // The first list holds the members, the second their beacons. 105 is missing from the
        // second, so nothing can place it, yet it still counts in the class total of five.
        CacheClass({{"101", Json::Value(0), "王小明"}, {"102", Json::Value(0), "李佳穎", "素食 Vegetarian", "2"},
                    {"103", Json::Value(0), "張家豪"}, {"104", Json::Value(0), "劉怡君", "", "2"},
                    {"105", Json::Value(0), "陳冠宇"}},
                   {{"101", kUuid, "10001", "1"}, {"102", kUuid, "10001", "2"}, {"103", kUuid, "10001", "3"},
                    {"104", kUuid, "10001", "4"}});
        RollCallScene* pScreen = Open(bMode);
        BluetoothReady();
        HearNear({1, 2, 3});
        // A report changes the model at once, but the list follows at the half-second refresh.
        Seconds(0.5);
        return pScreen;
    }
};

// ---------------------------------------------------------------- the fixed parts

struct LayoutCase {
    // True opens roll-call mode, false the team assistant.
    bool bMode;
    Size window;
};

TEST_F(RollCallSceneTest, EachModeHasItsTitleButtonsAndListAreaAtTheWindowsSize) {
    const LayoutCase kCases[] = {{true, Size(640, 1136)}, {false, Size(640, 1136)},
                                 {true, Size(1920, 1080)}, {false, Size(1920, 1080)}};
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(std::string(c.bMode ? "roll call " : "team assistant ") + std::to_string(int(c.window.width)));
        MakeWorld(c.window);
        CacheNumbered(3);
        RollCallScene* pScreen = Open(c.bMode);
        const float W = WinSize().width, H = WinSize().height;

        Node* pTopBar = pScreen->getChildByTag(RollCallScene::kTopBarTag);
        ASSERT_NE(pTopBar, nullptr);
        EXPECT_EQ(pTopBar->contentSize(), Size(W, 72));
        EXPECT_EQ(pTopBar->boundingBox().origin, Vec2(0, H - 72));
        auto* pTitle = dynamic_cast<Label*>(pTopBar->getChildByTag(RollCallScene::kTitleTag));
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(pTitle->string(), LocalText(c.bMode ? "rollcall_btn1" : "rollcall_btn4"));
        EXPECT_EQ(pTitle->position(), Vec2(W / 2, 36));

        // Centre of the space to the right of the middle button, whose half width is 152. At 640
        // wide the space begins at 472 and its centre is 556; the lock button mirrors it at 84.
        const float fReset = std::trunc(W / 2 + 152) + (W - std::trunc(W / 2 + 152)) / 2;
        // In both modes the back button comes first and the settings or level-time button second.
        // In team-assistant mode the last four are the near and far switches, whose "on" and "off"
        // items lie on top of each other, hence the doubled places.
        const std::vector<Vec2> vecButtons =
            c.bMode ? std::vector<Vec2>{{35, H - 36}, {W - 35, H - 36}, {W / 2, 45}, {fReset, 45},
                                        {(W / 2 - 152) / 2, 45}}
                    : std::vector<Vec2>{{35, H - 36}, {W - 35, H - 36}, {W / 4, 45},
                                        {W / 4, 45},  {3 * W / 4, 45},  {3 * W / 4, 45}};
        EXPECT_EQ(ButtonPlaces(pScreen), vecButtons);
        EXPECT_EQ(ButtonMenu(pScreen)->children()[1]->scale(), 0.6f) << "settings or level time";
        EXPECT_EQ(pScreen->GetLevelTimeLabel() != nullptr, !c.bMode);
        if (!c.bMode) {
            EXPECT_EQ(pScreen->GetLevelTimeLabel()->string(), "逾時 15 秒");
            // Converting the label's origin gives its left edge in the window; half its width is
            // added to compare centres.
            EXPECT_EQ(pScreen->GetLevelTimeLabel()->convertToWorldSpace(Vec2(0, 0)).x +
                          pScreen->GetLevelTimeLabel()->contentSize().width / 2,
                      W - 140);
        }

        // Three bars of 72, 49 and 72 make 193. With 90 at the bottom, a window 1136 high leaves
        // 853 for the list, which is the view size checked below.
        EXPECT_EQ(pScreen->GetTopHeight(), 72 + 49 + 72);
        EXPECT_EQ(pScreen->GetBottomHeight(), 90);
        ScrollView* pList = pScreen->GetListView();
        ASSERT_EQ(pScreen->getChildByTag(RollCallScene::kListAreaTag), pList);
        EXPECT_EQ(pList->position(), Vec2(0, 90));
        EXPECT_EQ(pList->viewSize(), Size(W, H - 193 - 90));
        EXPECT_EQ(pScreen->GetCountLabel()->convertToWorldSpace(Vec2()).y +
                      pScreen->GetCountLabel()->contentSize().height / 2,
                  H - 121 - 36)
            << "the count label sits at the centre of the third bar";
        // The tests' clock starts at this moment and moves when a test steps or advances it.
        EXPECT_EQ(pScreen->GetDateLabel()->string(), "2023-11-15");
        EXPECT_EQ(pScreen->GetTimeLabel()->string(), "06:13:20");
    }
}

TEST_F(RollCallSceneTest, InTeamAssistantModeNearShowsOnAndFarOffUntilTheSwitchesAreTapped) {
    CacheNumbered(2);
    RollCallScene* pScreen = Open(false);
    BluetoothReady();
    // Items 0 and 1 are "near" on and off, 2 and 3 are "far" on and off. One item of each pair
    // shows at a time, so the pattern is either 0 and 3 or 1 and 2.
    auto shown = [&] {
        std::vector<bool> vecShown;
        for (int i = 0; i < 4; ++i) vecShown.push_back(pScreen->GetSwitch(i)->isVisible());
        return vecShown;
    };
    EXPECT_EQ(pScreen->GetRange(), 70);
    EXPECT_THAT(shown(), ElementsAre(true, false, false, true));
    // Black text marks the switch that is on, white the one that is off.
    EXPECT_EQ(ButtonLabel(pScreen->GetSwitch(0))->color(), Color3B::black());
    EXPECT_EQ(ButtonLabel(pScreen->GetSwitch(3))->color(), Color3B::white());
    const float W = WinSize().width;
    // Both "far" items lie at this point, so the tap has to reach the one that is visible.
    Tap(3 * W / 4, 45);
    EXPECT_EQ(pScreen->GetRange(), 95);
    EXPECT_THAT(shown(), ElementsAre(false, true, true, false));
    Tap(3 * W / 4, 45);  // "far" now shows on and does nothing
    EXPECT_EQ(pScreen->GetRange(), 95);
    Tap(W / 4, 45);
    EXPECT_EQ(pScreen->GetRange(), 70);
    EXPECT_THAT(shown(), ElementsAre(true, false, false, true));
    // The switch records the range only; scanning keeps hearing everything.
    EXPECT_EQ(CCObjCalls::Share()->GetRssiThreshold(), -100);
}

// ---------------------------------------------------------------- life of the screen

TEST_F(RollCallSceneTest, TheScreenStartsAtLevel15ObservesFiveNotificationsAndLetsAllGoWhenDestroyed) {
    const char* const kNames[] = {"OBJCALLS_UPDATE_SETTING", "PostSubmitTouristChekIn",
                                  "PostGetTouristInfoByClassId", "PostGetStudentListByClassId",
                                  "OBJCALLS_BLE_STATE"};
    // Set to something other than 15 first, so that the next check proves the opening screen
    // resets the level.
    ASSERT_TRUE(TimeoutLevel::Set(30));
    CacheNumbered(3);
    RollCallScene* pScreen = Open(false);
    EXPECT_EQ(TimeoutLevel::Get(), 15.0f);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    // Exactly one observer each: a second registration would handle a notification twice.
    for (const char* pszName : kNames) EXPECT_EQ(NotificationCenter::instance().observerCount(pszName), 1u) << pszName;
    EXPECT_EQ(m_nBleChecks, 1);
    BluetoothReady();
    ASSERT_TRUE(CCObjCalls::Share()->IsOpneBle());
    // Bluetooth and the warning sound are switched on before leaving, so that the checks after the
    // pop have something to see stopped.
    PlayMusic("wraning.wav", true, true, true);
    ASSERT_TRUE(IsPlayingMusic());

    Director::instance().popScene();
    // Popping takes effect as frames run, so the screen is destroyed during these steps and not
    // inside popScene.
    Backend().step(2);
    EXPECT_EQ(RollCallScene::getInstance(), nullptr);
    for (const char* pszName : kNames) EXPECT_EQ(NotificationCenter::instance().observerCount(pszName), 0u) << pszName;
    // The detection notification is not among the five names above, so it is checked by itself.
    EXPECT_EQ(NotificationCenter::instance().observerCount("OBJCALLS_BLE_DETECT"), 0u);
    EXPECT_FALSE(CCObjCalls::Share()->IsOpneBle());
    EXPECT_FALSE(IsPlayingMusic());
}

TEST_F(RollCallSceneTest, ThePumpRunsEveryFrameAndTheLabelsFollowTheClockEveryHalfSecond) {
    // Paired with ObjCalls_Uninit at the end. This test needs the real queue, because it checks
    // that the screen itself empties it.
    ObjCalls_Init();
    CacheNumbered(2);
    RollCallScene* pScreen = Open(false);
    ASSERT_FALSE(pScreen->GetModel()->IsScanning());
    // The answer is only queued here. Scanning begins when the screen's per-frame pump hands it
    // on, hence the single step before the check.
    ObjCalls::GetBeaconsState("5");  // as the platform answers the BLE check
    Backend().step(1);
    EXPECT_TRUE(pScreen->GetModel()->IsScanning()) << "the pump posted the state within a frame";
    EXPECT_EQ(pScreen->GetTimeLabel()->string(), "06:13:20");
    Seconds(1.0);
    EXPECT_EQ(pScreen->GetTimeLabel()->string(), "06:13:21");
    Clock::advance(17 * 3600.0);  // past midnight in Taipei
    Seconds(0.5);
    // 17 hours after 06:13:21 it is 23:13:21, still the same day, so the date must not have
    // changed yet.
    EXPECT_EQ(pScreen->GetDateLabel()->string(), "2023-11-15");
    // 50 minutes more take the clock from 23:13 to 00:03, and the next refresh has to show the new
    // date.
    Clock::advance(3000.0);
    Seconds(0.5);
    EXPECT_EQ(pScreen->GetDateLabel()->string(), "2023-11-16");
    ObjCalls_Uninit();
}

struct LeaveCase {
    const char* pszHow;
    bool bBackKey;
};

TEST_F(RollCallSceneTest, TheBackButtonAndTheBackKeyLeaveTheScreen) {
    for (const LeaveCase& c : {LeaveCase{"button", false}, LeaveCase{"key", true}}) {
        SCOPED_TRACE(c.pszHow);
        CacheNumbered(1);
        Open(true);
        // The scene below and the roll-call screen make two; leaving must bring the count down to
        // one.
        ASSERT_EQ(Director::instance().sceneCount(), 2u);
        if (c.bBackKey)
            Backend().pressBack();
        else
            Tap(35, WinSize().height - 36);
        Backend().step(1);
        EXPECT_EQ(Director::instance().sceneCount(), 1u);
        EXPECT_EQ(RollCallScene::getInstance(), nullptr);
    }
}

TEST_F(RollCallSceneTest, TwoBackPressesInOneFrameLeaveOnlyTheRollCallScreen) {
    CacheNumbered(1);
    Open(true);
    ASSERT_EQ(Director::instance().sceneCount(), 2u);
    // The first press asks for the scene change, which waits for the next frame, so the second
    // press still finds the roll-call screen on the stage. It must not ask again, or the count
    // would fall from 2 to 0.
    Backend().pressBack();
    Backend().pressBack();  // before the frame puts the screen below on the stage
    Backend().step(1);
    EXPECT_EQ(Director::instance().sceneCount(), 1u) << "the screen below stays";
    EXPECT_EQ(RollCallScene::getInstance(), nullptr);
}

TEST_F(RollCallSceneTest, WithAnotherScreenPushedOverItMembersStillTurnAbsentAndTheListFollows) {
    // Without a confirmation time the icon is due as soon as 101 times out, so 16 s are enough for
    // the check below.
    WarnAtTheTimeout();
    CacheNumbered(3);
    RollCallScene* pScreen = Open(false);
    BluetoothReady();
    HearNear({1});
    Seconds(0.5);
    ASSERT_FALSE(IsInAbsentSection(pScreen, 101));
    Director::instance().pushScene(Scene::create());
    Backend().step(1);
    // The covered screen no longer runs as a scene, yet its timeouts, its redraws and its clock
    // label have to go on, or a lost member would go unnoticed while another screen is open.
    ASSERT_FALSE(pScreen->isRunning());
    Seconds(16);
    EXPECT_EQ(Member(pScreen, 101)->m_nState, rolltest::A);
    EXPECT_TRUE(IsInAbsentSection(pScreen, 101)) << "redrawn underneath";
    EXPECT_NE(WarningIcon(pScreen, 101), nullptr);
    EXPECT_NE(pScreen->GetTimeLabel()->string(), "06:13:20");
}

// ---------------------------------------------------------------- the list

TEST_F(RollCallSceneTest, ThreeOfFivePresentShow3Of5AndTheMarkRecordMessageGets2And3) {
    RollCallScene* pScreen = OpenThreeOfFive(true);
    // The total counts 105 although it has no cell. The absent header counts the drawn members and
    // says 1, while the record message below counts 5 - 3 = 2 as not there.
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "3/5");
    EXPECT_EQ(Cells(pScreen).size(), 4u) << "the member never placed is not drawn";
    EXPECT_EQ(Cell(pScreen, 105), nullptr);
    EXPECT_THAT(HeaderTexts(Headers(pScreen)[0]),
                ElementsAre(LocalText("rollcall_no_attend"), AbsentCount(Headers(pScreen)[0], 1)));
    EXPECT_THAT(HeaderTexts(Headers(pScreen)[1]), ElementsAre(LocalText("rollcall_attend"), "3"));

    Tap(WinSize().width / 2, 45);
    CCAlert* pAlert = AlertOn(pScreen, RollCallScene::kAlertMarkRecord);
    ASSERT_NE(pAlert, nullptr);
    EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_INPUT);
    EXPECT_THAT(pAlert->GetMessage(), ::testing::StartsWith(Format2(LocalText("attendance_record"), 2, 3)));
    // The whole sentence is checked as well, so that the two numbers cannot change places unseen.
    EXPECT_THAT(pAlert->GetMessage(), HasSubstr("未到 2 人，已到 3 人"));
    ASSERT_NE(pAlert->m_pInputBox, nullptr);
    EXPECT_EQ(pAlert->m_pInputBox->placeHolder(), LocalText("rollcall_title_input_addr"));
    EXPECT_EQ(pAlert->m_pInputBox->maxLength(), 20);
}

// How far the list is scrolled down from its top.
float ScrolledFromTop(RollCallScene* pScreen) {
    const ScrollView* pView = pScreen->GetListView();
    // The smallest offset shows the top of the list and offset 0 the bottom, so the difference
    // grows from 0 as the list is scrolled down.
    return pView->contentOffset().y - pView->minContainerOffset().y;
}

TEST_F(RollCallSceneTest, ARedrawKeepsTheListWhereTheTeacherScrolledItAndOnlyOpeningStartsAtTheTop) {
    CacheNumbered(40);
    RollCallScene* pScreen = Open(true);
    BluetoothReady();
    Seconds(0.5);
    ScrollView* pView = pScreen->GetListView();
    // There must be more than 1000 points to scroll, so that the 600 used below is a place in the
    // middle and is not clamped at either end.
    ASSERT_GT(pView->contentSize().height, pView->viewSize().height + 1000) << "ten rows of absent members";
    EXPECT_EQ(ScrolledFromTop(pScreen), 0) << "a new screen shows the top of the list";

    pView->setContentOffset(Vec2(0, pView->minContainerOffset().y + 600));
    HearNear({1, 2});
    Seconds(0.5);
    ASSERT_FALSE(IsInAbsentSection(pScreen, 101)) << "redrawn";
    EXPECT_EQ(ScrolledFromTop(pScreen), 600) << "the list keeps its place";

    // At the very bottom, a list that loses a row keeps its bottom in view.
    pView->setContentOffset(Vec2(0, 0));
    std::vector<Detection> vecEveryone;
    // With 38 absent and 2 present the list has 10 + 1 rows. Once everyone is present it has 10,
    // so it becomes shorter while it stands at its bottom.
    for (int i = 1; i <= 40; ++i) vecEveryone.push_back({BeaconOf(i), 1});
    Hear(vecEveryone);
    Seconds(0.5);
    ASSERT_EQ(pScreen->GetModel()->GetOfflineCount(), 0);
    EXPECT_EQ(pView->contentOffset().y, 0) << "clamped to the shorter list";
}

TEST_F(RollCallSceneTest, TheCountChangesInTheSameFrameAsTheSections) {
    RollCallScene* pScreen = OpenThreeOfFive(false);
    // Two readings of the same number from different labels: the present header's second text, and
    // the part of the count before the slash, "3" out of "3/5".
    const auto presentInHeader = [pScreen] { return HeaderTexts(Headers(pScreen)[1])[1]; };
    const auto presentInCount = [pScreen] {
        const std::string strCount = pScreen->GetCountLabel()->string();
        return strCount.substr(0, strCount.find('/'));
    };
    // 101 to 103 time out after 15 s; 101 comes back after 20 s.
    for (int nFrame = 0; nFrame < 60 * 25; ++nFrame) {
        if (nFrame == 60 * 20) HearNear({1});
        Seconds(1.0 / 60);
        ASSERT_EQ(presentInCount(), presentInHeader()) << "frame " << nFrame;
    }
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "1/5");
}

TEST_F(RollCallSceneTest, WithNobodyAbsentThePresentHeaderStandsBelowTheAbsentOne) {
    CacheNumbered(2);
    RollCallScene* pScreen = Open(true);
    BluetoothReady();
    HearNear({1, 2});
    Seconds(0.5);
    ASSERT_EQ(pScreen->GetModel()->GetOfflineCount(), 0);
    const std::vector<Node*> vecHeaders = Headers(pScreen);
    ASSERT_EQ(vecHeaders.size(), 2u);
    EXPECT_EQ(vecHeaders[0]->position(), Vec2(20, -30));
    EXPECT_EQ(vecHeaders[1]->position(), Vec2(20, -30 - 55 - 10)) << "a bar's height and a gap lower";
    // From the present header at -95 come a gap of 10 and half the row height of 210, which puts
    // the first row's centre at -210.
    EXPECT_EQ(Cell(pScreen, 101)->position().y, -95 - 10 - 105);
}

TEST_F(RollCallSceneTest, NineAbsentMembersFillRowsOfFourFourAndOneAndThePresentHeaderFollows) {
    CacheNumbered(10);
    RollCallScene* pScreen = Open(true);
    BluetoothReady();
    HearNear({10});
    Seconds(0.5);
    // A margin of 10 on both sides leaves 620, so a column is 155 wide and the centres are at
    // 87.5, 242.5, 397.5 and 552.5.
    const float w = std::trunc((640 - 20) / 4.0f);
    const float kColumns[] = {w / 2 + 10, w / 2 + 10 + w, w / 2 + 10 + 2 * w, w / 2 + 10 + 3 * w};
    for (int i = 0; i < 9; ++i) {
        MenuItemSprite* pCell = Cell(pScreen, 101 + i);
        ASSERT_NE(pCell, nullptr) << i;
        // i % 4 gives the column and i / 4, whole numbers, the row. For member 109, i is 8: column
        // 0, row 2, so y is -145 - 420 = -565.
        EXPECT_EQ(pCell->position(), Vec2(kColumns[i % 4], -40 - 105 - 210 * (i / 4))) << "member " << 101 + i;
        // The cell carries a pointer to its member, so the pointer itself is compared and not just
        // the id.
        EXPECT_EQ(pCell->userData(), Member(pScreen, 101 + i));
    }
    const std::vector<Node*> vecHeaders = Headers(pScreen);
    ASSERT_EQ(vecHeaders.size(), 2u);
    EXPECT_EQ(vecHeaders[0]->position(), Vec2(20, -30));
    EXPECT_EQ(vecHeaders[0]->contentSize(), Size(640 * 0.96f, 55));
    EXPECT_EQ(vecHeaders[0]->anchorPoint(), Vec2(0, 0.5f));
    // Three rows take 630 even though the third holds one cell, so the header stands at -700.
    EXPECT_EQ(vecHeaders[1]->position(), Vec2(20, -40 - 3 * 210 - 30)) << "below the third row";
    EXPECT_EQ(Cell(pScreen, 110)->position(), Vec2(kColumns[0], -700 - 10 - 105));
    EXPECT_THAT(HeaderTexts(vecHeaders[0]), ElementsAre(LocalText("rollcall_no_attend"), AbsentCount(vecHeaders[0], 9)));

    // The menu hangs from the top of a container as tall as the list, shown from its top.
    ScrollView* pList = pScreen->GetListView();
    // The last row's centre is at -815 and half a row reaches to -920, which is the whole height
    // of the list.
    EXPECT_EQ(pList->contentSize().height, 920);
    EXPECT_EQ(pScreen->GetListMenu()->position(), Vec2(0, 920));
    // The offset that puts the content's top at the view's top. For a view 853 high it is -67.
    EXPECT_EQ(pList->contentOffset(), Vec2(0, pList->viewSize().height - 920));
    // 27.5 is half the header's height of 55, so this is its centre line in the window, 30 below
    // the 193 of the three bars.
    EXPECT_EQ(Director::instance().winSize().height - 193 - 30,
              vecHeaders[0]->convertToWorldSpace(Vec2(0, 27.5f)).y);
}

TEST_F(RollCallSceneTest, CaptionsShowNameAndRemarkAndALongNameIsSetSmallerInItsBox) {
    // A second row below them, so nothing but the next row limits the captions.
    CacheMembers({"Ann", "Ben", "Bartholomew-Alexander", "Dee", "Eve"}, {"", "cap, no peanuts", ""});
    RollCallScene* pScreen = Open(true);
    struct CaptionCase {
        int nId;
        const char* pszText;
        float fFont;
        Size box;
        const char* pszShownBeginning;  // null: the whole text shows; else cut with an ellipsis after this
    };
    // A short name alone is set at 24 without a box. A name with a remark, or a name too wide for
    // that, goes to 20 in a box of 150 by 80, and only what still has no room is cut.
    const CaptionCase kCases[] = {{101, "Ann", 24, Size(), nullptr},
                                  {102, "Ben\ncap, no peanuts", 20, Size(150, 80), "Ben\ncap, no"},
                                  {103, "Bartholomew-Alexander", 20, Size(150, 80), nullptr}};
    for (const CaptionCase& c : kCases) {
        SCOPED_TRACE(c.nId);
        MenuItemSprite* pCell = Cell(pScreen, c.nId);
        ASSERT_NE(pCell, nullptr);
        Label* pCaption = Caption(pCell);
        ASSERT_NE(pCaption, nullptr);
        if (!c.pszShownBeginning) {
            EXPECT_EQ(pCaption->string(), c.pszText);
        } else {
            // A third line would run under the next row's frame.
            EXPECT_THAT(pCaption->string(), ::testing::StartsWith(c.pszShownBeginning));
            EXPECT_THAT(pCaption->string(), ::testing::EndsWith(LocalText("list_text_ellipsis")));
        }
        EXPECT_EQ(pCaption->systemFontSize(), c.fFont);
        EXPECT_EQ(pCaption->dimensions(), c.box);
        EXPECT_EQ(pCaption->color(), Color3B::black());
        EXPECT_EQ(pCaption->anchorPoint(), Vec2(0.5f, 1));
        // The caption is anchored at its top centre, 68 below the middle of the cell, so longer
        // text grows downwards towards the next row.
        EXPECT_EQ(pCaption->position(), Vec2(pCell->contentSize().width / 2, pCell->contentSize().height / 2 - 68));
        // A zero width means no box was set and nothing wraps the text, so its own width has to
        // stay within the 150 that a box would have given.
        if (c.box.width == 0) {
            EXPECT_LE(pCaption->contentSize().width, 150);
        }
    }
}

// The bottom of the text a caption draws, in world points: its box is
// taller than the text, so the text is measured as the caption wraps it.
float TextBottom(Label* pCaption) {
    const Size box = pCaption->dimensions();
    // The probe has the caption's font, size and wrapping width but no fixed height, so it comes
    // out as tall as the wrapped text itself.
    Label* pProbe = Label::createWithSystemFont(pCaption->string(), kSystemFont, pCaption->systemFontSize(),
                                                Size(box.width, 0), TextHAlignment::Center);
    const Vec2 top = pCaption->convertToWorldSpace(Vec2(0, pCaption->contentSize().height));
    // The text starts at the top of the box, so its height is taken off the box's top edge. The
    // probe is not scaled, so the result holds for a caption drawn at scale 1.
    return top.y - pProbe->contentSize().height;
}

TEST_F(RollCallSceneTest, ARemarkTheNextRowOrAHeaderWouldCoverIsCutWithAnEllipsisWhereItCanStillBeSeen) {
    // Six absent members: a first row whose captions meet the second row,
    // and a last row whose captions meet the present header. Below the
    // present section's last row nothing is drawn: its box is its room.
    CacheMembers({"陳冠宇", "李佳穎", "Ann", "Ben", "Jason Lin", "Dee", "Grace"},
                 {"氣喘，隨身攜帶吸入器，請老師留意", "素食 Vegetarian", "", "short", "Peanut allergy, carries an EpiPen",
                  "", "Wears glasses"});
    RollCallScene* pScreen = Open(true);
    BluetoothReady();
    // Only 107 is heard. The other six stay absent and fill one row of four and one of two, with
    // the present header below them.
    HearNear({7});
    Seconds(0.5);
    ASSERT_EQ(Member(pScreen, 107)->m_nState, rolltest::P);
    const std::vector<Node*> vecHeaders = Headers(pScreen);
    const float fPresentHeaderTop = vecHeaders[1]->worldBoundingBox().origin.y + vecHeaders[1]->worldBoundingBox().size.height;
    // 105 is the first cell of the second row, and the top of its frame is what the captions of
    // 101 to 104 must stay above.
    const float fSecondRowTop = [&] {
        const Rect cell = Cell(pScreen, 105)->worldBoundingBox();
        return cell.origin.y + cell.size.height;
    }();
    // The limit is the top edge of whatever is drawn below the cell. Under 107 there is nothing,
    // so minus infinity lets any text bottom pass.
    const struct {
        int nId;
        bool bCut;
        float fCoverTop;
    } kCases[] = {{101, true, fSecondRowTop}, {102, true, fSecondRowTop}, {103, false, fSecondRowTop},
                  {104, false, fSecondRowTop}, {105, true, fPresentHeaderTop},
                  {107, false, -std::numeric_limits<float>::infinity()}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nId);
        Label* pCaption = Caption(Cell(pScreen, c.nId));
        ASSERT_NE(pCaption, nullptr);
        const RollCallClientData* pMember = Member(pScreen, c.nId);
        const std::string strWhole = pMember->m_strDesc.empty() ? pMember->m_strName
                                                                : pMember->m_strName + "\n" + pMember->m_strDesc;
        EXPECT_GE(TextBottom(pCaption), c.fCoverTop) << "seen whole, above what is drawn below the cell";
        if (!c.bCut) {
            EXPECT_EQ(pCaption->string(), strWhole);
            continue;
        }
        const std::string strEllipsis = LocalText("list_text_ellipsis");
        ASSERT_THAT(pCaption->string(), ::testing::EndsWith(strEllipsis));
        // With the ellipsis taken off, the rest must be an exact beginning of the whole text: the
        // cut may shorten the end but change nothing before it.
        const std::string strBeginning = pCaption->string().substr(0, pCaption->string().size() - strEllipsis.size());
        EXPECT_THAT(strWhole, ::testing::StartsWith(strBeginning));
        EXPECT_THAT(pCaption->string(), ::testing::StartsWith(pMember->m_strName)) << "the name shows whole";
    }
    m_pWorld->Png("rollcall_captions_cut");
}

TEST_F(RollCallSceneTest, AvatarsFollowTheGenderAndFillAnEqualSquare) {
    // "1" stands for the male picture and "2" for the female one; 103 has a value that is neither
    // and is expected to get the female picture.
    CacheClass({{"101", Json::Value(0), "Ann", "", "1"}, {"102", Json::Value(0), "Ben", "", "2"},
                {"103", Json::Value(0), "Cy", "", "x"}},
               {{"101", kUuid, "10001", "1"}, {"102", kUuid, "10001", "2"}, {"103", kUuid, "10001", "3"}});
    RollCallScene* pScreen = Open(true);
    // Textures are compared by pointer, which works because loading the same picture again gives
    // the same texture.
    Texture* pMale = CreateSpriteA("ZMQT_01_m.png")->texture();
    Texture* pFemale = CreateSpriteA("ZMQT_01_f.png")->texture();
    const std::pair<int, Texture*> kCases[] = {{101, pMale}, {102, pFemale}, {103, pFemale}};
    for (const auto& [nId, pTexture] : kCases) {
        Sprite* pAvatar = nullptr;
        for (const auto& refChild : Cell(pScreen, nId)->children())
            if (auto* pSprite = dynamic_cast<Sprite*>(refChild.get()); pSprite && pSprite->texture() == pTexture)
                pAvatar = pSprite;
        ASSERT_NE(pAvatar, nullptr) << nId;
        EXPECT_FLOAT_EQ(pAvatar->boundingBox().size.width, 128) << nId;
        EXPECT_FLOAT_EQ(pAvatar->boundingBox().size.height, 128) << nId;
    }
}

TEST_F(RollCallSceneTest, ATapMovesAMemberToTheOtherSectionByHandWithTheLockIcon) {
    RollCallScene* pScreen = OpenThreeOfFive(true);
    ASSERT_TRUE(IsInAbsentSection(pScreen, 104));
    TapNode(Cell(pScreen, 104));
    EXPECT_EQ(Member(pScreen, 104)->m_nState, rolltest::P);
    // The tap changes the state at once, but the cell moves with the half-second refresh, so for a
    // moment the model and the drawing differ on purpose.
    EXPECT_TRUE(IsInAbsentSection(pScreen, 104)) << "drawn at the next refresh";
    Seconds(0.5);
    EXPECT_FALSE(IsInAbsentSection(pScreen, 104));
    EXPECT_TRUE(HasLockIcon(Cell(pScreen, 104)));
    EXPECT_FALSE(HasLockIcon(Cell(pScreen, 101)));
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "4/5");
    EXPECT_EQ(pScreen->GetModel()->GetSelected(), Member(pScreen, 104));

    // The other direction: a member heard by beacon and then tapped becomes absent, and the lock
    // icon marks that choice as well.
    TapNode(Cell(pScreen, 101));
    Seconds(0.5);
    EXPECT_TRUE(IsInAbsentSection(pScreen, 101));
    EXPECT_TRUE(HasLockIcon(Cell(pScreen, 101)));
}

TEST_F(RollCallSceneTest, LockKeepsPresentMembersThroughTimeoutAndResetSendsTheOthersBack) {
    RollCallScene* pScreen = OpenThreeOfFive(true);
    const float W = WinSize().width;
    // The lock button is at x = 84 in a window 640 wide. The checks that follow take no step, so
    // the lock has to redraw the list itself.
    Tap((W / 2 - 152) / 2, 45);  // lock
    for (int nId : {101, 102, 103}) EXPECT_TRUE(HasLockIcon(Cell(pScreen, nId))) << "redrawn at once, " << nId;
    // Longer than the 15 s level with nobody heard, so without the lock the count would have
    // dropped to 0/5.
    Seconds(20);
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "3/5");
    TapNode(Cell(pScreen, 104));  // by hand: stays present through reset
    Seconds(0.5);
    ASSERT_EQ(pScreen->GetCountLabel()->string(), "4/5");
    ASSERT_EQ(Cell(pScreen, 105), nullptr);
    const float c = std::trunc(W / 2 + 152);
    Tap(c + (W - c) / 2, 45);  // reset
    // All four stay: three by the lock and 104 because it was set by hand. The reset also redraws
    // at once, with no step in between.
    for (int nId : {101, 102, 103, 104}) EXPECT_FALSE(IsInAbsentSection(pScreen, nId)) << nId;
    // 105 was in the total all along and now gets a cell among the absent, so the count stays 4/5.
    EXPECT_TRUE(IsInAbsentSection(pScreen, 105)) << "reset places the member the student list never named";
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "4/5");
}

// ---------------------------------------------------------------- warnings

TEST_F(RollCallSceneTest, ATimeoutInTeamAssistantModeBlinksAndStartsTheSoundOnceUntilNoAbsentMemberWarns) {
    WarnAtTheTimeout();
    CacheNumbered(3);
    RollCallScene* pScreen = Open(false);
    BluetoothReady();
    HearNear({1, 2});
    Seconds(0.5);
    ASSERT_EQ(pScreen->GetCountLabel()->string(), "2/3");
    // A warning tells of a member who was here and is gone. 103 was not heard at all, so there is
    // no loss to report.
    EXPECT_EQ(WarningIcon(pScreen, 103), nullptr) << "absent from the start: no warning";
    Seconds(16);
    ASSERT_TRUE(IsInAbsentSection(pScreen, 101));
    Node* pIcon = WarningIcon(pScreen, 101);
    ASSERT_NE(pIcon, nullptr);
    EXPECT_EQ(QuietMark(pScreen, 101), nullptr) << "without confirmed warnings no cell is quiet";
    EXPECT_NE(WarningIcon(pScreen, 102), nullptr);
    EXPECT_EQ(pIcon->zOrder(), 1);
    EXPECT_EQ(pIcon->scale(), 0.5f);
    EXPECT_EQ(pIcon->position(), Vec2(Cell(pScreen, 101)->contentSize().width / 2,
                                      Cell(pScreen, 101)->contentSize().height / 2));
    EXPECT_TRUE(IsPlayingMusic());
    EXPECT_EQ(CountingPlayer::s_nWarningStarts, 1) << "two warnings, one start";
    const bool bShown = pIcon->isVisible();
    // The icon changes between shown and hidden about once a second. The extra 0.05 s keeps the
    // reading clear of the moment of change: after 1.05 s it is the opposite, after 2.05 s the
    // same as at first.
    Seconds(1.05);
    EXPECT_NE(pIcon->isVisible(), bShown);
    Seconds(1.0);
    EXPECT_EQ(pIcon->isVisible(), bShown);

    HearNear({1});
    Seconds(0.5);
    EXPECT_FALSE(IsInAbsentSection(pScreen, 101));
    EXPECT_EQ(WarningIcon(pScreen, 101), nullptr);
    EXPECT_TRUE(IsPlayingMusic()) << "102 still warns";
    // 102 was the last one warning, so the sound stops now. The start counter still reads 1: it
    // was not started again while it played.
    HearNear({1, 2});
    Seconds(0.5);
    EXPECT_FALSE(IsPlayingMusic()) << "no absent member warns any more";
    EXPECT_EQ(CountingPlayer::s_nWarningStarts, 1);
}

// A lost member the teacher sets present by hand is dealt with: its warning
// goes, and the sound stops with the last absent member that warns.
TEST_F(RollCallSceneTest, AMemberMarkedPresentByHandNoLongerWarns) {
    WarnAtTheTimeout();
    RollCallScene* pScreen = OpenTwoTimedOut();
    ASSERT_TRUE(IsPlayingMusic());
    ASSERT_NE(WarningIcon(pScreen, 101), nullptr);
    TapNode(Cell(pScreen, 101));
    Seconds(0.5);
    EXPECT_FALSE(IsInAbsentSection(pScreen, 101));
    EXPECT_EQ(WarningIcon(pScreen, 101), nullptr);
    // The member's own warning state is cleared together with the icon; otherwise the next redraw
    // would bring the icon back.
    EXPECT_EQ(Member(pScreen, 101)->blin, 0);
    EXPECT_TRUE(IsPlayingMusic()) << "102 is still lost";
    TapNode(Cell(pScreen, 102));
    Seconds(0.5);
    EXPECT_EQ(WarningIcon(pScreen, 102), nullptr);
    EXPECT_FALSE(IsPlayingMusic());
}

// With confirmed warnings: a member who times out first shows the quiet
// mark, without icon or sound; the warning follows the confirmation time.
// The banner of missing members names exactly the members whose icon shows.
TEST_F(RollCallSceneTest, ConfirmedWarningsShowTheQuietMarkThenBlinkAndSound) {
    // Has to come before the helper, which opens the screen and lets the timeout pass.
    SwitchFeatures({"confirmed_warning"}, true);
    RollCallScene* pScreen = OpenTwoTimedOut();
    ASSERT_TRUE(IsInAbsentSection(pScreen, 101));
    Node* pQuiet = QuietMark(pScreen, 101);
    ASSERT_NE(pQuiet, nullptr);
    EXPECT_EQ(pQuiet->position(), Vec2(Cell(pScreen, 101)->contentSize().width - 14,
                                       Cell(pScreen, 101)->contentSize().height - 17));
    EXPECT_EQ(WarningIcon(pScreen, 101), nullptr);
    EXPECT_FALSE(IsPlayingMusic());
    EXPECT_FALSE(MissingBannerShown(pScreen)) << "nobody warns yet";

    HearNear({2});  // heard again while quiet: present, and its confirmation is over
    Seconds(0.5);
    EXPECT_FALSE(IsInAbsentSection(pScreen, 102));
    EXPECT_EQ(QuietMark(pScreen, 102), nullptr);
    // 101 was lost at about 16 s and the time is now 35.5 s, so half a second of its confirmation
    // is left. 102, heard again at 16.5 s, was lost at about 32.5 s and has been quiet for some 3
    // s.
    Seconds(18.5);
    ASSERT_NE(QuietMark(pScreen, 101), nullptr) << "19.5 s of the 20 s confirmation";
    EXPECT_NE(QuietMark(pScreen, 102), nullptr) << "quiet again since its next timeout, 16 s after it was heard";
    EXPECT_EQ(CountingPlayer::s_nWarningStarts, 0);
    // This takes 101 to 20.5 s, past the confirmation, while 102 stands at about 4 s. One member
    // warns and the other is still quiet, which the banner's single name shows.
    Seconds(1);
    EXPECT_EQ(QuietMark(pScreen, 101), nullptr);
    EXPECT_NE(WarningIcon(pScreen, 101), nullptr);
    EXPECT_TRUE(IsPlayingMusic());
    EXPECT_EQ(CountingPlayer::s_nWarningStarts, 1);
    EXPECT_EQ(WarningIcon(pScreen, 102), nullptr);
    ASSERT_TRUE(MissingBannerShown(pScreen));
    EXPECT_EQ(pScreen->GetMissingNames().size(), 1u) << "101 warns, 102 is only quiet";
}

TEST_F(RollCallSceneTest, InRollCallModeATimeoutNeverWarns) {
    CacheNumbered(3);
    RollCallScene* pScreen = Open(true);
    BluetoothReady();
    HearNear({1, 2});
    Seconds(0.5);
    Seconds(16);
    // The timeout did happen and the member did move, so the missing icon and sound come from the
    // mode and not from a loss that failed to occur.
    ASSERT_TRUE(IsInAbsentSection(pScreen, 101));
    EXPECT_EQ(WarningIcon(pScreen, 101), nullptr);
    EXPECT_FALSE(IsPlayingMusic());
    EXPECT_EQ(CountingPlayer::s_nWarningStarts, 0);
}

// ---------------------------------------------------------------- the cost of a redraw

// More members than the engine's own text cache keeps pictures for: only
// the screen's caption cache keeps a redraw from rendering them again.
TEST_F(RollCallSceneTest, RedrawingAnUnchangedClassMakesNoTexture) {
    // A hundred more than the engine's cache can hold, so that cache alone could not serve a whole
    // redraw from what it kept.
    const int nMembers = static_cast<int>(TextRenderer::kCachedPictures) + 100;
    CacheNumbered(nMembers);
    RollCallScene* pScreen = Open(false);
    BluetoothReady();
    HearNear({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Seconds(0.5);
    // With ten heard and one set by hand, the redraw covers present, absent and lock-marked cells
    // alike.
    TapNode(Cell(pScreen, 111));
    Seconds(0.5);
    // Asking for the next id uses one up. If nothing else makes a texture between the two calls
    // they differ by exactly 1, and anything rendered in between raises the difference.
    const uint64_t nBefore = NextTextureId();
    for (int i = 0; i < 2; ++i) pScreen->UpdateClientData();
    EXPECT_EQ(NextTextureId() - nBefore, 1u) << "only the probe itself";
    // The cache holds the captions in use and no others; otherwise it would grow as the list
    // changes.
    EXPECT_EQ(pScreen->GetListCache().CaptionCount(), CaptionedCells(pScreen).size());
    EXPECT_EQ(Cells(pScreen).size(), static_cast<size_t>(nMembers));
}

// A class far longer than the view: every cell is there to be tapped and
// found, but only those near the view hold a rendered caption.
class RollCallLongListTest : public RollCallSceneTest {
protected:
    // 200 absent members in 50 rows, the list at its top.
    RollCallScene* OpenFiftyRows() {
        CacheNumbered(200);
        RollCallScene* pScreen = Open(false);
        BluetoothReady();
        Seconds(0.5);
        return pScreen;
    }
};

TEST_F(RollCallLongListTest, OnlyCellsNearTheViewHaveACaption) {
    RollCallScene* pScreen = OpenFiftyRows();
    const std::vector<MenuItemSprite*> vecCells = Cells(pScreen);
    ASSERT_EQ(vecCells.size(), 200u);
    const Rect view = pScreen->GetListView()->worldBoundingBox();
    for (MenuItemSprite* pCell : vecCells) {
        // The check goes one way: a cell in view must have a caption, while a cell a little
        // outside may have one too, made ready before it scrolls in.
        if (view.containsPoint(WorldCentre(pCell))) {
            EXPECT_NE(Caption(pCell), nullptr) << pCell->tag();
        }
    }
    EXPECT_NE(Caption(vecCells.front()), nullptr);
    MenuItemSprite* pLast = vecCells.back();
    EXPECT_EQ(Caption(pLast), nullptr) << "50 rows down";
    EXPECT_EQ(pLast->userData(), Member(pScreen, pLast->tag())) << "still found by its member";
    const size_t nCaptioned = CaptionedCells(pScreen).size();
    // 60 cells are 15 rows of the 50. The view shows far fewer, which leaves room for the rows
    // kept ready around it.
    EXPECT_LT(nCaptioned, 60u);
    EXPECT_EQ(pScreen->GetListCache().CaptionCount(), nCaptioned) << "the far ones' captions are let go";
}

TEST_F(RollCallLongListTest, ScrollingMakesTheCaptionsOfCellsComingNearAndLetsGoOfThoseLeftBehind) {
    RollCallScene* pScreen = OpenFiftyRows();
    // These pointers are used again after both scrolls, so scrolling must not rebuild the cells:
    // just their captions come and go.
    const std::vector<MenuItemSprite*> vecCells = Cells(pScreen);
    ASSERT_EQ(vecCells.size(), 200u);
    ScrollView* pView = pScreen->GetListView();
    pView->setContentOffset(pView->maxContainerOffset());  // the list's bottom
    // No frame is stepped after the scroll. The captions must be there as soon as the offset is
    // set, or blank cells would pass through the view.
    ASSERT_NE(Caption(vecCells.back()), nullptr);
    EXPECT_EQ(Caption(vecCells.back())->string(), Member(pScreen, vecCells.back()->tag())->m_strName);
    EXPECT_EQ(Caption(vecCells.front()), nullptr);
    EXPECT_EQ(pScreen->GetListCache().CaptionCount(), CaptionedCells(pScreen).size());

    pView->setContentOffset(pView->minContainerOffset());  // back to the top
    ASSERT_NE(Caption(vecCells.front()), nullptr);
    EXPECT_EQ(Caption(vecCells.front())->string(), Member(pScreen, vecCells.front()->tag())->m_strName);
    EXPECT_EQ(Caption(vecCells.back()), nullptr);
}

// ---------------------------------------------------------------- other controls

// A tourist settings screen as the roll-call screen opens it.
class FakeSettingScene : public Scene {
public:
    static FakeSettingScene* create() { return Factory::make<FakeSettingScene>(); }
    static FakeSettingScene* getInstance() { return s_pCurrent; }
    // Keeps what it was given so the test can read it back, and answers as the test has decided.
    // False means the class was not taken, in which case the screen must not be pushed.
    bool SetGroupID(int nClassId, std::string strName) {
        m_nClassId = nClassId;
        m_strName = std::move(strName);
        return s_bTakesTheClass;
    }
    int m_nClassId = 0;
    std::string m_strName;
    static inline FakeSettingScene* s_pCurrent = nullptr;
    // Static, so the value carries over from one scene to the next. The test sets it before the
    // call to OpenSettings that depends on it.
    static inline bool s_bTakesTheClass = true;

protected:
    // The factory calls init, which is protected, so it has to be a friend.
    friend struct engine::Factory;
    bool init() override {
        s_pCurrent = this;
        return Scene::init();
    }
    ~FakeSettingScene() override {
        // Cleared only if this scene is still the current one, so that a scene destroyed late does
        // not wipe the pointer of a newer one.
        if (s_pCurrent == this) s_pCurrent = nullptr;
    }
};

TEST_F(RollCallSceneTest, TheSettingsButtonOpensTheTouristSettingsOfTheClassOnce) {
    CacheNumbered(2);
    Open(true);
    const size_t nScenes = Director::instance().sceneCount();
    Tap(WinSize().width - 35, WinSize().height - 36);
    // The second tap comes before any frame has run, while the roll-call screen is still on the
    // stage, so it must be ignored because a settings screen already exists.
    Tap(WinSize().width - 35, WinSize().height - 36);
    Backend().step(1);
    auto* pSettings = dynamic_cast<SettingScene*>(Director::instance().topScene());
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(pSettings, SettingScene::getInstance());
    EXPECT_EQ(Director::instance().sceneCount(), nScenes + 1) << "a double tap opens one screen";
}

TEST_F(RollCallSceneTest, TheSettingsScreenIsPushedWhenItTakesTheClassAndOtherwiseTheTeacherIsToldToGoOnline) {
    CacheNumbered(2);
    RollCallScene* pScreen = Open(true, "六甲 動物園校外教學");
    FakeSettingScene::s_bTakesTheClass = true;
    pScreen->OpenSettings<FakeSettingScene>();
    Backend().step(1);
    FakeSettingScene* pSettings = FakeSettingScene::getInstance();
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(Director::instance().topScene(), pSettings);
    EXPECT_EQ(pSettings->m_nClassId, kClass);
    EXPECT_EQ(pSettings->m_strName, "六甲 動物園校外教學");
    pScreen->OpenSettings<FakeSettingScene>();  // one is open: nothing
    // Three scenes: the one at the bottom, the roll-call screen and a single settings screen.
    EXPECT_EQ(Director::instance().sceneCount(), 3u);
    // The first settings screen has to be gone, which takes a frame, before the refusal is tried:
    // while one is open OpenSettings does nothing and no alert would appear.
    Director::instance().popScene();
    Backend().step(1);
    ASSERT_EQ(FakeSettingScene::getInstance(), nullptr);

    FakeSettingScene::s_bTakesTheClass = false;
    pScreen->OpenSettings<FakeSettingScene>();
    Backend().step(1);
    EXPECT_EQ(Director::instance().topScene(), pScreen);
    CCAlert* pAlert = AlertOn(pScreen, RollCallScene::kAlertPlain);
    ASSERT_NE(pAlert, nullptr);
    EXPECT_EQ(pAlert->GetMessage(), LocalText("offline_desc"));
    EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CANCEL_CONFIRM);
}

// The teacher's marks outlive the reload: 101 set present by hand, 101 and
// 102 locked, and nobody heard after it.
TEST_F(RollCallSceneTest, SavedTouristSettingsReloadTheClassAndKeepTheTeachersMarks) {
    CacheNumbered(3);
    RollCallScene* pScreen = Open(true);
    BluetoothReady();
    HearNear({2});
    Seconds(0.5);
    TapNode(Cell(pScreen, 101));
    Seconds(0.5);
    // At this point 101 is present by hand and 102 because it was heard, so these two get locked
    // and 103 does not.
    Tap((WinSize().width / 2 - 152) / 2, 45);  // lock
    // Holding a reference keeps the old menu alive after the reload, so that its parent can still
    // be asked for and shown to be null.
    RefPtr<Menu> refOldList(pScreen->GetListMenu());
    CacheMembers({"Ann", "Ben", "Cat", "Dan"});  // the settings screen changed the class
    // The notification is handled inside this call: the checks below read the new list without
    // stepping a frame.
    NotificationCenter::instance().post("OBJCALLS_UPDATE_SETTING");
    EXPECT_EQ(refOldList->parent(), nullptr);
    ASSERT_NE(pScreen->GetListMenu(), nullptr);
    EXPECT_EQ(pScreen->GetModel()->GetClientCount(), 4);
    EXPECT_EQ(Caption(Cell(pScreen, 101))->string(), "Ann");
    EXPECT_EQ(Caption(Cell(pScreen, 104))->string(), "Dan");
    // Opening the screen made the first Bluetooth check and the reload makes the second.
    EXPECT_EQ(m_nBleChecks, 2);
    // Nobody is heard in these 20 s, so 101 and 102 can be present only because their marks were
    // carried over. 103 was not heard before either and 104 is new, so both are absent and the
    // count is 2/4.
    Seconds(20);  // past the level
    for (int nId : {101, 102}) {
        EXPECT_FALSE(IsInAbsentSection(pScreen, nId)) << nId;
        EXPECT_TRUE(HasLockIcon(Cell(pScreen, nId))) << nId;
        EXPECT_TRUE(Member(pScreen, nId)->m_bLocked) << nId;
    }
    EXPECT_TRUE(Member(pScreen, 101)->m_bManual);
    for (int nId : {103, 104}) EXPECT_TRUE(IsInAbsentSection(pScreen, nId)) << nId;
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "2/4");
}

TEST_F(RollCallSceneTest, TheModelsAlertsShowWithTheirKeysAndTags) {
    RollCallScene* pScreen = Open(true);  // nothing stored for the class
    CCAlert* pFailed = AlertOn(pScreen, 0);
    ASSERT_NE(pFailed, nullptr);
    EXPECT_EQ(pFailed->GetMessage(), LocalText("rollcall_load_fail"));
    EXPECT_EQ(pScreen->getChildByTag(RollCallScene::kLoadingPageTag), nullptr);
    struct BleCase {
        const char* pszCode;
        const char* pszMessage;
    };
    for (const BleCase& c : {BleCase{"1", LocalText("BLE_state3")}, BleCase{"9", ""}}) {
        Post("OBJCALLS_BLE_STATE", c.pszCode);
        CCAlert* pAlert = AlertOn(pScreen, 8);
        ASSERT_NE(pAlert, nullptr) << c.pszCode;
        EXPECT_EQ(pAlert->GetMessage(), c.pszMessage);
        // The alert is closed before the next code is posted, so the next search finds the new
        // alert and not this one. Confirming it must not leave the screen either, which the next
        // line checks.
        Confirm(pAlert);
        EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    }
}

// ---------------------------------------------------------------- bad input

TEST_F(RollCallSceneTest, RepliesWithNullsWrongTypesAndHugeTextsStillDrawTheMembersTheyName) {
    const std::string strHuge(200000, 'W');
    Json::Value tourists(Json::arrayValue);
    // Takes JSON values and not strings, so any field can be given a wrong type: below, a number
    // and an array stand as names, an object and a boolean as remarks.
    auto tourist = [](Json::Value id, Json::Value name, Json::Value desc, Json::Value gender) {
        Json::Value t(Json::objectValue);
        t["user_id"] = id;
        t["is_disable"] = 0;
        t["name"] = name;
        t["desc"] = desc;
        t["gender"] = gender;
        return t;
    };
    tourists.append(tourist("101", strHuge, "", "1"));
    tourists.append(tourist(102, 3.5, Json::Value(Json::objectValue), Json::Value()));
    tourists.append(tourist("103", "長備註", strHuge, "2"));
    tourists.append(tourist("104", Json::Value(Json::arrayValue), true, "1"));
    Json::Value reply(Json::objectValue);
    reply["success"] = true;
    reply["tourists"] = tourists;
    sqliteDB::Share()->setStringForKey(GetTouristByClassKey("12").c_str(), JsonUtil::WriteCompact(reply));
    // The student list mixes a numeric id, a null uuid, a number and a boolean as beacon numbers,
    // and a null entry. 105 has a beacon but is not among the tourists, so it gets no cell and
    // four remain.
    sqliteDB::Share()->setStringForKey(
        GetStuByClassKey("12").c_str(),
        R"([{"id":"101","uuid":"U","major":"1","minor":"1"},{"id":102,"uuid":null,"major":7,"minor":true},)"
        R"({"id":"103","uuid":"U","major":"1","minor":"3"},{"id":"104","uuid":"U","major":"1","minor":"4"},null,)"
        R"({"id":"105","uuid":"U","major":"1","minor":"5"}])");
    const std::string strGroup(300, 'G');
    RollCallScene* pScreen = Open(true, strGroup);
    ASSERT_EQ(Cells(pScreen).size(), 4u);
    for (int nId : {101, 102, 103, 104}) {
        Label* pCaption = Caption(Cell(pScreen, nId));
        ASSERT_NE(pCaption, nullptr) << nId;
        // 256 is in bytes, since size() counts those. Of 200000 letters this little may reach the
        // text renderer.
        EXPECT_LE(pCaption->string().size(), 256u) << "a huge text is cut before it is rendered";
        EXPECT_LE(pCaption->contentSize().height, 80) << nId;
    }
    // The numeric name is shown as its text, and the remark that is an object adds nothing to it.
    EXPECT_EQ(Caption(Cell(pScreen, 102))->string(), "3.5");
    BluetoothReady();
    // The key is uuid, major and minor joined by colons. Stored with a capital "U", member 101 is
    // still found by the small one. The text of 5000 letters matches nobody, so the count is 1 of
    // 4.
    Hear({{"u:1:1", 1}, {std::string(5000, 'x'), 0}});
    Seconds(0.5);
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "1/4");
    m_pWorld->Png("rollcall_bad_input");
}

// ---------------------------------------------------------------- pictures for people

struct PictureCase {
    const char* pszName;
    bool bMode;
    Size window;
};

// A class in every state: heard, lost (warning in team-assistant mode), set
// by hand, locked, never placed.
TEST_F(RollCallSceneTest, PicturesOfBothModesWithAMixedClassAtTheDesignSizeAndAWideWindow) {
    const PictureCase kCases[] = {{"rollcall_mode_design", true, Size(640, 1136)},
                                  {"rollcall_mode_wide", true, Size(1920, 1080)},
                                  {"team_assistant_design", false, Size(640, 1136)},
                                  {"team_assistant_wide", false, Size(1920, 1080)}};
    for (const PictureCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        MakeWorld(c.window);
        WarnAtTheTimeout();
        CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君", "陳冠宇", "楊雅婷", "黃柏翰", "吳欣妤", "Emily Chen",
                      "Jason Lin", "Sophia Wang"},
                     {"", "素食 Vegetarian", "", "", "氣喘，隨身攜帶吸入器", "", "", "暈車，請坐前排", "", "Peanut allergy"});
        RollCallScene* pScreen = Open(c.bMode);
        BluetoothReady();
        HearNear({1, 2, 3, 4, 5, 6});
        Seconds(0.5);
        // In roll-call mode the lock is what keeps 105 and 106 present later; the team assistant
        // has no such button and lets them be lost.
        if (c.bMode) Tap((WinSize().width / 2 - 152) / 2, 45);  // lock who is here
        Seconds(10);
        HearNear({1, 2, 3, 4});  // 5 and 6 walk away
        // 17.5 s have now passed since 5 and 6 were heard, beyond the 15 s level, but only 7 s
        // since 1 to 4 were. That gives heard and lost members in one picture.
        Seconds(7);
        TapNode(Cell(pScreen, 108));  // set by hand
        Seconds(0.5);
        ASSERT_EQ(Member(pScreen, 105)->m_nState, c.bMode ? rolltest::P : rolltest::A);
        m_pWorld->Png(c.pszName);
        // Black text on the count bar, whatever its picture.
        const Label* pCount = pScreen->GetCountLabel();
        const Vec2 origin = pCount->convertToWorldSpace(Vec2());
        // Reads the label's rectangle point by point and stops at the first dark one, since it is
        // enough to know that some black text was drawn there.
        bool bDark = false;
        for (float x = origin.x; x < origin.x + pCount->contentSize().width && !bDark; x += 1)
            for (float y = origin.y; y < origin.y + pCount->contentSize().height && !bDark; y += 1)
                bDark = m_pWorld->At(x, y).r < 40;
        EXPECT_TRUE(bDark) << "the count label is drawn";
    }
}

}  // namespace
}  // namespace rollui
