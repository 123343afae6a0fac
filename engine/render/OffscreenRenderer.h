#pragma once
// Draws frames into memory with SDL's software renderer: no display needed.

#include <memory>
#include <string>
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

class Renderer;

class OffscreenRenderer {
public:
    explicit OffscreenRenderer(Size pixels);
    ~OffscreenRenderer();

    bool isValid() const;
    // Clears with the director's clear colour and draws the running scene.
    void drawDirectorFrame();
    bool savePng(const std::string& path) const;
    bool renderDirectorFrame(const std::string& path) { drawDirectorFrame(); return savePng(path); }
    // Pixel of the last frame, (0, 0) the top left.
    Color4B pixelAt(int x, int y) const;
    Renderer& renderer();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
