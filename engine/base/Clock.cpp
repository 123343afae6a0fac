#include "engine/base/Clock.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace engine {
namespace {
// Manual time is a whole-second base plus an offset, so thousands of small
// frame steps do not lose precision against the size of "seconds since 1970".
std::mutex g_mutex;
bool g_manual = false;
int64_t g_base = 0;
double g_offset = 0;
// Summed frame deltas land a hair below whole seconds; a second that is due counts.
constexpr double kSecondSlack = 1e-6;

double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

double Clock::now() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_manual ? double(g_base) + g_offset : systemNow();
}

int64_t Clock::nowSeconds() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_manual) return static_cast<int64_t>(std::floor(systemNow()));
    return g_base + static_cast<int64_t>(std::floor(g_offset + kSecondSlack));
}

void Clock::setManual(double secondsSinceEpoch) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_manual = true;
    g_base = static_cast<int64_t>(std::floor(secondsSinceEpoch));
    g_offset = secondsSinceEpoch - double(g_base);
}

void Clock::advance(double seconds) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_manual) g_offset += seconds;
}

void Clock::useSystemTime() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_manual = false;
}

bool Clock::isManual() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_manual;
}

}  // namespace engine
