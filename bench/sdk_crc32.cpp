// The SDK's CRC32::update over 1 MiB against zlib's crc32 in the same run; prints the ratio.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>

#include "bench/ratio_reporter.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "bench/malloc_heap.h"

namespace {

using com::brightkeel::sdk::CRC32;
// Times two checksum loops over one shared buffer. main fills g_data and has the CRC32 tables made
// before the run, then releases both after the ratio is printed.
constexpr int kSize = 1 << 20;
qmt::lang::DbyteArrayPtr g_data;

void SdkCrc32(benchmark::State& state) {
    for (auto _ : state) {
        CRC32 crc;
        crc.update(g_data, 0, kSize);
        benchmark::DoNotOptimize(crc.getValue());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
void ZlibCrc32(benchmark::State& state) {
    const auto* p = reinterpret_cast<const Bytef*>(g_data->data());
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, p, kSize));
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(SdkCrc32);
BENCHMARK(ZlibCrc32);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zu::test::FakeApi api;
    bench::BindMallocHeap(api);
    g_data = new qmt::lang::DbyteArray(kSize);
    // The shift keeps the low byte from simply repeating every 256 bytes: at i = 128 the sum is
    // 16768 + 1 = 16769, stored as -127. The largest product, about 137 million, still fits an
    // int.
    for (int i = 0; i < kSize; ++i) g_data->data()[i] = static_cast<signed char>(i * 131 + (i >> 7));
    CRC32::initTables();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("SdkCrc32", "ZlibCrc32");
    CRC32::releaseTables();
    // Released here while api still exists, not at static destruction after main.
    g_data = nullptr;
    return 0;
}
