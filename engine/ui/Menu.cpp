/*
 * Turns a touch into a pressed look and at most one activation of a child item. A touch that
 * begins on a usable item starts tracking, moves shift the pressed look to the item now beneath,
 * and the end clears that state before activating. Changes of the pressed item go through
 * select().
 */
#include "engine/ui/Menu.h"

#include "engine/scene/Director.h"
#include "engine/ui/MenuItem.h"

namespace engine {

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) { return Factory::make<Menu>(items); }

bool Menu::init(const std::vector<MenuItem*>& items) {
    setContentSize(Director::instance().winSize());
    m_listener = TouchListener::create();
    m_listener->setSwallowTouches(true);
    listen();
    for (MenuItem* item : items) addItem(item);
    return true;
}

void Menu::listen() {
    m_listener->onTouchBegan = [this](const Touch& touch) { return onTouchBegan(touch); };
    m_listener->onTouchMoved = [this](const Touch& touch) { onTouchMoved(touch); };
    m_listener->onTouchEnded = [this](const Touch& touch) { onTouchEnded(touch); };
    m_listener->onTouchCancelled = [this](const Touch& touch) { onTouchCancelled(touch); };
    m_listener->onContextClick = [this](const ContextClick& click) { return onContextClick(click); };
    addTouchListener(m_listener.get());
}

void Menu::addItem(MenuItem* item) { addChild(item); }

void Menu::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) select(nullptr);
}

void Menu::onExit() {
    Node::onExit();
    // With tracking off, later moves or the end of a touch still in progress are ignored.
    m_tracking = false;
    select(nullptr);
}

MenuItem* Menu::itemAt(Vec2 worldPoint) const {
    const auto& items = children();
    // Searched from last to first, so where items overlap the later child wins.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        if (item->containsWorldPoint(worldPoint)) return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    if (m_selected == item) return;
    // Keeps the old item alive until its unselected() has returned.
    RefPtr<MenuItem> previous = m_selected;
    m_selected = item;
    if (previous) previous->unselected();
    if (item) item->selected();
}

bool Menu::onTouchBegan(const Touch& touch) {
    // A second finger is refused while one is tracked, so m_selected follows a single touch.
    if (m_tracking || !m_enabled || !isRunning() || !isVisibleOnScreen()) return false;
    MenuItem* item = itemAt(touch.location);
    if (!item) return false;
    m_tracking = true;
    select(item);
    return true;
}

void Menu::onTouchMoved(const Touch& touch) {
    if (m_tracking) select(itemAt(touch.location));
}

void Menu::onTouchEnded(const Touch& touch) {
    if (!m_tracking) return;
    RefPtr<Menu> protector(this);  // the item's callback may remove the menu
    select(itemAt(touch.location));
    RefPtr<MenuItem> item = m_selected;
    m_tracking = false;
    select(nullptr);
    // Disabling the menu mid-touch leaves tracking on, so this check is what stops the activation.
    if (item && m_enabled) item->activate();
}

void Menu::onTouchCancelled(const Touch&) {
    m_tracking = false;
    select(nullptr);
}

}  // namespace engine
