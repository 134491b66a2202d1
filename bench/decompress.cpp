// MB/s of the decompression API against zlib's uncompress and the LZMA decoder called
// directly, on the same data; the ratios (API / direct) are printed after the runs.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <zlib.h>

#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "launcher/core/config/config.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The unused first parameter is the allocator object that the LZMA library passes to its
// callbacks; plain malloc and free need no state from it.
void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }
ISzAlloc g_alloc = {Alloc, Free};

// Game-like data: text mixed with short binary records.
const Bytes& Plain() {
    // The fixed seed makes the data the same at each run. The last append can pass 8 MiB by up to
    // 15 bytes, so other code must take the length from Plain().size().
    static const Bytes data = [] {
        Bytes out;
        uint32_t seed = 2024;
        const char* words[] = {"tile ", "sprite ", "ember ", "quay ", "=12 ", "\n", "lantern "};
        while (out.size() < (8u << 20)) {
            seed = seed * 1103515245u + 12345u;
            // True when the top four bits are zero, for about one seed in sixteen; a 16-byte
            // record is then added, each byte the seed shifted one bit further than the last.
            if ((seed >> 28) == 0) {
                for (int i = 0; i < 16; ++i) out.push_back(static_cast<uint8_t>(seed >> (i % 24)));
            } else {
                const char* w = words[(seed >> 16) % 7];
                out.insert(out.end(), w, w + std::strlen(w));
            }
        }
        out[0] = 'P';
        return out;
    }();
    return data;
}

const Bytes& Zlib() {
    static const Bytes data = [] {
        // compressBound gives the worst-case size, so the buffer cannot be too small. compress2
        // then replaces size with the real length, to which the buffer is cut.
        uLongf size = compressBound(Plain().size());
        Bytes out(size);
        compress2(out.data(), &size, Plain().data(), Plain().size(), 6);
        out.resize(size);
        return out;
    }();
    return data;
}

const Bytes& Lzma() {
    static const Bytes data = [] {
        CLzmaEncProps props;
        LzmaEncProps_Init(&props);
        props.level = 5;
        props.dictSize = 1 << 20;
        SizeT size = Plain().size() + 4096;
        // The layout is the .lzma file's: 5 bytes of properties, 8 bytes of plain length, then the
        // stream at offset 13.
        Bytes out(13 + size);
        SizeT propsSize = 5;
        // size goes in as the room after the header and comes back as the stream's length. The 0
        // after propsSize asks for no end mark, so the length in the header is what tells a reader
        // where the data ends.
        LzmaEncode(out.data() + 13, &size, Plain().data(), Plain().size(), &props, out.data(),
                   &propsSize, 0, nullptr, &g_alloc, &g_alloc);
        // Little-endian, lowest byte first: a length of 0x800000 would be stored as 00 00 80 00 00
        // 00 00 00.
        for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(uint64_t{Plain().size()} >> (8 * i));
        out.resize(13 + size);
        return out;
    }();
    return data;
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Plain().size()));
}

void ZlibUncompress(benchmark::State& state) {
    Bytes out(Plain().size());
    for (auto _ : state) {
        // Set again at each iteration, because uncompress takes the room from it and writes the
        // produced length back.
        uLongf length = out.size();
        if (uncompress(out.data(), &length, Zlib().data(), Zlib().size()) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state);
}

void LzmaDecodeDirect(benchmark::State& state) {
    Bytes out(Plain().size());
    const Bytes& in = Lzma();
    for (auto _ : state) {
        SizeT length = out.size(), inLength = in.size() - 13;
        ELzmaStatus status;
        // The direct decoder takes the 5 property bytes and the stream separately, so the 13-byte
        // header is skipped by hand here, while the API gets the whole buffer.
        if (LzmaDecode(out.data(), &length, in.data() + 13, &inLength, in.data(), 5,
                       LZMA_FINISH_ANY, &status, &g_alloc) != SZ_OK)
            state.SkipWithError("LzmaDecode failed");
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state);
}

void Api(benchmark::State& state, const Bytes& in, bool callerBuffer) {
    k7q::CompressionDeviceStart();
    Bytes out(Plain().size());
    for (auto _ : state) {
        // A null buffer with length 0 has the API supply the output itself; otherwise it writes
        // into out. Both variables are passed by address, so they are set afresh each time.
        void* buffer = callerBuffer ? out.data() : nullptr;
        uint32_t length = callerBuffer ? static_cast<uint32_t>(out.size()) : 0;
        if (k7q::k7qCompressionDecomp(in.data(), static_cast<uint32_t>(in.size()), &buffer, &length,
                                      K7Q_COMPRESSION_DETECT) != 0 ||
            length != Plain().size())
            state.SkipWithError("k7qCompressionDecomp failed");
        benchmark::DoNotOptimize(buffer);
        // Freed within the timed loop, so the growing form's figures include this cost.
        if (!callerBuffer) k7q::k7qFree(buffer);
    }
    Finish(state);
}

struct Feed {
    const Bytes* data;
    size_t offset;
};

// Copies what is asked or what is left, whichever is less: with 100 bytes left, a request for 4096
// returns 100 and the next returns 0, the end of the input.
int32_t FeedRead(K7qCompressionReadRequest* request, void* user) {
    auto* feed = static_cast<Feed*>(user);
    size_t n = std::min(static_cast<size_t>(request->length), feed->data->size() - feed->offset);
    std::memcpy(request->buffer, feed->data->data() + feed->offset, n);
    feed->offset += n;
    return static_cast<int32_t>(n);
}

// The stream form: a read callback over the same bytes, output taken in 64 KiB reads.
void ApiStream(benchmark::State& state, const Bytes& in) {
    k7q::CompressionDeviceStart();
    Bytes out(Plain().size());
    for (auto _ : state) {
        // The stream is given this object's address, so it must stay alive until the Final call
        // below. A new one per iteration starts again at offset 0.
        Feed feed{&in, 0};
        int32_t h = k7q::k7qCompressionDecompInit(K7Q_COMPRESSION_DETECT, FeedRead, &feed);
        size_t total = 0;
        for (;;) {
            // length goes in as the room offered and comes back as the bytes delivered. The loop
            // ends on a full buffer, an error or an empty read alike, and the total afterwards
            // tells whether the data came whole.
            uint32_t length = static_cast<uint32_t>(std::min<size_t>(65536, out.size() - total));
            if (length == 0 || k7q::k7qCompressionDecompRead(h, out.data() + total, &length) != 0 ||
                length == 0)
                break;
            total += length;
        }
        k7q::k7qCompressionDecompFinal(h);
        if (total != Plain().size()) state.SkipWithError("stream read failed");
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state);
}

// These wrappers fix the input and buffer form, and their names are the keys main uses for its
// ratios.
void ApiZlib(benchmark::State& state) { Api(state, Zlib(), true); }
void ApiZlibStream(benchmark::State& state) { ApiStream(state, Zlib()); }
void ApiLzmaStream(benchmark::State& state) { ApiStream(state, Lzma()); }
void ApiZlibGrowing(benchmark::State& state) { Api(state, Zlib(), false); }
void ApiLzma(benchmark::State& state) { Api(state, Lzma(), true); }
void ApiLzmaGrowing(benchmark::State& state) { Api(state, Lzma(), false); }


}  // namespace

BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(ApiZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(ApiZlibGrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(ApiZlibStream)->Unit(benchmark::kMillisecond);
BENCHMARK(LzmaDecodeDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(ApiLzma)->Unit(benchmark::kMillisecond);
BENCHMARK(ApiLzmaGrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(ApiLzmaStream)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Buffers of the one-call form come from the application's heap, as in the game.
    k7q::ThreadRecordCreate();
    k7q::ConfigDeviceStart();
    const char settings[] = "[K7Q]\nMemSize=67108864\n";
    // The settings are parsed before the memory subsystem starts; the minus one leaves out the
    // terminating zero.
    k7q::ConfigParseText(settings, sizeof(settings) - 1, "bench");
    k7q::SubsystemSetHandlers(k7q::kSubsystemMemory, k7q::MemoryStart, k7q::MemoryStop);
    if (k7q::SubsystemsStart(k7q::kSubsystemMemory) != 0) {
        std::fprintf(stderr, "memory device did not start\n");
        return 1;
    }
    // Builds the inputs now, since ZlibUncompress calls Zlib() inside its timed loop and would
    // otherwise time the compression too.
    Zlib();
    Lzma();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto mbPerSecond = [&](const char* name) {
        // Bytes per nanosecond times 1000 is MB/s, with a MB of 10^6 bytes: 8388608 bytes in 10 ms
        // is about 838.9. Speeds are compared, so a ratio above 1 means the API is faster.
        return static_cast<double>(Plain().size()) / reporter.nsPerIteration[name] * 1e3;
    };
    auto ratio = [&](const char* api, const char* direct) {
        // A run left out by a benchmark filter has no result, so its line is skipped before any
        // lookup.
        if (!reporter.Has(api) || !reporter.Has(direct)) return;
        double a = mbPerSecond(api), b = mbPerSecond(direct);
        std::printf("%-16s %8.1f MB/s  vs %-16s %8.1f MB/s  ratio %.3f\n", api, a, direct, b, a / b);
    };
    ratio("ApiZlib", "ZlibUncompress");
    ratio("ApiZlibGrowing", "ZlibUncompress");
    ratio("ApiZlibStream", "ZlibUncompress");
    ratio("ApiLzma", "LzmaDecodeDirect");
    ratio("ApiLzmaGrowing", "LzmaDecodeDirect");
    ratio("ApiLzmaStream", "LzmaDecodeDirect");
    benchmark::Shutdown();
    return 0;
}
