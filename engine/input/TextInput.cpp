/*
 * Hands each editing event to the client in m_client, a raw pointer held without ownership; while
 * it is null, events are dropped.
 */
#include "engine/input/TextInput.h"

namespace engine {

TextInput& TextInput::instance() {
    static TextInput input;
    return input;
}

void TextInput::focus(TextInputClient* client) {
    if (m_client == client) return;
    TextInputClient* previous = m_client;
    // Stored before the old holder is told, so a focusLost() that calls release() on itself finds
    // no match and cannot clear the new focus.
    m_client = client;
    if (previous) previous->focusLost();
}

void TextInput::release(TextInputClient* client) {
    if (m_client == client) m_client = nullptr;
}

void TextInput::dismiss() { focus(nullptr); }

void TextInput::insertText(const std::string& utf8) {
    if (m_client) m_client->insertText(utf8);
}

void TextInput::deleteBackward() {
    if (m_client) m_client->deleteBackward();
}

void TextInput::insertReturn() {
    if (m_client) m_client->insertReturn();
}

void TextInput::moveFocus(FocusDirection direction) {
    if (m_client) m_client->moveFocus(direction);
}

void TextInput::touchBegan(Vec2 worldPoint) {
    if (m_client && !m_client->keepsFocusOnTouchAt(worldPoint)) dismiss();
}

}  // namespace engine
