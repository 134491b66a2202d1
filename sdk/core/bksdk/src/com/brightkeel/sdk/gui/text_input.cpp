/*
 * Describes a form field by its base object text, caption and starting text, and lets go of its
 * references on destruction.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/text_input.h"

namespace com::brightkeel::sdk::gui {

TextInput::~TextInput() {
    validator = nullptr;
    extra = nullptr;
    text = nullptr;
    label = nullptr;
}

lang::DStringPtr TextInput::toString() const {
    lang::DStringPtr own = lang::DObject::toString();
    return own + u" (" + label + u": " + text + u")";
}

}  // namespace com::brightkeel::sdk::gui
