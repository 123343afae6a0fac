#include "nodes/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "base/Log.h"
#include "fs/FileUtils.h"
#include "render/Renderer.h"

#ifndef ENGINE_DEFAULT_FONT
#define ENGINE_DEFAULT_FONT ""
#endif
// Latin letters, digits and punctuation for the default font, which has none.
#ifndef ENGINE_FALLBACK_FONT
#define ENGINE_FALLBACK_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace engine {
namespace {

struct FontDeleter {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// ---- font files

bool ttfReady() {
    // Never shut down: cached fonts live until the process ends.
    static const bool ready = TTF_WasInit() || TTF_Init() == 0;
    return ready;
}

// Opened fonts by (file, pixel size). The file's bytes are read once through
// the resource lookup, so fonts inside archives work like any other file, and
// they stay in memory as long as a font reads from them.
class FontCache {
public:
    static FontCache& instance() {
        static FontCache cache;
        return cache;
    }

    TTF_Font* font(const std::string& fileName, int pixelSize) {
        if (fileName.empty() || !ttfReady()) return nullptr;
        const std::string key = FileUtils::instance().resolvedKey(fileName);
        if (key.empty()) return nullptr;
        auto found = m_fonts.find({key, pixelSize});
        if (found != m_fonts.end()) return found->second.font.get();
        std::shared_ptr<const Bytes> data = fileData(key, fileName);
        if (!data) return nullptr;
        SDL_RWops* stream = SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
        if (!stream) return nullptr;
        FontPtr font(TTF_OpenFontRW(stream, 1, pixelSize));
        if (!font) return nullptr;
        TTF_Font* result = font.get();
        m_fonts.emplace(std::make_pair(key, pixelSize), Loaded{std::move(data), std::move(font)});
        return result;
    }

private:
    struct Loaded {
        std::shared_ptr<const Bytes> data;  // declared first: outlives the font reading it
        FontPtr font;
    };

    std::shared_ptr<const Bytes> fileData(const std::string& key, const std::string& fileName) {
        for (const auto& entry : m_fonts)
            if (entry.first.first == key) return entry.second.data;
        std::optional<Bytes> bytes = FileUtils::instance().getDataFromFile(fileName);
        if (!bytes || bytes->empty()) return nullptr;
        return std::make_shared<const Bytes>(std::move(*bytes));
    }

    std::map<std::pair<std::string, int>, Loaded> m_fonts;
};

std::string& systemFontPath() {
    static std::string path = ENGINE_DEFAULT_FONT;
    return path;
}

std::vector<std::string>& fallbackFontPaths() {
    static std::vector<std::string> paths{ENGINE_FALLBACK_FONT};
    return paths;
}

bool hasFontExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "ttf" || extension == "otf" || extension == "ttc";
}

std::string fontFileFor(const std::string& font) {
    if (hasFontExtension(font) && !FileUtils::instance().resolvedKey(font).empty()) return font;
    return Label::systemFontFile();
}

// ---- characters

struct Character {
    uint32_t codePoint = 0;
    std::string utf8;
    size_t font = 0;  // in the font chain
};
using Characters = std::vector<Character>;

bool isSpace(uint32_t c) { return c == ' ' || c == 0x3000; }

// Chinese and Japanese text has no spaces: a line may break around any of its characters.
bool breaksAnywhere(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

// One code point from `text` at `at`; a broken sequence gives U+FFFD and one byte.
Character decodeOne(const std::string& text, size_t at, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = sequenceLength(lead);
    const Character replacement{0xFFFD, "\xEF\xBF\xBD", 0};
    if (length == 0 || at + length > text.size()) {
        length = 1;
        return replacement;
    }
    uint32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return replacement;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    return Character{codePoint, text.substr(at, length), 0};
}

// The text as paragraphs (split at line feeds) of characters.
std::vector<Characters> paragraphsOf(const std::string& text) {
    std::vector<Characters> paragraphs(1);
    for (size_t at = 0, length = 0; at < text.size(); at += length) {
        Character c = decodeOne(text, at, length);
        if (c.codePoint == '\n') paragraphs.emplace_back();
        else if (c.codePoint == '\t') paragraphs.back().push_back(Character{' ', " ", 0});
        else if (c.codePoint != '\r') paragraphs.back().push_back(std::move(c));
    }
    return paragraphs;
}

Characters trimmedRight(Characters characters) {
    while (!characters.empty() && isSpace(characters.back().codePoint)) characters.pop_back();
    return characters;
}

// ---- fonts asked in order, character by character

class FontChain {
public:
    void add(TTF_Font* font) {
        if (font && std::find(m_fonts.begin(), m_fonts.end(), font) == m_fonts.end()) m_fonts.push_back(font);
    }
    bool empty() const { return m_fonts.empty(); }

    // Every character gets the first font that has it; a space stays with the
    // font before it so words keep their own spacing. None has it: the first
    // font's missing-glyph box.
    void assignFonts(Characters& characters) const {
        size_t previous = 0;
        for (Character& c : characters) {
            c.font = fontFor(c.codePoint, previous);
            previous = c.font;
        }
    }

    int width(const Characters& characters) const {
        int total = 0;
        forEachRun(characters, [&](TTF_Font* font, const std::string& run) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(font, run.c_str(), &w, &h) == 0) total += w;
        });
        return total;
    }

    // Calls `f(font, utf8)` for each stretch of characters in one font.
    template <class F>
    void forEachRun(const Characters& characters, F f) const {
        for (size_t i = 0; i < characters.size();) {
            std::string run;
            size_t j = i;
            for (; j < characters.size() && characters[j].font == characters[i].font; ++j) run += characters[j].utf8;
            f(m_fonts[characters[i].font], run);
            i = j;
        }
    }

    // Lines take the room of the tallest font, so their height does not
    // depend on which fonts the text happens to use.
    int ascent() const { return maxOf(TTF_FontAscent); }
    int lineHeight() const { return std::max(maxOf(TTF_FontHeight), ascent() - minOf(TTF_FontDescent)); }
    int lineSkip() const { return std::max(maxOf(TTF_FontLineSkip), lineHeight()); }

private:
    size_t fontFor(uint32_t codePoint, size_t previous) const {
        if (isSpace(codePoint) && TTF_GlyphIsProvided32(m_fonts[previous], codePoint)) return previous;
        for (size_t i = 0; i < m_fonts.size(); ++i)
            if (TTF_GlyphIsProvided32(m_fonts[i], codePoint)) return i;
        return 0;
    }
    int maxOf(int (*metric)(const TTF_Font*)) const {
        int value = 0;
        for (TTF_Font* font : m_fonts) value = std::max(value, metric(font));
        return value;
    }
    int minOf(int (*metric)(const TTF_Font*)) const {
        int value = 0;
        for (TTF_Font* font : m_fonts) value = std::min(value, metric(font));
        return value;
    }

    std::vector<TTF_Font*> m_fonts;
};

FontChain fontChainFor(const std::string& primaryFile, int pixelSize) {
    FontCache& cache = FontCache::instance();
    FontChain chain;
    chain.add(cache.font(primaryFile, pixelSize));
    if (chain.empty()) return chain;
    chain.add(cache.font(Label::systemFontFile(), pixelSize));
    for (const std::string& file : Label::fallbackFontFiles()) {
        TTF_Font* fallback = cache.font(file, pixelSize);
        if (!fallback) logWarningOnce("fallback-font:" + file, "fallback font cannot be opened: " + file);
        chain.add(fallback);
    }
    return chain;
}

// ---- line breaking

// Pieces a line may break after: a word with the spaces that follow it, or a
// single character of text that breaks anywhere.
std::vector<Characters> breakablePieces(const Characters& paragraph) {
    std::vector<Characters> pieces;
    for (const Character& c : paragraph) {
        const bool startsPiece = !isSpace(c.codePoint) && !pieces.empty() &&
                                 (isSpace(pieces.back().back().codePoint) || breaksAnywhere(c.codePoint) ||
                                  breaksAnywhere(pieces.back().back().codePoint));
        if (pieces.empty() || startsPiece) pieces.emplace_back();
        pieces.back().push_back(c);
    }
    return pieces;
}

// Fills lines up to the wrap width, greedily; a word longer than a line is cut
// between its characters.
class LineBreaker {
public:
    LineBreaker(const FontChain& fonts, int wrapWidth) : m_fonts(fonts), m_wrapWidth(wrapWidth) {}

    std::vector<Characters> lines(const Characters& paragraph) {
        m_lines.assign(1, Characters());
        m_lineWidth = 0;
        if (m_wrapWidth <= 0) {
            m_lines[0] = paragraph;
            return m_lines;
        }
        for (const Characters& piece : breakablePieces(paragraph)) place(piece);
        return m_lines;
    }

private:
    void place(const Characters& piece) {
        const Characters visible = trimmedRight(piece);
        if (visible.empty() && m_lines.size() > 1 && m_lines.back().empty()) return;  // no leading space after a break
        const int visibleWidth = m_fonts.width(visible);
        if (!m_lines.back().empty() && m_lineWidth + visibleWidth > m_wrapWidth) {
            m_lines.emplace_back();
            m_lineWidth = 0;
        }
        if (m_lines.back().empty() && visibleWidth > m_wrapWidth && visible.size() > 1) {
            for (const Character& c : piece) place(Characters{c});
            return;
        }
        m_lines.back().insert(m_lines.back().end(), piece.begin(), piece.end());
        m_lineWidth += m_fonts.width(piece);
    }

    const FontChain& m_fonts;
    int m_wrapWidth;
    std::vector<Characters> m_lines;
    int m_lineWidth = 0;
};

// ---- the picture

// Coverage of white text; glyph runs that touch keep the stronger coverage.
struct Coverage {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;

    void add(SDL_Surface& run, int left, int top) {
        SurfacePtr argb(SDL_ConvertSurfaceFormat(&run, SDL_PIXELFORMAT_ARGB8888, 0));
        if (!argb) return;
        for (int y = 0; y < argb->h; ++y) {
            const int row = top + y;
            if (row < 0 || row >= height) continue;
            const auto* source = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                   static_cast<size_t>(y) * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                const int column = left + x;
                if (column < 0 || column >= width) continue;
                uint8_t& target = alpha[static_cast<size_t>(row) * width + column];
                target = std::max(target, static_cast<uint8_t>(source[x] >> 24));
            }
        }
    }

    Texture* toTexture() const {
        std::vector<uint8_t> rgba(alpha.size() * 4, 255);
        for (size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
        return Texture::createFromPixels(width, height, std::move(rgba));
    }
};

struct TextPicture {
    RefPtr<Texture> texture;  // null when nothing is visible
    Size size;
};

int lineOffset(int width, int lineWidth, TextHAlignment alignment) {
    switch (alignment) {
        case TextHAlignment::Center: return (width - lineWidth) / 2;
        case TextHAlignment::Right: return width - lineWidth;
        case TextHAlignment::Left: break;
    }
    return 0;
}

void drawLine(Coverage& coverage, const FontChain& fonts, const Characters& line, int left, int top) {
    const SDL_Color white{255, 255, 255, 255};
    int x = left;
    fonts.forEachRun(line, [&](TTF_Font* font, const std::string& run) {
        SurfacePtr surface(TTF_RenderUTF8_Blended(font, run.c_str(), white));
        int w = 0, h = 0;
        TTF_SizeUTF8(font, run.c_str(), &w, &h);
        // Runs in different fonts share one baseline.
        if (surface) coverage.add(*surface, x, top + fonts.ascent() - TTF_FontAscent(font));
        x += w;
    });
}

TextPicture renderText(const FontChain& fonts, const std::string& text, int wrapWidth, TextHAlignment alignment) {
    LineBreaker breaker(fonts, wrapWidth);
    std::vector<Characters> lines;
    for (Characters& paragraph : paragraphsOf(text)) {
        fonts.assignFonts(paragraph);
        for (Characters& line : breaker.lines(paragraph)) lines.push_back(trimmedRight(std::move(line)));
    }
    std::vector<int> widths;
    for (const Characters& line : lines) widths.push_back(fonts.width(line));
    const int width = *std::max_element(widths.begin(), widths.end());
    const int height = fonts.lineHeight() + fonts.lineSkip() * static_cast<int>(lines.size() - 1);
    TextPicture picture{nullptr, Size(float(width), float(height))};
    if (width <= 0) return picture;

    Coverage coverage{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
    for (size_t i = 0; i < lines.size(); ++i)
        drawLine(coverage, fonts, lines[i], lineOffset(width, widths[i], alignment),
                 fonts.lineSkip() * static_cast<int>(i));
    picture.texture = coverage.toTexture();
    return picture;
}

float alignedOffset(float box, float content, bool start, bool centre) {
    if (start) return 0;
    return centre ? (box - content) / 2 : box - content;
}

}  // namespace

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   Size dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return Factory::make<Label>(text, font, fontSize, dimensions, hAlignment, vAlignment);
}

void Label::setSystemFontFile(const std::string& path) { systemFontPath() = path; }
const std::string& Label::systemFontFile() { return systemFontPath(); }
void Label::setFallbackFontFiles(std::vector<std::string> paths) { fallbackFontPaths() = std::move(paths); }
const std::vector<std::string>& Label::fallbackFontFiles() { return fallbackFontPaths(); }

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
    const std::string file = fontFileFor(m_font);
    // One design point is one pixel of the text picture.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(m_fontSize)));
    const FontChain fonts = fontChainFor(file, pixelSize);
    if (fonts.empty()) {
        logWarningOnce("font:" + file, "font cannot be opened: " + (file.empty() ? "(none set)" : file));
        m_texture.reset();
        setContentSize(Size(std::max(0.0f, m_dimensions.width), std::max(0.0f, m_dimensions.height)));
        return;
    }
    const int wrapWidth = m_dimensions.width > 0 ? std::max(1, static_cast<int>(m_dimensions.width)) : 0;
    TextPicture picture = renderText(fonts, m_text, wrapWidth, m_hAlignment);
    m_texture = picture.texture;
    setContentSize(Size(m_dimensions.width > 0 ? m_dimensions.width : picture.size.width,
                        m_dimensions.height > 0 ? m_dimensions.height : picture.size.height));
}

void Label::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (!m_texture || displayedOpacity == 0) return;
    const Size box = contentSize();
    const Size text = m_texture->size();
    const float x = alignedOffset(box.width, text.width, m_hAlignment == TextHAlignment::Left,
                                  m_hAlignment == TextHAlignment::Center);
    const float y = alignedOffset(box.height, text.height, m_vAlignment == TextVAlignment::Bottom,
                                  m_vAlignment == TextVAlignment::Center);
    // Text that overflows the box is cut at its edges.
    const Rect placed(x, y, text.width, text.height);
    const Rect shown = placed.intersection(Rect(0, 0, box.width, box.height));
    if (shown.size.width <= 0 || shown.size.height <= 0) return;
    const Rect source(shown.minX() - x, placed.maxY() - shown.maxY(), shown.size.width, shown.size.height);
    const Quad quad{world.apply({shown.minX(), shown.minY()}), world.apply({shown.maxX(), shown.minY()}),
                    world.apply({shown.minX(), shown.maxY()}), world.apply({shown.maxX(), shown.maxY()})};
    renderer.drawTexture(*m_texture, source, quad, Color4B(color(), displayedOpacity));
}

}  // namespace engine
