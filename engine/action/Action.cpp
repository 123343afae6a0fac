/*
 * Advances actions by time and hands unused time onward. An interval action turns elapsed seconds
 * into a progress value for update(), while an instant one performs once and returns its whole
 * delta. Sequence passes the leftover to its next child, and RepeatForever passes it to the next
 * pass. startWithTarget() has to come before step(), because it binds the node and resets or
 * captures the starting state. stop() clears the target, which the composites check after a
 * child's step to notice that they were stopped.
 */
#include "engine/action/Action.h"

#include <algorithm>
#include <cmath>
#include "engine/action/Actions.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {
// See the scheduler: summed frame deltas land a hair short of exact durations.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void Action::startWithTarget(Node* target) { m_target = target; }

// ---- interval and instant

bool IntervalAction::initWithDuration(double seconds) {
    m_duration = std::max(0.0, seconds);
    return true;
}

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
    m_started = true;
}

double IntervalAction::step(double dt) {
    m_elapsed += dt;
    if (m_elapsed + kTimeSlack >= m_duration) {
        // With a duration of 0.5, an elapsed 0.4 and a dt of 0.25, elapsed becomes 0.65 and 0.15
        // is returned. A finish within the slack gives a slightly negative difference, which is
        // clamped to 0.
        double leftover = std::max(0.0, m_elapsed - m_duration);
        // isDone() compares without slack, so elapsed must be set to the exact duration or a
        // finish just short of it would not count.
        m_elapsed = m_duration;
        update(1.0);
        return leftover;
    }
    update(m_duration > 0 ? m_elapsed / m_duration : 1.0);
    return 0;
}

void InstantAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

double InstantAction::step(double dt) {
    if (!m_done) {
        m_done = true;
        perform();
    }
    return dt;
}

// ---- concrete actions

bool FadeTo::init(double seconds, uint8_t opacity) {
    m_to = opacity;
    return initWithDuration(seconds);
}

void FadeTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Read at the start rather than at creation, so a fade later in a sequence begins from the
    // opacity the earlier steps left.
    m_from = target->opacity();
}

void FadeTo::update(double progress) {
    // The subtraction is done in int, so fading down works: from 255 to 0 at progress 0.25 gives
    // 191.25, rounded to 191.
    if (m_target) m_target->setOpacity(static_cast<uint8_t>(std::lround(m_from + (m_to - m_from) * progress)));
}

bool RotateBy::init(double seconds, float degrees) {
    m_delta = degrees;
    return initWithDuration(seconds);
}

void RotateBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_start = target->rotation();
}

void RotateBy::update(double progress) {
    // Computed from the start angle each time, so rounding errors do not add up over frames.
    if (m_target) m_target->setRotation(m_start + static_cast<float>(m_delta * progress));
}

bool MoveTo::init(double seconds, Vec2 value, bool relative) {
    m_value = value;
    m_relative = relative;
    return initWithDuration(seconds);
}

void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_start = target->position();
    // A relative move fixes its end on each start, so repeating a move by (5, 0) from (10, 0) ends
    // at (15, 0), then (20, 0).
    m_end = m_relative ? m_start + m_value : m_value;
}

void MoveTo::update(double progress) {
    if (m_target) m_target->setPosition(m_start + (m_end - m_start) * static_cast<float>(progress));
}

bool CallFunc::init(std::function<void()> function) {
    m_function = std::move(function);
    return true;
}

void CallFunc::perform() {
    if (m_function) m_function();
}

void ToggleVisibility::perform() {
    if (m_target) m_target->setVisible(!m_target->isVisible());
}

void RemoveSelf::perform() {
    if (m_target) m_target->removeFromParent(m_cleanup);
}

// ---- composition

bool Sequence::init(const std::vector<Action*>& actions) {
    for (Action* action : actions)
        if (action) m_actions.emplace_back(action);
    return true;
}

void Sequence::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_current = 0;
    if (!m_actions.empty()) m_actions[0]->startWithTarget(target);
}

void Sequence::stop() {
    // Only the current child is running: earlier ones have finished and later ones have not been
    // started.
    if (m_current < m_actions.size()) m_actions[m_current]->stop();
    Action::stop();
}

double Sequence::step(double dt) {
    RefPtr<Sequence> protector(this);  // a step may stop and drop this sequence
    while (m_current < m_actions.size()) {
        Node* target = m_target;
        // With a 0.3 s delay followed by a call, a dt of 0.5 leaves 0.2 after the delay, so the
        // call runs in the same frame and 0.2 is returned.
        dt = m_actions[m_current]->step(dt);
        if (!m_actions[m_current]->isDone()) return 0;
        if (++m_current < m_actions.size()) {
            if (!m_target) return 0;  // stopped by the action that just ran
            m_actions[m_current]->startWithTarget(target);
        }
    }
    return dt;
}

double Sequence::duration() const {
    double total = 0;
    for (auto& action : m_actions) total += action->duration();
    return total;
}

bool RepeatForever::init(Action* action) {
    // The other methods use m_inner without a null check.
    if (!action) return false;
    m_inner = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    m_inner->stop();
    Action::stop();
}

double RepeatForever::step(double dt) {
    RefPtr<RepeatForever> protector(this);
    // Each pass restarts the inner action with what the last one left over;
    // an action without duration runs once per frame rather than for ever.
    bool instant = m_inner->duration() <= 0;
    do {
        Node* target = m_target;
        dt = m_inner->step(dt);
        if (!m_inner->isDone() || !m_target) return 0;
        // Restarted even when no time is left, so the next frame finds a fresh pass. With an inner
        // duration of 0.4 and a dt of 0.5, the second pass already advances by 0.1 here.
        m_inner->startWithTarget(target);
    } while (dt > 0 && !instant);
    return 0;
}

// Finite but huge, so a sequence that contains one still sums to a positive duration.
double RepeatForever::duration() const { return 1e300; }

Action* blinkForever(double interval) {
    return RepeatForever::create(Sequence::create({DelayTime::create(interval), ToggleVisibility::create()}));
}

}  // namespace engine
