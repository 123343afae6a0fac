#include "engine/ui/EditBox.h"

#include <algorithm>
#include <cstdint>
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TabOrder.h"

namespace engine {
namespace {

constexpr float kPadding = 6;  // between the frame of the box and the text
constexpr float kCaretWidth = 2;
constexpr float kCaretBlinkSeconds = 0.5f;
const char* const kCaretBlinkKey = "EditBox.caret";
const char* const kPasswordBullet = "\xE2\x80\xA2";  // U+2022

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps at least one byte even when s[i] is itself a continuation byte, so a loop over malformed
// text still ends.
size_t nextCodePointStart(const std::string& s, size_t i) {
    ++i;
    while (i < s.size() && isContinuationByte(s[i])) ++i;
    return i;
}

size_t codePointCount(const std::string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !isContinuationByte(c); }));
}

// Backs up over continuation bytes, then cuts at the lead byte, so a three-byte character at the
// end goes whole. Text of nothing but continuation bytes is emptied.
void popLastCodePoint(std::string& s) {
    size_t end = s.size();
    while (end > 0 && isContinuationByte(s[end - 1])) --end;
    s.erase(end > 0 ? end - 1 : 0);
}

bool isLineBreak(const std::string& codePoint) { return codePoint == "\n" || codePoint == "\r"; }

// The first `limit` code points of s, or all of it.
std::string firstCodePoints(const std::string& s, size_t limit) {
    size_t end = 0;
    for (size_t count = 0; end < s.size() && count < limit; ++count) end = nextCodePointStart(s, end);
    return s.substr(0, end);
}

// The last `limit` code points of s, or all of it.
std::string lastCodePoints(const std::string& s, size_t limit) {
    size_t start = s.size();
    for (size_t count = 0; start > 0 && count < limit; ++count) {
        --start;
        while (start > 0 && isContinuationByte(s[start])) --start;
    }
    return s.substr(start);
}

}  // namespace

EditBox* EditBox::create(Size size, Scale9Sprite* background) { return Factory::make<EditBox>(size, background); }

bool EditBox::init(Size size, Scale9Sprite* background) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Half the box height, but at least 12: a box 40 high gets 20, one 16 high gets 12.
    m_fontSize = std::max(12.0f, size.height * 0.5f);
    // A background that already belongs elsewhere is not taken away from its owner.
    if (background && !background->parent()) {
        m_background = background;
        background->setAnchorPoint(Vec2());
        addChild(background, -1);
    }
    m_caret = LayerColor::create(Color4B(m_fontColor, 255), kCaretWidth, m_fontSize);
    m_caret->setVisible(false);
    addChild(m_caret.get(), 1);
    rebuildLabel();
    listen();
    // Comes last because it stretches the background and places the label and caret made above.
    setContentSize(size);
    return true;
}

EditBox::~EditBox() { TextInput::instance().release(this); }

void EditBox::listen() {
    m_listener = TouchListener::create();
    m_listener->setSwallowTouches(true);
    m_listener->onTouchBegan = [this](const Touch& touch) { return onTouchBegan(touch); };
    m_listener->onTouchEnded = [this](const Touch& touch) { onTouchEnded(touch); };
    addTouchListener(m_listener.get());
}

// ---- content

void EditBox::setText(const std::string& text) {
    m_text = text;
    refreshDisplay();
}

void EditBox::setPlaceHolder(const std::string& text) {
    m_placeholder = text;
    refreshDisplay();
}

// ---- appearance

void EditBox::setFontName(const std::string& font) {
    m_fontName = font;
    rebuildLabel();
}

void EditBox::setFontSize(float size) {
    m_fontSize = size;
    m_caret->setContentSize(Size(kCaretWidth, size));
    refreshDisplay();
}

void EditBox::setFontColor(Color3B color) {
    m_fontColor = color;
    m_caret->setColor(color);
    refreshDisplay();
}

void EditBox::setPlaceholderFontSize(float size) {
    m_placeholderFontSize = size;
    refreshDisplay();
}

void EditBox::setPlaceholderFontColor(Color3B color) {
    m_placeholderColor = color;
    refreshDisplay();
}

void EditBox::setContentSize(Size size) {
    Node::setContentSize(size);
    if (m_background) m_background->setPreferredSize(size);
    refreshDisplay();  // the width decides how much of the text is drawn
}

void EditBox::setInputFlag(EditBoxInputFlag flags) {
    m_inputFlag = flags;
    refreshDisplay();
}

void EditBox::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) endEditing();
}

// ---- display

void EditBox::rebuildLabel() {
    // The old label leaves the tree before its successor is made. If creation fails, m_label stays
    // null, which refreshDisplay() and placeLabelAndCaret() both tolerate.
    if (m_label) m_label->removeFromParent();
    m_label = Label::createWithSystemFont("", m_fontName, m_fontSize, Size(), TextHAlignment::Left,
                                          TextVAlignment::Center);
    if (!m_label) return;
    m_label->setAnchorPoint(Vec2(0, 0.5f));
    addChild(m_label.get());
    refreshDisplay();
}

// Characters the fonts draw are wider than an eighth of their size, save
// those that draw nothing or next to nothing (marks, joiners, hair spaces).
size_t EditBox::drawnCharacterLimit() const {
    const float room = std::max(0.0f, contentSize().width - 2 * kPadding - kCaretWidth);
    return static_cast<size_t>(room * 8 / std::max(1.0f, m_fontSize)) + 1;
}

std::string EditBox::displayedText() const {
    if (m_text.empty()) return m_placeholder;
    // What lies past the box's edge is not drawn, so a text of any length
    // costs no more than a full box: its start at rest, its end while typing.
    const size_t limit = drawnCharacterLimit();
    std::string shown = m_editing ? lastCodePoints(m_text, limit) : firstCodePoints(m_text, limit);
    if (!hasFlag(m_inputFlag, EditBoxInputFlag::Password)) return shown;
    std::string bullets;
    for (size_t i = codePointCount(shown); i > 0; --i) bullets += kPasswordBullet;
    return bullets;
}

void EditBox::refreshDisplay() {
    if (!m_label) return;
    bool placeholder = m_text.empty();
    m_label->setString(displayedText());
    m_label->setSystemFontSize(placeholder ? m_placeholderFontSize.value_or(m_fontSize) : m_fontSize);
    m_label->setColor(placeholder ? m_placeholderColor : m_fontColor);
    placeLabelAndCaret();
}

void EditBox::placeLabelAndCaret() {
    Size box = contentSize();
    // Zero while the placeholder shows, which keeps the caret at the start instead of behind the
    // hint.
    float textWidth = (m_label && !m_text.empty()) ? m_label->contentSize().width : 0;
    // A box 200 wide has room for 186. Text 250 wide is then placed at x = -58 while editing, and
    // the caret at 192 ends at 194, just inside the right padding.
    float room = box.width - 2 * kPadding - kCaretWidth;
    // While typing, a text longer than the box slides left so its end stays in view.
    float x = (m_editing && textWidth > room) ? kPadding + room - textWidth : kPadding;
    if (m_label) m_label->setPosition(x, box.height / 2);
    if (m_caret) m_caret->setPosition(x + textWidth, (box.height - m_caret->contentSize().height) / 2);
}

void EditBox::blinkCaret(bool on) {
    m_caret->setVisible(on);
    if (!on) {
        unschedule(kCaretBlinkKey);
        return;
    }
    schedule([this](float) { m_caret->setVisible(!m_caret->isVisible()); }, kCaretBlinkSeconds, kCaretBlinkKey);
}

void EditBox::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!renderer || !isVisible()) {
        Node::visit(renderer, parentToWorld, parentOpacity);
        return;
    }
    Size box = contentSize();
    // Text that slides left or runs past the right edge would otherwise be drawn outside the box.
    // The push and pop must stay paired around the visit.
    renderer->pushClip((parentToWorld * nodeToParentTransform()).applyToRect(Rect(0, 0, box.width, box.height)));
    Node::visit(renderer, parentToWorld, parentOpacity);
    renderer->popClip();
}

// ---- touches and focus

void EditBox::onExit() {
    Node::onExit();
    finishEditing();
}

// A touch outside has already ended the editing on its way in (TextInput).
bool EditBox::onTouchBegan(const Touch& touch) {
    return containsWorldPoint(touch.location) && m_enabled && isRunning() && isVisibleOnScreen();
}

void EditBox::onTouchEnded(const Touch& touch) {
    // Focus waits for the lift, so a press that slides off the box starts nothing.
    if (containsWorldPoint(touch.location)) beginEditing();
}

void EditBox::beginEditing() {
    if (m_editing || !m_enabled) return;
    RefPtr<EditBox> protector(this);
    TextInput::instance().focus(this);
    // The previous holder's focusLost may have handed the focus on again.
    if (TextInput::instance().focused() != this) return;
    m_editing = true;
    blinkCaret(true);
    refreshDisplay();  // the end of the text comes into view
    if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

bool EditBox::finishEditing() {
    if (!m_editing) return false;
    m_editing = false;
    TextInput::instance().release(this);
    blinkCaret(false);
    refreshDisplay();  // its start again
    return true;
}

// However it ends, the delegate hears the end as a phone's box reports its
// keyboard closing: the end, then the return. finishEditing() makes it once.
void EditBox::endEditing() {
    RefPtr<EditBox> protector(this);
    if (!finishEditing()) return;
    if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
    if (m_delegate) m_delegate->editBoxReturn(this);
}

void EditBox::focusLost() { endEditing(); }

void EditBox::insertReturn() { endEditing(); }

// The next box takes the focus, which ends this one's editing on its way,
// and the lists it is in scroll to show it.
void EditBox::moveFocus(FocusDirection direction) {
    RefPtr<EditBox> protector(this);
    RefPtr<EditBox> next(nextInTabOrder(this, direction));
    if (!next) {
        endEditing();
        return;
    }
    next->beginEditing();
    if (!next->isEditing()) return;  // the delegate handed the focus elsewhere
    for (Node* node = next->parent(); node; node = node->parent())
        if (auto* list = dynamic_cast<ScrollView*>(node)) list->scrollToShow(next.get());
}

bool EditBox::keepsFocusOnTouchAt(Vec2 worldPoint) const {
    return containsWorldPoint(worldPoint) && isVisibleOnScreen();
}

// ---- typing

void EditBox::insertText(const std::string& utf8) {
    size_t count = codePointCount(m_text);
    // With a limit of 5 and 3 characters present, pasting "abcd" takes "ab". Text that setText()
    // made longer than the limit is kept, but accepts nothing more.
    size_t limit = m_maxLength > 0 ? static_cast<size_t>(m_maxLength) : SIZE_MAX;
    std::string accepted;
    for (size_t i = 0; i < utf8.size() && count < limit;) {
        size_t next = nextCodePointStart(utf8, i);
        std::string codePoint = utf8.substr(i, next - i);
        i = next;
        if (isLineBreak(codePoint) && !acceptsLineBreaks()) continue;
        accepted += codePoint;
        ++count;
    }
    if (accepted.empty()) return;
    m_text += accepted;
    notifyTextChanged();
}

void EditBox::deleteBackward() {
    if (m_text.empty()) return;
    popLastCodePoint(m_text);
    notifyTextChanged();
}

void EditBox::notifyTextChanged() {
    refreshDisplay();
    RefPtr<EditBox> protector(this);
    std::string text = m_text;  // the delegate may change the box while it reads this
    if (m_delegate) m_delegate->editBoxTextChanged(this, text);
}

}  // namespace engine
