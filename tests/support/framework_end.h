// For the main of a test module that runs the framework without the bridge: the end of the
// framework's run as the bridge's shutdown makes it. The system's exit callbacks let the task
// scheduler and the name lookups go while the module's heaps still hold them; the run's end
// at unload only forgets them. Declared first in main, so that it ends after everything else.
#pragma once

#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::test {

struct FrameworkEnd {
    FrameworkEnd() = default;
    FrameworkEnd(const FrameworkEnd&) = delete;
    FrameworkEnd& operator=(const FrameworkEnd&) = delete;
    ~FrameworkEnd() { lang::DSystem::releaseStatics(); }
};

}  // namespace qmt::test
