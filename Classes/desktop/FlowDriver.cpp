/*
 * Feeds touches, keys and frames to the engine on behalf of a flow. Input goes straight to the
 * Director's event dispatcher, so it is the same with or without a window. The two drivers differ
 * in how time passes: headless moves the clock a fixed step each frame, the window moves it by the
 * wall time gone by. Launch comes before the first Frame.
 */
#include "desktop/FlowDriver.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "engine/base/Clock.h"
#include "engine/input/Touch.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// The window a phone of the design size would show, before it is fitted to the display.
const Size kWindowSize(640, 1136);
// A longer pause of the window's frames (a debugger stop) is not replayed at once.
constexpr double kLongestWindowFrame = 0.25;

}  // namespace

bool FlowDriver::Png(const std::string& strPath) {
    OffscreenRenderer renderer(Director::instance().frameSize());
    return renderer.isValid() && renderer.renderDirectorFrame(strPath);
}

// Both events go out in one call with no frame between; a long press needs Press and Release with
// frames in between.
void FlowDriver::Tap(float fX, float fY) {
    const Vec2 point(fX, fY);
    Touch touch{1, point, point, point};
    EventDispatcher& dispatcher = Director::instance().eventDispatcher();
    dispatcher.touchBegan(touch);
    dispatcher.touchEnded(touch);
}

void FlowDriver::Press(float fX, float fY) {
    const Vec2 point(fX, fY);
    Director::instance().eventDispatcher().touchBegan(Touch{1, point, point, point});
}

// The touch is built anew, and the id 1 it shares with Press marks it as the same finger.
void FlowDriver::Release(float fX, float fY) {
    const Vec2 point(fX, fY);
    Director::instance().eventDispatcher().touchEnded(Touch{1, point, point, point});
}

void FlowDriver::RightClick(float fX, float fY) {
    Director::instance().eventDispatcher().contextClicked(ContextClick{Vec2(fX, fY)});
}

void FlowDriver::Drag(float fX, float fY, float fDX, float fDY) {
    constexpr int kSteps = 10;
    const Vec2 start(fX, fY);
    Touch touch{1, start, start, start};
    EventDispatcher& dispatcher = Director::instance().eventDispatcher();
    dispatcher.touchBegan(touch);
    for (int i = 1; i <= kSteps; ++i) {
        touch.previousLocation = touch.location;
        // Reckoned from the start rather than added up, so the last step lands on the full
        // distance: a drag by 100 passes 10, 20 and so on to 100.
        touch.location = start + Vec2(fDX, fDY) * (static_cast<float>(i) / kSteps);
        dispatcher.touchMoved(touch);
    }
    dispatcher.touchEnded(touch);
}

void FlowDriver::Back() {
    EventDispatcher& dispatcher = Director::instance().eventDispatcher();
    dispatcher.keyPressed(KeyCode::Back);
    dispatcher.keyReleased(KeyCode::Back);
}

FlowHeadlessDriver::FlowHeadlessDriver()
    : m_backend(kWindowSize, static_cast<double>(std::time(nullptr))), m_lastFrame(std::chrono::steady_clock::now()) {}

bool FlowHeadlessDriver::Frame(bool bKeepWallPace) {
    // Sleeps only for what is left of the frame's sixtieth of a second; a late frame goes on at
    // once, and the lost time is not made up.
    if (bKeepWallPace) std::this_thread::sleep_until(m_lastFrame + std::chrono::duration<double>(kFrame));
    m_lastFrame = std::chrono::steady_clock::now();
    m_backend.step(1, kFrame);
    return !Director::instance().hasEnded();
}

FlowWindowDriver::FlowWindowDriver() : m_backend("QOR", kWindowSize), m_lastFrame(std::chrono::steady_clock::now()) {}

bool FlowWindowDriver::Launch(Application& app) {
    if (!m_backend.launch(app)) return false;
    // From here the clock moves with the frames, at the wall clock's pace.
    Clock::setManual(Clock::now());
    // Taken again so that the time spent launching does not count towards the first frame.
    m_lastFrame = std::chrono::steady_clock::now();
    return true;
}

// The pace argument is not needed, as the clock here follows the wall clock anyway.
bool FlowWindowDriver::Frame(bool) {
    const auto now = std::chrono::steady_clock::now();
    const double fElapsed = std::chrono::duration<double>(now - m_lastFrame).count();
    m_lastFrame = now;
    // The clock moves before the frame runs, so the frame sees the new time. After a stop of 3 s
    // it moves by 0.25 s only.
    Clock::advance(std::clamp(fElapsed, 0.0, kLongestWindowFrame));
    return m_backend.runFrame();
}
