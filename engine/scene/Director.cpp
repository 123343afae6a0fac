/*
 * Drives each frame and keeps two views of the scenes: the stack, which requests change at once,
 * and the running scene, which follows later. stepFrame runs the updates first, then compares the
 * top of the stack with the running scene and does the exit, cleanup and enter calls there. Scenes
 * taken off the stack wait in a leaving list that keeps them alive until that point. Once the end
 * is requested, a frame purges all scenes instead of drawing.
 */
#include "engine/scene/Director.h"

#include <algorithm>
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace engine {

Director& Director::instance() {
    // Never destroyed: nodes released while the process exits still reach it.
    static Director& director = *new Director();
    return director;
}

// ---- window

void Director::setView(std::unique_ptr<View> view) {
    m_view = std::move(view);
    setNeedsRedraw();
}

void Director::setClearColor(Color4B color) {
    if (color == m_clearColor) return;
    m_clearColor = color;
    setNeedsRedraw();
}

Size Director::winSize() const { return m_view ? m_view->designSize() : Size(640, 1136); }
Size Director::frameSize() const { return m_view ? m_view->frameSize() : winSize(); }
Vec2 Director::visibleOrigin() const { return m_view ? m_view->visibleOrigin() : Vec2(); }
Size Director::visibleSize() const { return m_view ? m_view->visibleSize() : winSize(); }

// ---- scenes

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (!m_stack.empty()) {
        logWarningOnce("runWithScene", "runWithScene: a scene is already running; use replaceScene");
        return;
    }
    m_stack.emplace_back(scene);
}

void Director::replaceScene(Scene* scene) { replaceScene(scene, 0); }

void Director::replaceScene(Scene* scene, float seconds) {
    if (!scene) return;
    m_nextFade = seconds;
    if (m_stack.empty()) {
        m_stack.emplace_back(scene);
        return;
    }
    // The leaving list must take its reference before the slot is overwritten, since the old scene
    // still has onExit and cleanup ahead of it.
    leave(m_stack.back());
    m_stack.back() = scene;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    m_nextFade = 0;
    m_stack.emplace_back(scene);
}

void Director::popScene() {
    // The last scene is not popped: it stays on the stack until the ending frame purges it.
    if (m_stack.size() <= 1) {
        end();
        return;
    }
    m_nextFade = 0;
    leave(m_stack.back());
    m_stack.pop_back();
}

void Director::popToRootScene() {
    m_nextFade = 0;
    while (m_stack.size() > 1) {
        leave(m_stack.back());
        m_stack.pop_back();
    }
}

void Director::end() { m_ended = true; }

Scene* Director::runningScene() const { return m_running.get(); }

void Director::leave(RefPtr<Scene> scene) { m_leaving.push_back(std::move(scene)); }

void Director::applySceneChange() {
    Scene* top = topScene();
    // A push undone by a pop in the same frame lands here: the running scene gets no exit or enter
    // call, but the pushed one still needs its cleanup.
    if (top == m_running.get()) {
        cleanUpLeavingScenes();
        return;
    }
    m_eventDispatcher.cancelAllTouches();
    // This reference keeps the old scene alive through its exit and cleanup, and lets a fade go on
    // drawing it afterwards.
    RefPtr<Scene> previous = m_running;
    if (previous) previous->onExit();
    cleanUpLeavingScenes();
    // Set before onEnter, so runningScene() already returns the new scene inside that call.
    m_running = top;
    if (top) top->onEnter();
    if (previous && m_nextFade > 0) {
        m_fadingOut = previous;
        m_fadeDuration = m_nextFade;
        m_fadeElapsed = 0;
    }
    m_nextFade = 0;
}

void Director::cleanUpLeavingScenes() {
    std::vector<RefPtr<Scene>> leaving;
    // Swapped out first because cleanup may request another scene change; what that adds to
    // m_leaving waits for the next call instead of disturbing this loop.
    leaving.swap(m_leaving);
    // A scene that left but was put back on the stack in the meantime is skipped.
    for (auto& scene : leaving)
        if (std::find(m_stack.begin(), m_stack.end(), scene) == m_stack.end()) scene->cleanup();
}

// ---- frame loop

void Director::stepFrame(double dt, Renderer* renderer) {
    ++m_frames;
    float delta = static_cast<float>(dt);
    m_scheduler.update(delta);
    m_actionManager.update(dt);
    AudioPlayer::instance().update(dt);
    if (m_ended) {
        purge();
    } else {
        // Runs after the updates, so a change they request is in this frame's picture.
        applySceneChange();
        advanceTransition(dt);
        if (renderer) drawScene(*renderer);
    }
    // Drained last, so objects autoreleased during the updates last through the drawing.
    AutoreleasePool::instance().drain();
}

void Director::advanceTransition(double dt) {
    if (!m_fadingOut) return;
    setNeedsRedraw();  // every step of the fade, and its end
    m_fadeElapsed += dt;
    // Dropped before drawing, so the frame that reaches the duration shows the new scene alone at
    // full opacity.
    if (m_fadeElapsed >= m_fadeDuration) m_fadingOut.reset();
}

void Director::drawScene(Renderer& renderer) {
    if (m_fadingOut) {
        // At 0.125 s of a 0.5 s fade, progress is 0.25: the old scene is drawn at 191, then the
        // new one over it at 63.
        double progress = std::min(1.0, m_fadeElapsed / m_fadeDuration);
        m_fadingOut->visit(&renderer, AffineTransform::identity(), static_cast<uint8_t>(255 * (1 - progress)));
        if (m_running) m_running->visit(&renderer, AffineTransform::identity(), static_cast<uint8_t>(255 * progress));
        return;
    }
    if (m_running) m_running->visit(&renderer, AffineTransform::identity(), 255);
}

void Director::purge() {
    m_eventDispatcher.cancelAllTouches();
    RefPtr<Scene> running = m_running;
    m_running.reset();
    m_fadingOut.reset();
    if (running) running->onExit();
    std::vector<RefPtr<Scene>> scenes;
    scenes.swap(m_stack);
    scenes.insert(scenes.end(), m_leaving.begin(), m_leaving.end());
    m_leaving.clear();
    if (running) scenes.push_back(running);
    // The running scene is usually on the stack too. Sorting by address puts equal pointers side
    // by side, which std::unique needs, so stack A, B with B running gives two cleanups, not
    // three.
    std::sort(scenes.begin(), scenes.end(), [](auto& a, auto& b) { return a.get() < b.get(); });
    scenes.erase(std::unique(scenes.begin(), scenes.end()), scenes.end());
    for (auto& scene : scenes) scene->cleanup();
}

void Director::reset() {
    // Comes before the resets below, so onExit and cleanup still find their timers, actions and
    // listeners in place. The view, clear colour, frame interval and redraw count are kept.
    purge();
    m_ended = false;
    m_animating = true;
    RedrawSignal::raise();
    m_nextFade = 0;
    m_frames = 0;
    m_scheduler.reset();
    m_actionManager.reset();
    m_eventDispatcher.reset();
    AutoreleasePool::instance().drain();
}

}  // namespace engine
