// Frames of the window backend as a person's window runs them, on SDL's
// invisible dummy video driver: its software renderer draws into the
// window's memory, at the wall clock's pace, sixty frames a second. What a
// screen costs while it waits is the process's CPU time over those frames,
// as a share of one core.
#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <functional>
#include <optional>
#include <utility>

#include "engine/backend/Application.h"
#include "engine/backend/SdlBackend.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"

namespace windowbench {

// The phone's design on the window, as start-up lays it out.
class StageApplication : public engine::Application {
public:
    explicit StageApplication(std::function<void()> putOnStage) : m_putOnStage(std::move(putOnStage)) {}
    bool applicationDidFinishLaunching() override {
        engine::Director::instance().view()->setDesignResolution(engine::Size(640, 1136),
                                                                 engine::ResolutionPolicy::ShowAll);
        m_putOnStage();
        return true;
    }

private:
    std::function<void()> m_putOnStage;
};

inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class DummyWindow {
public:
    DummyWindow() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    ~DummyWindow() {
        m_backend.reset();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    DummyWindow(const DummyWindow&) = delete;
    DummyWindow& operator=(const DummyWindow&) = delete;

    // The window of the design size, fitted to the dummy display, with what
    // putOnStage puts there; false without the dummy driver.
    bool Open(std::function<void()> putOnStage) {
        m_application.emplace(std::move(putOnStage));
        m_backend.emplace("bench", engine::Size(640, 1136));
        return m_backend->launch(*m_application);
    }
    engine::SdlBackend& Backend() { return *m_backend; }

    // One frame an iteration; `everySecond` runs off the clock once in each
    // sixty frames. Reports the process's share of one core.
    void RunFrames(benchmark::State& state, const std::function<void()>& everySecond = nullptr) {
        long nFrame = 0;
        double fCpu = 0;
        double fStart = ProcessCpuSeconds();
        for (auto _ : state) {
            if (everySecond && nFrame % 60 == 0) {
                fCpu += ProcessCpuSeconds() - fStart;
                everySecond();
                fStart = ProcessCpuSeconds();
            }
            m_backend->runFrame();
            ++nFrame;
        }
        fCpu += ProcessCpuSeconds() - fStart;
        state.counters["core_percent"] = 100.0 * fCpu / (static_cast<double>(nFrame) / 60.0);
        state.counters["cpu_ms_per_frame"] = 1000.0 * fCpu / static_cast<double>(nFrame);
    }

private:
    std::optional<StageApplication> m_application;
    std::optional<engine::SdlBackend> m_backend;
};

}  // namespace windowbench
