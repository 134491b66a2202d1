// Nanoseconds per call of k7qTimerGetInt through a wrapped table entry (on the system stack
// already, and carried over from the application stack, lock-free and locked) against a
// direct call and against the table with thunks disabled; and a fibre switch there and back
// against a plain function call and against Boost.Context's jump there and back (the
// reference only: it is never linked into the launcher). The ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <cstdio>
#include <map>
#include <string>

#ifdef K7Q_HAVE_BOOST_CONTEXT
#include <boost/context/detail/fcontext.hpp>
#endif

#include "launcher/core/fibres/fibres.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/fibres/thunks.h"
#include "launcher/core/timers/timers.h"

using namespace k7q;

namespace {

using GetInt = int32_t (*)(int32_t);

// Filled before the runs; volatile so that no call is inlined or hoisted.
GetInt volatile g_direct = k7qTimerGetInt;
GetInt volatile g_lockFree = nullptr;
GetInt volatile g_locked = nullptr;
GetInt volatile g_disabled = nullptr;

void CallLoop(benchmark::State& state, GetInt volatile& entry) {
    for (auto _ : state) benchmark::DoNotOptimize(entry(0));
}

void Direct(benchmark::State& state) { CallLoop(state, g_direct); }
void TableDisabledThunks(benchmark::State& state) { CallLoop(state, g_disabled); }
void WrappedOnSystemStack(benchmark::State& state) { CallLoop(state, g_lockFree); }

// The loop itself runs on an application stack, so that every call is carried over.
struct AppLoop {
    benchmark::State* state;
    GetInt volatile* entry;
};
int32_t RunLoop(void* parameter) {
    auto* loop = static_cast<AppLoop*>(parameter);
    CallLoop(*loop->state, *loop->entry);
    return 0;
}
void WrappedFromAppStack(benchmark::State& state) {
    AppLoop loop = {&state, &g_lockFree};
    AppStackRun(RunLoop, &loop, 0x80000);
}
void WrappedLockedFromAppStack(benchmark::State& state) {
    AppLoop loop = {&state, &g_locked};
    AppStackRun(RunLoop, &loop, 0x80000);
}

__attribute__((noinline)) int32_t Plain(int32_t x) {
    benchmark::ClobberMemory();
    return x + 1;
}
void PlainCall(benchmark::State& state) {
    int32_t x = 0;
    for (auto _ : state) benchmark::DoNotOptimize(x = Plain(x));
}

int32_t Bounce(void*) {
    for (;;) FibreSwitchTo(FibreOwn());
}
void FibreSwitchThereAndBack(benchmark::State& state) {
    FibreContext* fibre = FibreCreate(Bounce, 0x10000, nullptr);
    for (auto _ : state) FibreSwitchTo(fibre);
    FibreRelease(fibre);
}

#ifdef K7Q_HAVE_BOOST_CONTEXT
namespace fcontext = boost::context::detail;

void BoostBounce(fcontext::transfer_t from) {
    for (;;) from = fcontext::jump_fcontext(from.fctx, nullptr);
}
void BoostJumpThereAndBack(benchmark::State& state) {
    alignas(64) static char stack[0x10000];
    fcontext::fcontext_t to = fcontext::make_fcontext(stack + sizeof stack, sizeof stack, BoostBounce);
    for (auto _ : state) to = fcontext::jump_fcontext(to, nullptr).fctx;
}
BENCHMARK(BoostJumpThereAndBack);
#endif


}  // namespace

BENCHMARK(Direct);
BENCHMARK(TableDisabledThunks);
BENCHMARK(WrappedOnSystemStack);
BENCHMARK(WrappedFromAppStack);
BENCHMARK(WrappedLockedFromAppStack);
BENCHMARK(PlainCall);
BENCHMARK(FibreSwitchThereAndBack);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ThreadRecordCreate();
    SystemLockCreate();
    TimerDeviceStart();
    StackSwitchConfigure(true, true, false);
    const void* function = reinterpret_cast<const void*>(k7qTimerGetInt);
    // As the table hands it out: lock-free, and no stack words to copy.
    g_lockFree = reinterpret_cast<GetInt>(
        DynamicThunkGet(function, 4, true, ThunkStackArgsOf<decltype(&k7qTimerGetInt)>()));
    g_locked = reinterpret_cast<GetInt>(
        DynamicThunkGet(reinterpret_cast<const void*>(k7qTimerGetError), 4, false));
    StackSwitchConfigure(true, true, true);
    g_disabled = reinterpret_cast<GetInt>(DynamicThunkGet(function, 4, true));
    StackSwitchConfigure(true, true, false);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("TableDisabledThunks", "Direct");
    reporter.PrintTimeRatio("WrappedOnSystemStack", "Direct");
    reporter.PrintTimeRatio("WrappedFromAppStack", "Direct");
    reporter.PrintTimeRatio("WrappedLockedFromAppStack", "Direct");
    reporter.PrintTimeRatio("FibreSwitchThereAndBack", "PlainCall");
#ifdef K7Q_HAVE_BOOST_CONTEXT
    reporter.PrintTimeRatio("FibreSwitchThereAndBack", "BoostJumpThereAndBack");
#endif
    benchmark::Shutdown();
    TimerDeviceStop();
    SystemLockDestroy();
    ThreadRecordRelease();
    return 0;
}
