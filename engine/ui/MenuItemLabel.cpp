/*
 * Shows a press by scaling the whole item and the enabled state by tinting its label. The label
 * sits at the item's corner and gives it its size, so a change of label or text calls
 * fitToLabel(), while colour changes go through showColor().
 */
#include "engine/ui/MenuItemLabel.h"

#include "engine/nodes/Label.h"

namespace engine {
namespace {

// Enough to show the press under the finger without covering the neighbours.
constexpr float kPressedZoom = 1.1f;

}  // namespace

MenuItemLabel* MenuItemLabel::create(Node* label, MenuCallback callback) {
    return Factory::make<MenuItemLabel>(label, std::move(callback));
}

bool MenuItemLabel::init(Node* label, MenuCallback callback) {
    if (!label || !MenuItem::init(std::move(callback))) return false;
    setLabel(label);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    if (!label || m_label == label) return;
    if (m_label) m_label->removeFromParent();
    m_label = label;
    // Read before showColor() below can overwrite the label's own colour with the disabled one.
    m_enabledColor = label->color();
    label->setAnchorPoint(Vec2());
    label->setPosition(Vec2());
    addChild(label);
    fitToLabel();
    showColor();
}

void MenuItemLabel::setString(const std::string& text) {
    if (auto* textLabel = dynamic_cast<Label*>(m_label.get())) textLabel->setString(text);
    fitToLabel();
}

void MenuItemLabel::fitToLabel() { setContentSize(m_label->boundingBox().size); }

void MenuItemLabel::setColor(Color3B color) {
    MenuItem::setColor(color);
    m_enabledColor = color;
    showColor();
}

void MenuItemLabel::setDisabledColor(Color3B color) {
    m_disabledColor = color;
    showColor();
}

void MenuItemLabel::showColor() {
    if (m_label) m_label->setColor(isEnabled() ? m_enabledColor : m_disabledColor);
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Must precede the base call, which clears the selected flag: unselected() would then return
    // early and leave the item at its pressed scale.
    if (!enabled && isSelected()) unselected();
    MenuItem::setEnabled(enabled);
    showColor();
}

void MenuItemLabel::selected() {
    // A second call would take the enlarged scale as the resting one, and an item of scale 1 would
    // end at 1.1.
    if (!isEnabled() || isSelected()) return;
    MenuItem::selected();
    m_restingScale = scale();
    setScale(m_restingScale * kPressedZoom);
}

void MenuItemLabel::unselected() {
    if (!isSelected()) return;
    MenuItem::unselected();
    setScale(m_restingScale);
}

}  // namespace engine
