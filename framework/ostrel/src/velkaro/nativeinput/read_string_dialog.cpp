/*
 * Asks the player for a line of text and carries the caller's delegate to the answer in a heap
 * Completion record. The platform type picks the route: an OS prompt that answers before show
 * returns, a web page where that prompt is missing, or the extension's input box. The route that
 * takes the entry also takes the record, and both the prompt and the box deliver through
 * onTextEntered.
 */
#include "framework/ostrel/src/velkaro/nativeinput/read_string_dialog.h"

#include <memory>

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/velkaro/nativeinput/read_string_page.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::microedition::lcdui {

bool DReadStringDialog::show(const lang::DStringPtr& title, const lang::DStringPtr& text, int32_t flags,
                             const Delegate& delegate, const lang::DObjectPtr& userData) {
    if (!title || !text || !delegate.isSet()) lang::throwException(lang::DIllegalArgumentException);
    lang::DbyteArrayPtr title8 = title->getBytesUTF8(true);
    lang::DbyteArrayPtr text8 = text->getBytesUTF8(true);
    auto record = std::make_unique<Completion>(delegate, userData);
    switch (lang::DSystem::getPlatformType()) {
        case 7: case 10: case 12: case 13:
            if (zu::k7qOSReadStringAvailable()) {
                // A cancelled or empty prompt completes with the initial text.
                const char* initial = reinterpret_cast<const char*>(text8->data());
                const char* answer = zu::k7qOSReadStringPrompt(reinterpret_cast<const char*>(title8->data()),
                                                               initial, static_cast<uint32_t>(flags));
                // Ownership is given up before the call because onTextEntered deletes the record
                // itself. The delegate has therefore already run when show returns on this route.
                onTextEntered(const_cast<char*>(answer && *answer ? answer : initial), record.release());
            } else {
                DReadStringPage::start(title, text, flags, std::move(record));
            }
            return true;
        default: break;
    }
    // Zero means the box was accepted. Until then the record stays owned here and the extension
    // sees only a raw pointer, so a refusal cannot leak it.
    if (zu::k8qReadStringShowInputBox(reinterpret_cast<const char*>(title8->data()),
                                      reinterpret_cast<const char*>(text8->data()), static_cast<uint32_t>(flags),
                                      reinterpret_cast<const void*>(&onTextEntered), record.get()) == 0) {
        record.release();  // the callback owns it now
        return true;
    }
    record.reset();
    // Code 3 is the one refusal reported as false; code 1 and all the others become exceptions.
    switch (zu::k8qReadStringGetError()) {
        case 1: lang::throwException(lang::DIllegalArgumentException);
        case 3: return false;
        default: lang::throwException(lang::DIllegalStateException);
    }
}

int32_t DReadStringDialog::onTextEntered(void* text, void* completion) {
    // Owned from here on: freed after the delegate ran or while an exception passes.
    std::unique_ptr<Completion> record(static_cast<Completion*>(completion));
    lang::DStringPtr entered = lang::DString::fromUTF8(static_cast<const char*>(text));
    if (record) record->delegate().invoke(entered, record->userData);
    return 0;
}

}  // namespace qmt::microedition::lcdui
