// The generated system API list: families, order, hashes and flag bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "api/system_api.h"
#include "tests/launcher/core/apitable/api_index.h"

namespace {

using k7q::kSystemApiCount;
using k7q::kSystemApiFlags;
using k7q::kSystemApiHashes;
using k7q::kSystemApiNames;
using k7q::SystemApiRange;
using k7q::test::IndexOf;

// Comparing neighbours is enough for the whole range. Equal names fail as well, so a pass also
// means no duplicates within the range. The comparison goes by byte value, which puts capitals
// before small letters. Starting at first + 1 keeps i - 1 inside the range, and a range of one
// entry or none passes.
bool InByteOrder(SystemApiRange range) {
    for (uint32_t i = range.first + 1; i < range.end(); ++i)
        if (std::string_view(kSystemApiNames[i - 1]) >= std::string_view(kSystemApiNames[i])) return false;
    return true;
}

// An empty range passes, so the family counts have to be checked alongside it.
bool AllBeginWith(SystemApiRange range, std::string_view prefix) {
    for (uint32_t i = range.first; i < range.end(); ++i)
        if (!std::string_view(kSystemApiNames[i]).starts_with(prefix)) return false;
    return true;
}

// The families stand one after another: 34 + 404 + 256 = 694 module entries, and 694 + 35 = 729 in
// all. The gl names therefore run from index 34 to 34 + 404 - 1 = 437, the two positions checked
// at the end.
TEST(SystemApiTable, FamiliesTileTheTableWithTheirCounts) {
    EXPECT_EQ(kSystemApiCount, 729u);
    EXPECT_EQ(k7q::kSystemApiModuleCount, 694u);
    EXPECT_EQ(k7q::kSystemApiEgl.count, 34u);
    EXPECT_EQ(k7q::kSystemApiGles.count, 404u);
    EXPECT_EQ(k7q::kSystemApiK7q.count, 256u);
    EXPECT_EQ(k7q::kSystemApiEdk.count, 35u);
    EXPECT_TRUE(AllBeginWith(k7q::kSystemApiEgl, "egl"));
    EXPECT_TRUE(AllBeginWith(k7q::kSystemApiGles, "gl"));
    EXPECT_TRUE(AllBeginWith(k7q::kSystemApiK7q, "k7q"));
    EXPECT_TRUE(AllBeginWith(k7q::kSystemApiEdk, "k7qEdk"));
    // Extension kit names begin with "k7q" too, so the prefix check above would let one slip into
    // this family unnoticed.
    for (uint32_t i = k7q::kSystemApiK7q.first; i < k7q::kSystemApiK7q.end(); ++i)
        EXPECT_FALSE(std::string_view(kSystemApiNames[i]).starts_with("k7qEdk")) << kSystemApiNames[i];
    EXPECT_STREQ(kSystemApiNames[34], "glActiveShaderProgram");
    EXPECT_STREQ(kSystemApiNames[437], "glWeightPointerOES");
}

// The module entries form a single sorted run across three families, because "egl" sorts before
// "gl" and "gl" before "k7q". The extension kit is two runs, sorted separately: k7qEdkThreadSleep
// is followed by k7qEdkGetGLHwnd, which would break the order if they were checked as one.
TEST(SystemApiTable, ModuleEntriesAreInByteOrderAsTheBinderListsThem) {
    EXPECT_TRUE(InByteOrder({0, k7q::kSystemApiModuleCount}));
    EXPECT_TRUE(InByteOrder(k7q::kSystemApiEdkCore));
    EXPECT_TRUE(InByteOrder(k7q::kSystemApiEdkWindow));
}

// Pins the border between the two runs: 694 to 722 are 29 entries, 723 to 728 the six window ones,
// together the kit's 35.
TEST(SystemApiTable, ExtensionKitRunsFromCallbacksEnqueueToThreadSleepThenTheWindowSix) {
    EXPECT_STREQ(kSystemApiNames[694], "k7qEdkCallbacksEnqueue");
    EXPECT_STREQ(kSystemApiNames[722], "k7qEdkThreadSleep");
    const char* window[] = {"k7qEdkGetGLHwnd", "k7qEdkGetHinstance", "k7qEdkGetHwnd",
                            "k7qEdkSurfaceCheckRotation", "k7qEdkSurfaceSupportsFullscreen",
                            "k7qEdkWindowCheckSetFullScreen"};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_STREQ(kSystemApiNames[723 + i], window[i]);
}

// The family is the word after "k7q" up to the next capital that starts a function name.
TEST(SystemApiTable, K7qFamilyCounts) {
    struct Family {
        const char* name;
        int count;
    };
    const Family families[] = {
        {"Accelerometer", 8}, {"Audio", 13},  {"Compression", 6},   {"Config", 6},  {"Crypto", 8},
        {"Debug", 17},        {"Device", 21}, {"Ext", 4},           {"File", 32},   {"Free", 2},
        {"GL", 7},            {"Inet", 12},   {"Keyboard", 12},     {"Malloc", 2},  {"Memory", 9},
        {"Pointer", 15},      {"Realloc", 2}, {"SecureStorage", 4}, {"Socket", 18}, {"Sound", 18},
        {"Surface", 12},      {"Timer", 9},   {"Vibra", 6},         {"Video", 13},
    };
    int total = 0;
    for (const Family& family : families) {
        const std::string prefix = std::string("k7q") + family.name;
        int found = 0;
        for (uint32_t i = k7q::kSystemApiK7q.first; i < k7q::kSystemApiK7q.end(); ++i) {
            std::string_view name = kSystemApiNames[i];
            // The length is compared before the next character is read, since indexing at the end
            // of a string_view is undefined. The cast is needed because std::isupper accepts no
            // negative char values.
            if (!name.starts_with(prefix)) continue;
            // "k7qFree" and "k7qFreeBase" belong to Free; a longer family word would not.
            if (name.size() == prefix.size() || std::isupper(static_cast<unsigned char>(name[prefix.size()])))
                ++found;
        }
        EXPECT_EQ(found, family.count) << family.name;
        total += found;
    }
    // No family word here begins another, so a name counts at most once. A total of 256, the size
    // of the whole k7q range, then means that no name is left without a family.
    EXPECT_EQ(total, 256);
}

// A set drops repeats, so its size equals the count only if all entries differ. Two names sharing
// a hash could not be told apart by hash alone.
TEST(SystemApiTable, NoDuplicateNamesOrHashes) {
    std::set<std::string_view> names(std::begin(kSystemApiNames), std::end(kSystemApiNames));
    std::set<uint32_t> hashes(std::begin(kSystemApiHashes), std::end(kSystemApiHashes));
    EXPECT_EQ(names.size(), kSystemApiCount);
    EXPECT_EQ(hashes.size(), kSystemApiCount);
}

TEST(SystemApiTable, HashesAreDjb2OfTheExactNames) {
    struct Known {
        const char* name;
        uint32_t hash;
    };
    // The samples include both ends of the gl range (34 and 437) and of the extension kit (694 and
    // 728), so hashes shifted against the names by even one entry would be noticed.
    const Known known[] = {
        {"eglBindAPI", 0x2d2037d4u},
        {"eglSwapBuffers", 0x916fc685u},
        {"glActiveShaderProgram", 0x4b9558a3u},
        {"glWeightPointerOES", 0x11efd0a8u},
        {"k7qAccelerometerGetError", 0x78643a3du},
        {"k7qTimerGetMs", 0x1c573159u},
        {"k7qVideoUnRegister", 0x8694dc17u},
        {"k7qEdkCallbacksEnqueue", 0xcb278c64u},
        {"k7qEdkWindowCheckSetFullScreen", 0x20b07461u},
    };
    for (const Known& k : known) {
        int index = IndexOf(k.name);
        // Stops the test before an index of -1 reaches the array.
        ASSERT_GE(index, 0) << k.name;
        EXPECT_EQ(kSystemApiHashes[index], k.hash) << k.name;
    }
    // No case folding: the folded hash of a mixed-case name differs.
    EXPECT_NE(kSystemApiHashes[IndexOf("k7qTimerGetMs")], k7q::Djb2Folded("k7qTimerGetMs"));
}

TEST(SystemApiTable, GraphicsFlagExactlyOnEglAndGles) {
    for (uint32_t i = 0; i < kSystemApiCount; ++i) {
        bool graphics = (kSystemApiFlags[i] & K7Q_API_GRAPHICS) != 0;
        // The first k7q index is 34 + 404 = 438, so the flag must be set on 0 to 437 and clear
        // from there on. Comparing both ways catches a surplus flag as well as a missing one.
        EXPECT_EQ(graphics, i < k7q::kSystemApiK7q.first) << kSystemApiNames[i];
    }
}

TEST(SystemApiTable, LockFreeOnGlesEglButSwapBuffersAndThreeTimers) {
    const std::set<std::string_view> lockFreeK7q = {"k7qTimerGetInt", "k7qTimerGetMs", "k7qTimerGetUST"};
    for (uint32_t i = 0; i < kSystemApiCount; ++i) {
        std::string_view name = kSystemApiNames[i];
        // Below the k7q range the flag is the rule and eglSwapBuffers the exception; from there on
        // it is the other way round. So glClear is expected lock-free, k7qMalloc not, and
        // k7qTimerGetMs is again.
        bool expected = i < k7q::kSystemApiK7q.first ? name != "eglSwapBuffers" : lockFreeK7q.count(name) != 0;
        EXPECT_EQ((kSystemApiFlags[i] & K7Q_API_LOCK_FREE) != 0, expected) << name;
    }
}

TEST(SystemApiTable, FlagBytesHoldOnlyAReturnSizeAndTheTwoBits) {
    for (uint32_t i = 0; i < kSystemApiCount; ++i) {
        uint8_t flags = kSystemApiFlags[i];
        // Masking out the known bits must leave nothing, so a new flag has to be added to this
        // mask as well.
        EXPECT_EQ(flags & ~(K7Q_API_RETURN_SIZE_MASK | K7Q_API_GRAPHICS | K7Q_API_LOCK_FREE), 0)
            << kSystemApiNames[i];
        uint32_t size = k7q::SystemApiReturnSize(flags);
        EXPECT_TRUE(size == 0 || size == 1 || size == 2 || size == 4 || size == 8) << kSystemApiNames[i];
    }
}

TEST(SystemApiTable, ReturnSizesFollowTheResultTypes) {
    struct Case {
        const char* name;
        uint32_t size;
    };
    // Sizes are in bytes and 0 stands for no result: glIsEnabled gives a one-byte GLboolean,
    // k7qInetHtons 2 bytes, and functions that return pointers, such as glGetString, give 8.
    const Case cases[] = {
        {"glClear", 0},            {"glIsEnabled", 1},          {"glGetError", 4},
        {"glGetString", 8},        {"glMapBufferRange", 8},     {"glFenceSync", 8},
        {"eglGetDisplay", 8},      {"eglSwapBuffers", 4},       {"eglGetProcAddress", 8},
        {"k7qTimerGetMs", 8},      {"k7qTimerGetInt", 4},       {"k7qFree", 0},
        {"k7qMalloc", 8},          {"k7qKeyboardGetChar", 2},   {"k7qInetHtons", 2},
        {"k7qFileGetFileInt", 8},  {"k7qFileOpen", 4},          {"k7qDebugOutputString", 0},
        {"k7qSoundChannelGetInt64", 8}, {"k7qEdkMallocOS", 8},  {"k7qEdkErrorSet", 0},
    };
    for (const Case& c : cases) {
        int index = IndexOf(c.name);
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(k7q::SystemApiReturnSize(kSystemApiFlags[index]), c.size) << c.name;
    }
}

// Extension functions, variadic kit helpers and module-side functions are not table entries.
TEST(SystemApiTable, NamesOutsideTheTableAreAbsent) {
    const char* absent[] = {"k7qThreadCreate",     "k7qWindowSetFullscreen", "k7qSocketSetOpt",
                            "k7qSoundRecord",      "k7qDebugErrorPrintf",    "k7qEdkErrorSetString",
                            "k7qEdkThreadRunOnOS", "k7qOSExecRun",           "k7qCameraGetInt"};
    // IndexOf compares whole names, so k7qEdkErrorSetString counts as absent although
    // k7qEdkErrorSetStringV is in the list.
    for (const char* name : absent) EXPECT_EQ(IndexOf(name), -1) << name;
    EXPECT_GE(IndexOf("k7qEdkErrorSetStringV"), 0);
    EXPECT_GE(IndexOf("k7qEdkThreadRunOnOSV"), 0);
}

}  // namespace
