#pragma once
// The desktop backend: one resizable SDL window, its renderer, the mouse as
// the single touch, its right button as a right click and its wheel for
// scrolling, the keyboard for back, text,
// return and Tab, and sound through SDL2_mixer when an audio device is there.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/Backend.h"
#include "engine/base/Geometry.h"
#include "engine/input/Touch.h"
#include "engine/render/SdlRenderer.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

class Application;
class FrameRecording;
class TextInput;

class SdlBackend : public Backend {
public:
    explicit SdlBackend(std::string title, Size windowSize);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window and hands over to the application. False when there is
    // no display, or the application gives up.
    bool launch(Application& application) override;
    // Runs frames until the director ends or the window is closed; the exit status.
    int run() override;
    // One frame of run(): the window's events, the director's step by the
    // time since the previous frame, the drawing, and the wait for the next
    // frame's slot. False once the window is closed or the director ended;
    // the end has then taken effect. Whoever drives the frames itself (a
    // scripted walk through the application) calls this instead of run().
    bool runFrame();

    // The application goes to the background (the window minimised) and
    // comes back; the launched application hears both.
    void enterBackground();
    void enterForeground();

    // Frames drawn and presented since the window opened: only those in which
    // the picture may have changed.
    unsigned long presentedFrameCount() const { return m_presentedFrames; }
    // The window's pixels the last of them handed to the window system.
    SdlRenderer::PixelArea lastShownArea() const { return m_lastShown; }

    // Whether a window can be shown at all (a real video driver with a display).
    static bool displayAvailable();
    // From any thread (the one a desktop session's end is heard on): the open
    // window closes at its next frame, as by its close button, and run()
    // returns. False when no window is open, and nothing is asked.
    static bool requestClose();

private:
    struct WindowDeleter {
        void operator()(SDL_Window* window) const;
    };
    struct RendererDeleter {
        void operator()(SDL_Renderer* renderer) const;
    };

    bool openWindow();
    bool createRenderer();
    void installAudio();
    void updateFrameSize();
    Vec2 mouseToDesign(int x, int y) const;
    void handleEvent(const SDL_Event& event);
    bool isInput(const SDL_Event& event) const;
    void handleWindowEvent(const SDL_Event& event);
    void handleKey(const SDL_Event& event, bool pressed);
    void editOrSendKey(bool pressed, bool repeat, KeyCode key, std::optional<KeyCode>& sent,
                       const std::function<void(TextInput&)>& edit);
    void handleMouse(const SDL_Event& event);
    void handleWheel(const SDL_Event& event);
    void followTextFocus();
    void cancelTouch();
    void finish();
    void renderFrame(double dt);
    double secondsToNextFrame(uint64_t frameStartTicks) const;
    void drawFrame();
    Rect changedArea(const FrameRecording& frame) const;
    SdlRenderer::PixelArea drawPart(const Rect& changed);
    void drawWholeFrame(const FrameRecording& frame);
    void showOnWindowPixels(const SdlRenderer::PixelArea& drawn);
    SdlRenderer::PixelArea wholeWindow() const;
    void presented(const SdlRenderer::PixelArea& shown);
    void waitForNextFrame(uint64_t frameStartTicks) const;

    static std::atomic<int> s_openWindows;
    static std::atomic<bool> s_closeRequested;

    std::string m_title;
    Size m_windowSize;
    Application* m_application = nullptr;
    bool m_videoStarted = false;
    bool m_audioInstalled = false;
    bool m_quit = false;
    bool m_inBackground = false;
    bool m_finished = false;
    unsigned long m_presentedFrames = 0;
    // The window's pixels are kept between frames, so a frame draws and
    // shows only where it differs from the last; after a resize it is drawn
    // whole, and a window uncovered is shown it again.
    bool m_drawsOnWindowPixels = false;
    std::unique_ptr<FrameRecording> m_lastFrame;
    bool m_redrawWhole = true;
    bool m_presentAgain = false;
    double m_lastFrameTime = -1;  // the clock at the previous frame; none yet when negative
    // The key a press went out as, so that its release follows it.
    std::optional<KeyCode> m_backspaceSent, m_enterSent, m_tabSent;

    Touch m_touch;
    bool m_touching = false;

    std::unique_ptr<SDL_Window, WindowDeleter> m_window;
    std::unique_ptr<SDL_Renderer, RendererDeleter> m_sdlRenderer;
    std::unique_ptr<SdlRenderer> m_renderer;
    SdlRenderer::PixelArea m_lastShown;
};

}  // namespace engine
