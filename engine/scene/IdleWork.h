#pragma once
// Work that waits for the time a frame leaves over: after the frame's update
// and drawing (or a frame not drawn at all), until shortly before the next
// frame is due. A task works in small slices and asks its deadline before
// each one, so a frame never waits for it; it says whether it has more to do.
//
// A deadline is a point of the steady clock (the window's frame loop), or a
// count of slices (the headless backend, whose stepped clock stands still
// while a frame runs: there the same work gets the same turns on every machine).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class IdleDeadline {
public:
    using SteadyClock = std::chrono::steady_clock;

    static IdleDeadline at(SteadyClock::time_point when);
    // Shortly before a frame is due: the last slice of work may overrun its
    // look at the clock by a little, and the frame must still start on time.
    static IdleDeadline beforeFrameDue(SteadyClock::time_point due);
    static IdleDeadline slices(long count);
    static IdleDeadline unlimited();

    // True when one more slice of work fits before the deadline; a counted
    // deadline uses up one slice with each yes.
    bool takeSlice();

private:
    enum class Kind { Time, Count, Unlimited };
    IdleDeadline(Kind kind, SteadyClock::time_point when, long count) : m_kind(kind), m_when(when), m_count(count) {}

    Kind m_kind;
    SteadyClock::time_point m_when;
    long m_count;
};

// Returns true while it has more work than the deadline let it do.
using IdleTask = std::function<bool(IdleDeadline&)>;

class IdleWork;

// A task's place in the idle work, for as long as the handle lives.
class IdleTaskHandle {
public:
    IdleTaskHandle() = default;
    ~IdleTaskHandle() { release(); }
    IdleTaskHandle(IdleTaskHandle&& other) noexcept;
    IdleTaskHandle& operator=(IdleTaskHandle&& other) noexcept;
    IdleTaskHandle(const IdleTaskHandle&) = delete;
    IdleTaskHandle& operator=(const IdleTaskHandle&) = delete;

    void release();
    bool isActive() const { return m_work != nullptr; }

private:
    friend class IdleWork;
    IdleTaskHandle(IdleWork* work, uint64_t id) : m_work(work), m_id(id) {}
    IdleWork* m_work = nullptr;
    uint64_t m_id = 0;
};

class IdleWork {
public:
    // The task runs in every frame's idle time until the handle goes.
    IdleTaskHandle add(IdleTask task);
    // Each task in the order added, with what the deadline has left; one that
    // a task removes meanwhile is skipped. True when some task has more to do.
    bool run(IdleDeadline& deadline);
    size_t taskCount() const { return m_tasks.size(); }

private:
    friend class IdleTaskHandle;
    struct Entry {
        uint64_t id;
        IdleTask task;
        bool active = true;
    };
    void remove(uint64_t id);

    std::vector<std::shared_ptr<Entry>> m_tasks;
    uint64_t m_lastId = 0;
};

}  // namespace engine
