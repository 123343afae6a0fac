#include "engine/scene/IdleWork.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// Far more than one slice of work takes (a slice is meant to be well under
// a tenth of a millisecond), far less than a frame.
constexpr std::chrono::microseconds kFrameDueMargin{1000};

}  // namespace

IdleDeadline IdleDeadline::beforeFrameDue(SteadyClock::time_point due) { return at(due - kFrameDueMargin); }

IdleDeadline IdleDeadline::at(SteadyClock::time_point when) { return IdleDeadline(Kind::Time, when, 0); }

IdleDeadline IdleDeadline::slices(long count) { return IdleDeadline(Kind::Count, {}, count); }

IdleDeadline IdleDeadline::unlimited() { return IdleDeadline(Kind::Unlimited, {}, 0); }

bool IdleDeadline::takeSlice() {
    switch (m_kind) {
        case Kind::Time: return SteadyClock::now() < m_when;
        case Kind::Count:
            if (m_count <= 0) return false;
            --m_count;
            return true;
        case Kind::Unlimited: return true;
    }
    return false;
}

// ---- handles

IdleTaskHandle::IdleTaskHandle(IdleTaskHandle&& other) noexcept
    : m_work(std::exchange(other.m_work, nullptr)), m_id(other.m_id) {}

IdleTaskHandle& IdleTaskHandle::operator=(IdleTaskHandle&& other) noexcept {
    if (this != &other) {
        release();
        m_work = std::exchange(other.m_work, nullptr);
        m_id = other.m_id;
    }
    return *this;
}

void IdleTaskHandle::release() {
    if (m_work) m_work->remove(m_id);
    m_work = nullptr;
}

// ---- the work

IdleTaskHandle IdleWork::add(IdleTask task) {
    auto entry = std::make_shared<Entry>();
    entry->id = ++m_lastId;
    entry->task = std::move(task);
    m_tasks.push_back(entry);
    return IdleTaskHandle(this, entry->id);
}

void IdleWork::remove(uint64_t id) {
    auto found = std::find_if(m_tasks.begin(), m_tasks.end(), [id](const auto& entry) { return entry->id == id; });
    if (found == m_tasks.end()) return;
    (*found)->active = false;  // a run in progress holds it still
    m_tasks.erase(found);
}

bool IdleWork::run(IdleDeadline& deadline) {
    // A task may add or remove tasks, even itself: the run walks a copy.
    const std::vector<std::shared_ptr<Entry>> tasks = m_tasks;
    bool moreToDo = false;
    for (const auto& entry : tasks)
        if (entry->active) moreToDo = entry->task(deadline) || moreToDo;
    return moreToDo;
}

}  // namespace engine
