/*
 * Loads pictures by file name and keeps the decoded textures under their resolved key, so
 * different names for the same file share one texture.
 */
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/fs/FileUtils.h"

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

Texture* TextureCache::addImage(const std::string& fileName) {
    FileUtils& files = FileUtils::instance();
    const std::string key = files.resolvedKey(fileName);
    if (key.empty()) {
        logWarningOnce("texture-missing:" + fileName, "picture not found: " + fileName);
        return nullptr;
    }
    // Checked before reading, so a repeated request costs neither file access nor decoding.
    auto cached = m_textures.find(key);
    if (cached != m_textures.end()) return cached->second.get();

    std::optional<Bytes> data = files.getDataFromFile(fileName);
    // An unreadable file and undecodable bytes both end as null here. Neither is stored, so a
    // later call tries again.
    Texture* texture = data ? Texture::createFromEncoded(*data) : nullptr;
    if (!texture) {
        logWarningOnce("texture-undecodable:" + key, "picture cannot be decoded: " + fileName);
        return nullptr;
    }
    m_textures.emplace(key, texture);
    return texture;
}

// Only looks up what addImage has stored; it loads nothing and logs no warning.
Texture* TextureCache::textureForName(const std::string& fileName) const {
    const std::string key = FileUtils::instance().resolvedKey(fileName);
    if (key.empty()) return nullptr;
    auto cached = m_textures.find(key);
    return cached == m_textures.end() ? nullptr : cached->second.get();
}

void TextureCache::removeAll() { m_textures.clear(); }

}  // namespace engine
