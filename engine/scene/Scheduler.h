#pragma once
// Timed callbacks of targets, run by the director once per frame, and a queue
// of functions that any thread may hand to the main thread.

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Ref;

using SchedulerCallback = std::function<void(float)>;

class Scheduler {
public:
    static constexpr unsigned kRepeatForever = ~0u;

    // interval 0: every frame. Calls happen after `delay`, then every
    // `interval`, `repeat + 1` times in all (kRepeatForever: until unscheduled).
    // Scheduling an existing key of the target again replaces it.
    void schedule(SchedulerCallback callback, Ref* target, float interval, const std::string& key,
                  unsigned repeat = kRepeatForever, float delay = 0, bool paused = false);
    void unschedule(const std::string& key, Ref* target);
    void unscheduleAllForTarget(Ref* target);
    bool isScheduled(const std::string& key, const Ref* target) const;
    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

    // Thread-safe; the function runs at the start of the next frame.
    void runOnMainThread(std::function<void()> function);

    // One frame: the main-thread queue, then the timers in the order scheduled.
    void update(float dt);
    void reset();

private:
    struct Timer {
        Ref* target;
        std::string key;
        SchedulerCallback callback;
        double interval;
        double delay;
        unsigned remaining;  // calls left after the next one; kRepeatForever
        double elapsed = 0;  // since the last call
        bool delayed;
        bool alive = true;
    };
    using TimerPtr = std::shared_ptr<Timer>;

    void runMainThreadQueue();
    void tick(Timer& timer, double dt);
    void fire(Timer& timer, double elapsedSinceLastCall);
    TimerPtr* findTimer(const std::string& key, const Ref* target);

    std::vector<TimerPtr> m_timers;
    std::unordered_map<const Ref*, bool> m_pausedTargets;
    bool m_updating = false;
    std::mutex m_queueMutex;
    std::vector<std::function<void()>> m_mainThreadQueue;
};

}  // namespace engine
