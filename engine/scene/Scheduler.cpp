/*
 * Runs timed callbacks from update(), each identified by its target and key, after first running
 * the functions queued through runOnMainThread(). A timer ends by losing its `alive` flag; the
 * list is swept at once, or after the walk when an update is in progress. Pausing is kept per
 * target, not per timer. Only the function queue is guarded by the mutex, so the timers belong to
 * the thread that calls update().
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <cmath>
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {
namespace {
// Frame deltas are sums of floats; without a little slack a 0.5 s timer at
// 60 frames per second would fire one frame late now and then.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void Scheduler::schedule(SchedulerCallback callback, Ref* target, float interval, const std::string& key,
                         unsigned repeat, float delay, bool paused) {
    if (!callback || !target) return;
    // The mark makes Node clear its timers in cleanup() and on destruction.
    target->markScheduled();
    // A new timer replaces the one with the same key and target.
    unschedule(key, target);
    // Negative times become 0, and an interval of 0 means every frame. `repeat` counts the calls
    // after the first: 2 gives three calls.
    auto timer = std::make_shared<Timer>(
        Timer{target, key, std::move(callback), std::max(0.0f, interval), std::max(0.0f, delay), repeat, 0, delay > 0});
    m_timers.push_back(std::move(timer));
    // Pauses all timers of the target, not just this one.
    if (paused) m_pausedTargets[target] = true;
}

// Dead timers are passed over, since they can linger during an update. The pointer leads into
// m_timers and holds only until that list changes.
Scheduler::TimerPtr* Scheduler::findTimer(const std::string& key, const Ref* target) {
    for (auto& timer : m_timers)
        if (timer->alive && timer->target == target && timer->key == key) return &timer;
    return nullptr;
}

void Scheduler::unschedule(const std::string& key, Ref* target) {
    if (TimerPtr* timer = findTimer(key, target)) (*timer)->alive = false;
    if (!m_updating)
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [](auto& t) { return !t->alive; }),
                       m_timers.end());
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    for (auto& timer : m_timers)
        if (timer->target == target) timer->alive = false;
    m_pausedTargets.erase(target);
    if (!m_updating)
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [](auto& t) { return !t->alive; }),
                       m_timers.end());
}

bool Scheduler::isScheduled(const std::string& key, const Ref* target) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](auto& t) { return t->alive && t->target == target && t->key == key; });
}

void Scheduler::pauseTarget(Ref* target) {
    // A pause entry is keyed by address, so it too must be cleared when the target dies, or a
    // later object there would start out paused.
    if (target) target->markScheduled();
    m_pausedTargets[target] = true;
}
void Scheduler::resumeTarget(Ref* target) { m_pausedTargets.erase(target); }
bool Scheduler::isTargetPaused(const Ref* target) const { return m_pausedTargets.count(target) > 0; }

void Scheduler::runOnMainThread(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_mainThreadQueue.push_back(std::move(function));
}

void Scheduler::runMainThreadQueue() {
    std::vector<std::function<void()>> queue;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Taken out under the lock but run without it, so a queued function may queue another
        // without deadlock; that one waits for the next update.
        queue.swap(m_mainThreadQueue);
    }
    for (auto& function : queue) function();
}

void Scheduler::update(float dt) {
    runMainThreadQueue();
    m_updating = true;
    // Timers added by callbacks start with the next frame.
    std::vector<TimerPtr> snapshot = m_timers;
    // Both conditions are checked just before each tick, so a callback can stop or pause a timer
    // later in the same frame.
    for (auto& timer : snapshot)
        if (timer->alive && !isTargetPaused(timer->target)) tick(*timer, dt);
    m_updating = false;
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [](auto& t) { return !t->alive; }),
                   m_timers.end());
}

void Scheduler::tick(Timer& timer, double dt) {
    timer.elapsed += dt;
    if (timer.delayed) {
        if (timer.elapsed + kTimeSlack < timer.delay) return;
        timer.delayed = false;
        // The overshoot counts towards the first interval: with a delay of 1 s reached at 1.02 s,
        // the callback gets 1.02 and the next wait starts at 0.02.
        double late = timer.elapsed - timer.delay;
        fire(timer, timer.elapsed);
        timer.elapsed = std::max(0.0, late);
        return;
    }
    if (timer.interval <= 0) {
        double elapsed = timer.elapsed;
        timer.elapsed = 0;
        fire(timer, elapsed);
        return;
    }
    if (timer.elapsed + kTimeSlack < timer.interval) return;
    // The callback gets the full time: with an interval of 0.1 and 0.35 elapsed it is called once
    // with 0.35, and about 0.05 carries over.
    double elapsed = timer.elapsed;
    // Keep the remainder so a timer does not drift; never fire twice in one frame.
    timer.elapsed = std::max(0.0, std::fmod(timer.elapsed, timer.interval));
    // A timer let through early by the slack, say at 0.4999995 of 0.5, has nearly a whole interval
    // as its remainder and would fire again next frame.
    if (timer.elapsed + kTimeSlack >= timer.interval) timer.elapsed = 0;
    fire(timer, elapsed);
}

void Scheduler::fire(Timer& timer, double elapsedSinceLastCall) {
    bool last = timer.remaining == 0;
    if (!last && timer.remaining != kRepeatForever) --timer.remaining;
    // Cleared before the call, so the callback already finds its key free and may schedule it
    // again.
    if (last) timer.alive = false;
    // The callback may drop the last other reference to the target.
    RefPtr<Ref> protector(timer.target);
    SchedulerCallback callback = timer.callback;  // may unschedule itself
    callback(static_cast<float>(elapsedSinceLastCall));
}

void Scheduler::reset() {
    // An update in progress still holds these timers in its snapshot; the flag keeps it from
    // ticking them.
    for (auto& timer : m_timers) timer->alive = false;
    m_timers.clear();
    m_pausedTargets.clear();
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_mainThreadQueue.clear();
}

}  // namespace engine
