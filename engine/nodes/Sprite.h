#pragma once
// A picture on the screen. Its content size is the size of its frame.

#include <string>
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
public:
    // Null when the picture cannot be found or decoded.
    static Sprite* create(const std::string& fileName);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture, Rect rect = Rect());

    SpriteFrame* spriteFrame() const { return m_frame.get(); }
    void setSpriteFrame(SpriteFrame* frame);
    Texture* texture() const { return m_frame ? m_frame->texture() : nullptr; }

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

protected:
    friend struct Factory;
    Sprite() = default;
    using Node::init;
    bool init(SpriteFrame* frame);

private:
    RefPtr<SpriteFrame> m_frame;
};

}  // namespace engine
