#pragma once
// A backend without window or audio device. Time only moves when a frame is
// stepped, so everything is deterministic: tests step frames, tap, hold a
// long press, drag, right-click, turn the wheel, press the back key, Tab and
// type, then look at the node tree or render it to a PNG.

#include <string>
#include "engine/backend/Backend.h"
#include "engine/base/Geometry.h"
#include "engine/input/TextInput.h"
#include "engine/input/Touch.h"

namespace engine {

class HeadlessBackend : public Backend {
public:
    // Installs a view of `frameSize` pixels and puts the clock under manual
    // control starting at `startTime` (seconds since 1970).
    explicit HeadlessBackend(Size frameSize = Size(640, 1136), double startTime = 1700000000.0);
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    bool launch(Application& application) override;
    // Steps frames until the director ends, at most `m_frameLimit` of them.
    int run() override;
    void setFrameLimit(long frames) { m_frameLimit = frames; }

    // Advances the clock by `dt` and runs one frame, `count` times.
    void step(int count = 1, double dt = 1.0 / 60);
    // Steps whole frames until at least `seconds` have passed.
    void advance(double seconds, double dt = 1.0 / 60);
    // How many slices of idle work each frame leaves time for; negative (the
    // default): as many as the work has, so it is done before the next frame.
    void setIdleSlices(long slices) { m_idleSlices = slices; }

    // Input at design points. A tap is a press and a release at one point.
    void touchDown(Vec2 point);
    void touchMove(Vec2 point);
    void touchUp(Vec2 point);
    void tap(Vec2 point);
    // A finger held still at a point for `seconds` of frames, then lifted.
    void longPress(Vec2 point, double seconds);
    // The mouse's right button clicked over a point.
    void rightClick(Vec2 point);
    void drag(Vec2 from, Vec2 to, int steps = 10);
    // The mouse wheel over a point; see Wheel for the sense of the notches.
    void turnWheel(Vec2 point, Vec2 notches);
    void pressBack();
    // Text input goes to the edit box that has the focus.
    void typeText(const std::string& utf8);
    void pressBackspace();
    void pressReturn();
    // While a box is editing, the editing moves to the next or previous box;
    // otherwise key listeners hear KeyCode::Tab or KeyCode::BackTab.
    void pressTab();
    void pressShiftTab();
    // Another window takes the keyboard: editing ends as a closed keyboard ends it.
    void loseWindowFocus();

    // The application goes to the background (a phone's home button, a
    // minimised window) and comes back; the launched application hears both.
    void enterBackground();
    void enterForeground();

    // Draws the current frame (without stepping) into a PNG of the frame size.
    bool renderToPng(const std::string& path);

private:
    void pressKey(KeyCode key);
    void runIdleWork();
    void pressTabKey(FocusDirection direction);

    Application* m_application = nullptr;
    bool m_inBackground = false;
    Touch m_touch;
    bool m_touching = false;
    long m_frameLimit = 60L * 60 * 60;  // an hour of frames
    long m_idleSlices = -1;
};

}  // namespace engine
