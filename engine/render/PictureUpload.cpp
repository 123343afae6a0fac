/*
 * Picks a 32-bit format with alpha for a given blit target and builds static textures in it,
 * reordering the colour bytes on the CPU when needed.
 */
#include "engine/render/PictureUpload.h"

#include <vector>

namespace engine {

uint32_t pictureFormatFor(uint32_t targetFormat) {
    switch (targetFormat) {
        // RGB888 keeps its colours where ARGB8888 does and leaves the top byte unused; BGR888 and
        // ABGR8888 pair up likewise.
        case SDL_PIXELFORMAT_RGB888:
        case SDL_PIXELFORMAT_ARGB8888: return SDL_PIXELFORMAT_ARGB8888;
        case SDL_PIXELFORMAT_BGR888:
        case SDL_PIXELFORMAT_ABGR8888: return SDL_PIXELFORMAT_ABGR8888;
        case SDL_PIXELFORMAT_RGBA8888: return SDL_PIXELFORMAT_RGBA8888;
        case SDL_PIXELFORMAT_BGRA8888: return SDL_PIXELFORMAT_BGRA8888;
        default: return SDL_PIXELFORMAT_RGBA32;
    }
}

SDL_Texture* createPictureTexture(SDL_Renderer* renderer, uint32_t format, int width, int height,
                                  const uint8_t* rgba, int pitch) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return nullptr;
    // The pixels already lie in this order, so the caller's rows upload directly with their own
    // pitch.
    if (format == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(texture, nullptr, rgba, pitch);
        return texture;
    }
    std::vector<uint8_t> converted(static_cast<size_t>(width) * height * 4);
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, rgba, pitch, format, converted.data(), width * 4);
    SDL_UpdateTexture(texture, nullptr, converted.data(), width * 4);
    return texture;
}

}  // namespace engine
