/*
 * Loads up to three pictures by file name and hands them to MenuItemSprite::init(), which does the
 * rest; only the normal one is required.
 */
#include "engine/ui/MenuItemImage.h"

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"

namespace engine {
namespace {

// An empty name means no picture was asked for, so no load is attempted.
Node* spriteOrNull(const std::string& file) { return file.empty() ? nullptr : Sprite::create(file); }

}  // namespace

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     MenuCallback callback) {
    return create(normalFile, selectedFile, std::string(), std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, MenuCallback callback) {
    return Factory::make<MenuItemImage>(normalFile, selectedFile, disabledFile, std::move(callback));
}

bool MenuItemImage::init(const std::string& normalFile, const std::string& selectedFile,
                         const std::string& disabledFile, MenuCallback callback) {
    Node* normal = spriteOrNull(normalFile);
    // An empty normal name ends here too, with the same warning. For the other two pictures null
    // is passed on, which the base accepts.
    if (!normal) {
        logWarning("MenuItemImage: cannot load the picture '" + normalFile + "'");
        return false;
    }
    return MenuItemSprite::init(normal, spriteOrNull(selectedFile), spriteOrNull(disabledFile),
                                std::move(callback));
}

}  // namespace engine
