#pragma once
// The renderer on an SDL_Renderer (a window's or a software one). Design
// points go through the view to pixels; every quad is two triangles, so any
// affine transform of a node shows as it should. Textures are uploaded on
// first use and dropped once the engine texture is gone.

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/Renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

class PreparedCopies;
class View;

class SdlRenderer : public Renderer {
public:
    // A rectangle of the target's pixels, (0, 0) the top left; as a clip, an
    // empty one hides everything.
    struct PixelArea {
        int x = 0, y = 0, w = 0, h = 0;
        bool empty() const { return w <= 0 || h <= 0; }
    };

    // Neither the SDL renderer nor the view is owned; both must outlive this.
    // A software renderer keeps its pictures in the pixel order of the
    // target's format (an SDL_PIXELFORMAT_*; none: RGBA, as pictures are
    // stored), which it blits fastest.
    SdlRenderer(SDL_Renderer* renderer, const View& view, uint32_t targetFormat = 0);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // When the director's view is replaced.
    void setView(const View& view) { m_view = &view; }

    // Clears the whole target and forgets uploads of destroyed textures.
    void beginFrame(Color4B clear);
    // The same for a part of the target only (a world rectangle): the rest
    // keeps what it showed, and the frame draws nothing outside the part.
    // The part's pixels within the target.
    PixelArea beginFrame(Color4B clear, const Rect& worldArea);
    // Finishes the drawing of the frame; presenting is the caller's business.
    void endFrame();

    void drawTexture(const Texture& texture, const Rect& source, const Quad& target, Color4B tint) override;
    void drawSolid(const Quad& target, Color4B color) override;
    void pushClip(const Rect& worldRect) override;
    void popClip() override;
    std::optional<Rect> shownArea() const override;

    size_t uploadedTextureCount() const { return m_uploads.size(); }
    // Pictures kept scaled and tinted as they are shown (software renderers only).
    size_t preparedCopyCount() const;

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* texture) const;
    };
    struct Upload {
        std::unique_ptr<SDL_Texture, TextureDeleter> texture;
        std::weak_ptr<void> lifetime;
    };
    SDL_Texture* uploaded(const Texture& texture);
    void purgeExpired();
    void applyClip();
    bool outsideVisibleArea(const SDL_Vertex (&vertices)[4]) const;
    bool outsideVisibleArea(float x0, float y0, float x1, float y1) const;
    const PixelArea& visibleArea() const { return m_clips.empty() ? m_output : m_clips.back(); }
    static bool isUpright(const SDL_Vertex (&vertices)[4]);
    void copyUpright(SDL_Texture* texture, const Texture& picture, const SDL_Vertex (&vertices)[4]);
    bool clippedAway() const { return !m_clips.empty() && m_clips.back().empty(); }
    PixelArea toPixels(const Rect& worldRect) const;
    static PixelArea overlap(const PixelArea& a, const PixelArea& b);
    // A null texture draws the colour alone.
    void drawQuad(const Texture* texture, const Rect& uv, const Quad& target, Color4B color);

    SDL_Renderer* m_renderer;
    const View* m_view;
    std::unordered_map<uint64_t, Upload> m_uploads;  // by Texture::id()
    std::vector<PixelArea> m_clips;
    PixelArea m_output{0, 0, 0, 0};  // the whole target, taken at the start of a frame
    std::unique_ptr<PreparedCopies> m_preparedCopies;  // where the renderer scales and tints in software
    uint32_t m_pictureFormat;
};

}  // namespace engine
