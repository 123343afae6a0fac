#pragma once
// Actions change a node over time. The action manager steps every running
// action once per frame with the frame's delta.

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    // Binds the action to its node and starts it from the beginning.
    virtual void startWithTarget(Node* target);
    virtual void stop() { m_target = nullptr; }
    // Advances by `dt` seconds; returns the part of `dt` left over once the
    // action has finished (so a sequence hands it to the next action).
    virtual double step(double dt) = 0;
    virtual bool isDone() const = 0;
    // Duration in seconds; infinite for actions that never end.
    virtual double duration() const = 0;

    Node* target() const { return m_target; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Action() = default;
    Node* m_target = nullptr;

private:
    int m_tag = -1;
};

// An action that moves from 0 to 1 over its duration.
class IntervalAction : public Action {
public:
    double step(double dt) override;
    bool isDone() const override { return m_elapsed >= m_duration && m_started; }
    double duration() const override { return m_duration; }
    void startWithTarget(Node* target) override;

protected:
    bool initWithDuration(double seconds);
    // progress in [0, 1]
    virtual void update(double progress) = 0;

    double m_duration = 0;
    double m_elapsed = 0;
    bool m_started = false;
};

// An action that happens at once.
class InstantAction : public Action {
public:
    double step(double dt) override;
    bool isDone() const override { return m_done; }
    double duration() const override { return 0; }
    void startWithTarget(Node* target) override;

protected:
    virtual void perform() = 0;
    bool m_done = false;
};

}  // namespace engine
