/*
 * Declares the concrete actions and the two composites that combine them. Each create() passes its
 * arguments through Factory to a protected init(), which only stores them; the node's state is
 * read later, in startWithTarget(). Interval types supply update() and instant types perform(),
 * while the base classes handle the timing. An action object carries the progress of one run, so
 * two nodes cannot share it at the same time.
 */
#pragma once
// The actions screens run: fades, waits, calls, sequences, repetition,
// rotation, movement, blinking and removal.

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Fades from whatever opacity the node has at the start, so FadeIn and FadeOut only fix the end
// value and do not set a starting one.
class FadeTo : public IntervalAction {
public:
    static FadeTo* create(double seconds, uint8_t opacity) { return Factory::make<FadeTo>(seconds, opacity); }
    void startWithTarget(Node* target) override;

protected:
    friend struct Factory;
    FadeTo() = default;
    bool init(double seconds, uint8_t opacity);
    void update(double progress) override;

private:
    uint8_t m_from = 0, m_to = 0;
};

struct FadeIn {
    static FadeTo* create(double seconds) { return FadeTo::create(seconds, 255); }
};
struct FadeOut {
    static FadeTo* create(double seconds) { return FadeTo::create(seconds, 0); }
};

// Changes nothing on the node; the inherited step() does the waiting and returns the time beyond
// the delay.
class DelayTime : public IntervalAction {
public:
    static DelayTime* create(double seconds) { return Factory::make<DelayTime>(seconds); }

protected:
    friend struct Factory;
    DelayTime() = default;
    bool init(double seconds) { return initWithDuration(seconds); }
    void update(double) override {}
};

// Adds degrees to the angle found at the start, so repeated passes keep turning onward.
class RotateBy : public IntervalAction {
public:
    static RotateBy* create(double seconds, float degrees) { return Factory::make<RotateBy>(seconds, degrees); }
    void startWithTarget(Node* target) override;

protected:
    friend struct Factory;
    RotateBy() = default;
    bool init(double seconds, float degrees);
    void update(double progress) override;

private:
    float m_delta = 0, m_start = 0;
};

// Serves both absolute and relative moves: m_value is a destination or an offset depending on
// m_relative, and MoveBy creates this same type with the flag set.
class MoveTo : public IntervalAction {
public:
    static MoveTo* create(double seconds, Vec2 destination) { return Factory::make<MoveTo>(seconds, destination, false); }
    void startWithTarget(Node* target) override;

protected:
    friend struct Factory;
    MoveTo() = default;
    bool init(double seconds, Vec2 value, bool relative);
    void update(double progress) override;

private:
    Vec2 m_value, m_start, m_end;
    bool m_relative = false;
};

struct MoveBy {
    static MoveTo* create(double seconds, Vec2 delta) { return Factory::make<MoveTo>(seconds, delta, true); }
};

// Calls its function once per start, so inside RepeatForever it is called again on each pass. An
// empty function is skipped.
class CallFunc : public InstantAction {
public:
    static CallFunc* create(std::function<void()> function) { return Factory::make<CallFunc>(std::move(function)); }

protected:
    friend struct Factory;
    CallFunc() = default;
    bool init(std::function<void()> function);
    void perform() override;

private:
    std::function<void()> m_function;
};

// Flips the current state instead of setting one, so an odd number of runs leaves the node's
// visibility reversed.
class ToggleVisibility : public InstantAction {
public:
    static ToggleVisibility* create() { return Factory::make<ToggleVisibility>(); }

protected:
    friend struct Factory;
    ToggleVisibility() = default;
    bool init() { return true; }
    void perform() override;
};

// Belongs at the end of a sequence: if the removal stops the node's actions, the sequence finds
// its target cleared and starts nothing after it.
class RemoveSelf : public InstantAction {
public:
    static RemoveSelf* create(bool cleanup = true) { return Factory::make<RemoveSelf>(cleanup); }

protected:
    friend struct Factory;
    RemoveSelf() = default;
    bool init(bool cleanup) { m_cleanup = cleanup; return true; }
    void perform() override;

private:
    bool m_cleanup = true;
};

class Sequence : public Action {
public:
    // Null entries are left out by init(), so optional steps can be passed as nullptr.
    static Sequence* create(std::initializer_list<Action*> actions) {
        return Factory::make<Sequence>(std::vector<Action*>(actions));
    }
    static Sequence* create(const std::vector<Action*>& actions) { return Factory::make<Sequence>(actions); }

    void startWithTarget(Node* target) override;
    void stop() override;
    double step(double dt) override;
    // An empty sequence counts as done at once, and its step() returns the whole delta.
    bool isDone() const override { return m_current >= m_actions.size(); }
    double duration() const override;

protected:
    friend struct Factory;
    Sequence() = default;
    bool init(const std::vector<Action*>& actions);

private:
    std::vector<RefPtr<Action>> m_actions;
    // Index of the running child; equal to the list size once all have finished.
    size_t m_current = 0;
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(Action* action) { return Factory::make<RepeatForever>(action); }

    void startWithTarget(Node* target) override;
    void stop() override;
    double step(double dt) override;
    // Since it is never done, a sequence does not get past it to a later child; it ends only by
    // being stopped.
    bool isDone() const override { return false; }
    double duration() const override;

protected:
    friend struct Factory;
    RepeatForever() = default;
    bool init(Action* action);

private:
    RefPtr<Action> m_inner;
};

// Flips the node's visibility every `interval` seconds, for ever.
Action* blinkForever(double interval);

}  // namespace engine
