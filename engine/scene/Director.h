#pragma once
// Runs the frame loop: the scene stack, scene changes, the scheduler, actions,
// input and drawing. Scene changes asked for during a frame take effect before
// the frame is drawn, never in the middle of a callback.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/action/ActionManager.h"
#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/IdleWork.h"
#include "engine/scene/RedrawSignal.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/View.h"

namespace engine {

class Renderer;
class Scene;

class Director {
public:
    static Director& instance();

    // ---- window
    View* view() const { return m_view.get(); }
    void setView(std::unique_ptr<View> view);
    // The design-resolution size: the "window" every screen is laid out in.
    Size winSize() const;
    Size frameSize() const;  // pixels
    Vec2 visibleOrigin() const;
    Size visibleSize() const;
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double animationInterval() const { return m_animationInterval; }
    void setClearColor(Color4B color);
    Color4B clearColor() const { return m_clearColor; }
    void setDisplayStats(bool show) { m_displayStats = show; }

    // ---- scenes
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // Cross-fades from the running scene to `scene` over `seconds`.
    void replaceScene(Scene* scene, float seconds);
    void pushScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void end();  // the main loop stops after this frame
    bool hasEnded() const { return m_ended; }
    Scene* runningScene() const;
    size_t sceneCount() const { return m_stack.size(); }
    bool isInTransition() const { return static_cast<bool>(m_fadingOut); }
    // The scene that is on the stage; a change asked for this frame shows up
    // at the end of the frame's updates.
    Scene* topScene() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }

    // ---- frame loop
    // Stops and restarts frames while the application is in the background.
    void stopAnimation() { m_animating = false; }
    void startAnimation() {
        m_animating = true;
        RedrawSignal::raise();
    }
    bool isAnimating() const { return m_animating; }
    // One frame: queued functions, timers, actions, audio, scene changes,
    // then the drawing (when a renderer is given) and the autorelease pool.
    void stepFrame(double dt, Renderer* renderer);
    // Walks the running scene (and a scene fading out) into the renderer.
    void drawScene(Renderer& renderer);
    unsigned long frameCount() const { return m_frames; }

    // ---- what the window shows
    // Raised by whatever may change the picture: a node on the stage added,
    // removed, moved, resized, shown, hidden or restyled (so also by every
    // action and scheduled callback that does so), a scene change and each
    // step of a cross-fade, the window's input, size and exposure. A window
    // draws and presents a frame only while it is raised; a picture asked
    // for (a PNG) is drawn whenever it is asked for.
    void setNeedsRedraw() { RedrawSignal::raise(); }
    bool needsRedraw() const { return RedrawSignal::isRaised(); }
    // The picture that is about to be drawn is the one on the stage now.
    void beginRedraw() {
        RedrawSignal::lower();
        ++m_redraws;
    }
    // How many pictures the window has begun: what watches the stage looks
    // again only when this moved or the signal is still raised.
    uint64_t redrawCount() const { return m_redraws; }

    Scheduler& scheduler() { return m_scheduler; }
    // What the backends run in each frame's idle time, drawn or not. Its
    // tasks belong to their handles, so reset() leaves them alone.
    IdleWork& idleWork() { return m_idleWork; }
    ActionManager& actionManager() { return m_actionManager; }
    EventDispatcher& eventDispatcher() { return m_eventDispatcher; }

    // Drops every scene, timer, action and listener (tests, and after end()).
    void reset();

private:
    Director() = default;
    void leave(RefPtr<Scene> scene);
    void applySceneChange();
    void cleanUpLeavingScenes();
    void advanceTransition(double dt);
    void purge();

    std::unique_ptr<View> m_view;
    double m_animationInterval = 1.0 / 60;
    Color4B m_clearColor{0, 0, 0, 255};
    bool m_displayStats = false;
    bool m_animating = true;
    uint64_t m_redraws = 0;
    bool m_ended = false;
    unsigned long m_frames = 0;

    // The stack changes at once; the stage follows at the frame's safe point.
    std::vector<RefPtr<Scene>> m_stack;
    std::vector<RefPtr<Scene>> m_leaving;  // popped or replaced, not yet cleaned up
    RefPtr<Scene> m_running;
    float m_nextFade = 0;

    RefPtr<Scene> m_fadingOut;  // the scene a cross-fade leaves
    double m_fadeDuration = 0, m_fadeElapsed = 0;

    Scheduler m_scheduler;
    IdleWork m_idleWork;
    ActionManager m_actionManager;
    EventDispatcher m_eventDispatcher;
};

}  // namespace engine
