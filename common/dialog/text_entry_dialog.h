// A small text-entry dialog on the X display, shared by the launcher's text entry and the
// text-entry extension module: a top-level window with labels, one-line edit fields (plain
// or masked) and push buttons as child windows, laid out by the caller. Typed text comes
// through the input method as UTF-8. Tab moves the focus between the fields and buttons;
// Return, Escape, closing the window and clicking a button give the caller a command id.
// Each control's child window carries its text as its name (a masked field excepted), so
// that other clients can read what the dialog shows.
//
// One thread at a time; the caller serves the dialog's events with Pump().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/x11/x11_service_connection.h"

namespace k7q::host {

enum class DialogControlKind : uint8_t { kLabel, kEdit, kButton };

struct DialogControl {
    DialogControlKind kind;
    int32_t id;
    int32_t x, y, width, height;  // within the dialog
    std::string text;             // UTF-8
    bool masked = false;          // edit fields: shown as '*'
    bool visible = true;
    bool isDefault = false;       // buttons: drawn as the one Return presses
};

struct TextEntryLayout {
    std::string title;      // UTF-8
    std::string className;  // the window's class (its instance name is the program's)
    std::string instanceName;
    int32_t x, y, width, height;
    Window owner = 0;             // a window the dialog stays above, or 0
    std::vector<DialogControl> controls;  // in tab and creation order
    int32_t focusId = 0;          // the control that has the focus first
    int32_t returnCommand = 0;    // Return's command; 0: none
    int32_t escapeCommand = 0;    // Escape's and closing's command; 0: none
    bool keysOnRelease = false;   // Tab and Return act when released rather than pressed
};

class TextEntryDialog {
public:
    TextEntryDialog() = default;
    ~TextEntryDialog() { Close(); }
    TextEntryDialog(const TextEntryDialog&) = delete;
    TextEntryDialog& operator=(const TextEntryDialog&) = delete;

    // Connects to the display; false without one.
    bool Connect();
    void ScreenSize(int32_t* width, int32_t* height) const;
    // Creates and shows the dialog; false when it cannot be made (the connection is closed).
    bool Create(const TextEntryLayout& layout);
    bool IsOpen() const { return connection_.display != nullptr; }
    // The connection's descriptor, for waiting on the dialog's events.
    int ConnectionFd() const;

    // Serves the events that arrive within timeoutMs (0: those waiting, negative: until one
    // gives a command): the first command given, else 0.
    int32_t Pump(int timeoutMs);

    std::string Text(int32_t id) const;
    void SetText(int32_t id, const std::string& utf8);
    void SetVisible(int32_t id, bool visible);
    // Iconifies and destroys the dialog and closes the connection.
    void Close();

private:
    struct Control {
        DialogControl spec;
        Window window = 0;
    };
    Control* Find(int32_t id);
    const Control* Find(int32_t id) const;
    Control* FindWindow(Window window);
    void Draw(const Control& c);
    void Redraw();
    void Focus(Control* c);
    void FocusNext(bool back);
    void Name(const Control& c);
    int32_t OnKey(XKeyEvent& event, bool down);
    int32_t Serve(XEvent& event);

    X11ServiceConnection connection_;
    TextEntryLayout layout_;
    std::vector<Control> controls_;
    Window top_ = 0;
    Atom deleteWindow_ = 0;
    GC gc_ = nullptr;
    XFontSet fonts_ = nullptr;
    XIM im_ = nullptr;
    XIC ic_ = nullptr;
    Control* focus_ = nullptr;
    bool mapped_ = false;
};

}  // namespace k7q::host
