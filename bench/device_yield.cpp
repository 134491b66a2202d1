// k7qDeviceYield(0) in a game loop against the cheapest thing a loop could do instead: an
// empty call plus one clock read. The ratio (yield / reference) is printed after the runs.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <cstdio>
#include <map>
#include <string>

#include "launcher/core/device/device_api.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/timers/timers.h"

namespace {

__attribute__((noinline)) void Empty() { benchmark::ClobberMemory(); }

void EmptyCallAndClock(benchmark::State& state) {
    for (auto _ : state) {
        Empty();
        benchmark::DoNotOptimize(k7q::k7qTimerGetMs());
    }
}

void DeviceYieldZero(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(k7q::k7qDeviceYield(0));
}

BENCHMARK(EmptyCallAndClock);
BENCHMARK(DeviceYieldZero);


}  // namespace

int main(int argc, char** argv) {
    k7q::DeviceWiringInstall();
    if (k7q::SubsystemsStart(k7q::kSubsystemThreadCore | k7q::kSubsystemTimer | k7q::kSubsystemCallbacks) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("DeviceYieldZero", "EmptyCallAndClock");
    k7q::SubsystemsStop(0xFFFFFFFFu);
    return 0;
}
