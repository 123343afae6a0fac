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
    // Return was pressed; editing has already ended.
    virtual void editBoxReturn(EditBox*) {}
};

}  // namespace engine
