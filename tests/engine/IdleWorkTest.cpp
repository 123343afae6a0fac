// Work in the frames' idle time: after every frame, in the order added, each
// task with what the frame's deadline has left, and never after its handle is gone.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/backend/HeadlessBackend.h"
#include "engine/scene/Director.h"
#include "engine/scene/IdleWork.h"

using namespace engine;

namespace {

// A task of `units` slices of work that notes each slice it does.
IdleTask Worker(std::string name, int& units, std::vector<std::string>& log) {
    return [name, &units, &log](IdleDeadline& deadline) {
        while (units > 0 && deadline.takeSlice()) {
            --units;
            log.push_back(name);
        }
        return units > 0;
    };
}

}  // namespace

TEST(IdleWork, TheHeadlessBackendRunsItAfterEveryFrameTheSameWayEachTime) {
    for (int run = 0; run < 2; ++run) {
        HeadlessBackend backend;
        backend.setIdleSlices(3);
        int first = 4, second = 4;
        std::vector<std::string> log;
        IdleTaskHandle a = Director::instance().idleWork().add(Worker("a", first, log));
        IdleTaskHandle b = Director::instance().idleWork().add(Worker("b", second, log));
        backend.step();
        EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "a"}));
        backend.step();
        EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "a", "a", "b", "b"}));
        // A frame of the background is not drawn, yet its idle time is there.
        Director::instance().stopAnimation();
        backend.step();
        Director::instance().startAnimation();
        EXPECT_EQ(second, 0);
        backend.setIdleSlices(-1);
        first = 100;
        backend.step();
        EXPECT_EQ(first, 0);
    }
}

TEST(IdleWork, ATaskRunsUntilItsHandleGoesAndOneRemovedDuringARunIsSkipped) {
    HeadlessBackend backend;
    IdleWork& work = Director::instance().idleWork();
    const size_t before = work.taskCount();
    int calls = 0, laterCalls = 0;
    IdleTaskHandle later;
    IdleTaskHandle first = work.add([&](IdleDeadline&) {
        ++calls;
        later.release();  // the task after it in this very run
        return false;
    });
    later = work.add([&](IdleDeadline&) { return ++laterCalls, false; });
    backend.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(laterCalls, 0);
    {
        IdleTaskHandle moved = std::move(first);
        backend.step();
        EXPECT_EQ(calls, 2);
    }
    backend.step();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(work.taskCount(), before);
}

TEST(IdleWork, ADeadlineOfTheClockGivesSlicesUntilShortlyBeforeTheFrameIsDue) {
    using SteadyClock = IdleDeadline::SteadyClock;
    IdleDeadline passed = IdleDeadline::at(SteadyClock::now() - std::chrono::milliseconds(1));
    EXPECT_FALSE(passed.takeSlice());
    // Due in half a millisecond: inside the margin kept for the frame itself.
    IdleDeadline tooClose = IdleDeadline::beforeFrameDue(SteadyClock::now() + std::chrono::microseconds(500));
    EXPECT_FALSE(tooClose.takeSlice());
    IdleDeadline ahead = IdleDeadline::beforeFrameDue(SteadyClock::now() + std::chrono::seconds(60));
    EXPECT_TRUE(ahead.takeSlice());
    EXPECT_TRUE(ahead.takeSlice());
}
