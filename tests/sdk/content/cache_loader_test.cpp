// The cache manager and its loader against a fake content server on the loopback: the index
// through the content-delivery request or the static store, ranged resumes, retries,
// checksums, unpacking, the boxes of a recording GUI and what the profile and the listener
// hear, in one journal.
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/content/cache/cache_manager_impl.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/screens/progress_bar_widget_controller.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/sdk/content/cache_fixture.h"
#include "tests/sdk/content/content_server.h"
#include "tests/framework/net_loopback/loopback_socket.h"
#include "tests/sdk/fake_gui.h"

namespace qmt::test {
namespace {

namespace gui = bk::gui;
using bk::BKLib;
using bk::CacheLoader;
using lang::DStringPtr;

// Boxes, progress, analytics, the profile and the listener, in the order they happen.
std::vector<std::string> loaderLog;
// One journal for all sources is what lets a test check order across them. It is global, so SetUp
// clears it, and a test that loads twice clears it again before it waits for a line the first load
// also wrote.
void note(const std::string& line) { loaderLog.push_back(line); }

// Stands in for message boxes as well as progress bars. Only close() reaches the journal, under
// the name given at construction, so a bar's closing can be told from a box's.
class RecordedWindow final : public gui::WindowController, public gui::ProgressableController {
public:
    explicit RecordedWindow(std::string name) : ProgressableController(this), name(std::move(name)) {}
    QMT_CLASS_NAME(RecordedWindow)
    void close() override { note("close " + name); }
    gui::Point getPosition() override { return {}; }
    void setPosition(const gui::Point&) override {}
    gui::GUIRect getBounds() override { return {}; }
    void setBounds(const gui::GUIRect&) override {}
    // Kept out of the journal: how many steps a download reports depends on the pieces in which
    // the bytes arrive, and a journal compared as one string would then differ from run to run.
    void setProgress(int32_t percent) override { percents.push_back(percent); }
    gui::WindowControllerPtr getController() override { return gui::WindowControllerPtr(this); }
    std::string name;
    std::vector<int32_t> percents;
};

// Shows nothing; keeps the last box's answer delegate and the open progress bar.
class RecordingGui final : public FakeGui {
public:
    // The flag for two buttons picks the first word: "ask" for a question, "info" for a plain
    // notice. The delegate replaces any earlier one, so answer() speaks to the box opened last.
    gui::WindowControllerPtr showMessage(const DStringPtr& title, const DStringPtr& message, bool two,
                                         gui::MessageBoxDelegate listener, int32_t) override {
        note(std::string(two ? "ask " : "info ") + utf8(title) + " " + utf8(message));
        pending = listener;
        return gui::WindowControllerPtr(new RecordedWindow("box"));
    }
    // The button texts go into the line, as in "ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]". A third
    // button would show as "|+" before the bracket, so an unexpected one breaks the match.
    gui::WindowControllerPtr showMessageBox(const DStringPtr& title, const DStringPtr& message, const DStringPtr& ok,
                                            const DStringPtr& cancel, const DStringPtr& extra,
                                            gui::MessageBoxDelegate listener, int32_t) override {
        note("ask " + utf8(title) + " " + utf8(message) + " [" + utf8(ok) + "|" + utf8(cancel) + (extra ? "|+" : "") +
             "]");
        pending = listener;
        return gui::WindowControllerPtr(new RecordedWindow("box"));
    }
    // The bar's delegate goes to cancel and not to pending, so answer() can't press a bar by
    // mistake. The references in bars keep closed bars alive, and their percents can still be read
    // after the run.
    gui::ProgressableControllerPtr showProgressBar(const DStringPtr& title, const DStringPtr&, int32_t value, bool,
                                                   gui::MessageBoxDelegate listener, int32_t) override {
        note("bar " + utf8(title) + " " + std::to_string(value));
        bar = new RecordedWindow("bar");
        bars.push_back(bar);
        cancel = listener;
        return gui::ProgressableControllerPtr(bar.raw());
    }
    // The player answers the open box.
    void answer(int32_t code) {
        // Copied and cleared before the call, because the delegate may open the next box while it
        // runs. Clearing afterwards would wipe that new box's delegate.
        gui::MessageBoxDelegate d = pending;
        pending = {};
        // Leaves answer() only, not the calling test: a fatal assertion returns from the function
        // it stands in. The test is marked failed and runs on to its next check.
        ASSERT_TRUE(d.isSet()) << "no box is open";
        d.invoke(code, 0);
    }
    gui::MessageBoxDelegate pending;
    gui::MessageBoxDelegate cancel;
    lang::DPtr<RecordedWindow> bar;
    std::vector<lang::DPtr<RecordedWindow>> bars;
};

// The profile's other hooks stay silent, so the one line the journal gets from here is "profile 1"
// or "profile 0".
class LoaderProfile final : public bk::QCProfile {
public:
    QMT_CLASS_NAME(LoaderProfile)
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    void onStarted() override {}
    void writeGameData(const bk::DataOutputStreamExPtr&) override {}
    void readGameData(const bk::DataInputStreamExPtr&, int32_t) override {}
    void onCacheLoaded(int32_t ok) override { note("profile " + std::to_string(ok)); }
};

// Turns each event into one journal line. It bears the name that SetUp puts into ANALYTICS_AGENTS.
class EventAgent final : public analytics::AnalyticsAgent {
public:
    EventAgent() : AnalyticsAgent(u"Rec") {}
    using AnalyticsAgent::logEvent;
    void init(const util::DHashtablePtr&) override { enabled = true; }
    void stop() override {}
    void flush() override {}
    // Each pair is a row of name and value, giving for example "event cache_dld_begin slot1=7".
    // Null pairs leave the bare event name, and a null row is skipped.
    void logEvent(const DStringPtr& event, const analytics::DStringArray2dPtr& pairs) override {
        std::string line = "event " + utf8(event);
        for (int i = 0; pairs && i < pairs->length(); ++i)
            if (auto* row = static_cast<lang::DStringArray*>(pairs->at(i).raw()))
                line += " " + utf8(DStringPtr(row->elementAt(0))) + "=" + utf8(DStringPtr(row->elementAt(1)));
        note(line);
    }
};

class ResultListener final : public lang::DObject {
public:
    // The last line of a run that has a listener; finished() looks for its "listener " prefix, so
    // the wording here and there must change together.
    void loaded(bool ok) { note(std::string("listener ") + (ok ? "1" : "0")); }
};

// A stream that claims more bytes than one read gives.
class ShortReads final : public io::DInputStream {
public:
    ShortReads(int32_t claimed, std::string data) : claimed(claimed), data(std::move(data)) {}
    using io::DInputStream::read;
    // Stays at the claimed number even after data has run out, so a caller that trusts it as the
    // count of bytes read would be wrong.
    int32_t available() override { return claimed; }
    // Gives the smaller of what is asked and what is left, and drops it from data. With "abcd" and
    // n = 10 the first call returns 4 and the next returns 0, not -1.
    int32_t read(void* to, int32_t n) override {
        const int32_t got = std::min<int32_t>(n, static_cast<int32_t>(data.size()));
        std::memcpy(to, data.data(), static_cast<size_t>(got));
        data.erase(0, static_cast<size_t>(got));
        return got;
    }
    int32_t read(const lang::DbyteArrayPtr& a, int32_t off, int32_t n) override { return read(a->data() + off, n); }
    int32_t read() override { return -1; }
    void close() override {}
    void reset() override {}
    int64_t skip(int64_t) override { return 0; }
    int64_t getPosition() override { return 0; }
    int32_t claimed;
    std::string data;
};

// A linear congruential generator on wrapping 32-bit arithmetic, of which the top byte is taken.
// The same size and seed give the same bytes, so a test can build the expected content again
// instead of storing it.
std::string pseudoRandom(size_t n, uint32_t seed) {
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    return out;
}

// The CRC-32 of the whole string in one go, to compare with the value the loader builds up piece
// by piece.
uint32_t crcOf(const std::string& s) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Each test gets a running server, a two-archive set under /c/, a recording GUI, profile, agent
// and listener, and a fresh manager. Tests change what the server sends or what lies in the cache
// folder, start a load, and drive the scheduler until the journal shows what they wait for.
class CacheLoaderTest : public CacheTest {
protected:
    // Where the loader looks for the index when the service's answer is of no use. The path
    // carries the game id 1234 from SetUp and the set "all", type "data", version 7 and index 0
    // that load() leads to.
    static constexpr const char* kStoreIndexPath = "/bk_res/1234_a_alldata_v7_i0.dat";

    void SetUp() override {
        CacheTest::SetUp();
        loaderLog.clear();
        FakePlatform::reset();
        FakePlatform::install(patch_);
        zu::ExtStubsReset();
        bk::Strings::init();
        // Both ids come back in the index request, as gid=1234 and prov_id=5; the first is also
        // part of the store path and of the unpack path.
        BKLib::gameId = 1234;
        BKLib::provId = 5;
        // The service and the store share one server, so targets() shows the requests to both in
        // one order.
        BKLib::setProperty(str("CACHE_CDN_BASE_URL"), str(server.base().c_str()));
        BKLib::setProperty(str("CACHE_STORE_BASE_URL"), str(server.base().c_str()));
        BKLib::setProperty(str("ANALYTICS_AGENTS"), str("Rec"));
        // Set before Analytics::init so that the journal also hears the events of the very first
        // load.
        bk::Analytics::setAgentFactory([] {
            util::DVectorPtr out(new util::DVector);
            out->addElement(lang::DObjectPtr(new EventAgent));
            return out;
        });
        bk::Analytics::init();
        bk::QCProfile::init(0, 1);
        bk::ProfileManager::init();
        bk::ProfileManager::setCurrentProfile(bk::QCProfilePtr(new LoaderProfile));
        gui_ = new RecordingGui;
        BKLib::gui = gui::GUIPtr(gui_.raw());
        listener_ = new ResultListener;
        scheduler_ = util::DTaskScheduler::getInstance();
        ASSERT_NE(scheduler_, nullptr);
        // Three files, the second too random to shrink, in two archives.
        set_ = contentset::Build({{"gfx/a.txt", std::string(800, 'a')},
                                  {"gfx/noise.bin", pseudoRandom(3000, 7)},
                                  {"text/b.txt", "bee"}},
                                 {"data", 3500});
        // The tests lean on this split: a.txt alone in data0.zip, noise.bin and b.txt in
        // data1.zip. The 3000 random bytes keep data1.zip well above the 1000 bytes at which
        // downloads are held.
        ASSERT_EQ(set_.archives.size(), 2u);
        serveSet("/c/");
        // The archives are fetched from the folder of the index, so this one address decides where
        // the whole set comes from.
        server.setIndexAddress(server.base() + "/c/all.idx");
        manager_ = new bk::CacheManagerImpl;
        manager_->init();
    }
    // The manager goes first, then the scheduler runs once more while the GUI, the profile and the
    // analytics still stand, so that whatever it still carries out finds them in place.
    void TearDown() override {
        manager_->release();
        manager_ = nullptr;
        scheduler_->run();
        BKLib::gui = nullptr;
        gui_ = nullptr;
        bk::ProfileManager::shutdown();
        bk::QCProfile::shutdown();
        bk::Analytics::stop();
        bk::Analytics::setAgentFactory(nullptr);
        bk::Strings::release();
        CacheTest::TearDown();
    }

    // A load whose second archive stops coming after its first 1000 bytes, which are on disk
    // when this returns true.
    bool loadUntilHeldAt1000(bool silent) {
        // The hold must not strike twice: the tests that use this expect a second request for
        // data1.zip to run to its end.
        ContentServer::File held{archive(1)};
        held.holdAfter = 1000;
        server.put("/c/data1.zip", held);
        load(silent);
        if (!silent) {
            // The size question comes before the first archive byte, so a load with boxes stays at
            // this point until it is answered with 1.
            if (!waitFor("ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]")) return false;
            gui_->answer(1);
        }
        // Waits for the file and not for the server's side, since bytes sent may not be written
        // yet. A pause before that would leave a shorter file and a different range to resume
        // from.
        return frames([&] { return fs::exists(cache() / "data1.zip") && fs::file_size(cache() / "data1.zip") == 1000; });
    }
    // A new start of the cache (the loader reads its settings again).
    void restart() {
        // The old manager is released before the new one starts. The cache folder and the journal
        // are left alone, so a test that wants an empty cache removes the folder first; otherwise
        // the new start finds what the last one left.
        manager_->release();
        manager_ = new bk::CacheManagerImpl;
        manager_->init();
    }
    // Serves whatever set_ holds at the time of the call, so a test that builds another set must
    // assign it first.
    void serveSet(const std::string& folder) {
        server.put(folder + "all.idx", set_.payload);
        for (const auto& a : set_.archives) server.put(folder + a.name, a.bytes);
    }
    std::string archive(int i) const { return std::string(set_.archives[i].bytes.begin(), set_.archives[i].bytes.end()); }

    // The request most tests use: version 7, set "all", type "data". The listener is bound by raw
    // pointer; listener_ in the fixture keeps the object alive for as long as a load can call it.
    void load(bool silent) {
        manager_->load(7, str("all"), str("data"), bk::CacheListener::bind<&ResultListener::loaded>(listener_.raw()),
                       silent);
    }
    // Frames until done holds, at most 10 s of real time.
    bool frames(const std::function<bool()>& done) { return RunFrames(scheduler_, done); }
    // Compares whole lines over the entire journal, old ones included. A line left by an earlier
    // load counts as a hit.
    bool logged(const std::string& line) const {
        return std::find(loaderLog.begin(), loaderLog.end(), line) != loaderLog.end();
    }
    bool waitFor(const std::string& line) {
        return frames([&] { return logged(line); });
    }
    // True once the newest line is the listener's, whatever the result. A load with an empty
    // CacheListener writes no such line; those tests wait for "profile 1" instead.
    bool finished() {
        return frames([] { return !loaderLog.empty() && loaderLog.back().rfind("listener ", 0) == 0; });
    }
    CacheLoader& loader() const { return *CacheLoader::getInstance(); }
    std::string log() const {
        std::string out;
        for (const std::string& l : loaderLog) out += l + "\n";
        return out;
    }
    bool isLoaded() const { return manager_->isLoaded(7, str("all"), str("data")); }

    ContentServer server;
    LoopbackSockets sockets_;
    ApiPatch patch_;
    contentset::ContentSet set_;
    lang::DPtr<RecordingGui> gui_;
    lang::DPtr<ResultListener> listener_;
    lang::DPtr<bk::CacheManagerImpl> manager_;
    util::DTaskScheduler* scheduler_ = nullptr;
};

TEST_F(CacheLoaderTest, FirstDownloadUnpacksTheSetAndTellsTheProfileBeforeTheListener) {
    EXPECT_FALSE(isLoaded());
    load(false);
    ASSERT_TRUE(waitFor("ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]")) << log();
    // "cache.entries" is written as the load starts.
    EXPECT_EQ(get(cache() / "cache.entries"), text(cat({be32(1), be32(7), utfBytes("all"), utfBytes("data")})));
    gui_->answer(1);
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-58")) << log();
    gui_->answer(1);
    ASSERT_TRUE(finished()) << log();
    // Comparing the whole journal as one string also rules out extra lines and a changed order.
    // The first bar starts at -1 because it stands before the size question, when the index is
    // still to come; the two later bars start at 0.
    EXPECT_EQ(log(),
              "event cache_dld_begin slot1=7\n"
              "bar QC-T-53 -1\n"
              "close bar\n"
              "ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]\n"
              "bar QC-T-53 0\n"
              "close bar\n"
              "bar QC-T-65 0\n"
              "close bar\n"
              "info QC-T-53 QC-T-58\n"
              "event cache_dld_end slot1=ok\n"
              "profile 1\n"
              "listener 1\n");
    // Bytes downloaded, then files unpacked, each up to 100.
    ASSERT_EQ(gui_->bars.size(), 3u);
    // bars[0] is the one shown for the index and has no percentage to check; 1 is the download and
    // 2 the unpacking.
    for (size_t b : {1u, 2u}) {
        const std::vector<int32_t>& p = gui_->bars[b]->percents;
        ASSERT_FALSE(p.empty()) << b;
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << b;
        EXPECT_EQ(p.back(), 100) << b;
    }
    EXPECT_EQ(gui_->bars[2]->percents.size(), 3u) << "one step per file";
    EXPECT_TRUE(isLoaded());
    EXPECT_EQ(utf8(manager_->getPath()), "/files/1234/unpacked");
    EXPECT_EQ(get(unpacked() / "gfx/a.txt"), std::string(800, 'a'));
    EXPECT_EQ(get(unpacked() / "gfx/noise.bin"), pseudoRandom(3000, 7));
    EXPECT_EQ(get(unpacked() / "text/b.txt"), "bee");
    // The archives go once unpacked; their states stay and say so.
    EXPECT_FALSE(fs::exists(cache() / "data0.zip"));
    // The state file is the CRC of the whole archive followed by one byte, 1. The archive is gone
    // by now, so the CRC is worked out from the served bytes.
    EXPECT_EQ(get(cache() / "data1.zip.state"), text(cat({be32(crcOf(archive(1))), {1}})));

    const std::vector<std::string> cdn = server.requestsFor(ContentServer::kCdnPath);
    ASSERT_EQ(cdn.size(), 1u);
    EXPECT_EQ(cdn[0].substr(0, cdn[0].find("\r\n")),
              "GET /external/api/cdn/?gid=1234&pfm=a&ver=7&set=all&type=data&idx=0&prov_id=5 HTTP/1.1");
    // The first target is cut from the request line: skip the four characters of "GET " and take
    // everything up to the next space, query included. The order matters: service, index, then the
    // archives one by one.
    EXPECT_EQ(server.targets(), (std::vector<std::string>{cdn[0].substr(4, cdn[0].find(' ', 4) - 4), "/c/all.idx",
                                                          "/c/data0.zip", "/c/data1.zip"}));
    const std::string fetch = server.requestsFor("/c/data0.zip")[0];
    EXPECT_NE(fetch.find("Connection: close\r\n"), std::string::npos) << fetch;
    // With no byte of the archive on disk there is nothing to resume, so the first fetch asks for
    // the whole file.
    EXPECT_EQ(fetch.find("Range:"), std::string::npos) << fetch;

    // Ready: a second load does nothing and tells nobody.
    loaderLog.clear();
    load(false);
    // Checked straight after load() returns, with no frames run: an entry that is ready ends the
    // call without a word to the listener.
    EXPECT_TRUE(loaderLog.empty()) << log();
    EXPECT_EQ(server.targets().size(), 4u);
}

TEST_F(CacheLoaderTest, EmptyServiceBodyTakesTheStoreAddressAndSilentShowsNothing) {
    serveSet("/bk_res/");
    server.put(kStoreIndexPath, set_.payload);
    // Empty, no UTF-8 at all, or an address that no connection takes.
    for (const char* body : {"", "\xff\xfe\xfd", "http://127.0.0.1:none/c/all.idx"}) {
        SCOPED_TRACE(testing::PrintToString(body));
        // The folder goes before the restart, so that the new manager starts from an empty cache
        // and has to ask the service again. Without this the second round would find the entry
        // ready and finished() would wait in vain.
        fs::remove_all(cache());
        restart();
        loaderLog.clear();
        const size_t before = server.targets().size();
        server.setIndexAddress(body);
        load(true);
        ASSERT_TRUE(finished()) << log();
        EXPECT_EQ(log(), "event cache_dld_begin slot1=7\nevent cache_dld_end slot1=ok\nprofile 1\nlistener 1\n");
        const std::vector<std::string> t = server.targets();
        // Four requests in each round: the service, the store's index and two archives. The bad
        // address in the third body adds none, as no connection is ever made for it.
        ASSERT_EQ(t.size(), before + 4);
        // Skips the requests of earlier rounds and this round's service request, whose query is
        // checked in the first download test.
        EXPECT_EQ(std::vector<std::string>(t.begin() + long(before) + 1, t.end()),
                  (std::vector<std::string>{kStoreIndexPath, "/bk_res/data0.zip", "/bk_res/data1.zip"}));
        EXPECT_TRUE(isLoaded());
    }
}

TEST_F(CacheLoaderTest, ReportsEndTheRunWithTheirAnalyticsValue) {
    // arrange breaks one thing; box is the journal line that must follow, and error the value sent
    // with cache_dld_error.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* box;
        const char* error;
    };
    const Case cases[] = {
        {"no index anywhere", [this] { server.setIndexAddress(server.base() + "/nothing"); },
         "info QC-T-53 QC-T-63", "INDEX_FILE_NOT_FOUND_ID"},
        {"offline", [] { FakePlatform::deviceInfoPresent = false; }, "info QC-T-56 QC-T-61",
         "NEED_INTERNET_ID"},
        // Room for the unpacked files and the largest archive is needed; exactly that is too little.
        {"no space",
         [this] {
             // Only the largest archive counts on top of the unpacked files, not the sum of them.
             // Free space equal to that need is still refused, so this value sits right on the
             // border.
             int64_t archives = 0;
             for (const auto& a : set_.archives) archives = std::max<int64_t>(archives, int64_t(a.bytes.size()));
             FakePlatform::externalFreeSpace = int64_t(set_.index.unpackedSize) + archives;
         },
         "info QC-T-53 QC-T-69", "NO_FREE_SPACE_ERROR_ID"},
        // The built-in defaults name no server.
        {"no addresses",
         [] {
             BKLib::setProperty(str("CACHE_CDN_BASE_URL"), str(""));
             BKLib::setProperty(str("CACHE_STORE_BASE_URL"), str(""));
         },
         "info QC-T-53 QC-T-63", "INDEX_FILE_NOT_FOUND_ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loaderLog.clear();
        // Set before arrange, which may put another address in its place.
        server.setIndexAddress(server.base() + "/c/all.idx");
        c.arrange();
        fs::remove_all(cache());
        // Comes after arrange because a starting loader reads its settings anew; the emptied base
        // addresses of the last case would otherwise go unseen.
        restart();
        zu::ExtStubsReset();
        load(false);
        // No size question is answered here, so each case has to fail before the loader waits for
        // one.
        ASSERT_TRUE(waitFor(c.box)) << log();
        EXPECT_TRUE(logged(std::string("event cache_dld_error slot1=") + c.error)) << log();
        gui_->answer(1);
        ASSERT_TRUE(finished()) << log();
        // The run ends in the same order as a good one: the end event, then the profile, then the
        // listener, which finished() has already found in last place.
        EXPECT_EQ(loaderLog[loaderLog.size() - 3], "event cache_dld_end slot1=fail");
        EXPECT_EQ(loaderLog[loaderLog.size() - 2], "profile 0");
        EXPECT_FALSE(loader().getCurrentEntry());
        // Undoes the cases that touch the platform. The emptied base addresses are not put back,
        // so "no addresses" has to stay the last case; SetUp sets them again for the next test.
        FakePlatform::deviceInfoPresent = true;
        FakePlatform::externalFreeSpace = -1;
    }
}

TEST_F(CacheLoaderTest, SizeQuestionGivesTheBytesLeftInKiB) {
    contentset::Index index = set_.index;
    // Only the total in the index changes; the archives stay small. 5000000 / 1024 is 4882.8, and
    // the question shows 4882, rounded down.
    index.totalSize = 5000000;
    server.put("/c/all.idx", contentset::IndexPayload(index));
    // The mark stands in the text twice to show that each occurrence is replaced, not just the
    // first.
    BKLib::setProperty(str("QC-T-54"), str("Fetch %size% KiB (%size%)?"));
    load(false);
    ASSERT_TRUE(waitFor("ask QC-T-53 Fetch 4882 KiB (4882)? [QC-T-2|QC-T-3]")) << log();
    // Refusing the download is a cancel: a notice follows, and only when that is closed do the
    // profile and the listener hear of the failure.
    gui_->answer(0);
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-60")) << log();
    EXPECT_TRUE(logged("event cache_dld_error slot1=LOADING_CANCELED_ID"));
    gui_->answer(1);
    ASSERT_TRUE(finished()) << log();
    EXPECT_TRUE(logged("profile 0"));
    EXPECT_EQ(server.requestsFor("/c/data0.zip").size(), 0u);
}

TEST_F(CacheLoaderTest, StopAfter1000BytesResumesWithARangeAndFetchesNothingTwice) {
    ASSERT_TRUE(loadUntilHeldAt1000(false)) << log();
    manager_->pause();
    EXPECT_TRUE(loader().getRequestQueue()->isEmpty());
    // Cleared so that loaderLog[0] is the first thing the resume does.
    loaderLog.clear();
    manager_->resume();
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-58")) << log();
    // No size question: the partial file is verified, then resumed.
    EXPECT_EQ(loaderLog[0], "bar QC-T-64 0");
    const size_t size0 = archive(0).size(), size1 = archive(1).size();
    // The bar starts at the share already on disk, in whole percent rounded down. With archives of
    // 200 and 3100 bytes, say, it would be (200 + 1000) * 100 / 3300 = 36.
    EXPECT_TRUE(logged("bar QC-T-53 " + std::to_string((size0 + 1000) * 100 / (size0 + size1)))) << log();
    const std::vector<std::string> fetches = server.requestsFor("/c/data1.zip");
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_NE(fetches[1].find("Range: bytes=1000-\r\n"), std::string::npos) << fetches[1];
    EXPECT_NE(fetches[1].find("Connection: close\r\n"), std::string::npos) << fetches[1];
    EXPECT_EQ(server.requestsFor("/c/data0.zip").size(), 1u);
    // Two replies add up to exactly one archive: 1000 bytes from the held one and the rest from
    // the ranged one. A resume from the wrong place would give another sum.
    EXPECT_EQ(server.served("/c/data1.zip"), archive(1).size());
    gui_->answer(1);
    ASSERT_TRUE(finished()) << log();
    EXPECT_EQ(get(unpacked() / "gfx/noise.bin"), pseudoRandom(3000, 7));
}

TEST_F(CacheLoaderTest, ConsecutiveFailuresAreRetriedFiveTimesThenTheFileGoes) {
    // failures is how many requests the server lets fail before it delivers. With 5 the sixth
    // attempt gets the archive; with 6 all six attempts are used up and the run fails.
    struct Case {
        int failures;
        bool ok;
    };
    for (const Case c : {Case{5, true}, Case{6, false}}) {
        SCOPED_TRACE(c.failures);
        loaderLog.clear();
        fs::remove_all(cache());
        restart();
        ContentServer::File failing{archive(1)};
        failing.failures = c.failures;
        server.put("/c/data1.zip", failing);
        load(true);
        ASSERT_TRUE(finished()) << log();
        EXPECT_EQ(loaderLog.back(), c.ok ? "listener 1" : "listener 0");
        // The counter is back at 0 after success and failure alike, so the next load has its full
        // number of retries.
        EXPECT_EQ(loader().getRetries(), 0);
        // The state file tells the two outcomes apart. The archive itself is gone in both: removed
        // after unpacking in one, thrown away in the other.
        EXPECT_EQ(fs::exists(cache() / "data1.zip.state"), c.ok);
        EXPECT_FALSE(fs::exists(cache() / "data1.zip"));
    }
    // Six attempts each time: the first and five retries.
    EXPECT_EQ(server.requestsFor("/c/data1.zip").size(), 12u);
}

TEST_F(CacheLoaderTest, ChecksumMismatchDeletesTheFileAndARetryStartsAfresh) {
    // 1000 right bytes on disk; the server ignores the range and sends the whole archive,
    // which lands after them.
    put(cache() / "data1.zip", archive(1).substr(0, 1000));
    ContentServer::File whole{archive(1)};
    whole.ignoresRange = true;
    server.put("/c/data1.zip", whole);
    load(false);
    ASSERT_TRUE(waitFor("ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]")) << log();
    gui_->answer(1);
    ASSERT_TRUE(waitFor("ask QC-T-56 QC-T-57 [QC-T-2|QC-T-3]")) << log();
    EXPECT_FALSE(fs::exists(cache() / "data1.zip"));
    EXPECT_FALSE(fs::exists(cache() / "data1.zip.state"));
    EXPECT_NE(server.requestsFor("/c/data1.zip")[0].find("Range: bytes=1000-"), std::string::npos);
    // Retry: from the first byte, checksummed from 0.
    gui_->answer(1);
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-58")) << log();
    const std::vector<std::string> fetches = server.requestsFor("/c/data1.zip");
    ASSERT_EQ(fetches.size(), 2u);
    // The mismatch removed the file, so there is no offset to ask for. That also makes the
    // server's habit of ignoring ranges harmless this time: the whole archive is what was
    // requested.
    EXPECT_EQ(fetches[1].find("Range:"), std::string::npos);
    gui_->answer(1);
    ASSERT_TRUE(finished()) << log();
    EXPECT_EQ(loaderLog.back(), "listener 1");
    EXPECT_EQ(get(unpacked() / "gfx/noise.bin"), pseudoRandom(3000, 7));
}

// What the index promises bounds what comes: a body longer than the archive's size, and an
// archive whose files unpack to more than the index says, end the load with the retry box.
TEST_F(CacheLoaderTest, BodiesAndUnpackingStopAtWhatTheIndexPromises) {
    const std::string retry = "ask QC-T-56 QC-T-57 [QC-T-2|QC-T-3]", loaded = "info QC-T-53 QC-T-58";
    // Adds up the regular files below the unpack folder; a folder that doesn't exist counts as 0.
    auto unpackedBytes = [&] {
        uintmax_t total = 0;
        if (fs::exists(unpacked()))
            for (auto& e : fs::recursive_directory_iterator(unpacked()))
                if (e.is_regular_file()) total += e.file_size();
        return total;
    };
    // Waits for either ending, so a load that wrongly succeeds is reported at once and not after
    // the full time limit. The last check then accepts the retry box alone.
    auto loadToRetry = [&] {
        load(false);
        if (!waitFor("ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]")) return false;
        gui_->answer(1);
        return frames([&] { return logged(retry) || logged(loaded); }) && logged(retry);
    };

    // The second archive served as a body that goes on past its size and then never ends.
    ContentServer::File endless{archive(1) + pseudoRandom(200000, 3)};
    // The server sends 100000 bytes too many and then holds, so the loader can neither mistake the
    // end of the reply for the end of the archive nor wait for it.
    endless.holdAfter = archive(1).size() + 100000;
    server.put("/c/data1.zip", endless);
    ASSERT_TRUE(loadToRetry()) << log();
    EXPECT_FALSE(fs::exists(cache() / "data1.zip"));
    EXPECT_FALSE(fs::exists(cache() / "data1.zip.state"));
    gui_->answer(0);
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-60")) << log();
    gui_->answer(1);
    ASSERT_TRUE(finished()) << log();
    EXPECT_EQ(loaderLog.back(), "listener 0");

    // Twenty well-packed MiB whose index says 10,000 bytes unpacked, with the right CRC.
    std::vector<zipwrite::ZipEntry> bomb;
    for (int i = 0; i < 20; ++i) bomb.push_back({"bomb/" + std::to_string(i) + ".bin", std::string(1 << 20, '\0'), true});
    set_ = contentset::Build({bomb}, "bomb");
    // Changed after Build, so the archive's size and CRC in the index stay right. The download
    // passes its checks and only the unpacking can stop the load.
    set_.index.unpackedSize = 10000;
    set_.payload = contentset::IndexPayload(set_.index);
    ASSERT_LT(set_.archives[0].bytes.size(), 100000u);
    serveSet("/b/");
    server.setIndexAddress(server.base() + "/b/all.idx");
    fs::remove_all(cache());
    restart();
    // Without this the retry box of the first half would satisfy loadToRetry before the second
    // load had got anywhere.
    loaderLog.clear();
    ASSERT_TRUE(loadToRetry()) << log();
    // The entries hold 20 * 1048576 = 20971520 bytes; no more than the promised 10000 may be left
    // on disk, and no half-written file beside them.
    EXPECT_LE(unpackedBytes(), 10000u);
    EXPECT_FALSE(fs::exists(cache() / "unpacked.part"));
    EXPECT_FALSE(isLoaded());
}

TEST_F(CacheLoaderTest, FailedWriteEndsTheRun) {
    // A folder where the archive file should go: nothing can be written there.
    fs::create_directories(cache() / "data0.zip");
    load(false);
    ASSERT_TRUE(waitFor("ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]")) << log();
    gui_->answer(1);
    ASSERT_TRUE(waitFor("ask QC-T-56 QC-T-57 [QC-T-2|QC-T-3]")) << log();
    // The failed write also drops the requests still waiting, so nothing goes on downloading
    // behind the retry box.
    EXPECT_TRUE(loader().getRequestQueue()->isEmpty());
    gui_->answer(0);
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-60")) << log();
    gui_->answer(1);
    ASSERT_TRUE(finished()) << log();
    EXPECT_EQ(loaderLog.back(), "listener 0");
    EXPECT_TRUE(logged("profile 0"));

    // Silent: the run fails at once.
    loaderLog.clear();
    // The folder still blocks data0.zip, so this load fails for the same reason. With nobody to
    // ask, the run takes the way of a cancelled one, and the event says LOADING_CANCELED_ID.
    load(true);
    ASSERT_TRUE(finished()) << log();
    EXPECT_EQ(log(), "event cache_dld_begin slot1=7\nevent cache_dld_error slot1=LOADING_CANCELED_ID\n"
                     "event cache_dld_end slot1=fail\nprofile 0\nlistener 0\n");
}

TEST_F(CacheLoaderTest, AnotherEntryIsIgnoredWhileOneLoads) {
    ContentServer::File failing{archive(1)};
    // One more than the five retries can absorb, which brings up the retry box. The seventh
    // request, after the player's answer, gets the archive.
    failing.failures = 6;
    server.put("/c/data1.zip", failing);
    load(false);
    ASSERT_TRUE(waitFor("ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]")) << log();
    manager_->load(1, str("other"), str("data"), bk::CacheListener{}, false);
    EXPECT_EQ(utf8(loader().getCurrentEntry()->set), "all");
    // The second entry is taken into the list but not loaded, and the running one stays current.
    EXPECT_EQ(manager_->getEntries()->size(), 2);
    gui_->answer(1);
    // The retry goes on with the running entry, not the one asked for meanwhile.
    ASSERT_TRUE(waitFor("ask QC-T-56 QC-T-57 [QC-T-2|QC-T-3]")) << log();
    gui_->answer(1);
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-58")) << log();
    gui_->answer(1);
    ASSERT_TRUE(finished()) << log();
    for (const std::string& t : server.targets()) EXPECT_EQ(t.find("other"), std::string::npos) << t;
    EXPECT_FALSE(manager_->isLoaded(1, str("other"), str("data")));
}

TEST_F(CacheLoaderTest, ShortReadKeepsOnlyTheBytesThatCame) {
    ASSERT_TRUE(loadUntilHeldAt1000(true)) << log();
    bk::CacheArchive* a = loader().getCurrentEntry()->archiveAt(1);
    // Hands the loader a reply directly, as if ten more bytes of the held archive were there. Four
    // come, so the file must grow from 1000 to 1004 bytes and not to 1010.
    loader().onArchiveRequestEvent(new io::DDataInputStream(io::DInputStreamPtr(new ShortReads(10, "abcd"))), 1,
                                   lang::DObjectPtr(a));
    const std::string expected = archive(1).substr(0, 1000) + "abcd";
    // The running checksum has to cover the same 1004 bytes as the file. If it took in the claimed
    // length, the finished archive would fail its check.
    EXPECT_EQ(a->state->crc, crcOf(expected));
    manager_->pause();
    EXPECT_EQ(get(cache() / "data1.zip"), expected);
}

TEST_F(CacheLoaderTest, VersionChangeClearsIndexAndArchivesButKeepsUnpackedFiles) {
    load(true);
    ASSERT_TRUE(finished()) << log();
    // Marks an unpacked file with content no archive holds, so that a later rewrite would show.
    put(unpacked() / "text/b.txt", "mine");
    EXPECT_FALSE(manager_->isLoaded(8, str("all"), str("data")));
    loaderLog.clear();
    // Starts the new version with an empty listener. The checks that follow run before any frame,
    // so the old index and states must be cleared inside this call.
    manager_->load(8, str("all"), str("data"), bk::CacheListener{}, true);
    // Nothing of version 7 is left but what was unpacked.
    EXPECT_FALSE(fs::exists(cache() / "all.data.cache.index"));
    EXPECT_FALSE(fs::exists(cache() / "data0.zip.state"));
    EXPECT_EQ(get(unpacked() / "gfx/a.txt"), std::string(800, 'a'));
    ASSERT_TRUE(frames([&] { return logged("profile 1"); })) << log();
    EXPECT_TRUE(manager_->isLoaded(8, str("all"), str("data")));
    EXPECT_EQ(get(unpacked() / "text/b.txt"), "mine") << "an unpacked file is never rewritten";
    const std::vector<std::string> cdn = server.requestsFor(ContentServer::kCdnPath);
    ASSERT_EQ(cdn.size(), 2u);
    EXPECT_NE(cdn[1].find("&ver=8&"), std::string::npos);
    // The archives of version 7 were already gone and their states are cleared, so version 8 has
    // to fetch them again although the unpacked files are still there.
    EXPECT_EQ(server.requestsFor("/c/data1.zip").size(), 2u);
    // Still a single entry, now with version 8: a new version replaces the old record and adds
    // none.
    EXPECT_EQ(get(cache() / "cache.entries"), text(cat({be32(1), be32(8), utfBytes("all"), utfBytes("data")})));
}

TEST_F(CacheLoaderTest, AVersionChangeUnderARunningDownloadStartsTheNewVersionClean) {
    ASSERT_TRUE(loadUntilHeldAt1000(true)) << log();
    // Called while the server holds data1.zip, so version 7 has 1000 bytes on disk and a request
    // still open.
    manager_->load(8, str("all"), str("data"), bk::CacheListener{}, true);
    ASSERT_TRUE(frames([&] { return logged("profile 1"); })) << log();
    EXPECT_TRUE(manager_->isLoaded(8, str("all"), str("data")));
    EXPECT_EQ(get(unpacked() / "gfx/a.txt"), std::string(800, 'a'));
    EXPECT_EQ(get(unpacked() / "gfx/noise.bin"), pseudoRandom(3000, 7));
    EXPECT_EQ(get(unpacked() / "text/b.txt"), "bee");
    const std::vector<std::string> fetches = server.requestsFor("/c/data1.zip");
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_EQ(fetches[1].find("Range:"), std::string::npos) << "the old version's bytes went with it";
}

TEST_F(CacheLoaderTest, AReplyLongerThanTheArchiveEndsItsDownloadAtOnce) {
    // More than the index promised, then nothing for a minute: the bytes past the archive's
    // size must not reach its file, nor must the run wait for the end of the reply.
    ContentServer::File longer{archive(1) + pseudoRandom(20000, 3)};
    longer.holdAfter = archive(1).size() + 6000;
    server.put("/c/data1.zip", longer);
    load(true);
    // The wait gives up after 10 s, long before the server's hold ends, so a loader that waited
    // for the rest of the reply would fail here.
    ASSERT_TRUE(finished()) << log();
    EXPECT_EQ(loaderLog.back(), "listener 0");
    EXPECT_FALSE(fs::exists(cache() / "data1.zip"));
    EXPECT_FALSE(fs::exists(cache() / "data1.zip.state"));
    EXPECT_TRUE(fs::exists(cache() / "data0.zip.state")) << "the other archive keeps what it has";
}

TEST_F(CacheLoaderTest, WithoutUnpackingTheArchivesStayAndTheFileMapNamesThem) {
    // Set without a restart, so it has to take effect at the next load; the restart further down
    // then reads the same value.
    BKLib::setProperty(str("UNPACK_CACHE_FILES"), str("false"));
    load(true);
    ASSERT_TRUE(finished()) << log();
    EXPECT_TRUE(isLoaded());
    EXPECT_FALSE(fs::exists(unpacked()));
    EXPECT_EQ(get(cache() / "data1.zip"), archive(1));
    // The next start finds the entry ready and maps every file to its archive.
    restart();
    EXPECT_TRUE(isLoaded());
    const bk::CacheEntry* entry = manager_->findEntry(str("all"), str("data"));
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->fileMap->size(), 3);
    // The map gives each file the position of its archive in the index: a.txt is in archive 0, the
    // other two in archive 1.
    for (const auto& [name, at] : {std::pair{"gfx/a.txt", 0}, {"gfx/noise.bin", 1}, {"text/b.txt", 1}}) {
        auto* position = static_cast<lang::DInteger*>(entry->fileMap->get(lang::DObjectPtr(str(name))));
        ASSERT_TRUE(position) << name;
        EXPECT_EQ(position->intValue(), at) << name;
    }
}

TEST_F(CacheLoaderTest, AnIndexWithoutFileCountsStillUnpacksAndShowsNoProgress) {
    contentset::Index index = set_.index;
    // With no counts the total number of files is 0, and a percentage would have nothing to divide
    // by. Unpacking must go on and the bar must stay at 0.
    for (auto& a : index.archives) a.fileCount = 0;
    server.put("/c/all.idx", contentset::IndexPayload(index));
    load(false);
    ASSERT_TRUE(waitFor("ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]")) << log();
    gui_->answer(1);
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-58")) << log();
    EXPECT_TRUE(logged("bar QC-T-65 0"));
    ASSERT_TRUE(gui_->bar);
    // gui_->bar is the bar opened last, the one for unpacking. A bar that got no progress call at
    // all passes too.
    for (int32_t p : gui_->bar->percents) EXPECT_EQ(p, 0);
    EXPECT_EQ(get(unpacked() / "text/b.txt"), "bee");
}

TEST_F(CacheLoaderTest, CancelOnTheProgressBarAsksAndGoingOnResumes) {
    ASSERT_TRUE(loadUntilHeldAt1000(false)) << log();
    // The player presses cancel on the download bar. The question appears during this call, so the
    // next line can look for it without running frames.
    gui_->cancel.invoke(0, 0);
    EXPECT_EQ(loaderLog.back(), "ask QC-T-53 QC-T-59 [QC-T-2|QC-T-3]");
    EXPECT_TRUE(loader().getRequestQueue()->isEmpty());
    // "No": the download goes on from where it stopped, without a size question.
    gui_->answer(0);
    ASSERT_TRUE(waitFor("info QC-T-53 QC-T-58")) << log();
    EXPECT_NE(server.requestsFor("/c/data1.zip").back().find("Range: bytes=1000-"), std::string::npos);
    // The journal was not cleared, so the one size question counted here is the one answered
    // before the download was held.
    EXPECT_EQ(std::count(loaderLog.begin(), loaderLog.end(), "ask QC-T-53 QC-T-54 [QC-T-2|QC-T-3]"), 1);
    gui_->answer(1);
    ASSERT_TRUE(finished()) << log();
    EXPECT_EQ(loaderLog.back(), "listener 1");
}

TEST_F(CacheLoaderTest, FilesOnDiskWithoutTheEntryListAreFoundAndNotFetchedAgain) {
    load(true);
    ASSERT_TRUE(finished()) << log();
    // Takes away only the list. The index, the state files and the unpacked files stay, and the
    // loader has to work out from them that the set is complete.
    fs::remove(cache() / "cache.entries");
    restart();
    // The entry is unknown until somebody asks for it: the restart alone doesn't bring it back,
    // the load does.
    EXPECT_FALSE(isLoaded());
    loaderLog.clear();
    load(false);
    // The index and the states say it all: nobody is told, nothing is fetched.
    EXPECT_TRUE(loaderLog.empty()) << log();
    EXPECT_TRUE(isLoaded());
    EXPECT_EQ(server.targets().size(), 4u);
}

TEST_F(CacheLoaderTest, OnAndroidTheScreenStaysOnWhileLoadingUnlessItWasOnBefore) {
    FakePlatform::osId = 18;
    const auto screen = [] {
        DStringPtr v = lang::DSystem::getProperty(str("system.keepscreenon"));
        return v ? utf8(v) : "<null>";
    };
    for (const bool onBefore : {false, true}) {
        SCOPED_TRACE(onBefore);
        fs::remove_all(cache());
        restart();
        loaderLog.clear();
        // Set before the load, which has to remember this value in order to put it back at the
        // end.
        lang::DSystem::setProperty(str("system.keepscreenon"), str(onBefore ? "true" : "false"));
        load(true);
        // Checked before any frame runs: the screen is kept on from the call itself, not from the
        // first reply.
        EXPECT_EQ(screen(), "true");
        ASSERT_TRUE(finished()) << log();
        EXPECT_EQ(loaderLog.back(), "listener 1");
        EXPECT_EQ(screen(), onBefore ? "true" : "false");
    }
    // A system property lives outside the fixture, so it is put back here for the tests that run
    // later in the same process.
    lang::DSystem::setProperty(str("system.keepscreenon"), str("false"));
}

}  // namespace
}  // namespace qmt::test
