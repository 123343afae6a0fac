#pragma once
// A rectangle of a texture that sprites show, and the cache of named frames.

#include <string>
#include <unordered_map>
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    // `rect` in texture pixels, y down; an empty rect means the whole texture.
    static SpriteFrame* create(Texture* texture, Rect rect = Rect()) { return Factory::make<SpriteFrame>(texture, rect); }

    Texture* texture() const { return m_texture.get(); }
    const Rect& rect() const { return m_rect; }
    Size size() const { return m_rect.size; }

protected:
    friend struct Factory;
    SpriteFrame() = default;
    bool init(Texture* texture, Rect rect);

private:
    RefPtr<Texture> m_texture;
    Rect m_rect;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* spriteFrameByName(const std::string& name) const;
    void removeSpriteFrame(const std::string& name);
    void removeAll();

private:
    SpriteFrameCache() = default;
    std::unordered_map<std::string, RefPtr<SpriteFrame>> m_frames;
};

}  // namespace engine
