/*
 * Runs a small text entry window drawn directly with Xlib and turns its events into command
 * numbers. Connect opens the display, Create builds the top window with one child window per
 * control, and Pump waits for events and hands them to Serve until one yields a command; 0 means
 * none. Keys go on to OnKey, which edits the text kept in controls_, from which window names and
 * drawings are made. The focus is a pointer into controls_, so that list must not grow or shrink
 * while the dialog is up. Close frees the X resources and clears the fields.
 */
#include "common/dialog/text_entry_dialog.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

namespace k7q::host {
namespace {

// These go to X as raw pixel values with no colour allocated, so they mean 0xRRGGBB on a TrueColor
// visual with that channel order.
constexpr unsigned long kFace = 0xF0F0F0;
constexpr unsigned long kButtonFace = 0xE1E1E1;
constexpr unsigned long kField = 0xFFFFFF;
constexpr unsigned long kInk = 0x000000;
constexpr unsigned long kShadow = 0x7A7A7A;
constexpr unsigned long kEdge = 0xADADAD;

using Clock = std::chrono::steady_clock;

// Removes the last UTF-8 character.
void DropLast(std::string* text) {
    while (!text->empty()) {
        const unsigned char c = static_cast<unsigned char>(text->back());
        text->pop_back();
        // Continuation bytes have the form 10xxxxxx, so popping goes on until a lead byte or ASCII
        // byte has gone: for C3 A9 both bytes are removed.
        if ((c & 0xC0) != 0x80) return;
    }
}

// The code point of a key symbol, for typing without an input method; 0 when none.
uint32_t CodePointOf(KeySym sym) {
    // Key symbols in this range equal their Latin-1 code points. The next test covers symbols that
    // hold a code point under the prefix 0x01, so 0x010020AC gives 0x20AC.
    if (sym >= 0x20 && sym <= 0xFF) return static_cast<uint32_t>(sym);
    if ((sym & 0xFF000000) == 0x01000000) return static_cast<uint32_t>(sym & 0xFFFFFF);
    return 0;
}

// Writes one to four bytes by the size of the code point, six bits in each byte after the first;
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string* out, uint32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | c >> 6);
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | c >> 12);
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | c >> 18);
        *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Counts the bytes that are not continuation bytes, so a masked field shows one star a character
// and not one a byte.
size_t Utf8Characters(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

bool TextEntryDialog::Connect() {
    if (connection_.display) return true;
    return X11ServiceOpen(&connection_);
}

void TextEntryDialog::ScreenSize(int32_t* width, int32_t* height) const {
    const X11Library& x = *connection_.x;
    const int screen = x.XDefaultScreen(connection_.display);
    *width = x.XDisplayWidth(connection_.display, screen);
    *height = x.XDisplayHeight(connection_.display, screen);
}

// Gives -1 without a connection, a descriptor that poll ignores.
int TextEntryDialog::ConnectionFd() const {
    return connection_.display ? connection_.x->XConnectionNumber(connection_.display) : -1;
}

// Needs a connection, no window yet and a positive size. A failure after those checks goes through
// Close, which gives up the connection as well, so Connect has to come first again.
bool TextEntryDialog::Create(const TextEntryLayout& layout) {
    if (!connection_.display || top_ || layout.width <= 0 || layout.height <= 0) return false;
    const X11Library& x = *connection_.x;
    Display* d = connection_.display;
    layout_ = layout;
    const int screen = x.XDefaultScreen(d);
    XSetWindowAttributes a{};
    a.background_pixel = kFace;
    // StructureNotifyMask brings the MapNotify that Serve waits for before it sets the input
    // focus.
    a.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
    top_ = x.XCreateWindow(d, x.XRootWindow(d, screen), layout.x, layout.y, static_cast<unsigned>(layout.width),
                           static_cast<unsigned>(layout.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWEventMask, &a);
    if (!top_) {
        Close();
        return false;
    }
    // The title as UTF-8 for window managers, and as plain text for the rest.
    x.XStoreName(d, top_, layout.title.c_str());
    const Atom utf8 = x.XInternAtom(d, "UTF8_STRING", False);
    x.XChangeProperty(d, top_, x.XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(layout.title.data()), static_cast<int>(layout.title.size()));
    XClassHint hint{const_cast<char*>(layout.instanceName.c_str()), const_cast<char*>(layout.className.c_str())};
    x.XSetClassHint(d, top_, &hint);
    XSizeHints* size = x.XAllocSizeHints();
    if (size) {
        size->flags = USPosition | PPosition | PMinSize | PMaxSize;
        size->x = layout.x;
        size->y = layout.y;
        // Equal least and greatest sizes tell the window manager that the dialog cannot be
        // resized.
        size->min_width = size->max_width = layout.width;
        size->min_height = size->max_height = layout.height;
        x.XSetWMNormalHints(d, top_, size);
        x.XFree(size);
    }
    Atom type = x.XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = x.XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib takes 32-bit property data as an array of C longs, even where a long has 64 bits; an
    // Atom has that width, so its address can be passed.
    x.XChangeProperty(d, top_, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
    deleteWindow_ = x.XInternAtom(d, "WM_DELETE_WINDOW", False);
    // With this protocol set, the window manager's close button sends a ClientMessage, which Serve
    // answers with the escape command, instead of cutting the connection.
    x.XSetWMProtocols(d, top_, &deleteWindow_, 1);
    if (layout.owner) x.XSetTransientForHint(d, top_, layout.owner);

    gc_ = x.XCreateGC(d, top_, 0, nullptr);
    char** missing = nullptr;
    int missingCount = 0;
    char* fallback = nullptr;
    // The lone * at the end of the list accepts any font when the first pattern matches none.
    // Without a font set the dialog still works, but Draw leaves out the text.
    fonts_ = x.XCreateFontSet(d, "-*-*-medium-r-normal--*-120-*-*-*-*-*-*,*", &missing, &missingCount, &fallback);
    if (missing) x.XFreeStringList(missing);
    // Must come before XOpenIM, which reads the modifiers; it asks for Xlib's built-in input
    // method and not an input server. If no context can be made, OnKey falls back to
    // XLookupString.
    x.XSetLocaleModifiers("@im=none");
    im_ = x.XOpenIM(d, nullptr, nullptr, nullptr);
    if (im_)
        ic_ = x.XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, top_,
                          XNFocusWindow, top_, nullptr);
    if (ic_) x.XSetICFocus(ic_);

    controls_.clear();
    controls_.reserve(layout.controls.size());
    for (const DialogControl& spec : layout.controls) {
        XSetWindowAttributes ca{};
        ca.background_pixel = spec.kind == DialogControlKind::kEdit     ? kField
                              : spec.kind == DialogControlKind::kButton ? kButtonFace
                                                                         : kFace;
        ca.event_mask = ExposureMask | (spec.kind == DialogControlKind::kLabel
                                            ? 0
                                            : KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask);
        // X rejects a window of zero width or height, so such a control gets one pixel.
        const Window w = x.XCreateWindow(d, top_, spec.x, spec.y, static_cast<unsigned>(spec.width > 0 ? spec.width : 1),
                                         static_cast<unsigned>(spec.height > 0 ? spec.height : 1), 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &ca);
        if (!w) {
            Close();
            return false;
        }
        controls_.push_back({spec, w});
        Name(controls_.back());
        if (spec.visible) x.XMapWindow(d, w);
    }
    // Taken once the list is complete, because focus_ points into the vector. The X input focus
    // itself follows at MapNotify.
    focus_ = Find(layout.focusId);
    x.XMapRaised(d, top_);
    x.XFlush(d);
    return true;
}

TextEntryDialog::Control* TextEntryDialog::Find(int32_t id) {
    for (Control& c : controls_)
        if (c.spec.id == id) return &c;
    return nullptr;
}

const TextEntryDialog::Control* TextEntryDialog::Find(int32_t id) const {
    for (const Control& c : controls_)
        if (c.spec.id == id) return &c;
    return nullptr;
}

TextEntryDialog::Control* TextEntryDialog::FindWindow(Window window) {
    for (Control& c : controls_)
        if (c.window == window) return &c;
    return nullptr;
}

// Other X clients can read a window's name, so a masked control is given an empty one.
void TextEntryDialog::Name(const Control& c) {
    connection_.x->XStoreName(connection_.display, c.window, c.spec.masked ? "" : c.spec.text.c_str());
}

void TextEntryDialog::Draw(const Control& c) {
    const X11Library& x = *connection_.x;
    Display* d = connection_.display;
    if (!c.spec.visible) return;
    // Text is drawn without a background, so the old characters would show through if the window
    // were not cleared first.
    x.XClearWindow(d, c.window);
    // XDrawRectangle reaches one pixel past the width it is given, so a control 80 wide passes 79
    // to keep its right edge inside.
    const unsigned w = static_cast<unsigned>(c.spec.width > 1 ? c.spec.width - 1 : 1);
    const unsigned h = static_cast<unsigned>(c.spec.height > 1 ? c.spec.height - 1 : 1);
    const bool focused = focus_ == &c;
    const std::string shown = c.spec.masked ? std::string(Utf8Characters(c.spec.text), '*') : c.spec.text;
    int textX = c.spec.kind == DialogControlKind::kEdit ? 4 : 0;
    // Centres the caption: 30 pixels of text in a button 80 wide start at 25.
    if (c.spec.kind == DialogControlKind::kButton && fonts_)
        textX = (c.spec.width - x.Xutf8TextEscapement(fonts_, shown.data(), static_cast<int>(shown.size()))) / 2;
    const int baseline = c.spec.height / 2 + 5;
    if (c.spec.kind != DialogControlKind::kLabel) {
        x.XSetForeground(d, gc_, c.spec.kind == DialogControlKind::kEdit ? kShadow : kEdge);
        x.XDrawRectangle(d, c.window, gc_, 0, 0, w, h);
        if (c.spec.isDefault) x.XDrawRectangle(d, c.window, gc_, 1, 1, w - 2, h - 2);
    }
    x.XSetForeground(d, gc_, kInk);
    if (fonts_) x.Xutf8DrawString(d, c.window, fonts_, gc_, textX, baseline, shown.data(), static_cast<int>(shown.size()));
    if (!focused) return;
    if (c.spec.kind == DialogControlKind::kEdit) {
        // The caret stands after the last character, since typing and Backspace work only at the
        // end of the text.
        const int caret = textX + (fonts_ ? x.Xutf8TextEscapement(fonts_, shown.data(), static_cast<int>(shown.size())) : 0);
        x.XDrawLine(d, c.window, gc_, caret, 4, caret, c.spec.height - 5);
    } else if (c.spec.kind == DialogControlKind::kButton) {
        x.XDrawRectangle(d, c.window, gc_, 3, 3, w > 6 ? w - 6 : 1, h > 6 ? h - 6 : 1);
    }
}

void TextEntryDialog::Redraw() {
    for (const Control& c : controls_) Draw(c);
}

void TextEntryDialog::Focus(Control* c) {
    if (!c || !c->spec.visible || c->spec.kind == DialogControlKind::kLabel) return;
    focus_ = c;
    // X refuses the focus to a window that is not viewable, so before mapping only focus_ is set
    // and Serve calls Focus again at MapNotify.
    if (mapped_) connection_.x->XSetInputFocus(connection_.display, c->window, RevertToParent, CurrentTime);
    Redraw();
}

void TextEntryDialog::FocusNext(bool back) {
    if (controls_.empty()) return;
    const size_t n = controls_.size();
    // Without a focus the search starts from the last control, so a forward step tries the first
    // one next.
    size_t at = focus_ ? static_cast<size_t>(focus_ - controls_.data()) : n - 1;
    for (size_t step = 1; step <= n; ++step) {
        // Adding n - step goes backwards without dropping below zero: from 1 of 4, one step back
        // is (1 + 3) % 4 = 0. The last step comes round to the starting control.
        Control& c = controls_[(at + (back ? n - step : step)) % n];
        if (c.spec.visible && c.spec.kind != DialogControlKind::kLabel) {
            Focus(&c);
            return;
        }
    }
}

int32_t TextEntryDialog::OnKey(XKeyEvent& key, bool down) {
    const X11Library& x = *connection_.x;
    char bytes[64] = {};
    KeySym sym = NoSymbol;
    int n = 0;
    if (ic_ && down) {
        // Xutf8LookupString is defined for key presses only, so releases take the plain lookup
        // below.
        Status status = 0;
        n = x.Xutf8LookupString(ic_, &key, bytes, sizeof bytes - 1, &sym, &status);
        // On overflow n is the length needed, not the length written, so the input is dropped
        // whole.
        if (status == XBufferOverflow || (status != XLookupChars && status != XLookupBoth)) n = 0;
        if (status == XLookupNone) sym = NoSymbol;
    } else {
        n = x.XLookupString(&key, bytes, sizeof bytes - 1, &sym, nullptr);
        std::string text;
        // XLookupString writes Latin-1, while the fields hold UTF-8, so the bytes are made anew
        // from the key symbol: 0xE9 becomes C3 A9.
        if (n > 0 && CodePointOf(sym)) AppendUtf8(&text, CodePointOf(sym));
        n = static_cast<int>(text.copy(bytes, sizeof bytes - 1));
    }
    if (sym == NoSymbol) sym = x.XLookupKeysym(&key, 0);
    // Tab and Return act on just one half of a keystroke: the press, or the release when
    // keysOnRelease is set. Escape and typing go by the press in either case.
    const bool acts = down != layout_.keysOnRelease;
    if (sym == XK_Tab || sym == XK_ISO_Left_Tab) {
        if (acts) FocusNext(sym == XK_ISO_Left_Tab || (key.state & ShiftMask));
        return 0;
    }
    if (sym == XK_Return || sym == XK_KP_Enter) {
        if (!acts) return 0;
        // A button with the focus is the one pressed.
        if (focus_ && focus_->spec.kind == DialogControlKind::kButton) return focus_->spec.id;
        return layout_.returnCommand;
    }
    if (sym == XK_Escape) return down ? layout_.escapeCommand : 0;
    if (!down || !focus_ || focus_->spec.kind != DialogControlKind::kEdit) return 0;
    if (sym == XK_BackSpace) {
        DropLast(&focus_->spec.text);
    } else {
        for (int i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c < 0x20 || c == 0x7F) return 0;  // control keys type nothing
        }
        focus_->spec.text.append(bytes, static_cast<size_t>(n));
    }
    Name(*focus_);
    Draw(*focus_);
    return 0;
}

int32_t TextEntryDialog::Serve(XEvent& e) {
    const X11Library& x = *connection_.x;
    // The input method sees each event first; one it consumes, such as part of a compose sequence,
    // must not be handled again.
    if (x.XFilterEvent(&e, None)) return 0;
    switch (e.type) {
        case Expose:
            // Draw repaints the whole control, so only the last of a run of exposures needs an
            // answer.
            if (e.xexpose.count == 0)
                if (const Control* c = FindWindow(e.xexpose.window)) Draw(*c);
            break;
        case MappingNotify: x.XRefreshKeyboardMapping(&e.xmapping); break;
        case MapNotify:
            if (e.xmap.window == top_) {
                mapped_ = true;
                Focus(focus_);
            }
            break;
        case KeyPress:
        case KeyRelease: return OnKey(e.xkey, e.type == KeyPress);
        case ButtonPress:
            if (Control* c = FindWindow(e.xbutton.window)) Focus(c);
            break;
        case ButtonRelease:
            // X reports the release to the window where the press began, even with the pointer
            // outside it. The bounds check therefore lets the user cancel by sliding off the
            // button.
            if (Control* c = FindWindow(e.xbutton.window);
                c && c->spec.kind == DialogControlKind::kButton && e.xbutton.x >= 0 && e.xbutton.y >= 0 &&
                e.xbutton.x < c->spec.width && e.xbutton.y < c->spec.height)
                return c->spec.id;
            break;
        case ClientMessage:
            if (e.xclient.window == top_ && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow_)
                return layout_.escapeCommand;
            break;
        default: break;
    }
    return 0;
}

// A negative timeout waits until there is a command, and zero serves only what is pending. It
// returns at the first command and leaves later events queued for the next call.
int32_t TextEntryDialog::Pump(int timeoutMs) {
    if (!connection_.display) return 0;
    const X11Library& x = *connection_.x;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // The queue is emptied before poll, because events Xlib has already read no longer make
        // the socket readable. XPending also flushes the drawing requests made by Serve.
        while (x.XPending(connection_.display) > 0) {
            XEvent e;
            x.XNextEvent(connection_.display, &e);
            if (const int32_t command = Serve(e)) return command;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            // Worked out anew on each round, so events and signals do not lengthen the wait. A
            // remainder under one millisecond is cut to 0 and ends it.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return 0;
            wait = static_cast<int>(left);
        }
        pollfd p{ConnectionFd(), POLLIN, 0};
        if (poll(&p, 1, wait) < 0 && errno != EINTR) return 0;
    }
}

// Returns the real text even for a masked control, and an empty string for an unknown id.
std::string TextEntryDialog::Text(int32_t id) const {
    const Control* c = Find(id);
    return c ? c->spec.text : std::string();
}

void TextEntryDialog::SetText(int32_t id, const std::string& utf8) {
    Control* c = Find(id);
    if (!c) return;
    c->spec.text = utf8;
    Name(*c);
    Draw(*c);
    // Outside Pump nothing else would send the buffered requests, so the change is flushed here.
    connection_.x->XFlush(connection_.display);
}

void TextEntryDialog::SetVisible(int32_t id, bool visible) {
    Control* c = Find(id);
    if (!c || c->spec.visible == visible) return;
    c->spec.visible = visible;
    if (visible) {
        connection_.x->XMapWindow(connection_.display, c->window);
    } else {
        connection_.x->XUnmapWindow(connection_.display, c->window);
        // A hidden control must not go on taking text; typing is then ignored until Tab or a click
        // picks another control.
        if (focus_ == c) focus_ = nullptr;
    }
    connection_.x->XFlush(connection_.display);
}

// The input context goes before its input method, and both before the connection they depend on.
// Destroying the top window destroys the control windows with it.
void TextEntryDialog::Close() {
    if (!connection_.display) return;
    const X11Library& x = *connection_.x;
    Display* d = connection_.display;
    if (ic_) x.XDestroyIC(ic_);
    if (im_) x.XCloseIM(im_);
    if (fonts_) x.XFreeFontSet(d, fonts_);
    if (gc_) x.XFreeGC(d, gc_);
    if (top_) {
        x.XIconifyWindow(d, top_, x.XDefaultScreen(d));
        x.XDestroyWindow(d, top_);
    }
    X11ServiceClose(&connection_);
    ic_ = nullptr;
    im_ = nullptr;
    fonts_ = nullptr;
    gc_ = nullptr;
    top_ = 0;
    focus_ = nullptr;
    mapped_ = false;
    controls_.clear();
}

}  // namespace k7q::host
