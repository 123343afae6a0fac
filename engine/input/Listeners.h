#pragma once
// Input listeners. A listener belongs to a node and hears input only while the
// node is on the stage; touch listeners also only while it is visible.

#include <functional>
#include "engine/base/Ref.h"
#include "engine/input/Touch.h"

namespace engine {

// One touch at a time. The first listener, topmost node first, whose
// onTouchBegan returns true claims the touch and gets its moves and its end;
// a swallowing claimer hides the touch from the listeners below. A layer
// that takes every touch (a modal dialog) should take the wheel as well.
class TouchListener : public Ref {
public:
    static TouchListener* create() { return Factory::make<TouchListener>(); }

    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;
    // The wheel turned. Heard in the same order as touches; the first that
    // returns true takes the turn and the listeners below do not hear it.
    std::function<bool(const Wheel&)> onWheel;
    // A right click, heard like the wheel: the first that returns true takes it.
    std::function<bool(const ContextClick&)> onContextClick;

    void setSwallowTouches(bool swallow) { m_swallow = swallow; }
    bool swallowsTouches() const { return m_swallow; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

protected:
    friend struct Factory;
    TouchListener() = default;
    bool init() { return true; }

private:
    bool m_swallow = false;
    bool m_enabled = true;
};

class KeyListener : public Ref {
public:
    static KeyListener* create() { return Factory::make<KeyListener>(); }

    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;

protected:
    friend struct Factory;
    KeyListener() = default;
    bool init() { return true; }
};

}  // namespace engine
