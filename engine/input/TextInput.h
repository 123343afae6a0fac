#pragma once
// Routes typed text to the one widget that has the keyboard focus, and takes
// the focus away the ways a phone's keyboard closes: a touch elsewhere, the
// window losing the focus, another widget taking it.

#include <string>
#include "engine/base/Geometry.h"

namespace engine {

// Where Tab (Next) and Shift+Tab (Previous) move the focus.
enum class FocusDirection { Next, Previous };

class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void insertReturn() = 0;
    // Tab or Shift+Tab was pressed.
    virtual void moveFocus(FocusDirection direction) = 0;
    // Whether a touch beginning at this world point is on the widget; a touch
    // anywhere else takes the focus away.
    virtual bool keepsFocusOnTouchAt(Vec2 worldPoint) const = 0;
    // Focus was taken away (another widget, a touch elsewhere, the window).
    virtual void focusLost() = 0;
};

class TextInput {
public:
    static TextInput& instance();

    void focus(TextInputClient* client);
    // Clears the focus if `client` holds it, without telling it.
    void release(TextInputClient* client);
    // Takes the focus away and tells its holder, as closing the keyboard does.
    void dismiss();
    TextInputClient* focused() const { return m_client; }
    bool hasFocus() const { return m_client != nullptr; }

    void insertText(const std::string& utf8);
    void deleteBackward();
    void insertReturn();
    void moveFocus(FocusDirection direction);
    // Every touch passes here before any listener hears it, so a touch
    // elsewhere ends the editing whichever widget then takes the touch.
    void touchBegan(Vec2 worldPoint);

private:
    TextInputClient* m_client = nullptr;
};

}  // namespace engine
