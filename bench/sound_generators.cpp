// The engine's sample generators on their hot path: one second of output at 44.1 kHz, mixed
// in the mixer's 10 ms chunks, from 16-bit data at the output rate, 16-bit data at half the
// rate (interpolated), 8-bit data and IMA ADPCM data; each against a plain loop doing the same
// work in the same chunks (the sample read, interpolated or decoded with the IMA tables,
// scaled by the channel's volume and added into the output with clamping).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/api.h"
#include "engine/core/sound/sound.h"
#include "tests/support/engine_host.h"

namespace {

// Times the engine's sample generators by calling them directly, with the three calls they make to
// the host answered by stubs placed in the API table. A generator case builds its data once and
// goes through MixSecond; its counterpart goes through ReferenceSecond with a lambda that yields
// one 16-bit sample per call. Both add into a buffer that is not cleared between chunks, so
// clamping is part of the work. main starts the engine host, installs the stubs, then runs the
// cases.
constexpr int32_t kRate = 44100;
// 100 chunks make exactly one second. A size that does not divide kRate would mix more frames than
// SetItemsProcessed reports.
constexpr int32_t kChunk = 441;

// The three calls the generators make, answered for one channel.
int32_t g_channelRate = kRate;
const zu::CZuSoundDataADPCM* g_adpcm = nullptr;
int32_t SoundGetInt(int32_t p) { return p == 1 ? kRate : 0; }
// The 200 given for property 3 is the same factor as kVolume in ReferenceSecond; the two must
// change together or the sides scale samples differently.
int32_t ChannelGetInt(int32_t, int32_t p) { return p == 1 ? g_channelRate : p == 3 ? 200 : 0; }
int64_t ChannelGetInt64(int32_t, int32_t p) { return p == 2 ? reinterpret_cast<intptr_t>(g_adpcm) : 0; }

// Erases the stub's type to fit the table's common pointer type. The compiler no longer checks the
// signature, so a stub must match the way the generators call it.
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
    // Lives across chunks and iterations. The whole data is passed afresh on every call, so it is
    // gen that carries the place reached in it.
    zu::SoundGenState gen;
    std::vector<int16_t> out(kChunk);
    for (auto _ : state) {
        for (int32_t done = 0; done < kRate; done += kChunk) {
            int16_t* target = out.data();
            int32_t wanted = kChunk;
            // A generator may return fewer frames than wanted, as when the data ends mid-chunk.
            // With 441 wanted and 300 returned, target moves on by 300 samples and 141 are still
            // wanted. A result that stayed 0 would keep this loop going.
            while (wanted > 0) {
                K7qSoundFillInfo info{};
                info.target = target;
                info.framesWanted = wanted;
                info.mix = 1;
                info.samples = static_cast<const int16_t*>(samples);
                // Counted in 16-bit units whatever the format: 44100 bytes of 8-bit data are
                // passed as 22050, and the 22528 bytes of ADPCM as 11264.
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
        // The 1020 bytes after the 4-byte header hold 2040 codes, and the header's own starting
        // sample makes 2041. 22 blocks give 44902 samples, a little more than one second.
        a->samplesPerBlock = (1024 - 4) * 2 + 1;
        a->SetBufferSize(1024 * 22);
        // The fixed seed makes the bytes the same as in ReferenceAdpcm, which uses the same random
        // engine and the same mask.
        std::mt19937 random(7);
        for (uint32_t i = 0; i < a->bufferSize; ++i) a->buffer[i] = static_cast<uint8_t>(random() & 0x77);
        // Byte 2 is the starting step index. Left random it could be as high as 0x77, or 119,
        // beyond the last step index of 88.
        for (uint32_t b = 0; b < a->bufferSize; b += a->blockSize) a->buffer[b + 2] = 20, a->buffer[b + 3] = 0;
        return a;
    }();
    // Has to be set before MixSecond, because ChannelGetInt64 hands this pointer to the generator.
    g_adpcm = data;
    MixSecond(state, &zu::SoundGenAdpcm, data->buffer, data->bufferSize, kRate);
}

// The plain loops: each call of next() gives the next input sample at the output rate as 16 bits.
template <typename Next>
void ReferenceSecond(benchmark::State& state, Next next) {
    constexpr int32_t kVolume = 200;
    std::vector<int16_t> out(kChunk);
    for (auto _ : state) {
        for (int32_t done = 0; done < kRate; done += kChunk) {
            for (int32_t i = 0; i < kChunk; ++i) {
                // A sample of 12000 adds 12000 * 200 >> 8 = 9375 to what earlier chunks left here.
                // The sum is made in 32 bits and clamped, so it stops at the 16-bit limits instead
                // of wrapping.
                const int32_t v = out[size_t(i)] + ((next(0) * kVolume) >> 8);
                out[size_t(i)] = int16_t(std::clamp(v, -32768, 32767));
            }
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kRate);
}

void ReferencePcm16(benchmark::State& state) {
    static const std::vector<int16_t> data = Tone(kRate);
    size_t k = 0;
    ReferenceSecond(state, [&](int64_t) {
        const int32_t v = data[k];
        if (++k == data.size()) k = 0;
        return v;
    });
}

void ReferencePcm16Interpolated(benchmark::State& state) {
    static const std::vector<int16_t> data = Tone(kRate / 2);
    size_t k = 0;
    bool between = false;
    ReferenceSecond(state, [&](int64_t) {
        const size_t next = k + 1 == data.size() ? 0 : k + 1;
        // Samples 100 and 200 give 100, then 150, and k moves on only after the midpoint. The last
        // sample is averaged with the first, so the data is read as a ring.
        const int32_t v = between ? (data[k] + data[next]) >> 1 : int32_t(data[k]);
        if (between) k = next;
        between = !between;
        return v;
    });
}

void ReferencePcm8(benchmark::State& state) {
    static const std::vector<int8_t> data = [] {
        std::vector<int8_t> v;
        for (int16_t s : Tone(kRate)) v.push_back(static_cast<int8_t>(s >> 8));
        return v;
    }();
    size_t k = 0;
    ReferenceSecond(state, [&](int64_t) {
        const int32_t v = int32_t(data[k]) * 256;
        if (++k == data.size()) k = 0;
        return v;
    });
}

// IMA ADPCM blocks as above, decoded code by code with the standard tables.
void ReferenceAdpcm(benchmark::State& state) {
    static const int16_t kSteps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    // Codes 0 to 3 lower the step index by one and 4 to 7 raise it by 2 to 8. The second half
    // repeats the first because bit 3 is only the sign.
    static const int8_t kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(1024 * 22);
        std::mt19937 random(7);
        for (uint8_t& b : v) b = static_cast<uint8_t>(random() & 0x77);
        for (size_t b = 0; b < v.size(); b += 1024) v[b + 2] = 20, v[b + 3] = 0;
        return v;
    }();
    size_t block = 0, code = 0;
    int32_t predictor = 0, index = 0;
    const auto startBlock = [&] {
        predictor = int16_t(data[block] | data[block + 1] << 8), index = std::min<int32_t>(data[block + 2], 88), code = 0;
    };
    startBlock();
    ReferenceSecond(state, [&](int64_t) {
        if (code == (1024 - 4) * 2) {
            block = (block + 1024) % data.size();
            startBlock();
        }
        const uint8_t byte = data[block + 4 + code / 2];
        const int32_t nibble = (code & 1) ? byte >> 4 : byte & 15;
        ++code;
        // The step is read before the index moves. At index 20 the step is 50, so code 7 gives 6 +
        // 50 + 25 + 12 = 93 and moves the index to 28.
        const int32_t step = kSteps[index];
        int32_t diff = step >> 3;
        if (nibble & 4) diff += step;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 1) diff += step >> 2;
        predictor = std::clamp(predictor + ((nibble & 8) ? -diff : diff), -32768, 32767);
        index = std::clamp(index + kIndex[nibble], 0, 88);
        return predictor;
    });
}

}  // namespace

BENCHMARK(Pcm16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pcm16Interpolated)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pcm8)->Unit(benchmark::kMicrosecond);
BENCHMARK(Adpcm)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferencePcm16)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferencePcm16Interpolated)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferencePcm8)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceAdpcm)->Unit(benchmark::kMicrosecond);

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
    // The macros name each case after its function, so a renamed generator case needs its
    // Reference counterpart renamed too.
    for (const char* name : {"Pcm16", "Pcm16Interpolated", "Pcm8", "Adpcm"})
        reporter.PrintTimeRatio(name, ("Reference" + std::string(name)).c_str());
    benchmark::Shutdown();
    rmdir(dir);
    return 0;
}
