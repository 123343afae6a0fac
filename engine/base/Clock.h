#pragma once
// The one source of "now" for the engine and the application. In real runs it
// follows the system clock; tests and headless runs switch it to manual and
// move it forward themselves, and the director's frame delta follows it.

#include <cstdint>

namespace engine {

class Clock {
public:
    // Seconds since 1970, with fractions.
    static double now();
    // Whole seconds since 1970, as the application stores and shows times.
    static int64_t nowSeconds();

    static void setManual(double secondsSinceEpoch);
    static void advance(double seconds);  // only in manual mode
    static void useSystemTime();
    static bool isManual();
};

}  // namespace engine
