// Touch priority and swallowing, the back key and Tab.

#include <gtest/gtest.h>

#include "engine/backend/HeadlessBackend.h"
#include "engine/base/Clock.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Each test hangs listeners on nodes of a running scene, sends one gesture through the headless
// backend and compares the strings left in heard with the expected order. A single list takes the
// calls from the different nodes, so a wrong order, an extra call and a missing one fail the same
// comparison.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().runWithScene(scene);
        // One frame is run before a test begins, so the scene is already on the stage when
        // listeners are added and gestures sent.
        backend.step();
    }

    // A node that claims every touch and records what it hears.
    Node* listeningNode(const std::string& name, bool swallow, Node* parent, int z = 0) {
        Node* node = Node::create();
        node->setName(name);
        parent->addChild(node, z);
        TouchListener* listener = TouchListener::create();
        listener->setSwallowTouches(swallow);
        // The name is captured by value because the listener is called long after this function
        // has returned. Returning true claims the touch; a listener that returns false gets no
        // moves and no end.
        listener->onTouchBegan = [this, name](const Touch&) { heard.push_back(name + " began"); return true; };
        listener->onTouchEnded = [this, name](const Touch&) { heard.push_back(name + " ended"); };
        listener->onTouchMoved = [this, name](const Touch&) { heard.push_back(name + " moved"); };
        // The listener is tied to the node, so the node's place in the tree, here its z, decides
        // when it hears a touch.
        Director::instance().eventDispatcher().addTouchListener(listener, node);
        return node;
    }

    // Members are initialised in the order they are declared, so the backend exists before
    // Scene::create runs.
    HeadlessBackend backend;
    Scene* scene = Scene::create();
    std::vector<std::string> heard;
};

}  // namespace

// The nodes have z 2, 1 and 0. The top one claims without swallowing, so the touch goes on to the
// middle one, which swallows it, and the bottom one is never asked. The end follows the same order
// among the two that claimed.
TEST_F(Input, TheTopmostNodeHearsFirstAndASwallowerHidesTheTouch) {
    listeningNode("bottom", false, scene, 0);
    Node* middle = listeningNode("middle", true, scene, 1);
    listeningNode("top", false, scene, 2);
    backend.tap(Vec2(10, 10));
    EXPECT_EQ(heard, (std::vector<std::string>{"top began", "middle began", "top ended", "middle ended"}));

    // An invisible node hears nothing, so the one below gets its turn.
    heard.clear();
    middle->setVisible(false);
    backend.tap(Vec2(10, 10));
    EXPECT_EQ(heard, (std::vector<std::string>{"top began", "bottom began", "top ended", "bottom ended"}));
}

// None of the three swallows, so a single touch down lists them from front to back: the child at
// 1, the parent itself, then the child at -1.
TEST_F(Input, ChildrenAreAboveTheirParentUnlessTheirZOrderIsNegative) {
    Node* parent = listeningNode("parent", false, scene);
    listeningNode("under", false, parent, -1);
    listeningNode("over", false, parent, 1);
    backend.touchDown(Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"over began", "parent began", "under began"}));
}

TEST_F(Input, OnlyClaimersHearMovesAndEnds) {
    Node* decliner = Node::create();
    // At z 5 the decliner is asked before the claimer, so its refusal must also let the touch pass
    // on to the node below.
    scene->addChild(decliner, 5);
    TouchListener* declining = TouchListener::create();
    declining->onTouchBegan = [](const Touch&) { return false; };
    declining->onTouchEnded = [this](const Touch&) { heard.push_back("decliner ended"); };
    Director::instance().eventDispatcher().addTouchListener(declining, decliner);
    listeningNode("claimer", true, scene);

    // The drag is made in 2 steps, which gives the two moves between the beginning and the end.
    backend.drag(Vec2(0, 0), Vec2(0, 30), 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"claimer began", "claimer moved", "claimer moved", "claimer ended"}));
}

TEST_F(Input, ACoveredSceneHearsNothingAndTheBackKeyReachesTheRunningOne) {
    // This listener would claim and swallow the tap if its scene were still reached, so an empty
    // heard shows that the pushed scene cuts it off.
    listeningNode("below", true, scene);
    std::vector<std::string> keys;
    Scene* above = Scene::create();
    KeyListener* listener = KeyListener::create();
    listener->onKeyReleased = [&](KeyCode key) { keys.push_back(key == KeyCode::Back ? "back" : "other"); };
    // The key listener is added before its scene runs; it hears the key once the frame below has
    // brought the scene onto the stage.
    Director::instance().eventDispatcher().addKeyListener(listener, above);
    Director::instance().pushScene(above);
    backend.step();
    backend.tap(Vec2(5, 5));
    backend.pressBack();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(keys, (std::vector<std::string>{"back"}));
}

TEST_F(Input, AListenerMayRemoveItsNodeWhileHandlingTheTouch) {
    Node* node = Node::create();
    scene->addChild(node);
    TouchListener* listener = TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](const Touch&) { return true; };
    listener->onTouchEnded = [node, this](const Touch&) {
        // The node leaves the tree in the middle of the dispatch, and the next line still uses the
        // captured this, so the listener and its closure have to last until the callback returns.
        node->removeFromParent();
        heard.push_back("removed");
    };
    Director::instance().eventDispatcher().addTouchListener(listener, node);
    backend.tap(Vec2(1, 1));
    // A whole frame is run with the node gone, so anything that still reached for it would do so
    // inside the test.
    backend.step();
    EXPECT_EQ(heard, (std::vector<std::string>{"removed"}));
    EXPECT_EQ(scene->childCount(), 0u);
}

TEST_F(Input, TabAndShiftTabReachKeyListenersWhileNoBoxIsEditing) {
    std::vector<std::string> keys;
    const auto name = [](KeyCode key) {
        // A key other than the two becomes "?", so a wrong key code shows up in the comparison
        // instead of passing unseen.
        return key == KeyCode::Tab ? "tab" : key == KeyCode::BackTab ? "back tab" : "?";
    };
    KeyListener* listener = KeyListener::create();
    listener->onKeyPressed = [&](KeyCode key) { keys.push_back(std::string(name(key)) + " down"); };
    listener->onKeyReleased = [&](KeyCode key) { keys.push_back(std::string(name(key)) + " up"); };
    Director::instance().eventDispatcher().addKeyListener(listener, scene);
    backend.pressTab();
    backend.pressShiftTab();
    EXPECT_EQ(keys, (std::vector<std::string>{"tab down", "tab up", "back tab down", "back tab up"}));
}

TEST_F(Input, ARightClickGoesTopmostFirstToListenersThatAskForItUntilOneTakesIt) {
    std::vector<std::string> clicks;
    const auto clickable = [&](const std::string& name, int z, bool takes) {
        // The node keeps the touch listener from listeningNode beside the click listener added
        // below, so a right click delivered as a touch would leave a trace in heard.
        Node* node = listeningNode(name, false, scene, z);
        TouchListener* listener = TouchListener::create();
        listener->onContextClick = [&clicks, name, takes](const ContextClick& click) {
            clicks.push_back(name + " at " + std::to_string(int(click.location.x)));
            return takes;
        };
        node->addTouchListener(listener);
        return node;
    };
    clickable("bottom", 0, true);
    Node* middle = clickable("middle", 1, false);
    listeningNode("top, touches only", false, scene, 2);
    backend.rightClick(Vec2(12, 34));
    // The top node has no onContextClick and is passed over, the middle one returns false and so
    // lets the click go on, and the bottom one takes it. The x of 12 is turned into an int, so the
    // text reads "at 12".
    EXPECT_EQ(clicks, (std::vector<std::string>{"middle at 12", "bottom at 12"}));
    EXPECT_TRUE(heard.empty()) << "no touch: a right click is not a tap";

    clicks.clear();
    middle->setVisible(false);
    backend.rightClick(Vec2(5, 5));
    EXPECT_EQ(clicks, (std::vector<std::string>{"bottom at 5"}));
}

TEST_F(Input, ALongPressHoldsTheTouchStillForItsTimeBeforeItEnds) {
    listeningNode("node", true, scene);
    double began = 0, ended = 0;
    TouchListener* timing = TouchListener::create();
    timing->onTouchBegan = [&](const Touch&) { began = Clock::now(); return true; };
    timing->onTouchEnded = [&](const Touch& touch) {
        ended = Clock::now();
        EXPECT_EQ(touch.location, touch.startLocation);
    };
    // The timing node lies above the recording one and does not swallow, so both hear the same
    // press: one measures it, the other shows that no move came between beginning and end.
    Node* over = Node::create();
    scene->addChild(over, 1);
    over->addTouchListener(timing);
    backend.longPress(Vec2(3, 4), 0.6);
    // Near 1.7e9 seconds, neighbouring doubles lie about 2.4e-7 apart, so a time added up frame by
    // frame may fall slightly short of 0.6. The margin of 1e-5 covers some forty such steps.
    EXPECT_GE(ended - began, 0.6 - 1e-5);  // the clock counts from 1970
    // A press can only end on a frame, so it may run over by a little; 1/30 allows two frames of a
    // sixtieth.
    EXPECT_LT(ended - began, 0.6 + 1.0 / 30);
    EXPECT_EQ(heard, (std::vector<std::string>{"node began", "node ended"}));
}
