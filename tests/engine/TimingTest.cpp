// Scheduler and action timing under the stepped clock.

#include <gtest/gtest.h>

#include <thread>

#include "engine/action/Actions.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/base/Clock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Runs timers and actions on a node of a running scene and checks their effect after an exact
// number of frames. The backend moves time by 1/60 s a frame, so 30 steps are half a second, and
// nothing here waits for real time. SetUp puts the scene on the stage and runs one frame before a
// test schedules anything.
class Timing : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().runWithScene(scene);
        backend.step();
    }
    HeadlessBackend backend;
    // Has to stay above node, whose initialiser already adds a child to this scene.
    Scene* scene = Scene::create();
    Node* node = [this] {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }();
};

}  // namespace

TEST_F(Timing, AnIntervalTimerFiresOncePerIntervalWithoutDrift) {
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0.5f, "refresh");
    backend.step(29);
    EXPECT_EQ(calls, 0);
    backend.step(1);
    EXPECT_EQ(calls, 1);
    // Completes 600 frames, or 10 s: 20 calls at 0.5 s each. Lateness carried from one call to the
    // next would lose some.
    backend.step(60 * 10 - 30);
    EXPECT_EQ(calls, 20);
}

TEST_F(Timing, PausedTargetsSkipTheirCallbacksAndOnceFiresOnce) {
    int every = 0, once = 0;
    node->schedule([&](float) { ++every; }, 0, "frame");
    node->scheduleOnce([&](float) { ++once; }, 0.2f, "later");
    node->pauseSchedulerAndActions();
    backend.step(30);
    EXPECT_EQ(every, 0);
    node->resumeSchedulerAndActions();
    backend.step(30);
    // The 30 paused frames are not made up for afterwards: 30 calls, not 60.
    EXPECT_EQ(every, 30);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(node->isScheduled("later"));
    node->unschedule("frame");
    backend.step(5);
    EXPECT_EQ(every, 30);
}

TEST_F(Timing, ACallbackMayUnscheduleItselfAndScheduleOthers) {
    std::vector<std::string> calls;
    node->schedule([&](float) {
        calls.push_back("first");
        node->unschedule("first");
        node->schedule([&](float) { calls.push_back("second"); }, 0, "second");
    }, 0, "first");
    backend.step(3);
    // The timer added during the first frame gets its first call in the second, so three frames
    // give one "first" and two "second".
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(Timing, FunctionsFromOtherThreadsRunOnTheMainThreadAtTheNextFrame) {
    std::thread::id ranOn;
    std::thread worker([&] {
        Director::instance().scheduler().runOnMainThread([&] { ranOn = std::this_thread::get_id(); });
    });
    worker.join();
    // A default-constructed id stands for no thread, so the function has been queued but has not
    // run. The join above makes sure the queueing is over.
    EXPECT_EQ(ranOn, std::thread::id());
    backend.step();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(Timing, ASequenceRunsItsStepsAtTheirTimes) {
    node->setOpacity(0);
    bool called = false;
    node->runAction(Sequence::create({FadeIn::create(0.3), DelayTime::create(1.0), CallFunc::create([&] { called = true; })}));
    backend.step(9);  // 0.15 s
    // Half of the 0.3 s fade: 255 / 2 is about 128.
    EXPECT_NEAR(node->opacity(), 128, 2);
    backend.step(9);
    EXPECT_EQ(node->opacity(), 255);
    // The call is due at 0.3 + 1.0 = 1.3 s. This reaches 1.25 s, and the next advance 1.31 s.
    backend.advance(0.95);
    EXPECT_FALSE(called);
    backend.advance(0.06);
    EXPECT_TRUE(called);
    EXPECT_EQ(node->runningActionCount(), 0u);
}

TEST_F(Timing, MovesRotationsAndRemovalLandExactly) {
    RefPtr<Node> kept(node);  // still readable once it has removed itself
    node->setPosition(10, 10);
    node->runAction(MoveTo::create(0.2, Vec2(110, 10)));
    node->runAction(RotateBy::create(0.1, 20));
    backend.advance(0.1);
    EXPECT_NEAR(node->position().x, 60, 0.5);
    EXPECT_FLOAT_EQ(node->rotation(), 20);
    backend.advance(0.1);
    EXPECT_FLOAT_EQ(node->position().x, 110);
    node->runAction(Sequence::create({MoveBy::create(0.2, Vec2(0, -50)), RemoveSelf::create()}));
    backend.advance(0.2);
    EXPECT_FLOAT_EQ(node->position().y, -40);
    EXPECT_EQ(scene->childCount(), 0u);
}

TEST_F(Timing, RepeatForeverKeepsTheBeatAndBlinkFlipsVisibility) {
    node->runAction(RepeatForever::create(RotateBy::create(0.1, 20)));
    node->runAction(blinkForever(1.0));
    backend.advance(1.0);
    // Ten turns of 20 degrees in 1 s. Time lost between repeats would leave the angle short of
    // 200.
    EXPECT_NEAR(node->rotation(), 200, 0.01);
    EXPECT_FALSE(node->isVisible());
    backend.advance(1.0);
    EXPECT_TRUE(node->isVisible());
    node->stopAllActions();
    backend.advance(1.0);
    EXPECT_TRUE(node->isVisible());
    EXPECT_NEAR(node->rotation(), 400, 0.01);
}

TEST_F(Timing, RemovingTheNodeFromInsideItsSequenceStopsTheRest) {
    int after = 0;
    node->runAction(Sequence::create({CallFunc::create([this] { node->removeFromParent(true); }),
                                      CallFunc::create([&] { ++after; })}));
    backend.step(2);
    EXPECT_EQ(after, 0);
}

TEST_F(Timing, TheClockFollowsTheSteppedFramesToTheWholeSecond) {
    Clock::setManual(1700000000.0);
    for (int second = 1; second <= 100; ++second) {
        backend.step(60);
        // Checked at every second, so a rounding error that builds up over the 6000 frames shows
        // where it first matters.
        ASSERT_EQ(Clock::nowSeconds(), 1700000000 + second);
    }
    EXPECT_NEAR(Clock::now(), 1700000100.0, 1e-6);
}
