#pragma once
// A picture menu item made straight from picture files.

#include <string>
#include "engine/ui/MenuItemSprite.h"

namespace engine {

class MenuItemImage : public MenuItemSprite {
public:
    // Null when the normal picture is missing. An empty or missing selected
    // or disabled picture leaves that state showing the normal one.
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 MenuCallback callback);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, MenuCallback callback);

protected:
    friend struct Factory;
    MenuItemImage() = default;
    using MenuItemSprite::init;
    bool init(const std::string& normalFile, const std::string& selectedFile, const std::string& disabledFile,
              MenuCallback callback);
};

}  // namespace engine
