// gtest first: Xlib's macros (None, Bool) would break its names.
#include "tests/launcher/media/support/builtin_fixture.h"
#include "tests/launcher/graphics/support/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace k7q::test {
namespace {

using Clock = std::chrono::steady_clock;

// SetUp has k7qExtGet write the launcher's function pointers straight into this struct, passing
// its size, so the order and types of the fields must match the order in which the launcher lays
// them out.
struct ClipboardTable {
    const char* (*errorString)();
    int32_t (*error)();
    int32_t (*set)(const char*);
    int32_t (*get)(char*, int32_t);
};

// Another program on the same display: it owns the CLIPBOARD selection and answers (or not)
// on a thread of its own, or asks the selection's owner for a target.
class Peer {
public:
    // kText offers and serves UTF-8. kImageOnly lists image/png among its targets but refuses
    // every request other than TARGETS. kSilent reads requests and drops them, so the asker has to
    // time out.
    enum Mode { kText, kImageOnly, kSilent };

    // A display that cannot be opened leaves display_ null and every other member at its default;
    // callers check Ready() before using the peer.
    explicit Peer(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        png_ = XInternAtom(display_, "image/png", False);
        property_ = XInternAtom(display_, "PEER_PROPERTY", False);
        incr_ = XInternAtom(display_, "INCR", False);
        // Convert follows an INCR transfer through PropertyNotify events on this window; without
        // the mask it would see the announced size and none of the pieces.
        XSelectInput(display_, window_, PropertyChangeMask);
    }
    // The order matters: the flag ends Serve, the join waits for it, and only then is the
    // connection that Serve reads from closed. Closing it also destroys the window, which leaves
    // the selection without an owner.
    ~Peer() {
        stop_ = true;
        if (server_.joinable()) server_.join();
        if (display_) XCloseDisplay(display_);
    }
    bool Ready() const { return display_ != nullptr; }

    // Mode and text are stored before the thread starts, so Serve reads them without a lock. Call
    // it once per peer: assigning over a running std::thread ends the process. From here on Serve
    // takes the events of this connection, so Convert belongs to peers that own nothing.
    void Own(Mode mode, const std::string& text = "") {
        mode_ = mode;
        text_ = text;
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        // Waits until the server has handled the ownership change, so a request the launcher makes
        // on its own connection afterwards reaches this peer.
        XSync(display_, False);
        server_ = std::thread([this] { Serve(); });
    }

    // The owner's answer for a target, an INCR transfer followed to its end: false when it
    // refused or did not answer.
    bool Convert(const char* target, std::string* data, Atom* type) {
        const Atom wanted = XInternAtom(display_, target, False);
        XConvertSelection(display_, clipboard_, wanted, property_, window_, CurrentTime);
        XFlush(display_);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        bool incremental = false;
        data->clear();
        while (Clock::now() < deadline) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                // The owner's first write also raises a PropertyNotify, ahead of SelectionNotify,
                // and our own deletions raise more with state PropertyDelete. Only new values seen
                // after the INCR answer count as pieces.
                const bool piece = incremental && e.type == PropertyNotify && e.xproperty.atom == property_ &&
                                   e.xproperty.state == PropertyNewValue;
                // A SelectionNotify whose property is None is how an owner refuses a conversion.
                if (e.type == SelectionNotify && e.xselection.property == None) return false;
                if (e.type != SelectionNotify && !piece) continue;
                const std::string bytes = TakeProperty(type);
                if (!incremental && *type == incr_) {
                    incremental = true;  // deleting the size asked for the first piece
                    continue;
                }
                *data += bytes;
                // A plain answer is complete in one property, even an empty one. An INCR transfer
                // ends only with a piece of zero length.
                if (!incremental || bytes.empty()) return true;
            }
            // XPending has already flushed our requests. The 50 ms limit brings the loop back to
            // the deadline even if no event arrives.
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return false;
    }
    // Asks the owner for TARGETS and turns the atoms into names, in the owner's order. A refusal,
    // a timeout or an answer of another type gives an empty list.
    std::vector<std::string> Targets() {
        std::string data;
        Atom type = 0;
        std::vector<std::string> names;
        if (!Convert("TARGETS", &data, &type) || type != XA_ATOM) return names;
        // Xlib hands out format 32 items as an array of long, whatever the size of long, so the
        // stride is sizeof(long) and not 4.
        const long* atoms = reinterpret_cast<const long*>(data.data());
        for (size_t i = 0; i < data.size() / sizeof(long); ++i) {
            char* name = XGetAtomName(display_, static_cast<Atom>(atoms[i]));
            names.emplace_back(name);
            XFree(name);
        }
        return names;
    }
    Atom Utf8() const { return utf8_; }

private:
    // Reads our property and deletes it in the same request. In an INCR transfer that deletion is
    // what tells the owner to send the next piece.
    std::string TakeProperty(Atom* type) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        // The length is in 32-bit units, so 1 << 22 allows 16 MiB. The server deletes the property
        // only when nothing is left unread, so the limit must cover a whole answer.
        XGetWindowProperty(display_, window_, property_, 0, 1 << 22, True, AnyPropertyType, type, &format, &count,
                           &after, &bytes);
        // Format 8 gives 1 byte an item and format 16 gives 2, while format 32 items are stored as
        // longs. A missing property has format 0 and yields an empty string.
        const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        std::string data(reinterpret_cast<char*>(bytes), bytes ? count * unit : 0);
        if (bytes) XFree(bytes);
        return data;
    }

    // A text above 64 KiB goes in 64 KiB pieces, each after the requestor deleted the last.
    void Reply(const XSelectionRequestEvent& r) {
        constexpr size_t kPiece = 64 << 10;
        if (text_.size() <= kPiece) {
            XChangeProperty(display_, r.requestor, r.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
            return;
        }
        // Pieces are driven by deletions on the requestor's window, so the events are selected
        // before the INCR property is written; otherwise the first deletion could be missed.
        XSelectInput(display_, r.requestor, PropertyChangeMask);
        long size = static_cast<long>(text_.size());
        XChangeProperty(display_, r.requestor, r.property, incr_, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        // Nothing but the size has been sent yet; NextPiece does the rest. There is one record, so
        // one transfer runs at a time.
        sending_ = {r.requestor, r.property, 0, true};
    }
    // Runs on each property event but acts only when the requestor deletes the property of the
    // active transfer; the new-value events caused by our own writes are ignored. A text of 1 MiB
    // takes 16 writes of 65536 bytes and a 17th of zero bytes.
    void NextPiece(const XPropertyEvent& p) {
        if (!sending_.active || p.window != sending_.requestor || p.atom != sending_.property ||
            p.state != PropertyDelete)
            return;
        const size_t n = std::min<size_t>(64 << 10, text_.size() - sending_.sent);
        XChangeProperty(display_, p.window, p.atom, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_.data() + sending_.sent), static_cast<int>(n));
        sending_.sent += n;
        // The write of zero bytes is the end mark, so the transfer stays active until that one has
        // gone out.
        sending_.active = n != 0;
        XFlush(display_);
    }

    // The owner's event loop: it empties the queue, then waits up to 20 ms, which also bounds how
    // long the destructor's join waits for stop_ to be noticed.
    void Serve() {
        while (!stop_) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == PropertyNotify) NextPiece(e.xproperty);
                if (e.type != SelectionRequest || mode_ == kSilent) continue;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent reply{};
                // The property starts as None, which means refused; only the branches that wrote
                // data replace it with the requestor's property.
                reply.xselection = {SelectionNotify, 0, True, display_, r.requestor, r.selection, r.target, None, r.time};
                if (r.target == targets_) {
                    Atom offered[] = {targets_, mode_ == kText ? utf8_ : png_};
                    XChangeProperty(display_, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<unsigned char*>(offered), 2);
                    reply.xselection.property = r.property;
                } else if (mode_ == kText && r.target == utf8_) {
                    Reply(r);
                    reply.xselection.property = r.property;
                }
                // Sent after the property is written, because the requestor reads it as soon as
                // this event arrives. For a long text it announces the INCR property, not the
                // finished data.
                XSendEvent(display_, r.requestor, False, NoEventMask, &reply);
                XFlush(display_);
            }
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, 20);
        }
    }

    Display* display_;
    Window window_ = 0;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, png_ = 0, property_ = 0, incr_ = 0;
    // Progress of the INCR transfer, touched only by the Serve thread; sent is the offset in text_
    // of the next piece.
    struct {
        Window requestor;
        Atom property;
        size_t sent;
        bool active;
    } sending_{};
    Mode mode_ = kText;
    std::string text_;
    // Written by the destructor's thread while Serve reads it, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread server_;
};

// Fetches the clipboard table before a display is chosen; each test then sets or clears DISPLAY
// before its first call through the table. TearDown puts the environment back.
class Clipboard : public BuiltinExtensionTest {
protected:
    void SetUp() override {
        XInitThreads();  // before any connection: the launcher's Xlib is the same library
        // The value is copied because a later setenv may invalidate the pointer from getenv. The
        // flag keeps an unset variable apart from an empty one.
        if (const char* d = std::getenv("DISPLAY")) oldDisplay_ = d, hadDisplay_ = true;
        BuiltinExtensionTest::SetUp();
        ASSERT_EQ(k7qExtGet("k7qClipboard", &t_, sizeof t_), 0);
    }
    void StartX() {
        if (!xvfb_.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
        setenv("DISPLAY", xvfb_.Name().c_str(), 1);
    }
    void TearDown() override {
        BuiltinExtensionTest::TearDown();  // closes the clipboard's connection first
        xvfb_.Stop();
        if (hadDisplay_) setenv("DISPLAY", oldDisplay_.c_str(), 1);
        else unsetenv("DISPLAY");
    }
    // Fills the buffer with '#' so that a test can tell which bytes get wrote, and leaves the
    // return value in result_.
    std::string Get(int32_t size) {
        std::string buffer(static_cast<size_t>(size), '#');
        result_ = t_.get(buffer.data(), size);
        return buffer;
    }

    k7q::testing::Xvfb xvfb_;
    ClipboardTable t_{};
    int32_t result_ = 0;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};

TEST_F(Clipboard, OurTextIsReadBackAndServedToOtherClients) {
    StartX();
    Peer peer(xvfb_.Name());
    ASSERT_TRUE(peer.Ready());
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e";  // 7 bytes of UTF-8
    ASSERT_EQ(t_.set(text.c_str()), 0);
    // A null buffer of size 0 asks for the size needed: 7 bytes of text and the terminator.
    EXPECT_EQ(t_.get(nullptr, 0), 8);
    EXPECT_EQ(Get(16).c_str(), text);
    EXPECT_EQ(result_, 8);

    std::string data;
    Atom type = 0;
    // Convert blocks this thread while it waits, so the launcher has to answer without any further
    // call from the test.
    ASSERT_TRUE(peer.Convert("UTF8_STRING", &data, &type));
    EXPECT_EQ(data, text);
    EXPECT_EQ(type, peer.Utf8());
    ASSERT_TRUE(peer.Convert("STRING", &data, &type));
    // STRING is Latin-1: each of the two accented letters is one byte, so 5 bytes come back
    // instead of 7.
    EXPECT_EQ(data, "Gr\xFC\xDF" "e");
    EXPECT_EQ(type, static_cast<Atom>(XA_STRING));
    ASSERT_TRUE(peer.Convert("TEXT", &data, &type));
    EXPECT_EQ(data, text);
    EXPECT_EQ(peer.Targets(), (std::vector<std::string>{"TARGETS", "UTF8_STRING", "STRING", "TEXT"}));
    EXPECT_FALSE(peer.Convert("image/png", &data, &type));

    // Emptied: ours, with nothing in it.
    EXPECT_EQ(t_.set(""), 0);
    // An empty clipboard reports 0, not 1 for a lone terminator.
    EXPECT_EQ(t_.get(nullptr, 0), 0);
    EXPECT_EQ(peer.Targets(), (std::vector<std::string>{"TARGETS"}));
    EXPECT_EQ(t_.set(nullptr), 1);
}

TEST_F(Clipboard, AnotherOwnersTextIsCutToTheBuffer) {
    StartX();
    ASSERT_EQ(t_.set("ours"), 0);
    Peer peer(xvfb_.Name());
    ASSERT_TRUE(peer.Ready());
    // Ownership moves away from the launcher, so get must ask the peer and not return "ours".
    peer.Own(Peer::kText, "abcdef");
    EXPECT_EQ(t_.get(nullptr, 0), 7);
    const std::string cut = Get(4);
    // Three characters and a terminator fit in 4 bytes, while the result still gives the full
    // size, 7. The explicit length keeps the NUL in the expected string.
    EXPECT_EQ(cut, std::string("abc\0", 4));
    EXPECT_EQ(result_, 7);
    EXPECT_EQ(Get(0), "");  // nothing written
    EXPECT_EQ(result_, 7);
    const std::string whole = Get(8);
    EXPECT_EQ(whole.substr(0, 7), std::string("abcdef\0", 7));
    EXPECT_EQ(whole[7], '#');
}

// 1 MiB is four times what one request may carry: both ways go in pieces.
TEST_F(Clipboard, AMebibyteTextGoesBothWaysInPieces) {
    StartX();
    std::string text(1u << 20, ' ');
    // The letters repeat every 26 bytes and a 64 KiB piece leaves a remainder of 16, so a lost or
    // doubled piece shifts the pattern and the comparison fails.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
    {
        Peer reader(xvfb_.Name());
        ASSERT_TRUE(reader.Ready());
        ASSERT_EQ(t_.set(text.c_str()), 0);
        std::string data;
        Atom type = 0;
        ASSERT_TRUE(reader.Convert("UTF8_STRING", &data, &type));
        EXPECT_EQ(type, reader.Utf8());
        EXPECT_EQ(data.size(), text.size());
        EXPECT_TRUE(data == text);
    }
    Peer owner(xvfb_.Name());
    ASSERT_TRUE(owner.Ready());
    // Makes this text differ from the one set above, so a leftover copy of the launcher's own text
    // cannot pass for the owner's.
    text[0] = 'Z';
    owner.Own(Peer::kText, text);
    const int32_t size = static_cast<int32_t>(text.size()) + 1;
    EXPECT_EQ(t_.get(nullptr, 0), size);
    const std::string read = Get(size);
    EXPECT_EQ(result_, size);
    EXPECT_TRUE(read.substr(0, text.size()) == text);
}

TEST_F(Clipboard, NoOwnerAnImageOnlyOwnerAndASilentOne) {
    StartX();
    EXPECT_EQ(t_.get(nullptr, 0), 0);
    {
        Peer image(xvfb_.Name());
        ASSERT_TRUE(image.Ready());
        image.Own(Peer::kImageOnly);
        // An owner without text gives -1, whereas no owner at all gave 0.
        EXPECT_EQ(t_.get(nullptr, 0), -1);
    }
    Peer silent(xvfb_.Name());
    ASSERT_TRUE(silent.Ready());
    silent.Own(Peer::kSilent);
    const auto start = Clock::now();
    EXPECT_EQ(Get(8).front(), '#');
    EXPECT_EQ(result_, -1);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The lower bound shows that get did wait for the silent owner, the upper one that it gave up
    // in reasonable time.
    EXPECT_GE(waited, 450);
    EXPECT_LT(waited, 3000);
}

TEST_F(Clipboard, WithoutADisplaySetFailsAndGetHasNothing) {
    // Done after SetUp and before the first table call. With no display get returns -1, unlike the
    // 0 of a display whose clipboard has no owner.
    unsetenv("DISPLAY");
    EXPECT_EQ(t_.set("text"), 1);
    EXPECT_EQ(t_.get(nullptr, 0), -1);
}

}  // namespace
}  // namespace k7q::test
