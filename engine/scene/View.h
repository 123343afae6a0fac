#pragma once
// The window as the application sees it: its size in pixels and the design
// resolution that every screen is laid out in.

#include <string>
#include "engine/base/Geometry.h"

namespace engine {

enum class ResolutionPolicy {
    NoBorder,  // fill the window; what does not fit is cut
    ShowAll,   // show the whole design area; bars where the window is wider or taller
};

class View {
public:
    explicit View(std::string title, Size frameSize = Size(640, 1136));

    const std::string& title() const { return m_title; }
    Size frameSize() const { return m_frameSize; }  // pixels
    void setFrameSize(Size pixels);
    float contentScaleFactor() const { return 1.0f; }

    void setDesignResolution(Size size, ResolutionPolicy policy);
    Size designSize() const { return m_designSize; }
    ResolutionPolicy policy() const { return m_policy; }
    // The part of the design area that is on screen.
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    // Where the design area lies in the window, in pixels (y down).
    Rect viewportInPixels() const { return m_viewport; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }

    // Window pixel (y down) to design point (y up), and back.
    Vec2 pixelToDesign(Vec2 pixel) const;
    Vec2 designToPixel(Vec2 point) const;

private:
    void update();

    std::string m_title;
    Size m_frameSize;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::ShowAll;
    float m_scaleX = 1, m_scaleY = 1;
    Rect m_viewport;
};

}  // namespace engine
