/*
 * Builds the system API table in two ways and checks what its entries call. SystemApiTableFill
 * puts in the launcher's own functions, while SystemApiTableWrap puts thunks in front of them
 * unless StackSwitchConfigure has turned thunks off. Entries are found by name through IndexOf and
 * cast to a callable signature, and a table is given back with SystemApiTableFree before it is
 * filled again or goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/fibres/thunks.h"
#include "tests/launcher/core/apitable/api_index.h"
#include "launcher/core/timers/timers.h"

using namespace k7q;
using namespace k7q::test;

namespace {

TEST(SystemApiTableBuild, FillPointsAtTheLauncherFunctions) {
    SystemApiTable t{};
    ASSERT_TRUE(SystemApiTableFill(&t));
    EXPECT_EQ(t.count, 729u);
    EXPECT_EQ(t.names, nullptr);
    // The same array twice: Fill by itself puts no thunks in front of the functions.
    EXPECT_EQ(t.funcs, t.rawFuncs);
    EXPECT_EQ(t.funcs[IndexOf("k7qConfigGetString")], reinterpret_cast<SystemApiFunction>(&k7qConfigGetString));
    EXPECT_EQ(t.funcs[IndexOf("k7qTimerGetMs")], reinterpret_cast<SystemApiFunction>(&k7qTimerGetMs));
    for (uint32_t i = 0; i < t.count; ++i) EXPECT_NE(t.funcs[i], nullptr) << kSystemApiNames[i];
    SystemApiTableFree(&t);
    EXPECT_EQ(t.funcs, nullptr);
}

TEST(SystemApiTableBuild, GraphicsEntriesAnswerZeroWithoutGl) {
    SystemApiTable t{};
    ASSERT_TRUE(SystemApiTableFill(&t));
    // glGetError takes no arguments, yet two are passed: without GL the entry ignores what it is
    // given and answers 0.
    auto gl = reinterpret_cast<uint64_t (*)(uint64_t, uint64_t)>(t.funcs[IndexOf("glGetError")]);
    EXPECT_EQ(gl(1, 2), 0u);
    auto egl = reinterpret_cast<uint64_t (*)()>(t.funcs[IndexOf("eglGetDisplay")]);
    EXPECT_EQ(egl(), 0u);
    SystemApiTableFree(&t);
}

TEST(SystemApiTableBuild, AbsentDevicesAnswerUnavailable) {
    // Errors are kept in the calling thread's record, so it has to exist before an entry reports
    // one.
    ThreadRecordCreate();
    ErrorRecordingRaise();
    SystemApiTable t{};
    ASSERT_TRUE(SystemApiTableFill(&t));
    int32_t index = IndexOf("k7qVibraGetInt");
    ASSERT_GE(index, 0);
    // Checked only where the launcher has no implementation of its own for this entry; a real one
    // may answer differently.
    if (!SystemApiIsImplemented(static_cast<uint32_t>(index))) {
        auto f = reinterpret_cast<int32_t (*)(int32_t)>(t.funcs[index]);
        EXPECT_EQ(f(0), 1);
        EXPECT_EQ(ErrorTake(K7Q_DEVICE_VIBRA), K7Q_ERR_UNAVAIL);
    }
    auto text = reinterpret_cast<const char* (*)()>(t.funcs[IndexOf("k7qVibraGetErrorString")]);
    ASSERT_NE(text(), nullptr);
    SystemApiTableFree(&t);
    ThreadRecordRelease();
}

TEST(SystemApiTableBuild, StackArgumentsComeFromTheDeclarations) {
    struct Case {
        const char* name;
        ThunkStackArgs stackArgs;
    };
    // The library entries' stubs take no parameters: their shapes are the GL ES and EGL
    // headers' (glTexImage2D has nine integer arguments, glTexSubImage3D eleven).
    const Case cases[] = {
        {"glTexImage2D", ThunkStackArgs::kCopy},     {"glTexSubImage3D", ThunkStackArgs::kCopy},
        {"glDrawElements", ThunkStackArgs::kNone},   {"glUniform4f", ThunkStackArgs::kNone},
        {"glCopyTexImage2D", ThunkStackArgs::kCopy}, {"glViewport", ThunkStackArgs::kNone},
        {"eglCreateContext", ThunkStackArgs::kNone}, {"eglSwapBuffers", ThunkStackArgs::kNone},
        {"k7qTimerGetInt", ThunkStackArgs::kNone},   {"k7qConfigGetString", ThunkStackArgs::kNone},
    };
    for (const Case& c : cases) {
        int32_t index = IndexOf(c.name);
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(SystemApiStackArgs(static_cast<uint32_t>(index)), c.stackArgs) << c.name;
    }
}

TEST(SystemApiTableBuild, WrapHandsOutThunksUnlessThunksAreOff) {
    StackSwitchConfigure(true, true, false);
    SystemApiTable t{};
    ASSERT_TRUE(SystemApiTableWrap(&t));
    int32_t i = IndexOf("k7qTimerGetMs");
    EXPECT_NE(t.funcs, t.rawFuncs);
    EXPECT_EQ(t.rawFuncs[i], reinterpret_cast<SystemApiFunction>(&k7qTimerGetMs));
    EXPECT_EQ(DynamicThunkTarget(reinterpret_cast<const void*>(t.funcs[i])),
              reinterpret_cast<const void*>(&k7qTimerGetMs));
    SystemApiTableFree(&t);

    // The third argument turns thunks off; funcs and rawFuncs are then one array, and
    // SystemApiTableFree is used for both forms.
    StackSwitchConfigure(true, true, true);
    ASSERT_TRUE(SystemApiTableWrap(&t));
    EXPECT_EQ(t.funcs, t.rawFuncs);
    EXPECT_EQ(t.funcs[i], reinterpret_cast<SystemApiFunction>(&k7qTimerGetMs));
    SystemApiTableFree(&t);
    // The setting outlives the test, so thunks are turned on again for the tests that follow.
    StackSwitchConfigure(true, true, false);
}

}  // namespace
