/*
 * Tests the keyboard device from window messages and direct key events through to what a game can
 * read. An event posts its notice at once, for the next yield to deliver, while the polled state
 * takes in a press or release only at k7qKeyboardUpdate; typed characters have a queue of their
 * own. Abstract keys, codes such as 200, follow the real keys mapped to them by settings or
 * defaults. A test that needs other settings calls Start again, since the device takes them up
 * when it starts. Delivered empties the record, so a comparison covers only what came since the
 * last one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "launcher/media/input/key_codes.h"
#include "tests/launcher/media/input/input_fixture.h"

namespace k7q::test {
namespace {

using Keyboard = InputTest;

std::string DisplayName(int32_t key, int32_t terminate = 1) {
    char buffer[16];
    // The x filling makes a missing terminator show up as trailing characters, and the zero in the
    // last byte keeps the string conversion inside the buffer.
    std::memset(buffer, 'x', sizeof(buffer));
    buffer[15] = '\0';
    if (k7qKeyboardGetDisplayName(buffer, key, terminate) != 0) return "<none>";
    return buffer;
}

// Code 0 means no such key. Single letters match in either case, but CLR does not match clr.
// Numbered names accept one leading zero, so F01 is F1 while F001 is nothing. Codes need not run
// on: F10 is 58 and F11 is 97.
TEST(KeyCodes, NamesParseAsTheSettingsSpellThem) {
    struct Case {
        const char* name;
        int32_t code;
    } cases[] = {
        {"Esc", 1}, {"Backspace", 3}, {"Enter", 4}, {"Space", 8}, {"Down", 12}, {"0", 13}, {"9", 22},
        {"a", 23}, {"A", 23}, {"z", 48}, {"F1", 49}, {"F01", 49}, {"F9", 57}, {"F10", 58}, {"F11", 97},
        {"F12", 98}, {"F13", 0}, {"F0", 0}, {"F001", 0}, {"Fn", 84}, {"NumPad0", 59}, {"NumPad09", 68},
        {"NumPad10", 0}, {"NumPadPlus", 69}, {"NumPadEnter", 71}, {"Button1", 89}, {"Button08", 96},
        {"Button9", 0}, {"Hash", 76}, {"CLR", 79}, {"clr", 0}, {"End", 87}, {"Minus", 113}, {"At", 125},
        {"Alt", 99}, {"RCtrl", 0}, {"", 0}, {"Spacebar", 0}, {"$", 0}, {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyNameParse(c.name), c.code) << (c.name ? c.name : "null");
}

// Code 71, the Enter of the numeric pad, has a value beyond the one-byte virtual keys, because the
// window system reports both Enter keys as 13. Codes 72 and 200 have no virtual key and hold 0.
TEST(KeyCodes, VirtualKeysOfTheTable) {
    struct Case {
        int32_t code;
        uint32_t virtualKey;
    } cases[] = {{1, 27}, {4, 13}, {5, 160}, {13, 48}, {48, 90}, {58, 121}, {59, 96}, {71, 0xffff},
                 {72, 0}, {76, 222}, {98, 123}, {102, 161}, {107, 220}, {132, 145}, {200, 0}};
    for (const Case& c : cases) EXPECT_EQ(KeyCodeRowOf(c.code).virtualKey, c.virtualKey) << c.code;
}

// A code without a name, or outside the table like 219, still succeeds and gives ###. An abstract
// key shows the name of its mapped key: 200 is digit 5 by default.
TEST_F(Keyboard, DisplayNames) {
    struct Case {
        int32_t key;
        const char* name;
    } cases[] = {
        {209, "LSK"}, {210, "RSK"}, {200, "5"}, {59, "NP0"}, {90, "BT2"}, {107, "\\"}, {129, "###"},
        {0, "###"}, {7, "###"}, {-5, "###"}, {219, "###"}, {1000, "###"}, {23, "A"}, {57, "F9"},
        {58, "F10"}, {98, "F12"}, {131, "PrintScreen"}, {213, "L \\"}, {115, "NumPad ."},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayName(c.key), c.name) << c.key;
}

TEST_F(Keyboard, DisplayNameTerminatorOnlyWhenAskedOrForTheFixedNames) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(k7qKeyboardGetDisplayName(buffer, 23, 0), 0);
    // The length is given because the buffer holds no terminator here; only the A was written.
    EXPECT_EQ(std::string(buffer, 3), "Axx");
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(k7qKeyboardGetDisplayName(buffer, 100, 0), 0);
    EXPECT_STREQ(buffer, "RCtrl");
}

TEST_F(Keyboard, AbstractKeyWithoutAKeyHasNoName) {
    // An unknown key name leaves game key A with no key at all; the default does not step in.
    Start({{"KeyAbsGameA", "NoSuchKey"}});
    char buffer[16] = "untouched";
    EXPECT_EQ(k7qKeyboardGetDisplayName(buffer, 200, 1), 1);
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(Keyboard, PressAndReleaseInOneFrameReadSix) {
    KeyboardKeyEvent(23, true);
    KeyboardKeyEvent(23, false);
    EXPECT_EQ(k7qKeyboardGetState(23), 0) << "nothing latched before the update";
    k7qKeyboardUpdate();
    // The state is a sum of bits: 1 for down, 2 for pressed and 4 for released since the previous
    // update. A tap within one frame gives 2 + 4 = 6; a key that stays down gives 1 + 2 = 3, then
    // 1.
    EXPECT_EQ(k7qKeyboardGetState(23), 6);
    k7qKeyboardUpdate();
    EXPECT_EQ(k7qKeyboardGetState(23), 0);
    KeyboardKeyEvent(23, true);
    k7qKeyboardUpdate();
    EXPECT_EQ(k7qKeyboardGetState(23), 3);
    k7qKeyboardUpdate();
    EXPECT_EQ(k7qKeyboardGetState(23), 1);
    EXPECT_EQ(Delivered(), (std::vector<Notice>{Key(23, 1), Key(23, 0), Key(23, 1)}));
}

TEST_F(Keyboard, TheKeyPollActsOnAnExitRequest) {
    // A game waiting on keys hears of an exit request from another thread at its next poll.
    k7qDeviceRegister(26, reinterpret_cast<const void*>(RecordNotice<K7Q_DEVICE_DEVICE, 26, 0>), nullptr);
    std::thread([] { DeviceExitRequest(0); }).join();
    // This yields once and must bring nothing, so the notice that follows comes from the key poll
    // and not from the yield.
    EXPECT_EQ(Delivered(), std::vector<Notice>{});
    k7qKeyboardUpdate();
    EXPECT_EQ(Delivered(), (std::vector<Notice>{{K7Q_DEVICE_DEVICE, 26, {}}}));
    k7qKeyboardUpdate();
    EXPECT_EQ(Delivered(), std::vector<Notice>{});
}

TEST_F(Keyboard, RepeatedPressPostsOneEvent) {
    KeyDown('A');
    KeyDown('A', 1 | 1 << 30);  // the window system's repeat
    KeyUp('A');
    KeyUp('A');
    EXPECT_EQ(Delivered(), (std::vector<Notice>{Key(23, 1), Key(23, 0)}));
}

TEST_F(Keyboard, VirtualKeysOutsideTheTableMakeNoEvent) {
    // The table holds left and right Shift, 160 and 161, and not the shared code 16. 0x70 + 12 is
    // 124, F13, one past the last function key it knows.
    for (uint32_t vk : {16u, 17u, 18u, 91u, 0x70u + 12, 0x10000u}) EXPECT_FALSE(KeyboardVirtualKeyEvent(vk, true)) << vk;
    EXPECT_TRUE(KeyboardVirtualKeyEvent(0, true)) << "virtual key 0 maps to code 0, which is no key";
    EXPECT_TRUE(KeyboardVirtualKeyEvent(kVirtualKeyPadEnter, true));
    // Without this release the next press of the same key would count as a repeat and post
    // nothing.
    KeyboardVirtualKeyEvent(kVirtualKeyPadEnter, false);
    KeyDown(13, 1 | 1 << 24);  // Enter of the numeric pad: extended
    KeyDown(13);
    EXPECT_EQ(Delivered(), (std::vector<Notice>{Key(71, 1), Key(71, 0), Key(71, 1), Key(4, 1)}));
}

// The volume keys make no key event: each press, repeats included, is the device's volume
// step, which the game sees first as device callback 17 (up) or 18 (down).
TEST_F(Keyboard, VolumeKeysStepTheVolumesInsteadOfPostingKeys) {
    // The log is static because only lambdas without captures convert to the plain function
    // pointers registered below; clearing it keeps a repeated run apart from the last.
    static std::vector<std::pair<int, int>> steps;
    steps.clear();
    auto up = [](void* data, void*) -> int32_t {
        steps.emplace_back(17, static_cast<unsigned char*>(data)[0]);
        return 0;
    };
    auto down = [](void* data, void*) -> int32_t {
        steps.emplace_back(18, static_cast<unsigned char*>(data)[0]);
        return 0;
    };
    k7qDeviceRegister(17, reinterpret_cast<const void*>(+up), nullptr);
    k7qDeviceRegister(18, reinterpret_cast<const void*>(+down), nullptr);
    KeyDown(kVirtualKeyVolumeUp, 1 | 1 << 24);
    KeyDown(kVirtualKeyVolumeUp, 1 | 1 << 24 | 1 << 30);
    KeyUp(kVirtualKeyVolumeUp, 1 | 1 << 24);
    KeyDown(kVirtualKeyVolumeDown, 1 | 1 << 24);
    KeyUp(kVirtualKeyVolumeDown, 1 | 1 << 24);
    EXPECT_EQ(Delivered(), std::vector<Notice>{});
    // Two up presses, the repeat included, and one down press make three steps; the releases make
    // none.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{17, 1}, {17, 1}, {18, 0}}));
    k7qDeviceRegister(17, nullptr, nullptr);
    k7qDeviceRegister(18, nullptr, nullptr);
}

TEST_F(Keyboard, KeysOutsideTheTableAreParameterErrors) {
    for (int32_t key : {219, -1}) {
        // The 0 is also what a key that is up returns, so only the error tells the two apart.
        EXPECT_EQ(k7qKeyboardGetState(key), 0);
        EXPECT_EQ(Detail(k7qKeyboardGetErrorString()), "unknown key: " + std::to_string(key));
        EXPECT_EQ(k7qKeyboardGetError(), K7Q_ERR_PARAM);
    }
    KeyboardKeyEvent(219, true);
    KeyboardKeyEvent(0, true);
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(Keyboard, AbstractKeyFollowsEveryMappedKey) {
    Start({{"KeyAbsGameA", "Space"}, {"KeyAbsGameA2", "Enter"}});
    KeyDown(13);
    EXPECT_EQ(Delivered(), (std::vector<Notice>{Key(4, 1), Key(200, 1)}));
    k7qKeyboardUpdate();
    EXPECT_EQ(k7qKeyboardGetState(200), 3);
    KeyUp(13);
    KeyDown(32);
    k7qKeyboardUpdate();
    // The abstract key gathers the bits of both its keys: 4 from Enter's release, 1 + 2 from the
    // press of Space.
    EXPECT_EQ(k7qKeyboardGetState(200), 4 | 3) << "Enter released and Space pressed in one frame";
    EXPECT_EQ(k7qKeyboardGetState(18), 0) << "digit 5 is no longer game key A";
    // Space is code 8; the abstract key 200 is down as well, but the real key is the one returned.
    EXPECT_EQ(k7qKeyboardAnyKey(), 8);
}

TEST_F(Keyboard, DefaultAbstractKeys) {
    KeyDown('5');
    KeyDown(38);  // Up
    // A key's own notice comes before that of the abstract key it stands for: 18 then 200, 10 then
    // 204.
    EXPECT_EQ(Delivered(), (std::vector<Notice>{Key(18, 1), Key(200, 1), Key(10, 1), Key(204, 1)}));
    EXPECT_EQ(k7qDeviceGetInt(17), 1) << "the back soft key is LSK";
    EXPECT_EQ(k7qDeviceGetInt(18), 0);
}

TEST_F(Keyboard, MappingsBeyondSixteenAreDropped) {
    // Game key A and its six extras come first; with the nine defaults after them the sixteen
    // pairs are full, and KeyAbsBSK, the last, finds none.
    Start({{"KeyAbsGameA2", "A"}, {"KeyAbsGameA3", "B"}, {"KeyAbsGameA4", "C"}, {"KeyAbsGameA5", "D"},
           {"KeyAbsGameA6", "E"}, {"KeyAbsGameA7", "F"}});
    KeyDown('F');
    KeyboardKeyEvent(72, true);  // RSK, game key B's default
    KeyboardKeyEvent(73, true);  // LSK
    // F, the last of the extras, still reaches 200 and LSK still reaches 209. RSK posts only its
    // own notice, because the pair leading to 210 was dropped.
    EXPECT_EQ(Delivered(), (std::vector<Notice>{Key(28, 1), Key(200, 1), Key(72, 1), Key(73, 1), Key(209, 1)}));
    char name[16];
    EXPECT_EQ(k7qKeyboardGetDisplayName(name, 210, 1), 1);
    // The failed name lookup reports itself by its return value alone and records no error.
    EXPECT_EQ(k7qKeyboardGetError(), 0);
}

TEST_F(Keyboard, CharacterQueueKeepsTheNewestSixteen) {
    Send(kMsgChar, 'a', 1);
    EXPECT_EQ(k7qKeyboardGetChar(), 0xffff) << "character input starts off";
    EXPECT_EQ(k7qKeyboardSetInt(4, 2), 1);
    EXPECT_EQ(Detail(k7qKeyboardGetErrorString()), "Keyboard character input can only be set to on (1) or off (0)");
    EXPECT_EQ(k7qKeyboardGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qKeyboardGetInt(4), 0);
    ASSERT_EQ(k7qKeyboardSetInt(4, 1), 0);
    for (uint16_t c = 1; c <= 16; ++c) Send(kMsgChar, c, 1);
    Send(kMsgChar, 17, 0);  // a repeat count of 0 types nothing
    Send(kMsgChar, 17, 1);
    // 0xffff is what an empty queue returns, so it is not accepted as a character.
    KeyboardCharEvent(0xffff);
    // Characters 1 to 16 fill the queue and 17 pushes out 1, which leaves 2 to 17. The notices
    // lose nothing, hence 17 of them below.
    for (uint16_t c = 2; c <= 17; ++c) EXPECT_EQ(k7qKeyboardGetChar(), c);
    EXPECT_EQ(k7qKeyboardGetChar(), 0xffff);
    std::vector<Notice> notices = Delivered();
    ASSERT_EQ(notices.size(), 17u);
    EXPECT_EQ(notices.front(), Char(1));
    EXPECT_EQ(notices.back(), Char(17));
}

TEST_F(Keyboard, CharacterInputFromTheSetting) {
    Start({{"KeyCharDisable", "0"}});
    EXPECT_EQ(k7qKeyboardGetInt(4), 1);
    // The low word of lParam is the repeat count, so one message types the character twice.
    Send(kMsgChar, 0x20ac, 2);
    EXPECT_EQ(k7qKeyboardGetChar(), 0x20ac);
    EXPECT_EQ(k7qKeyboardGetChar(), 0x20ac);
    EXPECT_EQ(Delivered(), (std::vector<Notice>{Char(0x20ac), Char(0x20ac)}));
}

TEST_F(Keyboard, FocusResetReleasesHeldKeys) {
    // Virtual key 16 is either Shift; the scan code 0x2A in bits 16 to 23 marks the left one, code
    // 5.
    KeyDown(16, 0x2A << 16 | 1);  // left Shift, held over an update
    k7qKeyboardUpdate();
    KeyDown('Q');  // pressed in this frame
    k7qKeyboardSetInt(4, 1);
    KeyboardCharEvent('q');
    Delivered();
    Send(kMsgKillFocus);
    // Both keys are released, even Q, whose press no update has taken in yet. The state and the
    // character queue are emptied at once too.
    EXPECT_EQ(Delivered(), (std::vector<Notice>{Key(5, 0), Key(39, 0)}));
    EXPECT_EQ(k7qKeyboardGetState(5), 0);
    EXPECT_EQ(k7qKeyboardGetChar(), 0xffff);
    // The press of Q must not surface at this later update.
    k7qKeyboardUpdate();
    EXPECT_EQ(k7qKeyboardGetState(39), 0);
}

TEST_F(Keyboard, ClearStatePostsNothing) {
    KeyDown('Q');
    k7qKeyboardUpdate();
    Delivered();
    k7qKeyboardClearState();
    EXPECT_EQ(k7qKeyboardGetState(39), 0);
    EXPECT_TRUE(Delivered().empty());
    KeyUp('Q');
    EXPECT_TRUE(Delivered().empty()) << "a key that is not down is not released";
}

TEST_F(Keyboard, Properties) {
    Start({{"KeyHasKeypad", "0"}, {"KeyHasDirnKeys", "7"}});
    struct Case {
        int32_t property, value;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {6, 0}};
    for (const Case& c : cases) EXPECT_EQ(k7qKeyboardGetInt(c.property), c.value) << c.property;
    EXPECT_EQ(k7qKeyboardGetError(), 0);
    // 42 reads back as 1, so this property keeps a yes or no; property 4 is stricter and refuses
    // 2.
    EXPECT_EQ(k7qKeyboardSetInt(6, 42), 0);
    EXPECT_EQ(k7qKeyboardGetInt(6), 1);
    for (int32_t property : {5, 7, -1}) {
        // The answer is -1 because 0 is a proper property value.
        EXPECT_EQ(k7qKeyboardGetInt(property), -1);
        EXPECT_EQ(k7qKeyboardGetError(), K7Q_ERR_PARAM);
        EXPECT_EQ(k7qKeyboardSetInt(property, 0), 1);
        EXPECT_EQ(k7qKeyboardGetError(), K7Q_ERR_PARAM);
    }
}

TEST_F(Keyboard, DisabledDeviceDropsEventsAndAnswersUnavailable) {
    SubsystemsStop(kSubsystemKeyboard);
    KeyDown('A');
    Send(kMsgChar, 'a', 1);
    EXPECT_FALSE(KeyboardVirtualKeyEvent('A', true));
    EXPECT_EQ(k7qKeyboardUpdate(), 1);
    EXPECT_EQ(k7qKeyboardGetState(23), 0);
    EXPECT_EQ(k7qKeyboardGetError(), K7Q_ERR_UNAVAIL);
    EXPECT_EQ(k7qKeyboardAnyKey(), 0);
    EXPECT_EQ(k7qKeyboardGetError(), K7Q_ERR_UNAVAIL);
    // A disabled device answers 0 here, not the -1 of an unknown property.
    EXPECT_EQ(k7qKeyboardGetInt(0), 0);
    EXPECT_EQ(k7qKeyboardGetError(), K7Q_ERR_UNAVAIL);
    EXPECT_EQ(k7qKeyboardSetInt(6, 1), 0) << "setting is not subject to the enabled check";
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(Keyboard, DisableSettingKeepsTheDeviceOff) {
    SubsystemsStop(kInputDeviceMask);
    // Set by hand and not through Start, which asserts that both devices come up.
    ConfigSet("k7q", "DisableKeyboard", "1", true);
    SubsystemsStart(kInputDeviceMask);
    EXPECT_FALSE(SubsystemIsEnabled(kSubsystemKeyboard));
    EXPECT_TRUE(SubsystemIsEnabled(kSubsystemPointer));
    EXPECT_FALSE(KeyboardVirtualKeyEvent('A', true));
}

TEST_F(Keyboard, SecondStartWithoutStopFails) {
    // The fixture has already started the device, so this is the second start.
    EXPECT_EQ(KeyboardStart(), 1);
    EXPECT_EQ(k7qDeviceGetInt(17), 1) << "corners already set stay";
}

}  // namespace
}  // namespace k7q::test
