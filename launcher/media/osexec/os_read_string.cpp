#include "launcher/media/osexec/os_read_string.h"

#include <cstring>
#include <mutex>
#include <string>

#include "common/dialog/text_entry_dialog.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/text/lib.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/host/window/window_system.h"

namespace k7q {
namespace {

constexpr size_t kResultBytes = 1024;
constexpr size_t kResultUnits = 1023;  // UTF-16 characters read from the field

// The text-entry dialog's template, in dialog units of its 8-point font.
enum : int32_t { kIdOk = 1, kIdCancel = 2, kIdPlain = 1119, kIdHint = 1120, kIdPassword = 1121 };
constexpr int32_t kDialogWidth = 222, kDialogHeight = 66;
constexpr int32_t kUnitX = 6, kUnitY = 13;  // pixels per 4 horizontal and 8 vertical units

constexpr int32_t PixelsX(int32_t units) { return units * kUnitX / 4; }
constexpr int32_t PixelsY(int32_t units) { return units * kUnitY / 8; }

host::DialogControl Control(host::DialogControlKind kind, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                            const char* text) {
    host::DialogControl c{kind, id, PixelsX(x), PixelsY(y), PixelsX(w), PixelsY(h), text};
    return c;
}

char g_result[kResultBytes];
std::mutex g_oneDialog;

host::TextEntryLayout Layout(const char* prompt, int32_t screenWidth, int32_t screenHeight) {
    using Kind = host::DialogControlKind;
    host::TextEntryLayout layout;
    layout.title = prompt;
    layout.className = "k7qOSReadString";
    layout.instanceName = "k7q_release";
    layout.width = PixelsX(kDialogWidth);
    layout.height = PixelsY(kDialogHeight);
    layout.x = screenWidth / 2 - layout.width / 2;
    layout.y = screenHeight / 2 - layout.height / 2;
    if (WindowHandle main = MainWindowHandle())
        layout.owner = static_cast<Window>(host::WindowSystemGet().NativeWindow(main));
    layout.controls = {
        Control(Kind::kButton, kIdOk, 55, 45, 50, 14, "OK"),
        Control(Kind::kButton, kIdCancel, 121, 45, 50, 14, "Cancel"),
        Control(Kind::kEdit, kIdPlain, 5, 10, 210, 15, ""),
        Control(Kind::kLabel, kIdHint, 5, 30, 210, 10, "Whether you should enter a URL or Email"),
        Control(Kind::kEdit, kIdPassword, 5, 10, 210, 15, ""),
    };
    layout.controls[0].isDefault = true;
    layout.controls[4].masked = true;
    layout.returnCommand = kIdOk;
    layout.escapeCommand = kIdCancel;
    return layout;
}

// The dialog's set-up: caption, the one field shown, the default text, the hint line.
void Init(host::TextEntryLayout& layout, const char* defaultText, uint32_t flags) {
    const bool password = (flags & kReadStringPassword) != 0;
    layout.controls[3].text.clear();
    layout.controls[2].visible = !password;
    layout.controls[4].visible = password;
    // The default goes to the plain field even when it stays hidden.
    layout.controls[2].text = defaultText;
    if (flags & kReadStringEmailHint) layout.controls[3].text = "Please enter a valid Email address.";
    else if (flags & kReadStringUrlHint) layout.controls[3].text = "Please enter a valid URL.";
    // The field takes the focus, so that the player can type at once.
    layout.focusId = password ? kIdPassword : kIdPlain;
}

// The visible field's text, at most 1023 UTF-16 characters, as UTF-8 cut after the last whole
// character that fits with its terminator.
void Accept(const std::string& text) {
    uint16_t wide[kResultUnits + 1] = {};
    Utf8ToUtf16(text.c_str(), static_cast<int>(text.size()), wide, kResultUnits);
    const int length = static_cast<int>(LibWideLength(wide));
    // The whole characters whose UTF-8 fits before the terminator.
    int units = 0;
    for (size_t bytes = 0; units < length; ++units) {
        bytes += wide[units] < 0x80 ? 1 : wide[units] < 0x800 ? 2 : 3;
        if (bytes > kResultBytes - 1) break;
    }
    Utf16ToUtf8(g_result, wide, units, kResultBytes - 1);
}

// 0 for OK, 1 for Cancel or closing, -1 when no dialog could be made.
int ReadStringDialogRun(const char* prompt, uint32_t flags, const char* defaultText) {
    host::TextEntryDialog dialog;
    if (!dialog.Connect()) return -1;
    int32_t width = 0, height = 0;
    dialog.ScreenSize(&width, &height);
    host::TextEntryLayout layout = Layout(prompt, width, height);
    Init(layout, defaultText, flags);
    if (!dialog.Create(layout)) return -1;
    int32_t command = 0;
    while (command != kIdOk && command != kIdCancel) command = dialog.Pump(-1);
    if (command == kIdOk) Accept(dialog.Text((flags & kReadStringPassword) ? kIdPassword : kIdPlain));
    dialog.Close();
    return command == kIdOk ? 0 : 1;
}

const char* OSReadStringRun(const char* prompt, const char* defaultText, uint32_t flags) {
    std::unique_lock<std::mutex> one(g_oneDialog, std::try_to_lock);
    if (!one.owns_lock()) return nullptr;
    k7qEdkThreadSetSuspended();
    std::memset(g_result, 0, sizeof g_result);
    const int end = ReadStringDialogRun(prompt ? prompt : "", flags, defaultText ? defaultText : "");
    k7qEdkThreadSetResumed();
    return end == 0 ? g_result : nullptr;
}

const void* const kOSReadStringTable[] = {
    reinterpret_cast<const void*>(&k7qOSReadStringAsk),
    reinterpret_cast<const void*>(&k7qOSReadStringPrompt),
    reinterpret_cast<const void*>(&k7qOSReadStringAsk),
    reinterpret_cast<const void*>(&k7qOSReadStringPrompt),
};

}  // namespace

const char* k7qOSReadStringAsk(const char* prompt, uint32_t flags) { return OSReadStringRun(prompt, "", flags); }

const char* k7qOSReadStringPrompt(const char* prompt, const char* defaultText, uint32_t flags) {
    return OSReadStringRun(prompt, defaultText, flags);
}

const void* const* OSReadStringTable(size_t* slots) {
    *slots = sizeof(kOSReadStringTable) / sizeof(kOSReadStringTable[0]);
    return kOSReadStringTable;
}

}  // namespace k7q
