/*
 * Sets up the process once for the I/O tests: it starts the launcher services they need, fills the
 * launcher's function table and binds the engine to a changed copy of it. In that copy the memory
 * entries use the C heap and the two time entries lead to Clock and Utc, which follow the
 * fixture's fake times when these are set.
 */
#include <cstdlib>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "tests/framework/io/io_fixture.h"
#include "tests/support/c_heap_table.h"

namespace {

// Both pointers are filled while SetUp patches the table, so the replacements can fall back on
// them only after that.
int64_t (*realClock)() = nullptr;
int64_t (*realUtc)() = nullptr;
// Each read returns the fake time and then moves it on: from 100 with a step of 5, calls give 100,
// 105, 110. A negative value selects the real clock.
int64_t Clock() {
    if (qmt::test::fakeClockMs < 0) return realClock();
    const int64_t now = qmt::test::fakeClockMs;
    qmt::test::fakeClockMs += qmt::test::fakeClockStepMs;
    return now;
}
// This time stands still between calls, and 0 counts as a fake time.
int64_t Utc() { return qmt::test::fakeUtcMs >= 0 ? qmt::test::fakeUtcMs : realUtc(); }

// The launcher's table with the memory entries on the C heap: the framework's pools live as
// long as the process, longer than any heap of the memory device.
class IoEnvironment : public testing::Environment {
public:
    // The order matters: the compression handlers are set before that subsystem starts, the table
    // is filled before it is patched, and the engine is bound before its own resets and CrtStart.
    void SetUp() override {
        k7q::ThreadRecordCreate();
        k7q::ErrorRecordingRaise();
        k7q::ConfigDeviceStart();
        k7q::SubsystemSetHandlers(k7q::kSubsystemCompression, k7q::CompressionDeviceStart,
                                  k7q::CompressionDeviceStop);
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemCompression), 0);
        ASSERT_TRUE(k7q::SystemApiTableFill(&table_));
        funcs_ = k7q::testing::WithCHeap(table_, [](const std::string& name, k7q::SystemApiFunction& f) {
            if (name == "k7qTimerGetMs") {
                // The original entry is saved before it is overwritten, since the replacement
                // calls it.
                realClock = reinterpret_cast<int64_t (*)()>(f);
                f = reinterpret_cast<k7q::SystemApiFunction>(&Clock);
            } else if (name == "k7qTimerGetUTC") {
                realUtc = reinterpret_cast<int64_t (*)()>(f);
                f = reinterpret_cast<k7q::SystemApiFunction>(&Utc);
            }
        });
        // The engine is given the address of bound_, which points into funcs_. Both are members so
        // that they outlive SetUp, and funcs_ must not be resized after this.
        bound_ = table_;
        bound_.funcs = funcs_.data();
        zu::ApiBind(&bound_);
        zu::ExtStubsReset();
        zu::ThreadsReset();
        zu::SocketsReset();
        zu::ConsoleReset();
        zu::CrtStart();
    }

private:
    k7q::SystemApiTable table_{};
    k7q::SystemApiTable bound_{};
    std::vector<k7q::SystemApiFunction> funcs_;
};

// Registration happens during static initialisation, before the tests run, and GoogleTest takes
// ownership of the object. Nothing reads the variable, hence the attribute.
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new IoEnvironment);

}  // namespace
