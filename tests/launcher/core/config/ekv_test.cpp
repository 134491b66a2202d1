/*
 * Parses short configuration texts and reads the stored settings back, so each case ties one form
 * of line, reference or device condition to the value it leaves or fails to leave. Every test
 * starts with a fresh thread record, a fixed display size and a started configuration device. The
 * table tests also restart the device between cases, because settings stay stored from one parse
 * to the next. A setting that was not stored reads back as the text "<missing>".
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "launcher/app/device_wiring.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/graphics/display_metrics.h"

using namespace k7q;

namespace {

class Ekv : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        // An area of 801 x 601 = 481401 matches no rounded screen size, so the raw and the rounded
        // area settings cannot be mistaken for each other.
        PrimaryDisplaySizeOverride(801, 601);
        DeviceWiringInstall();  // gives the parser the graphics' display
        ConfigDeviceStart();
    }
    void TearDown() override {
        ConfigDeviceStop();
        PrimaryDisplaySizeOverride(0, 0);
        ThreadRecordRelease();
    }
    static void Load(const std::string& text) { ConfigParseText(text.data(), text.size(), "test"); }
    // The return code decides, not the buffer, so a setting stored as an empty text stays distinct
    // from one that is absent.
    static std::string Get(const char* section, const char* key) {
        char value[kConfigValueBufferSize];
        return k7qConfigGetString(section, key, value) == 0 ? value : "<missing>";
    }
};

TEST_F(Ekv, SettingLines) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"[S]\nk = v", "k", "v"},
        {"[S]\n  k   =   spaced value   ", "k", "spaced value"},
        {"[S]\nk = \"quoted # and // kept\"", "k", "quoted # and // kept"},
        {"[S]\nk = cut # comment", "k", "cut"},
        {"[S]\nk = cut // comment", "k", "cut"},
        {"[S]\nk = ram://shaders", "k", "ram://shaders"},
        {"[S]\nk = ram://shaders // comment", "k", "ram://shaders"},
        {"[S]\nk = \"no closing quote", "k", "no closing quote"},
        {"[S]\nk = \"\"", "k", ""},
        {"[S]\nk = a\\tb\\nc\\x", "k", "a\tb\nc\\x"},
        {"[S]\nk\t= tabbed key", "k", "tabbed key"},
        {"k = before any section", "k", "<missing>"},
        {"[S]\n# k = comment", "k", "<missing>"},
        {"[S]\n// k = comment", "k", "<missing>"},
        {"[S]\nno equals sign here", "no", "<missing>"},
        {"[]\nk = bad header", "k", "<missing>"},
        {"[S]\n[]\nk = dropped after a bad header", "k", "<missing>"},
        {"[S]\nk = 1\r\nj = 2\r\n", "k", "1"},
    };
    for (const auto& c : cases) {
        // Without the restart, the k of an earlier case would still be found by the cases that
        // expect it to be missing.
        ConfigDeviceStop();
        ConfigDeviceStart();
        Load(c.text);
        EXPECT_EQ(Get("S", c.key), c.value) << c.text;
    }
}

TEST_F(Ekv, SectionAndKeyAreCaseFoldedAndLaterLinesWin) {
    Load("[K7Q]\nSysStackSize = 1\n[k7q]\nsysstacksize = 2\n");
    EXPECT_EQ(Get("K7Q", "SYSSTACKSIZE"), "2");
    // The hash covers section and key as one text.
    Load("[AB]\nC = joined\n");
    // "AB" + "C" and "A" + "BC" both join to ABC, so either pair finds the same setting.
    EXPECT_EQ(Get("A", "BC"), "joined");
}

TEST_F(Ekv, References) {
    // 0x80000 is 524288, so twice is 524288 * 2 + 4096 = 1052672 and lead is 10 + 524288 * 2 =
    // 1048586. A reference without arithmetic stays as plain text, and text left over after the
    // sum drops the line.
    Load("[K7Q]\nSysStackSize = 0x80000\n"
         "[T]\n"
         "twice = [K7Q] SysStackSize * 2 + 4096\n"
         "scaled = [K7Q] SysStackSize * 3\n"
         "plus = [K7Q] SysStackSize + 1\n"
         "lead = 10 + [K7Q] SysStackSize * 2\n"
         "leadOnly = 10 + [K7Q] SysStackSize\n"
         "plain = [K7Q] SysStackSize\n"
         "trailing = [K7Q] SysStackSize + 1 junk\n"
         "missing = [K7Q] Nothing + 1\n"
         "self = [T] self + 1\n");
    EXPECT_EQ(Get("T", "twice"), "1052672");
    EXPECT_EQ(Get("T", "scaled"), "1572864");
    EXPECT_EQ(Get("T", "plus"), "524289");
    EXPECT_EQ(Get("T", "lead"), "1048586");
    EXPECT_EQ(Get("T", "leadOnly"), "524298");
    EXPECT_EQ(Get("T", "plain"), "[K7Q] SysStackSize");
    EXPECT_EQ(Get("T", "trailing"), "<missing>");
    EXPECT_EQ(Get("T", "missing"), "<missing>");
    // A reference to itself resolves once against what is stored: nothing, so it is dropped.
    EXPECT_EQ(Get("T", "self"), "<missing>");
    // The second line reads the 1 already stored and replaces it with 1 + 1.
    Load("[T]\nself = 1\nself = [T] self + 1\n");
    EXPECT_EQ(Get("T", "self"), "2");

    // A line that is not stored (in an excluded block, or before any section) still reads its
    // reference first, and a missing one records its error.
    for (const char* text : {"[T]\n{ARCH = NONE}\nhidden = [K7Q] Nothing + 1\n", "early = [K7Q] Nothing + 1\n"}) {
        // Reading the error also clears it. The lookups above, and the one at the end of each
        // pass, leave the same code behind, which would otherwise satisfy the check.
        k7qConfigGetError();
        Load(text);
        EXPECT_EQ(k7qConfigGetError(), K7Q_ERR_NOT_FOUND) << text;
        EXPECT_EQ(Get("T", "hidden"), "<missing>");
    }
}

// The longest key kept has 127 characters and the longest value 887; one more drops the whole
// line, and quotes do not raise the limit. The v1 line is 5 + 887 = 892 bytes, well under the 1023
// at which a line is split, so only the value limit is at work.
TEST_F(Ekv, LengthLimits) {
    std::string key127(127, 'k'), key128(128, 'k'), key200(200, 'k');
    std::string value887(887, 'v'), value888(888, 'v');
    Load("[S]\n" + key127 + " = a\n" + key128 + " = b\n" + key200 + " = c\n"
         "v1 = " + value887 + "\nv2 = " + value888 + "\nv3 = \"" + value888 + "\"\n");
    EXPECT_EQ(Get("S", key127.c_str()), "a");
    EXPECT_EQ(Get("S", key128.c_str()), "<missing>");
    EXPECT_EQ(Get("S", key200.c_str()), "<missing>");
    EXPECT_EQ(Get("S", "v1"), value887);
    EXPECT_EQ(Get("S", "v2"), "<missing>");
    EXPECT_EQ(Get("S", "v3"), "<missing>");
}

// The first piece ends just before "b", so the second is read as a line of its own and the comment
// begun in the first does not swallow it.
TEST_F(Ekv, OverlongLineIsReadAsTwoLines) {
    std::string first = "a = 1 #" + std::string(1016, '-');  // exactly 1023 bytes
    std::string second = "b = 2 #" + std::string(470, '-');
    ASSERT_EQ((first + second).size(), 1500u);
    Load("[S]\n" + first + second + "\nc = 3\n");
    EXPECT_EQ(Get("S", "a"), "1");
    EXPECT_EQ(Get("S", "b"), "2");
    EXPECT_EQ(Get("S", "c"), "3");
}

// The version cases fit a system version of 10.0, and the ID cases a device number of 2: inside 1
// - 3, outside 3 - 9. A version part that is negative or above 65535 fails the condition whatever
// the operator, so "< 65536.0" is false although 10 is smaller. An unreadable list item ends the
// list, which is why the 2 after x does not match. Unknown names exclude the block.
TEST_F(Ekv, DeviceConditions) {
    struct Case {
        const char* condition;
        bool included;
    } cases[] = {
        {"{ARCH = X86}", true},
        {"{ARCH = X86 }", false},
        {"{arch = x86}", true},
        {"{ARCH = ARM}", false},
        {"{ARCH = ANY}", true},
        {"{OS = WINDOWS}", true},
        {"{OS = LINUX}", false},
        {"{OS = WINDOWS >= 6.1}", true},
        {"{OS = WINDOWS == 10.0}", true},
        {"{OS = WINDOWS < 6.1}", false},
        {"{OS = LINUX >= 1.0}", false},
        {"{OS = WINDOWS <= 65535.65535}", true},
        {"{OS = WINDOWS >= 1.2147483647}", false},
        {"{OS = WINDOWS < 65536.0}", false},
        {"{OS = WINDOWS > -1.0}", false},
        {"{OS = WINDOWS < 99999999999.0}", false},
        {"{ID = WINDOWS 1 - 3}", true},
        {"{ID = WINDOWS 3 - 9}", false},
        {"{ID = WINDOWS 5, \"windows desktop\"}", true},
        {"{ID = WINDOWS 5, 2}", true},
        {"{ID = WINDOWS 5, 7}", false},
        {"{ID = WINDOWS 5, x, 2}", false},
        {"{CLASS = PHONE}", false},
        {"{RUNTIME = X}", false},
        {"{SCREENSIZE = SVGA}", true},
        {"{DISPAREAQ = VGA}", false},
        {"{COLOUR = RED}", false},
        {"{garbage}", false},
    };
    for (const auto& c : cases) {
        ConfigDeviceStop();
        ConfigDeviceStart();
        // The "{ }" line ends the block, so the last setting must be stored whether or not the
        // condition held.
        Load(std::string("[S]\n") + c.condition + "\nin = yes\n{ }\nafter = yes\n");
        EXPECT_EQ(Get("S", "in") == "yes", c.included) << c.condition;
        EXPECT_EQ(Get("S", "after"), "yes") << c.condition;
    }
}

// Words compare without regard to case or quotes. A missing setting, a word in an ordering
// comparison and an unknown operator all give false, so "<>" excludes the block even though Fast
// differs from x.
TEST_F(Ekv, ComparisonConditions) {
    struct Case {
        const char* setup;
        const char* condition;
        bool included;
    } cases[] = {
        {"DevVolNumSteps = 8", "{[K7Q] DevVolNumSteps >= 8}", true},
        {"DevVolNumSteps = 9", "{[K7Q] DevVolNumSteps > 8}", true},
        {"DevVolNumSteps = 7", "{[K7Q] DevVolNumSteps >= 8}", false},
        {"", "{[K7Q] DevVolNumSteps >= 8}", false},
        {"DevVolNumSteps = lots", "{[K7Q] DevVolNumSteps < 8}", false},
        {"Mode = Fast", "{[K7Q] Mode == fast}", true},
        {"Mode = Fast", "{[K7Q] Mode == \"FAST\"}", true},
        {"Mode = Fast", "{[K7Q] Mode != slow}", true},
        {"Mode = Fast", "{[K7Q] Mode != FAST}", false},
        {"Mode = Fast", "{[K7Q] Mode <> x}", false},
    };
    for (const auto& c : cases) {
        ConfigDeviceStop();
        ConfigDeviceStart();
        Load(std::string("[K7Q]\n") + c.setup + "\n[S]\n" + c.condition + "\nin = yes\n");
        EXPECT_EQ(Get("S", "in") == "yes", c.included) << c.setup << " " << c.condition;
    }
    // Looking the compared setting up records no error.
    k7qConfigGetError();
    Load("[S]\n{[K7Q] Nowhere >= 8}\n");
    // This differs from a reference inside a value, where a missing setting records
    // K7Q_ERR_NOT_FOUND.
    EXPECT_EQ(k7qConfigGetError(), 0);
}

TEST_F(Ekv, BlocksDoNotNestOrCarryIntoTheNextSource) {
    // The second condition replaces the excluded block instead of nesting in it, so b is stored.
    Load("[S]\n{ARCH = ARM}\na = 1\n{OS = WINDOWS}\nb = 2\n");
    EXPECT_EQ(Get("S", "a"), "<missing>");
    EXPECT_EQ(Get("S", "b"), "2");
    // This source ends inside an excluded block; the next one must start with neither that block
    // nor the section.
    Load("[S]\n{ARCH = ARM}\n");
    Load("c = no section carried\n[S]\nd = include carried over? no\n");
    EXPECT_EQ(Get("S", "c"), "<missing>");
    EXPECT_EQ(Get("S", "d"), "include carried over? no");
}

TEST_F(Ekv, ScreenSizeSettingsAreStored) {
    Load("");
    EXPECT_EQ(Get("K7Q", "SCREENSIZE"), "614400");  // 960 x 640
    EXPECT_EQ(Get("K7Q", "DispAreaQ"), "614400");
    // This pair holds the unrounded area, 801 x 601.
    EXPECT_EQ(Get("K7Q", "SCREENSIZE_NQ"), "481401");
    EXPECT_EQ(Get("K7Q", "DispArea"), "481401");
}

}  // namespace
