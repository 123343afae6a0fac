#pragma once
// What an edit box tells its owner. Every call has an empty default, so an
// owner overrides only what it cares about.

#include <string>

namespace engine {

class EditBox;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    virtual void editBoxTextChanged(EditBox*, const std::string& /*text*/) {}
    virtual void editBoxEditingDidEnd(EditBox*) {}
    // Editing has ended, whichever way it ended (return, Tab, a touch
    // elsewhere, another box taking the focus, the window losing it, the box
    // disabled): once per editing, right after editBoxEditingDidEnd, as a
    // phone's box reports its keyboard closing. Leaving the stage ends
    // editing without either call.
    virtual void editBoxReturn(EditBox*) {}
};

}  // namespace engine
