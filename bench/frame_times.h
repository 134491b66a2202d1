// Frame times kept one a frame, for their p50 and p95 beside the mean the reporter gives, and
// the bare frame that only clears and swaps: the reference of the benchmarks that time the
// game's frame on Mesa. Each frame ends with a finish, so that the rasteriser's work is inside it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/gl/gl_layer.h"

namespace bench {

// The processor time of the whole process (every thread), in milliseconds.
inline double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Manual time: register with UseManualTime(). With cpuMs, each frame's processor time too.
inline void TimeFrames(benchmark::State& state, void (*frame)(), std::vector<double>* ms,
                       std::vector<double>* cpuMs = nullptr) {
    for (auto _ : state) {
        const double cpu = cpuMs ? ProcessCpuMs() : 0;
        const auto start = std::chrono::steady_clock::now();
        frame();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (cpuMs) cpuMs->push_back(ProcessCpuMs() - cpu);
        ms->push_back(took.count() * 1e3);
        state.SetIterationTime(took.count());
    }
}

inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

inline void BareFrame() {
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    zu::ZuGLClearColor(1, 1, 1, 1);
    zu::ZuGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zu::ZuGxSwapBuffers();
    zu::ZuGLFinish();
}

// "name p50 a ms vs bare b ms, ratio a/b", then the same for p95.
inline void PrintPercentileRatios(const char* name, const std::vector<double>& frames, const std::vector<double>& bare) {
    for (double p : {0.5, 0.95}) {
        const double a = Percentile(frames, p), b = Percentile(bare, p);
        std::printf("%s p%d %.3f ms vs bare %.3f ms, ratio %.2f\n", name, int(p * 100 + 0.5), a, b, b > 0 ? a / b : 0);
    }
}

}  // namespace bench
