#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "api/k7q_hash.h"
#include "game/scene/pending/pending_queue.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/settings/user_path.h"
#include "tests/engine/core/crt/crt_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

class SettingsFile : public CrtTest {
protected:
    std::string Host(const char* name) const { return Ram() + "/" + name; }
    // The file parsed into a fresh object, as a restart reads it.
    CIniFile Reread(const char* name, const std::string& bytes) {
        Put(Host(name), bytes);
        CIniFile ini(std::string("ram://") + name);
        ini.readFile();
        return ini;
    }
};

// One input text with one lookup and the full text expected after writing back. The lookup passes
// "-" as its default, so "-" in value means the key was not found.
struct ParseCase {
    const char* what;
    const char* file;
    const char* section;
    const char* key;
    const char* value;  // "-": absent
    const char* written;
};

// Written text ends its lines in CRLF and puts an empty line after each section, whatever the
// input used. Comments come back with ';' even if they were read with '#', and move ahead of the
// keys of their section. A repeated header stays in the output as an empty section, because its
// keys have gone to the first one of that name.
const ParseCase kParseCases[] = {
    {"blanks around '=' stay in the name and the value", "[S]\nkey = value\n", "S", "key ", " value",
     "[S]\r\nkey = value\r\n\r\n"},
    {"a name without the blank reads the default", "[S]\nkey = value\n", "S", "key", "-", "[S]\r\nkey = value\r\n\r\n"},
    {"a header takes everything up to its last bracket", "[a]b]\nk=v\n", "a]b", "k", "v", "[a]b]\r\nk=v\r\n\r\n"},
    {"keys under a second header of a name go to the first", "[StandartDefaults]\na=1\n[StandartDefaults]\nb=2\n",
     "StandartDefaults", "b", "2", "[StandartDefaults]\r\na=1\r\nb=2\r\n\r\n[StandartDefaults]\r\n\r\n"},
    {"a comment comes back under its header", "[S]\nk=v\n;note\n", "S", "k", "v", "[S]\r\n;note\r\nk=v\r\n\r\n"},
    {"comments before any header lead the file", ";top\n#also\n[S]\n", "S", "k", "-", ";top\r\n;also\r\n\r\n[S]\r\n\r\n"},
    {"crlf lines read like lf lines", "[S]\r\nk=v\r\n", "S", "k", "v", "[S]\r\nk=v\r\n\r\n"},
    {"a key before any header makes the unnamed section", "k=v\n[S]\n", "", "k", "v", "[]\r\nk=v\r\n\r\n[S]\r\n\r\n"},
    {"the first marker decides: a comment", "[S]\nk;=v\n", "S", "k;", "-", "[S]\r\n;=v\r\n\r\n"},
    {"the first marker decides: a key", "[S]\nx=[y]\n", "S", "x", "[y]", "[S]\r\nx=[y]\r\n\r\n"},
    {"lines without a marker or a closing bracket are ignored", "[S]\nplain\n[T\nk=v\n", "S", "k", "v",
     "[S]\r\nk=v\r\n\r\n"},
    {"names compare case-folded and are written as read", "[stANDARDdefaults]\nKey=1\n", "StandardDefaults", "KEY",
     "1", "[stANDARDdefaults]\r\nKey=1\r\n\r\n"},
    {"a tab-led line is skipped, the rest read", "[S]\n\tbad=1\nk=v\n", "S", "k", "v", "[S]\r\nk=v\r\n\r\n"},
    {"a line led by a byte above 0x7F is skipped", "[S]\n\xC3\xA9t\xC3\xA9=1\nk=v\n", "S", "k", "v",
     "[S]\r\nk=v\r\n\r\n"},
    {"a leading byte-order mark is no part of the first line", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v",
     "[S]\r\nk=v\r\n\r\n"},
    {"a seen-scene line splits at its second '='", "[StandartDefaults]\nsceneID=12=12\n", "StandartDefaults",
     "sceneID=12", "12", "[StandartDefaults]\r\nsceneID=12=12\r\n\r\n"},
    {"a space leads a printable line", "[S]\n k=v\n", "S", " k", "v", "[S]\r\n k=v\r\n\r\n"},
};

TEST_F(SettingsFile, ParsesAndWritesBack) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.what);
        CIniFile ini = Reread("settings.ini", c.file);
        EXPECT_EQ(ini.getValue(c.section, c.key, "-"), c.value);
        // Writes over the file that was just parsed, so the comparison below sees what the object
        // produced and not the input.
        ASSERT_TRUE(ini.writeFile());
        EXPECT_EQ(Get(Host("settings.ini")), c.written);
    }
}

// As with atoi, leading digits count and the rest is dropped: "12abc" gives 12, and "yes" gives 0
// and so reads as false. An absent key reads as 0 or false too.
TEST_F(SettingsFile, NumbersAndSwitchesReadThroughAtoi) {
    CIniFile ini = Reread("n.ini", "[StandartDefaults]\ntwo=2\nword=yes\nlead=12abc\nneg=-7\nempty=\n");
    EXPECT_TRUE(ini.getBool("two"));
    EXPECT_FALSE(ini.getBool("word"));
    EXPECT_FALSE(ini.getBool("absent"));
    EXPECT_EQ(ini.getInt("lead"), 12);
    EXPECT_EQ(ini.getInt("neg"), -7);
    EXPECT_EQ(ini.getInt("absent"), 0);
    EXPECT_TRUE(ini.hasValue("word"));
    // A key with nothing after '=' counts as having no value, just like a key that is not there.
    EXPECT_FALSE(ini.hasValue("empty"));
    EXPECT_FALSE(ini.hasValue("absent"));
    EXPECT_EQ(ini.getValueInt("Other", "k", 42), 42);
}

TEST_F(SettingsFile, AMissingFileStartsEmptyAndTheFirstSetterWritesIt) {
    CIniFile ini("ram://Sub/none.ini");
    EXPECT_FALSE(ini.readFile());
    EXPECT_FALSE(ini.getBool("adventureMusic"));
    ini.setInt("currentScreen", 5);  // the folder is missing: silent, kept in memory
    EXPECT_EQ(ini.getInt("currentScreen"), 5);
    CIniFile here("ram://fresh.ini");
    EXPECT_FALSE(here.readFile());
    // No writeFile call follows: the setter itself puts the file on disk, creating the section and
    // the key on the way.
    here.setBool("seasonMusic", true);
    EXPECT_EQ(Get(Host("fresh.ini")), "[StandartDefaults]\r\nseasonMusic=1\r\n\r\n");
    // Switches and numbers share one textual form, so the int setter replaces the 1 that setBool
    // stored and adds no second line.
    here.setInt("seasonMusic", 0);
    EXPECT_EQ(Get(Host("fresh.ini")), "[StandartDefaults]\r\nseasonMusic=0\r\n\r\n");
}

// Every key of a large file is found; a name given again (in any case, or under a second
// header of the section) changes the first one's value. A setter that stores what is there
// already writes nothing.
TEST_F(SettingsFile, ManyKeysReadBackAndAnUnchangedSetterWritesNothing) {
    std::string file = "[StandartDefaults]\n";
    for (int i = 0; i < 20000; ++i) file += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    // Three cases of a repeated name: KEY5 changes key5 in the same section, key5 under [Other] is
    // a value of its own, and the lower-case header leads back to the first section, where key6
    // changes.
    file += "KEY5=later\n[Other]\nkey5=elsewhere\n[standartdefaults]\nkey6=later\n";
    file += "key48654=apart\n";  // hashed as key7638 is, and another name
    CIniFile ini = Reread("many.ini", file);
    for (int i : {0, 7638, 9999, 19999}) EXPECT_EQ(ini.getInt("key" + std::to_string(i)), i);
    EXPECT_EQ(ini.getValue(CIniFile::kGameSection, "key48654", "-"), "apart");
    EXPECT_EQ(ini.getValue(CIniFile::kGameSection, "key5", "-"), "later");
    EXPECT_EQ(ini.getValue(CIniFile::kGameSection, "key6", "-"), "later");
    EXPECT_EQ(ini.getValue("other", "KEY5", "-"), "elsewhere");
    // Keys are numbered in the order they first appear. The repeated names changed existing
    // entries instead of adding new ones, so key19999 is still at 19999.
    EXPECT_EQ(ini.findKey(0, "Key19999"), 19999);

    // With the file gone, a write shows by the file coming back. key7 already holds 7 and key1
    // holds 1, the form setBool gives to true, so neither setter may write.
    std::filesystem::remove(Host("many.ini"));
    ini.setInt("key7", 7);
    ini.setBool("key1", true);
    EXPECT_FALSE(std::filesystem::exists(Host("many.ini"))) << "nothing changed";
    // A real change writes the file again. The bytes are then parsed under another name to show
    // that the new value reached the disk.
    ini.setInt("key7", 8);
    EXPECT_EQ(CIniFile(Reread("copy.ini", Get(Host("many.ini")))).getInt("key7"), 8);
}

TEST_F(SettingsFile, GeneralOperationsRefuseWhatIsMissingWithoutCreate) {
    CIniFile ini("ram://g.ini");
    EXPECT_FALSE(ini.setValue("S", "k", "v", false));
    EXPECT_EQ(ini.findSection("S"), -1);
    EXPECT_TRUE(ini.setValue("S", "k", "v", true));
    EXPECT_FALSE(ini.setValue("S", "other", "v", false));
    EXPECT_TRUE(ini.setValue("s", "K", "w", false)) << "an existing key changes in place";
    EXPECT_EQ(ini.getValue("S", "k", "-"), "w");
    // A section index past the end is answered with -1, as an unknown key is.
    EXPECT_EQ(ini.findKey(7, "k"), -1);
    // addSection appends without looking for the name, so a second [S] appears at index 1.
    // setValue, in contrast, found the existing section even as "s".
    EXPECT_EQ(ini.addSection("S"), 1) << "a second section of the name";
    EXPECT_FALSE(ini.addSectionComment(2, "x"));
    EXPECT_FALSE(ini.addSectionComment("Missing", "x"));
    EXPECT_TRUE(ini.addSectionComment(1, "second"));
    ini.addHeaderComment("top");
    EXPECT_EQ(ini.text(), ";top\r\n\r\n[S]\r\nk=w\r\n\r\n[S]\r\n;second\r\n\r\n");
}

// Kills a child that rewrites the file without pause: the file is then the last whole text.
TEST_F(SettingsFile, AKilledWriterLeavesTheOldOrTheNewFileNeverATornOne) {
    // Gives the child and the checking parent the same 300 keys in the same order, so the parent
    // can rebuild the exact text from the counter alone.
    auto fill = [](CIniFile& ini) {
        for (int i = 0; i < 300; ++i) ini.setValue(CIniFile::kGameSection, "key" + std::to_string(i), "a value", true);
    };
    // The delays spread the kill over different moments of the writing; 0 strikes right after the
    // first file is reported.
    for (int delayUs : {0, 300, 1000, 2500, 6000}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child stays in this block until it is killed or leaves by _exit. It must not return
        // into the test runner, and _exit skips the exit handlers and stream buffers copied from
        // the parent.
        if (child == 0) {
            ::close(ready[0]);
            CIniFile ini("ram://torn.ini");
            fill(ini);
            for (int n = 1;; ++n) {
                ini.setInt("counter", n);
                // The byte is sent after the first setInt has returned, so the parent does not
                // kill before one complete file exists.
                if (n == 1 && ::write(ready[1], "w", 1) != 1) ::_exit(1);
            }
        }
        ::close(ready[1]);
        // The child's first whole file is in; a dead child ends the wait too. A loaded disk may
        // take seconds for the file's sync, so there is no bound but the test's own.
        pollfd p{ready[0], POLLIN, 0};
        char mark = 0;
        // If the child dies before sending its byte, read returns 0, because the parent has closed
        // its own write end and the pipe reports its end. started is then false.
        const bool started = ::poll(&p, 1, -1) == 1 && ::read(ready[0], &mark, 1) == 1;
        if (started) ::usleep(useconds_t(delayUs));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
        // Asserted after the child has been killed and reaped, so a failure here leaves no process
        // behind.
        ASSERT_TRUE(started);
        CIniFile back("ram://torn.ini");
        ASSERT_TRUE(back.readFile()) << delayUs;
        // The counter tells which write the file comes from. Text rebuilt with the same number
        // must match byte for byte; a cut or mixed file would differ.
        const int n = back.getInt("counter");
        ASSERT_GE(n, 1);
        CIniFile whole("ram://unused.ini");
        fill(whole);
        whole.setValueInt(CIniFile::kGameSection, "counter", n);
        EXPECT_EQ(Get(Host("torn.ini")), whole.text()) << delayUs;
    }
}

// The device-information extension's folder query, as the registry hands its table out.
std::string g_appData;
// Answers the length with the closing zero counted: "/home/player/.local/share" has 25 characters
// and gives 26. An empty folder gives 0, which stands for no answer.
int32_t AppDataAnswer(char* buffer, int32_t length) {
    if (g_appData.empty()) return 0;
    std::strncpy(buffer, g_appData.c_str(), size_t(length));
    return int32_t(g_appData.size() + 1);
}
// Hands out a table for one extension hash and returns 1 for others. The table is zeroed first, so
// slots other than the folder query in slot 10 are null.
int DeviceInfoOnly(uint32_t hash, void* target, uint32_t size) {
    if (hash != k7q::Djb2Folded("k8qDeviceInfo")) return 1;
    auto** slots = static_cast<void**>(target);
    std::memset(slots, 0, size);
    slots[10] = reinterpret_cast<void*>(&AppDataAnswer);
    return 0;
}

TEST_F(SettingsFile, UserPathIsTheAppDataFolderOnTheRawDriveOrElseRam) {
    EXPECT_EQ(getUserPath(), "ram://") << "no extension";
    g_api[kApi_k7qExtGetHash].function = reinterpret_cast<void (*)()>(&DeviceInfoOnly);
    // The stubs are reset after the lookup function is replaced, so that the calls below go
    // through the new one and not through the earlier finding of no extension.
    ExtStubsReset();
    g_appData = "C:\\Users\\player\\AppData\\Roaming";
    // Backslashes turn into slashes and the game's own folder is appended. A path that starts with
    // a slash keeps it, hence the three slashes further down.
    EXPECT_EQ(getUserPath(), "raw://C:/Users/player/AppData/Roaming/WyMR/");
    g_appData = "/home/player/.local/share";
    EXPECT_EQ(getUserPath(), "raw:///home/player/.local/share/WyMR/");
    g_appData.clear();
    EXPECT_EQ(getUserPath(), "ram://") << "the extension answers no folder";
    ExtStubsReset();
}

TEST_F(SettingsFile, SeenScenesOutliveARestart) {
    InstallSeenSceneFlags();
    const int32_t scene = 431;
    // The shared instance may hold this scene from earlier use, so the flag is stored as 0, which
    // reads as unseen.
    CIniFile::instance().setValueInt(CIniFile::kGameSection, sceneSeenKey(scene), 0);  // unseen in this run
    EXPECT_FALSE(SceneSeenEver(scene));
    MarkSceneSeenEver(scene);
    EXPECT_TRUE(SceneSeenEver(scene));
    EXPECT_TRUE(isSceneSeen(scene));
    // The key itself contains '='. With the number as its value the line reads "sceneID=431=431",
    // which is why the parser splits such lines at the second '='.
    EXPECT_EQ(sceneSeenKey(scene), "sceneID=431");
    // 70000 - 65536 = 4464.
    EXPECT_EQ(sceneSeenKey(70000), "sceneID=4464") << "a 16-bit number";
    // A new object over the same path knows nothing but what is on disk, as after a restart.
    CIniFile restarted(CIniFile::instance().path());
    ASSERT_TRUE(restarted.readFile());
    EXPECT_EQ(restarted.getInt("sceneID=431"), scene);
    EXPECT_EQ(restarted.getInt("sceneID=432"), 0);
    // The store is detached before clearing, so the clearing works on the flags in memory and the
    // shared settings stay out of it.
    SetSeenSceneStore(nullptr);
    ClearScenesSeenEver();
    EXPECT_FALSE(SceneSeenEver(scene)) << "in memory again";
}

}  // namespace
}  // namespace zu::test
