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

// Tab and BackTab (Shift+Tab) reach key listeners only while no box is
// editing; while one is, they move the editing (TextInput::moveFocus).
enum class KeyCode { Back, Enter, Backspace, Tab, BackTab, Other };

}  // namespace engine
