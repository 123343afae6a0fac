#pragma once
// Pictures (RGBA, 8 bits a channel, top row first) made into SDL textures in
// the pixel format a target is blitted fastest from. SDL's software blitters
// take a fast path only between formats with the same order of colours; any
// other pair goes pixel by pixel through a general one.

#include <SDL.h>

#include <cstdint>

namespace engine {

// The format with an alpha channel whose colours lie as the target's do.
uint32_t pictureFormatFor(uint32_t targetFormat);

// A static texture of `format` holding the pixels; null when SDL refuses.
SDL_Texture* createPictureTexture(SDL_Renderer* renderer, uint32_t format, int width, int height,
                                  const uint8_t* rgba, int pitch);

}  // namespace engine
