/*
 * Turns UTF-8 text into a white picture whose alpha is the glyph coverage. A request is first
 * looked up among recent pictures; on a miss a chain of fonts is opened, the text is split into
 * paragraphs, each character is given a font, lines are broken and measured, and the runs are
 * drawn into one coverage buffer that becomes the texture. Fonts must be assigned before anything
 * is measured, since widths depend on them. The font paths, opened fonts and finished pictures are
 * shared by the whole process.
 */
#include "engine/render/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/base/Log.h"
#include "engine/fs/FileUtils.h"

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

    // Looks fonts up by resolved key, so two names for one file share a font. Entries are never
    // removed, which keeps the returned pointer good for as long as the cache exists. A failed
    // open is not remembered and is tried again at the next call.
    TTF_Font* font(const std::string& fileName, int pixelSize) {
        if (fileName.empty() || !ttfReady()) return nullptr;
        const std::string key = FileUtils::instance().resolvedKey(fileName);
        if (key.empty()) return nullptr;
        auto found = m_fonts.find({key, pixelSize});
        if (found != m_fonts.end()) return found->second.font.get();
        std::shared_ptr<const Bytes> data = fileData(key, fileName);
        if (!data) return nullptr;
        // The stream reads the bytes in place, so they must outlive the font. Moving the shared
        // pointer into the entry below does not move the bytes themselves.
        SDL_RWops* stream = SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
        if (!stream) return nullptr;
        // The 1 hands the stream to SDL_ttf, which closes it with the font, and also when opening
        // fails.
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

    // Reuses the bytes of any size already opened from the same file: 20 and 32 pixel fonts share
    // one buffer. An unreadable or empty file gives null.
    std::shared_ptr<const Bytes> fileData(const std::string& key, const std::string& fileName) {
        for (const auto& entry : m_fonts)
            if (entry.first.first == key) return entry.second.data;
        std::optional<Bytes> bytes = FileUtils::instance().getDataFromFile(fileName);
        if (!bytes || bytes->empty()) return nullptr;
        return std::make_shared<const Bytes>(std::move(*bytes));
    }

    std::map<std::pair<std::string, int>, Loaded> m_fonts;
};

// Returns the variable itself, so the setter assigns through this reference.
std::string& systemFontPath() {
    static std::string path = ENGINE_DEFAULT_FONT;
    return path;
}

std::vector<std::string>& fallbackFontPaths() {
    static std::vector<std::string> paths{ENGINE_FALLBACK_FONT};
    return paths;
}

// Judges by the name alone, in any case: "Title.TTF" passes. The lambda takes unsigned char
// because std::tolower is undefined for negative values.
bool hasFontExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "ttf" || extension == "otf" || extension == "ttc";
}

// A font file is used only when its name has a font extension and it can be found; a bare family
// name or a missing file falls back to the system font.
std::string fontFileFor(const std::string& font) {
    if (hasFontExtension(font) && !FileUtils::instance().resolvedKey(font).empty()) return font;
    return systemFontPath();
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
    // These ranges also cover Hangul syllables and full-width punctuation. So a full-width comma
    // would allow a break before it, were it not held back by mayNotStartLine.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that closes what comes before it stays on that line: a line
// that starts with "，" or "）" reads as broken in Chinese as in English.
bool mayNotStartLine(uint32_t c) {
    static constexpr uint32_t kClosing[] = {
        ',', '.', ';', ':', '!', '?', ')', ']', '}', '%',
        0x2019, 0x201D, 0x2026, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x30FB,
        0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D};
    return std::find(std::begin(kClosing), std::end(kClosing), c) != std::end(kClosing);
}

// And what opens stays with what it opens.
bool mayNotEndLine(uint32_t c) {
    static constexpr uint32_t kOpening[] = {'(', '[', '{', 0x2018, 0x201C, 0x3008, 0x300A, 0x300C,
                                            0x300E, 0x3010, 0x3014, 0xFF08, 0xFF3B, 0xFF5B};
    return std::find(std::begin(kOpening), std::end(kOpening), c) != std::end(kOpening);
}

// Length in bytes that the lead byte announces, e.g. 3 for 0xE4. A continuation byte, or a lead of
// 0xF8 and above, gives 0.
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
    // The mask strips the length bits from the lead byte, and each further byte adds six bits. For
    // E4 BD A0 the lead leaves 4, then 0x13D, then 0x4F60.
    uint32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is given up, so what follows is read afresh: E4 41 42 becomes
            // U+FFFD, "A", "B".
            length = 1;
            return replacement;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    return Character{codePoint, text.substr(at, length), 0};
}

// The text as paragraphs (split at line feeds) of characters.
std::vector<Characters> paragraphsOf(const std::string& text) {
    // Starting with one paragraph means empty text still gives one empty line, on which renderText
    // relies. A final line feed likewise adds an empty paragraph.
    std::vector<Characters> paragraphs(1);
    // decodeOne sets the length to at least 1, so the loop moves forward even over broken bytes.
    // Carriage returns are dropped, which makes CR LF a single break, and a tab becomes one space.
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
    // The order of adding is the order of preference, and index 0 is also the last resort. Null
    // fonts and repeats are skipped, so callers can add without checking.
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

    // Sums the runs as SDL_ttf measures them, so kerning counts within a run but not between two
    // fonts. No characters give 0, and so does a run that cannot be measured.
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
        // Characters with font indices 0, 0, 1, 1 give two calls, one for each pair. The indices
        // come from assignFonts and must belong to this chain.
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
    // SDL_ttf gives descents below the baseline as negative numbers. With ascents 20 and 18,
    // descents -4 and -8 and heights 24 and 26, the tallest font needs 26, but a shared baseline
    // needs 20 + 8 = 28.
    int lineHeight() const { return std::max(maxOf(TTF_FontHeight), ascent() - minOf(TTF_FontDescent)); }
    // Never less than the line height, so the boxes of neighbouring lines do not overlap.
    int lineSkip() const { return std::max(maxOf(TTF_FontLineSkip), lineHeight()); }

private:
    // Needs a chain that is not empty; render checks that before any text is handled. A space
    // missing from the previous font is searched for like any other character.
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
    // Starts at 0, so a font reporting a positive descent cannot reduce the line height.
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
    // Without the primary font the chain stays empty, even if a fallback could be opened, and
    // render reports the font as unavailable.
    if (chain.empty()) return chain;
    // When the primary file is the system font, the cache returns the same pointer and add ignores
    // it.
    chain.add(cache.font(systemFontPath(), pixelSize));
    for (const std::string& file : fallbackFontPaths()) {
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
    // "Hi 你好，ok" gives "Hi ", "你", "好，" and "ok": the space stays with its word and the comma with
    // the character before it. Each new piece receives its character at once, so reading the last
    // character of the last piece always finds one.
    std::vector<Characters> pieces;
    for (const Character& c : paragraph) {
        const uint32_t previous = pieces.empty() ? 0 : pieces.back().back().codePoint;
        const bool startsPiece = !isSpace(c.codePoint) && !pieces.empty() && !mayNotStartLine(c.codePoint) &&
                                 !mayNotEndLine(previous) &&
                                 (isSpace(previous) || breaksAnywhere(c.codePoint) || breaksAnywhere(previous));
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

    // Starts afresh at each call, so one breaker serves all paragraphs of a text. The result has
    // at least one line, even for an empty paragraph; a wrap width of 0 or less turns wrapping
    // off.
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
    // Whether a piece fits is decided without its trailing spaces, which may hang past the edge.
    // At a wrap width of 100, a line of 60 takes a word of 40 with a space of 6: 60 + 40 fits, and
    // the line then counts as 106, so the next word starts a new line.
    void place(const Characters& piece) {
        const Characters visible = trimmedRight(piece);
        // The first line is exempt, so spaces that begin a paragraph are kept as its indent.
        if (visible.empty() && m_lines.size() > 1 && m_lines.back().empty()) return;  // no leading space after a break
        const int visibleWidth = m_fonts.width(visible);
        if (!m_lines.back().empty() && m_lineWidth + visibleWidth > m_wrapWidth) {
            m_lines.emplace_back();
            m_lineWidth = 0;
        }
        // Cut only once the word has a line to itself. With a wrap width of 50 and characters 20
        // wide, five of them become lines of two, two and one. The size test ends the recursion: a
        // single character wider than the wrap width is placed as it is.
        if (m_lines.back().empty() && visibleWidth > m_wrapWidth && visible.size() > 1) {
            for (const Character& c : piece) place(Characters{c});
            return;
        }
        m_lines.back().insert(m_lines.back().end(), piece.begin(), piece.end());
        // An estimate summed piece by piece, without kerning across their joins; renderText
        // measures the finished lines again.
        m_lineWidth += m_fonts.width(piece);
    }

    // Held by reference, so the chain must outlive the breaker.
    const FontChain& m_fonts;
    int m_wrapWidth;
    std::vector<Characters> m_lines;
    int m_lineWidth = 0;
};

// ---- the picture

// Coverage of white text; glyph runs that touch keep the stronger coverage.
struct Coverage {
    int width = 0, height = 0;
    // One byte a pixel, row after row without padding; must hold width * height entries, as add
    // and toTexture index it that way.
    std::vector<uint8_t> alpha;

    void add(SDL_Surface& run, int left, int top) {
        // In this format alpha is the top byte of each 32-bit value on any machine, so the shift
        // by 24 below finds it.
        SurfacePtr argb(SDL_ConvertSurfaceFormat(&run, SDL_PIXELFORMAT_ARGB8888, 0));
        if (!argb) return;
        for (int y = 0; y < argb->h; ++y) {
            const int row = top + y;
            // Glyphs may reach beyond the measured box; whatever falls outside the picture is cut
            // rather than written past the buffer.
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
        // Transparent pixels are white too, so smooth scaling brings no dark fringe to the edges,
        // and a tint multiplied in at drawing gives the text its colour.
        std::vector<uint8_t> rgba(alpha.size() * 4, 255);
        for (size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
        return Texture::createFromPixels(width, height, std::move(rgba));
    }
};

// The picture is as wide as its widest line, so the offset is not negative. Centring rounds down:
// a line of 60 in 101 starts at 20.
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
        // Moves on by the measured width, the one alignment was worked out from, not by the
        // surface's. A run that fails to render therefore leaves a gap and does not shift the
        // rest.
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
    // Dereferencing is sound because there is at least one line, whatever the text.
    const int width = *std::max_element(widths.begin(), widths.end());
    // The last line takes its height, those before it the skip: three lines with height 28 and
    // skip 30 make 28 + 60 = 88.
    const int height = fonts.lineHeight() + fonts.lineSkip() * static_cast<int>(lines.size() - 1);
    TextPicture picture{nullptr, Size(float(width), float(height))};
    // Text with nothing but spaces or line breaks has no texture, yet its size keeps the height so
    // that it still takes up room.
    if (width <= 0) return picture;

    Coverage coverage{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
    for (size_t i = 0; i < lines.size(); ++i)
        drawLine(coverage, fonts, lines[i], lineOffset(width, widths[i], alignment),
                 fonts.lineSkip() * static_cast<int>(i));
    picture.texture = coverage.toTexture();
    return picture;
}

// Recently rendered pictures by everything that shapes them.
class PictureCache {
public:
    static PictureCache& instance() {
        static PictureCache cache;
        return cache;
    }

    const TextPicture* find(const std::string& key) {
        auto found = m_index.find(key);
        if (found == m_index.end()) return nullptr;
        // Moves the entry to the front without copying it; the iterator in the index stays valid.
        // The returned pointer holds only until the entry is evicted or the cache cleared, so
        // render copies the picture at once.
        m_order.splice(m_order.begin(), m_order, found->second);
        return &found->second->second;
    }

    // The key must not be in the cache yet, which render ensures by calling find first. A second
    // entry under one key would leave the older one in the list, and evicting that would take the
    // newer one's index entry with it.
    void add(const std::string& key, TextPicture picture) {
        m_order.emplace_front(key, std::move(picture));
        m_index[key] = m_order.begin();
        if (m_order.size() <= TextRenderer::kCachedPictures) return;
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }

    size_t size() const { return m_order.size(); }
    void clear() {
        m_index.clear();
        m_order.clear();
    }

private:
    using Entry = std::pair<std::string, TextPicture>;
    std::list<Entry> m_order;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

std::string pictureKey(const std::string& text, const std::string& file, int pixelSize, int wrapWidth,
                       TextHAlignment alignment) {
    // The text comes last because it may contain line feeds itself, which would blur the border to
    // any field after it. The fallback fonts are not part of the key, so changing them has to
    // clear the cache.
    return file + '\n' + std::to_string(pixelSize) + '\n' + std::to_string(wrapWidth) + '\n' +
           std::to_string(static_cast<int>(alignment)) + '\n' + text;
}

}  // namespace

TextPicture TextRenderer::render(const std::string& text, const std::string& font, int pixelSize, int wrapWidth,
                                 TextHAlignment alignment) {
    // Resolved before the key is made, so different names that fall back to the system font share
    // one picture.
    const std::string file = fontFileFor(font);
    const std::string key = pictureKey(text, file, pixelSize, wrapWidth, alignment);
    if (const TextPicture* cached = PictureCache::instance().find(key)) return *cached;
    const FontChain fonts = fontChainFor(file, pixelSize);
    if (fonts.empty()) {
        logWarningOnce("font:" + file, "font cannot be opened: " + (file.empty() ? "(none set)" : file));
        TextPicture missing;
        // Not cached, so a font that becomes available later is picked up by the next call.
        missing.fontAvailable = false;
        return missing;
    }
    TextPicture picture = renderText(fonts, text, wrapWidth, alignment);
    PictureCache::instance().add(key, picture);
    return picture;
}

void TextRenderer::setSystemFontFile(const std::string& path) {
    systemFontPath() = path;
    // Pictures made with another primary font may also hold glyphs from the system font, so all
    // are dropped and not just those whose key names it.
    clearCache();
}

const std::string& TextRenderer::systemFontFile() { return systemFontPath(); }

void TextRenderer::setFallbackFontFiles(std::vector<std::string> paths) {
    fallbackFontPaths() = std::move(paths);
    clearCache();
}

const std::vector<std::string>& TextRenderer::fallbackFontFiles() { return fallbackFontPaths(); }
size_t TextRenderer::cachedPictureCount() { return PictureCache::instance().size(); }
// Drops the pictures only; opened fonts stay in FontCache.
void TextRenderer::clearCache() { PictureCache::instance().clear(); }

}  // namespace engine
