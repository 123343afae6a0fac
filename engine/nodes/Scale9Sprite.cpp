#include "engine/nodes/Scale9Sprite.h"

#include <array>

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {
namespace {

// Where the three columns (or rows) of a slice start and end: four edges.
using Edges = std::array<float, 4>;

// The edges in the frame, from its length and the two fixed borders.
Edges sourceEdges(float origin, float length, float first, float last) {
    return {origin, origin + first, origin + length - last, origin + length};
}

// The edges on screen. Borders keep their size unless together they do not
// fit; then both shrink by the same factor and the middle vanishes.
Edges targetEdges(float length, float first, float last) {
    const float borders = first + last;
    if (borders > length && borders > 0) {
        const float shrink = length / borders;
        first *= shrink;
        last *= shrink;
    }
    return {0, first, length - last, length};
}

}  // namespace

Scale9Sprite* Scale9Sprite::create(const std::string& fileName) {
    Texture* texture = TextureCache::instance().addImage(fileName);
    if (!texture) return nullptr;
    return createWithSpriteFrame(SpriteFrame::create(texture));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return Factory::make<Scale9Sprite>(frame);
}

bool Scale9Sprite::init(SpriteFrame* frame) {
    if (!frame) return false;
    m_frame = frame;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(frame->size());
    return true;
}

void Scale9Sprite::setCapInsets(Rect insets) {
    if (insets == m_capInsets) return;
    m_capInsets = insets;
    lookChanged();
}

Rect Scale9Sprite::capInsets() const {
    if (m_capInsets.size.width > 0 && m_capInsets.size.height > 0) return m_capInsets;
    const Size s = m_frame ? m_frame->size() : Size();
    return Rect(s.width / 3, s.height / 3, s.width / 3, s.height / 3);
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (!m_frame || displayedOpacity == 0) return;
    const Rect frame = m_frame->rect();
    const Rect centre = capInsets();
    const float left = centre.minX(), right = frame.size.width - centre.maxX();
    const float top = centre.minY(), bottom = frame.size.height - centre.maxY();

    const Size target = contentSize();
    const Edges srcX = sourceEdges(frame.minX(), frame.size.width, left, right);
    const Edges srcY = sourceEdges(frame.minY(), frame.size.height, top, bottom);  // y down
    const Edges dstX = targetEdges(target.width, left, right);
    const Edges dstY = targetEdges(target.height, bottom, top);  // y up: bottom row first

    const Color4B tint(color(), displayedOpacity);
    for (int row = 0; row < 3; ++row) {
        // Source rows run top to bottom, target rows bottom to top.
        const int sourceRow = 2 - row;
        for (int column = 0; column < 3; ++column) {
            const float x0 = dstX[column], x1 = dstX[column + 1];
            const float y0 = dstY[row], y1 = dstY[row + 1];
            const Rect source(srcX[column], srcY[sourceRow], srcX[column + 1] - srcX[column],
                              srcY[sourceRow + 1] - srcY[sourceRow]);
            if (x1 <= x0 || y1 <= y0 || source.size.width <= 0 || source.size.height <= 0) continue;
            const Quad quad{world.apply({x0, y0}), world.apply({x1, y0}), world.apply({x0, y1}),
                            world.apply({x1, y1})};
            renderer.drawTexture(*m_frame->texture(), source, quad, tint);
        }
    }
}

}  // namespace engine
