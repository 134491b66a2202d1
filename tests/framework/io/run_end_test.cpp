// The framework's run over the C layer's: the layer's end ends the framework's run, also
// after an earlier run of the layer was detached (unloaded while it ran) with its exit
// functions dropped.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/lang/pool.h"
#include "tests/framework/io/io_fixture.h"

namespace qmt::test {
namespace {

using lang::DExitDeleter;
using lang::FixedSizePool;

TEST(RunEnd, TheRunAfterADetachStillEndsTheFramework) {
    FixedSizePool* detached = nullptr;
    FixedSizePool* current = nullptr;
    // A detached run's own records are left to the module's heap, which goes with the module;
    // here that heap is the process's, so the run to detach is one whose records may stay.
    zu::CrtEnd();
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler kept;
#endif
        zu::CrtStart();
    }
    lang::lazyPool(detached, 16, 4, 1, DExitDeleter::instance()).allocate();
    zu::CrtDetach();
    zu::CrtStart();
    lang::lazyPool(current, 16, 4, 1, DExitDeleter::instance()).allocate();
    zu::CrtEnd();
    EXPECT_EQ(detached, nullptr);
    EXPECT_EQ(current, nullptr) << "the run's end ended the framework's run";
    // The later cases get a run of their own.
    zu::CrtStart();
}

}  // namespace
}  // namespace qmt::test
