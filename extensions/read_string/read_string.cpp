// The text-entry extension: a small input box with a prompt, an edit field and an "Ok"
// button (the launcher's shared text-entry dialog). The box is made on the launcher's OS
// thread; its events are served by a thread of this module; the text reaches the game's
// callback, as UTF-8, when the game's thread next yields.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "common/dialog/text_entry_dialog.h"
#include "common/text/latin1_text.h"
#include "extensions/common/ext_module.h"

namespace k8q {
namespace {

const int32_t kId = ExtId("k8qReadString");
constexpr char kClassName[] = "k8qReadStringInputBox";
constexpr size_t kAnswerBytes = 512;
constexpr int32_t kEditId = 1001;
constexpr int32_t kOkCommand = 1002;
constexpr int32_t kBoxHeight = 150;
constexpr int32_t kButtonWidth = 75;

enum ErrorCode : int32_t { kErrorArguments = 1, kErrorCallback = 3, kErrorWindow = 14 };

// One box at a time, used under g_lock only; the event thread waits outside it.
std::mutex g_lock;
k7q::host::TextEntryDialog g_box;
int g_wake[2] = {-1, -1};
std::thread g_events;
std::atomic<bool> g_stop{false};
const char* g_className = nullptr;  // the class description, set while registered

int32_t Reserved() { return 0; }
int32_t GetError() { return api::k7qEdkErrorGet(kId); }
bool Spare() { return false; }

void Fail(int32_t code) { api::k7qEdkErrorSet(kId, code, 1); }

// The field's text through the 8-bit code page (at most 511 characters) to UTF-8, into a
// zeroed buffer of kAnswerBytes cut at the last whole character that fits with its NUL.
void ToUtf8(const std::string& field, char* out) {
    const std::string utf8 = k7q::host::Utf8FromLatin1(k7q::host::Latin1FromUtf8(field).substr(0, kAnswerBytes - 1));
    size_t used = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 1;
        while (i + length < utf8.size() && (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80) ++length;
        if (used + length > kAnswerBytes - 1) break;
        std::memcpy(out + used, utf8.data() + i, length);
        used += length;
        i += length;
    }
}

// The Ok command: the text is handed to the game and the box goes.
void Answer() {
    char answer[kAnswerBytes] = {};
    ToUtf8(g_box.Text(kEditId), answer);
    g_box.Close();
    api::k7qEdkCallbacksEnqueue(kId, 0, answer, kAnswerBytes, 0, 1, nullptr, nullptr);
}

void EventLoop(int connection, int wake) {
    while (!g_stop) {
        pollfd fds[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, 200) < 0) continue;
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_box.IsOpen()) return;
        if (g_box.Pump(0) == kOkCommand) {
            Answer();
            return;
        }
    }
}

void StopEvents() {
    g_stop = true;
    if (g_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t n = write(g_wake[1], &b, 1);
    }
    if (g_events.joinable()) g_events.join();
    for (int& fd : g_wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    g_stop = false;
}

// Opens the box: a quarter of the desktop wide, centred; false when no window can be made.
bool Create(const char* title, const char* text, bool masked) {
    if (!g_box.Connect()) return false;
    int32_t W = 0, H = 0;
    g_box.ScreenSize(&W, &H);
    const int32_t width = static_cast<int32_t>(W * 0.25);
    using Kind = k7q::host::DialogControlKind;
    k7q::host::TextEntryLayout layout;
    layout.title = title;
    layout.className = g_className ? g_className : kClassName;
    layout.instanceName = "k8qReadString";
    layout.x = W / 2 - width / 2;
    layout.y = H / 2 - kBoxHeight / 2;
    layout.width = width;
    layout.height = kBoxHeight;
    layout.controls = {
        {Kind::kLabel, 0, 5, 5, width - 10, 24, "Enter something"},
        {Kind::kEdit, kEditId, 5, 29, width - 20, 24, text, masked},
        {Kind::kButton, kOkCommand, (width - kButtonWidth) / 2, 90, kButtonWidth, 24, "Ok"},
    };
    layout.focusId = kEditId;
    layout.returnCommand = kOkCommand;
    layout.keysOnRelease = true;  // a closing box leaves no stray key release behind
    if (!g_box.Create(layout)) return false;
    if (pipe(g_wake) != 0) {
        g_box.Close();
        return false;
    }
    return true;
}

// On the OS thread.
uintptr_t ShowStep(uintptr_t titleWord, uintptr_t textWord, uintptr_t flags, uintptr_t callbackWord,
                   uintptr_t userData, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    const char* title = reinterpret_cast<const char*>(titleWord);
    const char* text = reinterpret_cast<const char*>(textWord);
    const void* callback = reinterpret_cast<const void*>(callbackWord);
    if (!title || !text || !callback) {
        Fail(kErrorArguments);
        return 1;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_box.IsOpen()) {
        Fail(kErrorCallback);  // a box waits for its answer
        return 1;
    }
    // The event thread of an earlier box has ended.
    StopEvents();
    // The window comes first: a registration left behind by a box that could not be made
    // would refuse every later request.
    if (!Create(title, text, (flags & 1) != 0)) {
        Fail(kErrorWindow);
        return 1;
    }
    if (api::k7qEdkCallbacksRegister(kId, 1, 0, callback, reinterpret_cast<void*>(userData), 1) != 0) {
        g_box.Close();
        Fail(kErrorCallback);
        return 1;
    }
    g_events = std::thread(EventLoop, g_box.ConnectionFd(), g_wake[0]);
    return 0;
}

int32_t ShowInputBox(const char* title, const char* text, uint32_t flags, const void* callback, void* userData) {
    return static_cast<int32_t>(ExtRunOnOS(reinterpret_cast<const void*>(&ShowStep), 5, reinterpret_cast<uintptr_t>(title),
                                           reinterpret_cast<uintptr_t>(text), static_cast<uintptr_t>(flags),
                                           reinterpret_cast<uintptr_t>(callback),
                                           reinterpret_cast<uintptr_t>(userData)));
}

int Init() {
    g_className = kClassName;
    return 0;
}

void Terminate() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_box.Close();
    }
    StopEvents();
    g_className = nullptr;
}

int Register() {
    void* const table[] = {reinterpret_cast<void*>(&Reserved), reinterpret_cast<void*>(&GetError),
                           reinterpret_cast<void*>(&ShowInputBox), reinterpret_cast<void*>(&Spare)};
    return ExtRegister("k8qReadString", table, 4, &Init, &Terminate);
}

}  // namespace

const ExtModule kExtModule{g_extCommonNames, kExtApiCount, &Register};

}  // namespace k8q
