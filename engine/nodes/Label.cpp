/*
 * Turns text into one texture ahead of time, so that drawing only has to place, cut and tint it.
 * Creation and the property setters end in render(), which replaces m_texture and the content size
 * together; a setter given the value it already has skips that work. draw() then reads both and
 * aligns the texture inside the content box.
 */
#include "engine/nodes/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Distance from the low edge of the box (left or bottom) to the content. For a box of 100 and
// content of 60 it gives 0 at the start, 20 centred and 40 at the end. Content of 140 gives -20 or
// -40: it sticks out, and draw() cuts it.
float alignedOffset(float box, float content, bool start, bool centre) {
    if (start) return 0;
    return centre ? (box - content) / 2 : box - content;
}

}  // namespace

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   Size dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return Factory::make<Label>(text, font, fontSize, dimensions, hAlignment, vAlignment);
}

void Label::setSystemFontFile(const std::string& path) { TextRenderer::setSystemFontFile(path); }
const std::string& Label::systemFontFile() { return TextRenderer::systemFontFile(); }
void Label::setFallbackFontFiles(std::vector<std::string> paths) { TextRenderer::setFallbackFontFiles(std::move(paths)); }
const std::vector<std::string>& Label::fallbackFontFiles() { return TextRenderer::fallbackFontFiles(); }

bool Label::init(const std::string& text, const std::string& font, float fontSize, Size dimensions,
                 TextHAlignment hAlignment, TextVAlignment vAlignment) {
    m_text = text;
    m_font = font;
    m_fontSize = fontSize;
    m_dimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    render();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    render();
}

void Label::setSystemFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    render();
}

void Label::setDimensions(Size dimensions) {
    if (dimensions == m_dimensions) return;
    m_dimensions = dimensions;
    render();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    if (alignment == m_hAlignment) return;
    m_hAlignment = alignment;
    render();
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    if (alignment == m_vAlignment) return;
    m_vAlignment = alignment;
    render();
}

void Label::render() {
    // One design point is one pixel of the text picture.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(m_fontSize)));
    // Zero stands for no wrapping, so a width such as 0.4, which the cast would turn into 0, is
    // raised to 1 and still wraps.
    const int wrapWidth = m_dimensions.width > 0 ? std::max(1, static_cast<int>(m_dimensions.width)) : 0;
    TextPicture picture = TextRenderer::render(m_text, m_font, pixelSize, wrapWidth, m_hAlignment);
    m_texture = picture.texture;
    // New text can come out at the same size as the old, so the changed look is reported apart
    // from the content size.
    lookChanged();
    const Size text = picture.fontAvailable ? picture.size : Size();
    // Each side is settled alone: dimensions of (200, 0) with text measuring 180 x 48 give a
    // content size of 200 x 48.
    setContentSize(Size(m_dimensions.width > 0 ? m_dimensions.width : text.width,
                        m_dimensions.height > 0 ? m_dimensions.height : text.height));
}

void Label::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (!m_texture || displayedOpacity == 0) return;
    const Size box = contentSize();
    const Size text = m_texture->size();
    const float x = alignedOffset(box.width, text.width, m_hAlignment == TextHAlignment::Left,
                                  m_hAlignment == TextHAlignment::Center);
    // World y grows upwards, so Bottom is the start here and Top the far end.
    const float y = alignedOffset(box.height, text.height, m_vAlignment == TextVAlignment::Bottom,
                                  m_vAlignment == TextVAlignment::Center);
    // Text that overflows the box is cut at its edges.
    const Rect placed(x, y, text.width, text.height);
    const Rect shown = placed.intersection(Rect(0, 0, box.width, box.height));
    if (shown.size.width <= 0 || shown.size.height <= 0) return;
    // The source rectangle counts y down from the top of the texture, hence the distance between
    // the two upper edges. With text 50 high in a box 30 high, Top gives 0 and shows the upper 30
    // rows; Bottom gives 50 - 30 = 20 and shows the lower 30.
    const Rect source(shown.minX() - x, placed.maxY() - shown.maxY(), shown.size.width, shown.size.height);
    const Quad quad{world.apply({shown.minX(), shown.minY()}), world.apply({shown.maxX(), shown.minY()}),
                    world.apply({shown.minX(), shown.maxY()}), world.apply({shown.maxX(), shown.maxY()})};
    renderer.drawTexture(*m_texture, source, quad, Color4B(color(), displayedOpacity));
}

}  // namespace engine
