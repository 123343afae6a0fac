#pragma once
// A group of menu items that share one touch listener. The menu covers the
// window from the origin, so items are placed in window coordinates.
//
// A touch is claimed only when it starts on an item; the item under the
// finger is shown pressed and is activated when the finger is lifted on it.
// The menu swallows the touches it claims. Inside a ScrollView, turn that off
// (setSwallowTouches(false)) so the scroll view still hears the drag.

#include <initializer_list>
#include <vector>
#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/scene/Node.h"

namespace engine {

class MenuItem;

class Menu : public Node {
public:
    static Menu* create() { return createWithArray({}); }
    static Menu* create(std::initializer_list<MenuItem*> items) { return createWithArray(items); }
    static Menu* createWithArray(const std::vector<MenuItem*>& items);

    void addItem(MenuItem* item);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool swallowsTouches() const { return m_listener->swallowsTouches(); }
    void setSwallowTouches(bool swallow) { m_listener->setSwallowTouches(swallow); }

    void onExit() override;

protected:
    friend struct Factory;
    Menu() = default;
    using Node::init;
    bool init(const std::vector<MenuItem*>& items);

    // Touch handling, open to menus that narrow it (for example to a visible
    // area). Calling onTouchCancelled from onTouchMoved gives up the tap: the
    // rest of that touch is ignored.
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);
    // A right click; true takes it. A plain menu has no use for it.
    virtual bool onContextClick(const ContextClick&) { return false; }

    // The topmost visible, enabled item under a world point, if any.
    MenuItem* itemAt(Vec2 worldPoint) const;
    MenuItem* selectedItem() const { return m_selected.get(); }
    bool isTracking() const { return m_tracking; }

private:
    void select(MenuItem* item);
    void listen();

    RefPtr<TouchListener> m_listener;
    RefPtr<MenuItem> m_selected;
    bool m_enabled = true;
    bool m_tracking = false;  // between a claimed touch's beginning and its end or cancellation
};

}  // namespace engine
