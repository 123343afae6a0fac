#include "engine/backend/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/sdl/MixerAudioPlayer.h"
#include "engine/backend/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/input/TextInput.h"
#include "engine/render/FrameRecording.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"

namespace engine {
namespace {

// A longer frame (a debugger stop, a suspended laptop) is not replayed at once:
// animations and timers would jump.
constexpr double kMaxFrameDelta = 0.25;

// A window taller or wider than the screen would hide part of the layout, so
// it is shrunk to the usable area, keeping its proportions.
Size fittedToDisplay(Size wanted) {
    SDL_Rect usable;
    // Without usable bounds the wanted size stands. Bounds of zero or less are refused too, as
    // they would shrink the window to nothing.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return wanted;
    // The 1.0 caps the factor, so a small window is not enlarged. A wanted 900x1800 on a usable
    // 1920x900 gives min(1, 2.13, 0.5) = 0.5, hence a 450x900 window.
    const float shrink = std::min({1.0f, float(usable.w) / wanted.width, float(usable.h) / wanted.height});
    return Size(std::floor(wanted.width * shrink), std::floor(wanted.height * shrink));
}

EventDispatcher& dispatcher() { return Director::instance().eventDispatcher(); }

}  // namespace

void SdlBackend::WindowDeleter::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
void SdlBackend::RendererDeleter::operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }

std::atomic<int> SdlBackend::s_openWindows{0};
std::atomic<bool> SdlBackend::s_closeRequested{false};

SdlBackend::SdlBackend(std::string title, Size windowSize)
    : m_title(std::move(title)), m_windowSize(windowSize) {}

SdlBackend::~SdlBackend() {
    // The mixer goes before the subsystems it runs on.
    if (m_audioInstalled) AudioPlayer::install(nullptr);
    Director::instance().reset();
    m_renderer.reset();
    m_sdlRenderer.reset();
    if (m_window) --s_openWindows;
    m_window.reset();
    if (m_videoStarted) {
        SDL_StopTextInput();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Starts the video subsystem just for the question when it is not running yet, and then stops it
// again; a subsystem that was already up is left as it was.
bool SdlBackend::displayAvailable() {
    const bool wasStarted = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasStarted && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // The dummy and offscreen drivers open windows nobody can see.
    const bool real = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    const bool available = real && SDL_GetNumVideoDisplays() > 0;
    if (!wasStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return available;
}

bool SdlBackend::requestClose() {
    if (s_openWindows.load() == 0) return false;
    s_closeRequested = true;
    return true;
}

// The order counts: the clock leaves manual mode before a frame time is read, and the application
// sets its surface attributes before the window exists. Missing sound does not fail the launch.
// The application starts last, when it can already use the window and the view.
bool SdlBackend::launch(Application& application) {
    m_application = &application;
    Clock::useSystemTime();
    application.initSurfaceAttributes();
    if (!openWindow()) return false;
    installAudio();
    return application.applicationDidFinishLaunching();
}

bool SdlBackend::openWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logWarning(std::string("no video: ") + SDL_GetError());
        return false;
    }
    m_videoStarted = true;
    const Size size = fittedToDisplay(m_windowSize);
    m_window.reset(SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    int(size.width), int(size.height), SDL_WINDOW_RESIZABLE));
    if (!m_window) {
        logWarning(std::string("cannot open a window: ") + SDL_GetError());
        return false;
    }
    ++s_openWindows;
    if (!createRenderer()) {
        logWarning(std::string("cannot draw into the window: ") + SDL_GetError());
        return false;
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(m_sdlRenderer.get(), &width, &height);
    Director::instance().setView(std::make_unique<View>(m_title, Size(float(width), float(height))));
    m_renderer = std::make_unique<SdlRenderer>(m_sdlRenderer.get(), *Director::instance().view(),
                                               SDL_GetWindowPixelFormat(m_window.get()));
    // SDL starts with text input on; it follows the keyboard focus from now on.
    SDL_StopTextInput();
    return true;
}

// The window draws in software into its own pixels, which it keeps between
// frames, and hands the window system only the rectangle a frame changed:
// a renderer on the graphics card presents the whole window for any change,
// and where that card is a software rasteriser (a virtual display, a remote
// session) that is the most costly part of a frame. SDL would otherwise put
// even the window's pixels on such a card; the person starting the
// application can still ask for that, or for a card's renderer
// (SDL_RENDER_DRIVER), which then draws every changed frame whole.
bool SdlBackend::createRenderer() {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    m_sdlRenderer.reset(SDL_CreateRenderer(m_window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!m_sdlRenderer) m_sdlRenderer.reset(SDL_CreateRenderer(m_window.get(), -1, 0));
    if (!m_sdlRenderer) return false;
    SDL_RendererInfo info{};
    m_drawsOnWindowPixels = SDL_GetRendererInfo(m_sdlRenderer.get(), &info) == 0 &&
                            (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return true;
}

// With no player the flag stays false, so the destructor does not uninstall a player this backend
// did not install.
void SdlBackend::installAudio() {
    std::unique_ptr<AudioPlayer> player = MixerAudioPlayer::create();
    if (!player) return;
    AudioPlayer::install(std::move(player));
    m_audioInstalled = true;
}

// Exit status 1 means launch() did not get as far as a renderer; any end of the loop itself counts
// as success.
int SdlBackend::run() {
    if (!m_renderer) return 1;
    while (runFrame()) {
    }
    return 0;
}

bool SdlBackend::runFrame() {
    Director& director = Director::instance();
    if (!m_renderer || m_finished) return false;
    if (s_closeRequested.exchange(false)) m_quit = true;
    if (m_quit || director.hasEnded()) {
        finish();
        return false;
    }
    const uint64_t frameStart = SDL_GetPerformanceCounter();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    if (m_quit) {
        finish();
        return false;
    }
    followTextFocus();
    const double now = Clock::now();
    const double dt = m_lastFrameTime < 0 ? 0.0 : std::clamp(now - m_lastFrameTime, 0.0, kMaxFrameDelta);
    m_lastFrameTime = now;
    if (director.isAnimating()) renderFrame(dt);
    waitForNextFrame(frameStart);
    return true;
}

// m_finished is set first, so later runFrame() calls return false at once and the end is not
// carried out twice. The director is told to end only for a closed window; otherwise it has ended
// by itself.
void SdlBackend::finish() {
    m_finished = true;
    Director& director = Director::instance();
    if (m_quit) director.end();
    director.stepFrame(0, nullptr);  // lets the end take effect
}

// The updates run every frame; the drawing only when the picture may have
// changed, since a window that waits would otherwise draw the same picture
// sixty times a second.
void SdlBackend::renderFrame(double dt) {
    Director& director = Director::instance();
    director.stepFrame(dt, nullptr);
    if (director.needsRedraw() && !director.hasEnded() && director.view()) drawFrame();
}

namespace {

// What the whole window shows, in design points.
Rect windowInDesign(const View& view) {
    const Size frame = view.frameSize();
    const Vec2 topLeft = view.pixelToDesign(Vec2(0, 0));
    const Vec2 bottomRight = view.pixelToDesign(Vec2(frame.width, frame.height));
    return Rect(std::min(topLeft.x, bottomRight.x), std::min(topLeft.y, bottomRight.y),
                std::abs(bottomRight.x - topLeft.x), std::abs(bottomRight.y - topLeft.y));
}

// Smoothed pictures reach a pixel or so past their edges.
Rect grownForSmoothing(const Rect& area) {
    constexpr float kMargin = 2;
    return Rect(area.minX() - kMargin, area.minY() - kMargin, area.size.width + 2 * kMargin,
                area.size.height + 2 * kMargin);
}

}  // namespace

// The frame is written down first and compared with the last one: only the
// part where they differ is drawn, and shown.
void SdlBackend::drawFrame() {
    Director& director = Director::instance();
    director.beginRedraw();
    // The application may have put in a view of its own.
    const View& view = *director.view();
    m_renderer->setView(view);
    auto frame = std::make_unique<FrameRecording>(windowInDesign(view));
    director.drawScene(*frame);
    const Rect changed = changedArea(*frame);
    m_lastFrame = std::move(frame);
    m_redrawWhole = false;
    const bool unchanged = changed.size.width <= 0 || changed.size.height <= 0;
    if (unchanged && !m_presentAgain) return;
    if (m_drawsOnWindowPixels) {
        showOnWindowPixels(unchanged ? SdlRenderer::PixelArea{} : drawPart(changed));
        return;
    }
    // A card's renderer keeps nothing between presents.
    drawWholeFrame(*m_lastFrame);
    SDL_RenderPresent(m_sdlRenderer.get());
    presented(wholeWindow());
}

SdlRenderer::PixelArea SdlBackend::wholeWindow() const {
    SdlRenderer::PixelArea whole;
    SDL_GetRendererOutputSize(m_sdlRenderer.get(), &whole.w, &whole.h);
    return whole;
}

Rect SdlBackend::changedArea(const FrameRecording& frame) const {
    if (m_redrawWhole || !m_lastFrame) return windowInDesign(*Director::instance().view());
    return FrameRecording::changedArea(*m_lastFrame, frame);
}

SdlRenderer::PixelArea SdlBackend::drawPart(const Rect& changed) {
    const SdlRenderer::PixelArea drawn =
        m_renderer->beginFrame(Director::instance().clearColor(), grownForSmoothing(changed));
    m_lastFrame->replay(*m_renderer);
    m_renderer->endFrame();
    return drawn;
}

void SdlBackend::drawWholeFrame(const FrameRecording& frame) {
    m_renderer->beginFrame(Director::instance().clearColor());
    frame.replay(*m_renderer);
    m_renderer->endFrame();
}

// The window's pixels hold the whole picture: a window uncovered is shown all
// of it again, otherwise the part just drawn.
void SdlBackend::showOnWindowPixels(const SdlRenderer::PixelArea& drawn) {
    const SdlRenderer::PixelArea shown = m_presentAgain ? wholeWindow() : drawn;
    const SDL_Rect rect{shown.x, shown.y, shown.w, shown.h};
    if (SDL_UpdateWindowSurfaceRects(m_window.get(), &rect, 1) != 0) {
        // The pixels went with a change of size not yet heard of: all again, next frame.
        m_redrawWhole = true;
        Director::instance().setNeedsRedraw();
        return;
    }
    presented(shown);
}

void SdlBackend::presented(const SdlRenderer::PixelArea& shown) {
    m_presentAgain = false;
    m_lastShown = shown;
    ++m_presentedFrames;
}

double SdlBackend::secondsToNextFrame(uint64_t frameStartTicks) const {
    const double elapsed =
        double(SDL_GetPerformanceCounter() - frameStartTicks) / double(SDL_GetPerformanceFrequency());
    return Director::instance().animationInterval() - elapsed;
}

// The idle work comes first, drawn frame or not, and stops short of the next
// frame's slot; what is left of the slot is slept.
void SdlBackend::waitForNextFrame(uint64_t frameStartTicks) const {
    const auto due = IdleDeadline::SteadyClock::now() +
                     std::chrono::duration_cast<IdleDeadline::SteadyClock::duration>(
                         std::chrono::duration<double>(secondsToNextFrame(frameStartTicks)));
    IdleDeadline deadline = IdleDeadline::beforeFrameDue(due);
    Director::instance().idleWork().run(deadline);
    const double remaining = secondsToNextFrame(frameStartTicks);
    if (remaining > 0) SDL_Delay(static_cast<Uint32>(remaining * 1000));
}

void SdlBackend::updateFrameSize() {
    View* view = Director::instance().view();
    if (!view) return;
    int width = 0, height = 0;
    // The size is asked from the renderer because the view is measured in output pixels. An empty
    // or unknown size, as a window may report while hidden, leaves the view's last size in place.
    if (SDL_GetRendererOutputSize(m_sdlRenderer.get(), &width, &height) != 0 || width <= 0 || height <= 0) return;
    view->setFrameSize(Size(float(width), float(height)));
}

Vec2 SdlBackend::mouseToDesign(int x, int y) const {
    const View* view = Director::instance().view();
    if (!view) return Vec2(float(x), float(y));
    // Window coordinates differ from drawing pixels on high-density screens.
    int windowW = 0, windowH = 0, pixelW = 0, pixelH = 0;
    SDL_GetWindowSize(m_window.get(), &windowW, &windowH);
    SDL_GetRendererOutputSize(m_sdlRenderer.get(), &pixelW, &pixelH);
    // In a window 800 units wide with 1600 output pixels, sx is 2, so a mouse x of 100 becomes
    // pixel 200 before the view maps it to design points. A zero window size falls back to a
    // factor of 1.
    const float sx = windowW > 0 ? float(pixelW) / float(windowW) : 1.0f;
    const float sy = windowH > 0 ? float(pixelH) / float(windowH) : 1.0f;
    return view->pixelToDesign(Vec2(float(x) * sx, float(y) * sy));
}

void SdlBackend::handleEvent(const SDL_Event& event) {
    if (isInput(event)) Director::instance().setNeedsRedraw();
    switch (event.type) {
        case SDL_QUIT: m_quit = true; break;
        case SDL_WINDOWEVENT: handleWindowEvent(event); break;
        case SDL_APP_WILLENTERBACKGROUND: enterBackground(); break;
        case SDL_APP_DIDENTERFOREGROUND: enterForeground(); break;
        case SDL_KEYDOWN: handleKey(event, true); break;
        case SDL_KEYUP: handleKey(event, false); break;
        case SDL_TEXTINPUT:
            if (TextInput::instance().hasFocus()) TextInput::instance().insertText(event.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP: handleMouse(event); break;
        case SDL_MOUSEWHEEL: handleWheel(event); break;
        // The textures may have lost their pixels.
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            m_redrawWhole = true;
            Director::instance().setNeedsRedraw();
            break;
        default: break;
    }
}

// Input may change the picture in ways no node hears of; it is rare enough
// to draw after each. A mouse only passing over the window is not input.
bool SdlBackend::isInput(const SDL_Event& event) const {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: return true;
        case SDL_MOUSEMOTION: return m_touching;
        default: return false;
    }
}

void SdlBackend::handleWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateFrameSize();
            m_redrawWhole = true;
            Director::instance().setNeedsRedraw();
            break;
        // What the window showed was covered or lost: it is shown again.
        case SDL_WINDOWEVENT_EXPOSED:
            m_presentAgain = true;
            Director::instance().setNeedsRedraw();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: TextInput::instance().dismiss(); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: enterBackground(); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            enterForeground();
            m_presentAgain = true;
            Director::instance().setNeedsRedraw();
            break;
        default: break;
    }
}

void SdlBackend::handleKey(const SDL_Event& event, bool pressed) {
    const SDL_Keycode key = event.key.keysym.sym;
    const bool repeat = event.key.repeat != 0;
    switch (key) {
        case SDLK_ESCAPE:
            if (repeat) return;
            if (pressed) dispatcher().keyPressed(KeyCode::Back);
            else dispatcher().keyReleased(KeyCode::Back);
            return;
        case SDLK_BACKSPACE:
            editOrSendKey(pressed, repeat, KeyCode::Back, m_backspaceSent,
                          [](TextInput& text) { text.deleteBackward(); });
            return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            editOrSendKey(pressed, repeat, KeyCode::Enter, m_enterSent, [](TextInput& text) { text.insertReturn(); });
            return;
        case SDLK_TAB: {
            const bool back = (event.key.keysym.mod & KMOD_SHIFT) != 0;
            const FocusDirection direction = back ? FocusDirection::Previous : FocusDirection::Next;
            editOrSendKey(pressed, repeat, back ? KeyCode::BackTab : KeyCode::Tab, m_tabSent,
                          [direction](TextInput& text) { text.moveFocus(direction); });
            return;
        }
        default: return;
    }
}

// Backspace, return and Tab edit while a box has the focus (held down, they
// repeat) and are ordinary keys otherwise.
void SdlBackend::editOrSendKey(bool pressed, bool repeat, KeyCode key, std::optional<KeyCode>& sent,
                               const std::function<void(TextInput&)>& edit) {
    TextInput& text = TextInput::instance();
    if (pressed && text.hasFocus()) {
        edit(text);
    } else if (pressed && !repeat) {
        sent = key;
        dispatcher().keyPressed(key);
    } else if (!pressed && sent) {
        const KeyCode released = *sent;
        sent.reset();
        dispatcher().keyReleased(released);
    }
}

void SdlBackend::handleMouse(const SDL_Event& event) {
    // The right button is no finger: it asks for what a long press asks.
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_RIGHT) {
        if (!m_touching) dispatcher().contextClicked(ContextClick{mouseToDesign(event.button.x, event.button.y)});
        return;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button != SDL_BUTTON_LEFT || m_touching) return;
        const Vec2 point = mouseToDesign(event.button.x, event.button.y);
        m_touch = Touch{1, point, point, point};
        m_touching = true;
        dispatcher().touchBegan(m_touch);
        return;
    }
    if (!m_touching) return;
    if (event.type == SDL_MOUSEMOTION) {
        m_touch.previousLocation = m_touch.location;
        m_touch.location = mouseToDesign(event.motion.x, event.motion.y);
        dispatcher().touchMoved(m_touch);
        return;
    }
    if (event.button.button != SDL_BUTTON_LEFT) return;
    m_touch.previousLocation = m_touch.location;
    m_touch.location = mouseToDesign(event.button.x, event.button.y);
    m_touching = false;
    dispatcher().touchEnded(m_touch);
}

// The notches as the system gives them: a desktop set to natural scrolling
// has already turned them round.
void SdlBackend::handleWheel(const SDL_Event& event) {
    const Vec2 point = mouseToDesign(event.wheel.mouseX, event.wheel.mouseY);
    dispatcher().wheelTurned(Wheel{point, Vec2(event.wheel.preciseX, event.wheel.preciseY)});
}

// Closes an open touch with a cancel, since its release may not arrive once the window is out of
// sight.
void SdlBackend::cancelTouch() {
    if (!m_touching) return;
    m_touching = false;
    dispatcher().touchCancelled(m_touch);
}

// Runs after the events, so a tap that moved the focus takes effect in the same frame. SDL is
// called only when its state differs from the wanted one.
void SdlBackend::followTextFocus() {
    const bool wanted = TextInput::instance().hasFocus();
    if (wanted == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (wanted) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void SdlBackend::enterBackground() {
    if (m_inBackground || !m_application) return;
    m_inBackground = true;
    cancelTouch();
    TextInput::instance().dismiss();  // a hidden application keeps no keyboard
    m_application->applicationDidEnterBackground();
}

void SdlBackend::enterForeground() {
    // The shown event of a newly opened window also leads here and is ignored, because no
    // background call came before it.
    if (!m_inBackground || !m_application) return;
    m_inBackground = false;
    m_application->applicationWillEnterForeground();
}

}  // namespace engine
