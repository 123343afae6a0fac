#include "base/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
bool g_manual = false;
double g_manualNow = 0;
}  // namespace

double Clock::now() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_manual) return g_manualNow;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int64_t Clock::nowSeconds() { return static_cast<int64_t>(std::floor(now())); }

void Clock::setManual(double secondsSinceEpoch) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_manual = true;
    g_manualNow = secondsSinceEpoch;
}

void Clock::advance(double seconds) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_manual) g_manualNow += seconds;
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
