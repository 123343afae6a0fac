#pragma once
// A one-box text field. Tapping it takes the keyboard focus; typed text comes
// through TextInput. The box is placed by its centre, like a button.
//
// Editing ends on return, on Tab or Shift+Tab (which hand it to the next or
// previous box, see TabOrder.h), on a touch anywhere outside the box, when
// another widget takes the focus, when the window loses the focus, or when
// the box is disabled; the delegate hears each of these alike, once. Leaving
// the stage drops the focus silently: the owner may already be going away.
//
// The box holds its whole text and every keystroke edits the whole, however
// long; it draws only as much as its width can show: the start at rest, the
// end while editing.

#include <optional>
#include <string>
#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/input/TextInput.h"
#include "engine/scene/Node.h"
#include "engine/ui/EditBoxDelegate.h"

namespace engine {

class Label;
class LayerColor;
class Scale9Sprite;

// Which keyboard suits the text. Only Any allows line breaks.
enum class EditBoxInputMode { Any, EmailAddress, Numeric, PhoneNumber, Url, Decimal, SingleLine };

// Hints combined with |. Password changes the display; the others are
// keyboard hints and never alter what is typed.
enum class EditBoxInputFlag : unsigned {
    None = 0,
    Password = 1u << 0,
    Sensitive = 1u << 1,
    InitialCapsWord = 1u << 2,
    InitialCapsSentence = 1u << 3,
    InitialCapsAllCharacters = 1u << 4,
    LowercaseAllCharacters = 1u << 5,
};

constexpr EditBoxInputFlag operator|(EditBoxInputFlag a, EditBoxInputFlag b) {
    return static_cast<EditBoxInputFlag>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(EditBoxInputFlag set, EditBoxInputFlag flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// The label of the keyboard's return key.
enum class EditBoxReturnType { Default, Done, Send, Search, Go, Next };

class EditBox : public Node, public TextInputClient {
public:
    // `background` may be null; it is stretched to the box.
    static EditBox* create(Size size, Scale9Sprite* background = nullptr);

    // ---- content
    const std::string& text() const { return m_text; }
    // Shown as given, even beyond the maximum length; the owner is not notified.
    void setText(const std::string& text);
    const std::string& placeHolder() const { return m_placeholder; }
    void setPlaceHolder(const std::string& text);
    // Characters (code points), not bytes; 0 or less means no limit.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int characters) { m_maxLength = characters; }

    // ---- appearance
    void setFontName(const std::string& font);
    float fontSize() const { return m_fontSize; }
    void setFontSize(float size);
    Color3B fontColor() const { return m_fontColor; }
    void setFontColor(Color3B color);
    // Until set, the placeholder follows the text's font size.
    void setPlaceholderFontSize(float size);
    void setPlaceholderFontColor(Color3B color);
    void setContentSize(Size size) override;

    // ---- behaviour
    EditBoxInputMode inputMode() const { return m_inputMode; }
    void setInputMode(EditBoxInputMode mode) { m_inputMode = mode; }
    EditBoxInputFlag inputFlag() const { return m_inputFlag; }
    void setInputFlag(EditBoxInputFlag flags);
    EditBoxReturnType returnType() const { return m_returnType; }
    void setReturnType(EditBoxReturnType type) { m_returnType = type; }
    EditBoxDelegate* delegate() const { return m_delegate; }
    void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }  // not owned
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // ---- editing
    bool isEditing() const { return m_editing; }
    // Takes the keyboard focus as a tap on the box would.
    void beginEditing();
    // Gives the focus back and tells the delegate, as a touch elsewhere would.
    void endEditing();

    // ---- TextInputClient
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void insertReturn() override;
    void moveFocus(FocusDirection direction) override;
    bool keepsFocusOnTouchAt(Vec2 worldPoint) const override;
    void focusLost() override;

    void onExit() override;
    void visit(Renderer* renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;

protected:
    friend struct Factory;
    EditBox() = default;
    ~EditBox() override;
    using Node::init;
    bool init(Size size, Scale9Sprite* background);
    bool clipsChildren() const override { return true; }

private:
    void listen();
    bool onTouchBegan(const Touch& touch);
    void onTouchEnded(const Touch& touch);
    bool acceptsLineBreaks() const { return m_inputMode == EditBoxInputMode::Any; }
    bool finishEditing();  // false when it was not editing
    void notifyTextChanged();
    void refreshDisplay();
    // The most characters of the text the box draws.
    size_t drawnCharacterLimit() const;
    std::string displayedText() const;
    void rebuildLabel();
    void placeLabelAndCaret();
    void blinkCaret(bool on);

    std::string m_text;
    std::string m_placeholder;
    std::string m_fontName = "Arial";
    float m_fontSize = 20;
    std::optional<float> m_placeholderFontSize;
    Color3B m_fontColor = Color3B::white();
    Color3B m_placeholderColor = Color3B::gray();
    int m_maxLength = 0;
    EditBoxInputMode m_inputMode = EditBoxInputMode::SingleLine;
    EditBoxInputFlag m_inputFlag = EditBoxInputFlag::None;
    EditBoxReturnType m_returnType = EditBoxReturnType::Default;
    EditBoxDelegate* m_delegate = nullptr;
    bool m_enabled = true;
    bool m_editing = false;

    RefPtr<Scale9Sprite> m_background;
    RefPtr<Label> m_label;
    RefPtr<LayerColor> m_caret;
    RefPtr<TouchListener> m_listener;
};

}  // namespace engine
