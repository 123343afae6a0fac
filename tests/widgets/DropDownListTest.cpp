// The drop-down list driven as a teacher drives it: taps on the box, on the
// rows of the open list and elsewhere on the screen, with the listeners'
// calls recorded in the order they came.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Pictures.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TableViewCell.h"
#include "support/UiTestSupport.h"
#include "widgets/DropDownList.h"
#include "widgets/Widgets.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace uitest {
namespace {

// Many expected numbers below rest on this size: a row is as high as the box, 60 points, and the
// texts get 200 - 20 = 180 points of width.
const Size kBox(200, 60);

Label* Text(const std::string& strText) { return Label::createWithSystemFont(strText, kSystemFont, 30); }

Vec2 WorldCentre(const Node* pNode) {
    const Size size = pNode->contentSize();
    return pNode->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

class DropDownListTest : public UiTest {
protected:
    void SetUp() override { m_pScene = m_world.Run(Scene::create()); }

    // A box whose bottom-left corner is at `origin`, with items "Item 0", "Item 1", ...
    DropDownList* AddList(Vec2 origin, int nItems, const std::string& strName = "list", Size box = kBox) {
        DropDownList* pList = DropDownList::create(Text("Choose"), box);
        for (int i = 0; i < nItems; ++i) pList->addLabel(Text("Item " + std::to_string(i)));
        pList->setPosition(origin);
        Watch(pList, strName);
        m_pScene->addChild(pList);
        return pList;
    }
    // Records each call under the list's name, so that calls from two lists can be told apart in
    // one sequence.
    void Watch(DropDownList* pList, const std::string& strName) {
        pList->setOnOpenListener([this, strName](DropDownList*) { m_vecCalls.push_back(strName + " open"); });
        pList->setOnCloseListener([this, strName](DropDownList*) { m_vecCalls.push_back(strName + " close"); });
        // The selected call also notes the index and whether the list is still open at that
        // moment, which pins down that selection is reported before closing. The lambda's own
        // pList hides the outer one.
        pList->setOnSelectedListener([this, strName](DropDownList* pList) {
            m_vecCalls.push_back(strName + " selected " + std::to_string(pList->getSelectedIndex()) +
                                 (pList->IsOpen() ? " while open" : " after closing"));
        });
    }
    // A button that counts its taps, in a menu under everything added later.
    MenuItem* AddButton(Rect rect) {
        MenuItem* pButton = MenuItem::create([this](Ref*) { ++m_nButtonTaps; });
        // Anchors the button at its bottom-left corner, so that rect.origin is a corner and not
        // the centre.
        pButton->setAnchorPoint(Vec2());
        pButton->setPosition(rect.origin);
        pButton->setContentSize(rect.size);
        m_pScene->addChild(Menu::create({pButton}));
        return pButton;
    }
    void TapAt(Vec2 point) { m_world.Tap(point.x, point.y); }
    // Works for rows that have a cell at present; a row scrolled out of a shortened list may have
    // none. The ASSERT leaves this helper alone, so the calling test carries on after a failure.
    void TapRow(DropDownList* pList, ssize_t nRow) {
        TableViewCell* pCell = pList->GetTableView()->cellAtIndex(nRow);
        ASSERT_NE(pCell, nullptr) << "row " << nRow << " is not shown";
        TapAt(WorldCentre(pCell));
    }

    Scene* m_pScene = nullptr;
    std::vector<std::string> m_vecCalls;
    int m_nButtonTaps = 0;
};

struct OpeningCase {
    float fBottom;  // the box's bottom edge; the box is 60 high
    int nItems;
    Rect expected;  // of the open list, in world points
    const char* pszWhy;
};

// Rows are 60 high, so 5 rows under a box at 800 reach down to 800 - 300 = 500. An upward list
// starts at the box's top edge: 300 + 60 = 360. Twenty rows would need 1200 points and are cut to
// 757 - 60 = 697, while 12 rows keep their full 720. Downward from 378, a long list keeps 60
// points free at the bottom: 378 - 60 = 318.
TEST_F(DropDownListTest, OpensBelowAboveOrShortenedByWhereTheBoxSitsAndHowManyRowsItHas) {
    // The window is 1136 high: its lowest third ends at 378, two thirds are 757.
    const OpeningCase kCases[] = {
        {800, 5, Rect(100, 500, 200, 300), "all rows fit below the box"},
        {300, 1, Rect(100, 240, 200, 60), "one row fits below even a low box"},
        {300, 12, Rect(100, 360, 200, 720), "a low box opens upward at full height"},
        {100, 20, Rect(100, 160, 200, 697), "upward and shortened to two thirds of the window less a row"},
        {377, 20, Rect(100, 437, 200, 697), "the last point of the lowest third still opens upward"},
        {378, 20, Rect(100, 60, 200, 318), "above the lowest third: downward to one row above the bottom"},
        {600.7f, 20, Rect(100, 60, 200, 540), "the box's bottom edge counts in whole points"},
    };
    for (const OpeningCase& c : kCases) {
        m_vecCalls.clear();
        DropDownList* pList = AddList(Vec2(100, c.fBottom), c.nItems);
        TapAt(WorldCentre(pList));
        TableView* pTable = pList->GetTableView();
        ASSERT_NE(pTable, nullptr) << c.pszWhy;
        EXPECT_EQ(DropDownList::GetOpenList(), pList);
        EXPECT_EQ(pTable->parent(), m_pScene) << "on the root, above the screen";
        EXPECT_EQ(pTable->zOrder(), 100);
        EXPECT_EQ(pTable->position(), c.expected.origin) << c.pszWhy;
        EXPECT_EQ(pTable->viewSize(), c.expected.size) << c.pszWhy;
        // Shortening cuts the visible area and not the number of rows; the rest are reached by
        // scrolling.
        EXPECT_EQ(pTable->numberOfCells(), c.nItems);
        ASSERT_NE(pTable->cellAtIndex(0), nullptr);
        // Point (0, 60) is the top-left corner of the first cell, which must meet the top edge of
        // the list even when the list is shortened.
        EXPECT_EQ(pTable->cellAtIndex(0)->convertToWorldSpace(Vec2(0, 60)).y, c.expected.maxY())
            << "rows fill from the top: " << c.pszWhy;
        EXPECT_THAT(m_vecCalls, ElementsAre("list open"));
        // Removing the box takes its open list away too. Without this the next case's tap would
        // close this list and open nothing.
        pList->removeFromParent();
    }
}

TEST_F(DropDownListTest, ChoosingARowSelectsItCallsTheListenersInOrderAndCloses) {
    AddButton(Rect(100, 500, 200, 300));  // under the whole open list
    // The box on the screen itself, and in a layer above the list's z-order,
    // where the box hears a touch on the rows before the rows do.
    for (int nLayerZ : {0, 200}) {
        // Clears the calls and the tap count, so that the second round is judged by itself.
        m_vecCalls.clear();
        m_nButtonTaps = 0;
        Layer* pLayer = Layer::create();
        m_pScene->addChild(pLayer, nLayerZ);
        DropDownList* pList = AddList(Vec2(100, 800), 5);
        // Moves the box from the scene into the layer; its listeners stay set. Nothing else keeps
        // the list between these two calls, so no frame may be stepped there.
        pList->removeFromParent();
        pLayer->addChild(pList);
        TapAt(WorldCentre(pList));
        // Holds the table after the list lets go of it, so that its missing parent can be checked
        // after closing.
        RefPtr<TableView> refTable = pList->GetTableView();
        ASSERT_NE(refTable, nullptr);
        TapRow(pList, 2);
        EXPECT_THAT(m_vecCalls, ElementsAre("list open", "list selected 2 while open", "list close")) << nLayerZ;
        EXPECT_EQ(pList->getSelectedIndex(), 2);
        EXPECT_EQ(pList->getString(), "Item 2");
        EXPECT_EQ(DropDownList::GetOpenList(), nullptr);
        EXPECT_EQ(pList->GetTableView(), nullptr);
        EXPECT_EQ(refTable->parent(), nullptr);
        EXPECT_EQ(m_nButtonTaps, 0) << "a tap on a row presses nothing under the list";
        // The point where row 2 was: the list's top is at 800, row 2 spans 620 to 680, and its
        // centre is (200, 650). With the list gone, the same tap reaches the button.
        TapAt(Vec2(200, 650));
        EXPECT_EQ(m_nButtonTaps, 1) << "once the list is closed the button is there again";
        pLayer->removeFromParent();
    }
}

TEST_F(DropDownListTest, AnItemTaggedZeroCannotBeChosen) {
    DropDownList* pList = AddList(Vec2(100, 800), 5);
    // The mark sits on the item's own label, so it can be set after the item has been added.
    pList->GetItem(1)->setTag(DropDownList::kUnselectableTag);
    TapAt(WorldCentre(pList));
    TapRow(pList, 1);
    // A tap on such a row neither selects nor closes, so the list is still there for the next tap.
    // The calls checked at the end hold no trace of it.
    ASSERT_TRUE(pList->IsOpen());
    EXPECT_EQ(pList->getSelectedIndex(), -1);
    EXPECT_EQ(pList->getString(), "Choose");
    TapRow(pList, 3);
    EXPECT_THAT(m_vecCalls, ElementsAre("list open", "list selected 3 while open", "list close"));
}

TEST_F(DropDownListTest, ATouchAnywhereElseClosesTheListAndGoesNoFurther) {
    const Rect button(400, 100, 200, 100);
    AddButton(button);
    DropDownList* pList = AddList(Vec2(100, 800), 5);
    // Two places outside the rows: the button's middle, (500, 150), and the box itself. A tap on
    // the box closes the list and must not open it again with the same touch.
    for (Vec2 point : {Vec2(button.midX(), button.midY()), WorldCentre(pList)}) {
        m_vecCalls.clear();
        TapAt(WorldCentre(pList));
        ASSERT_TRUE(pList->IsOpen());
        TapAt(point);
        EXPECT_FALSE(pList->IsOpen());
        EXPECT_EQ(DropDownList::GetOpenList(), nullptr);
        EXPECT_THAT(m_vecCalls, ElementsAre("list open", "list close"));
        EXPECT_EQ(pList->getSelectedIndex(), -1);
    }
    // Checked after both rounds: the tap on the button's middle closed the list and was used up by
    // that. The next tap, with no list open, must count.
    EXPECT_EQ(m_nButtonTaps, 0) << "the closing touch is the list's";
    TapAt(Vec2(button.midX(), button.midY()));
    EXPECT_EQ(m_nButtonTaps, 1);
}

TEST_F(DropDownListTest, WhileOneListIsOpenAnotherBoxDoesNotOpenAndTheTouchClosesTheFirst) {
    // Whichever box hears the touch first, the outcome is the same.
    for (bool bOpenFirstHearsFirst : {false, true}) {
        m_vecCalls.clear();
        DropDownList* pFirst = nullptr;
        DropDownList* pSecond = nullptr;
        // The box added later hears a touch first, so the order of adding decides which of the two
        // cases is tried.
        if (bOpenFirstHearsFirst) {
            pSecond = AddList(Vec2(350, 800), 3, "second");
            pFirst = AddList(Vec2(50, 800), 3, "first");
        } else {
            pFirst = AddList(Vec2(50, 800), 3, "first");
            pSecond = AddList(Vec2(350, 800), 3, "second");
        }
        TapAt(WorldCentre(pFirst));
        // The second box stands at x 350 to 550, clear of the first list's rows at 50 to 250, so
        // this is a touch outside the open list and not on a row.
        TapAt(WorldCentre(pSecond));
        EXPECT_EQ(pSecond->GetTableView(), nullptr) << "first hears first: " << bOpenFirstHearsFirst;
        EXPECT_EQ(DropDownList::GetOpenList(), nullptr);
        EXPECT_THAT(m_vecCalls, ElementsAre("first open", "first close"));
        TapAt(WorldCentre(pSecond));
        EXPECT_EQ(DropDownList::GetOpenList(), pSecond) << "with the first closed the second opens";
        // The second list is still open here. Removing both boxes leaves no list open for the next
        // round.
        pFirst->removeFromParent();
        pSecond->removeFromParent();
    }
}

TEST_F(DropDownListTest, AHiddenBoxOrOneWithoutItemsDoesNotOpen) {
    DropDownList* pHidden = AddList(Vec2(100, 800), 3);
    pHidden->setVisible(false);
    TapAt(WorldCentre(pHidden));
    DropDownList* pEmpty = AddList(Vec2(100, 500), 0);
    TapAt(WorldCentre(pEmpty));
    // Calls the opening directly as well, so the refusal is shown to lie in onOpenList and not
    // just in the handling of touches.
    pEmpty->onOpenList();
    EXPECT_EQ(DropDownList::GetOpenList(), nullptr);
    EXPECT_EQ(pHidden->GetTableView(), nullptr);
    EXPECT_EQ(pEmpty->GetTableView(), nullptr);
    EXPECT_THAT(m_vecCalls, IsEmpty());
}

TEST_F(DropDownListTest, SelectingByIndexIgnoresOutOfRangeAndByTextTakesTheLastMatch) {
    DropDownList* pList = DropDownList::create(Text("Where"), kBox);
    // "Bus" stands at 0 and at 2 on purpose, to show which of two equal texts is taken.
    for (const char* pszText : {"Bus", "Hotel", "Bus"}) pList->addLabel(Text(pszText));
    EXPECT_EQ(pList->getSelectedIndex(), -1);
    pList->setSelectedIndex(1);
    EXPECT_EQ(pList->getSelectedIndex(), 1);
    EXPECT_EQ(pList->getString(), "Hotel");
    // With three items, 3 is the first index past the end. Each of these leaves the selection at
    // 1.
    for (int32_t nOutOfRange : {3, -1, 100}) pList->setSelectedIndex(nOutOfRange);
    EXPECT_EQ(pList->getSelectedIndex(), 1);
    pList->setSelectedIndex(std::string("Bus"));
    EXPECT_EQ(pList->getSelectedIndex(), 2);
    // A text that matches no item leaves the selection where it was, as a bad index does.
    pList->setSelectedIndex(std::string("Museum"));
    EXPECT_EQ(pList->getSelectedIndex(), 2);
    EXPECT_EQ(pList->getString(), "Bus");

    int nSeat = 0;
    // The object is a bare pointer kept as the user data of the item's label. Index 7 has no item,
    // so setting it does nothing and reading it gives null.
    pList->setItemObject(2, &nSeat);
    pList->setItemObject(7, &nSeat);
    EXPECT_EQ(pList->getSelectedObject(), &nSeat);
    EXPECT_EQ(pList->getItemObject(2), &nSeat);
    EXPECT_EQ(pList->GetItem(2)->userData(), &nSeat);
    EXPECT_EQ(pList->getItemObject(0), nullptr);
    EXPECT_EQ(pList->getItemObject(7), nullptr);
    // With nothing selected there is no item to ask, and the answer is null.
    EXPECT_EQ(DropDownList::create(Text("None"), kBox)->getSelectedObject(), nullptr);
}

TEST_F(DropDownListTest, TextsAreFittedIntoTheBoxWidthLessTwenty) {
    const std::string strLong = "The whole of class 3A on the museum trip";
    DropDownList* pList = AddList(Vec2(100, 800), 0);
    Label* pBoxLabel = pList->GetBoxLabel();
    pList->setLabel(strLong);
    // Makes sure that the text is too wide for the box at 30 points; otherwise the fitting below
    // would have nothing to do.
    ASSERT_GT(pBoxLabel->contentSize().width, 180);
    // The content size does not include the scale, so the shown width is the product of the two.
    // Fitting squeezes the text sideways and leaves its height alone.
    EXPECT_FLOAT_EQ(pBoxLabel->contentSize().width * pBoxLabel->scaleX(), 180);
    EXPECT_EQ(pBoxLabel->scaleY(), 1);
    pList->setLabel("Bus");
    EXPECT_EQ(pBoxLabel->scaleX(), 1) << "a short text is shown at its own width";
    // The scale is 1 from the short text before. If setString fitted the text, the scale would
    // drop below 1 here.
    pList->setString(strLong);
    EXPECT_EQ(pBoxLabel->scaleX(), 1) << "setString does not fit";
    EXPECT_EQ(pList->getString(), strLong);
    EXPECT_EQ(pBoxLabel->position(), Vec2(100, 30));

    pList->addLabel(Text(strLong));
    // Choosing an item fits its text into the box just as setLabel does, although setString left
    // the scale at 1.
    pList->setSelectedIndex(0);
    EXPECT_FLOAT_EQ(pBoxLabel->contentSize().width * pBoxLabel->scaleX(), 180);
    pList->onOpenList();
    Label* pRowLabel = pList->GetItem(0);
    // The item's own label is placed in the cell, not a copy, so its parent, scale and position
    // can be checked through GetItem.
    EXPECT_EQ(pRowLabel->parent(), pList->GetTableView()->cellAtIndex(0));
    EXPECT_FLOAT_EQ(pRowLabel->contentSize().width * pRowLabel->scaleX(), 180);
    EXPECT_EQ(pRowLabel->position(), Vec2(100, 30)) << "centred in its row";
}

TEST_F(DropDownListTest, AListThatLeavesTheStageOrDiesWhileOpenIsForgotten) {
    DropDownList* pList = AddList(Vec2(100, 800), 3);
    // Keeps the box alive after its removal, so that leaving the stage is what closes the list
    // here and not the box's destruction.
    RefPtr<DropDownList> refList(pList);
    TapAt(WorldCentre(pList));
    RefPtr<TableView> refTable = pList->GetTableView();
    pList->removeFromParent();
    EXPECT_EQ(DropDownList::GetOpenList(), nullptr);
    EXPECT_EQ(refTable->parent(), nullptr) << "its rows leave with it";
    EXPECT_THAT(m_vecCalls, ElementsAre("list open")) << "leaving the stage closes quietly";

    // Off the stage, in a tree nobody keeps: it dies with the tree at the frame's end.
    Node* pTree = Node::create();
    DropDownList* pOffStage = DropDownList::create(Text("Choose"), kBox);
    pOffStage->addLabel(Text("Item 0"));
    pTree->addChild(pOffStage);
    pOffStage->onOpenList();
    ASSERT_EQ(DropDownList::GetOpenList(), pOffStage);
    // Ends the frame, which frees the tree and the list in it. Neither pTree nor pOffStage may be
    // used after this line.
    Backend().step(1);
    EXPECT_EQ(DropDownList::GetOpenList(), nullptr);
    // One list can be open at a time, so if the dead one were still taken for open, this box would
    // not open at the first tap.
    DropDownList* pNext = AddList(Vec2(100, 500), 2, "next");
    TapAt(WorldCentre(pNext));
    EXPECT_EQ(DropDownList::GetOpenList(), pNext);
}

TEST_F(DropDownListTest, AnOpenListDrawsItsRowsInTheCellGreyAndThePressedRowInYellow) {
    const Color4B navy(20, 40, 90, 255);
    // A colour unlike the rows' grey and yellow, put behind everything, so that a pixel shows
    // whether the list covers it.
    m_pScene->addChild(LayerColor::create(navy), -10);
    Label* pBoxLabel = Text("2026-12-23");
    pBoxLabel->setColor(Color3B::black());
    Sprite* pBackground = CreateSpriteA("target_panel_select_bar01.png");
    ASSERT_NE(pBackground, nullptr);
    // This form of create takes a picture as the background. The box's size is read back from the
    // list below and not assumed to be kBox.
    DropDownList* pList = DropDownList::create(pBoxLabel, pBackground);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->getChildByTag(DropDownList::kBackgroundTag), pBackground);
    EXPECT_EQ(pBackground->zOrder(), -1);
    // Six items counting down from day 23, so row 1 is day 22, the one chosen at the end.
    for (int nDay = 23; nDay > 17; --nDay) {
        Label* pItem = Text("2026-12-" + std::to_string(nDay));
        pItem->setColor(Color3B::black());
        pList->addLabel(pItem);
    }
    pList->setSelectedIndex(0);
    const Size box = pList->contentSize();
    // Centres the box across the window with its middle 200 points below the top edge; the
    // position is that of the bottom-left corner, hence the half sizes.
    pList->setPosition((m_world.WinSize().width - box.width) / 2, m_world.WinSize().height - 200 - box.height / 2);
    m_pScene->addChild(pList);
    TapAt(WorldCentre(pList));
    TableView* pTable = pList->GetTableView();
    ASSERT_NE(pTable, nullptr);
    const Vec2 row1 = WorldCentre(pTable->cellAtIndex(1));
    // Presses without letting go, because the yellow shows while the finger is down. The frame
    // must be drawn between touchDown and touchUp, and before At reads its pixels.
    Backend().touchDown(row1);
    m_world.Png("dropdown_open");
    const float fLeft = pTable->position().x + 5;  // clear of the centred text
    const Color4B yellow(255, 255, 0, 255), grey(166, 166, 166, 255);
    EXPECT_EQ(m_world.At(fLeft, row1.y), yellow) << "the pressed row";
    // Rows are as high as the box and y points up, so one box height above the centre of row 1 is
    // the centre of row 0, and one below is that of row 2.
    EXPECT_EQ(m_world.At(fLeft, row1.y + box.height), grey) << "row 0";
    EXPECT_EQ(m_world.At(fLeft, row1.y - box.height), grey) << "row 2";
    EXPECT_EQ(m_world.At(fLeft, pTable->position().y - 5), navy) << "below the list";
    // Letting go on the same row completes the tap and selects it.
    Backend().touchUp(row1);
    EXPECT_EQ(pList->getString(), "2026-12-22");
}

}  // namespace
}  // namespace uitest
