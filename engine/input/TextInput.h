#pragma once
// Routes typed text to the one widget that has the keyboard focus.

#include <string>

namespace engine {

class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void insertReturn() = 0;
    // Focus was taken away (another widget, or the widget left the stage).
    virtual void focusLost() = 0;
};

class TextInput {
public:
    static TextInput& instance();

    void focus(TextInputClient* client);
    // Clears the focus if `client` holds it, without telling it.
    void release(TextInputClient* client);
    TextInputClient* focused() const { return m_client; }
    bool hasFocus() const { return m_client != nullptr; }

    void insertText(const std::string& utf8);
    void deleteBackward();
    void insertReturn();

private:
    TextInputClient* m_client = nullptr;
};

}  // namespace engine
