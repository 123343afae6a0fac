#pragma once
// What nodes draw with. Positions are world design points (y up); a renderer
// maps them to its pixels. Colours carry the node's displayed opacity in alpha.

#include <optional>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

class Texture;

// Corners of a quad in world points and the matching texture pixels.
struct Quad {
    Vec2 bottomLeft, bottomRight, topLeft, topRight;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // `source` is in texture pixels with y down, as images are stored.
    virtual void drawTexture(const Texture& texture, const Rect& source, const Quad& target, Color4B tint) = 0;
    virtual void drawSolid(const Quad& target, Color4B color) = 0;
    // Clip rectangles nest; each is intersected with the enclosing one.
    virtual void pushClip(const Rect& worldRect) = 0;
    virtual void popClip() = 0;
    // The world rectangle outside which nothing drawn now could show: the
    // target within the clips in force. None when the renderer cannot tell.
    virtual std::optional<Rect> shownArea() const { return std::nullopt; }
};

}  // namespace engine
