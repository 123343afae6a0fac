/*
 * Builds a single scene out of fixed pieces, each added by its own method that init calls in turn.
 * The button, the edit box and the table call back into the scene, and each callback ends in
 * setStatus, which rewrites the one label at the bottom. The background step comes first because
 * it also creates that label. The table asks the scene itself for its cell count, sizes and cells,
 * while the scroll view gets all its rows at once. Positions that tests need come from Layout; the
 * others are written in place for a 640 by 1136 design.
 */
#include "ShowcaseScene.h"

#include "engine/action/Actions.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemImage.h"
#include "engine/ui/MenuItemLabel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TableViewCell.h"

using namespace engine;

namespace showcase {
namespace {

// The default text colour, dark for the light background. Captions on coloured bars and on the
// button pass white instead.
constexpr Color3B kInk{30, 40, 60};

Label* makeLabel(const std::string& text, float size, Color3B colour = kInk) {
    Label* label = Label::createWithSystemFont(text, "", size);
    label->setColor(colour);
    return label;
}

// A coloured bar with a caption: one row of the scroll view or one table cell.
Node* makeRow(const std::string& caption, Size size, Color4B colour) {
    // The bar is 4 lower than its slot, which leaves a gap between neighbours: a slot of 60 gets a
    // bar of 56 with its caption centred at 28.
    LayerColor* row = LayerColor::create(colour, size.width, size.height - 4);
    Label* label = makeLabel(caption, 26, Color3B::white());
    label->setAnchorPoint(Vec2(0, 0.5f));
    label->setPosition(16, (size.height - 4) / 2);
    row->addChild(label);
    return row;
}

}  // namespace

// Fails only when the base scene fails. If a picture for addPictures, the panel or the button
// cannot be loaded, that piece is left out and the rest is still built.
bool ShowcaseScene::init() {
    if (!Scene::init()) return false;
    addBackgroundAndTitle();
    addPictures();
    addPanel();
    addMenu();
    addEditBox();
    addScrollView();
    addTableView();
    return true;
}

void ShowcaseScene::addBackgroundAndTitle() {
    Size win = Director::instance().winSize();
    // The order of -10 keeps the background behind everything added later with the default order.
    addChild(LayerColor::create(Color4B(236, 242, 250, 255)), -10);
    Label* title = makeLabel("Engine showcase  引擎展示：點名", 34);
    title->setPosition(win.width / 2, win.height - 50);
    title->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(title);
    // Kept in a member because the callbacks change its text long after init.
    m_status = makeLabel("Tap the button, type, scroll.", 24);
    m_status->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_status->setPosition(win.width / 2, 60);
    addChild(m_status);
}

void ShowcaseScene::addPictures() {
    // Place and size both come from Layout, where tests look up the square, so move it there and
    // not here.
    const Rect& square = Layout::kColourSquare;
    LayerColor* colour = LayerColor::create(Color4B(200, 40, 40, 255), square.size.width, square.size.height);
    colour->setPosition(square.origin);
    addChild(colour);

    if (Sprite* avatar = Sprite::create("avatar.png")) {
        avatar->setPosition(230, 960);
        avatar->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(avatar);
    }
    if (Sprite* arrow = Sprite::create("arrow.png")) {
        arrow->setPosition(370, 960);
        arrow->setAnchorPoint(Vec2(0.5f, 0.5f));
        // RotateBy ends after its 0.1 seconds, so it is repeated. Steps of 20 make 200 a second,
        // which is about 150 by the 0.75 seconds at which main.cpp takes its picture.
        arrow->runAction(RepeatForever::create(RotateBy::create(0.1, 20)));
        addChild(arrow);
    }
    if (Sprite* warning = Sprite::create("warning.png")) {
        warning->setPosition(510, 960);
        warning->setAnchorPoint(Vec2(0.5f, 0.5f));
        warning->runAction(blinkForever(0.5));
        addChild(warning);
    }
}

void ShowcaseScene::addPanel() {
    Scale9Sprite* panel = Scale9Sprite::create("panel.png");
    if (!panel) return;
    panel->setPreferredSize(Size(600, 150));
    panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    panel->setPosition(320, 790);
    addChild(panel);
    // Wrapping at 560 leaves 20 free on either side of the 600 wide panel.
    Label* text = Label::createWithSystemFont("A nine-slice panel with wrapped text. 九宮格面板會自動換行，文字置中。", "",
                                              26, Size(560, 0), TextHAlignment::Center);
    text->setColor(kInk);
    text->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The middle of the 600 by 150 panel in the panel's own coordinates, so it has to change along
    // with the preferred size.
    text->setPosition(300, 75);
    panel->addChild(text);
}

void ShowcaseScene::addMenu() {
    // The count goes up before it is printed, so the first tap reads 1. The callback holds a plain
    // pointer to the scene, whose child the menu becomes below.
    MenuItemImage* button = MenuItemImage::create("button.png", "button_pressed.png", [this](Ref*) {
        setStatus("Tapped " + std::to_string(++m_taps) + " times  已點擊");
    });
    Menu* menu = Menu::create();
    // Without its picture there is no button, but the menu still gets the reset item.
    if (button) {
        Label* caption = makeLabel("Tap me 點我", 26, Color3B::white());
        caption->setAnchorPoint(Vec2(0.5f, 0.5f));
        caption->setPosition(button->contentSize().width / 2, button->contentSize().height / 2);
        button->addChild(caption);
        button->setPosition(200, 660);
        menu->addItem(button);
    }
    MenuItemLabel* reset = MenuItemLabel::create(makeLabel("Reset 重設", 28), [this](Ref*) {
        m_taps = 0;
        setStatus("Counter reset  已重設");
    });
    reset->setPosition(440, 660);
    menu->addItem(reset);
    addChild(menu);
}

void ShowcaseScene::addEditBox() {
    EditBox* box = EditBox::create(Size(560, 50), Scale9Sprite::create("input.png"));
    box->setPosition(320, 570);
    box->setFontSize(28);
    box->setFontColor(Color3B::black());
    box->setPlaceHolder("Type here 在此輸入");
    box->setPlaceholderFontColor(Color3B::gray());
    box->setMaxLength(20);
    // Makes the box report to editBoxReturn below.
    box->setDelegate(this);
    addChild(box);
}

void ShowcaseScene::addScrollView() {
    const Rect& area = Layout::kScrollView;
    // 20 rows of 60 make 1200, against a visible height of 360.
    float height = Layout::kScrollRows * Layout::kScrollRowHeight;
    Node* content = Node::create();
    for (int i = 0; i < Layout::kScrollRows; ++i) {
        Node* row = makeRow("Row " + std::to_string(i + 1) + " 第" + std::to_string(i + 1) + "列",
                            Size(area.size.width, Layout::kScrollRowHeight), Color4B(60, 130, 200, 255));
        // The y axis points up, so rows are placed from the top down: the first at 1200 - 60 =
        // 1140, the last at 0.
        row->setPosition(0, height - (i + 1) * Layout::kScrollRowHeight);
        content->addChild(row);
    }
    ScrollView* scroll = ScrollView::create(area.size, content);
    scroll->setDirection(ScrollDirection::Vertical);
    scroll->setContentSize(Size(area.size.width, height));
    // Row 1 is at the top of the content, so the view starts at the lowest offset, with the
    // content pulled down by 1200 - 360 = 840. This needs the content size set just before.
    scroll->setContentOffset(scroll->minContainerOffset());
    scroll->setPosition(area.origin);
    addChild(scroll);
}

void ShowcaseScene::addTableView() {
    const Rect& area = Layout::kTableView;
    TableView* table = TableView::create(this, area.size);
    table->setDelegate(this);
    table->setPosition(area.origin);
    addChild(table);
    // Comes last, when data source, delegate and position are all in place.
    table->reloadData();
}

Size ShowcaseScene::cellSize(TableView*, ssize_t) {
    return Size(Layout::kTableView.size.width, Layout::kTableCellHeight);
}

// Takes a used cell when the table has one to spare and makes a new one otherwise. A used cell
// still carries its former row, which has to go first or the captions would pile up. Even and odd
// indexes get different greens, and index 0 reads "Cell 1".
TableViewCell* ShowcaseScene::tableCellAtIndex(TableView* table, ssize_t idx) {
    TableViewCell* cell = table->dequeueCell();
    if (!cell) cell = TableViewCell::create();
    cell->removeAllChildren();
    Color4B colour = idx % 2 ? Color4B(70, 160, 110, 255) : Color4B(50, 140, 90, 255);
    cell->addChild(makeRow("Cell " + std::to_string(idx + 1) + " 儲存格",
                           Size(Layout::kTableView.size.width, Layout::kTableCellHeight), colour));
    return cell;
}

ssize_t ShowcaseScene::numberOfCells(TableView*) { return Layout::kTableCells; }

// The index counts from 0, so 1 is added to match the caption on the cell.
void ShowcaseScene::tableCellTouched(TableView*, TableViewCell* cell) {
    setStatus("Touched cell " + std::to_string(cell->idx() + 1));
}

void ShowcaseScene::editBoxReturn(EditBox* box) { setStatus("Typed: " + box->text()); }

// Does nothing until addBackgroundAndTitle has made the label.
void ShowcaseScene::setStatus(const std::string& text) {
    if (m_status) m_status->setString(text);
}

}  // namespace showcase
