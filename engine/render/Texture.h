#pragma once
// A decoded picture in memory: RGBA, 8 bits a channel, top row first.
// Renderers upload it on first use and keep their copy while it lives.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Texture : public Ref {
public:
    // PNG (or any format SDL2_image reads) from its encoded bytes; null when undecodable.
    static Texture* createFromEncoded(const std::vector<uint8_t>& encoded);
    static Texture* createFromPixels(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Size size() const { return Size(float(m_width), float(m_height)); }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }
    // Every pixel fully covers what lies below: drawn unfaded, it is copied, not blended.
    bool isOpaque() const { return m_opaque; }
    // Unique for the life of the process, so renderer caches never mix two textures up.
    uint64_t id() const { return m_id; }
    // Expires when the texture is destroyed; renderers watch it to free their copy.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

protected:
    friend struct Factory;
    Texture() = default;
    bool init(int width, int height, std::vector<uint8_t> rgba);

private:
    int m_width = 0, m_height = 0;
    std::vector<uint8_t> m_pixels;
    bool m_opaque = false;
    uint64_t m_id = 0;
    std::shared_ptr<void> m_lifetime;
};

}  // namespace engine
