/*
 * Carries bytes over a non-blocking TCP socket, so that a caller on the game thread never waits
 * for the network. Opening parses the URL, then connects at once to a numeric address or after an
 * asynchronous name lookup. Outgoing bytes are only queued by a write; a scheduler task finishes
 * the connect and later sends the queue. Incoming bytes are pulled from the socket when a caller
 * asks what is available or reads, and they stay readable from the receive buffer after the socket
 * has closed. The stream classes at the end are thin wrappers that share the connection's two
 * buffers.
 */
#include "framework/ostrel/src/common/microedition/io/socket_connection.h"

#include <cstring>
#include <vector>

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"

namespace qmt::microedition::io {

using lang::DString;
using lang::DStringPtr;
using lang::throwException;

namespace {

DSocketConnection::Opener g_opener = &DSocketConnection::open;

// Poll events of the C library layer.
constexpr int16_t kPollIn = 1, kPollPri = 2, kPollOut = 4, kPollFailed = 0x38;
// Together the two masks cover kPollIn, kPollPri and every kPollFailed bit (0x19 | 0x22 = 0x3B),
// so a socket that reports an error or hang-up is also passed to recv.
constexpr int16_t kReadableA = 0x19, kReadableB = 0x22;
constexpr int kPollRetries = 8;

// poll with time-out 0, again while it is interrupted; -1 on any other error.
int pollOnce(int fd, int16_t events, int16_t* revents) {
    zu::PollRecord record{fd, events, 0};
    int n = -1;
    for (int i = 0; i < kPollRetries; ++i) {
        // Cleared first, so that an error left by an earlier call is not taken for this one's. A
        // -1 that leaves it at 0 is retried like an interruption; eight such results in a row come
        // back as -1.
        zu::Errno() = 0;
        n = zu::poll(&record, 1, 0);
        if (n != -1 || (zu::Errno() != 0 && zu::Errno() != 4)) break;
    }
    *revents = record.revents;
    return n;
}

// Keeps the low byte of each character and adds a terminating zero, since inet_addr needs a C
// string.
std::vector<char> latin1(const DStringPtr& text) {
    std::vector<char> bytes(static_cast<size_t>(text->length()) + 1, '\0');
    for (int i = 0; i < text->length(); ++i) bytes[i] = static_cast<char>(text->charAt(i) & 0xFF);
    return bytes;
}

// Only the port is swapped here: inet_addr already gives the address in network byte order.
zu::SockAddr ipv4Address(uint16_t port, uint32_t address) {
    zu::SockAddr a{};
    a.family = 2;
    a.port = zu::htons(port);
    a.ipv4 = address;
    return a;
}

// Shortens the count to what the array holds from the offset: length 10, offset 8 and a count of 5
// give 2. An offset beyond the end makes the count negative.
void clampToArray(const lang::DbyteArrayPtr& array, int32_t offset, int32_t* n) {
    if (!array) throwException(lang::DNullPointerException);
    if (*n > array->length() - offset) *n = array->length() - offset;
}

}  // namespace

// Null restores the default opener, so there is one to call at any time.
void DSocketConnection::setOpener(Opener opener) { g_opener = opener ? opener : &DSocketConnection::open; }
DSocketConnection::Opener DSocketConnection::opener() { return g_opener; }

DSocketConnection::DSocketConnection(int32_t mode, bool timeouts) : mode_(mode), timeouts_(timeouts ? 1 : 0) {}

DSocketConnection::~DSocketConnection() {
    // Cancelling the lookup reaches onResolved through our weak id, which lives until the
    // base destructor: a count taken here keeps that call from deleting us a second time.
    addReference();
    close();
    lookup_ = nullptr;
}

lang::DPtr<DSocketConnection> DSocketConnection::open(const DStringPtr& url, int32_t mode, bool timeouts) {
    if (!url || !url->startsWith(DStringPtr(new DString(u"socket://")))) throwException(lang::DIllegalArgumentException);
    DStringPtr rest;
    try {
        rest = url->substring(9);
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DStringIndexOutOfBoundsException)) throw;
        throwException(lang::DIllegalArgumentException);
    }
    const int colon = rest->indexOf(u':');
    // Refuses a missing colon (-1) as well as an empty host (0).
    if (colon <= 0) throwException(lang::DIllegalArgumentException);
    lang::DPtr<DSocketConnection> c(new DSocketConnection(mode, timeouts));
    c->state_ = kOpening;
    c->host_ = rest->substring(0, colon);
    c->portText_ = rest->substring(colon + 1);
    // False covers a refused lookup or a framework exception, such as one over the port text. A
    // numeric address whose connect fails at once still returns a connection, already in state
    // kClosed, so callers must check the state.
    if (!c->connect()) throwException(lang::DIOException);
    return c;
}

bool DSocketConnection::connect() {
    outBuf_ = new util::DCyclicBuf(kOutBufSize, false);
    // The receive buffer takes the size that option 3 reports. A failed query or a size not above
    // 0 falls back to the default instead of failing the open.
    int32_t receiveSize = defaultReceiveSize_;
    try {
        receiveSize = getSocketOption(3);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        receiveSize = defaultReceiveSize_;
    }
    if (receiveSize <= 0) receiveSize = defaultReceiveSize_;
    inBuf_ = new util::DCyclicBuf(receiveSize, false);
    try {
        port_ = net::DInetAddress::parsePort(portText_);
        if (net::DInetAddress::isIpv4Literal(host_)) {
            connectTo(ipv4Address(port_, zu::inet_addr(latin1(host_).data())));
            return true;
        }
        auto delegate = net::ResolvedDelegate::bind<&DSocketConnection::onResolved>(this);
        lookup_ = net::DInetAddress::getByNameAsync(host_, delegate);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return false;
    }
    if (!lookup_) {
        setState(kClosed);
        return false;
    }
    // A lookup the platform refused has answered already.
    if (!lookup_->isPending()) lookup_ = nullptr;
    return true;
}

void DSocketConnection::onResolved(const net::DInetAddressPtr& address, bool cancelled) {
    lookup_ = nullptr;
    if (!address || cancelled) return setState(kClosed);
    // A connection closed while its lookup waited stays closed: state 0 is final.
    if (state_ == kClosed) return;
    const uint32_t a = zu::inet_addr(latin1(address->getHostAddress()).data());
    // inet_addr's error value, for text that is no IPv4 address.
    if (a == 0xFFFFFFFFu) return setState(kClosed);
    connectTo(ipv4Address(port_, a));
}

void DSocketConnection::connectTo(const zu::SockAddr& address) {
    socketFd_ = zu::socket(2, 1, 0);
    if (socketFd_ == -1) return setState(kClosed);
    int32_t on = 1;
    if (zu::ioctl(socketFd_, 1, &on) != 0) return setState(kClosed);
    connecting_ = false;
    if (zu::connect(socketFd_, &address, 24) == -1) {
        // In progress is no failure: the connect goes on in the background, and pump sees it end
        // when the socket turns writable.
        if (zu::Errno() != zu::kEINPROGRESS) return setState(kClosed);
        connecting_ = true;
    }
    if (!connecting_) state_ = kConnected;
    // Needed even when the connect succeeded at once, because pump is also what sends the queued
    // bytes.
    pumpTask_ = lang::WeakDelegate::bind<&DSocketConnection::pump>(this);
    if (util::DTaskScheduler* scheduler = util::DTaskScheduler::getInstance())
        scheduler->addTask(pumpTask_, 1, false, true);
}

// Closing this way takes the task off the scheduler but leaves the descriptor to closeDescriptor
// or close.
void DSocketConnection::setState(int32_t state) {
    state_ = state;
    if (state == kClosed && pumpTask_.target) {
        if (util::DTaskScheduler* scheduler = util::DTaskScheduler::getInstance()) scheduler->removeTask(pumpTask_);
        pumpTask_ = {};
    }
}

void DSocketConnection::closeDescriptor() {
    if (socketFd_ == -1) return;
    zu::SocketClose(socketFd_);
    socketFd_ = -1;
}

// Bytes still queued for sending are not flushed, while received ones stay readable. Repeated
// calls do no harm.
void DSocketConnection::close() {
    if (lookup_) {
        // The member is cleared before the cancel because that calls back into onResolved; the
        // local reference keeps the lookup alive meanwhile.
        net::DResolveAdressRequestStatusPtr lookup = lookup_;
        lookup_ = nullptr;
        lookup->cancel();
    }
    if (pumpTask_.target) {
        if (util::DTaskScheduler* scheduler = util::DTaskScheduler::getInstance()) scheduler->removeTask(pumpTask_);
        pumpTask_ = {};
    }
    closeDescriptor();
    state_ = kClosed;
}

void DSocketConnection::pump() {
    if (!connecting_ && (state_ != kConnected || outBuf_->getCount() == 0)) return;
    if (socketFd_ == -1) return setState(kClosed);
    int16_t revents = 0;
    if (pollOnce(socketFd_, kPollOut, &revents) < 0) return setState(kClosed);
    // Tested before writability, since a failed connect can report both.
    if (revents & kPollFailed) return setState(kClosed);
    if (!(revents & kPollOut)) {
        if (sendStalled_ && nowMs() - sendStalledSince_ > kSendStallMs) setState(kClosed);
        return;
    }
    if (connecting_) {
        connecting_ = false;
        state_ = kConnected;
    }
    bool retried = false;
    while (outBuf_->getCount() > 0) {
        int32_t length = 0;
        signed char* span = outBuf_->beginRead(&length);
        const long sent = zu::send(socketFd_, span, static_cast<size_t>(length), 0);
        if (sent > 0) {
            // Only what the socket took is released; with 3000 bytes queued and 2000 sent, the
            // next round offers from the remaining 1000.
            outBuf_->commitRead(static_cast<int32_t>(sent));
            writeStatus_ = 0;
            sendStalled_ = false;
            continue;
        }
        outBuf_->commitRead(0);
        if (sent == 0) {
            writeStatus_ = 0;
            sendStalled_ = false;
            return;
        }
        // The first refusal starts the stall clock and any successful send stops it. Later
        // refusals wait until kSendStallMs has passed; after that, or on another error, the
        // connection closes.
        if (zu::Errno() == zu::kEAGAIN) {
            if (!sendStalled_) {
                sendStalled_ = true;
                sendStalledSince_ = nowMs();
                return;
            }
            const int64_t stalled = nowMs() - sendStalledSince_;
            if (stalled < kSendStallMs) return;
            // Exactly at the limit: one more try.
            if (stalled == kSendStallMs && !retried) {
                retried = true;
                continue;
            }
            if (stalled == kSendStallMs) return;
        }
        writeStatus_ = -1;
        closeDescriptor();
        return setState(kClosed);
    }
}

// Options 0 to 4 index the table and ask the platform; 5 to 7 answer from the connection's own
// state and need no socket.
int32_t DSocketConnection::getSocketOption(int32_t option) {
    struct Query {
        int level, name, size;
    };
    static constexpr Query kQueries[] = {{6, 1, 4}, {1, 13, 8}, {1, 9, 4}, {1, 8, 4}, {1, 7, 4}};
    switch (option) {
        case 5: return state_ == kConnected ? 1 : 0;
        case 6: return readStatus_;
        case 7: return writeStatus_;
        default: break;
    }
    if (option < 0 || option > 4) throwException(lang::DIllegalArgumentException);
    if (option == 1 && state_ != kConnected) throwException(lang::DIOException);
    const Query& q = kQueries[option];
    int32_t value[2] = {0, 0};
    int length = q.size;
    if (zu::getsockopt(socketFd_, q.level, q.name, value, &length) != 0 || length != q.size)
        throwException(lang::DIOException);
    // This option fills two words, a switch and a value: {1, 10} gives 10, {0, 10} gives 0.
    if (option == 1) return value[0] ? value[1] : 0;
    return value[0];
}

qmt::io::DInputStream* DSocketConnection::openInputStream() { return new DSocketInputStream(this); }
qmt::io::DOutputStream* DSocketConnection::openOutputStream() { return new DSocketOutputStream(this); }

// Does the actual receiving: it moves bytes from the socket into the buffer until none are waiting
// or no room is left, so a call can also discover the peer's close and change the state.
int32_t DSocketConnection::available() {
    if (state_ != kConnected) return inBuf_->getCount();
    for (;;) {
        if (socketFd_ == -1) {
            readStatus_ = -2;
            break;
        }
        int16_t revents = 0;
        const int n = pollOnce(socketFd_, kPollIn | kPollPri, &revents);
        if (n < 0) {
            readStatus_ = -2;
            break;
        }
        if (n == 0 || !((revents & kReadableA) || (revents & kReadableB))) {
            readStatus_ = 0;
            break;
        }
        readStatus_ = 1;
        int32_t room = 0;
        signed char* span = inBuf_->beginWrite(&room);
        // Without room the rest waits in the socket until a read frees some space.
        if (!span) {
            readStatus_ = 0;
            break;
        }
        const long got = zu::recv(socketFd_, span, static_cast<size_t>(room), 0);
        if (got > 0) {
            inBuf_->commitWrite(static_cast<int32_t>(got));
            readStatus_ = 0;
            continue;
        }
        inBuf_->commitWrite(0);
        // Zero from recv means the peer has ended its side; what was buffered before still counts
        // as available.
        if (got == 0) {
            readStatus_ = -1;
            closeDescriptor();
            setState(kClosed);
        } else {
            readStatus_ = 0;
        }
        break;
    }
    return inBuf_->getCount();
}

// Returns 0 when a connected socket has nothing yet, and -1 once it is not connected and the
// buffer is empty. With 100 bytes left after a close, a read of 300 gives 100 and the next gives
// -1.
int32_t DSocketConnection::read(signed char* buffer, int32_t n) {
    if (state_ != kConnected && inBuf_->getCount() == 0) return -1;
    int32_t got = inBuf_->read(buffer, n);
    while (got < n && state_ == kConnected) {
        if (available() <= 0) break;
        got += inBuf_->read(buffer + got, n - got);
    }
    return got;
}

int32_t DSocketConnection::write(const signed char* buffer, int32_t n) {
    if (state_ != kConnected) throwException(lang::DIOException);
    const int32_t free = outBuf_->getFreeSpace();
    // The extra 2048 spares small writes that follow another growth: with 1000 free and 3000 to
    // write, it asks for 4048.
    if (free < n) outBuf_->grow(n - free + 2048);
    int32_t copied = 0;
    if (outBuf_->getCapacity() >= n) copied = outBuf_->write(buffer, n);
    if (n > 0 && copied <= 0) throwException(lang::DIOException);
    return copied;
}

int32_t DSocketInputStream::available() { return connection_->available(); }

int32_t DSocketInputStream::read(void* buffer, int32_t n) {
    if (!buffer || n < 0) throwException(lang::DIllegalArgumentException);
    if (!connection_) return -1;
    return connection_->read(static_cast<signed char*>(buffer), n);
}

int32_t DSocketInputStream::read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t n) {
    clampToArray(array, offset, &n);
    return read(array->data() + offset, n);
}

// Here -1 also means that no byte has arrived yet, not only the end.
int32_t DSocketInputStream::read() {
    if (connection_->available() <= 0) return -1;
    signed char b = 0;
    // The unsigned cast keeps a byte 0xFF as 255, distinct from -1.
    return connection_->read(&b, 1) == 1 ? static_cast<unsigned char>(b) : -1;
}

int32_t DSocketOutputStream::write(const void* buffer, int32_t n) {
    if (!connection_) throwException(lang::DIOException);
    return connection_->write(static_cast<const signed char*>(buffer), n);
}

void DSocketOutputStream::write(const lang::DbyteArrayPtr& array, int32_t offset, int32_t n) {
    clampToArray(array, offset, &n);
    write(array->data() + offset, n);
}

// Only the low eight bits are sent.
void DSocketOutputStream::write(int32_t byte) {
    const signed char b = static_cast<signed char>(byte);
    write(&b, 1);
}

}  // namespace qmt::microedition::io
