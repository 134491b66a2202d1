// k7qFileRead throughput in small and large requests on a 64 MiB file, against plain read(2)
// of the same requests in the same run; prints the ratio of the two per request size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "launcher/core/files/drives.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/subsystems/subsystems.h"

namespace {

// Writes a 64 MiB temporary file and times two loops that read it front to back, going back to the
// start when a read comes up short. Both take the path from g_path, so the file must exist and the
// file subsystem must run before the benchmarks start. The reporter files times by request size
// and loop name, and prints the ratios after the last run.
constexpr size_t kFileSize = size_t(64) << 20;
std::string g_path;

void MakeFile() {
    // mkstemp writes the chosen name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/k7q_bench_XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 131 + 7);
    // The 1 MiB chunk divides the file size evenly, so 64 writes give exactly 64 MiB.
    for (size_t done = 0; done < kFileSize; done += chunk.size())
        if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) std::abort();
    close(fd);
    g_path = pattern;
}

void K7qRead(benchmark::State& state) {
    size_t request = size_t(state.range(0));
    std::string path = "raw://" + g_path;
    int32_t handle = k7q::k7qFileOpen(path.c_str(), "rb");
    if (!handle) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<char> buffer(request);
    for (auto _ : state) {
        if (k7q::k7qFileRead(buffer.data(), 1, request, handle) != request) k7q::k7qFileSeek(handle, 0, 0);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(request));
    k7q::k7qFileClose(handle);
}

void PlainRead(benchmark::State& state) {
    size_t request = size_t(state.range(0));
    int fd = open(g_path.c_str(), O_RDONLY);
    std::vector<char> buffer(request);
    for (auto _ : state) {
        // With 511 bytes, 131328 full reads leave 256 bytes for a short one, which triggers the
        // rewind. 1, 16 and 4096 divide the file evenly, so there the end shows as a read of 0
        // bytes.
        if (read(fd, buffer.data(), request) != ssize_t(request)) lseek(fd, 0, SEEK_SET);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(request));
    close(fd);
}

BENCHMARK(K7qRead)->Arg(1)->Arg(16)->Arg(511)->Arg(4096);
BENCHMARK(PlainRead)->Arg(1)->Arg(16)->Arg(511)->Arg(4096);

// Keeps the time per request of every run to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            // For K7qRead/511 the slash is at index 7, so the time goes under 511 and then
            // K7qRead.
            times_[std::stol(name.substr(slash + 1))][name.substr(0, slash)] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nrequest bytes   k7qFileRead / read(2) time per request\n");
        for (auto& [size, pair] : times_) {
            if (!pair.count("K7qRead") || !pair.count("PlainRead")) continue;
            std::printf("%13ld   %.3f\n", size, pair["K7qRead"] / pair["PlainRead"]);
        }
    }

private:
    // Numeric keys print the sizes as 1, 16, 511, 4096; as text, 4096 would come before 511.
    std::map<long, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeFile();
    k7q::SubsystemSetHandlers(k7q::kSubsystemFile, k7q::FileSystemInit, k7q::FileSystemTerminate);
    if (k7q::SubsystemsStart(k7q::kSubsystemFile) != 0) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    k7q::SubsystemsStop(0xFFFFFFFFu);
    unlink(g_path.c_str());
    benchmark::Shutdown();
    return 0;
}
