#include "engine/ui/MenuItem.h"

namespace engine {

bool MenuItem::init(MenuCallback callback) {
    m_callback = std::move(callback);
    // Items are laid out by their centre, the way buttons are placed on screens.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void MenuItem::setEnabled(bool enabled) {
    if (enabled != m_enabled) lookChanged();  // dimmed or not
    m_enabled = enabled;
    if (!enabled) m_selected = false;
}

void MenuItem::selected() {
    if (m_enabled) m_selected = true;
}

void MenuItem::unselected() { m_selected = false; }

void MenuItem::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    const bool dimmed = !m_enabled && !hasDisabledLook();
    const unsigned opacity = dimmed ? unsigned(parentOpacity) * kDimmedOpacity / 255 : parentOpacity;
    Node::visit(renderer, parentToWorld, static_cast<uint8_t>(opacity));
}

void MenuItem::activate() {
    if (!m_enabled || !m_callback) return;
    // The callback may remove this item or replace its own callback.
    RefPtr<MenuItem> protector(this);
    MenuCallback callback = m_callback;
    callback(this);
}

}  // namespace engine
