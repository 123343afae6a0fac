/*
 * Draws one sprite frame stretched over the node's content box. The factories lead to
 * createWithSpriteFrame(), and init() refuses a null frame, so a failed lookup can be passed along
 * unchecked.
 */
#include "engine/nodes/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

Sprite* Sprite::create(const std::string& fileName) {
    return createWithTexture(TextureCache::instance().addImage(fileName));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::instance().spriteFrameByName(frameName);
    if (!frame) logWarningOnce("sprite-frame:" + frameName, "no sprite frame named " + frameName);
    return createWithSpriteFrame(frame);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) { return Factory::make<Sprite>(frame); }

Sprite* Sprite::createWithTexture(Texture* texture, Rect rect) {
    // Checked here because a frame is about to be built from the texture.
    if (!texture) return nullptr;
    return createWithSpriteFrame(SpriteFrame::create(texture, rect));
}

bool Sprite::init(SpriteFrame* frame) {
    if (!frame) return false;
    // Pictures are placed by their centre, the way every screen positions them.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setSpriteFrame(frame);
    return true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Setting the frame already shown leaves a content size changed by hand alone; a different
    // frame resets it to its own size.
    if (frame == m_frame.get()) return;
    m_frame = frame;
    setContentSize(frame->size());
    lookChanged();
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (!m_frame || displayedOpacity == 0) return;
    const Size s = contentSize();
    // The corners come from the content size, not the frame's, so resizing the node scales the
    // picture.
    const Quad quad{world.apply({0, 0}), world.apply({s.width, 0}), world.apply({0, s.height}),
                    world.apply({s.width, s.height})};
    renderer.drawTexture(*m_frame->texture(), m_frame->rect(), quad, Color4B(color(), displayedOpacity));
}

}  // namespace engine
