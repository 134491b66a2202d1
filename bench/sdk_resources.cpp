// The SDK's picture lookup: getImageResourceAsStream("icon") through the MIDlet's candidate
// names and the resource manager (a plain-file probe, then the archive, with the entry
// decoded into its stream) against the same entry's stream straight from the opened archive
// (the decoding every lookup does; the ratio is what the lookup adds), against one plain read
// of the entry's bytes from a host file of their own (open, read, close), and against one
// direct getEntrySize (a table lookup, no decoding). Prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "sdk/app/bk_midlet.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "tests/support/engine_host.h"
#include "tools/zipwrite/zip_writer.h"

namespace {

namespace lang = qmt::lang;
namespace bk = com::brightkeel::sdk;

bk::BKMidletPtr g_midlet;
std::string g_plainFile;
size_t g_entryBytes = 0;

void ImageThroughSdk(benchmark::State& state) {
    const lang::DStringPtr name(u"icon");
    for (auto _ : state) {
        qmt::io::DInputStreamPtr s = g_midlet->getImageResourceAsStream(name);
        benchmark::DoNotOptimize(s->available());
    }
}

void DirectEntrySize(benchmark::State& state) {
    const lang::DStringPtr name(u"icon.png");
    const qmt::io::DArchivePtr archive = qmt::io::DArchive::getDefaultArchive();
    for (auto _ : state) benchmark::DoNotOptimize(archive->getEntrySize(name));
}

void DirectEntryStream(benchmark::State& state) {
    const lang::DStringPtr name(u"icon.png");
    const qmt::io::DArchivePtr archive = qmt::io::DArchive::getDefaultArchive();
    for (auto _ : state) {
        qmt::io::DInputStreamPtr s = archive->getEntryStream(name);
        benchmark::DoNotOptimize(s->available());
    }
}

void PlainFileRead(benchmark::State& state) {
    std::vector<char> buffer(g_entryBytes);
    for (auto _ : state) {
        const int fd = open(g_plainFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || read(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size()))
            state.SkipWithError("read");
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
}

BENCHMARK(ImageThroughSdk);
BENCHMARK(PlainFileRead);
BENCHMARK(DirectEntryStream);
BENCHMARK(DirectEntrySize);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/bench_sdk_resources_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    {
        // A small picture-sized entry among others, deflated as the sample archive's are.
        std::string picture(2048, '\0');
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
        const std::vector<uint8_t> zip = zipwrite::ZipWriter::write(
            {{"bksdk.cfg", std::string(900, 'k'), true}, {"icon.png", picture, true}, {"logo.jpg", picture, true}});
        std::ofstream(dir + "/bksdk.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
        // Under a name no lookup asks for.
        g_plainFile = dir + "/plain.bin";
        g_entryBytes = picture.size();
        std::ofstream(g_plainFile, std::ios::binary).write(picture.data(), static_cast<std::streamsize>(picture.size()));
    }
    if (!zu::test::EngineHostStart(dir, dir, "[K7Q]\nMemSize=134217728\n")) return 1;
    benchmark::Initialize(&argc, argv);
    bk::BKLib::initConstants();
    bk::Strings::init();
    // What startApp does first: the manager over files and archives, with the SDK archive.
    // The module's MIDlet factory, as the bridge calls it.
    g_midlet = bk::BKMidletPtr(static_cast<bk::BKMidlet*>(createApplicationMidlet(nullptr, 0, 16, 1, 32, true).raw()));
    g_midlet->resourceManager = new qmt::gamelib::ResourceManager();
    g_midlet->resourceManager->searchFlags = 3;
    g_midlet->resourceManager->addArchive(lang::DStringPtr(u"bksdk.dat"), lang::DStringPtr(u""));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ImageThroughSdk", "DirectEntryStream");
    reporter.PrintTimeRatio("ImageThroughSdk", "PlainFileRead");
    reporter.PrintTimeRatio("ImageThroughSdk", "DirectEntrySize");
    g_midlet->resourceManager = nullptr;
    g_midlet = nullptr;
    bk::Strings::release();
    bk::BKLib::releaseStatics();
    std::string clean = "rm -rf '" + dir + "'";
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
