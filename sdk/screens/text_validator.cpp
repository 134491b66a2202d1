/*
 * Checks a typed text against the rules of one kind and returns null or the first error found.
 * validate settles an empty text by the required flag alone, then runs the kind's checks in order,
 * so a length error wins over a wrong character. Length errors go through lengthError, which looks
 * up the text and fills in the limit; the others are returned as bare ids.
 */
#include "sdk/screens/text_validator.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/char_class.h"

namespace com::brightkeel::sdk::gui {

namespace {

using socialnetwork::isAsciiDigit;

bool validatorLetterOrDigit(char16_t c) {
    return isAsciiDigit(c) || socialnetwork::isAsciiUpper(c) || socialnetwork::isAsciiLower(c);
}

// The setting's text with every "[m]" replaced by the limit; "" when the setting is missing.
lang::DStringPtr lengthError(const char16_t* id, int32_t limit) {
    const lang::DStringPtr text = BKLib::getPropertyOr(lang::DStringPtr(id), lang::DStringPtr(u""));
    if (!text) return lang::DStringPtr(u"");
    // The limit is known only here, so the text is resolved now: with limit 4, "[m]" becomes "4".
    return text->replace(lang::DStringPtr(u"[m]"), lang::DInteger::toString(limit));
}

}  // namespace

CommonTextValidatorPtr CommonTextValidator::create(int32_t kind, bool required) {
    return CommonTextValidatorPtr(new CommonTextValidator(kind, required));
}

lang::DStringPtr CommonTextValidator::validate(const lang::DStringPtr& text) {
    // Past this line the text has at least one character, which the first and last character tests
    // under LOGIN rely on.
    if (!text || text->length() == 0) return required ? lang::DStringPtr(u"QC-T-29") : lang::DStringPtr();
    const int n = text->length();
    switch (kind) {
        case DIGITS:
            for (int i = 0; i < n; ++i)
                if (!isAsciiDigit(text->charAt(i))) return lang::DStringPtr(u"QC-T-30");
            return nullptr;
        case PHONE:
            for (int i = 0; i < n; ++i) {
                const char16_t c = text->charAt(i);
                // A plus sign counts only in first place: "+123" passes, "1+23" does not.
                if (!isAsciiDigit(c) && !(i == 0 && c == u'+')) return lang::DStringPtr(u"QC-T-31");
            }
            return nullptr;
        case EMAIL:
            // Tests only that both characters occur, not their order or place.
            if (text->indexOf(u'@') >= 0 && text->indexOf(u'.') >= 0) return nullptr;
            return lang::DStringPtr(u"QC-T-32");
        case LOGIN:
            // Both limits are inclusive: 4 and 24 characters pass.
            if (n < 4) return lengthError(u"QC-T-33", 4);
            if (n > 24) return lengthError(u"QC-T-34", 24);
            // A dot may stand inside a login but not at either end: "a.bc" passes, ".abc" gives
            // this error.
            if (text->charAt(0) == u'.' || text->charAt(n - 1) == u'.') return lang::DStringPtr(u"QC-T-35");
            for (int i = 0; i < n; ++i) {
                const char16_t c = text->charAt(i);
                if (!validatorLetterOrDigit(c) && c != u'.' && c != u'_') return lang::DStringPtr(u"QC-T-36");
            }
            return nullptr;
        case PASSWORD:
            if (n < 4) return lengthError(u"QC-T-33", 4);
            if (n > 50) return lengthError(u"QC-T-34", 50);
            for (int i = 0; i < n; ++i) {
                const char16_t c = text->charAt(i);
                // Passwords also take '#' and '@', and a dot may stand at either end.
                if (!validatorLetterOrDigit(c) && c != u'#' && c != u'.' && c != u'@' && c != u'_')
                    return lang::DStringPtr(u"QC-T-36");
            }
            return nullptr;
        case ANY:
            return nullptr;
        default:
            lang::throwException(lang::DIllegalStateException);
    }
}

}  // namespace com::brightkeel::sdk::gui
