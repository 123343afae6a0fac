#include "engine/ui/MenuItemSprite.h"

namespace engine {

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, MenuCallback callback) {
    return Factory::make<MenuItemSprite>(normal, selected, disabled, std::move(callback));
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, MenuCallback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

bool MenuItemSprite::init(Node* normal, Node* selected, Node* disabled, MenuCallback callback) {
    if (!normal || !MenuItem::init(std::move(callback))) return false;
    // Lists make items by the thousand: the pictures are put in first and
    // the one that shows is chosen once.
    replaceImage(m_normal, normal);
    setContentSize(normal->boundingBox().size);
    replaceImage(m_selectedImage, selected);
    replaceImage(m_disabled, disabled);
    showCurrentImage();
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (!image) return;  // an item without its normal picture would be invisible and untappable
    replaceImage(m_normal, image);
    setContentSize(image->boundingBox().size);
    showCurrentImage();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(m_selectedImage, image);
    showCurrentImage();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(m_disabled, image);
    showCurrentImage();
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image) {
    // Setting the same picture again must not detach and re-add it.
    if (slot == image) return;
    if (slot) slot->removeFromParent();
    // The slot is filled even with null, which is how a selected or disabled picture is taken
    // away.
    slot = image;
    if (!image) return;
    // Every picture covers the item from its corner, whatever anchor it came with.
    image->setAnchorPoint(Vec2());
    image->setPosition(Vec2());
    addChild(image);
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    showCurrentImage();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    showCurrentImage();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    showCurrentImage();
}

void MenuItemSprite::showCurrentImage() {
    Node* shown = m_normal.get();
    // Disabled comes before selected. An item disabled without a disabled picture shows the normal
    // one, since MenuItem::setEnabled() has cleared the selected flag.
    if (!isEnabled() && m_disabled) shown = m_disabled.get();
    else if (isSelected() && m_selectedImage) shown = m_selectedImage.get();
    // Hides the others too, so a newly added picture does not show along with the current one.
    for (Node* image : {m_normal.get(), m_selectedImage.get(), m_disabled.get()})
        if (image) image->setVisible(image == shown);
}

}  // namespace engine
