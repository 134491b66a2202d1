/*
 * Exercises the settings store through its setter and getters, then through the loading of whole
 * files. The first tests pin down number parsing, error reporting, length limits and the growth of
 * the two arrays, which they read directly from the store. The later ones fill the store from
 * command-line arguments and from files, reached through a table of open, read and close functions
 * that is backed either by memory or by the host's drives. Each test runs on a newly started
 * device, and several restart it midway to begin again with an empty store.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "launcher/core/config/config.h"
#include "launcher/core/config/config_internal.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/threads/thread_record.h"

using namespace k7q;

namespace {

class ConfigStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        ConfigDeviceStart();
    }
    void TearDown() override {
        ConfigDeviceStop();
        // Arguments left in place would be stored as settings again when the next test starts the
        // device.
        ConfigSetProcessArgs(0, nullptr);
        ThreadRecordRelease();
    }
};

// Words are matched by their beginning and without regard to case, so "Offset" counts as "off" and
// gives 0. Numbers take their base from the prefix, 0x10 being 16 and 010 being 8, and stop at the
// first character that does not fit, so 12abc gives 12.
TEST_F(ConfigStoreTest, ParseIntTable) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"on", true, 1},     {"ON", true, 1},      {"true", true, 1},  {"Offset", true, 0},
        {"false", true, 0},  {"12abc", true, 12},  {" 0x10", true, 16}, {"010", true, 8},
        {"-7", true, -7},    {"abc", false, 0},    {"", false, 0},
    };
    for (const auto& c : cases) {
        // No case expects -99, so a parse that reports success without writing the result is
        // caught.
        int32_t v = -99;
        EXPECT_EQ(ConfigParseInt(c.text, &v), c.ok) << c.text;
        // On failure only the return value is checked; what the result variable holds then is left
        // open.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(ConfigStoreTest, GetterErrors) {
    char value[kConfigValueBufferSize];
    int32_t n;
    // The getters return 1 for every failure, whether the setting is missing, a pointer is null or
    // the value is no number. Only the recorded error tells these apart.
    EXPECT_EQ(k7qConfigGetString("S", "missing", value), 1);
    EXPECT_EQ(k7qConfigGetErrorString(),
              std::string(k7qConfigGetErrorString()));  // readable before it is taken
    std::string text = k7qConfigGetErrorString();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix;
    // the number after 0x is left open.
    EXPECT_EQ(text.rfind("K7Q_CONFIG_ERR_NOT_FOUND in 0x", 0), 0u) << text;
    EXPECT_NE(text.find(" - Configuration setting [S] [missing] not found"), std::string::npos) << text;
    // Taking the code resets it to 0, so the second call finds nothing, while the message text
    // survives.
    EXPECT_EQ(k7qConfigGetError(), K7Q_ERR_NOT_FOUND);
    EXPECT_EQ(k7qConfigGetError(), 0);
    EXPECT_EQ(std::string(k7qConfigGetErrorString()), text);  // the text stays

    EXPECT_EQ(k7qConfigGetString(nullptr, "k", value), 1);
    EXPECT_EQ(k7qConfigGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qConfigGetInt("S", "k", nullptr), 1);
    EXPECT_EQ(k7qConfigGetError(), K7Q_ERR_PARAM);

    ConfigSet("S", "word", "lots", true);
    EXPECT_EQ(k7qConfigGetInt("S", "word", &n), 1);
    EXPECT_EQ(k7qConfigGetError(), K7Q_CONFIG_ERR_PARSE);
    EXPECT_NE(std::string(k7qConfigGetErrorString()).find("Config ([S]word) value (lots) could not be parsed"),
              std::string::npos);
    // The getters by hash never see the names, so their messages can identify the setting only by
    // its hash.
    EXPECT_EQ(k7qConfigGetIntHash(ConfigHash("S", "word"), &n), 1);
    EXPECT_NE(std::string(k7qConfigGetErrorString()).find("Config (hash=0x"), std::string::npos);
    EXPECT_EQ(k7qConfigGetStringHash(0x1234, value), 1);
    EXPECT_NE(std::string(k7qConfigGetErrorString()).find("Configuration setting [hash=0x1234] not found"),
              std::string::npos);
}

TEST_F(ConfigStoreTest, LongValuesAndTheIntegerWindow) {
    // 126 spaces put the 4 at the 127th character and the 2 at the 128th, one past what the
    // integer getter by name reads. The getter by hash has no such window there and finds the
    // whole 42.
    std::string value = std::string(126, ' ') + "42" + std::string(772, 'x');
    ASSERT_EQ(value.size(), 900u);
    ConfigSet("S", "long", value.c_str(), true);
    char out[kConfigValueBufferSize];
    ASSERT_EQ(k7qConfigGetString("S", "long", out), 0);
    EXPECT_EQ(std::string(out), value);
    int32_t n = 0;
    ASSERT_EQ(k7qConfigGetInt("S", "long", &n), 0);
    EXPECT_EQ(n, 4);  // only the first 127 characters are read
    ASSERT_EQ(k7qConfigGetIntHash(ConfigHash("S", "long"), &n), 0);
    EXPECT_EQ(n, 42);

    std::string huge(3000, 'h');
    ConfigSet("S", "huge", huge.c_str(), true);
    ASSERT_EQ(k7qConfigGetString("S", "huge", out), 0);
    // An overlong value comes back cut to 1023 characters instead of failing, which with the
    // terminator takes 1024 bytes of the caller's buffer.
    EXPECT_EQ(std::string(out), std::string(1023, 'h'));
}

TEST_F(ConfigStoreTest, ReplaceFlagAndDefaults) {
    ConfigSet("K7Q", "a", "1", true);
    // With the last argument false an existing value is kept, so the 2 is ignored and 1 is still
    // read below.
    ConfigSet("K7Q", "a", "2", false);
    EXPECT_EQ(ConfigGetK7qIntOr("a", 9), 1);
    ConfigSet("K7Q", "a", "256", true);
    // 256 is 0x100, whose low byte is 0: true as an integer, but false when read as a bool.
    EXPECT_EQ(ConfigGetK7qIntOr("a", 9), 256);
    EXPECT_FALSE(ConfigGetK7qBoolOr("a", 1));  // only the low byte counts
    EXPECT_TRUE(ConfigGetK7qBoolOr("missing", 1));
    EXPECT_EQ(ConfigGetK7qIntOr("missing", -5), -5);
}

// Both arrays grow, when one more element does not fit, to count + (capacity / 8 above 15,
// else 2) + 1: entries 0 -> 3 -> 6 -> 9 -> 12 -> 15 -> 18 -> 21 -> 24 -> 28 -> 32; the pool
// the same way byte by byte.
TEST_F(ConfigStoreTest, ArraysGrowByAnEighthOfTheirCapacityPlusOne) {
    // Each step is checked when the array is exactly full or has just grown. From 15 the step is
    // still 2 + 1, giving 18, as 15 is not above 15; from 24 it is 24 / 8 + 1 = 4, giving 28.
    const struct {
        int entries;
        size_t capacity;
    } steps[] = {{1, 3}, {3, 3}, {4, 6}, {15, 15}, {16, 18}, {19, 21}, {22, 24}, {25, 28}, {29, 32}};
    int stored = 0;
    for (const auto& step : steps) {
        // The counter carries over between steps, so each step adds only the entries still
        // lacking. The new key each time matters, since a repeated one would replace an entry
        // instead of adding one.
        for (; stored < step.entries; ++stored) ConfigSet("S", ("k" + std::to_string(stored)).c_str(), "v", true);
        EXPECT_EQ(ConfigStoreGet()->entryCapacity, step.capacity) << step.entries << " entries";
    }
    // The pool needs an empty start for the byte counts below to hold.
    ConfigDeviceStop();
    ConfigDeviceStart();
    // Texts of 2, 4 and 20 bytes with their terminators: the pool holds 2 (capacity 3), 6 (3
    // grows to 6 at the fourth byte) and 26 (6 -> 9 -> 12 -> 15 -> 18 -> 21 -> 24 -> 28).
    const struct {
        const char* value;
        size_t length, capacity;
    } texts[] = {{"a", 2, 3}, {"bcd", 6, 6}, {"0123456789012345678", 26, 28}};
    int key = 0;
    for (const auto& t : texts) {
        // The three values differ because an identical text would be shared and leave the pool's
        // length unchanged.
        ConfigSet("S", ("t" + std::to_string(key++)).c_str(), t.value, true);
        EXPECT_EQ(ConfigStoreGet()->poolLength, t.length) << t.value;
        EXPECT_EQ(ConfigStoreGet()->poolCapacity, t.capacity) << t.value;
    }
}

TEST_F(ConfigStoreTest, FirstOfTwoLists) {
    ConfigSet("Loader", "gameExecutable", "b.q86", true);
    // The two lists are walked in step and end at the null pointer: first [K7Q] gameExecutablex86,
    // which is missing, then [Loader] gameExecutable, which is found.
    const char* sections[] = {"K7Q", "Loader", nullptr};
    const char* keys[] = {"gameExecutablex86", "gameExecutable", nullptr};
    char out[kConfigValueBufferSize];
    ASSERT_EQ(ConfigGetFirstString(sections, keys, out), 0);
    EXPECT_EQ(std::string(out), "b.q86");

    // The shorter list repeats its last element.
    ConfigSet("Loader", "third", "7", true);
    const char* one[] = {"Loader", nullptr};
    const char* three[] = {"first", "second", "third", nullptr};
    int32_t n = 0;
    // With one section against three keys, Loader is paired with first, second and third in turn,
    // and the third pair gives 7.
    ASSERT_EQ(ConfigGetFirstInt(one, three, &n), 0);
    EXPECT_EQ(n, 7);
    const char* none[] = {"nothing", nullptr};
    EXPECT_EQ(ConfigGetFirstInt(one, none, &n), 1);
}

// A stopped device answers 1 just as a missing setting does, but records nothing, so callers that
// run before the start or after the stop leave no stray error. The teardown then stops the device
// a second time, which must stay harmless.
TEST_F(ConfigStoreTest, DeviceOffAnswersOneWithoutError) {
    ConfigDeviceStop();
    char out[kConfigValueBufferSize];
    int32_t n;
    EXPECT_EQ(k7qConfigGetString("S", "k", out), 1);
    EXPECT_EQ(k7qConfigGetInt("S", "k", &n), 1);
    EXPECT_EQ(k7qConfigGetError(), 0);
    EXPECT_EQ(ConfigGetK7qIntOr("k", 3), 3);
}

TEST_F(ConfigStoreTest, CommandLineArgumentsBecomeSettings) {
    ConfigDeviceStop();
    char a0[] = "/bin/k7q_release", a1[] = "--level=2";
    char* argv[] = {a0, a1, nullptr};
    // The arguments have to be set before the device starts, because the start is what turns them
    // into settings; the fixture's own start ran without them.
    ConfigSetProcessArgs(2, argv);
    ConfigDeviceStart();
    char out[kConfigValueBufferSize];
    ASSERT_EQ(k7qConfigGetString("commandline", "argv[0]", out), 0);
    EXPECT_EQ(std::string(out), a0);
    ASSERT_EQ(k7qConfigGetString("CommandLine", "ARGV[1]", out), 0);
    EXPECT_EQ(std::string(out), a1);
}

// Configuration files from an in-memory folder.
std::map<std::string, std::string> g_files;
// An open file holds its own copy of the text, so changing the folder does not disturb a reader.
// The position never passes the end of the data.
struct MemFile {
    std::string data;
    size_t pos;
};
// Returns null for a name that is not in the map, which is how the loader learns that a file is
// missing. A handle that is returned belongs to the caller until it is passed to MemClose.
void* MemOpen(const char* name) {
    auto it = g_files.find(name);
    return it == g_files.end() ? nullptr : new MemFile{it->second, 0};
}
size_t MemRead(void* f, char* buffer, size_t size) {
    auto* m = static_cast<MemFile*>(f);
    // At the end of the data this gives 0, which marks the end of the file. The subtraction cannot
    // wrap, as the position is at most the size.
    size_t n = std::min(size, m->data.size() - m->pos);
    m->data.copy(buffer, n, m->pos);
    m->pos += n;
    return n;
}
// The cast back is needed for the string's destructor to run; deleting through a void pointer is
// undefined.
void MemClose(void* f) { delete static_cast<MemFile*>(f); }
const ConfigFiles kMemFiles{MemOpen, MemRead, MemClose};

TEST_F(ConfigStoreTest, LoadOrder) {
    g_files = {{"k7q.ekv", "[K7Q]\norder = k7q\nbase = 1\n"},
               {"app.ekv", "[K7Q]\norder = app\n"},
               {"game.ekv", "[K7Q]\norder = game\ngameOnly = 1\n"}};
    testing::internal::CaptureStderr();
    // Later sources replace earlier ones, so app.ekv's order wins over those of k7q.ekv and the
    // first text. With app.ekv present, game.ekv is not read at all, which is why gameOnly stays
    // at its default of 0.
    EXPECT_EQ(ConfigLoad("[K7Q]\npre = 1\norder = prepend\n", "[K7Q]\npost = 1\n", kMemFiles), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ConfigGetK7qIntOr("pre", 0), 1);
    EXPECT_EQ(ConfigGetK7qIntOr("base", 0), 1);
    EXPECT_EQ(ConfigGetK7qIntOr("post", 0), 1);
    EXPECT_EQ(ConfigGetK7qIntOr("gameOnly", 0), 0);
    char out[kConfigValueBufferSize];
    ASSERT_EQ(ConfigGetK7qString("order", out), 0);
    EXPECT_EQ(std::string(out), "app");
    size_t first = err.find("app.ekv and game.ekv both found on device.");
    EXPECT_NE(first, std::string::npos);
    // Searching on from just after the first hit proves that the notice is printed only once.
    EXPECT_EQ(err.find("app.ekv and game.ekv", first + 1), std::string::npos);

    ConfigDeviceStop();
    ConfigDeviceStart();
    g_files = {{"game.ekv", "[K7Q]\norder = game\n"}};
    testing::internal::CaptureStderr();
    // A missing k7q.ekv makes the result 1, yet loading goes on: the settings of game.ekv are
    // there afterwards.
    EXPECT_EQ(ConfigLoad(nullptr, nullptr, kMemFiles), 1);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not find k7q.ekv, either embedded or as an external file"), std::string::npos);
    ASSERT_EQ(ConfigGetK7qString("order", out), 0);
    EXPECT_EQ(std::string(out), "game");

    g_files.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConfigLoad(nullptr, nullptr, kMemFiles), 1);
    testing::internal::GetCapturedStderr();
}

// Only regular files count: a folder or a FIFO named k7q.ekv is reported like a missing
// file (a FIFO without a writer would otherwise block the start-up for good).
TEST_F(ConfigStoreTest, HostFilesOtherThanRegularFilesAreMissing) {
    namespace fs = std::filesystem;
    // The process number in the name keeps test runs at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("k7q_cfg_" + std::to_string(getpid()));
    fs::path before = fs::current_path();
    enum Kind { kRegular, kFolder, kFifo };
    for (Kind kind : {kRegular, kFolder, kFifo}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the load.
        if (kind == kRegular) std::ofstream("k7q.ekv") << "[K7Q]\nfromFile = 7\n";
        if (kind == kFolder) fs::create_directory("k7q.ekv");
        if (kind == kFifo) {
            ASSERT_EQ(mkfifo("k7q.ekv", 0600), 0);
        }
        // This file is present for every kind, to show that loading continues after k7q.ekv was
        // rejected.
        std::ofstream("game.ekv") << "[K7Q]\ngame = 1\n";
        // The regular file comes first and sets fromFile to 7, which would still be found in the
        // later passes without a restart.
        ConfigDeviceStop();
        ConfigDeviceStart();
        FileSystemInit();
        DriveSetRoot("ram://", folder.c_str());
        testing::internal::CaptureStderr();
        int result = ConfigLoad(nullptr, nullptr, ConfigHostFiles());
        std::string err = testing::internal::GetCapturedStderr();
        FileSystemTerminate();
        // The working folder is put back before the temporary one is removed, at the next pass or
        // after the loop.
        fs::current_path(before);
        EXPECT_EQ(result, kind == kRegular ? 0 : 1) << kind;
        EXPECT_EQ(err.find("could not find k7q.ekv") != std::string::npos, kind != kRegular) << kind;
        EXPECT_EQ(ConfigGetK7qIntOr("fromFile", 0), kind == kRegular ? 7 : 0) << kind;
        EXPECT_EQ(ConfigGetK7qIntOr("game", 0), 1) << kind;
    }
    fs::remove_all(folder);
}

// The files are found as the data folder's files are: below ram:// in the application's data
// folder (not the working folder's copy), whatever the case of their names.
TEST_F(ConfigStoreTest, HostFilesAreFoundThroughTheDrivesInTheDataFolder) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("k7q_cfg_drives_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "app");
    // This copy lies in the drive's root, which is also not the data folder, and must lose to the
    // one in app.
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\nfrom = working\n";
    std::ofstream(folder / "app" / "K7Q.EKV") << "[K7Q]\nfrom = app\n";
    std::ofstream(folder / "app" / "Game.Ekv") << "[K7Q]\ngame = 1\n";
    FileSystemInit();
    DriveSetRoot("ram://", folder.c_str());
    // The root and the subfolder have to be set before the load, as together they decide where the
    // names are looked up.
    ASSERT_EQ(FileSetDataSubfolder("app"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConfigLoad(nullptr, nullptr, ConfigHostFiles()), 0);
    testing::internal::GetCapturedStderr();
    FileSystemTerminate();
    char out[kConfigValueBufferSize];
    ASSERT_EQ(ConfigGetK7qString("from", out), 0);
    EXPECT_STREQ(out, "app");
    EXPECT_EQ(ConfigGetK7qIntOr("game", 0), 1);
    fs::remove_all(folder);
}

// 100 000 settings: every one found with its own value, a later line replacing an earlier
// one, and identical values stored once in the pool.
TEST_F(ConfigStoreTest, HundredThousandKeys) {
    constexpr int kKeys = 100000;
    std::string text = "[Big]\n";
    // Even keys share one value and odd keys get their own, giving 50000 duplicates and 50000
    // distinct texts.
    for (int i = 0; i < kKeys; ++i)
        text += "key" + std::to_string(i) + " = " + (i % 2 ? "value" + std::to_string(i) : "shared") + "\n";
    text += "key7 = replaced\n";
    ConfigParseText(text.data(), text.size(), "test");
    char out[kConfigValueBufferSize];
    for (int i = 0; i < kKeys; ++i) {
        std::string key = "KEY" + std::to_string(i);  // case does not matter
        // An assertion that ends the test is used here, since a broken lookup could otherwise
        // report up to 100000 failures.
        ASSERT_EQ(k7qConfigGetString("big", key.c_str(), out), 0) << key;
        std::string want = i == 7 ? "replaced" : i % 2 ? "value" + std::to_string(i) : "shared";
        ASSERT_EQ(out, want) << key;
    }
    EXPECT_EQ(k7qConfigGetString("Big", "key100000", out), 1);
    EXPECT_EQ(k7qConfigGetError(), K7Q_ERR_NOT_FOUND);
    // The odd values, "shared" and "replaced" once each, beside the screen-size texts.
    size_t distinct = 0;
    // The sum includes value7 although key7 was replaced, because the pool keeps the old text.
    // Each text counts one byte more for its terminator.
    for (int i = 1; i < kKeys; i += 2) distinct += ("value" + std::to_string(i)).size() + 1;
    distinct += sizeof("shared") + sizeof("replaced");
    EXPECT_GE(ConfigStoreGet()->poolLength, distinct);
    // The 64 spare bytes leave room for the screen-size texts but not for duplicates: storing
    // "shared" for each even key would add 49999 * 7 = 349993 bytes.
    EXPECT_LT(ConfigStoreGet()->poolLength, distinct + 64);
}

}  // namespace
