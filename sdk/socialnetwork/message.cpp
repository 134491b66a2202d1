/*
 * Builds the text forms of a message, the recipient id list and a readable summary, the second
 * using the first.
 */
#include "sdk/socialnetwork/message.h"

#include "framework/ostrel/src/common/lang/number.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;

DStringPtr Message::toIdsText() const {
    if (!to || to->length() == 0) return nullptr;
    DStringPtr text(u"");
    bool first = true;
    // The separator depends on the first id written, not on the index: null, 7, 9 gives "7,9". An
    // array of nothing but nulls gives an empty text.
    for (int i = 0; i < to->length(); ++i) {
        IUser* user = to->elementAt(i);
        if (!user) continue;
        text = text + (first ? u"" : u",") + lang::DInteger::toString(user->getQcUserId());
        first = false;
    }
    return text;
}

DStringPtr Message::toString() const {
    const auto orNull = [](const DStringPtr& s) { return s ? s : DStringPtr(u"<null>"); };
    const DStringPtr sender = from ? lang::DInteger::toString(from->getQcUserId()) : DStringPtr();
    return DStringPtr(u"Message{from=") + orNull(sender) + u", to=" + orNull(toIdsText()) + u", body=" + orNull(body) +
           u"}";
}

}  // namespace com::brightkeel::sdk::socialnetwork
