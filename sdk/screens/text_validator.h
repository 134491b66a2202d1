// TextValidator: checks a text typed into an input field; null when valid, else the error
// text (a string-table id, or for the length errors the resolved text with its limit).
// CommonTextValidator: the one rule set, picked by kind, optionally requiring a text.
#pragma once

#include <cstdint>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/sn_gui_interface.h"

namespace com::brightkeel::sdk::gui {

namespace lang = qmt::lang;

// Derives from the networks' validator so that one object serves the forms' records too.
class TextValidator : public socialnetworks::SNTextValidator {};
using TextValidatorPtr = lang::DPtr<TextValidator>;

class CommonTextValidator;
using CommonTextValidatorPtr = lang::DPtr<CommonTextValidator>;

class CommonTextValidator final : public TextValidator {
public:
    static constexpr int32_t DIGITS = 0;
    static constexpr int32_t PHONE = 1;
    static constexpr int32_t EMAIL = 2;
    static constexpr int32_t LOGIN = 3;
    static constexpr int32_t PASSWORD = 4;
    static constexpr int32_t ANY = 5;

    QMT_CLASS_NAME(CommonTextValidator)

    // Any kind is accepted; an unknown one fails only on a non-empty text.
    static CommonTextValidatorPtr create(int32_t kind, bool required);
    // DIllegalStateException for a non-empty text under an unknown kind.
    lang::DStringPtr validate(const lang::DStringPtr& text) override;

    int32_t kind;
    bool required;

private:
    CommonTextValidator(int32_t kind, bool required) : kind(kind), required(required) {}
};

}  // namespace com::brightkeel::sdk::gui
