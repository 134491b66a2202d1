// The engine's sample generators on their hot path: one second of output at 44.1 kHz, mixed
// in the mixer's 10 ms chunks, from 16-bit data at the output rate, 16-bit data at half the
// rate (interpolated), 8-bit data and IMA ADPCM data; against memcpy of 16-bit buffers of
// the same length.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/api.h"
#include "engine/core/sound/sound.h"
#include "tests/support/engine_host.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kChunk = 441;

// The three calls the generators make, answered for one channel.
int32_t g_channelRate = kRate;
const zu::CZuSoundDataADPCM* g_adpcm = nullptr;
int32_t SoundGetInt(int32_t p) { return p == 1 ? kRate : 0; }
int32_t ChannelGetInt(int32_t, int32_t p) { return p == 1 ? g_channelRate : p == 3 ? 200 : 0; }
int64_t ChannelGetInt64(int32_t, int32_t p) { return p == 2 ? reinterpret_cast<intptr_t>(g_adpcm) : 0; }

template <typename F>
void Install(size_t slot, F* function) {
    zu::g_api[slot].function = reinterpret_cast<void (*)()>(function);
}

std::vector<int16_t> Tone(size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * i / 50.3));
    return v;
}

// Mixes one second through the generator, starting the data again whenever it ends.
void MixSecond(benchmark::State& state, K7qSoundCallback generator, const void* samples, uint32_t bytes,
               int32_t channelRate) {
    g_channelRate = channelRate;
    zu::SoundGenState gen;
    std::vector<int16_t> out(kChunk);
    for (auto _ : state) {
        for (int32_t done = 0; done < kRate; done += kChunk) {
            int16_t* target = out.data();
            int32_t wanted = kChunk;
            while (wanted > 0) {
                K7qSoundFillInfo info{};
                info.target = target;
                info.framesWanted = wanted;
                info.mix = 1;
                info.samples = static_cast<const int16_t*>(samples);
                info.samplesAvailable = static_cast<int32_t>(bytes / 2);
                const int32_t k = generator(&info, &gen);
                target += k;
                wanted -= k;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kRate);
}

void Pcm16(benchmark::State& state) {
    static const std::vector<int16_t> data = Tone(kRate);
    MixSecond(state, &zu::SoundGenPcm16, data.data(), uint32_t(data.size() * 2), kRate);
}

void Pcm16Interpolated(benchmark::State& state) {
    static const std::vector<int16_t> data = Tone(kRate / 2);
    MixSecond(state, &zu::SoundGenPcm16, data.data(), uint32_t(data.size() * 2), kRate / 2);
}

void Pcm8(benchmark::State& state) {
    static const std::vector<int8_t> data = [] {
        std::vector<int8_t> v;
        for (int16_t s : Tone(kRate)) v.push_back(static_cast<int8_t>(s >> 8));
        return v;
    }();
    MixSecond(state, &zu::SoundGenPcm8, data.data(), uint32_t(data.size()), kRate);
}

void Adpcm(benchmark::State& state) {
    // Blocks of 1024 bytes: a header and 2040 codes each, any code being a valid one.
    static zu::CZuSoundDataADPCM* data = [] {
        auto* a = new zu::CZuSoundDataADPCM;
        a->blockSize = 1024;
        a->samplesPerBlock = (1024 - 4) * 2 + 1;
        a->SetBufferSize(1024 * 22);
        std::mt19937 random(7);
        for (uint32_t i = 0; i < a->bufferSize; ++i) a->buffer[i] = static_cast<uint8_t>(random() & 0x77);
        for (uint32_t b = 0; b < a->bufferSize; b += a->blockSize) a->buffer[b + 2] = 20, a->buffer[b + 3] = 0;
        return a;
    }();
    g_adpcm = data;
    MixSecond(state, &zu::SoundGenAdpcm, data->buffer, data->bufferSize, kRate);
}

void MemcpySecond(benchmark::State& state) {
    std::vector<int16_t> from(kChunk, 3), to(kChunk);
    for (auto _ : state) {
        for (int32_t done = 0; done < kRate; done += kChunk) {
            std::memcpy(to.data(), from.data(), to.size() * sizeof(int16_t));
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * kRate);
}

}  // namespace

BENCHMARK(Pcm16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pcm16Interpolated)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pcm8)->Unit(benchmark::kMicrosecond);
BENCHMARK(Adpcm)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpySecond)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    char dir[] = "/tmp/zu_sound_bench_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    if (!zu::test::EngineHostStart(dir, dir, "[K7Q]\nMemSize=67108864\n")) return 1;
    benchmark::Initialize(&argc, argv);
    Install(zu::kApi_k7qSoundGetInt, &SoundGetInt);
    Install(zu::kApi_k7qSoundChannelGetInt, &ChannelGetInt);
    Install(zu::kApi_k7qSoundChannelGetInt64, &ChannelGetInt64);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"Pcm16", "Pcm16Interpolated", "Pcm8", "Adpcm"}) reporter.PrintTimeRatio(name, "MemcpySecond");
    benchmark::Shutdown();
    rmdir(dir);
    return 0;
}
