/*
 * Checks the five modules through their slot tables and exported entry points. Some tests use the
 * modules the fixture's launcher has loaded; others load a FreshCopy, which starts unbound, and
 * bind it to a TableWithout or, through FakeBoundSlots, to fakes. Slots are untyped pointers, so
 * each test casts an index to the signature it calls, and the compiler cannot catch a wrong one.
 * The fakes talk to the tests through globals, which have to be set or cleared before use.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "api/system_api.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/extensions/extensions.h"
#include "tests/extensions/launcher_fixture.h"

using namespace k7q;

namespace k8qtest {
namespace {

constexpr char kWarning[] =
    "Warning: Couldn't bind the following functions (not exported by the loader). Crash is likely.:\n";

using Modules = LauncherWithExtensions;

// RTLD_NOLOAD finds a module only if it is already in the process, so null means the launcher did
// not load it. The dlclose gives back just the reference this dlopen added.
void* Handle(const char* file) {
    void* handle = dlopen((Modules::folder_ + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);  // stays loaded by the launcher
    return handle;
}

TEST_F(Modules, AllFiveRegisterTheirTablesUnderTheirNames) {
    // The streamed shown_[0] is evaluated only when the check fails, that is, when there is a
    // first element.
    EXPECT_TRUE(shown_.empty()) << shown_[0];
    EXPECT_EQ(ExtensionCount(), 5);
    struct Case {
        const char* name;
        uint32_t slots;
    };
    // The last module registers as k8qStackTrace, without the _d of its file name.
    for (const Case& c : {Case{"k8qDeviceInfo", 13}, Case{"k8qReadString", 4}, Case{"k8qGAnalytics", 8},
                          Case{"k8qSharedProperties", 3}, Case{"k8qStackTrace", 1}}) {
        std::vector<void*> table = Slots(c.name, c.slots);
        ASSERT_EQ(table.size(), c.slots) << c.name;
        for (void* f : table) EXPECT_NE(f, nullptr) << c.name;
        // Exactly that many slots.
        EXPECT_TRUE(Slots(c.name, c.slots + 1).empty()) << c.name;
    }
}

TEST_F(Modules, OnlyTheEntryPointsAreExported) {
    for (const char* file : {"k8qDeviceInfo.so", "k8qReadString.so", "k8qGAnalytics.so", "k8qSharedProperties.so",
                             "k8qStackTrace_d.so"}) {
        void* handle = Handle(file);
        ASSERT_NE(handle, nullptr) << file;
        EXPECT_NE(dlsym(handle, "RegisterExt"), nullptr) << file;
        EXPECT_NE(dlsym(handle, "_ZuMain"), nullptr) << file;
        // The mangled form of k8q::ExtBind(const void*), which has to stay hidden inside each
        // module.
        EXPECT_EQ(dlsym(handle, "_ZN3k8q7ExtBindEPKv"), nullptr) << file;
        // Checked both ways: the device module has to export _ZuAppEntry and the other four must
        // not.
        EXPECT_EQ(dlsym(handle, "_ZuAppEntry") != nullptr, std::strcmp(file, "k8qDeviceInfo.so") == 0) << file;
    }
    void* device = Handle("k8qDeviceInfo.so");
    // These symbols are data, so dlsym gives the address of a byte to read, not a function to
    // call.
    EXPECT_EQ(*static_cast<const uint8_t*>(dlsym(device, "_ZuAppVersionMajor")), 4);
    EXPECT_EQ(*static_cast<const uint8_t*>(dlsym(device, "_ZuAppVersionMinor")), 40);
    using Entry = const char* (*)(const void*);
    // A null table gives a null answer, the same as for a bind with nothing to warn about.
    EXPECT_EQ(reinterpret_cast<Entry>(dlsym(device, "_ZuAppEntry"))(nullptr), nullptr);
    EXPECT_EQ(reinterpret_cast<Entry>(dlsym(device, "_ZuMain"))(nullptr), nullptr);
}

// The launcher's table with the entries of the given names renamed away.
struct TableWithout {
    explicit TableWithout(std::initializer_list<const char*> missing) {
        // EXPECT, because the ASSERT macros return from the function and so cannot be used in a
        // constructor.
        EXPECT_TRUE(SystemApiTableFill(&table));
        // The renaming works on a copy. A renamed entry keeps its index, so the count and the
        // pairing of hashes with functions stay as they were.
        hashes.assign(table.hashes, table.hashes + table.count);
        for (const char* name : missing)
            for (uint32_t& h : hashes)
                if (h == Djb2(name)) h = Djb2("k7qNoSuchFunction");
        table.hashes = hashes.data();
    }
    ~TableWithout() { SystemApiTableFree(&table); }
    SystemApiTable table{};
    // Backs table.hashes, so this object has to live as long as the table is in use.
    std::vector<uint32_t> hashes;
};

// A second load of a module, with statics of its own, nothing bound yet.
class FreshCopy {
public:
    explicit FreshCopy(const char* file) {
        // A real copy under another name, since dlopen knows a loaded library by its file: a link
        // to the same module would give back the launcher's instance with its bindings.
        path_ = Modules::folder_ + "/copy-" + file;
        std::filesystem::copy_file(std::filesystem::path(K7Q_TEST_BIN_DIR) / "extensions" / file, path_);
        // RTLD_LOCAL keeps the copy's symbols from serving libraries loaded later.
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~FreshCopy() {
        if (handle_) dlclose(handle_);
        std::filesystem::remove(path_);
    }
    using Main = const char* (*)(const void*);
    // Null when the load failed or the name is not exported; callers check before they call.
    Main Entry(const char* name) const { return handle_ ? reinterpret_cast<Main>(dlsym(handle_, name)) : nullptr; }

private:
    std::string path_;
    void* handle_ = nullptr;
};

TEST_F(Modules, MissingNamesGiveTheWarningInListOrder) {
    // The launcher has already bound its own instance, and bound names are kept, so only a fresh
    // copy can still report names as missing.
    FreshCopy copy("k8qSharedProperties.so");
    auto bind = copy.Entry("_ZuMain");
    ASSERT_NE(bind, nullptr);
    {
        // Listed as k7qEdkErrorGet before k7qDebugRegister.
        TableWithout table({"k7qDebugRegister", "k7qEdkErrorGet"});
        const char* warning = bind(&table.table);
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(std::string(warning), std::string(kWarning) + "k7qEdkErrorGet\nk7qDebugRegister\n");
    }
    TableWithout none({});
    // A null answer means no warning: this second bind filled the two names the first one lacked.
    EXPECT_EQ(bind(&none.table), nullptr);
    // Names bound by an earlier run keep their functions when a later table lacks them.
    TableWithout again({"k7qDebugRegister", "k7qEdkErrorGet"});
    EXPECT_EQ(bind(&again.table), nullptr);
}

TEST_F(Modules, TheUnboundListIsCutAt511Characters) {
    FreshCopy copy("k8qDeviceInfo.so");
    auto bind = copy.Entry("_ZuAppEntry");
    ASSERT_NE(bind, nullptr);
    // Every name of the table missing: the device module lists them all.
    SystemApiTable empty{};
    const char* warning = bind(&empty);
    ASSERT_NE(warning, nullptr);
    std::string list;
    for (const char* name : kSystemApiNames) list += std::string(name) + "\n";
    // The limit applies to the names alone; the fixed heading comes in full before them. The cut
    // goes by characters, so it can fall inside a name.
    EXPECT_EQ(std::string(warning), std::string(kWarning) + list.substr(0, 511));
    TableWithout full({});
    // The same copy can still be bound in full after a run that found nothing.
    EXPECT_EQ(bind(&full.table), nullptr);
}

using Text = int32_t (*)(char*, int32_t);

TEST_F(Modules, DeviceInfoFixedAnswers) {
    std::vector<void*> s = Slots("k8qDeviceInfo", 13);
    ASSERT_EQ(s.size(), 13u);
    // Calls a slot that takes no arguments and returns an int32_t.
    auto i32 = [&](int slot) { return reinterpret_cast<int32_t (*)()>(s[slot])(); };
    EXPECT_EQ(i32(0), -1);
    EXPECT_EQ(i32(1), -1);
    EXPECT_EQ(reinterpret_cast<int64_t (*)()>(s[3])(), 0);
    EXPECT_TRUE(reinterpret_cast<bool (*)()>(s[7])());
    EXPECT_EQ(i32(12), 0);
    // Seven x and the terminator fill all 8 bytes. The three calls below get this buffer and must
    // leave it as it is, whether they answer 0 or -1.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(reinterpret_cast<Text>(s[2])(buffer, 8), 0);
    EXPECT_EQ(reinterpret_cast<Text>(s[6])(buffer, 8), -1);
    EXPECT_EQ(reinterpret_cast<int32_t (*)(const char*, char*, int32_t)>(s[11])("name", buffer, 8), 0);
    EXPECT_STREQ(buffer, "xxxxxxx");
    auto space = reinterpret_cast<int64_t (*)(int32_t)>(s[8]);
    EXPECT_EQ(space(1), -1);
    EXPECT_EQ(space(0), 17179869184);
}

TEST_F(Modules, DeviceIdIsThePerUserIdCutToTheBuffer) {
    auto id = Slot<Text>("k8qDeviceInfo", 13, 4);
    ASSERT_NE(id, nullptr);
    // For user id 1000 this is "WIN-S-1-22-1-1000", 17 characters, and the slot answers 18 with
    // the terminator.
    const std::string expected = "WIN-S-1-22-1-" + std::to_string(getuid());
    char whole[64];
    EXPECT_EQ(id(whole, sizeof(whole)), static_cast<int32_t>(expected.size() + 1));
    EXPECT_EQ(std::string(whole), expected);
    char five[8] = "xxxxxxx";
    // The answer is the full length even when the text is cut, so a caller can tell that its
    // buffer was too small.
    EXPECT_EQ(id(five, 5), static_cast<int32_t>(expected.size() + 1));
    // Five bytes are written with no terminator; the two x and the zero after them are the array's
    // own.
    EXPECT_EQ(std::string(five), "WIN-Sxx");
    // Null with size 0 just asks for the length.
    EXPECT_EQ(id(nullptr, 0), static_cast<int32_t>(expected.size() + 1));
}

TEST_F(Modules, OperatorCodeAndSystemName) {
    std::vector<void*> s = Slots("k8qDeviceInfo", 13);
    ASSERT_EQ(s.size(), 13u);
    auto code = reinterpret_cast<Text>(s[5]);
    char buffer[16] = "xxxxxxxxxxxxxxx";
    // Here the length is 5 for "25501", without a terminator. A size of 3 takes "255" and leaves
    // the x behind it.
    EXPECT_EQ(code(buffer, 3), 5);
    EXPECT_EQ(std::string(buffer, 4), "255x");
    // Null is accepted even with a nonzero size, and only the length comes back.
    EXPECT_EQ(code(nullptr, 10), 5);
    EXPECT_EQ(code(buffer, 16), 5);
    EXPECT_EQ(std::string(buffer, 6), "25501x");  // no terminator

    // The launcher reports a current desktop, 10.0.
    auto system = reinterpret_cast<Text>(s[9]);
    char name[16] = "xxxxxxxxxxxxxxx";
    // All or nothing, unlike the device id: "Windows_10" needs 11 bytes with its terminator, so a
    // size of 10 writes nothing and still answers 11.
    EXPECT_EQ(system(name, 10), 11);
    EXPECT_STREQ(name, "xxxxxxxxxxxxxxx");
    EXPECT_EQ(system(name, 11), 11);
    EXPECT_STREQ(name, "Windows_10");
}

// Fakes of the system API for a second copy of a module: the OS version it is told, what it
// runs on the OS thread, and a registration that keeps the slot table it is given.
int32_t g_osVersion = 0;
// Refilled by FakeRegister at each FakeBoundSlots call.
std::vector<void*> g_registered;
// One entry per call, in order, each with the count first: a call with id and 7 is kept as {2, id,
// 7}.
std::vector<std::vector<uintptr_t>> g_ranOnOs;
// Property 13 is the one the module's system name depends on; other properties read as 0.
int32_t FakeDeviceGetInt(int32_t property) { return property == 13 ? g_osVersion : 0; }
int FakeRegister(const char*, const void* functions, uint32_t bytes, const uint32_t*, int (*)(), void (*)(),
                 uint32_t) {
    const auto* f = static_cast<void* const*>(functions);
    // Copies the pointers, with the number of slots taken from the byte size: 104 bytes give 13.
    g_registered.assign(f, f + bytes / sizeof(void*));
    return 0;
}
// Keeps the argument count and the arguments; the function itself answers.
uintptr_t FakeRunOnOs(const void* function, int count, va_list arguments) {
    std::vector<uintptr_t> call{static_cast<uintptr_t>(count)};
    // Room for twelve arguments, so count must not be larger. Words past the count stay zero and
    // are passed along all the same, because one call form serves functions of each arity.
    uintptr_t word[12] = {};
    // Each argument is read as a pointer-sized word, which is why the tests compare numbers and
    // addresses alike as uintptr_t.
    for (int i = 0; i < count; ++i) call.push_back(word[i] = va_arg(arguments, uintptr_t));
    g_ranOnOs.push_back(call);
    using Run = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                              uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
    return reinterpret_cast<Run>(const_cast<void*>(function))(word[0], word[1], word[2], word[3], word[4], word[5],
                                                              word[6], word[7], word[8], word[9], word[10], word[11]);
}

// The slot table of a fresh copy of the module bound to the fakes above.
std::vector<void*> FakeBoundSlots(const FreshCopy& copy) {
    auto bind = copy.Entry("_ZuMain");
    // Entry types each symbol as Main, so RegisterExt is cast back to the form without arguments
    // before it is called.
    auto registerExt = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(copy.Entry("RegisterExt")));
    if (!bind || !registerExt) return {};
    // Hashes and functions pair up by index: the two arrays have to keep the same order and
    // length.
    uint32_t hashes[] = {Djb2("k7qEdkRegister"), Djb2("k7qDeviceGetInt"), Djb2("k7qEdkThreadRunOnOSV")};
    SystemApiFunction functions[] = {reinterpret_cast<SystemApiFunction>(&FakeRegister),
                                     reinterpret_cast<SystemApiFunction>(&FakeDeviceGetInt),
                                     reinterpret_cast<SystemApiFunction>(&FakeRunOnOs)};
    SystemApiTable table{3, nullptr, hashes, functions, nullptr, functions};
    EXPECT_NE(bind(&table), nullptr) << "the other names are missing";
    // Cleared first, so that a module that fails to register gives an empty result, which the
    // callers' size checks catch, and not the slots of an earlier copy.
    g_registered.clear();
    registerExt();
    // These pointers lead into the copy's code, so the FreshCopy has to outlive their use.
    return g_registered;
}

TEST_F(Modules, SystemNameFollowsTheVersionKey) {
    FreshCopy copy("k8qDeviceInfo.so");
    const std::vector<void*> slots = FakeBoundSlots(copy);
    ASSERT_EQ(slots.size(), 13u);
    auto system = reinterpret_cast<Text>(slots[9]);
    struct Case {
        int32_t major, minor;
        const char* name;
    };
    // Both halves of the version count: 6.4 is unknown although 6.0 to 6.3 are named, and majors 4
    // and 1 have no name.
    for (const Case& c : {Case{5, 0, "Windows_2000"}, Case{5, 1, "Windows_XP"}, Case{5, 2, "Windows_XP 64-bit"},
                          Case{6, 0, "WindowsVista"}, Case{6, 1, "Windows_7"}, Case{6, 2, "Windows_8"},
                          Case{6, 3, "Windows_8.1"}, Case{10, 0, "Windows_10"}, Case{6, 4, "Windows_unknown"},
                          Case{4, 0, "Windows_unknown"}, Case{1, 0, "Windows_unknown"}}) {
        // Major in the high 16 bits, minor in the low: 6.1 is 6 × 65536 + 1 = 393217.
        g_osVersion = c.major << 16 | c.minor;
        char name[32] = "";
        EXPECT_EQ(system(name, sizeof(name)), static_cast<int32_t>(std::strlen(c.name) + 1)) << c.name;
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(Modules, AnalyticsSlotsRunOnTheOsThreadWithTheirArgumentCounts) {
    FreshCopy copy("k8qGAnalytics.so");
    const std::vector<void*> s = FakeBoundSlots(copy);
    ASSERT_EQ(s.size(), 8u);
    // Drops calls left from registration or an earlier test, so the list compared at the end holds
    // just the six calls below.
    g_ranOnOs.clear();
    // Named arrays, because the record holds addresses: the same pointer has to be passed in and
    // compared.
    static const char kId[] = "UA-1", kView[] = "menu";
    reinterpret_cast<void (*)(const char*, int32_t)>(s[2])(kId, 7);
    reinterpret_cast<void (*)()>(s[3])();
    EXPECT_FALSE(reinterpret_cast<bool (*)()>(s[4])());
    EXPECT_FALSE(reinterpret_cast<bool (*)(uintptr_t)>(s[5])(9));
    EXPECT_FALSE(reinterpret_cast<bool (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t)>(s[6])(1, 2, 3, 4));
    EXPECT_FALSE(reinterpret_cast<bool (*)(const char*)>(s[7])(kView));
    const auto id = reinterpret_cast<uintptr_t>(kId), view = reinterpret_cast<uintptr_t>(kView);
    // In call order, slots 2 to 7. The two {0} entries are slots 3 and 4, which take no arguments.
    EXPECT_EQ(g_ranOnOs, (std::vector<std::vector<uintptr_t>>{{2, id, 7}, {0}, {0}, {1, 9}, {4, 1, 2, 3, 4}, {1, view}}));
}

TEST_F(Modules, AppDataFolderFollowsXdgDataHome) {
    auto path = Slot<Text>("k8qDeviceInfo", 13, 10);
    ASSERT_NE(path, nullptr);
    char buffer[300];
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        // Nine characters and the terminator.
        EXPECT_EQ(path(buffer, sizeof(buffer)), 10);
        EXPECT_STREQ(buffer, "/srv/data");
        char four[5] = "xxxx";
        // Cut like the device id: four bytes and no terminator, with the array's fifth byte ending
        // the string, and the full length as the answer.
        EXPECT_EQ(path(four, 4), 10);
        EXPECT_STREQ(four, "/srv");
    }
    {
        // A null value unsets the variable, so the folder is built from HOME: 12 characters plus
        // 13 for "/.local/share" plus the terminator make 26.
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(path(buffer, sizeof(buffer)), 26);
        EXPECT_STREQ(buffer, "/home/player/.local/share");
    }
    {
        // A relative path counts as unset, and without HOME nothing is left to build from, so the
        // answer is 0.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(path(buffer, sizeof(buffer)), 0);
    }
}

TEST_F(Modules, SharedPropertiesHoldNothing) {
    std::vector<void*> s = Slots("k8qSharedProperties", 3);
    ASSERT_EQ(s.size(), 3u);
    // Filled beforehand to show that slot 0 answers 1 without writing to the buffer.
    char buffer[4] = "abc";
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void*, int32_t)>(s[0])(buffer, 4), 1);
    EXPECT_STREQ(buffer, "abc");
    // Accepts the data and gives no answer; slot 2 still returns -1 afterwards.
    reinterpret_cast<void (*)(const void*)>(s[1])("data");
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(s[2])(), -1);
}

TEST_F(Modules, AnalyticsAnswersFalseAndSetsNoError) {
    std::vector<void*> s = Slots("k8qGAnalytics", 8);
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(s[0])(), 0);
    reinterpret_cast<void (*)(const char*, int32_t)>(s[2])("UA-1", 7);
    EXPECT_FALSE(reinterpret_cast<bool (*)()>(s[4])());
    EXPECT_FALSE(reinterpret_cast<bool (*)(uintptr_t)>(s[5])(1));
    EXPECT_FALSE(reinterpret_cast<bool (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t)>(s[6])(1, 2, 3, 4));
    EXPECT_FALSE(reinterpret_cast<bool (*)(const char*)>(s[7])("menu"));
    reinterpret_cast<void (*)()>(s[3])();
    // Read after the other slots have run, so an error left by one of them would show here.
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(s[1])(), 0);
}

}  // namespace
}  // namespace k8qtest
