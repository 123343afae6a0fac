/*
 * Fits a design area into a window with one uniform scale and converts points between the two. The
 * constructor and both setters finish in update(), which derives the scale and viewport that the
 * conversions read.
 */
#include "engine/scene/View.h"

#include <algorithm>

namespace engine {

View::View(std::string title, Size frameSize)
    : m_title(std::move(title)), m_frameSize(frameSize), m_designSize(frameSize) {
    update();
}

void View::setFrameSize(Size pixels) {
    m_frameSize = pixels;
    update();
}

void View::setDesignResolution(Size size, ResolutionPolicy policy) {
    m_designSize = size;
    m_policy = policy;
    update();
}

void View::update() {
    // An empty or negative design size keeps the last scale and viewport instead of dividing by
    // zero.
    if (m_designSize.width <= 0 || m_designSize.height <= 0) return;
    float sx = m_frameSize.width / m_designSize.width;
    float sy = m_frameSize.height / m_designSize.height;
    // A 640x1136 design in a 1280x1136 window gives ratios 2 and 1: ShowAll takes 1 and leaves
    // 320-pixel side bars, NoBorder takes 2 and starts at y = -568.
    float s = m_policy == ResolutionPolicy::NoBorder ? std::max(sx, sy) : std::min(sx, sy);
    m_scaleX = m_scaleY = s;
    float w = m_designSize.width * s, h = m_designSize.height * s;
    m_viewport = Rect((m_frameSize.width - w) / 2, (m_frameSize.height - h) / 2, w, h);
}

Size View::visibleSize() const {
    if (m_policy == ResolutionPolicy::ShowAll) return m_designSize;
    return Size(std::min(m_designSize.width, m_frameSize.width / m_scaleX),
                std::min(m_designSize.height, m_frameSize.height / m_scaleY));
}

Vec2 View::visibleOrigin() const {
    Size visible = visibleSize();
    return Vec2((m_designSize.width - visible.width) / 2, (m_designSize.height - visible.height) / 2);
}

// Pixel y runs down, so the viewport's bottom edge is design y 0.
Vec2 View::pixelToDesign(Vec2 pixel) const {
    return Vec2((pixel.x - m_viewport.origin.x) / m_scaleX,
                (m_viewport.origin.y + m_viewport.size.height - pixel.y) / m_scaleY);
}

Vec2 View::designToPixel(Vec2 point) const {
    return Vec2(m_viewport.origin.x + point.x * m_scaleX,
                m_viewport.origin.y + m_viewport.size.height - point.y * m_scaleY);
}

}  // namespace engine
