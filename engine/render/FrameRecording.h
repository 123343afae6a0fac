#pragma once
// One frame's drawing written down instead of drawn: what each quad shows,
// where and how, and the clips around it. Two frames written down tell where
// the picture changed, so a window that keeps its last picture draws only
// that part of the new one again. Textures are referred to, not kept: a
// recording is drawn in the frame it was made in, and later only compared.

#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class FrameRecording : public Renderer {
public:
    // `window` is the world rectangle the target shows: what lies wholly
    // outside it is left out, as a renderer would leave it.
    explicit FrameRecording(const Rect& window);

    void drawTexture(const Texture& texture, const Rect& source, const Quad& target, Color4B tint) override;
    void drawSolid(const Quad& target, Color4B color) override;
    void pushClip(const Rect& worldRect) override;
    void popClip() override;
    std::optional<Rect> shownArea() const override { return clip(); }

    // Draws what was written down, in order, into another renderer.
    void replay(Renderer& renderer) const;
    size_t size() const { return m_steps.size(); }

    // The world rectangle holding everything drawn differently in `after`
    // than in `before`; empty when the two show the same.
    static Rect changedArea(const FrameRecording& before, const FrameRecording& after);

private:
    enum class Kind : uint8_t { Texture, Solid, PushClip, PopClip };
    struct Step {
        Kind kind;
        const Texture* texture;  // valid only in the frame recorded
        uint64_t textureId;
        Rect source;
        Quad quad;
        Color4B color;
        Rect bounds;  // where it may paint, in world points, within the clips
        bool operator==(const Step& other) const;
    };

    const Rect& clip() const { return m_clips.back(); }
    void add(Kind kind, const Texture* texture, const Rect& source, const Quad& quad, Color4B color);

    std::vector<Step> m_steps;
    std::vector<Rect> m_clips;  // the window first
};

}  // namespace engine
