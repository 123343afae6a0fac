#include "engine/render/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/PictureUpload.h"
#include "engine/render/PreparedCopies.h"
#include "engine/render/Texture.h"
#include "engine/scene/View.h"

namespace engine {

void SdlRenderer::TextureDeleter::operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const View& view, uint32_t targetFormat)
    : m_renderer(renderer), m_view(&view), m_pictureFormat(SDL_PIXELFORMAT_RGBA32) {
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_GetRendererOutputSize(m_renderer, &m_output.w, &m_output.h);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        m_pictureFormat = pictureFormatFor(targetFormat ? targetFormat : uint32_t(SDL_PIXELFORMAT_RGBA32));
        m_preparedCopies = std::make_unique<PreparedCopies>(m_renderer, m_pictureFormat);
    }
}

SdlRenderer::~SdlRenderer() = default;

size_t SdlRenderer::preparedCopyCount() const { return m_preparedCopies ? m_preparedCopies->size() : 0; }

void SdlRenderer::beginFrame(Color4B clear) {
    purgeExpired();
    m_clips.clear();
    SDL_GetRendererOutputSize(m_renderer, &m_output.w, &m_output.h);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(m_renderer);
}

SdlRenderer::PixelArea SdlRenderer::beginFrame(Color4B clear, const Rect& worldArea) {
    purgeExpired();
    m_clips.clear();
    SDL_GetRendererOutputSize(m_renderer, &m_output.w, &m_output.h);
    const PixelArea area = overlap(toPixels(worldArea), m_output);
    m_clips.push_back(area);
    applyClip();
    if (area.empty()) return area;
    // SDL_RenderClear would ignore the clip; the part is overwritten instead.
    const SDL_Rect rect{area.x, area.y, area.w, area.h};
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderFillRect(m_renderer, &rect);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    return area;
}

void SdlRenderer::endFrame() {
    // A clip left open by a faulty node must not leak into the next frame.
    if (!m_clips.empty()) {
        m_clips.clear();
        SDL_RenderSetClipRect(m_renderer, nullptr);
    }
    SDL_RenderFlush(m_renderer);
}

void SdlRenderer::purgeExpired() {
    if (m_preparedCopies) m_preparedCopies->nextFrame();
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        if (it->second.lifetime.expired())
            it = m_uploads.erase(it);
        else
            ++it;
    }
}

SDL_Texture* SdlRenderer::uploaded(const Texture& texture) {
    auto found = m_uploads.find(texture.id());
    if (found != m_uploads.end()) return found->second.texture.get();
    std::unique_ptr<SDL_Texture, TextureDeleter> sdlTexture(createPictureTexture(
        m_renderer, m_pictureFormat, texture.width(), texture.height(), texture.pixels().data(), texture.width() * 4));
    if (!sdlTexture) return nullptr;
    SDL_SetTextureBlendMode(sdlTexture.get(), SDL_BLENDMODE_BLEND);
    // Text and pictures are scaled by the view; smooth them.
    SDL_SetTextureScaleMode(sdlTexture.get(), SDL_ScaleModeLinear);
    SDL_Texture* result = sdlTexture.get();
    m_uploads.emplace(texture.id(), Upload{std::move(sdlTexture), texture.lifetime()});
    return result;
}

void SdlRenderer::drawTexture(const Texture& texture, const Rect& source, const Quad& target, Color4B tint) {
    if (tint.a == 0 || clippedAway() || texture.width() <= 0 || texture.height() <= 0) return;
    const float w = float(texture.width()), h = float(texture.height());
    const Rect uv(source.minX() / w, source.minY() / h, source.size.width / w, source.size.height / h);
    drawQuad(&texture, uv, target, tint);
}

void SdlRenderer::drawSolid(const Quad& target, Color4B color) {
    if (color.a == 0 || clippedAway()) return;
    drawQuad(nullptr, Rect(), target, color);
}

void SdlRenderer::drawQuad(const Texture* texture, const Rect& uv, const Quad& target, Color4B color) {
    const SDL_Color c{color.r, color.g, color.b, color.a};
    auto vertex = [&](Vec2 point, float u, float v) {
        const Vec2 pixel = m_view->designToPixel(point);
        return SDL_Vertex{SDL_FPoint{pixel.x, pixel.y}, c, SDL_FPoint{u, v}};
    };
    // Texture rows run top to bottom, so the top corners take the smaller v.
    const SDL_Vertex vertices[4] = {
        vertex(target.topLeft, uv.minX(), uv.minY()),
        vertex(target.topRight, uv.maxX(), uv.minY()),
        vertex(target.bottomLeft, uv.minX(), uv.maxY()),
        vertex(target.bottomRight, uv.maxX(), uv.maxY()),
    };
    // Uploaded only once it is known to show: a caption far down a list may never be.
    if (outsideVisibleArea(vertices)) return;
    SDL_Texture* sdlTexture = texture ? uploaded(*texture) : nullptr;
    if (texture && !sdlTexture) return;
    if (sdlTexture && isUpright(vertices)) {
        copyUpright(sdlTexture, *texture, vertices);
        return;
    }
    const int indices[6] = {0, 1, 2, 1, 3, 2};
    SDL_RenderGeometry(m_renderer, sdlTexture, vertices, 4, indices, 6);
}

bool SdlRenderer::outsideVisibleArea(const SDL_Vertex (&vertices)[4]) const {
    // Long lists lie mostly off screen; skipping them is far cheaper than
    // letting the rasteriser clip every triangle.
    float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
    for (const SDL_Vertex& v : vertices) {
        x0 = std::min(x0, v.position.x); x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y); y1 = std::max(y1, v.position.y);
    }
    return outsideVisibleArea(x0, y0, x1, y1);
}

bool SdlRenderer::outsideVisibleArea(float x0, float y0, float x1, float y1) const {
    const PixelArea& area = visibleArea();
    return area.empty() || x1 <= float(area.x) || y1 <= float(area.y) || x0 >= float(area.x + area.w) ||
           y0 >= float(area.y + area.h);
}

std::optional<Rect> SdlRenderer::shownArea() const {
    const PixelArea& area = visibleArea();
    const Vec2 a = m_view->pixelToDesign(Vec2(float(area.x), float(area.y)));
    const Vec2 b = m_view->pixelToDesign(Vec2(float(area.x + area.w), float(area.y + area.h)));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}


// Neither turned nor mirrored: the top-left corner above and left of the
// bottom-right one.
bool SdlRenderer::isUpright(const SDL_Vertex (&v)[4]) {
    return v[0].position.y == v[1].position.y && v[2].position.y == v[3].position.y &&
           v[0].position.x == v[2].position.x && v[1].position.x == v[3].position.x &&
           v[0].position.x < v[1].position.x && v[0].position.y < v[2].position.y;
}

// SDL's software renderer turns such a quad into a blit of its own making,
// which reads outside the texture (garbage, or a crash) when the quad reaches
// far past the target, as a long text in a scroll view does. It is cut to
// the visible area here, its texture rectangle with it, and copied.
void SdlRenderer::copyUpright(SDL_Texture* texture, const Texture& picture, const SDL_Vertex (&v)[4]) {
    const PixelArea& area = visibleArea();
    const SDL_FPoint topLeft = v[0].position, bottomRight = v[3].position;
    // Whole pixels, each edge rounded on its own: neighbours such as the
    // slices of a nine-slice picture share an edge and must meet there
    // without a gap or an overlap, at any scale of the view.
    const float left = std::round(topLeft.x), right = std::round(bottomRight.x);
    const float top = std::round(topLeft.y), bottom = std::round(bottomRight.y);
    const float x0 = std::max(left, float(area.x)), x1 = std::min(right, float(area.x + area.w));
    const float y0 = std::max(top, float(area.y)), y1 = std::min(bottom, float(area.y + area.h));
    if (x0 >= x1 || y0 >= y1) return;
    int textureWidth = 0, textureHeight = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight);
    // Texels follow the rounded quad, so a picture placed between pixels and
    // not cut is copied whole, one texel a pixel, never from past its edge
    // (which SDL would answer by scaling).
    const auto texel = [&](float p, float from, float to, float uFrom, float uTo, int size) {
        return int(std::lround((uFrom + (p - from) / (to - from) * (uTo - uFrom)) * float(size)));
    };
    const int u0 = texel(x0, left, right, v[0].tex_coord.x, v[3].tex_coord.x, textureWidth);
    const int u1 = texel(x1, left, right, v[0].tex_coord.x, v[3].tex_coord.x, textureWidth);
    const int t0 = texel(y0, top, bottom, v[0].tex_coord.y, v[3].tex_coord.y, textureHeight);
    const int t1 = texel(y1, top, bottom, v[0].tex_coord.y, v[3].tex_coord.y, textureHeight);
    SDL_Rect source{u0, t0, std::max(1, u1 - u0), std::max(1, t1 - t0)};
    const SDL_FRect target{x0, y0, x1 - x0, y1 - y0};
    const SDL_Color& c = v[0].color;
    Color3B tint{c.r, c.g, c.b};
    const int width = int(x1 - x0), height = int(y1 - y0);
    if (m_preparedCopies && (width != source.w || height != source.h || tint != Color3B::white())) {
        if (SDL_Texture* copy = m_preparedCopies->prepared(picture, source, width, height, tint)) {
            texture = copy;
            source = SDL_Rect{0, 0, width, height};
            tint = Color3B::white();  // in the copy already
        }
    }
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    // Blending an opaque picture gives what a copy gives, many times slower.
    const bool copied = picture.isOpaque() && c.a == 255;
    SDL_SetTextureBlendMode(texture, copied ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopyF(m_renderer, texture, &source, &target);
    // Turned quads carry their tint in the vertices alone, and blend.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    if (copied) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

SdlRenderer::PixelArea SdlRenderer::overlap(const PixelArea& a, const PixelArea& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return PixelArea{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SdlRenderer::PixelArea SdlRenderer::toPixels(const Rect& worldRect) const {
    const Vec2 a = m_view->designToPixel({worldRect.minX(), worldRect.maxY()});
    const Vec2 b = m_view->designToPixel({worldRect.maxX(), worldRect.minY()});
    const int x0 = int(std::lround(std::min(a.x, b.x))), x1 = int(std::lround(std::max(a.x, b.x)));
    const int y0 = int(std::lround(std::min(a.y, b.y))), y1 = int(std::lround(std::max(a.y, b.y)));
    return PixelArea{x0, y0, x1 - x0, y1 - y0};
}

void SdlRenderer::pushClip(const Rect& worldRect) {
    const PixelArea clip = toPixels(worldRect);
    m_clips.push_back(m_clips.empty() ? clip : overlap(clip, m_clips.back()));
    applyClip();
}

void SdlRenderer::popClip() {
    if (m_clips.empty()) return;
    m_clips.pop_back();
    applyClip();
}

void SdlRenderer::applyClip() {
    // An empty clip is not handed to SDL, which may read it as "no clip";
    // drawing is skipped instead.
    if (m_clips.empty()) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    const PixelArea& clip = m_clips.back();
    if (clip.empty()) return;
    const SDL_Rect rect{clip.x, clip.y, clip.w, clip.h};
    SDL_RenderSetClipRect(m_renderer, &rect);
}

}  // namespace engine
