/*
 * Keeps one X connection and one State through which the CLIPBOARD selection is owned, served and
 * read. The first Set or Get opens the connection and starts the watcher thread; Set, Get, Serve
 * and the watcher then work under the lock. They handle events through Drain, which answers
 * requests, moves piecewise transfers on and leaves flags that WaitFor's conditions test. The
 * watcher looks for queued events and either wakes the caller's thread or drains them itself.
 * ClipboardClose must end the watcher before it takes the lock, and a later Set or Get opens
 * everything anew.
 */
#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/text/latin1_text.h"
#include "common/x11/x11_service_connection.h"
#include "launcher/host/clipboard/clipboard.h"
#include "launcher/host/window/x11_connection_loss.h"

namespace k7q::host {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kReadLimit = 16u << 20;  // what another client may hand us
constexpr int kTimestampWaitMs = 500;
// Texts larger than one request go in pieces of this size (the INCR protocol); a requestor
// that never reads its pieces holds one of a few transfer places until it is pushed out.
constexpr size_t kIncrPiece = 64u << 10;
constexpr size_t kIncrTransfersMax = 8;

// One text being sent in pieces: the requestor asks for the next by deleting the property.
struct IncrTransfer {
    // A transfer holds its own converted text, so it can finish after the copy has changed or the
    // selection is lost. The offset sent marks where the next piece starts.
    Window requestor;
    Atom property;
    Atom type;
    std::string data;
    size_t sent;
};

struct State {
    std::mutex lock;
    // Set together with display in Open, before the watcher starts, which is why Watch may read
    // both before it takes the lock.
    const X11Library* x = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, incr = 0, property = 0, stamp = 0;
    bool owned = false;
    bool hasText = false;
    std::string copy;
    // What the waits look for, filled while events are drained.
    bool notified = false;
    // Meaningful only while notified is true.
    XSelectionEvent notify{};
    bool propertyNew = false;
    // 0 stands for no stamp seen yet.
    Time propertyTime = 0;
    std::thread watcher;
    // Watch polls the read end; one byte written by ClipboardClose ends it.
    int stopPipe[2] = {-1, -1};
    bool (*wake)(void*) = nullptr;
    void* wakeUser = nullptr;
    // True from an accepted wake until ClipboardServe runs. It keeps the watcher from waking the
    // caller again on every round.
    bool wakePending = false;
    std::vector<IncrTransfer> transfers;
};

State& S() {
    static State* state = new State;  // lives to the process's end: the watcher may outlive statics
    return *state;
}

// Announces the size with an INCR property; the pieces follow as the requestor deletes it.
void IncrStart(State& s, Window requestor, Atom property, Atom type, std::string data) {
    // A repeated request for the same window and property replaces the unfinished transfer; with
    // two entries, one deletion could not tell which to continue. When all places are taken, the
    // oldest transfer gives way.
    std::erase_if(s.transfers, [&](const IncrTransfer& t) { return t.requestor == requestor && t.property == property; });
    if (s.transfers.size() >= kIncrTransfersMax) s.transfers.erase(s.transfers.begin());
    // Must come before the INCR property is written, or the requestor could delete it before we
    // listen and the transfer would never start.
    s.x->XSelectInput(s.display, requestor, PropertyChangeMask);
    long size = static_cast<long>(data.size());
    // Xlib takes format 32 data as an array of long, even where a long has 64 bits, hence the type
    // of size.
    s.x->XChangeProperty(s.display, requestor, property, s.incr, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(&size), 1);
    s.transfers.push_back({requestor, property, type, std::move(data), 0});
}

// The requestor deleted a property: its transfer's next piece, or the empty piece that ends it.
void IncrContinue(State& s, Window requestor, Atom property) {
    for (auto it = s.transfers.begin(); it != s.transfers.end(); ++it) {
        if (it->requestor != requestor || it->property != property) continue;
        // 150000 bytes go as 65536, 65536 and 18928; the next deletion finds nothing left, so n is
        // 0 and the empty piece is written.
        const size_t n = std::min(kIncrPiece, it->data.size() - it->sent);
        s.x->XChangeProperty(s.display, requestor, property, it->type, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(it->data.data() + it->sent), static_cast<int>(n));
        it->sent += n;
        if (n == 0) {
            s.x->XSelectInput(s.display, requestor, NoEventMask);
            s.transfers.erase(it);
        }
        s.x->XFlush(s.display);
        return;
    }
}

// A reply goes out for every request. Its property stays None, which means refused, unless one of
// the branches has stored an answer.
void Answer(State& s, const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Older clients may leave the property out; the convention is then to use the target's name as
    // the property.
    const Atom property = request.property != None ? request.property : request.target;
    if (s.owned && request.selection == s.clipboard && request.owner == s.window) {
        if (request.target == s.targets) {
            // With an emptied clipboard only the first atom, TARGETS itself, is offered.
            Atom offered[] = {s.targets, s.utf8, XA_STRING, s.text};
            s.x->XChangeProperty(s.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                 reinterpret_cast<unsigned char*>(offered), s.hasText ? 4 : 1);
            reply.xselection.property = property;
        } else if (s.hasText && (request.target == s.utf8 || request.target == s.text || request.target == XA_STRING)) {
            // STRING means Latin-1 and needs a conversion. TEXT lets the owner choose the
            // encoding, so it is answered as UTF8_STRING.
            const bool latin1 = request.target == XA_STRING;
            std::string data = latin1 ? Latin1FromUtf8(s.copy) : s.copy;
            const Atom type = latin1 ? XA_STRING : s.utf8;
            // 65536 bytes still go in one request; 65537 start a transfer in pieces.
            if (data.size() <= kIncrPiece)
                s.x->XChangeProperty(s.display, request.requestor, property, type, 8, PropModeReplace,
                                     reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
            else
                IncrStart(s, request.requestor, property, type, std::move(data));
            reply.xselection.property = property;
        }
    }
    s.x->XSendEvent(s.display, request.requestor, False, NoEventMask, &reply);
    s.x->XFlush(s.display);
}

// Handles every event that has arrived.
void Drain(State& s) {
    // The caller holds the lock. Since the waits drain too, other clients are answered even while
    // we wait for an owner.
    while (s.x->XPending(s.display) > 0) {
        XEvent e;
        s.x->XNextEvent(s.display, &e);
        switch (e.type) {
            case SelectionRequest: Answer(s, e.xselectionrequest); break;
            // Another client has taken the selection, so the copy is no longer what a paste should
            // give.
            case SelectionClear:
                if (e.xselectionclear.selection == s.clipboard) {
                    s.owned = false;
                    s.hasText = false;
                    s.copy.clear();
                }
                break;
            case SelectionNotify:
                if (e.xselection.requestor == s.window) {
                    s.notified = true;
                    s.notify = e.xselection;
                }
                break;
            case PropertyNotify:
                // Deletions are reported for the requestors' windows as well as our own;
                // IncrContinue ignores those that match no transfer. New values count only on our
                // own window.
                if (e.xproperty.state == PropertyDelete) IncrContinue(s, e.xproperty.window, e.xproperty.atom);
                if (e.xproperty.window == s.window && e.xproperty.state == PropertyNewValue) {
                    if (e.xproperty.atom == s.stamp) s.propertyTime = e.xproperty.time;
                    if (e.xproperty.atom == s.property) s.propertyNew = true;
                }
                break;
            default: break;
        }
    }
}

// Drains before it polls, because Xlib may already have read the awaited event into its queue and
// the socket would then stay silent. A signal only starts another round with the time that is
// left.
template <typename Done>
bool WaitFor(State& s, Done done, Clock::time_point deadline) {
    for (;;) {
        Drain(s);
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{s.x->XConnectionNumber(s.display), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
}

void Watch() {
    State& s = S();
    pollfd fds[2] = {{s.x->XConnectionNumber(s.display), POLLIN, 0}, {s.stopPipe[0], POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        // The 100 ms limit also covers events that a call on another thread has already read into
        // Xlib's queue, for which the socket no longer wakes the poll.
        if (poll(fds, 2, 100) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        std::lock_guard hold(s.lock);
        if (s.x->XEventsQueued(s.display, QueuedAfterReading) <= 0) continue;
        if (s.wakePending) continue;
        // The wake function runs with the lock held, so it must only pass the word on; calling a
        // clipboard function from inside it would deadlock.
        s.wakePending = s.wake && s.wake(s.wakeUser);
        if (!s.wakePending) Drain(s);
    }
}

bool Open(State& s) {
    if (s.display) return true;
    X11ServiceConnection connection;
    if (!X11ServiceOpen(&connection)) return false;
    X11ConnectionLossHandlerInstall();
    s.x = connection.x;
    s.display = connection.display;
    XSetWindowAttributes attributes{};
    // Property changes on our own window drive both ServerTime and the reading of INCR pieces.
    attributes.event_mask = PropertyChangeMask;
    s.window = s.x->XCreateWindow(s.display, s.x->XRootWindow(s.display, s.x->XDefaultScreen(s.display)), -10, -10,
                                  1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &attributes);
    s.clipboard = s.x->XInternAtom(s.display, "CLIPBOARD", False);
    s.targets = s.x->XInternAtom(s.display, "TARGETS", False);
    s.utf8 = s.x->XInternAtom(s.display, "UTF8_STRING", False);
    s.text = s.x->XInternAtom(s.display, "TEXT", False);
    s.incr = s.x->XInternAtom(s.display, "INCR", False);
    s.property = s.x->XInternAtom(s.display, "K7Q_CLIPBOARD", False);
    s.stamp = s.x->XInternAtom(s.display, "K7Q_CLIPBOARD_TIME", False);
    s.x->XFlush(s.display);
    // Comes last, as the thread uses the connection and the pipe at once. If no pipe can be made
    // there is no watcher, and requests are answered only during calls.
    if (pipe(s.stopPipe) == 0) s.watcher = std::thread(Watch);
    return true;
}

// A server time for taking the selection: the stamp of a change to our own property.
Time ServerTime(State& s) {
    s.propertyTime = 0;
    // Appending zero bytes changes nothing but still makes the server send a PropertyNotify with
    // its time. If none comes within the wait, CurrentTime is used.
    s.x->XChangeProperty(s.display, s.window, s.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    s.x->XFlush(s.display);
    WaitFor(s, [&] { return s.propertyTime != 0; }, Clock::now() + std::chrono::milliseconds(kTimestampWaitMs));
    return s.propertyTime != 0 ? s.propertyTime : CurrentTime;
}

// The property's bytes, deleted as read; an INCR transfer is followed to its end.
bool ReadProperty(State& s, std::string* out, Atom* type, Clock::time_point deadline) {
    out->clear();
    auto readOnce = [&](std::string* into, Atom* kind) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Asks for the whole property and deletes it in the same step; in an INCR transfer that
        // deletion tells the owner to write the next piece.
        if (s.x->XGetWindowProperty(s.display, s.window, s.property, 0, LONG_MAX / 4, True, AnyPropertyType, &actual,
                                    &format, &count, &after, &data) != Success)
            return false;
        *kind = actual;
        const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        if (data && format == 8) into->append(reinterpret_cast<const char*>(data), count * unit);
        if (data) s.x->XFree(data);
        return actual != None;
    };
    // Writing the INCR announcement may have set this flag already; the wait below is for the
    // first piece.
    s.propertyNew = false;
    if (!readOnce(out, type)) return false;
    if (*type != s.incr) return true;
    // Deleting the property asked for the first piece; an empty piece ends the transfer.
    out->clear();
    for (;;) {
        if (!WaitFor(s, [&] { return s.propertyNew; }, deadline)) return false;
        s.propertyNew = false;
        std::string piece;
        // A notice whose property has already been read finds nothing, so the loop waits for the
        // next. On success the type becomes that of the piece and no longer INCR, which
        // ClipboardGetText relies on.
        if (!readOnce(&piece, type)) continue;
        if (piece.empty()) return true;
        if (out->size() + piece.size() > kReadLimit) return false;
        *out += piece;
    }
}

}  // namespace

bool ClipboardSetText(const std::string& text) {
    State& s = S();
    std::lock_guard hold(s.lock);
    if (!Open(s)) return false;
    // Clears out old events first: a SelectionClear left from an earlier loss would otherwise wipe
    // the new copy later.
    Drain(s);
    const Time time = ServerTime(s);
    s.x->XSetSelectionOwner(s.display, s.clipboard, s.window, time);
    // The server ignores a request with an outdated time without an error, so the owner is asked
    // for to learn the outcome.
    if (s.x->XGetSelectionOwner(s.display, s.clipboard) != s.window) {
        s.owned = false;
        return false;
    }
    s.owned = true;
    s.hasText = !text.empty();
    // Going through c_str ends the copy at the first zero byte.
    s.copy.assign(text.c_str());
    return true;
}

ClipboardRead ClipboardGetText(std::string* text, int timeoutMs) {
    State& s = S();
    std::lock_guard hold(s.lock);
    text->clear();
    if (!Open(s)) return ClipboardRead::kFailed;
    Drain(s);
    const Window owner = s.x->XGetSelectionOwner(s.display, s.clipboard);
    if (owner == None) return ClipboardRead::kEmpty;
    if (owner == s.window && s.owned) {
        if (!s.hasText) return ClipboardRead::kEmpty;
        *text = s.copy;
        return ClipboardRead::kText;
    }
    // One deadline covers both targets and the whole transfer, so the second try gets only the
    // time that is left.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (Atom target : {s.utf8, static_cast<Atom>(XA_STRING)}) {
        // Removes what an abandoned earlier read may have left, so that it is not taken for this
        // answer.
        s.x->XDeleteProperty(s.display, s.window, s.property);
        s.notified = false;
        s.x->XConvertSelection(s.display, s.clipboard, target, s.property, s.window, CurrentTime);
        s.x->XFlush(s.display);
        if (!WaitFor(s, [&] { return s.notified; }, deadline)) return ClipboardRead::kFailed;
        // The owner refused this target; after UTF8_STRING the loop goes on to STRING.
        if (s.notify.property == None) continue;
        std::string bytes;
        Atom type = None;
        if (!ReadProperty(s, &bytes, &type, deadline)) return ClipboardRead::kFailed;
        if (type != s.utf8 && type != XA_STRING && type != s.text) continue;
        bytes.resize(strnlen(bytes.data(), bytes.size()));
        *text = type == XA_STRING ? Utf8FromLatin1(bytes) : bytes;
        return ClipboardRead::kText;
    }
    return ClipboardRead::kNoText;
}

// Because the watcher calls wake under the same lock, the old function is no longer running or
// called once this returns.
void ClipboardSetWake(bool (*wake)(void* user), void* user) {
    State& s = S();
    std::lock_guard hold(s.lock);
    s.wake = wake;
    s.wakeUser = user;
}

void ClipboardServe() {
    State& s = S();
    std::lock_guard hold(s.lock);
    // Cleared under the lock before draining, so events that come later can wake the caller again.
    // A wake that arrives after ClipboardClose finds no display and does nothing.
    s.wakePending = false;
    if (s.display) Drain(s);
}

void ClipboardClose() {
    State& s = S();
    // Done without the lock, since the watcher takes it in its rounds: joining while holding it
    // could wait for ever.
    if (s.watcher.joinable()) {
        const char byte = 1;
        if (write(s.stopPipe[1], &byte, 1) < 0) {}
        s.watcher.join();
    }
    std::lock_guard hold(s.lock);
    for (int& fd : s.stopPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (s.display) {
        s.x->XDestroyWindow(s.display, s.window);
        X11ServiceConnection connection{s.x, s.display};
        X11ServiceClose(&connection);
    }
    // Back to the state before the first Open, except that the wake function and its argument are
    // kept.
    s.display = nullptr;
    s.window = 0;
    s.owned = s.hasText = s.wakePending = false;
    s.copy.clear();
    s.transfers.clear();
}

}  // namespace k7q::host
