// The scroll menu inside a real scroll view: taps, short wanders and drags on
// its items, inside and outside the visible area of the list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/MenuItem.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "support/UiTestSupport.h"
#include "widgets/ScrollMenu.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace uitest {
namespace {

// The list's visible area: 600 high from y = 200, the whole window wide.
const Rect kVisible(0, 200, 640, 600);

// Items live in the coordinates of the scrolled content, while touches and the visible area are in
// world points. With the top showing, world y = content y - 600 + 200, so content 800 lands at
// world 400.
class ScrollMenuTest : public UiTest {
protected:
    // A vertical scroll view over kVisible onto content 1200 high, showing its
    // top, with one 400 x 200 item in the middle of the visible area.
    void SetUp() override {
        m_pScene = m_world.Run(Scene::create());
        m_pView = ScrollView::create(kVisible.size);
        m_pView->setPosition(kVisible.origin);
        m_pView->setDirection(ScrollDirection::Vertical);
        m_pView->setContentSize(Size(640, 1200));
        // The lowest offset shows the top of the content: 600 of view less 1200 of content puts
        // the container at y = -600.
        m_pView->setContentOffset(m_pView->minContainerOffset());
        m_pScene->addChild(m_pView);
        m_pItem = AddItem(Vec2(120, 1200 - 300 - 100), Size(400, 200));  // world (120, 400) to (520, 600)
    }

    // The first item creates the menu and hangs it in the scrolled container; later ones join that
    // same menu. The zero anchor makes the origin the item's lower left corner, and the size is
    // set by hand because a bare item has no picture to take it from.
    MenuItem* AddItem(Vec2 origin, Size size) {
        MenuItem* pItem = MenuItem::create([this](Ref*) { ++m_nFired; });
        pItem->setAnchorPoint(Vec2());
        pItem->setPosition(origin);
        pItem->setContentSize(size);
        if (!m_pMenu) {
            m_pMenu = ScrollMenu::createWithItem(pItem);
            // Given in world points, so it stays put while the container, and the menu in it,
            // scrolls.
            m_pMenu->setScollViewRect(kVisible);
            m_pView->container()->addChild(m_pMenu);
        } else {
            m_pMenu->addItem(pItem);
        }
        return pItem;
    }
    void Touch(Vec2 from, Vec2 to) { Backend().drag(from, to, 6); }

    Scene* m_pScene = nullptr;
    ScrollView* m_pView = nullptr;
    ScrollMenu* m_pMenu = nullptr;
    MenuItem* m_pItem = nullptr;
    // Shared by the items made through AddItem, so a test with two of them counts taps on either.
    int m_nFired = 0;
};

struct TouchCase {
    Vec2 from, to;
    bool bFires;
    const char* pszWhy;
};

// The limit holds for each axis by itself and includes 30: a move of (30, 30) is about 42 points
// long and still fires, while 31 along one axis does not.
TEST_F(ScrollMenuTest, AnItemFiresOnlyForATouchThatStaysWithin30PointsAndInsideTheVisibleArea) {
    const TouchCase kCases[] = {
        {{320, 500}, {320, 500}, true, "a tap"},
        {{320, 500}, {350, 500}, true, "30 points to the right"},
        {{320, 500}, {351, 500}, false, "31 points to the right"},
        {{320, 500}, {289, 500}, false, "31 points to the left"},
        {{320, 500}, {320, 470}, true, "30 points down"},
        {{320, 500}, {320, 531}, false, "31 points up"},
        {{320, 500}, {350, 530}, true, "30 points in both directions"},
    };
    for (const TouchCase& c : kCases) {
        m_nFired = 0;
        // A vertical case may have scrolled the list, which would shift the item under the next
        // touch.
        m_pView->setContentOffset(m_pView->minContainerOffset());
        Touch(c.from, c.to);
        EXPECT_EQ(m_nFired, c.bFires ? 1 : 0) << c.pszWhy;
    }
}

TEST_F(ScrollMenuTest, ATouchThatStartsOrEndsOutsideTheVisibleAreaFiresNothing) {
    // Reaches below the view, where the list is clipped away: (120, 100) to (520, 300).
    AddItem(Vec2(120, 1200 - 600 - 100), Size(400, 200));
    m_world.Tap(320, 150);
    EXPECT_EQ(m_nFired, 0) << "the part of the item outside the visible area";
    // Both ends lie on the item and the move of 20 is below the limit of 30, so the visible area
    // is the sole reason to refuse it. The reverse drag checks the other end.
    Touch(Vec2(320, 190), Vec2(320, 210));
    EXPECT_EQ(m_nFired, 0) << "starts below the visible area, ends inside it 20 points further";
    Touch(Vec2(320, 210), Vec2(320, 190));
    EXPECT_EQ(m_nFired, 0) << "ends below the visible area, 20 points from its start";
    m_world.Tap(320, 250);
    EXPECT_EQ(m_nFired, 1) << "the part inside";
}

TEST_F(ScrollMenuTest, ADragFromAnItemScrollsTheListAndFiresNothing) {
    // The menu must let touches through, or the scroll view around it would never see the drag
    // that starts on an item.
    EXPECT_FALSE(m_pMenu->swallowsTouches());
    const Vec2 top = m_pView->contentOffset();
    // Ends at y = 650, still inside the visible area, so it is the distance that cancels the tap.
    // The list follows the finger point for point: 200 up adds 200 to the offset.
    Touch(Vec2(320, 450), Vec2(320, 650));
    EXPECT_NEAR(m_pView->contentOffset().y, top.y + 200, 0.01);
    EXPECT_EQ(m_nFired, 0);
    EXPECT_FALSE(m_pItem->isSelected()) << "the cancelled touch leaves the item unpressed";
}

// A press ends in one of three ways: a tap, a long press or nothing. The table checks both
// counters for each case, so a long press that also taps on release would fail.
TEST_F(ScrollMenuTest, AFingerRestingOnAnItemOrARightClickPressesItLongInsteadOfTappingIt) {
    std::vector<MenuItem*> vecLong;
    m_pMenu->SetLongPressCallback([&](MenuItem* pItem) { vecLong.push_back(pItem); });
    struct Case {
        const char* pszWhat;
        std::function<void()> touch;
        size_t nLong;
        int nFired;
    };
    const Vec2 inside(320, 500);
    // Pressed, moved by this much, held as long as a long press, and lifted.
    const auto holdMoved = [&](Vec2 moved) {
        Backend().touchDown(inside);
        Backend().touchMove(inside + moved);
        m_world.Seconds(ScrollMenu::kLongPressSeconds);
        Backend().touchUp(inside + moved);
    };
    const Case kCases[] = {
        {"a tap", [&] { m_world.Tap(inside.x, inside.y); }, 0, 1},
        {"held a little less", [&] { Backend().longPress(inside, ScrollMenu::kLongPressSeconds - 0.1); }, 0, 1},
        {"held long", [&] { Backend().longPress(inside, ScrollMenu::kLongPressSeconds); }, 1, 0},
        {"held long, wandering 20 points", [&] { holdMoved(Vec2(20, 0)); }, 1, 0},
        {"a drag held as long", [&] { holdMoved(Vec2(0, 40)); }, 0, 0},
        {"a right click", [&] { Backend().rightClick(inside); }, 1, 0},
        {"a right click beside the item", [&] { Backend().rightClick(Vec2(60, 500)); }, 0, 0},
        {"a right click below the visible area", [&] { Backend().rightClick(Vec2(320, 150)); }, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        vecLong.clear();
        m_nFired = 0;
        m_pView->setContentOffset(m_pView->minContainerOffset());
        c.touch();
        // Leaves time for a late long press to show up, which would otherwise leak into the next
        // case.
        m_world.Seconds(1);
        EXPECT_EQ(vecLong.size(), c.nLong);
        // A wrong count does not stop the test, so the first element is read only when there is
        // one.
        if (!vecLong.empty()) {
            EXPECT_EQ(vecLong[0], m_pItem);
        }
        EXPECT_EQ(m_nFired, c.nFired);
        EXPECT_FALSE(m_pItem->isSelected());
    }
}

// Long presses are opt-in: with no callback set, holding for two seconds still counts as a tap on
// release.
TEST_F(ScrollMenuTest, WithoutALongPressCallbackAHeldFingerStillTapsAndARightClickPassesBy) {
    Backend().longPress(Vec2(320, 500), 2);
    EXPECT_EQ(m_nFired, 1);
    bool bBelow = false;
    TouchListener* pBelow = TouchListener::create();
    // The assignment doubles as the return value, so the listener notes the click and reports it
    // as taken.
    pBelow->onContextClick = [&](const ContextClick&) { return bBelow = true; };
    Node* pLayer = Node::create();
    // At z-order -1 the layer lies beneath the list, so it hears of the click only if the menu
    // lets it pass.
    m_pScene->addChild(pLayer, -1);
    pLayer->addTouchListener(pBelow);
    Backend().rightClick(Vec2(320, 500));
    EXPECT_TRUE(bBelow);
    EXPECT_EQ(m_nFired, 1);
}

TEST_F(ScrollMenuTest, MadeWithOneOrManyItemsEachFires) {
    std::vector<std::string> vecFired;
    // The name is captured by value because the parameter is gone by the time the item fires; the
    // vector is captured by reference so that all three items write to the same one.
    auto item = [&](const char* pszName, float x) {
        MenuItem* pItem = MenuItem::create([&vecFired, pszName](Ref*) { vecFired.push_back(pszName); });
        pItem->setContentSize(Size(100, 100));
        pItem->setPosition(x, 1000);
        return pItem;
    };
    ScrollMenu* pMenus[] = {ScrollMenu::create({item("a", 100), item("b", 300)}),
                            ScrollMenu::createWithArray({item("c", 500)})};
    // These menus sit directly in the scene and are given no visible area. Their items at y = 1000
    // lie above the 800 where kVisible ends, so they would not fire if that area applied by
    // default.
    for (ScrollMenu* pMenu : pMenus) m_pScene->addChild(pMenu);
    for (float x : {100.0f, 300.0f, 500.0f}) m_world.Tap(x, 1000);
    EXPECT_EQ(vecFired, (std::vector<std::string>{"a", "b", "c"})) << "the whole window is visible until set";
}

TEST_F(ScrollMenuTest, AListOfClassesDrawsInsideTheVisibleAreaOnly) {
    const Color4B navy(20, 40, 90, 255);
    // Far behind everything, this gives the pixel checks a known colour: reading navy back means
    // nothing was drawn at that point.
    m_pScene->addChild(LayerColor::create(navy), -10);
    m_pItem->setVisible(false);
    std::vector<MenuItemSprite*> vecButtons;
    for (int i = 0; i < 9; ++i) {  // 75 apart from the top: the last one lies below the visible area
        MenuItemSprite* pButton = CreatePictureButton("class_select.png", ("Class " + std::to_string(i + 1)).c_str(),
                                                      30, Color3B::black(), [this](Ref*) { ++m_nFired; });
        pButton->setAnchorPoint(Vec2(0.5f, 1));
        // Anchored at the top edge, the first button starts at content 1190, world 790. The ninth
        // starts at 1190 - 600 = 590, world 190, which is 10 below the visible area.
        pButton->setPosition(320, 1200 - 10 - 75 * i);
        m_pMenu->addItem(pButton);
        vecButtons.push_back(pButton);
    }
    m_world.Png("scroll_menu");
    // Converted through the button itself, so the sample point follows the picture's height and
    // the current scroll position.
    const Vec2 first = vecButtons[0]->convertToWorldSpace(Vec2(8, vecButtons[0]->contentSize().height / 2));
    EXPECT_FALSE(m_world.At(first.x, first.y) == navy) << "the first class is drawn";
    const Vec2 last = vecButtons[8]->convertToWorldSpace(Vec2(8, vecButtons[8]->contentSize().height / 2));
    // Makes sure the sample really lies below the area; otherwise the navy pixel would say nothing
    // about clipping.
    ASSERT_LT(last.y, kVisible.minY());
    EXPECT_EQ(m_world.At(last.x, last.y), navy) << "the last class lies outside the visible area";
    // The clipped button must ignore a tap as well as stay undrawn. The tap on the first button
    // then shows that the same menu does respond.
    m_world.Tap(last.x, last.y);
    EXPECT_EQ(m_nFired, 0);
    m_world.Tap(first.x, first.y);
    EXPECT_EQ(m_nFired, 1);
}

}  // namespace
}  // namespace uitest
