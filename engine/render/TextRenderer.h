#pragma once
// Turns text into a picture: white glyphs on transparent, for labels to tint.
// Each character takes the first font that has it (the label's own font, the
// system font, then the fallbacks), so Latin and Chinese mix on one line.
// Pictures are cached: screens that rebuild their lists redraw the same names.

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

struct TextPicture {
    RefPtr<Texture> texture;  // null when nothing is visible
    Size size;                // width x height the text takes; one line high when empty
    bool fontAvailable = true;
};

class TextRenderer {
public:
    // `font` names a font file found through the resource lookup, or anything
    // else for the system font. wrapWidth 0: lines break only at line feeds.
    static TextPicture render(const std::string& text, const std::string& font, int pixelSize, int wrapWidth,
                              TextHAlignment alignment);

    static void setSystemFontFile(const std::string& path);
    static const std::string& systemFontFile();
    static void setFallbackFontFiles(std::vector<std::string> paths);
    static const std::vector<std::string>& fallbackFontFiles();

    // Pictures kept for reuse; the oldest unused go first.
    static constexpr size_t kCachedPictures = 1024;
    static size_t cachedPictureCount();
    static void clearCache();
};

}  // namespace engine
