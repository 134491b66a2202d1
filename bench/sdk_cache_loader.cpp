// The download cache's loader streaming a 100 MiB archive from a loopback server into the
// cache folder (ranged request, running CRC-32, appended per data event, one frame after the
// other), against a plain socket loop over the same bytes from the same server: recv, zlib's
// crc32 and write() until the peer closes. Prints the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/content/cache/cache_manager_impl.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/support/loopback_listener.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/framework/net_loopback/loopback_socket.h"
#include "tests/support/engine_host.h"
#include "tools/contentset/content_set_writer.h"

namespace {

namespace bk = com::brightkeel::sdk;
namespace fs = std::filesystem;
namespace lang = qmt::lang;

// 104857600 bytes: the length of g_archive, the size given in the index, and the count behind both
// rates.
constexpr size_t kArchiveBytes = 100u << 20;

std::string g_dir;
// Filled by main before the server starts and not changed afterwards, so the server reads it
// without a lock.
std::string g_archive;
uint16_t g_port = 0;

// Answers one client at a time with a whole reply written in one blocking send, so that
// both sides of the comparison read from the same quick peer.
class BlobServer : public k7q::test::LoopbackListener {
public:
    BlobServer() : LoopbackListener(SOCK_STREAM, 4) {
        // The server's work starts here, before main has filled index and indexAddress; both must
        // be set before the first request is made.
        Start([this] { Turn(); });
    }
    // Stops the turns while the two strings below still exist, because Turn reads them.
    ~BlobServer() { Stop(); }
    std::string indexAddress, index;

private:
    // The Content-Length tells the client where the body ends.
    static std::string ok(const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    void Turn() {
        pollfd p{fd(), POLLIN, 0};
        // Waits at most 10 ms for a client and then returns, so that a turn without one is short
        // and Stop is not held up.
        if (::poll(&p, 1, 10) <= 0) return;
        const int c = ::accept(fd(), nullptr, nullptr);
        if (c < 0) return;
        std::string request;
        char b[4096];
        // Reads until the blank line that ends the request's header, or until the peer closes or
        // an error occurs. One recv may bring only a part of it.
        for (ssize_t n; request.find("\r\n\r\n") == std::string::npos && (n = ::recv(c, b, sizeof(b), 0)) > 0;)
            request.append(b, size_t(n));
        // Takes the text between the first two spaces of a GET request: in "GET /c/all.idx
        // HTTP/1.1" the next space is at 14, so 14 - 4 = 10 characters are taken.
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        // The answer for a path that none of the tests below matches.
        std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        // First step of the loader's way to the archive: any path with this prefix is answered
        // with the address of the index, and the index then names data0.zip.
        if (path.rfind("/external/api/cdn/", 0) == 0) reply = ok(indexAddress);
        if (path == "/c/all.idx") reply = ok(index);
        // Only the header goes into the string; the body is sent straight from g_archive, which
        // saves a copy of 100 MiB.
        if (path == "/c/data0.zip") reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(g_archive.size()) + "\r\n\r\n";
        // With MSG_NOSIGNAL a client that has gone gives an error here instead of a SIGPIPE that
        // would end the benchmark.
        bool sent = ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL) == ssize_t(reply.size());
        if (sent && path == "/c/data0.zip") ::send(c, g_archive.data(), g_archive.size(), MSG_NOSIGNAL);
        ::close(c);
    }
};

// Two flags, because the waiting loop needs to know that the load has ended, and the benchmark
// afterwards whether it worked.
class Result : public lang::DObject {
public:
    void loaded(bool ok) {
        done = true;
        this->ok = ok;
    }
    bool done = false, ok = false;
};

void LoaderDownload(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Removes what the last iteration downloaded, so that the whole archive is fetched again.
        // This and the manager's set-up stay off the clock.
        fs::remove_all(g_dir + "/ram/files/1234");
        lang::DPtr<bk::CacheManagerImpl> manager(new bk::CacheManagerImpl);
        manager->init();
        lang::DPtr<Result> result(new Result);
        state.ResumeTiming();
        // The clock runs from here to the listener's call, so the small requests for the index are
        // part of the time, which SocketLoop does not have.
        manager->load(7, lang::DStringPtr(u"all"), lang::DStringPtr(u"data"),
                      bk::CacheListener::bind<&Result::loaded>(result.raw()), true);
        qmt::util::DTaskScheduler* scheduler = qmt::util::DTaskScheduler::getInstance();
        while (!result->done) scheduler->run();
        state.PauseTiming();
        if (!result->ok) state.SkipWithError("the load failed");
        // The manager is released with the clock stopped, also after a failed load.
        manager->release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveBytes));
}

void SocketLoop(benchmark::State& state) {
    std::vector<unsigned char> buffer(1 << 16);
    for (auto _ : state) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(g_port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) state.SkipWithError("no connection");
        // Asks for the archive directly. The loop below reads until the server closes the
        // connection, so it does not look at the Content-Length.
        const std::string request = "GET /c/data0.zip HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        (void)::send(s, request.data(), request.size(), MSG_NOSIGNAL);
        // O_TRUNC starts each iteration with an empty file.
        const int fd = ::open((g_dir + "/plain.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // With a null buffer crc32 returns its starting value, to which each piece of the body is
        // then added.
        uLong crc = crc32(0, nullptr, 0);
        // Collects the reply's header only; it is complete once its last four bytes are the blank
        // line, and from then on whole buffers go to the checksum and the file.
        std::string head;
        for (ssize_t got; (got = ::recv(s, buffer.data(), buffer.size(), 0)) > 0;) {
            const unsigned char* p = buffer.data();
            size_t n = size_t(got);
            if (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
                // Up to the end of the header block, a byte at a time.
                size_t k = 0;
                while (k < n && (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0))
                    head.push_back(char(p[k++]));
                // Leaves p and n on the body bytes that came with the header. The server's header
                // for the archive is 46 bytes: a recv of just those leaves n at 0, a full one of
                // 65536 leaves 65490.
                p += k;
                n -= k;
            }
            crc = crc32(crc, p, uInt(n));
            // n is 0 when a recv brought nothing but header, and then there is nothing to write.
            if (n > 0 && ::write(fd, p, n) < 0) break;
        }
        ::close(fd);
        ::close(s);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveBytes));
}

// The fixed count puts "/iterations:3" into the names, which main repeats when it asks for the
// ratio.
BENCHMARK(LoaderDownload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SocketLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    g_dir = zu::test::EngineHostStartInTemp("bench_sdk_cache_loader_", "[K7Q]\nMemSize=268435456\n");
    if (g_dir.empty()) return 1;
    benchmark::Initialize(&argc, argv);
    // The device is online; archives stay packed, so that the download alone is measured.
    qmt::test::ApiPatch patch;
    qmt::test::FakePlatform::reset();
    // The patch object lives to the end of main, so it outlasts all the benchmarks.
    qmt::test::FakePlatform::install(patch);
    zu::ExtStubsReset();
    bk::BKLib::initConstants();
    bk::CRC32::initTables();
    bk::Utils::init();
    bk::Strings::init();
    // The same number is in the ram/files/1234 path that LoaderDownload clears; if they differed,
    // the old download would stay in place.
    bk::BKLib::gameId = 1234;

    g_archive.resize(kArchiveBytes);
    // Only a byte pattern, not a real zip. That is enough as long as UNPACK_CACHE_FILES below is
    // false.
    for (size_t i = 0; i < kArchiveBytes; ++i) g_archive[i] = char(i * 131 + (i >> 9));
    contentset::Index index;
    index.totalSize = kArchiveBytes;
    // Size and CRC-32 are taken from the very bytes the server sends, so g_archive must be
    // complete by now and stay as it is.
    index.archives.push_back({"data0.zip", kArchiveBytes,
                              crc32(0, reinterpret_cast<const Bytef*>(g_archive.data()), uInt(g_archive.size())), 1, 0});
    const contentset::Bytes payload = contentset::IndexPayload(index);
    BlobServer server;
    server.index = std::string(payload.begin(), payload.end());
    // The port is known only once the listener exists, so the addresses that contain it are built
    // after this.
    g_port = server.port();
    const std::string base = "http://127.0.0.1:" + std::to_string(g_port);
    server.indexAddress = base + "/c/all.idx";
    // Points the loader at the loopback server; it has to be set before the first load.
    bk::BKLib::setProperty(lang::DStringPtr(u"CACHE_CDN_BASE_URL"), lang::DStringPtr(new lang::DString(base.c_str())));
    bk::BKLib::setProperty(lang::DStringPtr(u"UNPACK_CACHE_FILES"), lang::DStringPtr(u"false"));
    qmt::test::LoopbackSockets sockets;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("LoaderDownload/iterations:3", "SocketLoop/iterations:3");
    bk::Strings::release();
    bk::CRC32::releaseTables();
    std::string clean = "rm -rf '" + g_dir + "'";
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
