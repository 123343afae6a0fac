#pragma once
// A menu item drawn with pictures: one for rest, and optionally one while
// pressed and one while disabled. The item is as large as its normal picture;
// without a disabled picture, a disabled item shows its normal one dimmed.

#include "engine/base/RefPtr.h"
#include "engine/ui/MenuItem.h"

namespace engine {

class MenuItemSprite : public MenuItem {
public:
    // Null without a normal image. The images are usually Sprites but may be any node.
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, MenuCallback callback);
    static MenuItemSprite* create(Node* normal, Node* selected, MenuCallback callback);

    Node* normalImage() const { return m_normal.get(); }
    Node* selectedImage() const { return m_selectedImage.get(); }
    Node* disabledImage() const { return m_disabled.get(); }
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);

    void setEnabled(bool enabled) override;
    void selected() override;
    void unselected() override;

protected:
    friend struct Factory;
    MenuItemSprite() = default;
    using MenuItem::init;
    bool init(Node* normal, Node* selected, Node* disabled, MenuCallback callback);
    bool hasDisabledLook() const override { return m_disabled != nullptr; }

private:
    void replaceImage(RefPtr<Node>& slot, Node* image);
    void showCurrentImage();

    RefPtr<Node> m_normal;
    RefPtr<Node> m_selectedImage;
    RefPtr<Node> m_disabled;
};

}  // namespace engine
