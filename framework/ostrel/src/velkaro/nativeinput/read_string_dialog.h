// The completion side of the native text entry: the record that carries the caller's
// delegate and user data to the platform's callback, and that callback.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::microedition::lcdui {

class DReadStringDialog {
public:
    // Called with the entered text and the user data.
    using Delegate = lang::WeakDelegateOf<void(const lang::DStringPtr&, const lang::DObjectPtr&)>;

    // A plain heap record: made by the text entry, freed exactly once, by onTextEntered or
    // by the entry that could not start. It holds one reference to the user data.
    struct Completion {
        Completion(const Delegate& delegate, const lang::DObjectPtr& userData)
            : target(delegate.target), method(delegate.function), weakId(delegate.weakId), userData(userData) {}
        Delegate delegate() const { return {target, method, weakId}; }

        lang::DObject* target;
        void (*method)(lang::DObject*, const lang::DStringPtr&, const lang::DObjectPtr&);
        uint32_t weakId;
        lang::DObjectPtr userData;
    };

    // One line of text from the player, reported later to the delegate. flags bit 0 asks
    // for a password field. Platforms of the OS prompt answer at once, or through the web
    // page where the prompt is missing; the others ask the text-entry extension. False
    // when the extension refused for want of resources.
    static bool show(const lang::DStringPtr& title, const lang::DStringPtr& text, int32_t flags,
                     const Delegate& delegate, const lang::DObjectPtr& userData);

    // The platform's completion callback: text is NUL-terminated UTF-8 or null, completion
    // the record, which it frees also while an exception passes. Always 0.
    static int32_t onTextEntered(void* text, void* completion);
};

}  // namespace qmt::microedition::lcdui
