#pragma once
// A nine-slice picture: corners keep their size, edges stretch one way and the
// centre both ways, so one small picture makes panels and bars of any size.

#include <string>
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace engine {

class Scale9Sprite : public Node {
public:
    // Null when the picture cannot be found. Cap insets default to the middle third.
    static Scale9Sprite* create(const std::string& fileName);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);

    // The size it is drawn at; the same as its content size.
    void setPreferredSize(Size size) { setContentSize(size); }
    Size preferredSize() const { return contentSize(); }
    // Centre rectangle in frame pixels (y down); an empty rect means the middle third.
    void setCapInsets(Rect insets);
    Rect capInsets() const;
    SpriteFrame* spriteFrame() const { return m_frame.get(); }

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

protected:
    friend struct Factory;
    Scale9Sprite() = default;
    using Node::init;
    bool init(SpriteFrame* frame);

private:
    RefPtr<SpriteFrame> m_frame;
    Rect m_capInsets;
};

}  // namespace engine
