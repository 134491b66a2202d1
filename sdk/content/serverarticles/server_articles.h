// The news channels as the SDK's pause, resume and stop and the game reach them. The news
// module is not built: no instance ever exists, no channel is available, and each call has
// nothing to do.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class ServerArticles : public lang::DObject {
public:
    QMT_CLASS_NAME(ServerArticles)

    static lang::DPtr<ServerArticles> getInstance() { return instance_; }
    static void onPause() {}
    static void onResume() {}
    static void releaseInstance() { instance_ = nullptr; }
    // The game's start-up and its news command; nothing is shown without the module.
    static void enableChannel(int32_t, int32_t, const lang::DObjectPtr&) {}
    static bool showArticles(int32_t) { return false; }
    // While a channel's news window is open its news button keeps its count.
    static bool isWindowOpen(int32_t) { return false; }

private:
    static inline lang::DPtr<ServerArticles> instance_;
};

}  // namespace com::brightkeel::sdk
