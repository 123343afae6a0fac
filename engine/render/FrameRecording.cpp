/*
 * Keeps drawing calls as a list of steps that can be replayed or compared with another frame's
 * list. Visible quads go through add(), which cuts their bounds to the innermost clip; clip
 * changes become steps too, so replay() nests them in the same order. replay() follows the texture
 * pointers, while changedArea() needs only ids, geometry and colours, so the older list can
 * outlive its textures.
 */
#include "engine/render/FrameRecording.h"

#include <algorithm>

#include "engine/render/Texture.h"

namespace engine {
namespace {

// A turned quad has no fixed lowest or leftmost corner, so all four are searched.
Rect boundsOf(const Quad& quad) {
    const float x0 = std::min({quad.bottomLeft.x, quad.bottomRight.x, quad.topLeft.x, quad.topRight.x});
    const float x1 = std::max({quad.bottomLeft.x, quad.bottomRight.x, quad.topLeft.x, quad.topRight.x});
    const float y0 = std::min({quad.bottomLeft.y, quad.bottomRight.y, quad.topLeft.y, quad.topRight.y});
    const float y1 = std::max({quad.bottomLeft.y, quad.bottomRight.y, quad.topLeft.y, quad.topRight.y});
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool isEmpty(const Rect& rect) { return rect.size.width <= 0 || rect.size.height <= 0; }

bool sameQuad(const Quad& a, const Quad& b) {
    return a.bottomLeft == b.bottomLeft && a.bottomRight == b.bottomRight && a.topLeft == b.topLeft &&
           a.topRight == b.topRight;
}

}  // namespace

// The texture pointer is left out because it may be stale in an older recording; the id stands in
// for it. Bounds count as well, so the same quad under a different clip is a different step.
bool FrameRecording::Step::operator==(const Step& other) const {
    return kind == other.kind && textureId == other.textureId && source == other.source &&
           sameQuad(quad, other.quad) && color == other.color && bounds == other.bounds;
}

FrameRecording::FrameRecording(const Rect& window) { m_clips.push_back(window); }

void FrameRecording::add(Kind kind, const Texture* texture, const Rect& source, const Quad& quad, Color4B color) {
    const Rect bounds = boundsOf(quad).intersection(clip());
    if (isEmpty(bounds)) return;  // shows nothing, here or in any renderer
    m_steps.push_back(Step{kind, texture, texture ? texture->id() : 0, source, quad, color, bounds});
}

void FrameRecording::drawTexture(const Texture& texture, const Rect& source, const Quad& target, Color4B tint) {
    if (tint.a == 0) return;
    add(Kind::Texture, &texture, source, target, tint);
}

void FrameRecording::drawSolid(const Quad& target, Color4B color) {
    if (color.a == 0) return;
    add(Kind::Solid, nullptr, Rect(), target, color);
}

void FrameRecording::pushClip(const Rect& worldRect) {
    // Each clip is narrowed by the one around it, so the last entry alone is the area in force. An
    // empty result is still pushed, to keep pushes and pops paired.
    m_clips.push_back(worldRect.intersection(clip()));
    m_steps.push_back(Step{Kind::PushClip, nullptr, 0, Rect(), Quad{}, Color4B(), m_clips.back()});
}

void FrameRecording::popClip() {
    // The first entry is the window, which clip() relies on; a pop without a push is ignored and
    // not recorded.
    if (m_clips.size() <= 1) return;
    m_clips.pop_back();
    m_steps.push_back(Step{Kind::PopClip, nullptr, 0, Rect(), Quad{}, Color4B(), Rect()});
}

void FrameRecording::replay(Renderer& renderer) const {
    for (const Step& step : m_steps) {
        switch (step.kind) {
            case Kind::Texture: renderer.drawTexture(*step.texture, step.source, step.quad, step.color); break;
            case Kind::Solid: renderer.drawSolid(step.quad, step.color); break;
            case Kind::PushClip: renderer.pushClip(step.bounds); break;
            case Kind::PopClip: renderer.popClip(); break;
        }
    }
}

// What both frames start and end with is the same picture there; what lies
// between differs, and wherever it paints (in either frame) must be drawn again.
Rect FrameRecording::changedArea(const FrameRecording& before, const FrameRecording& after) {
    const std::vector<Step>& a = before.m_steps;
    const std::vector<Step>& b = after.m_steps;
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    // The limit of size minus head keeps a step from being counted in both runs. For X Y against X
    // Y Y the head is 2 and the tail 0, leaving the second Y as the change.
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    Rect changed;
    for (size_t i = head; i < a.size() - tail; ++i) changed = changed.merged(a[i].bounds);
    for (size_t i = head; i < b.size() - tail; ++i) changed = changed.merged(b[i].bounds);
    // One rectangle covers all differences, so changes in two far corners also take in what lies
    // between them.
    return changed;
}

}  // namespace engine
