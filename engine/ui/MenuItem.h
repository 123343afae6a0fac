#pragma once
// Something a Menu can press. The item knows how it looks when pressed or
// disabled; the menu decides when it is pressed. An item with no look of its
// own for being disabled is drawn dimmed while it is, in the same place and
// size, so it reads as out of use without moving anything or its hit area.

#include <functional>
#include "engine/scene/Node.h"

namespace engine {

using MenuCallback = std::function<void(Ref* sender)>;

class MenuItem : public Node {
public:
    static MenuItem* create(MenuCallback callback = nullptr) { return Factory::make<MenuItem>(std::move(callback)); }

    void setCallback(MenuCallback callback) { m_callback = std::move(callback); }
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }

    // The finger is on the item.
    virtual void selected();
    // The finger left the item or was lifted.
    virtual void unselected();
    // The item was tapped; runs the callback with the item as sender.
    virtual void activate();

    void visit(Renderer* renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;
    // How much of its opacity a dimmed item keeps, out of 255.
    static constexpr uint8_t kDimmedOpacity = 110;

protected:
    friend struct Factory;
    MenuItem() = default;
    using Node::init;
    bool init(MenuCallback callback);
    // True for an item that shows being disabled by itself (its own picture
    // or colour), which is then not dimmed as well.
    virtual bool hasDisabledLook() const { return false; }

private:
    MenuCallback m_callback;
    bool m_enabled = true;
    bool m_selected = false;
};

}  // namespace engine
