/*
 * Keeps a map from "this part of this picture, at this size and tint" to an SDL texture that
 * already looks that way. A lookup either stamps the found copy with the current frame number or
 * builds it on the CPU: stretch or blit, tint, then upload. The frame counter moves on in
 * nextFrame, which also drops copies by age or because their picture has gone.
 */
#include "engine/render/PreparedCopies.h"

#include <functional>

#include "engine/render/PictureUpload.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// A copy not shown for this many drawn frames is dropped: a picture that
// scrolled away, or the sizes and colours an animation passed through.
constexpr unsigned long kFramesKeptUnshown = 120;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The same product SDL's own colour modulation takes.
void multiply(SDL_Surface& surface, Color3B tint) {
    // Alpha is left alone, and the byte indices hold only for RGBA32 surfaces. The division rounds
    // down: 200 under a tint of 128 gives 25600 / 255 = 100.
    if (tint == Color3B::white()) return;
    for (int y = 0; y < surface.h; ++y) {
        uint8_t* pixel = static_cast<uint8_t*>(surface.pixels) + static_cast<size_t>(y) * surface.pitch;
        for (int x = 0; x < surface.w; ++x, pixel += 4) {
            pixel[0] = static_cast<uint8_t>(pixel[0] * tint.r / 255);
            pixel[1] = static_cast<uint8_t>(pixel[1] * tint.g / 255);
            pixel[2] = static_cast<uint8_t>(pixel[2] * tint.b / 255);
        }
    }
}

}  // namespace

size_t PreparedCopies::KeyHash::operator()(const Key& k) const {
    size_t hash = std::hash<uint64_t>()(k.id);
    for (int part : {k.x, k.y, k.w, k.h, k.width, k.height, (k.tint.r << 16) | (k.tint.g << 8) | k.tint.b})
        hash = hash * 1000003u ^ std::hash<int>()(part);
    return hash;
}

SDL_Texture* PreparedCopies::prepared(const Texture& texture, const SDL_Rect& source, int width, int height,
                                      Color3B tint) {
    // Every value that changes the resulting pixels is in the key, so an animated size or tint
    // makes a new copy at each step.
    const Key key{texture.id(), source.x, source.y, source.w, source.h, width, height, tint};
    auto found = m_copies.find(key);
    if (found == m_copies.end()) return make(key, texture);
    found->second.lastShown = m_frame;
    return found->second.texture.get();
}

SDL_Texture* PreparedCopies::make(const Key& key, const Texture& texture) {
    if (key.width <= 0 || key.height <= 0) return nullptr;
    auto* pixels = const_cast<uint8_t*>(texture.pixels().data());  // only read
    // This surface borrows the texture's pixels without copying them; it is freed on return, while
    // the texture is still there.
    SurfacePtr original(SDL_CreateRGBSurfaceWithFormatFrom(pixels, texture.width(), texture.height(), 32,
                                                           texture.width() * 4, SDL_PIXELFORMAT_RGBA32));
    SurfacePtr shown(SDL_CreateRGBSurfaceWithFormat(0, key.width, key.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!original || !shown) return nullptr;
    const SDL_Rect source{key.x, key.y, key.w, key.h};
    const bool scaled = key.width != key.w || key.height != key.h;
    if (scaled) {
        if (SDL_SoftStretchLinear(original.get(), &source, shown.get(), nullptr) != 0) return nullptr;
    } else {
        SDL_Rect from = source;
        // Surfaces with alpha blend by default, which would darken half-transparent colours
        // against the empty target; the texels must arrive unchanged.
        SDL_SetSurfaceBlendMode(original.get(), SDL_BLENDMODE_NONE);
        if (SDL_BlitSurface(original.get(), &from, shown.get(), nullptr) != 0) return nullptr;
    }
    multiply(*shown, key.tint);
    std::unique_ptr<SDL_Texture, TextureDeleter> copy(createPictureTexture(
        m_renderer, m_format, key.width, key.height, static_cast<const uint8_t*>(shown->pixels), shown->pitch));
    if (!copy) return nullptr;
    SDL_SetTextureBlendMode(copy.get(), SDL_BLENDMODE_BLEND);
    SDL_Texture* result = copy.get();
    // Failures return before this point and leave no entry, so the next request tries again. The
    // map owns the texture; the returned pointer holds until nextFrame drops the copy.
    m_copies[key] = Copy{std::move(copy), texture.lifetime(), m_frame};
    return result;
}

void PreparedCopies::nextFrame() {
    ++m_frame;
    for (auto it = m_copies.begin(); it != m_copies.end();) {
        // A copy last shown in frame 10 survives frame 130 and goes in frame 131, when the
        // difference reaches 121.
        const bool stale = it->second.lifetime.expired() || m_frame - it->second.lastShown > kFramesKeptUnshown;
        it = stale ? m_copies.erase(it) : std::next(it);
    }
}

}  // namespace engine
