/*
 * Builds textures from encoded image bytes or from raw RGBA bytes. Encoded bytes are decoded
 * through SDL_image, converted to one four-byte layout and copied without row padding into a plain
 * vector. Both ways in then meet in init, which checks the dimensions against the byte count
 * before it fills any field.
 */
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstring>

namespace engine {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

uint64_t nextTextureId() {
    // Starts at 1 so that 0 can mean "no texture" in renderer caches.
    static std::atomic<uint64_t> counter{1};
    // Relaxed order is enough: the atomic add alone makes ids distinct across threads, and no
    // other data is published through the counter.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

SurfacePtr decode(const std::vector<uint8_t>& encoded) {
    if (encoded.empty()) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(encoded.data(), static_cast<int>(encoded.size()));
    if (!stream) return nullptr;
    // The 1 makes SDL_image close the stream, even when decoding fails.
    SurfacePtr decoded(IMG_Load_RW(stream, 1));
    if (!decoded) return nullptr;
    // One layout everywhere, whatever the file held (palette, RGB, BGRA...).
    return SurfacePtr(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

std::vector<uint8_t> tightlyPacked(const SDL_Surface& surface) {
    // SDL may pad rows, while init accepts exactly width * height * 4 bytes. For a 3 x 2 surface
    // with pitch 16, row 1 is read at offset 16 and written at 12, giving 24 bytes.
    const size_t rowBytes = static_cast<size_t>(surface.w) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(surface.h));
    const auto* source = static_cast<const uint8_t*>(surface.pixels);
    for (int row = 0; row < surface.h; ++row)
        std::memcpy(pixels.data() + rowBytes * static_cast<size_t>(row),
                    source + static_cast<size_t>(surface.pitch) * static_cast<size_t>(row), rowBytes);
    return pixels;
}

}  // namespace

Texture* Texture::createFromEncoded(const std::vector<uint8_t>& encoded) {
    SurfacePtr surface = decode(encoded);
    if (!surface) return nullptr;
    if (SDL_MUSTLOCK(surface.get()) && SDL_LockSurface(surface.get()) != 0) return nullptr;
    std::vector<uint8_t> pixels = tightlyPacked(*surface);
    if (SDL_MUSTLOCK(surface.get())) SDL_UnlockSurface(surface.get());
    return createFromPixels(surface->w, surface->h, std::move(pixels));
}

Texture* Texture::createFromPixels(int width, int height, std::vector<uint8_t> rgba) {
    return Factory::make<Texture>(width, height, std::move(rgba));
}

bool Texture::init(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0) return false;
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
    m_width = width;
    m_height = height;
    m_pixels = std::move(rgba);
    m_opaque = true;
    // Alpha is every fourth byte from index 3; the scan stops at the first one below 255.
    for (size_t alpha = 3; alpha < m_pixels.size() && m_opaque; alpha += 4) m_opaque = m_pixels[alpha] == 255;
    m_id = nextTextureId();
    m_lifetime = std::make_shared<char>(0);
    return true;
}

}  // namespace engine
