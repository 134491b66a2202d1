/*
 * Checks the thunks that stand between application code and launcher functions: arguments and
 * results, stack switching, callbacks, settings, the slot limit, the global lock and leaving the
 * application fibre. A thunk called on an application stack carries the call to the system stack,
 * and AppStackCall carries a callback the other way. Entries that take the global lock go the
 * trampoline's full way, while lock-free ones have a fast way, so several checks run for both.
 * Routines report through globals such as g_probe. The switch settings are process-wide, and the
 * fixture sets them afresh before each of its tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfenv>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/fibres/fibres.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/fibres/thunks.h"
#include "tests/launcher/core/fibres/fibre_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

// The cast back to F lets a caller use the thunk with the function's own signature. The size
// selects how much of an integer result is kept; 8 keeps the whole register.
template <typename F>
F Thunk(F function, int32_t size = 8, bool lockFree = false) {
    return reinterpret_cast<F>(DynamicThunkGet(reinterpret_cast<const void*>(function), size,
                                               lockFree));
}

// Functions with every kind of argument and result the System V convention has.
int64_t SumTen(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f, int64_t g,
               int64_t h, int64_t i, int64_t j) {
    // Six integers travel in registers, so g to j come from the stack. The weights make exchanged
    // arguments visible.
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}
// Six integers just fill their registers, but ten floating-point values compete for eight, so k
// and p come from the stack.
double Mixed(int a, double b, float c, int d, double e, double f, double g, double h, double i,
             double j, double k, int l, int m, int n, int o, float p) {
    return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + g * 7 + h * 8 + i * 9 + j * 10 +
           k * 11 + l * 12 + m * 13 + n * 14 + o * 15 + p * 16;
}
float Scale(float x, float y) { return x * y; }
// The high half would be lost if the thunk cut the result to 32 bits.
uint64_t Wide(uint32_t high, uint32_t low) { return (uint64_t{high} << 32) | low; }
// Sixteen bytes of integers come back in two integer registers, so the thunk has to preserve the
// second one as well.
struct Pair {
    int64_t a, b;
};
Pair MakePair(int64_t a, int64_t b) { return {a, b}; }
// The same for two doubles, which come back in two vector registers.
struct Vec2 {
    double x, y;
};
Vec2 MakeVec(double x, double y) { return {x, y}; }
// At 40 bytes this is too large for registers. The caller passes a hidden address for it, which
// takes the first integer register and shifts the visible arguments by one.
struct Big {
    int64_t v[5];
};
Big MakeBig(int64_t seed) { return {{seed, seed + 1, seed + 2, seed + 3, seed + 4}}; }
// A variadic caller states in al how many vector registers it used, so the thunk has to hand that
// register on unchanged for va_arg to find the doubles.
double VarSum(int count, ...) {
    va_list args;
    va_start(args, count);
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += va_arg(args, double);
    va_end(args);
    return sum;
}
int32_t Wrap32() { return 0x12345678; }

// Runs every case once; from the test thread (no application stack) or from an application
// stack (every call carried over).
void CheckArguments() {
    EXPECT_EQ(Thunk(SumTen)(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), SumTen(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_DOUBLE_EQ(
        Thunk(Mixed)(1, 2.5, 3.25f, 4, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12, 13, 14, 15, 16.5f),
        Mixed(1, 2.5, 3.25f, 4, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12, 13, 14, 15, 16.5f));
    EXPECT_FLOAT_EQ(Thunk(Scale, 4)(1.5f, -4.0f), -6.0f);
    EXPECT_EQ(Thunk(Wide)(0x89abcdefu, 0x01234567u), 0x89abcdef01234567u);
    Pair pair = Thunk(MakePair)(-5, 1LL << 40);
    EXPECT_EQ(pair.a, -5);
    EXPECT_EQ(pair.b, 1LL << 40);
    Vec2 vec = Thunk(MakeVec)(0.25, -8.5);
    EXPECT_EQ(vec.x, 0.25);
    EXPECT_EQ(vec.y, -8.5);
    Big big = Thunk(MakeBig)(100);
    EXPECT_EQ(big.v[0], 100);
    EXPECT_EQ(big.v[4], 104);
    EXPECT_DOUBLE_EQ(Thunk(VarSum)(3, 1.5, 2.25, 4.0), 7.75);
}

class Thunks : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        StackSwitchConfigure(true, true, false);
    }
    void TearDown() override {
        FibreThreadFree();
        ThreadRecordRelease();
    }
};

int32_t CheckArgumentsRoutine(void*) {
    CheckArguments();
    return 1;
}

TEST_F(Thunks, ArgumentsAndResultsSurviveWithoutAStackSwitch) { CheckArguments(); }

TEST_F(Thunks, ArgumentsAndResultsSurviveTheSwitchToTheSystemStack) {
    // The 1 shows only that the routine ran to its end; wrong arguments are reported by the
    // expectations inside it.
    EXPECT_EQ(AppStackRun(CheckArgumentsRoutine, nullptr, 0x20000), 1);
}

TEST_F(Thunks, ResultsAreCutToTheReturnClassOfTheSize) {
    struct Case {
        int32_t size;
        int32_t returnClass;
    };
    // Class 0 is no result, 1 up to two bytes, 2 up to four and 3 anything larger. Sizes in
    // between go up, so 3 gives class 2 and 5 gives class 3.
    for (Case c : {Case{-3, 0}, Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 2},
                   Case{5, 3}, Case{8, 3}, Case{99, 3}})
        EXPECT_EQ(ThunkReturnClass(c.size), c.returnClass) << c.size;
    // One slot per function: the first request decides the class.
    EXPECT_EQ(Thunk(Wrap32, 2)(), 0x5678);
    // Size 8 alone would give 0x12345678, but the slot keeps the two-byte class of the first
    // request. This test therefore has to be the first in its process to wrap Wrap32.
    EXPECT_EQ(Thunk(Wrap32, 8)(), 0x5678);
}

// One function per argument shape, lock-free so that a call from an application stack takes
// the trampoline's fast way, each with the copy that its type calls for: every argument is
// weighed by its place, so that a lost, moved or stale one changes the result.
int64_t Ints6(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f) {
    return a + 3 * b + 5 * c + 7 * d + 11 * e + 13 * f;
}
// The seventh integer lies on the stack. It is narrower than its stack slot, and the test passes
// -7 so that a wrongly read sign would show.
int64_t Ints7(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f, int32_t g) {
    return Ints6(a, b, c, d, e, f) + 17 * g;
}
// Eight doubles fill the vector registers exactly, so no stack copy is needed.
double Doubles8(double a, double b, double c, double d, double e, double f, double g, double h) {
    return a + 3 * b + 5 * c + 7 * d + 11 * e + 13 * f + 17 * g + 19 * h;
}
double Doubles9(double a, double b, double c, double d, double e, double f, double g, double h,
                float i) {
    return Doubles8(a, b, c, d, e, f, g, h) + 23 * i;
}
// All registers of both kinds, interleaved.
double Full(int8_t a, double b, uint16_t c, float d, const int32_t* e, double f, bool g, double h,
            int32_t i, double j, double k, uint64_t l, double m, double n) {
    // a, c, e, g, i and l take the six integer registers and the other eight the vector registers,
    // which leaves nothing for the stack.
    return a + 3 * b + 5 * c + 7 * d + 11 * *e + 13 * f + 17 * g + 19 * h + 23 * i + 29 * j +
           31 * k + 37 * static_cast<double>(l) + 41 * m + 43 * n;
}
// One more of each kind: the seventh integer and the ninth double come from the stack.
double Over(int32_t a, double b, int32_t c, double d, int32_t e, double f, int32_t g, double h,
            int32_t i, double j, int32_t k, double l, int32_t m, double n, double o, double p,
            double q) {
    // m is the seventh integer, p and q are the ninth and tenth doubles; these three are read from
    // the stack.
    return a + 3 * b + 5 * c + 7 * d + 11 * e + 13 * f + 17 * g + 19 * h + 23 * i + 29 * j +
           31 * k + 37 * l + 41 * m + 43 * n + 47 * o + 53 * p + 59 * q;
}
// Returned through a hidden address: five arguments fit beside it, six do not.
Big BigOf5(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e) {
    return {{a, 3 * b, 5 * c, 7 * d, 11 * e}};
}
Big BigOf6(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f) {
    return {{a, 3 * b, 5 * c, 7 * d, 11 * e + 13 * f}};
}
// Computed by plain calls before the tests run, as the reference for what the thunks return.
const Big BigOf5Want = BigOf5(1, 2, 3, 4, 5), BigOf6Want = BigOf6(1, 2, 3, 4, 5, 6);
// The pair and c need only three integer registers, yet the assertion below expects a copy: a
// struct passed by value is treated as possibly lying on the stack.
int64_t OfPair(Pair pair, int64_t c) { return pair.a + 3 * pair.b + 5 * c; }
uint16_t Narrow(uint32_t a, uint32_t b) { return static_cast<uint16_t>(a * 3 + b); }
double VarSumLockFree(int count, ...) {
    va_list args;
    va_start(args, count);
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += va_arg(args, double) * (i + 1);
    va_end(args);
    return sum;
}

// Passes on what the type says about stack arguments. A carried call runs on another stack, where
// the callee would read unrelated words unless those arguments were copied over.
template <typename F>
F LockFreeThunk(F function, int32_t size = 8) {
    return reinterpret_cast<F>(DynamicThunkGet(reinterpret_cast<const void*>(function), size,
                                               true, ThunkStackArgsOf<F>()));
}

static_assert(ThunkStackArgsOf<decltype(&Ints6)>() == ThunkStackArgs::kNone);
// Here the type is the function itself, not a pointer to it; both forms have to be accepted.
static_assert(ThunkStackArgsOf<decltype(Ints7)>() == ThunkStackArgs::kCopy);
static_assert(ThunkStackArgsOf<decltype(&Doubles8)>() == ThunkStackArgs::kNone);
static_assert(ThunkStackArgsOf<decltype(&Doubles9)>() == ThunkStackArgs::kCopy);
static_assert(ThunkStackArgsOf<decltype(&Full)>() == ThunkStackArgs::kNone);
static_assert(ThunkStackArgsOf<decltype(&Over)>() == ThunkStackArgs::kCopy);
static_assert(ThunkStackArgsOf<decltype(&BigOf5)>() == ThunkStackArgs::kNone);
static_assert(ThunkStackArgsOf<decltype(&BigOf6)>() == ThunkStackArgs::kCopy);
static_assert(ThunkStackArgsOf<decltype(&OfPair)>() == ThunkStackArgs::kCopy);
// The type of a variadic function does not tell how many arguments a call passes, so it has to
// count as needing the copy.
static_assert(ThunkStackArgsOf<decltype(&VarSumLockFree)>() == ThunkStackArgs::kCopy);
// noexcept is part of a function's type since C++17, so such pointers need to be matched too.
static_assert(ThunkStackArgsOf<void (*)() noexcept>() == ThunkStackArgs::kNone);
// The System V convention passes a long double in memory, even when it is the only argument.
static_assert(ThunkStackArgsOf<void (*)(long double)>() == ThunkStackArgs::kCopy);

void CheckShapes() {
    EXPECT_EQ(LockFreeThunk(Ints6)(1, -2, 3, 1LL << 40, 5, 6), Ints6(1, -2, 3, 1LL << 40, 5, 6));
    EXPECT_EQ(LockFreeThunk(Ints7)(1, 2, 3, 4, 5, 6, -7), Ints7(1, 2, 3, 4, 5, 6, -7));
    EXPECT_EQ(LockFreeThunk(Doubles8)(1.5, 2, 3, 4, 5, 6, 7, 8.25),
              Doubles8(1.5, 2, 3, 4, 5, 6, 7, 8.25));
    EXPECT_EQ(LockFreeThunk(Doubles9)(1, 2, 3, 4, 5, 6, 7, 8, 9.5f),
              Doubles9(1, 2, 3, 4, 5, 6, 7, 8, 9.5f));
    const int32_t e = 5;
    EXPECT_EQ(LockFreeThunk(Full)(-1, 2, 3, 4.5f, &e, 6, true, 8, 9, 10, 11, 12, 13, 14),
              Full(-1, 2, 3, 4.5f, &e, 6, true, 8, 9, 10, 11, 12, 13, 14));
    EXPECT_EQ(LockFreeThunk(Over)(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17),
              Over(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17));
    Big five = LockFreeThunk(BigOf5)(1, 2, 3, 4, 5), six = LockFreeThunk(BigOf6)(1, 2, 3, 4, 5, 6);
    // Big is five 64-bit integers without padding, so comparing the bytes compares the values.
    EXPECT_EQ(std::memcmp(&five, &BigOf5Want, sizeof five), 0);
    EXPECT_EQ(std::memcmp(&six, &BigOf6Want, sizeof six), 0);
    EXPECT_EQ(LockFreeThunk(OfPair)(Pair{2, -3}, 1LL << 33), OfPair(Pair{2, -3}, 1LL << 33));
    // 0x10000 * 3 + 7 is 0x30007, of which two bytes leave 7.
    EXPECT_EQ(LockFreeThunk(Narrow, 2)(0x10000, 7), 7);
    // Weighted by place: 1.5 + 2 * 2.25 + 3 * 4.0 = 18.
    EXPECT_EQ(LockFreeThunk(VarSumLockFree)(3, 1.5, 2.25, 4.0), 18.0);
}
int32_t CheckShapesRoutine(void*) {
    CheckShapes();
    return 1;
}

TEST_F(Thunks, EachArgumentShapeSurvivesTheFastWayAndItsStackCopy) {
    EXPECT_EQ(AppStackRun(CheckShapesRoutine, nullptr, 0x20000), 1);
    CheckShapes();  // and on the system stack, the full way
    EXPECT_EQ(ThreadRecordGet()->errors.currentApi, nullptr);
    EXPECT_FALSE(OnSystemStack());
}

TEST_F(Thunks, OneFunctionGetsOneThunkAndNullGetsNone) {
    auto first = Thunk(Scale);
    EXPECT_NE(reinterpret_cast<void*>(first), reinterpret_cast<void*>(Scale));
    // A repeated request has to find the existing slot, or each lookup of a table would use up
    // more of the fixed number of slots.
    EXPECT_EQ(Thunk(Scale), first);
    EXPECT_NE(reinterpret_cast<void*>(Thunk(Wide)), reinterpret_cast<void*>(first));
    EXPECT_EQ(DynamicThunkTarget(reinterpret_cast<void*>(first)),
              reinterpret_cast<void*>(Scale));
    EXPECT_EQ(DynamicThunkGet(nullptr, 4, false), nullptr);
}

TEST_F(Thunks, SettingsDecideWhetherThunksAreHandedOut) {
    struct Case {
        bool stackSwitch, errorStrings, disable;
        bool thunks;
    };
    // Thunks are handed out when stack switching or error strings want them, unless they are
    // disabled, which overrides both.
    for (Case c : {Case{true, true, false, true}, Case{false, true, false, true},
                   Case{true, false, false, true}, Case{false, false, false, false},
                   Case{true, true, true, false}}) {
        StackSwitchConfigure(c.stackSwitch, c.errorStrings, c.disable);
        EXPECT_EQ(ThunksEnabled(), c.thunks);
        EXPECT_EQ(ThunksOff(), !c.thunks);
        // With thunks off the request gives back the function itself, not null, so callers can use
        // the result either way. Only the address is compared, as the slot's return class may come
        // from an earlier test.
        bool isThunk = reinterpret_cast<void*>(Thunk(Wrap32)) != reinterpret_cast<void*>(Wrap32);
        EXPECT_EQ(isThunk, c.thunks);
    }
}

// Each byte of fakes serves as a distinct function address that is never called. Filling starts at
// the number of slots already used, so the last one goes to fakes[kDynamicThunkCount - 1] and the
// extra byte finds none. The child process keeps the full table away from the other tests.
TEST(ThunksDeathTest, TheThunkAfterTheLastSlotFailsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StackSwitchConfigure(true, true, false);
            static char fakes[kDynamicThunkCount + 1];
            bool filled = true;
            for (int i = DynamicThunkUsed(); i < kDynamicThunkCount; ++i)
                filled = filled && DynamicThunkGet(&fakes[i], 4, false) != nullptr;
            // Known functions still find their slot; a new one does not get one.
            bool again = DynamicThunkGet(&fakes[kDynamicThunkCount - 1], 4, false) != nullptr;
            bool refused = DynamicThunkGet(&fakes[kDynamicThunkCount], 4, false) == nullptr;
            _exit(filled && again && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Out of dynamic callback space!");
}

// Each flag starts at the opposite of what the test expects, so a step that never ran fails its
// check.
struct StackProbe {
    bool routineOnApp = false;
    bool callOnSystem = false;
    bool callbackOnApp = false;
    bool nestedOnSystem = false;
    bool flagInCall = false;
    bool flagInCallback = true;
    const void* currentApi = nullptr;
    int64_t result = 0;
};
StackProbe g_probe;

// Each function once locked and once lock-free (the trampoline's fast way).
template <bool LockFree>
int64_t NestedCall(int64_t x) {
    int local = 0;
    g_probe.nestedOnSystem = !OnAppStack(&local);
    return x + 1;
}

// The template parameter gives each variant an address of its own and with it a slot of its own. A
// single function would get the same thunk for both requests.
template <bool LockFree>
uint64_t Callback(uintptr_t a, uintptr_t b, uintptr_t, uintptr_t, uintptr_t, uintptr_t f) {
    int local = 0;
    g_probe.callbackOnApp = OnAppStack(&local);
    g_probe.flagInCallback = OnSystemStack();
    return static_cast<uint64_t>(
        Thunk(NestedCall<LockFree>, 8, LockFree)(static_cast<int64_t>(a + b + f)));
}

template <bool LockFree>
int64_t SystemCall(int64_t x) {
    int local = 0;
    g_probe.callOnSystem = !OnAppStack(&local);
    g_probe.flagInCall = OnSystemStack();
    // Read during the call, because the thread record names the current function only until the
    // wrapped call ends.
    g_probe.currentApi = ThreadRecordGet()->errors.currentApi;
    // For x = 1 the callback adds 1, 10 and 100 from its first, second and sixth argument, and the
    // nested call adds one more: 112.
    return static_cast<int64_t>(AppStackCall(reinterpret_cast<const void*>(Callback<LockFree>),
                                             static_cast<uintptr_t>(x), 10, 0, 0, 0, 100));
}

template <bool LockFree>
int32_t AppRoutine(void*) {
    int local = 0;
    g_probe.routineOnApp = OnAppStack(&local);
    g_probe.result = Thunk(SystemCall<LockFree>, 8, LockFree)(1);
    return 5;
}

TEST_F(Thunks, WrappedCallsRunOnTheSystemStackAndCallbacksOnTheApplicationStack) {
    for (auto [routine, call] : {std::pair{&AppRoutine<false>, &SystemCall<false>},
                                 std::pair{&AppRoutine<true>, &SystemCall<true>}}) {
        g_probe = {};
        EXPECT_EQ(AppStackRun(routine, nullptr, 0x80000), 5);
        EXPECT_TRUE(g_probe.routineOnApp);
        EXPECT_TRUE(g_probe.callOnSystem);
        EXPECT_TRUE(g_probe.flagInCall);
        EXPECT_TRUE(g_probe.callbackOnApp);
        EXPECT_FALSE(g_probe.flagInCallback);
        EXPECT_TRUE(g_probe.nestedOnSystem);
        // The record names the wrapped function, not the thunk that was called.
        EXPECT_EQ(g_probe.currentApi, reinterpret_cast<const void*>(call));
        EXPECT_EQ(g_probe.result, 112);
        EXPECT_EQ(ThreadRecordGet()->errors.currentApi, nullptr);
        EXPECT_FALSE(OnSystemStack());
    }
}

bool g_ranOnApp = false;
int64_t WhereAmI(int64_t) {
    int local = 0;
    g_ranOnApp = OnAppStack(&local);
    return 0;
}
int32_t DirectRoutine(void*) {
    // The marker sits in the thread record, which outlives this routine, so it is cleared again
    // after the one call it is meant for.
    ThreadRecordGet()->directCall = true;
    Thunk(WhereAmI)(0);
    ThreadRecordGet()->directCall = false;
    return 0;
}

TEST_F(Thunks, ThreadsWithTheDirectCallMarkerStayOnTheirStack) {
    g_ranOnApp = false;
    AppStackRun(DirectRoutine, nullptr, 0x20000);
    EXPECT_TRUE(g_ranOnApp);
}

uint64_t CountCalls(uintptr_t a, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    return a + 1;
}
uint64_t g_fromApp = 0;
int32_t CallbackFromAppStack(void*) {
    // No wrapped call is in progress, so the thread is already on the stack that the callback
    // should be carried to. That is reported on stderr, and the callback still gives 41 + 1.
    g_fromApp = AppStackCall(reinterpret_cast<const void*>(CountCalls), 41, 0, 0, 0, 0, 0);
    return 0;
}

TEST_F(Thunks, ACallbackEnteredOnTheApplicationStackIsReportedAndStillMade) {
    ::testing::internal::CaptureStderr();
    AppStackRun(CallbackFromAppStack, nullptr, 0x20000);
    std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("stack switch error"), std::string::npos);
    EXPECT_EQ(g_fromApp, 42u);
}

TEST_F(Thunks, WithoutStackSwitchingCallbacksAreCalledDirectly) {
    // With switching off there is no stack to carry the callback to. It runs in place, and unlike
    // in the test above nothing is reported.
    StackSwitchConfigure(false, true, false);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AppStackCall(reinterpret_cast<const void*>(CountCalls), 1, 0, 0, 0, 0, 0), 2u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(Thunks, AnApplicationStackThatCannotBeMadeIsReported) {
    ::testing::internal::CaptureStderr();
    // The size is 32 TiB, which the test expects to be refused. The result is 0 where the routine
    // would give 1, so the routine did not run.
    EXPECT_EQ(AppStackRun(CheckArgumentsRoutine, nullptr, size_t{1} << 45), 0);
    std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Out of memory creating fibre with stack size"), std::string::npos);
}

int g_afterLeave = 0;
int64_t Leave(int64_t) {
    // Leaves from inside a carried call, so the thunk never reaches its normal return. The current
    // function and the system stack flag have to be reset on another path, which the test checks
    // at its end.
    AppFibreLeave();
    return 0;
}
// A second function, not a second request for Leave, which would get the thunk that already exists
// and takes the lock.
int64_t LeaveLockFree(int64_t) {
    AppFibreLeave();
    return 0;
}
const char* EntryThatLeaves(void*) {
    Thunk(Leave)(0);
    ++g_afterLeave;  // never reached
    return nullptr;
}
const char* EntryThatLeavesLockFree(void*) {
    Thunk(LeaveLockFree, 8, true)(0);
    ++g_afterLeave;  // never reached
    return nullptr;
}
bool g_entryRan = false;
const char* EntryThatReturns(void*) {
    int local = 0;
    g_entryRan = OnAppStack(&local);
    return nullptr;
}

TEST_F(Thunks, TheApplicationFibreEndsByReturningOrByLeaving) {
    EXPECT_EQ(AppFibreRun(EntryThatReturns, 0x80000), 0);
    EXPECT_TRUE(g_entryRan);
    EXPECT_EQ(AppFibreRun(EntryThatLeaves, 0x80000), 0);
    EXPECT_EQ(g_afterLeave, 0);
    // The thread's fibre table is gone after each run, so the next run on the same thread starts
    // from nothing.
    EXPECT_EQ(FibreThreadTable(), nullptr);
    EXPECT_EQ(AppFibreRun(EntryThatLeavesLockFree, 0x80000), 0);
    EXPECT_EQ(g_afterLeave, 0);
    EXPECT_EQ(FibreThreadTable(), nullptr);
    EXPECT_EQ(ThreadRecordGet()->errors.currentApi, nullptr);
    EXPECT_FALSE(OnSystemStack());
    AppFibreLeave();  // no fibre: nothing happens
}

int32_t RoundingMode() { return std::fegetround(); }
int32_t g_seenRounding = -1;
// The rounding mode lives in processor control registers. A switch that loaded a separately saved
// copy for the system stack would show the callee a different mode from its caller's.
int32_t RoundingRoutine(void*) {
    std::fesetround(FE_UPWARD);
    g_seenRounding = Thunk(RoundingMode, 4)();
    // Put back before the routine ends, since the mode would otherwise stay changed for the test
    // thread as well.
    std::fesetround(FE_TONEAREST);
    return 0;
}

TEST_F(Thunks, ACarriedCallSeesTheCallersRoundingModeAsAPlainCallWould) {
    AppStackRun(RoundingRoutine, nullptr, 0x20000);
    EXPECT_EQ(g_seenRounding, FE_UPWARD);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

std::string K7qValue(const char* key) {
    char value[kConfigValueBufferSize] = {};
    // A key that cannot be read gives an empty text, which matches neither of the expected values
    // "0" and "1".
    return ConfigGetK7qString(key, value) == 0 ? value : "";
}

TEST(StackSwitchSettings, AreReadFromTheConfigurationAndTheSwitchIsWrittenBack) {
    struct Case {
        const char* text;
        const char* writtenBack;
        bool stackSwitch, thunks;
    };
    // The written value reflects the switch alone and is normalised, so "off" becomes "0". In the
    // second case thunks stay on without switching because error strings are on by default.
    const Case cases[] = {
        {"", "1", true, true},
        {"[K7Q]\nSysStackSwitch = off\n", "0", false, true},
        {"[K7Q]\nSysStackSwitch = 0\nSysErrorStrings = 0\n", "0", false, false},
        {"[K7Q]\nDisableThunks = 1\n", "1", true, false},
    };
    for (const Case& c : cases) {
        // The configuration starts afresh for each case, so that a key set by one text does not
        // reach the next.
        ConfigDeviceStart();
        ConfigParseText(c.text, std::strlen(c.text), "test");
        StackSwitchSettingsRead();
        EXPECT_EQ(K7qValue("SysStackSwitch"), c.writtenBack) << c.text;
        EXPECT_EQ(StackSwitchEnabled(), c.stackSwitch) << c.text;
        EXPECT_EQ(ThunksEnabled(), c.thunks) << c.text;
        // The lock keeps its own note of whether thunks are off, which has to agree with the
        // setting.
        EXPECT_EQ(SystemLockThunksOff(), !c.thunks) << c.text;
        ConfigDeviceStop();
    }
    StackSwitchConfigure(true, true, false);
}

TEST(FibreDevice, StartGivesAnExecutableRegionForGeneratedCodeAndStopTakesItBack) {
    ASSERT_EQ(FibreDeviceStart(), 0);
    auto* code = static_cast<unsigned char*>(DynamicFuncsRegion());
    ASSERT_NE(code, nullptr);
    // Reading the last byte shows that the region is mapped over its full size and not just at its
    // start.
    EXPECT_EQ(code[kDynamicFuncsSize - 1], 0);
    const unsigned char returns42[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};  // mov eax, 42; ret
    std::memcpy(code, returns42, sizeof(returns42));
    EXPECT_EQ(reinterpret_cast<int (*)()>(code)(), 42);
    FibreDeviceStop();
    EXPECT_EQ(DynamicFuncsRegion(), nullptr);
    // Stopping the device also turns stack switching off, so the settings are put back below.
    EXPECT_FALSE(StackSwitchEnabled());
    StackSwitchConfigure(true, true, false);
}

// Two functions with one body, because a single function would keep the lock mode of its first
// thunk.
int32_t HeldLocked() { return SystemLockHeldByCaller(); }
int32_t HeldLockFree() { return SystemLockHeldByCaller(); }
int32_t g_held[2] = {-1, -1};
int32_t LockRoutine(void*) {
    g_held[0] = Thunk(HeldLocked, 4, false)();
    g_held[1] = Thunk(HeldLockFree, 4, true)();
    return 0;
}

TEST_F(Thunks, OnlyEntriesThatAreNotLockFreeTakeTheGlobalLock) {
    SystemLockCreate();
    AppStackRun(LockRoutine, nullptr, 0x20000);
    EXPECT_EQ(g_held[0], 1);
    EXPECT_EQ(g_held[1], 0);
    // The locked call has to give the lock back when it returns, before the lock is destroyed.
    EXPECT_FALSE(SystemLockHeldByCaller());
    SystemLockDestroy();
}

}  // namespace
