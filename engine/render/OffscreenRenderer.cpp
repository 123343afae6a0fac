#include "engine/render/OffscreenRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"

namespace engine {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};

// The director's design resolution on a frame of `pixels`, so a frame of any
// size shows the same layout the window would.
void followDirectorView(View& view) {
    if (const View* director = Director::instance().view())
        view.setDesignResolution(director->designSize(), director->policy());
}

// Stands in when SDL could not make the surface, so callers never hold a dangling renderer.
class DiscardingRenderer : public Renderer {
public:
    void drawTexture(const Texture&, const Rect&, const Quad&, Color4B) override {}
    void drawSolid(const Quad&, Color4B) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
};

}  // namespace

struct OffscreenRenderer::Impl {
    explicit Impl(Size pixels) : view("offscreen", pixels) {
        const int w = std::max(1, int(std::lround(pixels.width)));
        const int h = std::max(1, int(std::lround(pixels.height)));
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
        if (!surface) return;
        // Needs no video subsystem and no display.
        sdlRenderer.reset(SDL_CreateSoftwareRenderer(surface.get()));
        if (!sdlRenderer) return;
        followDirectorView(view);
        renderer = std::make_unique<SdlRenderer>(sdlRenderer.get(), view);
    }

    // Drawing is batched; what is read must have been drawn.
    void flush() const {
        if (sdlRenderer) SDL_RenderFlush(sdlRenderer.get());
    }

    // Declared in the order they depend on each other; destroyed in reverse.
    View view;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface;
    std::unique_ptr<SDL_Renderer, RendererDeleter> sdlRenderer;
    std::unique_ptr<SdlRenderer> renderer;
    DiscardingRenderer discarding;
};

OffscreenRenderer::OffscreenRenderer(Size pixels) : m_impl(std::make_unique<Impl>(pixels)) {}

OffscreenRenderer::~OffscreenRenderer() = default;

bool OffscreenRenderer::isValid() const { return m_impl->renderer != nullptr; }

void OffscreenRenderer::drawDirectorFrame() {
    if (!isValid()) return;
    Director& director = Director::instance();
    followDirectorView(m_impl->view);
    m_impl->renderer->beginFrame(director.clearColor());
    director.drawScene(*m_impl->renderer);
    m_impl->renderer->endFrame();
}

bool OffscreenRenderer::savePng(const std::string& path) const {
    if (!isValid()) return false;
    m_impl->flush();
    return IMG_SavePNG(m_impl->surface.get(), path.c_str()) == 0;
}

Color4B OffscreenRenderer::pixelAt(int x, int y) const {
    SDL_Surface* surface = m_impl->surface.get();
    if (!isValid() || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return Color4B(0, 0, 0, 0);
    m_impl->flush();
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    Uint32 pixel = 0;
    SDL_memcpy(&pixel, row + static_cast<size_t>(x) * 4, sizeof pixel);
    Color4B color;
    SDL_GetRGBA(pixel, surface->format, &color.r, &color.g, &color.b, &color.a);
    return color;
}

Renderer& OffscreenRenderer::renderer() {
    if (!m_impl->renderer) return m_impl->discarding;
    return *m_impl->renderer;
}

}  // namespace engine
