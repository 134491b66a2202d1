// The news channels as the SDK's pause, resume and stop reach them. The news module is not
// built: no instance ever exists, so each hook has nothing to do.
#pragma once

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

private:
    static inline lang::DPtr<ServerArticles> instance_;
};

}  // namespace com::brightkeel::sdk
