#pragma once
// A menu item that is a piece of text (a Label, or any node). It grows a
// little while pressed and turns grey while disabled.

#include <string>
#include "engine/base/RefPtr.h"
#include "engine/ui/MenuItem.h"

namespace engine {

class MenuItemLabel : public MenuItem {
public:
    // Null without a label.
    static MenuItemLabel* create(Node* label, MenuCallback callback = nullptr);

    Node* label() const { return m_label.get(); }
    void setLabel(Node* label);
    // Changes the text when the label is a Label; the item takes its new size.
    void setString(const std::string& text);
    // The text colour while enabled; the label's own colour at first.
    void setColor(Color3B color) override;
    Color3B disabledColor() const { return m_disabledColor; }
    void setDisabledColor(Color3B color);

    void setEnabled(bool enabled) override;
    void selected() override;
    void unselected() override;

protected:
    friend struct Factory;
    MenuItemLabel() = default;
    using MenuItem::init;
    bool init(Node* label, MenuCallback callback);
    bool hasDisabledLook() const override { return true; }  // its disabled colour

private:
    void fitToLabel();
    void showColor();

    RefPtr<Node> m_label;
    Color3B m_enabledColor = Color3B::white();
    Color3B m_disabledColor{126, 126, 126};
    float m_restingScale = 1;
};

}  // namespace engine
