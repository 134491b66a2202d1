// Choosing and loading the GL ES libraries, the version rule, and GL without a display.
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/debug/debug.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/gl/gl_entries.h"
#include "launcher/graphics/gl/gles_library.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"

namespace k7q {
namespace {

// Fixture for the library rules, which need no X server. Most tests start the launcher with a few
// settings and look at paths, counts or slots.
class GlesLibraryTest : public testing::GraphicsTest {
protected:
    // Also called by hand between the rounds of a test. Clearing started_ at the end lets the next
    // Start or the framework's own call follow, and resetting the load attempts makes each round
    // load and report afresh.
    void TearDown() override {
        DebugSetErrorDispatch(nullptr);
        GlesLoadAttemptsReset();
        testing::GraphicsTest::TearDown();
        started_ = false;
    }
    // The position in kGlesEntries is also the number of the entry's slot. An unknown name records
    // a failure and falls back to 0, a valid index.
    static size_t Index(const char* name) {
        for (size_t i = 0; i < host::kGlesEntryCount; ++i)
            if (std::string(host::kGlesEntries[i].name) == name) return i;
        ADD_FAILURE() << name;
        return 0;
    }
    static void* Slot(const char* name) { return host::GlesSlotGet(Index(name)); }
    // The function placed in the slots of entries that are not offered. It differs from null, so a
    // slot can be told to be resolved, zeroed or empty.
    static void* Zero() { return reinterpret_cast<void*>(&host::ReturnZero); }
};

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size is compared first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(GlesLibraryTest, SettingsChooseFolderLibrariesAndBackEnd) {
    struct Case {
        const char* settings;
        const char* library1;
        const char* library2;
        const char* library3;  // "" for none
        int32_t kind;
    };
    // Versions 0 and -1 choose the same libraries and kind. A SimulGles1Lib setting replaces the
    // whole path of its library and leaves the others and the kind as they were.
    const Case cases[] = {
        {"", "/angle/libGLESv2Velkaro.so", "/angle/libEGLVelkaro.so", "", 3},
        {"SysGlesDirectory = \"pvr\"\n", "/pvr/libGLESv2.so.2", "/pvr/libEGL.so.1", "", 2},
        {"SysGlesVersion = 3\nSysGlesDirectory = \"angle\"\n", "/angle/libGLESv2Velkaro.so", "/angle/libEGLVelkaro.so",
         "", 4},
        {"SysGlesVersion = 31\n", "/pvr3/libGLESv2.so.2", "/pvr3/libEGL.so.1", "", 5},
        {"SysGlesVersion = 1\n", "/pvr/libGLESv1_CM.so.1", "/pvr/libEGL.so.1", "/pvr/libGLESv2.so.2", 1},
        {"SysGlesVersion = 0\n", "/pvr3/libGLESv1_CM.so.1", "/pvr3/libEGL.so.1", "/pvr3/libGLESv2.so.2", 0},
        {"SysGlesVersion = -1\n", "/pvr3/libGLESv1_CM.so.1", "/pvr3/libEGL.so.1", "/pvr3/libGLESv2.so.2", 0},
        {"SimulGles1Lib2 = \"/opt/egl.so\"\nSimulGles1Lib3 = \"/opt/three.so\"\n", "/angle/libGLESv2Velkaro.so",
         "/opt/egl.so", "/opt/three.so", 3},
    };
    for (const Case& c : cases) {
        Start(std::string("[K7Q]\n") + c.settings);
        SCOPED_TRACE(c.settings);
        EXPECT_TRUE(EndsWith(GlesLibraryPath(0), c.library1)) << GlesLibraryPath(0);
        EXPECT_TRUE(EndsWith(GlesLibraryPath(1), c.library2)) << GlesLibraryPath(1);
        // An empty tail would match any path, so the case of no third library needs its own
        // comparison.
        if (c.library3[0]) EXPECT_TRUE(EndsWith(GlesLibraryPath(2), c.library3)) << GlesLibraryPath(2);
        else EXPECT_STREQ(GlesLibraryPath(2), "");
        EXPECT_EQ(GlesBackendKind(), c.kind);
        TearDown();
    }
}

TEST_F(GlesLibraryTest, VersionRuleCountsTheEntriesOfEachVersion) {
    // Versions 0 and 5 are not known and offer the same 174 entries as version 1.
    const std::pair<const char*, int> cases[] = {{"1", 174}, {"2", 171}, {"3", 275}, {"31", 343}, {"0", 174}, {"5", 174}};
    for (auto [version, expected] : cases) {
        Start(std::string("[K7Q]\nSysGlesVersion = ") + version + "\n");
        int offered = 0;
        for (const host::GlesEntry& e : host::kGlesEntries) offered += GlesEntryAvailable(e.mask) ? 1 : 0;
        EXPECT_EQ(offered, expected) << "version " << version;
        TearDown();
    }
}

// The system's Mesa serves when the chosen folder has no libraries.
TEST_F(GlesLibraryTest, LoadResolvesWhatTheVersionOffersAndZeroesTheRest) {
    Start("[K7Q]\n");
    ASSERT_EQ(GlesLibraryLoad(), 0);
    EXPECT_NE(Slot("glGetError"), nullptr);
    // Not null and not the zero function together mean that a library really supplied the entry.
    EXPECT_NE(Slot("glGetError"), Zero());
    EXPECT_NE(Slot("eglBindAPI"), Zero());
    EXPECT_EQ(Slot("glGenVertexArrays"), Zero()) << "GL ES 3 only";
    EXPECT_EQ(Slot("glMatrixMode"), Zero()) << "GL ES 1 only";
    EXPECT_EQ(Slot("eglBindTexImage"), Zero()) << "GL ES 1 only";
    TearDown();

    Start("[K7Q]\nSysGlesVersion = 3\n");
    ASSERT_EQ(GlesLibraryLoad(), 0);
    EXPECT_NE(Slot("glGenVertexArrays"), Zero());
    EXPECT_NE(Slot("glGenVertexArrays"), nullptr);
    TearDown();

    Start("[K7Q]\nSysGlesVersion = 1\n");
    ASSERT_EQ(GlesLibraryLoad(), 0);
    EXPECT_NE(Slot("glMatrixMode"), Zero());
    EXPECT_NE(Slot("glMatrixMode"), nullptr);
    EXPECT_EQ(Slot("glCreateShader"), Zero());
    // TearDown reset the counter before this round, so only the last load is counted.
    EXPECT_EQ(GlesLoadAttempts(), 1u);
}

std::vector<std::string> g_reports;
// The dispatch takes a plain function, so the reports are gathered in a global that each test
// clears before it installs this.
bool Record(const char* text) {
    g_reports.emplace_back(text);
    return true;
}
// For the death test, where the failing call runs in a child process: g_reports would be filled
// there unseen, but the child's standard error is matched by the parent.
bool ToStandardError(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    return true;
}

TEST_F(GlesLibraryTest, MissingLibraryIsReportedOncePerDeviceRun) {
    Start("[K7Q]\nSimulGles1Lib2 = \"/nonexistent/libEGL.so.1\"\n");
    g_reports.clear();
    DebugSetErrorDispatch(Record);
    EXPECT_EQ(GlesLibraryLoad(), 1);
    // The second try fails as well but stays silent, so there is still one report.
    EXPECT_EQ(GlesLibraryLoad(), 1);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0],
              "Couldn't load GL dll /nonexistent/libEGL.so.1. Please place this dll next to the k7q executable");
    GlesLoadAttemptsReset();
    EXPECT_EQ(GlesLibraryLoad(), 1);
    EXPECT_EQ(g_reports.size(), 2u) << "the GL device's stop makes the next failure report again";
}

// Phases of the overlapping-call test: 1 the held call runs, 2 it may return.
std::mutex g_phaseLock;
std::condition_variable g_phaseChanged;
int g_phase = 0;
void PhaseSet(int phase) {
    std::lock_guard lock(g_phaseLock);
    g_phase = phase;
    g_phaseChanged.notify_all();
}
// Waits for exactly this phase and gives up after five seconds, so a call that never starts fails
// the test instead of hanging it.
bool PhaseWait(int phase) {
    std::unique_lock lock(g_phaseLock);
    return g_phaseChanged.wait_for(lock, std::chrono::seconds(5), [&] { return g_phase == phase; });
}
// The result of the wait is ignored: after a timeout it returns 7 all the same, so the thread
// running it can be joined.
uint64_t HoldUntilReleased() {
    PhaseSet(1);
    PhaseWait(2);
    return 7;
}
uint64_t FortyTwo() { return 42; }

// A call that starts while another thread's call runs is reported, and both return to their
// own callers with their own results.
TEST_F(GlesLibraryTest, OverlappingCallsAreReportedAndBothReturn) {
    Start("[K7Q]\n");
    GlesStubsInstall();
    host::GlesPrivateStackUse(false);
    g_reports.clear();
    DebugSetErrorDispatch(Record);
    size_t finish = Index("glFinish");
    void* saved = host::GlesSlotGet(finish);
    // The stub calls whatever its slot holds. Slots belong to the whole process, so the old value
    // is put back at the end.
    host::GlesSlotSet(finish, reinterpret_cast<void*>(&FortyTwo));
    PhaseSet(0);
    uintptr_t held = 0;
    std::thread holder([&] { held = host::GlesGuardedCall(reinterpret_cast<const void*>(&HoldUntilReleased), 0); });
    if (!PhaseWait(1)) {
        // The thread is released and joined before FAIL returns, because destroying a thread that
        // is still joinable ends the process.
        PhaseSet(2);
        holder.join();
        FAIL() << "the held call did not start";
    }
    // The held call is at phase 1 and cannot return before phase 2, so this call is certain to
    // overlap it.
    EXPECT_EQ(reinterpret_cast<uint64_t (*)()>(&k7qGlesStub_glFinish)(), 42u);
    PhaseSet(2);
    holder.join();
    EXPECT_EQ(held, 7u);
    EXPECT_FALSE(host::GlesGuardBusy());
    // Only the call that found the other one running reports, so one overlap gives one report.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "egl cdecl->stdcall wrapping has gone wrong - multithreaded calls to egl?");
    host::GlesSlotSet(finish, saved);
}

uint64_t Seven() { return 7; }
std::atomic<uint64_t> g_innerAnswer{0};
// A GL function that calls GL itself, as a debug callback does.
uint64_t CallsGlInside(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e, uint64_t f, uint64_t onStack) {
    // The nested call comes before the sum, so all seven arguments, the last one on the stack,
    // have to survive it.
    g_innerAnswer = reinterpret_cast<uint64_t (*)()>(&k7qGlesStub_glGetError)();
    return a + b + c + d + e + f + onStack;
}

TEST_F(GlesLibraryTest, ANestedCallAndItsCallerEachReturnTheirOwnAnswer) {
    Start("[K7Q]\n");
    GlesStubsInstall();
    g_reports.clear();
    DebugSetErrorDispatch(Record);
    const size_t outer = Index("glFinish"), inner = Index("glGetError");
    void* savedOuter = host::GlesSlotGet(outer);
    void* savedInner = host::GlesSlotGet(inner);
    host::GlesSlotSet(outer, reinterpret_cast<void*>(&CallsGlInside));
    host::GlesSlotSet(inner, reinterpret_cast<void*>(&Seven));
    using Outer = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t);
    for (bool privateStack : {false, true}) {
        ASSERT_TRUE(host::GlesPrivateStackUse(privateStack));
        // Reset so that the second round cannot pass on the answer of the first.
        g_innerAnswer = 0;
        // 1 + 2 + 3 + 4 + 5 + 6 = 21, and the 100 passed on the stack makes 121; a lost or shifted
        // argument would change the sum.
        EXPECT_EQ(reinterpret_cast<Outer>(&k7qGlesStub_glFinish)(1, 2, 3, 4, 5, 6, 100), 121u) << privateStack;
        EXPECT_EQ(g_innerAnswer, 7u) << privateStack;
        EXPECT_FALSE(host::GlesGuardBusy()) << privateStack;
    }
    // Each nested start still counts as an overlap.
    EXPECT_EQ(g_reports.size(), 2u);
    host::GlesPrivateStackUse(false);
    host::GlesSlotSet(outer, savedOuter);
    host::GlesSlotSet(inner, savedInner);
}

using GlesLibraryDeathTest = GlesLibraryTest;
// The name ending in DeathTest makes GoogleTest run this suite before the others, while few
// threads exist.
TEST_F(GlesLibraryDeathTest, CallThatCannotLoadEndsTheProcess) {
    Start("[K7Q]\nSimulGles1Lib1 = \"/nonexistent/libGLESv2.so.2\"\n");
    GlesStubsInstall();
    DebugSetErrorDispatch(ToStandardError);
    // Installing the stubs loads nothing; the first call does, and with no library to call it
    // exits with 255. The text is a regular expression, hence the escaped full stop.
    EXPECT_EXIT(reinterpret_cast<uint32_t (*)()>(&k7qGlesStub_glGetError)(), ::testing::ExitedWithCode(255),
                "Couldn't load GL dll /nonexistent/libGLESv2.so.2\\. Please place this dll next to the k7q executable");
}

// No display: the device does not start and every graphics entry answers 0.
TEST_F(GlesLibraryTest, WithoutDisplayGlIsAbsent) {
    Start("[K7Q]\n");
    SubsystemsStart(kSubsystemGl);
    EXPECT_FALSE(SubsystemIsEnabled(kSubsystemGl));
    EXPECT_FALSE(GLIsAvailable());
    EXPECT_EQ(k7qGLGetInt(0), 0);
    EXPECT_EQ(k7qGLGetInt(1), 0);
    EXPECT_EQ(k7qGLGetError(), 0);
    // Properties 0 and 1 answer 0 without an error, but property 2 is refused with -1 and sets
    // error 1.
    EXPECT_EQ(k7qGLGetInt(2), -1);
    EXPECT_EQ(k7qGLGetError(), 1);
    EXPECT_EQ(k7qGLGetNativeWindow(), nullptr);
    SystemApiTable table{};
    ASSERT_TRUE(SystemApiTableFill(&table));
    int graphics = 0;
    for (uint32_t i = 0; i < table.count; ++i) {
        if (!(table.flags[i] & K7Q_API_GRAPHICS)) continue;
        ++graphics;
        EXPECT_EQ(reinterpret_cast<void*>(table.funcs[i]), Zero()) << kSystemApiNames[i];
    }
    // Without this count the loop would also pass if no entry carried the graphics flag.
    EXPECT_EQ(graphics, 438);
    SystemApiTableFree(&table);
}

}  // namespace
}  // namespace k7q
