/*
 * Drives the director without a window, turning each call into clock movement, frames or input
 * events. Frames go through step(), which run() and advance() both use: it moves the clock, steps
 * the director if it is animating, then does idle work. Input goes straight to the event
 * dispatcher or TextInput at the moment of the call, so no time passes between a press and its
 * release unless frames are stepped in between. The touch methods share one touch and a flag that
 * says whether it is down.
 */
#include "engine/backend/HeadlessBackend.h"

#include <cmath>
#include <memory>

#include "engine/backend/Application.h"
#include "engine/base/Clock.h"
#include "engine/input/TextInput.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"

namespace engine {

// Clock and director are shared by the whole process: a second backend alive at the same time
// would replace this one's view, and whichever is destroyed first resets the director for both.
HeadlessBackend::HeadlessBackend(Size frameSize, double startTime) {
    Clock::setManual(startTime);
    Director::instance().setView(std::make_unique<View>("headless", frameSize));
}

HeadlessBackend::~HeadlessBackend() { Director::instance().reset(); }

bool HeadlessBackend::launch(Application& application) {
    // Not owned: the application must outlive the background and foreground calls made through
    // this pointer.
    m_application = &application;
    application.initSurfaceAttributes();
    return application.applicationDidFinishLaunching();
}

int HeadlessBackend::run() {
    for (long frame = 0; frame < m_frameLimit && !Director::instance().hasEnded(); ++frame) step();
    // 1 means the frame limit ran out first; the default 216000 frames of 1/60 s make 3600 s of
    // clock time.
    return Director::instance().hasEnded() ? 0 : 1;
}

void HeadlessBackend::step(int count, double dt) {
    Director& director = Director::instance();
    for (int i = 0; i < count && !director.hasEnded(); ++i) {
        // Moved before the frame, so code run by the frame reads the new time; it moves even while
        // the director is not animating.
        Clock::advance(dt);
        if (director.isAnimating()) director.stepFrame(dt, nullptr);
        runIdleWork();
    }
    if (director.hasEnded()) director.stepFrame(0, nullptr);  // lets the end take effect
}

void HeadlessBackend::runIdleWork() {
    IdleDeadline deadline = m_idleSlices < 0 ? IdleDeadline::unlimited() : IdleDeadline::slices(m_idleSlices);
    Director::instance().idleWork().run(deadline);
}

void HeadlessBackend::advance(double seconds, double dt) {
    // The slack keeps a rounding error from adding a frame: 30.0000000000001 gives 30, while 0.51
    // s at 1/60 is 30.6 and gives 31.
    step(static_cast<int>(std::ceil(seconds / dt - 1e-9)), dt);
}

void HeadlessBackend::touchDown(Vec2 point) {
    m_touch = Touch{1, point, point, point};
    m_touching = true;
    Director::instance().eventDispatcher().touchBegan(m_touch);
}

void HeadlessBackend::touchMove(Vec2 point) {
    if (!m_touching) return;
    m_touch.previousLocation = m_touch.location;
    m_touch.location = point;
    Director::instance().eventDispatcher().touchMoved(m_touch);
}

void HeadlessBackend::touchUp(Vec2 point) {
    if (!m_touching) return;
    m_touch.previousLocation = m_touch.location;
    m_touch.location = point;
    // Cleared before the dispatch, so a handler that sends the application to the background does
    // not get this touch cancelled as well.
    m_touching = false;
    Director::instance().eventDispatcher().touchEnded(m_touch);
}

void HeadlessBackend::tap(Vec2 point) {
    touchDown(point);
    touchUp(point);
}

void HeadlessBackend::drag(Vec2 from, Vec2 to, int steps) {
    touchDown(from);
    // With 10 steps from x 0 to 100 the moves land on 10, 20 and so on to 100, so the release adds
    // no movement; with 0 steps the touch jumps at the release.
    for (int i = 1; i <= steps; ++i) touchMove(from + (to - from) * (float(i) / float(steps)));
    touchUp(to);
}

void HeadlessBackend::longPress(Vec2 point, double seconds) {
    touchDown(point);
    advance(seconds);
    touchUp(point);
}

void HeadlessBackend::rightClick(Vec2 point) {
    Director::instance().eventDispatcher().contextClicked(ContextClick{point});
}

void HeadlessBackend::turnWheel(Vec2 point, Vec2 notches) {
    Director::instance().eventDispatcher().wheelTurned(Wheel{point, notches});
}

void HeadlessBackend::pressBack() { pressKey(KeyCode::Back); }

void HeadlessBackend::pressKey(KeyCode key) {
    Director::instance().eventDispatcher().keyPressed(key);
    Director::instance().eventDispatcher().keyReleased(key);
}

void HeadlessBackend::typeText(const std::string& utf8) { TextInput::instance().insertText(utf8); }
void HeadlessBackend::pressBackspace() { TextInput::instance().deleteBackward(); }
void HeadlessBackend::pressReturn() { TextInput::instance().insertReturn(); }
void HeadlessBackend::pressTab() { pressTabKey(FocusDirection::Next); }
void HeadlessBackend::pressShiftTab() { pressTabKey(FocusDirection::Previous); }

void HeadlessBackend::pressTabKey(FocusDirection direction) {
    if (TextInput::instance().hasFocus()) {
        TextInput::instance().moveFocus(direction);
        return;
    }
    pressKey(direction == FocusDirection::Next ? KeyCode::Tab : KeyCode::BackTab);
}

void HeadlessBackend::loseWindowFocus() { TextInput::instance().dismiss(); }

void HeadlessBackend::enterBackground() {
    // Repeated calls, and calls before launch(), do nothing, so the application hears each change
    // once.
    if (m_inBackground || !m_application) return;
    m_inBackground = true;
    if (m_touching) {
        // A touch the background interrupts is cancelled, not a tap.
        m_touching = false;
        Director::instance().eventDispatcher().touchCancelled(m_touch);
    }
    loseWindowFocus();  // a hidden application keeps no keyboard
    m_application->applicationDidEnterBackground();
}

void HeadlessBackend::enterForeground() {
    if (!m_inBackground || !m_application) return;
    m_inBackground = false;
    m_application->applicationWillEnterForeground();
}

bool HeadlessBackend::renderToPng(const std::string& path) {
    OffscreenRenderer renderer(Director::instance().frameSize());
    if (!renderer.isValid()) return false;
    return renderer.renderDirectorFrame(path);
}

}  // namespace engine
