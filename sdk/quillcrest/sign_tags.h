// The fixed texts and numbers that the player-service requests mix into their signatures.
// Client and server must agree on them, so a deployment sets them in the SDK settings; the
// built-in values only serve a build that talks to no real server.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"

namespace com::brightkeel::sdk::quillcrest {

class SignTags {
public:
    static constexpr const char16_t* kServiceKey = u"QC_SIGN_SERVICE";
    static constexpr const char16_t* kMessageKey = u"QC_SIGN_MESSAGE";
    static constexpr const char16_t* kBonusKey = u"QC_SIGN_BONUS";
    static constexpr const char16_t* kOwnCodeFactorKeys[3] = {u"QC_OWN_CODE_FACTOR_GAME", u"QC_OWN_CODE_FACTOR_PROD",
                                                              u"QC_OWN_CODE_FACTOR_PORT"};

    // Two characters: the account, profile, link and data-slot actions.
    static qmt::lang::DStringPtr service();
    // Ten characters: the message actions.
    static qmt::lang::DStringPtr message();
    // Eight characters: the bonus request and its reply key.
    static qmt::lang::DStringPtr bonus();
    // The factors of the game, product and port ids in the own-code sign text (0, 1, 2); a
    // setting that is no positive number keeps the built-in factor.
    static int32_t ownCodeFactor(int which);
};

}  // namespace com::brightkeel::sdk::quillcrest
