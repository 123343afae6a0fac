#pragma once
// Something a Menu can press. The item knows how it looks when pressed or
// disabled; the menu decides when it is pressed.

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

protected:
    friend struct Factory;
    MenuItem() = default;
    using Node::init;
    bool init(MenuCallback callback);

private:
    MenuCallback m_callback;
    bool m_enabled = true;
    bool m_selected = false;
};

}  // namespace engine
