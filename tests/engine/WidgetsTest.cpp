// Menus, edit boxes, scroll views and table views driven the way a user
// drives them: taps, drags and typing through the headless backend.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/backend/Application.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/input/TextInput.h"
#include "engine/nodes/Label.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemImage.h"
#include "engine/ui/MenuItemLabel.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TableView.h"

using namespace engine;

namespace {

// A scene on the stage of a headless backend.
class OnStage : public ::testing::Test {
protected:
    // Derived fixtures call this first from their own SetUp, because `scene` is null until it has
    // run. A frame is stepped after runWithScene, so that tests act on a stage that has already
    // gone through one.
    void SetUp() override {
        scene = Scene::create();
        Director::instance().runWithScene(scene);
        backend.step(1);
    }

    // gtest builds a new fixture object for each test, so each one starts with its own backend.
    HeadlessBackend backend;
    Scene* scene = nullptr;
};

// Full alpha matters here: the dimming test reads the alpha of a recorded draw as the opacity the
// node was drawn with, which works only because the colour takes nothing away itself.
Node* box(float width, float height) { return LayerColor::create(Color4B(200, 200, 200, 255), width, height); }

// A vertical list of the view's size at `origin`, onto content `height` high, showing its top.
ScrollView* listShowingTop(Node* parent, Vec2 origin, Size view, float height) {
    // Offsets place the bottom-left corner of the content relative to that of the view, with y
    // pointing up. The top of the content therefore shows at the lowest offset, view height minus
    // content height: 400 - 1000 = -600 for the scroll view tests.
    ScrollView* list = ScrollView::create(view);
    list->setPosition(origin);
    list->setDirection(ScrollDirection::Vertical);
    list->setContentSize(Size(view.width, height));
    // Has to follow setContentSize, since the minimum offset is worked out from the content's
    // height.
    list->setContentOffset(list->minContainerOffset());
    parent->addChild(list);
    return list;
}

// Keeps what a frame would have drawn, in which colour and under which clip.
class RecordingRenderer : public Renderer {
public:
    // Textured and solid draws end up in the same list, so a test counts draws without caring
    // which kind a widget uses; the texture and its source rectangle are dropped.
    void drawTexture(const Texture&, const Rect&, const Quad& target, Color4B tint) override { record(target, tint); }
    void drawSolid(const Quad& target, Color4B color) override { record(target, color); }
    // `clips` only grows, while `depth` goes up and down. After a frame, clips.size() tells how
    // many clips were pushed and a depth of 0 tells that each was popped again.
    void pushClip(const Rect& worldRect) override { clips.push_back(worldRect); ++depth; }
    void popClip() override { --depth; }

    struct Draw {
        Vec2 bottomLeft;
        int clipDepth;
        Color4B color;
    };
    std::vector<Rect> clips;
    std::vector<Draw> draws;
    int depth = 0;

private:
    // Copies the current depth into the entry, so a draw keeps the nesting it was made under after
    // the clips are popped.
    void record(const Quad& target, Color4B color) { draws.push_back({target.bottomLeft, depth, color}); }
};

// ---- menus

class MenuWidget : public OnStage {
protected:
    // A 100 x 50 item centred on (200, 300) in a menu on the stage.
    MenuItemSprite* addItem(Vec2 position = Vec2(200, 300), Node* selectedImage = nullptr) {
        // With the default position the item covers x 150 to 250 and y 275 to 325, which the touch
        // points in the tests below rely on. The callback counts into the fixture unless a test
        // replaces it with setCallback.
        auto* item = MenuItemSprite::create(box(100, 50), selectedImage, [this](Ref*) { ++taps; });
        item->setPosition(position);
        menu->addItem(item);
        return item;
    }
    void SetUp() override {
        OnStage::SetUp();
        menu = Menu::create();
        scene->addChild(menu);
    }

    Menu* menu = nullptr;
    int taps = 0;
};

// The item ends at x = 250, so the tap at 320 misses it, while (160, 285) lies just inside its
// lower left corner. The new callback replaces the one from addItem and so has to count the tap
// itself.
TEST_F(MenuWidget, ItemFiresOnATapInsideOnlyWithItselfAsSender) {
    Ref* sender = nullptr;
    MenuItemSprite* item = addItem();
    item->setCallback([&](Ref* s) { sender = s; ++taps; });
    backend.tap(Vec2(320, 300));
    EXPECT_EQ(taps, 0);
    backend.tap(Vec2(160, 285));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(sender, item);
}

TEST_F(MenuWidget, NothingFiresWhenTheItemOrTheMenuIsDisabledOrHidden) {
    MenuItemSprite* item = addItem();
    item->setEnabled(false);
    backend.tap(Vec2(200, 300));
    // Each obstacle is lifted before the next is set, so that every silent tap has a single cause.
    // The last tap shows that all three can be undone.
    item->setEnabled(true);
    menu->setEnabled(false);
    backend.tap(Vec2(200, 300));
    menu->setEnabled(true);
    menu->setVisible(false);
    backend.tap(Vec2(200, 300));
    EXPECT_EQ(taps, 0);
    menu->setVisible(true);
    backend.tap(Vec2(200, 300));
    EXPECT_EQ(taps, 1);
}

TEST_F(MenuWidget, TheTopmostOfOverlappingItemsWins) {
    std::vector<int> fired;
    addItem()->setCallback([&](Ref*) { fired.push_back(1); });
    // This item covers x 170 to 270 and the first one 150 to 250. Both contain x = 200, where the
    // one added later wins, and only the first contains x = 160.
    addItem(Vec2(220, 300))->setCallback([&](Ref*) { fired.push_back(2); });
    backend.tap(Vec2(200, 300));
    backend.tap(Vec2(160, 300));  // only the first item is under this point
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
}

TEST_F(MenuWidget, ATouchThatLeavesTheItemBeforeReleaseDoesNotFire) {
    addItem();
    // The item reaches up to y = 325, so the release at 400 is off it. The later drag ends at
    // (230, 310), still within the item, and counts.
    backend.touchDown(Vec2(200, 300));
    backend.touchMove(Vec2(200, 400));
    backend.touchUp(Vec2(200, 400));
    EXPECT_EQ(taps, 0);

    backend.drag(Vec2(200, 300), Vec2(230, 310));  // wandering on the item is still a tap
    EXPECT_EQ(taps, 1);
}

// The two pictures take turns: exactly one of them is visible while the finger is down, and the
// other one after the release.
TEST_F(MenuWidget, ThePressedPictureShowsWhileTheFingerIsDown) {
    Node* pressed = box(100, 50);
    MenuItemSprite* item = addItem(Vec2(200, 300), pressed);
    backend.touchDown(Vec2(200, 300));
    EXPECT_TRUE(pressed->isVisible());
    EXPECT_FALSE(item->normalImage()->isVisible());
    backend.touchUp(Vec2(200, 300));
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_TRUE(item->normalImage()->isVisible());
}

TEST_F(MenuWidget, AnItemMayRemoveItsMenuFromItsCallback) {
    // The menu is taken off the stage while it is still delivering this very tap, so delivery has
    // to survive the removal. The count is raised after the removal, which also needs the callback
    // and its captures to be still alive then.
    addItem()->setCallback([&](Ref*) { menu->removeFromParent(); ++taps; });
    backend.tap(Vec2(200, 300));
    backend.step(1);
    backend.tap(Vec2(200, 300));
    EXPECT_EQ(taps, 1);
}

TEST_F(MenuWidget, ASwallowingMenuHidesItsTouchesFromListenersBelow) {
    int below = 0;
    TouchListener* listener = TouchListener::create();
    // Returning true claims the touch, as a real widget below the menu would.
    listener->onTouchBegan = [&](const Touch&) { ++below; return true; };
    Node* under = Node::create();
    // Order -1 puts the node beneath the menu, which was added with the default order, so the menu
    // is offered the touch first. The first tap gives taps 1 and below 0, the second, with
    // swallowing off, taps 2 and below 1.
    scene->addChild(under, -1);
    Director::instance().eventDispatcher().addTouchListener(listener, under);
    addItem();
    backend.tap(Vec2(200, 300));
    menu->setSwallowTouches(false);
    backend.tap(Vec2(200, 300));
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(below, 1);
}

TEST_F(MenuWidget, LabelItemsTakeTheLabelSizeAndGreyOutWhenDisabled) {
    Label* label = Label::createWithSystemFont("Start", TEST_FONT, 30);
    label->setColor(Color3B::yellow());
    MenuItemLabel* item = MenuItemLabel::create(label, [this](Ref*) { ++taps; });
    ASSERT_NE(item, nullptr);
    // Rules out a label of zero width, for which the size comparison below would prove little.
    EXPECT_GT(label->contentSize().width, 0);
    EXPECT_EQ(item->contentSize(), label->contentSize());
    item->setEnabled(false);
    // Only a change of colour is required, not a particular grey. Enabling the item must then
    // bring back the exact colour the label had before.
    EXPECT_NE(label->color(), Color3B::yellow());
    item->setEnabled(true);
    EXPECT_EQ(label->color(), Color3B::yellow());
}

// A disabled item without a disabled look of its own is drawn dimmed, the
// pictures on it too, where it always is; the others show their own look.
TEST_F(MenuWidget, ADisabledItemWithoutItsOwnDisabledLookIsDrawnDimmedInItsPlace) {
    struct Case {
        const char* item;
        // A plain function pointer suffices because the lambdas capture nothing. The item is built
        // when its case runs, not when the table is set up, so no case holds nodes made for
        // another.
        MenuItem* (*make)();
        bool dimmed;
    };
    const Case cases[] = {
        {"a picture item", []() -> MenuItem* { return MenuItemSprite::create(box(100, 50), nullptr, nullptr); }, true},
        {"a picture item with a disabled picture",
         []() -> MenuItem* { return MenuItemSprite::create(box(100, 50), nullptr, box(100, 50), nullptr); }, false},
        {"a label item, greyed instead", []() -> MenuItem* { return MenuItemLabel::create(box(100, 50), nullptr); },
         false},
    };
    // Draws the whole scene into a fresh recorder at full opacity, so each call returns the draws
    // of a single frame and nothing left from the frame before.
    const auto drawn = [this] {
        RecordingRenderer renderer;
        scene->visit(&renderer, AffineTransform::identity(), 255);
        return renderer.draws;
    };
    for (const Case& c : cases) {
        MenuItem* item = c.make();
        // Gives each item a second draw besides its own picture, which shows whether dimming
        // reaches the children as well.
        item->addChild(box(20, 20));  // the text on a button
        item->setPosition(200, 300);
        menu->addItem(item);
        const Size size = item->contentSize();
        const auto enabled = drawn();
        item->setEnabled(false);
        const auto disabled = drawn();
        item->setEnabled(true);
        const auto again = drawn();
        // Two draws are expected in each state, the picture and the child; a disabled picture
        // replaces the normal one rather than adding a third. These checks assert, because the
        // loop below indexes all three lists by the length of the first.
        ASSERT_EQ(enabled.size(), 2u) << c.item;
        ASSERT_EQ(disabled.size(), 2u) << c.item;
        ASSERT_EQ(again.size(), 2u) << c.item;
        for (size_t i = 0; i < enabled.size(); ++i) {
            EXPECT_EQ(enabled[i].color.a, 255) << c.item;
            // In the first case both draws carry kDimmedOpacity. In the other two both stay at
            // 255, since the item already shows a disabled look of its own.
            EXPECT_EQ(disabled[i].color.a, c.dimmed ? MenuItem::kDimmedOpacity : 255) << c.item;
            EXPECT_EQ(disabled[i].bottomLeft, enabled[i].bottomLeft) << c.item;
            EXPECT_EQ(again[i].color.a, 255) << c.item;
        }
        EXPECT_EQ(item->contentSize(), size) << c.item;
        EXPECT_EQ(item->position(), Vec2(200, 300)) << c.item;
        // Without this the next case would draw the earlier item too, four draws instead of two,
        // and fail the size checks.
        menu->removeAllChildren();
    }
    EXPECT_LT(MenuItem::kDimmedOpacity, 128) << "dim enough to read as out of use";
}

TEST_F(MenuWidget, AnImageItemWithoutItsPictureIsNotMade) {
    // Creation answers a missing normal picture with null, whether the file cannot be found or no
    // node is passed, so callers have to check the result.
    EXPECT_EQ(MenuItemImage::create("no-such-picture.png", "", nullptr), nullptr);
    EXPECT_EQ(MenuItemSprite::create(nullptr, nullptr, nullptr), nullptr);
}

// ---- edit boxes

struct EditLog : EditBoxDelegate {
    // All callbacks write to one list, so a test can check the order between different kinds of
    // event and not just their number. A change is logged with the full text of the box after it,
    // not with the piece that was typed.
    std::vector<std::string> events;
    void editBoxEditingDidBegin(EditBox*) override { events.push_back("begin"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { events.push_back("changed " + text); }
    void editBoxEditingDidEnd(EditBox*) override { events.push_back("end"); }
    void editBoxReturn(EditBox*) override { events.push_back("return"); }
};

class EditBoxWidget : public OnStage {
protected:
    // The least an application needs for launch: it reports a successful start and does nothing
    // else.
    struct Idle : Application {
        bool applicationDidFinishLaunching() override { return true; }
    };
    void SetUp() override {
        OnStage::SetUp();
        backend.launch(application);  // so that it can go to the background
    }
    // Null both when nothing has the focus and when the focused object is not an edit box, because
    // the cast fails in either case.
    static EditBox* editing() { return dynamic_cast<EditBox*>(TextInput::instance().focused()); }

    // 300 x 60 centred on (320, 500).
    EditBox* addBox(Vec2 position = Vec2(320, 500)) {
        // The local name hides the free function box() within this method. All boxes made here
        // report to the same `log`; a test that must tell two of them apart gives one another
        // delegate.
        EditBox* box = EditBox::create(Size(300, 60));
        box->setPosition(position);
        box->setDelegate(&log);
        scene->addChild(box);
        return box;
    }
    static Label* labelOf(EditBox* box) {
        // Returns the first label among the direct children, or null. Tests use it to compare what
        // is displayed with text(), which differs for passwords, placeholders and long texts.
        for (auto& child : box->children())
            if (auto* label = dynamic_cast<Label*>(child.get())) return label;
        return nullptr;
    }

    EditLog log;
    Idle application;
};

TEST_F(EditBoxWidget, ATapFocusesTheBoxAndTypingGoesIntoIt) {
    EditBox* box = addBox();
    // Typed before any box has the focus, so it must vanish and not turn up once the box is
    // tapped.
    backend.typeText("lost");
    // Near the upper right corner of the box, which covers x 170 to 470 and y 470 to 530: the
    // whole area takes the tap, not just the middle.
    backend.tap(Vec2(460, 525));
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(TextInput::instance().focused(), box);
    backend.typeText("Ann");
    EXPECT_EQ(box->text(), "Ann");
    // Three letters typed in one go make a single change event.
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "changed Ann"}));
}

TEST_F(EditBoxWidget, MaximumLengthCountsCharactersNotBytes) {
    EditBox* box = addBox();
    box->setMaxLength(2);
    backend.tap(Vec2(320, 500));
    // Each of these characters takes three bytes in UTF-8. A limit of 2 counted in bytes would
    // leave no room for even one, while counted in characters it keeps the first two and drops the
    // rest.
    backend.typeText("點名點名");
    EXPECT_EQ(box->text(), "點名");
    // The box is full, so this changes nothing and must not be reported: the log keeps its single
    // change.
    backend.typeText("x");
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "changed 點名"}));
}

TEST_F(EditBoxWidget, BackspaceRemovesOneWholeCharacter) {
    EditBox* box = addBox();
    backend.tap(Vec2(320, 500));
    // Four bytes but two characters. Removing only the last byte would leave a broken UTF-8
    // sequence, so the first backspace has to take all three bytes of the second character.
    backend.typeText("a點");
    backend.pressBackspace();
    EXPECT_EQ(box->text(), "a");
    backend.pressBackspace();
    backend.pressBackspace();
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(log.events.size(), 4u);  // begin and three changes; the empty box had nothing to delete
}

TEST_F(EditBoxWidget, PasswordsKeepTheRealTextAndShowOneBulletPerCharacter) {
    EditBox* box = addBox();
    box->setInputFlag(EditBoxInputFlag::Password | EditBoxInputFlag::Sensitive);
    backend.tap(Vec2(320, 500));
    // The middle letter takes two bytes in UTF-8, so the text is four bytes long; three bullets
    // show that the mask counts characters.
    backend.typeText("pä1");
    EXPECT_EQ(box->text(), "pä1");
    ASSERT_NE(labelOf(box), nullptr);
    EXPECT_EQ(labelOf(box)->string(), "•••");
}

// A text far longer than the box: the box holds all of it and edits the
// whole, but draws only what it can show, the start at rest and the end while
// typing, so a huge text costs no more than a full box.
TEST_F(EditBoxWidget, ALongTextIsHeldWholeButDrawnOnlyAsFarAsTheBoxShowsIt) {
    EditBox* box = addBox();
    // The limit holds for typing and not for setText: the 10008 characters set below are kept
    // whole, and yet no further letter can be typed.
    box->setMaxLength(20);
    std::string text = "Start";
    for (int i = 0; i < 10000; ++i) text += "點";
    text += "End";
    box->setText(text);
    ASSERT_NE(labelOf(box), nullptr);
    const std::string atRest = labelOf(box)->string();
    // Measured in bytes, against 30008 for the whole text.
    EXPECT_LT(atRest.size(), 1000u);
    // Compares only as many bytes as the label holds, so it passes when the label is a prefix of
    // the text.
    EXPECT_EQ(text.compare(0, atRest.size(), atRest), 0) << "its start";
    EXPECT_GT(labelOf(box)->contentSize().width, 300) << "still more than the box shows";

    backend.tap(Vec2(320, 500));
    ASSERT_TRUE(box->isEditing());
    const std::string whileTyping = labelOf(box)->string();
    EXPECT_LT(whileTyping.size(), 1000u);
    // Keeps the unsigned subtraction in the next check from wrapping round.
    ASSERT_LE(whileTyping.size(), text.size());
    EXPECT_EQ(text.compare(text.size() - whileTyping.size(), whileTyping.size(), whileTyping), 0) << "its end";
    EXPECT_GT(labelOf(box)->contentSize().width, 300);

    // The refused letter leaves no event behind. The log checked below therefore holds only the
    // start of editing and the change made by the backspace.
    backend.typeText("x");
    EXPECT_EQ(box->text(), text) << "past the maximum length nothing is added";
    backend.pressBackspace();
    EXPECT_EQ(box->text(), text.substr(0, text.size() - 1)) << "one character of the whole text";
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "changed " + text.substr(0, text.size() - 1)}));

    // A point well below the box, so the tap ends the editing.
    backend.tap(Vec2(320, 100));
    EXPECT_EQ(labelOf(box)->string(), atRest) << "the start again once typing ends";
}

TEST_F(EditBoxWidget, ThePlaceholderShowsWhileTheBoxIsEmpty) {
    EditBox* box = addBox();
    box->setPlaceHolder("Name");
    ASSERT_NE(labelOf(box), nullptr);
    // The same label serves for placeholder and text, so its string alone tells which of the two
    // is showing.
    EXPECT_EQ(labelOf(box)->string(), "Name");
    box->setText("Bo");
    EXPECT_EQ(labelOf(box)->string(), "Bo");
}

TEST_F(EditBoxWidget, ReturnEndsEditingThenReports) {
    EditBox* box = addBox();
    backend.tap(Vec2(320, 500));
    backend.pressReturn();
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(TextInput::instance().hasFocus());
    // "end" has to come before "return": by the time a delegate handles return, it has already
    // been told that editing is over.
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "end", "return"}));
}

TEST_F(EditBoxWidget, SingleLineBoxesDropLineBreaks) {
    EditBox* box = addBox();
    backend.tap(Vec2(320, 500));
    // The letter after the break arrives as well, so a line break inside typed text is skipped and
    // does not end editing the way the return key does.
    backend.typeText("a\nb");
    EXPECT_EQ(box->text(), "ab");
}

// However editing ends, the delegate hears it as it hears return: once.
TEST_F(EditBoxWidget, EveryWayOfEndingEditingReportsItOnceAsReturnDoes) {
    struct Case {
        const char* way;
        // Receives the backend and both boxes, so that a way of ending can be a user's action or a
        // direct call on either box.
        std::function<void(HeadlessBackend&, EditBox* first, EditBox* other)> end;
        // True where the focus moves on to the second box instead of being given up.
        bool otherTakesOver;
    };
    const Case cases[] = {
        {"return", [](HeadlessBackend& b, EditBox*, EditBox*) { b.pressReturn(); }, false},
        {"Tab", [](HeadlessBackend& b, EditBox*, EditBox*) { b.pressTab(); }, true},
        {"Shift+Tab", [](HeadlessBackend& b, EditBox*, EditBox*) { b.pressShiftTab(); }, true},
        {"a tap elsewhere", [](HeadlessBackend& b, EditBox*, EditBox*) { b.tap(Vec2(320, 100)); }, false},
        {"a tap on another box", [](HeadlessBackend& b, EditBox*, EditBox*) { b.tap(Vec2(320, 700)); }, true},
        {"another box taking the focus", [](HeadlessBackend&, EditBox*, EditBox* o) { o->beginEditing(); }, true},
        {"the box disabled", [](HeadlessBackend&, EditBox* e, EditBox*) { e->setEnabled(false); }, false},
        {"the owner ending it", [](HeadlessBackend&, EditBox* e, EditBox*) { e->endEditing(); }, false},
        {"the window losing the focus", [](HeadlessBackend& b, EditBox*, EditBox*) { b.loseWindowFocus(); }, false},
        {"the application going to the background",
         [](HeadlessBackend& b, EditBox*, EditBox*) {
             // Going to the background is what ends the editing. Coming back leaves the
             // application in the foreground for the checks and for the rounds that follow.
             b.enterBackground();
             b.enterForeground();
         },
         false},
    };
    for (const Case& c : cases) {
        EditBox* first = addBox();
        EditBox* other = addBox(Vec2(320, 700));
        // Lives for one round only. The delegate is set back to null further down, before this log
        // goes out of scope, so the box is never left pointing at a dead one.
        EditLog otherLog;
        other->setDelegate(&otherLog);
        // The log belongs to the fixture and still holds the events of the previous round.
        log.events.clear();
        backend.tap(Vec2(320, 500));
        c.end(backend, first, other);
        EXPECT_FALSE(first->isEditing()) << c.way;
        EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "end", "return"})) << c.way;
        EXPECT_EQ(other->isEditing(), c.otherTakesOver) << c.way;
        // A box that takes over has reported its "begin" and nothing more; one that does not has
        // heard nothing.
        EXPECT_EQ(otherLog.events.size(), c.otherTakesOver ? 1u : 0u) << c.way;

        // Nothing after the end is a second report.
        other->setDelegate(nullptr);
        // From here on the usual ways of ending are tried again, one after another. The first box
        // is no longer editing, so its log has to stay at three events.
        backend.pressReturn();
        backend.tap(Vec2(320, 100));
        backend.pressTab();
        backend.loseWindowFocus();
        first->endEditing();
        EXPECT_EQ(log.events.size(), 3u) << c.way;
        // Both boxes leave the stage, because the next round puts new ones in the same places and
        // taps there.
        first->removeFromParent();
        other->removeFromParent();
    }
}

// The login panel's case: a button drawn over the box's layer takes the tap,
// and the box has reported before the button hears it.
TEST_F(EditBoxWidget, ATapTakenByAWidgetAboveEndsEditingBeforeTheWidgetActs) {
    addBox();
    // The button writes into the same log as the box, which makes the order between the box's
    // report and the button's action visible.
    auto* button = MenuItemSprite::create(box(100, 50), nullptr, [this](Ref*) { log.events.push_back("tapped"); });
    button->setPosition(320, 200);
    scene->addChild(Menu::create({button}), 1);
    backend.tap(Vec2(320, 500));
    backend.tap(Vec2(320, 200));
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "end", "return", "tapped"}));
}

// Built in another order than they are seen; the disabled and the hidden box
// are passed over.
TEST_F(EditBoxWidget, TabWalksTheBoxesAsTheyReadTopToBottomAndLeftToRightShiftTabBack) {
    // Read from the top, the usable boxes are `top` at y 900, `left` and `right` sharing y 600,
    // and `bottom` at y 200. The two boxes at 750 and 400 lie between them, so a walk that failed
    // to skip them would show up in the lists.
    EditBox* bottom = addBox(Vec2(320, 200));
    EditBox* right = addBox(Vec2(480, 600));
    EditBox* top = addBox(Vec2(320, 900));
    EditBox* left = addBox(Vec2(160, 600));
    addBox(Vec2(320, 400))->setEnabled(false);
    addBox(Vec2(320, 750))->setVisible(false);
    top->beginEditing();
    std::vector<EditBox*> forward, back;
    for (int i = 0; i < 4; ++i) {
        backend.pressTab();
        forward.push_back(editing());
    }
    for (int i = 0; i < 4; ++i) {
        backend.pressShiftTab();
        back.push_back(editing());
    }
    // Both walks wrap round: the fourth Tab goes from the bottom box to the top one, and the first
    // Shift+Tab from the top box to the bottom one.
    EXPECT_EQ(forward, (std::vector<EditBox*>{left, right, bottom, top}));
    EXPECT_EQ(back, (std::vector<EditBox*>{bottom, right, left, top}));
    EXPECT_TRUE(top->isEditing());
}

// A box that Tab reaches in a list is scrolled into view, the least way.
TEST_F(EditBoxWidget, TabScrollsTheListTheNextBoxIsInToShowIt) {
    ScrollView* list = listShowingTop(scene, Vec2(100, 100), Size(300, 200), 1000);  // content 800 to 1000 shows
    std::vector<EditBox*> boxes;
    // Heights of the box centres within the content. Each box is 60 high, so they cover 920 to
    // 980, 820 to 880, 470 to 530 and 0 to 60.
    for (float y : {950, 850, 500, 30}) {
        boxes.push_back(EditBox::create(Size(300, 60)));
        boxes.back()->setPosition(150, y);
        list->container()->addChild(boxes.back());
    }
    // Compares in world coordinates and only vertically. Touching an edge counts as shown, which
    // is needed because the least scroll leaves a box flush with the edge of the view.
    const auto shown = [&](EditBox* box) {
        const Rect view = list->worldBoundingBox(), rect = box->worldBoundingBox();
        return rect.minY() >= view.minY() && rect.maxY() <= view.maxY();
    };
    boxes[0]->beginEditing();
    struct Step {
        bool forward;
        size_t box;
        // The content offset expected once the focus has reached the box.
        float offset;
    };
    // Box 1 is in view already, so the offset stays at -800. Going down, a box's lower edge meets
    // the bottom of the view: -470 for box 2 and 0 for box 3. Going back up, its upper edge meets
    // the top of the 200 high view: 200 - 530 = -330 for box 2 and 200 - 880 = -680 for box 1.
    for (const Step& step : {Step{true, 1, -800}, Step{true, 2, -470}, Step{true, 3, 0}, Step{false, 2, -330},
                             Step{false, 1, -680}}) {
        if (step.forward) backend.pressTab();
        else backend.pressShiftTab();
        ASSERT_EQ(editing(), boxes[step.box]);
        EXPECT_TRUE(shown(boxes[step.box])) << step.box;
        EXPECT_EQ(list->contentOffset().y, step.offset) << step.box;
    }
}

TEST_F(EditBoxWidget, TabFromTheOnlyBoxEndsItsEditing) {
    EditBox* box = addBox();
    box->beginEditing();
    // With no other box to go to, Tab does not wrap round to the same one; it reports like any
    // other end of editing.
    backend.pressTab();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "end", "return"}));
}

TEST_F(EditBoxWidget, LeavingTheStageGivesUpTheFocus) {
    EditBox* box = addBox();
    backend.tap(Vec2(320, 500));
    box->removeFromParent();
    // Checked before a frame is stepped: the focus is given up during the removal itself.
    EXPECT_FALSE(TextInput::instance().hasFocus());
    backend.step(1);  // the box is gone; typing must not reach it
    backend.typeText("x");
}

// ---- scroll views

class ScrollViewWidget : public OnStage {
protected:
    // A 300 x 400 view at (100, 100) onto content 1000 high, showing its top.
    void SetUp() override {
        OnStage::SetUp();
        // The view covers x 100 to 400 and y 100 to 500 of the stage, and its offset starts at 400
        // - 1000 = -600.
        view = listShowingTop(scene, Vec2(100, 100), Size(300, 400), 1000);
    }

    ScrollView* view = nullptr;
};

TEST_F(ScrollViewWidget, SizesAndBoundsFollowTheContainer) {
    EXPECT_EQ(view->viewSize(), Size(300, 400));
    EXPECT_EQ(view->contentSize(), Size(300, 1000));
    EXPECT_EQ(view->container()->contentSize(), Size(300, 1000));
    // The same object gives two sizes depending on its static type: as a ScrollView the size of
    // the content, as a Node the size of the view. Code that holds it through a Node pointer gets
    // the second.
    EXPECT_EQ(static_cast<Node*>(view)->contentSize(), Size(300, 400));
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -600));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600));
}

// The finger ends 100 higher than it began, so the offset goes from -600 to -500. Two drags of 330
// up then would lead to 160 and stop at 0; two drags down would lead to -660 and stop at -600.
TEST_F(ScrollViewWidget, ADragMovesTheContentWithinItsBounds) {
    backend.touchDown(Vec2(250, 200));
    backend.touchMove(Vec2(260, 250));
    EXPECT_TRUE(view->isDragging());
    backend.touchMove(Vec2(290, 300));
    backend.touchUp(Vec2(290, 300));
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(view->contentOffset(), Vec2(0, -500));  // vertical only: the sideways part is ignored

    backend.drag(Vec2(250, 150), Vec2(250, 480));
    backend.drag(Vec2(250, 150), Vec2(250, 480));
    EXPECT_EQ(view->contentOffset(), Vec2(0, 0));
    backend.drag(Vec2(250, 480), Vec2(250, 150));
    backend.drag(Vec2(250, 480), Vec2(250, 150));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600));
}

TEST_F(ScrollViewWidget, TouchesOutsideTheViewOrWhenDisabledDoNotScroll) {
    // The first drag runs left of the view, which begins at x = 100. The second runs inside it and
    // fails only because touches are switched off.
    backend.drag(Vec2(50, 200), Vec2(50, 400));
    view->setTouchEnabled(false);
    backend.drag(Vec2(250, 200), Vec2(250, 400));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600));
}

TEST_F(ScrollViewWidget, AMenuInsideThatLetsTouchesThroughStillScrolls) {
    Menu* menu = Menu::create();
    auto* item = MenuItemSprite::create(box(300, 1000), nullptr, nullptr);
    // Anchored at its lower left corner, the item covers exactly the content, so the drag is sure
    // to start on it. With a centred anchor most of it would lie outside.
    item->setAnchorPoint(Vec2());
    menu->addItem(item);
    // Lets the scroll view below have the same touch, so a list full of buttons can still be
    // dragged.
    menu->setSwallowTouches(false);
    view->container()->addChild(menu);
    backend.drag(Vec2(250, 200), Vec2(250, 300));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -500));
}

TEST_F(ScrollViewWidget, TheWheelOverTheViewScrollsItWithinTheBoundsOfADrag) {
    const float notch = ScrollView::kWheelNotch;
    // A negative y turn raises the offset, one kWheelNotch for each notch. Two notches down and
    // one up leave the content one notch from the top.
    backend.turnWheel(Vec2(250, 300), Vec2(0, -2));  // towards the user: what lies below
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600 + 2 * notch));
    backend.turnWheel(Vec2(250, 300), Vec2(0, 1));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600 + notch));
    backend.turnWheel(Vec2(250, 300), Vec2(3, -50));  // far past the bottom, and sideways
    EXPECT_EQ(view->contentOffset(), Vec2(0, 0)) << "clamped, and vertical only";
    backend.turnWheel(Vec2(250, 300), Vec2(0, 50));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600));
}

TEST_F(ScrollViewWidget, TheWheelTurnsOnlyTheViewUnderThePointer) {
    // Stands at x 450 to 550, clear of the first view, which ends at 400, so each pointer position
    // below is over one view at most.
    ScrollView* other = listShowingTop(scene, Vec2(450, 100), Size(100, 400), 1000);
    backend.turnWheel(Vec2(500, 300), Vec2(0, -1));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600));
    EXPECT_EQ(other->contentOffset(), Vec2(0, -600 + ScrollView::kWheelNotch));
    backend.turnWheel(Vec2(50, 300), Vec2(0, -1));  // over neither
    // Switching touches off also switches off the wheel: the pointer is over the view in the next
    // turn, but the content stays.
    view->setTouchEnabled(false);
    backend.turnWheel(Vec2(250, 300), Vec2(0, -1));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600));
    EXPECT_EQ(other->contentOffset(), Vec2(0, -600 + ScrollView::kWheelNotch));
}

// A dialog over the list takes the wheel as it takes the touches; a layer
// above that does not ask for the wheel leaves it to the list.
TEST_F(ScrollViewWidget, ALayerAboveThatTakesTheWheelKeepsItFromTheView) {
    for (bool takesWheel : {false, true}) {
        Node* layer = Node::create();
        scene->addChild(layer, 1);
        TouchListener* listener = TouchListener::create();
        // Touches are swallowed in both rounds, so the wheel handler is the only difference
        // between them. Swallowing touches alone does not stop the wheel.
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [](const Touch&) { return true; };
        if (takesWheel) listener->onWheel = [](const Wheel&) { return true; };
        layer->addTouchListener(listener);
        // The first round scrolls the list by a notch, so the second has to begin from the top
        // again.
        view->setContentOffset(view->minContainerOffset());
        backend.turnWheel(Vec2(250, 300), Vec2(0, -1));
        EXPECT_EQ(view->contentOffset().y, takesWheel ? -600 : -600 + ScrollView::kWheelNotch) << takesWheel;
        layer->removeFromParent();
    }
}

TEST_F(ScrollViewWidget, AnAnimatedScrollArrivesAfterAMoment) {
    view->setContentOffset(Vec2(0, -100), ScrollAnimation::Animated);
    // The call only starts the movement; nothing shifts before time passes. The 0.2 seconds
    // advanced next are enough to arrive.
    EXPECT_EQ(view->contentOffset(), Vec2(0, -600));
    backend.advance(0.2);
    EXPECT_EQ(view->contentOffset(), Vec2(0, -100));
}

TEST_F(ScrollViewWidget, ChildrenAreDrawnInsideTheViewClip) {
    view->container()->addChild(box(300, 1000));
    RecordingRenderer renderer;
    scene->visit(&renderer, AffineTransform::identity(), 255);
    ASSERT_EQ(renderer.clips.size(), 1u);
    EXPECT_EQ(renderer.clips[0], Rect(100, 100, 300, 400));
    // Back at 0, so the clip was popped again and cannot cut anything drawn after the view.
    EXPECT_EQ(renderer.depth, 0);
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].clipDepth, 1);
    // The view stands at y 100 and its content is offset by -600, which puts the lower edge of the
    // child at -500.
    EXPECT_EQ(renderer.draws[0].bottomLeft, Vec2(100, -500));  // reaches far below the view, which the clip cuts

    view->setClippingToBounds(false);
    RecordingRenderer unclipped;
    scene->visit(&unclipped, AffineTransform::identity(), 255);
    EXPECT_TRUE(unclipped.clips.empty());
}

// ---- table views

// Twenty rows 100 high; counts the cells it makes and reuses, logs the touches.
struct Rows : TableViewDataSource, TableViewDelegate {
    Size cellSize(TableView*, ssize_t) override { return Size(300, 100); }
    ssize_t numberOfCells(TableView*) override { return 20; }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override {
        // Asks for a used cell before making one, which is what keeps `made` low. The index
        // argument is ignored: the table numbers the cells itself, as the idx() values read in the
        // tests show.
        if (TableViewCell* cell = table->dequeueCell()) {
            ++reused;
            return cell;
        }
        ++made;
        return TableViewCell::create();
    }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->idx()); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { events.push_back("on " + std::to_string(cell->idx())); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override {
        events.push_back("off " + std::to_string(cell->idx()));
    }

    // `made` goes up only when the table had no cell to offer, so together with `reused` it tells
    // how each request was met.
    int made = 0, reused = 0;
    std::vector<ssize_t> touched;
    std::vector<std::string> events;
};

class TableViewWidget : public OnStage {
protected:
    // A 300 x 350 view at the origin: rows 0 to 3 show at first.
    void SetUp() override {
        OnStage::SetUp();
        // The data source is a member of the fixture, passed by address. Twenty rows of 100 make
        // content 2000 high, and the view of 350 shows three rows and half of the fourth.
        table = TableView::create(&rows, Size(300, 350));
        table->setDelegate(&rows);
        scene->addChild(table);
    }

    std::vector<ssize_t> shownRows() const {
        std::vector<ssize_t> shown;
        for (auto& child : table->container()->children())
            if (auto* cell = dynamic_cast<TableViewCell*>(child.get())) shown.push_back(cell->idx());
        // A reused cell may stand anywhere among the children, so the order in the container says
        // nothing about the order of the rows.
        std::sort(shown.begin(), shown.end());
        return shown;
    }

    Rows rows;
    TableView* table = nullptr;
};

TEST_F(TableViewWidget, OnlyTheVisibleRowsHaveCellsWithRowZeroAtTheTop) {
    EXPECT_EQ(table->numberOfCells(), 20);
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{0, 1, 2, 3}));
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(4), nullptr);
    // The upper left corner of row 0 meets the top of the view at y = 350. Row 3 ends 400 below
    // that, at -50, so half of it is cut off.
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2(0, 100)), Vec2(0, 350));
    EXPECT_EQ(table->cellAtIndex(3)->convertToWorldSpace(Vec2()), Vec2(0, -50));
}

TEST_F(TableViewWidget, ScrollingReusesTheCellsThatLeaveTheView) {
    EXPECT_EQ(rows.made, 4);
    Vec2 top = table->contentOffset();
    // Raising the offset by 1000 shows what lies 1000 to 1350 below the top of the content. None
    // of the first four rows remains, so all four cells are handed out again.
    table->setContentOffset(top + Vec2(0, 1000));  // rows 10 to 13
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{10, 11, 12, 13}));
    EXPECT_EQ(rows.made, 4);
    EXPECT_EQ(rows.reused, 4);
    table->setContentOffset(top + Vec2(0, 1100));  // row 10 leaves, 14 comes in
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{11, 12, 13, 14}));
    // Still four: the cell that row 10 gave up serves row 14.
    EXPECT_EQ(rows.made, 4);
}

TEST_F(TableViewWidget, ATapReportsTheRowUnderTheFinger) {
    backend.tap(Vec2(150, 200));  // 150 below the top: row 1
    EXPECT_EQ(rows.touched, (std::vector<ssize_t>{1}));
    // The highlight goes on and off again around a tap, so a delegate can rely on the two coming
    // in pairs.
    EXPECT_EQ(rows.events, (std::vector<std::string>{"on 1", "off 1"}));
}

TEST_F(TableViewWidget, ADragScrollsInsteadOfTouching) {
    Vec2 top = table->contentOffset();
    backend.drag(Vec2(150, 200), Vec2(150, 320));
    EXPECT_TRUE(rows.touched.empty());
    // The row lights up when the finger goes down and is released again when the drag takes over,
    // without a touch being reported.
    EXPECT_EQ(rows.events, (std::vector<std::string>{"on 1", "off 1"}));
    EXPECT_EQ(table->contentOffset(), top + Vec2(0, 120));
    // The part in view now runs from 120 to 470 below the top, which brings in row 4 and drops row
    // 0.
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{1, 2, 3, 4}));
}

TEST_F(TableViewWidget, TheWheelScrollsTheRowsAndTheirCellsFollow) {
    const Vec2 top = table->contentOffset();
    backend.turnWheel(Vec2(150, 200), Vec2(0, -5));
    EXPECT_EQ(table->contentOffset(), top + Vec2(0, 5 * ScrollView::kWheelNotch));
    // Unlike the offset above, this depends on the size of a notch: rows 4 to 7 alone are in view
    // only if five notches scroll between 400 and 450. Changing kWheelNotch may mean changing
    // these numbers.
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{4, 5, 6, 7}));
    EXPECT_TRUE(rows.touched.empty());
}

TEST_F(TableViewWidget, ReloadingShowsTheTopAgainOrKeepsThePlace) {
    Vec2 top = table->contentOffset();
    table->setContentOffset(top + Vec2(0, 500));
    // Keeping the place has to be asked for; the plain reloadData() below goes back to the top and
    // lays out the first rows again.
    table->reloadData(TableReload::KeepOffset);
    EXPECT_EQ(table->contentOffset(), top + Vec2(0, 500));
    table->reloadData();
    EXPECT_EQ(table->contentOffset(), top);
    EXPECT_EQ(shownRows(), (std::vector<ssize_t>{0, 1, 2, 3}));
}

}  // namespace
