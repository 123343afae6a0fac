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

enum class KeyCode { Back, Enter, Backspace, Other };

}  // namespace engine
