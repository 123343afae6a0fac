#pragma once
#include "engine/base/Geometry.h"

namespace engine {

// One finger (or the mouse) from press to release, in design points.
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
};

// A turn of the mouse wheel (or a two-finger swipe on a touchpad) over a point
// in design points, in notches: y > 0 asks for what lies above, x > 0 for what
// lies to the right.
struct Wheel {
    Vec2 location;
    Vec2 notches;
};

// A click of the mouse's secondary (right) button over a point in design
// points. A phone has none; on the desktop it asks for what a long press asks.
struct ContextClick {
    Vec2 location;
};

// Tab and BackTab (Shift+Tab) reach key listeners only while no box is
// editing; while one is, they move the editing (TextInput::moveFocus).
enum class KeyCode { Back, Enter, Backspace, Tab, BackTab, Other };

}  // namespace engine
