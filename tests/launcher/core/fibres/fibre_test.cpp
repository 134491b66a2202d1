/*
 * Checks the fibre layer of a single thread: creating, switching, joining and releasing contexts,
 * carrying calls to another context's stack, and the size and guard page of each stack. Routines
 * find out where they run by comparing the address of a local with a context's stack range, and
 * report through a probe object. The thread's own context takes one of its three places, so the
 * fixture frees the thread's contexts after each test. The overflow test ends its process and
 * therefore runs in a child.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>

#include "launcher/core/fibres/fibres.h"
#include "launcher/host/host_signal_stack.h"

using namespace k7q;

namespace {

// The range is half open: the byte just past the top is no longer part of the stack. The
// comparison uses integers because ordering unrelated pointers has no defined meaning.
bool OnStackOf(const FibreContext* context, const void* address) {
    auto a = reinterpret_cast<uintptr_t>(address);
    auto base = reinterpret_cast<uintptr_t>(context->stack.base);
    return a >= base && a < base + context->stack.size;
}

struct Probe {
    FibreContext* self = nullptr;
    bool ranOnOwnStack = false;
    int steps = 0;
};

int32_t RecordStack(void* data) {
    auto* probe = static_cast<Probe*>(data);
    int local = 0;
    probe->ranOnOwnStack = OnStackOf(FibreCurrent(), &local);
    return 77;
}

int32_t PingPong(void* data) {
    auto* probe = static_cast<Probe*>(data);
    // Three switches bring the test thread three steps but leave the fibre suspended inside its
    // last one. The join resumes it once more, so that the loop can end and the routine return 3.
    for (int i = 0; i < 3; ++i) {
        ++probe->steps;
        FibreSwitchTo(FibreOwn());
    }
    return probe->steps;
}

int32_t Idle(void*) { return 0; }

class Fibres : public ::testing::Test {
protected:
    void TearDown() override { FibreThreadFree(); }
};

TEST_F(Fibres, RoutineRunsOnItsOwnStackAndJoinGivesItsResult) {
    Probe probe;
    FibreContext* context = FibreCreate(RecordStack, 0x10000, &probe);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(FibreJoin(context), 77);
    EXPECT_TRUE(probe.ranOnOwnStack);
    EXPECT_EQ(FibreCurrent(), FibreOwn());
    // A context made with FibreCreate is not the application stack, so the thread still reports
    // none.
    EXPECT_EQ(FibreAppStack(), nullptr);
}

TEST_F(Fibres, SwitchingBackAndForthResumesWhereEachLeftOff) {
    Probe probe;
    FibreContext* context = FibreCreate(PingPong, 0x10000, &probe);
    ASSERT_NE(context, nullptr);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(FibreSwitchTo(context));
        EXPECT_EQ(probe.steps, i);
    }
    EXPECT_EQ(FibreJoin(context), 3);
}

// The thread's own context, a and b make three, so the next creation gives null until a release
// frees a place.
TEST_F(Fibres, AThreadHasAtMostThreeContextsItsOwnIncluded) {
    FibreContext* a = FibreCreate(Idle, 0x4000, nullptr);
    FibreContext* b = FibreCreate(Idle, 0x4000, nullptr);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(FibreCreate(Idle, 0x4000, nullptr), nullptr);
    FibreRelease(a);
    EXPECT_NE(FibreCreate(Idle, 0x4000, nullptr), nullptr);
}

TEST_F(Fibres, DoneOwnAndForeignContextsAreRefused) {
    FibreContext* context = FibreCreate(Idle, 0x4000, nullptr);
    // Idle returns at once, so this single switch runs the fibre to its end and comes back with
    // the context marked done.
    ASSERT_TRUE(FibreSwitchTo(context));
    EXPECT_TRUE(context->done);
    EXPECT_FALSE(FibreSwitchTo(context));
    // This context was never created for the thread, so it has to be refused without being
    // entered; its zeroed stack could not be run on.
    FibreContext stranger = {};
    EXPECT_FALSE(FibreSwitchTo(&stranger));
    FibreRelease(FibreOwn());  // ignored
    EXPECT_NE(FibreOwn(), nullptr);
    FibreExit(nullptr, 1);     // refused on the thread's own context
    EXPECT_EQ(FibreCurrent(), FibreOwn());
    FibreRelease(context);
}

struct CallProbe {
    FibreContext* fibre = nullptr;
    bool calleeOnFibreStack = false;
    bool nestedOnOwnStack = false;
    uint64_t nestedResult = 0;
};
CallProbe g_call;

uint64_t Nested(const uintptr_t* args) {
    int local = 0;
    g_call.nestedOnOwnStack = !OnStackOf(g_call.fibre, &local);
    return args[0] * 2;
}

// With args[0] = 10 and args[11] = 5 the result is 15, which also shows that all twelve words
// arrive. The nested call gets 11 and gives 22.
uint64_t OnFibre(const uintptr_t* args) {
    int local = 0;
    g_call.calleeOnFibreStack = OnStackOf(g_call.fibre, &local);
    uintptr_t word = args[0] + 1;
    g_call.nestedResult = FibreCall(FibreOwn(), Nested, 1, &word);
    return args[0] + args[11];
}

int32_t ServeForever(void*) {
    // The loop must not end: a routine that returned would mark its context done, and the context
    // could no longer be switched to.
    for (;;) FibreSwitchTo(FibreOwn());
}

TEST_F(Fibres, CallsAreCarriedToTheTargetStackAndMayCallBack) {
    g_call = {};
    g_call.fibre = FibreCreate(ServeForever, 0x10000, nullptr);
    ASSERT_NE(g_call.fibre, nullptr);
    FibreSwitchTo(g_call.fibre);  // started, waiting for calls
    uintptr_t args[12] = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    EXPECT_EQ(FibreCall(g_call.fibre, OnFibre, 12, args), 15u);
    EXPECT_TRUE(g_call.calleeOnFibreStack);
    EXPECT_TRUE(g_call.nestedOnOwnStack);
    EXPECT_EQ(g_call.nestedResult, 22u);
    // A call to the current context runs at once.
    EXPECT_EQ(FibreCall(FibreOwn(), Nested, 1, args), 20u);
    // Nested reads g_call.fibre, so the fibre may go only after the last call above.
    FibreRelease(g_call.fibre);
}

TEST_F(Fibres, EveryStackHasAGuardPageBelowIt) {
    // Small and large stacks alike: without one, an overflow would run into other mappings.
    for (size_t size : {size_t{0x80000}, size_t{0x100000}}) {
        FibreContext* context = FibreCreate(Idle, size, nullptr);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->stack.size, size);
        // The guard page ends exactly where the usable stack begins, because the stack grows down
        // and an overflow runs past its base. It is not counted in stack.size.
        EXPECT_EQ(static_cast<char*>(context->guardPage) + 4096,
                  static_cast<char*>(context->stack.base));
        EXPECT_TRUE(FibreGuardPageContains(context->guardPage));
        EXPECT_FALSE(FibreGuardPageContains(context->stack.base));
        FibreRelease(context);
    }
}

TEST_F(Fibres, StackSizesAreRoundedToWholePages) {
    FibreContext* context = FibreCreate(Idle, 5000, nullptr);
    ASSERT_NE(context, nullptr);
    // 5000 bytes need two pages of 4096, hence 8192.
    EXPECT_EQ(context->stack.size, 8192u);
    FibreRelease(context);
}

// Exit code 42 means that the fault address lay in a guard page, 43 that it lay elsewhere. _exit
// skips the exit handlers, which must not run inside a signal handler.
void ExitOnGuardFault(int, void* address) {
    _exit(FibreGuardPageContains(address) ? 42 : 43);
}

// The limit is far beyond the stack, so the recursion ends in the guard page.
__attribute__((noinline)) int Recurse(volatile char* previous, int depth, int limit) {
    // The volatile block and the addition after the recursive call keep the compiler from dropping
    // the frame or turning the recursion into a loop. At 512 bytes or more per level, a stack of
    // 0x10000 bytes is used up in fewer than 128 levels.
    volatile char block[512];
    block[0] = static_cast<char>(depth);
    if (previous) block[1] = previous[0];
    if (depth >= limit) return block[0];
    return Recurse(block, depth + 1, limit) + block[0];
}

int32_t Overflow(void*) { return Recurse(nullptr, 0, 1 << 30); }

// The handler needs a signal stack of its own, since the overflowed stack has no room left for its
// frame.
TEST(FibresDeathTest, OverflowOfAFibreStackIsCaughtOnTheSignalStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::SignalStackInstall();
            host::CrashHandlerInstall(ExitOnGuardFault);
            FibreJoin(FibreCreate(Overflow, 0x10000, nullptr));
        },
        ::testing::ExitedWithCode(42), "");
}

}  // namespace
