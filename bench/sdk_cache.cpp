// The download cache's tasks: the checksum task over a 64 MiB file against zlib's crc32 over
// the same bytes in memory, and the unpack task over an archive of 2000 small files against
// extracting them with the framework's archive reader in one loop without slices. Prints the
// ratios and the longest scheduler pass of each task (each aims at 50 ms).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/shortest_run.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/io/file.h"
#include "sdk/content/cache/async_checksum_request.h"
#include "sdk/content/cache/async_unpack_request.h"
#include "sdk/content/cache/cache_loader.h"
#include "tests/support/engine_host.h"
#include "tools/zipwrite/zip_writer.h"

namespace {

namespace bk = com::brightkeel::sdk;
namespace fs = std::filesystem;
namespace lang = qmt::lang;

// 67108864 bytes, the size of both g_big and big.bin; the two rates are computed from it.
constexpr size_t kBigFile = 64u << 20;
constexpr int kSmallFiles = 2000;

// The engine host's temporary folder. main sets it before any benchmark runs and deletes the
// folder at the end.
std::string g_dir;
std::vector<uint8_t> g_big;
// The maximum over all iterations of a task, printed by main after the ratios.
double g_longestChecksumPassMs = 0, g_longestUnpackPassMs = 0;

// Listens to either task. Code 1 leaves the wait going; any other code, whether for success or
// failure, ends it, and a later call cannot set ended back to false.
class Ending : public lang::DObject {
public:
    void summed(int32_t, int32_t, int32_t code, lang::DObject*) { ended = ended || code != 1; }
    void unpacked(bk::CacheArchive*, int32_t code, lang::DString*, lang::DObject*) { ended = ended || code != 1; }
    bool ended = false;
};

// Scheduler passes until the listener hears the end; the longest pass in ms.
double runPasses(const Ending& listener) {
    // The task advances only inside run(), on this thread, so the listener's flag needs no lock
    // and is looked at between passes.
    qmt::util::DTaskScheduler* scheduler = qmt::util::DTaskScheduler::getInstance();
    double longest = 0;
    while (!listener.ended) {
        auto t0 = std::chrono::steady_clock::now();
        scheduler->run();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return longest;
}

void ChecksumTask(benchmark::State& state) {
    for (auto _ : state) {
        // The completion is bound to the raw pointer, so this reference keeps the listener alive
        // until runPasses has seen the end.
        lang::DPtr<Ending> listener(new Ending);
        qmt::util::AsyncRequestQueuePtr queue(new qmt::util::AsyncRequestQueue);
        queue->add(new bk::AsyncCheckSumRequest(
            qmt::io::DInputStreamPtr(bk::CacheLoader::openCacheInput(lang::DStringPtr(u"big.bin"))),
            bk::AsyncCheckSumRequest::Completion::bind<&Ending::summed>(listener.raw()), nullptr));
        // The passes are driven inside the timed region, so the two clock readings around each of
        // them count towards the task's time as well.
        g_longestChecksumPassMs = std::max(g_longestChecksumPassMs, runPasses(*listener));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigFile));
}

void ZlibCrc32(benchmark::State& state) {
    // Reads the bytes from memory, with no file access, while the task reads the same bytes
    // through a cache input stream. The 64 MiB length fits zlib's uInt.
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, g_big.data(), uInt(g_big.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigFile));
}

// Makes a new archive object on each call, so no iteration starts with one that an earlier
// iteration has already opened.
bk::CacheArchivePtr smallFilesArchive() {
    bk::CacheArchiveInfoPtr info(new bk::CacheArchiveInfo);
    info->name = lang::DStringPtr(u"small.zip");
    return bk::CacheArchive::create(info, nullptr);
}

// Empties the target folder with the clock stopped, so that each iteration creates all its files
// anew. The 1234 in the path has to match the number main gives to initCacheDir.
void clearUnpacked(benchmark::State& state) {
    state.PauseTiming();
    fs::remove_all(g_dir + "/ram/files/1234/unpacked");
    fs::create_directories(g_dir + "/ram/files/1234/unpacked");
    state.ResumeTiming();
}

void UnpackTask(benchmark::State& state) {
    for (auto _ : state) {
        clearUnpacked(state);
        lang::DPtr<Ending> listener(new Ending);
        qmt::util::AsyncRequestQueuePtr queue(new qmt::util::AsyncRequestQueue);
        queue->add(new bk::AsyncUnpackRequest(smallFilesArchive(), bk::CacheLoader::getUnpackedDir(),
                                              new bk::UnpackAllowance(INT64_MAX),
                                              bk::AsyncUnpackRequest::Completion::bind<&Ending::unpacked>(listener.raw()),
                                              nullptr));
        g_longestUnpackPassMs = std::max(g_longestUnpackPassMs, runPasses(*listener));
    }
}

void ArchiveExtract(benchmark::State& state) {
    for (auto _ : state) {
        clearUnpacked(state);
        qmt::io::DArchivePtr archive = smallFilesArchive()->getArchive();
        lang::DStringArrayPtr names = archive->getEntryNames();
        lang::DStringPtr root = bk::CacheLoader::getUnpackedDir();
        for (int i = 0; i < names->length(); ++i) {
            lang::DStringPtr name(names->elementAt(i));
            // For "dir3/file3.txt" this creates "dir3" under the root before the file is opened.
            // It relies on a slash in each entry name, which the names built in main have.
            qmt::io::DFile::forPath(root + u"/" + name->substring(0, name->lastIndexOf(u'/')))->mkdirs();
            qmt::io::DInputStreamPtr in = archive->getEntryStream(name);
            // Sized to the whole entry, so each file is held in memory and written in one piece.
            lang::DbyteArrayPtr bytes(new lang::DbyteArray(archive->getEntrySize(name)));
            in->read(bytes);
            qmt::io::DFileOutputStreamPtr out = qmt::io::DFileOutputStream::open(root + u"/" + name, false);
            out->write(bytes);
            out->close();
        }
    }
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a benchmark can open it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    g_dir = zu::test::EngineHostStartInTemp("bench_sdk_cache_", "[K7Q]\nMemSize=268435456\n");
    if (g_dir.empty()) return 1;
    benchmark::Initialize(&argc, argv);
    // Iterations(n) adds "/iterations:n" to a benchmark's name. The ratio lines below use the
    // names of the runs with three repeats, so a change of the 3 must be made there too.
    const int repeats = bench::ShortestRun(argc, argv) ? 1 : 3;
    benchmark::RegisterBenchmark("ChecksumTask", ChecksumTask)->Unit(benchmark::kMillisecond)->Iterations(repeats);
    benchmark::RegisterBenchmark("ZlibCrc32", ZlibCrc32)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UnpackTask", UnpackTask)->Unit(benchmark::kMillisecond)->Iterations(repeats);
    benchmark::RegisterBenchmark("ArchiveExtract", ArchiveExtract)->Unit(benchmark::kMillisecond)->Iterations(repeats);
    // The tables and the cache folder are set up before the benchmarks run, because the tasks and
    // getUnpackedDir are used there without any set-up of their own.
    bk::CRC32::initTables();
    bk::CacheLoader::initCacheDir(1234);

    g_big.resize(kBigFile);
    // The first term alone repeats every 256 bytes; the second moves the pattern on by one every
    // 512. Byte 1 is 131, and byte 512 is 1 where byte 0 is 0.
    for (size_t i = 0; i < kBigFile; ++i) g_big[i] = uint8_t(i * 131 + (i >> 9));
    writeFile(g_dir + "/ram/files/1234/big.bin", g_big);
    std::vector<zipwrite::ZipEntry> entries;
    // Spreads the files over 20 folders of 100 each, with sizes from 200 to 999 bytes. File 801,
    // for example, is dir1/file801.txt with 201 times the letter v.
    for (int i = 0; i < kSmallFiles; ++i)
        entries.push_back({"dir" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".txt",
                           std::string(200 + i % 800, char('a' + i % 26)), i % 2 == 0});
    writeFile(g_dir + "/ram/files/1234/small.zip", zipwrite::ZipWriter::write(entries));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ChecksumTask/iterations:3", "ZlibCrc32");
    reporter.PrintTimeRatio("UnpackTask/iterations:3", "ArchiveExtract/iterations:3");
    std::printf("longest pass: checksum %.1f ms, unpack %.1f ms\n", g_longestChecksumPassMs, g_longestUnpackPassMs);
    // Released only after the last benchmark has run, since the tasks work with them.
    bk::CRC32::releaseTables();
    std::string clean = "rm -rf '" + g_dir + "'";
    // A folder that cannot be removed makes the program fail, even when the benchmarks went well.
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
