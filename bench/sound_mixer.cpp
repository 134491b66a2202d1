// The mixer on its hot path: one second of 8 channels mixed at 44.1 kHz stereo, in the
// output thread's chunks, against a plain loop doing the same work (each channel stepped from
// its rate in 16.16 fixed point with linear interpolation, scaled by its volume, summed,
// scaled by the master volume, clamped, written to both sides); and the resampler (22050 to
// 44100 Hz) against libsamplerate's linear converter on the same data.
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/media/sound/sound_mixer.h"

namespace {

// Times one second of mixing and one second of resampling, each beside a counterpart fed from the
// same tone in Source(). MixEightChannels drives a mixer object chunk by chunk; ReferenceMixSecond
// does the arithmetic itself with the same eight rates, channel volumes of 160 + 12n and master
// volume of 200, which are written out in both and must change together. ResampleSecond and
// SampleRateSecond double the rate of the tone. main creates the thread record before the cases
// run, then prints the two ratios.
constexpr int32_t kRate = 44100;
constexpr int32_t kChunk = 441;  // what the output thread asks for every 10 ms

std::vector<int16_t> Tone(size_t n, double period) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * i / period));
    return v;
}

const std::vector<int16_t>& Source() {
    static const std::vector<int16_t> source = Tone(22050, 50.3);
    return source;
}

void MixEightChannels(benchmark::State& state) {
    k7q::SoundMixer* m = k7q::MixerCreate();
    k7q::MixerStart(m, kRate, true);
    k7q::MixerSetMasterVolume(m, 200);
    // Rates as the game uses them: most effects below the output frequency, some at it.
    const int32_t rates[8] = {22050, 11025, 44100, 32000, 22050, 16000, 44100, 8000};
    const std::vector<int16_t>& source = Source();
    for (int32_t n = 0; n < 8; ++n) {
        k7q::MixerQueue(m, k7q::kMixerRate, n, {static_cast<uintptr_t>(rates[n])});
        k7q::MixerQueue(m, k7q::kMixerVolume, n, {static_cast<uintptr_t>(160 + 12 * n)});
        k7q::MixerPlay(m, n, source.data(), static_cast<uint32_t>(source.size()), 0, 0);
    }
    std::vector<int16_t> out(kChunk * 2);
    for (auto _ : state) {
        for (int32_t done = 0; done < kRate; done += kChunk) k7q::MixerFill(m, out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
    }
    k7q::MixerDestroy(m);
}

void ReferenceMixSecond(benchmark::State& state) {
    const int32_t rates[8] = {22050, 11025, 44100, 32000, 22050, 16000, 44100, 8000};
    const std::vector<int16_t>& source = Source();
    const uint64_t length = uint64_t(source.size()) << 16;
    uint64_t at[8] = {};
    uint32_t step[8];
    int32_t volume[8];
    // Input samples per output frame in 16.16: 22050 Hz gives 32768, or half a sample, and 44100
    // Hz gives 65536, or one. The shift is done in 64 bits because 44100 << 16 does not fit in a
    // signed 32-bit value.
    for (int32_t n = 0; n < 8; ++n) step[n] = uint32_t((uint64_t(rates[n]) << 16) / kRate), volume[n] = 160 + 12 * n;
    std::vector<int16_t> out(kChunk * 2);
    int32_t mix[kChunk];
    for (auto _ : state) {
        for (int32_t done = 0; done < kRate; done += kChunk) {
            std::memset(mix, 0, sizeof mix);
            for (int32_t n = 0; n < 8; ++n)
                for (int32_t i = 0; i < kChunk; ++i) {
                    // Taking off the length, instead of setting 0, keeps the fraction past the
                    // end. One subtraction is enough, as a step is at most one sample.
                    if (at[n] >= length) at[n] -= length;
                    const size_t k = size_t(at[n] >> 16);
                    // The last sample has no successor, so it is held instead of reading past the
                    // end.
                    const int32_t a = source[k], b = k + 1 < source.size() ? source[k + 1] : a;
                    const int32_t frac = int32_t(at[n] & 0xFFFF);
                    // Halfway between 100 and 200 gives 150, and volume 160 makes it 93.
                    // Neighbouring samples of this tone differ by at most about 1500, so the
                    // product with frac fits in 32 bits.
                    mix[i] += ((a + (((b - a) * frac) >> 16)) * volume[n]) >> 8;
                    at[n] += step[n];
                }
            for (int32_t i = 0; i < kChunk; ++i) {
                // Clamping waits until all eight channels are summed. Their volumes add up to
                // 1616, so peaks of 12000 that meet could reach about 59000 after the master
                // volume, beyond 16 bits.
                const int32_t v = std::clamp((mix[i] * 200) >> 8, -32768, 32767);
                out[size_t(2 * i)] = out[size_t(2 * i + 1)] = int16_t(v);
            }
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void ResampleSecond(benchmark::State& state) {
    const std::vector<int16_t>& source = Source();
    std::vector<int16_t> out(kRate);
    for (auto _ : state) {
        k7q::ResampleCursor c{source.data(), source.data(), source.data() + source.size(), 0, 0, 2048, 256, 0, 0};
        bool ended = false;
        benchmark::DoNotOptimize(k7q::ResampleMix(out.data(), kRate, false, &ended, &c));
        benchmark::DoNotOptimize(out.data());
    }
}

void SampleRateSecond(benchmark::State& state) {
    const std::vector<int16_t>& source = Source();
    std::vector<float> in(source.size()), out(kRate);
    std::vector<int16_t> result(kRate);
    int error = 0;
    SRC_STATE* src = src_new(SRC_LINEAR, 1, &error);
    for (auto _ : state) {
        // Drops the converter's state from the last pass, so each iteration converts the tone on
        // its own.
        src_reset(src);
        // The library works on floats, so the conversions both ways are timed as part of turning
        // 16-bit input into 16-bit output, as ResampleMix does.
        src_short_to_float_array(source.data(), in.data(), static_cast<int>(in.size()));
        SRC_DATA d{};
        d.data_in = in.data();
        d.input_frames = static_cast<long>(in.size());
        d.data_out = out.data();
        d.output_frames = static_cast<long>(out.size());
        d.src_ratio = 2.0;
        d.end_of_input = 1;
        src_process(src, &d);
        src_float_to_short_array(out.data(), result.data(), static_cast<int>(d.output_frames_gen));
        benchmark::DoNotOptimize(result.data());
    }
    src_delete(src);
}

}  // namespace

BENCHMARK(MixEightChannels)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceMixSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResampleSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(SampleRateSecond)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    k7q::ThreadRecordCreate();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("MixEightChannels", "ReferenceMixSecond");
    reporter.PrintTimeRatio("ResampleSecond", "SampleRateSecond");
    benchmark::Shutdown();
    return 0;
}
