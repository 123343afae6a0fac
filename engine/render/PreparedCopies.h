#pragma once
// Pictures prepared once for the way they are shown: scaled to the size and
// tinted with the colour they are drawn at. SDL's software renderer would
// scale them again at every copy of every frame, through temporary surfaces
// it clears each time, and tints pixel by pixel on its slowest path; a
// prepared copy is blitted as it is. A copy is kept while its picture lives
// and is shown that way.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/base/Color.h"

namespace engine {

class Texture;

class PreparedCopies {
public:
    // Copies are made in `format` (see PictureUpload.h).
    PreparedCopies(SDL_Renderer* renderer, uint32_t format) : m_renderer(renderer), m_format(format) {}

    // The texture's `source` texels scaled (smoothly) to width x height
    // pixels and multiplied by `tint`; null when it cannot be made.
    SDL_Texture* prepared(const Texture& texture, const SDL_Rect& source, int width, int height, Color3B tint);
    // Once a frame: copies of pictures that are gone, or not shown for a
    // while, are dropped.
    void nextFrame();
    size_t size() const { return m_copies.size(); }

private:
    struct Key {
        uint64_t id;
        int x, y, w, h, width, height;
        Color3B tint;
        bool operator==(const Key& o) const {
            return id == o.id && x == o.x && y == o.y && w == o.w && h == o.h && width == o.width &&
                   height == o.height && tint == o.tint;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct TextureDeleter {
        void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    };
    struct Copy {
        std::unique_ptr<SDL_Texture, TextureDeleter> texture;
        std::weak_ptr<void> lifetime;
        unsigned long lastShown;
    };

    SDL_Texture* make(const Key& key, const Texture& texture);

    SDL_Renderer* m_renderer;
    uint32_t m_format;
    std::unordered_map<Key, Copy, KeyHash> m_copies;
    unsigned long m_frame = 0;
};

}  // namespace engine
