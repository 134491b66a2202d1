/*
 * Looks up each signature text or factor in the SDK settings at every call and falls back to a
 * built-in value when the setting is unusable, keeping no state of its own.
 */
#include "sdk/quillcrest/sign_tags.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

namespace com::brightkeel::sdk::quillcrest {

using qmt::lang::DStringPtr;

namespace {
// A setting that is absent or empty keeps the built-in text.
DStringPtr settingOr(const char16_t* key, const char16_t* builtIn) {
    const DStringPtr value = BKLib::getProperty(DStringPtr(key));
    return value && value->length() > 0 ? value : DStringPtr(builtIn);
}
}  // namespace

DStringPtr SignTags::service() { return settingOr(kServiceKey, u"k7"); }
DStringPtr SignTags::message() { return settingOr(kMessageKey, u"k7qmessage"); }
DStringPtr SignTags::bonus() { return settingOr(kBonusKey, u"KQB_SIGN"); }

int32_t SignTags::ownCodeFactor(int which) {
    static constexpr int32_t kBuiltIn[3] = {3, 7, 11};
    // Guards both array reads below; 1 leaves a product unchanged.
    if (which < 0 || which > 2) return 1;
    const int32_t value = BKLib::getIntProperty(DStringPtr(kOwnCodeFactorKeys[which]), kBuiltIn[which]);
    // For index 1, a setting of 0 or -4 gives 7, while 5 is used as it is.
    return value > 0 ? value : kBuiltIn[which];
}

}  // namespace com::brightkeel::sdk::quillcrest
