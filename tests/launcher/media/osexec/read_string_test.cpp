// gtest first: Xlib's macros (None, Bool) would break its names.
#include "tests/launcher/media/support/builtin_fixture.h"
#include "tests/launcher/graphics/support/xvfb.h"
#include "tests/support/x_test_client.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace k7q::test {
namespace {

using Clock = std::chrono::steady_clock;
using Ask = const char* (*)(const char*, uint32_t);
using Prompt = const char* (*)(const char*, const char*, uint32_t);

// The player: a second X client that finds the dialog, reads what it shows and types.
class Player {
public:
    // XOpenDisplay gives null when the server can't be reached; WithPlayer checks for that before
    // it uses the player.
    explicit Player(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~Player() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    // The dialog and its controls (OK, Cancel, plain field, hint line, masked field).
    bool Find() {
        dialog = k7q::testing::FindWindowOfClass(display_, "k7qOSReadString", 5);
        controls = k7q::testing::ChildWindows(display_, dialog);
        return dialog != 0;
    }
    std::string Title() { return Name(dialog); }
    // XFetchName allocates the string, so it has to go back through XFree. A window without a name
    // gives an empty string.
    std::string Name(Window w) {
        char* name = nullptr;
        std::string out;
        if (XFetchName(display_, w, &name) && name) out = name;
        if (name) XFree(name);
        return out;
    }
    // IsViewable demands that the parents are mapped too, so a control of a hidden dialog doesn't
    // count as shown. The zeroed structure reads as unmapped if the query fails.
    bool Shown(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        return a.map_state == IsViewable;
    }
    bool AwaitFocus(Window w) { return k7q::testing::AwaitFocus(display_, w); }
    void Type(std::initializer_list<KeySym> keys) {
        for (KeySym k : keys) k7q::testing::TypeKey(display_, k);
    }
    // Sends the message a window manager sends when the user closes a window. XSync then waits
    // until the server has handled it, so it is not left in the client's buffer.
    void CloseWindow() {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = dialog;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        XSendEvent(display_, dialog, False, NoEventMask, &e);
        XSync(display_, False);
    }

    Window dialog = 0;
    std::vector<Window> controls;

private:
    Display* display_;
};

class ReadString : public BuiltinExtensionTest {
protected:
    void SetUp() override {
        // Xlib asks for this call before any other when several threads use it, and here the
        // dialog and the player run on two threads.
        XInitThreads();
        if (const char* d = std::getenv("DISPLAY")) oldDisplay_ = d, hadDisplay_ = true;
        BuiltinExtensionTest::SetUp();
        // The table has two functions, each present twice: slots 2 and 3 repeat slots 0 and 1.
        const std::vector<void*> t = Table("k7qOSReadString", 4);
        ASSERT_EQ(t.size(), 4u);
        ask_ = Slot<Ask>(t, 0);
        prompt_ = Slot<Prompt>(t, 1);
        EXPECT_EQ(t[2], t[0]);
        EXPECT_EQ(t[3], t[1]);
    }
    void TearDown() override {
        // The extension is taken down while the X server is still running, and DISPLAY is restored
        // after both.
        BuiltinExtensionTest::TearDown();
        xvfb_.Stop();
        if (hadDisplay_) setenv("DISPLAY", oldDisplay_.c_str(), 1);
        else unsetenv("DISPLAY");
    }
    void StartX() {
        if (!xvfb_.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
        setenv("DISPLAY", xvfb_.Name().c_str(), 1);
    }
    // Runs the call while the player acts on the dialog from a thread of its own.
    const char* WithPlayer(const std::function<const char*()>& call, const std::function<void(Player&)>& act) {
        std::thread player([&] {
            Player p(xvfb_.Name());
            if (!p.display()) return;
            if (!p.Find()) {
                ADD_FAILURE() << "no dialog";
                return;  // the call would wait for ever: nothing here can end it
            }
            act(p);
            // A failed step may have left the dialog up: close it so that the call returns.
            if (::testing::Test::HasFailure()) p.CloseWindow();
        });
        const char* result = call();
        player.join();
        return result;
    }

    k7q::testing::Xvfb xvfb_;
    Ask ask_ = nullptr;
    Prompt prompt_ = nullptr;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};

TEST_F(ReadString, TypedTextComesBackInTheOneResultBuffer) {
    StartX();
    const char* first = WithPlayer([&] { return ask_("Your name", 0); }, [](Player& p) {
        EXPECT_EQ(p.Title(), "Your name");
        EXPECT_TRUE(p.Shown(p.controls[2]));
        EXPECT_FALSE(p.Shown(p.controls[4]));
        EXPECT_EQ(p.Name(p.controls[0]), "OK");
        EXPECT_EQ(p.Name(p.controls[1]), "Cancel");
        ASSERT_TRUE(p.AwaitFocus(p.controls[2]));
        // Tab goes round OK, Cancel and the field; each move is waited for before typing on.
        p.Type({XK_a, XK_b, XK_Tab});
        ASSERT_TRUE(p.AwaitFocus(p.controls[0]));
        // The c is typed while OK has the focus, so it must not turn up in the result.
        p.Type({XK_c, XK_Tab});
        ASSERT_TRUE(p.AwaitFocus(p.controls[1]));
        p.Type({XK_Tab});
        ASSERT_TRUE(p.AwaitFocus(p.controls[2]));
        // The accented letter takes two bytes in UTF-8. BackSpace has to remove both, or a stray
        // 0xC3 would stay in front of the second one.
        p.Type({XK_eacute, XK_BackSpace, XK_eacute, XK_Return});
    });
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "ab\xC3\xA9");  // what Tab moved to (a button) took no text

    // The y lands behind the default x, so the result is "xy". Flag 4 asks for the URL hint but
    // does not check the text: "xy" is accepted.
    const char* second = WithPlayer([&] { return prompt_("Again", "x", 4); }, [](Player& p) {
        EXPECT_EQ(p.Name(p.controls[2]), "x");
        ASSERT_TRUE(p.AwaitFocus(p.controls[2]));
        p.Type({XK_y, XK_KP_Enter});
    });
    // Both calls answer the same address, so the second has overwritten the first text; a caller
    // that wants to keep a result must copy it before asking again.
    EXPECT_EQ(second, first);
    EXPECT_STREQ(second, "xy");
}

TEST_F(ReadString, MaskedFieldStartsEmptyWithTheDefaultHidden) {
    StartX();
    // With flag 1 the default goes into the plain field, which stays hidden, and the visible
    // masked field starts empty. The answer is therefore "pw" and not "dfltpw".
    const char* text = WithPlayer([&] { return prompt_("Secret", "dflt", 1); }, [](Player& p) {
        EXPECT_FALSE(p.Shown(p.controls[2]));
        EXPECT_EQ(p.Name(p.controls[2]), "dflt");
        EXPECT_TRUE(p.Shown(p.controls[4]));
        ASSERT_TRUE(p.AwaitFocus(p.controls[4]));
        p.Type({XK_p, XK_w});
        EXPECT_EQ(p.Name(p.controls[4]), "");  // a masked field names nothing
        p.Type({XK_Return});
    });
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "pw");
}

TEST_F(ReadString, HintLineByFlagsAndCancelling) {
    StartX();
    struct Case {
        uint32_t flags;
        const char* hint;
    };
    // Flag 2 asks for the Email hint and flag 4 for the URL hint; with both set, as in 6, Email
    // wins.
    const Case cases[] = {
        {0, ""},
        {2, "Please enter a valid Email address."},
        {4, "Please enter a valid URL."},
        {6, "Please enter a valid Email address."},
    };
    for (const Case& c : cases) {
        const char* text = WithPlayer([&] { return ask_("Hint", c.flags); }, [&](Player& p) {
            EXPECT_EQ(p.Name(p.controls[3]), c.hint) << c.flags;
            ASSERT_TRUE(p.AwaitFocus(p.controls[2]));
            // A letter is typed before Escape to show that cancelling answers null even when the
            // field holds text.
            p.Type({XK_q, XK_Escape});
        });
        EXPECT_EQ(text, nullptr) << c.flags;
    }
    const char* closed = WithPlayer([&] { return ask_("Close", 0); }, [](Player& p) { p.CloseWindow(); });
    EXPECT_EQ(closed, nullptr);
}

TEST_F(ReadString, LongTextIsCutAtAWholeCharacter) {
    StartX();
    std::string longText;
    // 1023 letters of two bytes make 2046 bytes. The answer keeps 1022 of them, 511 whole letters;
    // one byte more would be half of the next letter.
    for (int i = 0; i < 1023; ++i) longText += "\xC3\xA9";
    const char* text = WithPlayer([&] { return prompt_("Long", longText.c_str(), 0); }, [](Player& p) {
        ASSERT_TRUE(p.AwaitFocus(p.controls[2]));
        p.Type({XK_Return});
    });
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 1022u);
    EXPECT_EQ(std::string(text), longText.substr(0, 1022));
}

TEST_F(ReadString, WithoutADisplayNothingIsAsked) {
    // No player is needed here, since without a display the calls have to come back by themselves.
    unsetenv("DISPLAY");
    EXPECT_EQ(ask_("Name", 0), nullptr);
    EXPECT_EQ(prompt_("Name", "x", 1), nullptr);
}

}  // namespace
}  // namespace k7q::test
