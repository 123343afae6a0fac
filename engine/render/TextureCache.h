#pragma once
// Pictures by file name, decoded once. Names go through the resource lookup
// (archives first, then search paths); absolute paths are read as they are.

#include <string>
#include <unordered_map>
#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
public:
    static TextureCache& instance();

    // Null, with one console warning per name, when the file is missing or undecodable.
    Texture* addImage(const std::string& fileName);
    Texture* textureForName(const std::string& fileName) const;
    void removeAll();
    size_t size() const { return m_textures.size(); }

private:
    TextureCache() = default;
    std::unordered_map<std::string, RefPtr<Texture>> m_textures;  // by resolved key
};

}  // namespace engine
