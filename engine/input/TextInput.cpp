/*
 * Passes typed text and editing keys to the one client that holds the focus, and drops them when
 * there is none.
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
    // Set before focusLost(), so a release() made there by the old client cannot clear the new
    // one.
    m_client = client;
    if (previous) previous->focusLost();
}

void TextInput::release(TextInputClient* client) {
    if (m_client == client) m_client = nullptr;
}

void TextInput::insertText(const std::string& utf8) {
    if (m_client) m_client->insertText(utf8);
}

void TextInput::deleteBackward() {
    if (m_client) m_client->deleteBackward();
}

void TextInput::insertReturn() {
    if (m_client) m_client->insertReturn();
}

}  // namespace engine
