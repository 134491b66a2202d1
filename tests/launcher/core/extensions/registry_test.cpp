/*
 * Exercises the extension registry with small in-memory tables: lookup by name and by hash,
 * partial copies, initialisation at first lookup, globals blocks, wrapping in thunks, the capacity
 * limit and the order of shutdown. A test registers a sample table, and a lookup then initialises
 * the entry and copies from it; failures are read back through the error code and its text. The
 * fixture keeps a thread record alive around the whole life of the registry. The last test covers
 * the dynamic library calls and needs no registry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/fibres/thunks.h"

using namespace k7q;

namespace {

// The three results differ, so a test can tell which slot it reached by address or by calling
// through a thunk.
int One() { return 1; }
int Two() { return 2; }
int Three() { return 3; }

// Names in the order in which the terminate functions ran. It is a global because those functions
// are lambdas converted to plain pointers and cannot capture.
std::vector<std::string> g_events;

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        g_events.clear();
        ExtensionsSetBuiltins(nullptr, 0);
        ExtensionsDeviceStart();
    }
    void TearDown() override {
        ExtensionsDeviceStop();
        // The wrapping test sets this process-wide flag; left on, it would make later tests get
        // thunks where they expect the bare functions.
        DeviceCore().applicationRunning = false;
        ThreadRecordRelease();
    }
    // The table and flags are locals that are gone on return, so the lookups that follow rely on
    // the registry having its own copy. The assertion leaves only this helper, not the test that
    // called it.
    static void RegisterSample(const char* name, ExtensionInitFn init = nullptr, ExtensionTerminateFn term = nullptr,
                               uint32_t globals = 0) {
        void* table[3] = {reinterpret_cast<void*>(One), reinterpret_cast<void*>(Two), reinterpret_cast<void*>(Three)};
        uint32_t flags[3] = {0, kExtensionFlagLockFree, 0};
        ASSERT_NE(ExtensionRegister(name, table, sizeof(table), flags, init, term, globals), 0);
    }
};

TEST_F(Registry, LookupIsCaseInsensitiveAndCopiesWhatIsAsked) {
    RegisterSample("k7qSample");
    void* got[3] = {};
    ASSERT_EQ(k7qExtGet("K7QSAMPLE", got, sizeof(got)), 0);
    EXPECT_EQ(got[2], reinterpret_cast<void*>(Three));

    void* two[3] = {};
    // The name was registered with a capital S and is hashed here in lower case: the hash folds
    // case, so both give the same id.
    ASSERT_EQ(k7qExtGetHash(Djb2Folded("k7qsample"), two, 2 * sizeof(void*)), 0);
    EXPECT_EQ(two[1], reinterpret_cast<void*>(Two));
    EXPECT_EQ(two[2], nullptr);  // only what was asked for

    // Four pointers are 32 bytes against a table of 24.
    void* four[4] = {};
    EXPECT_EQ(k7qExtGet("k7qSample", four, sizeof(four)), 1);
    EXPECT_EQ(k7qExtGetError(), K7Q_ERR_PARAM);
    EXPECT_NE(std::string(k7qExtGetErrorString()).find("Requested extension size (32) for k7qSample is too large, maximum is 24"),
              std::string::npos)
        << k7qExtGetErrorString();
    EXPECT_EQ(four[0], nullptr);  // nothing copied
}

TEST_F(Registry, LookupErrors) {
    // Left uninitialised, as every lookup given this target is expected to fail and nothing reads
    // it.
    void* t[1];
    EXPECT_EQ(k7qExtGet(nullptr, t, sizeof(t)), 1);
    EXPECT_EQ(k7qExtGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qExtGet("k7qNowhere", t, sizeof(t)), 1);
    EXPECT_EQ(k7qExtGetError(), K7Q_ERR_NOT_FOUND);
    EXPECT_NE(std::string(k7qExtGetErrorString()).find("can't find extension: k7qNowhere"), std::string::npos);
    EXPECT_EQ(k7qExtGetHash(0x1234, t, sizeof(t)), 1);
    EXPECT_NE(std::string(k7qExtGetErrorString()).find("can't find extension: 0x1234"), std::string::npos);
    RegisterSample("k7qSample");
    // A target with size zero is an error, not an empty copy, and it is refused before the
    // extension is initialised, as the next state check shows.
    EXPECT_EQ(k7qExtGet("k7qSample", t, 0), 1);
    EXPECT_NE(std::string(k7qExtGetErrorString()).find("size is zero but target is non-null."), std::string::npos);
    // No target and no size only initialises.
    EXPECT_FALSE(ExtensionIsInitialised(Djb2Folded("k7qSample")));
    EXPECT_EQ(k7qExtGet("k7qSample", nullptr, 0), 0);
    EXPECT_TRUE(ExtensionIsInitialised(Djb2Folded("k7qSample")));
}

TEST_F(Registry, InitFailureSticksAndGlobalsAreZeroed) {
    // Static so that the lambda can reach it without a capture; the explicit reset matters when
    // the test is repeated in one process.
    static int calls;
    calls = 0;
    RegisterSample("k7qBad", [] { ++calls; return 1; });
    EXPECT_EQ(k7qExtGet("k7qBad", nullptr, 0), 1);
    // The second lookup reports the stored failure without running the init again, so calls stays
    // at 1.
    EXPECT_EQ(k7qExtGet("k7qBad", nullptr, 0), 1);
    EXPECT_EQ(calls, 1);
    RegisterSample("k7qGood", [] { return 0; }, nullptr, 64);
    // The globals block does not exist until the first successful lookup has initialised the
    // extension.
    EXPECT_EQ(ExtensionGlobals(Djb2Folded("k7qGood")), nullptr);
    ASSERT_EQ(k7qExtGet("k7qGood", nullptr, 0), 0);
    auto* globals = static_cast<unsigned char*>(ExtensionGlobals(Djb2Folded("k7qGood")));
    ASSERT_NE(globals, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(globals[i], 0);
}

// An init that looks its own extension up (as the window extension's does) runs once and
// keeps the one globals block that the outer lookup took.
TEST_F(Registry, LookupFromInsideTheInitTakesTheTableOnly) {
    static int calls;
    static void* seen;
    calls = 0;
    seen = nullptr;
    RegisterSample("k7qSelf", [] {
        ++calls;
        // The block has to exist already while the init runs. Its address is kept so that a second
        // allocation by either lookup would show as a different pointer below.
        seen = ExtensionGlobals(Djb2Folded("k7qSelf"));
        void* got[3] = {};
        int inner = k7qExtGet("k7qSelf", got, sizeof(got));
        // && binds tighter than ?:, so the init succeeds only if the inner lookup returned 0 and
        // also delivered the table.
        return inner == 0 && got[1] == reinterpret_cast<void*>(Two) ? 0 : 1;
    }, nullptr, 44);
    ASSERT_EQ(k7qExtGet("k7qSelf", nullptr, 0), 0);
    EXPECT_EQ(calls, 1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(ExtensionGlobals(Djb2Folded("k7qSelf")), seen);
    EXPECT_TRUE(ExtensionIsInitialised(Djb2Folded("k7qSelf")));
}

TEST_F(Registry, TablesAreWrappedOnlyWhileTheApplicationRuns) {
    RegisterSample("k7qSample");
    void* got[3] = {};
    ASSERT_EQ(k7qExtGet("k7qSample", got, sizeof(got)), 0);
    EXPECT_EQ(got[0], reinterpret_cast<void*>(One));
    // Wrapping is decided at each lookup, not at registration: the same entry gave bare pointers a
    // moment ago and gives thunks from here on.
    DeviceCore().applicationRunning = true;
    ASSERT_EQ(k7qExtGet("k7qSample", got, sizeof(got)), 0);
    EXPECT_EQ(DynamicThunkTarget(got[0]), reinterpret_cast<const void*>(One));
    // Slot 1 is flagged lock-free and is wrapped like the others.
    EXPECT_EQ(DynamicThunkTarget(got[1]), reinterpret_cast<const void*>(Two));
    // The thunk calls the function.
    EXPECT_EQ(reinterpret_cast<int (*)()>(got[2])(), 3);
}

TEST_F(Registry, StopTerminatesLastFirstAndTheLimitHolds) {
    RegisterSample("k7qA", [] { return 0; }, [] { g_events.push_back("A"); });
    RegisterSample("k7qB", [] { return 0; }, [] { g_events.push_back("B"); });
    RegisterSample("k7qC", [] { return 0; }, [] { g_events.push_back("C"); });
    k7qExtGet("k7qA", nullptr, 0);
    k7qExtGet("k7qC", nullptr, 0);  // B is never initialised: not terminated
    // Three entries are in, so this adds kExtensionMax - 3 more under one name. The limit is
    // reached only because each repeated name takes a slot of its own.
    for (int i = ExtensionCount(); i < kExtensionMax; ++i) RegisterSample("k7qFill");
    void* table[1] = {reinterpret_cast<void*>(One)};
    // An id of 0 means that registration failed, here because the registry is full.
    EXPECT_EQ(ExtensionRegister("k7qExtra", table, sizeof(table), nullptr, nullptr, nullptr, 0), 0);
    ExtensionsDeviceStop();
    EXPECT_EQ(g_events, (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(ExtensionCount(), 0);
}

TEST_F(Registry, ErrorsOfAnExtensionGoToItsSlot) {
    RegisterSample("k7qSample");
    uint32_t id = Djb2Folded("k7qSample");
    // The id is an unsigned hash while the error calls take a signed number; the same cast on both
    // calls makes them address the same slot.
    ErrorSet(static_cast<int32_t>(id), 1003, 1);
    EXPECT_EQ(ErrorTake(static_cast<int32_t>(id)), 1003);
}

TEST_F(Registry, BuiltinsRegisterAtFirstUseInOrder) {
    // Static storage keeps the table and the list valid until after TearDown, since the list is
    // registered at the first lookup and not by the call that sets it.
    static void* lib[2] = {reinterpret_cast<void*>(One), reinterpret_cast<void*>(Two)};
    static const BuiltinExtension builtins[] = {
        {"k7qLibrary", lib, sizeof(lib), nullptr, nullptr, nullptr, 0},
        {"k7qCamera", nullptr, 0, nullptr, nullptr, nullptr, 0},  // absent device: not registered
        {"k7qExtLoadLibaray", lib, sizeof(lib), nullptr, nullptr, nullptr, 0},
    };
    ExtensionsSetBuiltins(builtins, 3);
    void* got[2] = {};
    // Asking for the last entry registers the earlier ones as well. The one with a null table is
    // passed over, which leaves a count of 2.
    ASSERT_EQ(k7qExtGet("k7qExtLoadLibaray", got, sizeof(got)), 0);
    EXPECT_EQ(got[1], reinterpret_cast<void*>(Two));
    EXPECT_EQ(ExtensionCount(), 2);
    EXPECT_EQ(k7qExtGet("k7qCamera", got, sizeof(got)), 1);
}

TEST(Library, OpenSymbolAndErrors) {
    void* libc = k7qEdkLibraryOpen("libc.so.6");
    ASSERT_NE(libc, nullptr);
    // As with dlerror, a null text means that nothing has failed since the last report.
    EXPECT_EQ(k7qEdkLibraryError(), nullptr);
    EXPECT_NE(k7qEdkLibraryGetSymbol(libc, "strlen"), nullptr);
    EXPECT_EQ(k7qEdkLibraryGetSymbol(libc, "no_such_symbol_here"), nullptr);
    EXPECT_NE(k7qEdkLibraryError(), nullptr);
    EXPECT_EQ(k7qEdkLibraryClose(libc), 0);
    EXPECT_EQ(k7qEdkLibraryOpen("/nonexistent/lib.so"), nullptr);
    EXPECT_NE(k7qEdkLibraryError(), nullptr);
}

}  // namespace
