// Loading a 10 MiB group of 1 KiB resources through the group loader, against fread of the
// same file in the same run; prints MB/s of both and their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"
#include "tests/support/engine_host.h"
#include "tools/groupbin/group_writer.h"

namespace {

// Writes a group file of generated blobs, then times loading and destroying it through the
// resource manager against reading the raw file. MakeGroup runs first, since the host is started
// on the folder it creates. Blob has to be registered under its class name before a load, as the
// file refers to its resources by that name. Serialise reads back the layout MakeGroup writes: a
// 32-bit length, then the bytes.
constexpr size_t kBlob = 1024;
constexpr size_t kTotal = size_t(10) << 20;
std::string g_dir;
size_t g_fileSize;

class Blob : public zu::CZuResource {
public:
    Blob() {}  // the bytes are read, not cleared
    const char* GetClassName() const override { return "CZuBlob"; }
    void Serialise() override {
        CZuResource::Serialise();
        zu::ZuSerialiseUInt32(&size);
        // The length comes from the file; one larger than the buffer becomes 0, so the read cannot
        // run past bytes.
        if (size > sizeof(bytes)) size = 0;
        zu::ZuSerialiseUInt8(bytes, size);
    }
    uint32_t size = 0;
    uint8_t bytes[kBlob];
};

void MakeGroup() {
    char pattern[] = "/tmp/zu_group_bench_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_dir = pattern;
    groupbin::Group g;
    g.name = "bench";
    for (int l = 0; l < 4; ++l) {
        // The addition binds before the choice, so the lists are CZuBlobList0, CZuBlob,
        // CZuBlobList2 and CZuBlob. The list number in each resource name keeps names distinct
        // across the two equal ones.
        g.lists.push_back({l % 2 ? "CZuBlob" : "CZuBlobList" + std::to_string(l), {}});
        // 10 MiB over 1 KiB over 4 lists gives 2560 blobs a list.
        for (size_t i = 0; i < kTotal / kBlob / 4; ++i) {
            groupbin::Resource r{"CZuBlob", "r" + std::to_string(l) + "_" + std::to_string(i), {}, false};
            groupbin::PutU32(r.data, kBlob);
            // Only the low byte is kept: b 2 and i 250 give 264, stored as 8.
            for (size_t b = 0; b < kBlob; ++b) r.data.push_back(uint8_t(b * 7 + i));
            g.lists.back().resources.push_back(std::move(r));
        }
    }
    groupbin::Bytes bytes = groupbin::WriteGroup(g);
    g_fileSize = bytes.size();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything opens it.
    std::ofstream(g_dir + "/bench.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void GroupLoad(benchmark::State& state) {
    zu::CZuResManager* m = zu::ZuResManager();
    for (auto _ : state) {
        zu::CZuResGroup* g = m->LoadGroup("rom://bench", false);
        if (!g) {
            state.SkipWithError(zu::ZuResLastLoadError());
            return;
        }
        // Destroying the group is timed too, and keeps loaded groups from piling up over the
        // rounds.
        m->DestroyGroup(g);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_fileSize));
}

void Fread(benchmark::State& state) {
    std::string path = g_dir + "/bench.bin";
    static char buffer[64 * 1024];
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) benchmark::DoNotOptimize(buffer[n - 1]);
        std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_fileSize));
}

BENCHMARK(GroupLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(Fread)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    MakeGroup();
    if (!zu::test::EngineHostStart(g_dir, g_dir, "[K7Q]\nMemSize=134217728\n")) return 1;
    zu::ZuUtilInit();
    zu::ZuResManagerInit();
    zu::ZuClassFactoryAddType<Blob>("CZuBlob");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark filter may leave one of them out, and at() would throw for a missing name.
    if (reporter.Has("GroupLoad") && reporter.Has("Fread")) {
        double mb = double(g_fileSize) / (1 << 20);
        double load = reporter.nsPerIteration.at("GroupLoad"), read = reporter.nsPerIteration.at("Fread");
        // Times are in nanoseconds, hence the 1e9: 10 MiB in 5,000,000 ns is 2000 MB/s.
        std::printf("group load %.1f MB/s, fread %.1f MB/s\n", mb * 1e9 / load, mb * 1e9 / read);
        reporter.PrintTimeRatio("GroupLoad", "Fread");
    }
    zu::ZuResManagerTerminate();
    zu::ZuUtilTerminate();
    // The file goes first, because rmdir takes only an empty folder.
    std::remove((g_dir + "/bench.bin").c_str());
    rmdir(g_dir.c_str());
    return 0;
}
