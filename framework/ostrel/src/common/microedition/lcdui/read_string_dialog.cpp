#include "framework/ostrel/src/common/microedition/lcdui/read_string_dialog.h"

#include <memory>

namespace qmt::microedition::lcdui {

int32_t DReadStringDialog::onTextEntered(void* text, void* completion) {
    // Owned from here on: freed after the delegate ran or while an exception passes.
    std::unique_ptr<Completion> record(static_cast<Completion*>(completion));
    lang::DStringPtr entered = lang::DString::fromUTF8(static_cast<const char*>(text));
    if (record) record->delegate().invoke(entered, record->userData);
    return 0;
}

}  // namespace qmt::microedition::lcdui
