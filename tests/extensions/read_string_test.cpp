// gtest first: the X11 headers define None and Bool.
#include "tests/extensions/launcher_fixture.h"

#include "tests/support/x_test_client.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "launcher/core/device/device_api.h"


namespace k8qtest {
namespace {

using Show = int32_t (*)(const char*, const char*, uint32_t, const void*, void*);
using GetError = int32_t (*)();

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(10);

// An X server of the test's own on a display that it picks itself.
class Xvfb {
public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        char number[16] = {};
        size_t used = 0;
        const auto deadline = Clock::now() + kWait;
        while (used < sizeof(number) - 1 && Clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            ssize_t n = read(fds[0], number + used, 1);
            if (n <= 0 || number[used] == '\n') break;
            ++used;
        }
        close(fds[0]);
        if (used == 0) return false;
        name_ = ":" + std::string(number, used);
        return true;
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const char* name() const { return name_.c_str(); }

private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Answer {
    std::string text;
    void* user = nullptr;
    int count = 0;
};
Answer g_answer;
int g_user = 0;

int32_t OnText(void* data, void* user) {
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
        const auto deadline = Clock::now() + kWait;
        while (g_answer.count == 0 && Clock::now() < deadline) k7q::k7qDeviceYield(20);
        return g_answer.count > 0;
    }
    Show show_ = nullptr;
    GetError error_ = nullptr;
};

TEST_F(TextEntry, WithoutADisplayTheRequestFailsAtOnceAndCanBeMadeAgain) {
    ScopedEnv display("DISPLAY", nullptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(show_("Name", "", 0, reinterpret_cast<const void*>(&OnText), nullptr), 1);
        EXPECT_EQ(error_(), 14) << "attempt " << attempt;
    }
    EXPECT_EQ(error_(), 0);
    EXPECT_EQ(show_("Name", nullptr, 0, reinterpret_cast<const void*>(&OnText), nullptr), 1);
    EXPECT_EQ(error_(), 1);
    EXPECT_EQ(error_(), 0);
    EXPECT_EQ(show_(nullptr, "", 0, reinterpret_cast<const void*>(&OnText), nullptr), 1);
    EXPECT_EQ(show_("Name", "", 0, nullptr, nullptr), 1);
    EXPECT_EQ(error_(), 1);
    EXPECT_EQ(Slot<int32_t (*)()>("k8qReadString", 4, 0)(), 0);
    EXPECT_FALSE(Slot<bool (*)()>("k8qReadString", 4, 3)());
}

// The test's own connection to the server, with the box found on it.
class Screen {
public:
    explicit Screen(const char* name) : display_(XOpenDisplay(name)) {}
    ~Screen() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    Window FindBox() const { return k7q::testing::FindWindowOfClass(display_, "k8qReadStringInputBox", 3); }

    std::vector<Window> Children(Window w) const { return k7q::testing::ChildWindows(display_, w); }

    // x, y, width, height relative to the parent.
    std::array<int, 4> Geometry(Window w) const {
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display_, w, &root, &x, &y, &width, &height, &border, &depth);
        return {x, y, static_cast<int>(width), static_cast<int>(height)};
    }

    bool AwaitFocus(Window w) const { return k7q::testing::AwaitFocus(display_, w); }
    void Key(KeySym sym) const { k7q::testing::TypeKey(display_, sym); }

    void Click(int x, int y) const {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XSync(display_, False);
    }

private:
    Display* display_;
};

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
    const std::vector<Window> parts = screen.Children(box);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(screen.Geometry(parts[0]), (std::array<int, 4>{5, 5, 470, 24}));
    EXPECT_EQ(screen.Geometry(parts[1]), (std::array<int, 4>{5, 29, 460, 24}));
    EXPECT_EQ(screen.Geometry(parts[2]), (std::array<int, 4>{202, 90, 75, 24}));
    const Window edit = parts[1], button = parts[2];

    // One box waits for its answer: a second request is refused.
    EXPECT_EQ(show_("Again", "", 0, reinterpret_cast<const void*>(&OnText), nullptr), 1);
    EXPECT_EQ(error_(), 3);

    ASSERT_TRUE(screen.AwaitFocus(edit));
    screen.Key(XK_c);
    screen.Key(XK_Tab);
    EXPECT_TRUE(screen.AwaitFocus(button));
    screen.Key(XK_d);  // swallowed by the button
    screen.Key(XK_Tab);
    EXPECT_TRUE(screen.AwaitFocus(edit));
    screen.Key(XK_eacute);
    screen.Key(XK_BackSpace);
    screen.Key(XK_eacute);
    screen.Key(XK_Return);
    ASSERT_TRUE(AwaitAnswer());
    EXPECT_EQ(g_answer.text, "abc\xC3\xA9");  // no tab, no line break
    EXPECT_EQ(g_answer.user, &g_user);
    EXPECT_EQ(screen.Children(DefaultRootWindow(screen.display())).size(), 0u) << "the box is gone";

    // The answer ended the registration: a new box can be asked for; masked, answered by a click.
    g_answer = Answer{};
    ASSERT_EQ(show_("Secret", "", 1, reinterpret_cast<const void*>(&OnText), nullptr), 0);
    const Window secret = screen.FindBox();
    ASSERT_NE(secret, 0u);
    ASSERT_TRUE(screen.AwaitFocus(screen.Children(secret)[1]));
    screen.Key(XK_x);
    screen.Click(720 + 202 + 30, 465 + 90 + 12);
    ASSERT_TRUE(AwaitAnswer());
    EXPECT_EQ(g_answer.text, "x");
    EXPECT_EQ(g_answer.count, 1);
}

}  // namespace
}  // namespace k8qtest
