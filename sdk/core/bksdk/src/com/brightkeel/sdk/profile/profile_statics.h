// State that exists once per process for all player profiles.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/async_request.h"

namespace com::brightkeel::sdk {

// Setting of the more-games page address.
inline constexpr char16_t kMoreGamesKey[] = u"MGU";
inline constexpr char16_t kInstallTimeKey[] = u"REQ_APP_INST_T";

struct ProfileStatics {
    int64_t featureMask = 0;
    lang::DStringPtr moreGamesAddress;
    qmt::util::AsyncRequestQueuePtr requests;
    bool autoLoginTried = false;
    bool installRequested = false;
};

ProfileStatics& profileStatics();

}  // namespace com::brightkeel::sdk
