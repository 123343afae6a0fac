#pragma once
// Text in a system font (TrueType through SDL2_ttf). The content size is the
// size the text really takes when drawn: its width and height, or the width
// given when the text wraps, or the whole box when both sides are given.

#include <string>
#include <vector>
#include "engine/base/RefPtr.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {


class Label : public Node {
public:
    // `font` is a font file found through the resource lookup, or any other
    // name for the system font. dimensions: (0, 0) one line per text line;
    // (w, 0) wrap at w; (w, h) wrap at w inside a w x h box.
    // A label whose font cannot be opened stays empty (one console warning).
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       Size dimensions = Size(),
                                       TextHAlignment hAlignment = TextHAlignment::Left,
                                       TextVAlignment vAlignment = TextVAlignment::Top);

    // The font file used for every "system font"; set from the settings.
    static void setSystemFontFile(const std::string& path);
    static const std::string& systemFontFile();
    // Fonts asked, in order, for characters the label's own font lacks (the
    // default system font has Chinese but no Latin letters or digits).
    static void setFallbackFontFiles(std::vector<std::string> paths);
    static const std::vector<std::string>& fallbackFontFiles();

    const std::string& string() const { return m_text; }
    void setString(const std::string& text);
    float systemFontSize() const { return m_fontSize; }
    void setSystemFontSize(float size);
    Size dimensions() const { return m_dimensions; }
    void setDimensions(Size dimensions);
    TextHAlignment horizontalAlignment() const { return m_hAlignment; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment verticalAlignment() const { return m_vAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    // The text colour is the node colour: setColor().

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

protected:
    friend struct Factory;
    Label() = default;
    using Node::init;
    bool init(const std::string& text, const std::string& font, float fontSize, Size dimensions,
              TextHAlignment hAlignment, TextVAlignment vAlignment);

private:
    void render();  // rebuilds the text picture and the content size

    std::string m_text;
    std::string m_font;
    float m_fontSize = 12;
    Size m_dimensions;
    TextHAlignment m_hAlignment = TextHAlignment::Left;
    TextVAlignment m_vAlignment = TextVAlignment::Top;
    RefPtr<Texture> m_texture;  // white text on transparent; tinted when drawn
};

}  // namespace engine
