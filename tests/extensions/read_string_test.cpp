// gtest first: the X11 headers define None and Bool.
#include "tests/extensions/launcher_fixture.h"

#include "tests/extensions/x_display.h"

#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "launcher/core/device/device_api.h"

namespace k8qtest {
namespace {

using Show = int32_t (*)(const char*, const char*, uint32_t, const void*, void*);
using GetError = int32_t (*)();

struct Answer {
    std::string text;
    void* user = nullptr;
    int count = 0;
};
// Written by OnText. It has to be reset before each new box, or AwaitAnswer would return at once
// on the old count.
Answer g_answer;
int g_user = 0;

int32_t OnText(void* data, void* user) {
    // Reads at most 512 bytes, so a text that fills that length without a terminator is not read
    // past its end.
    g_answer.text.assign(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), 512));
    g_answer.user = user;
    ++g_answer.count;
    return 0;
}

class TextEntry : public LauncherWithExtensions {
protected:
    void SetUp() override {
        LauncherWithExtensions::SetUp();
        g_answer = Answer{};
        show_ = Slot<Show>("k8qReadString", 4, 2);
        error_ = Slot<GetError>("k8qReadString", 4, 1);
        ASSERT_NE(show_, nullptr);
        ASSERT_NE(error_, nullptr);
    }
    // Yields until the answer has come or the wait is over.
    bool AwaitAnswer() {
        // The count decides, not the text, since an empty text is an answer too.
        const auto deadline = Clock::now() + kWait;
        while (g_answer.count == 0 && Clock::now() < deadline) k7q::k7qDeviceYield(20);
        return g_answer.count > 0;
    }
    Show show_ = nullptr;
    GetError error_ = nullptr;
};

TEST_F(TextEntry, WithoutADisplayTheRequestFailsAtOnceAndCanBeMadeAgain) {
    ScopedEnv display("DISPLAY", nullptr);
    // Two rounds with the same result show that a failed request leaves no box pending: the second
    // would otherwise get error 3, as a request made while a box is open does.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(show_("Name", "", 0, reinterpret_cast<const void*>(&OnText), nullptr), 1);
        EXPECT_EQ(error_(), 14) << "attempt " << attempt;
    }
    // Reading the error clears it: the loop's last read took the 14, so this one gives 0.
    EXPECT_EQ(error_(), 0);
    // An empty text got as far as opening the box and failed with 14; a null text is refused as an
    // argument, with error 1.
    EXPECT_EQ(show_("Name", nullptr, 0, reinterpret_cast<const void*>(&OnText), nullptr), 1);
    EXPECT_EQ(error_(), 1);
    EXPECT_EQ(error_(), 0);
    EXPECT_EQ(show_(nullptr, "", 0, reinterpret_cast<const void*>(&OnText), nullptr), 1);
    EXPECT_EQ(show_("Name", "", 0, nullptr, nullptr), 1);
    // A single read after two refusals, the null title and the null callback.
    EXPECT_EQ(error_(), 1);
    EXPECT_EQ(Slot<int32_t (*)()>("k8qReadString", 4, 0)(), 0);
    EXPECT_FALSE(Slot<bool (*)()>("k8qReadString", 4, 3)());
}

TEST_F(TextEntry, KeysTypedInTheBoxReachTheCallbackAsUtf8) {
    Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "no Xvfb";
    ScopedEnv display("DISPLAY", server.name());
    Screen screen(server.name());
    ASSERT_NE(screen.display(), nullptr);

    ASSERT_EQ(show_("Name", "ab", 0, reinterpret_cast<const void*>(&OnText), &g_user), 0);
    const Window box = screen.FindBox();
    ASSERT_NE(box, 0u);
    // A quarter of the 1920 × 1080 desktop, centred.
    EXPECT_EQ(screen.Geometry(box), (std::array<int, 4>{720, 465, 480, 150}));
    // The parts come as label, edit field, button, and their positions are relative to the box.
    const std::vector<Window> parts = screen.Children(box);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(screen.Geometry(parts[0]), (std::array<int, 4>{5, 5, 470, 24}));
    EXPECT_EQ(screen.Geometry(parts[1]), (std::array<int, 4>{5, 29, 460, 24}));
    // Centred in the 480 wide box: (480 − 75) / 2 = 202.5, cut to 202.
    EXPECT_EQ(screen.Geometry(parts[2]), (std::array<int, 4>{202, 90, 75, 24}));
    const Window edit = parts[1], button = parts[2];
    EXPECT_EQ(screen.Name(box), "Name");
    EXPECT_EQ(screen.Name(parts[0]), "Enter something");
    EXPECT_EQ(screen.Name(edit), "ab") << "flags 0 show the text";
    EXPECT_EQ(screen.Name(button), "Ok");

    // One box waits for its answer: a second request is refused.
    EXPECT_EQ(show_("Again", "", 0, reinterpret_cast<const void*>(&OnText), nullptr), 1);
    // The refusal has its own error and leaves the first box open, which the keys below go on to
    // answer.
    EXPECT_EQ(error_(), 3);

    ASSERT_TRUE(screen.AwaitFocus(edit));
    screen.Key(XK_c);
    // Tab moves the focus and adds nothing to the text. Each move is awaited before the next key,
    // which would otherwise go to the part that had the focus before.
    screen.Key(XK_Tab);
    EXPECT_TRUE(screen.AwaitFocus(button));
    screen.Key(XK_d);  // swallowed by the button
    screen.Key(XK_Tab);
    EXPECT_TRUE(screen.AwaitFocus(edit));
    screen.Key(XK_eacute);
    // Deletes a whole character: é is the two bytes C3 A9 in UTF-8, and removing just one would
    // leave a stray C3 in the answer.
    screen.Key(XK_BackSpace);
    screen.Key(XK_eacute);
    screen.Key(XK_Return);
    ASSERT_TRUE(AwaitAnswer());
    EXPECT_EQ(g_answer.text, "abc\xC3\xA9");  // no tab, no line break
    EXPECT_EQ(g_answer.user, &g_user);
    // No other window is expected under the root of the test's own server, so a count of zero
    // shows that the box was closed.
    EXPECT_EQ(screen.Children(DefaultRootWindow(screen.display())).size(), 0u) << "the box is gone";

    // The answer ended the registration: a new box can be asked for; masked, answered by a click.
    g_answer = Answer{};
    ASSERT_EQ(show_("Secret", "s", 1, reinterpret_cast<const void*>(&OnText), nullptr), 0);
    const Window secret = screen.FindBox();
    ASSERT_NE(secret, 0u);
    // The starting text is only hidden: the answer below still begins with its "s".
    EXPECT_EQ(screen.Name(screen.Children(secret)[1]), "") << "flags 1 hide the text";
    ASSERT_TRUE(screen.AwaitFocus(screen.Children(secret)[1]));
    screen.Key(XK_x);
    // Desktop coordinates: box, button and an offset inside it add up to (952, 567), within the
    // button's 922 to 997 across and 555 to 579 down.
    screen.Click(720 + 202 + 30, 465 + 90 + 12);
    ASSERT_TRUE(AwaitAnswer());
    EXPECT_EQ(g_answer.text, "sx");
    // The click must bring one call, not one for the press and another for the release.
    EXPECT_EQ(g_answer.count, 1);
}

}  // namespace
}  // namespace k8qtest
