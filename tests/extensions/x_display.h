// An X server of a test's own (Xvfb on a display it picks itself) and the test's connection
// to it, which finds the text-entry box and types into it with XTest.
#pragma once

// gtest first: the X11 headers define None and Bool.
#include <gtest/gtest.h>

#include "tests/support/x_test_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace k8qtest {

using Clock = std::chrono::steady_clock;
inline constexpr auto kWait = std::chrono::seconds(10);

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

    // A window's name: the box's title, a control's text (a masked field names nothing).
    std::string Name(Window w) const {
        char* name = nullptr;
        std::string out;
        if (XFetchName(display_, w, &name) && name) out = name;
        if (name) XFree(name);
        return out;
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

}  // namespace k8qtest
