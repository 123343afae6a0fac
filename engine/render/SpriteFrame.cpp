/*
 * Stores a texture with the rectangle of it to show, and keeps such frames in a map by name for
 * the whole process.
 */
#include "engine/render/SpriteFrame.h"

namespace engine {

bool SpriteFrame::init(Texture* texture, Rect rect) {
    if (!texture) return false;
    // One side of zero or less is enough: a 0 x 32 rect on a 256 x 128 texture becomes (0, 0, 256,
    // 128).
    const bool wholeTexture = rect.size.width <= 0 || rect.size.height <= 0;
    m_texture = texture;
    m_rect = wholeTexture ? Rect(Vec2(), texture->size()) : rect;
    return true;
}

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // A name already in use gets the new frame.
    m_frames[name] = frame;
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
    auto found = m_frames.find(name);
    return found == m_frames.end() ? nullptr : found->second.get();
}

void SpriteFrameCache::removeSpriteFrame(const std::string& name) { m_frames.erase(name); }

void SpriteFrameCache::removeAll() { m_frames.clear(); }

}  // namespace engine
