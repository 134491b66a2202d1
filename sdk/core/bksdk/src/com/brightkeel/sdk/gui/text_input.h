// One text field of an SDK form: caption, starting text, flags, validator and longest entry.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"

namespace com::brightkeel::sdk::gui {

namespace lang = qmt::lang;

class TextInput final : public lang::DObject {
public:
    TextInput(const lang::DStringPtr& label, const lang::DStringPtr& text, bool password, bool counter,
              const lang::DObjectPtr& extra, const lang::DObjectPtr& validator, int32_t maxLength)
        : label(label), text(text), password(password), counter(counter), extra(extra), validator(validator),
          maxLength(maxLength) {}
    ~TextInput() override;
    QMT_CLASS_NAME(TextInput)

    // The object's own text, then " (label: text)".
    lang::DStringPtr toString() const override;

    lang::DStringPtr label;
    lang::DStringPtr text;
    // The entry is shown masked.
    bool password;
    // The box shows the entry's length and " CHARS".
    bool counter;
    lang::DObjectPtr extra;
    lang::DObjectPtr validator;
    int32_t maxLength;
};
using TextInputPtr = lang::DPtr<TextInput>;
using TextInputArray = lang::DArrayOf<TextInput>;
using TextInputArrayPtr = lang::DArrayOfPtr<TextInput>;

}  // namespace com::brightkeel::sdk::gui
