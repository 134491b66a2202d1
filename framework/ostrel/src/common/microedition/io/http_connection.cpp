/*
 * Speaks HTTP/1.1 over a socket connection without blocking on the reply. The constructor splits
 * the URL and opens the socket, sendRequest writes the request, and pollResponse is then called
 * repeatedly, moving state_ from kSent through kHeaders to kDone or kFailed. Once it is kDone,
 * openInputStream gives the body: a DHttpInputStream that first drains what header parsing left in
 * buffer_, wrapped in a DChunkedInputStream for chunked replies. The streams report activity back
 * to the connection, whose idle timeout depends on it.
 */
#include "framework/ostrel/src/common/microedition/io/http_connection.h"

#include <cstring>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"

namespace qmt::microedition::io {

using lang::DString;
using lang::DStringPtr;
using lang::throwException;

namespace {

// A unit that becomes CR or LF once cut to its low byte would split the request.
void refuseLineBreaks(const DStringPtr& text) {
    for (int i = 0; i < text->length(); ++i) {
        // Example: U+010A is not a line feed, but 0x010A & 0xFF = 0x0A, so it is refused.
        const unsigned low = text->text()[i] & 0xFF;
        if (low == '\r' || low == '\n') throwException(lang::DIllegalArgumentException);
    }
}

void writeText(qmt::io::DOutputStream* out, const DStringPtr& text) {
    lang::DbyteArrayPtr bytes = text->getBytes(false);
    out->write(bytes, 0, bytes->length());
}

void checkRange(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) {
    if (!array) throwException(lang::DNullPointerException);
    // The sum is taken in 64 bits, as offset 2147483647 plus length 1 would overflow an int32_t
    // and slip past the test.
    if (offset < 0 || length < 0 || int64_t(offset) + length > array->length())
        throwException(lang::DIndexOutOfBoundsException);
}

}  // namespace

DStringPtr DHttpConnection::GET() { return DStringPtr(new DString(u"GET")); }
DStringPtr DHttpConnection::POST() { return DStringPtr(new DString(u"POST")); }

DHttpConnection::DHttpConnection(const DStringPtr& url, int32_t mode, bool timeouts)
    : url_(url), mode_(mode), timeouts_(timeouts) {
    DStringPtr rest = url->substring(7);
    const int colon = rest->indexOf(u':');
    if (colon == 0) throwException(lang::DIllegalArgumentException);
    int slash;
    if (colon > 0) {
        host_ = rest->substring(0, colon);
        slash = rest->indexOf(u'/');
        port_ = lang::DInteger::decode(slash > colon ? rest->substring(colon + 1, slash)
                                                     : rest->substring(colon + 1));
    } else {
        slash = rest->indexOf(u'/');
        host_ = slash >= 1 ? rest->substring(0, slash) : rest;
    }
    // Without a slash the path is "/", because the request line needs one.
    path_ = slash >= 1 ? rest->substring(slash) : DStringPtr(new DString(u"/"));
    body_ = new qmt::io::DByteArrayOutputStream;
    buffer_ = new util::DCyclicBuf(1024, false);
    responseHeaders_ = new util::DHashtable(11, 75);
    requestHeaders_ = new util::DHashtable(11, 75);
    method_ = GET();
    message_ = new DString(u"");
    // Needs requestHeaders_ to exist already. Going through setRequestProperty also checks the
    // host for line breaks before it is used in the socket URL.
    setRequestProperty(DStringPtr(new DString(u"Host")), host_);
    DConnectionPtr sock = open(DStringPtr(new DString(u"socket://")) + host_ + u":" + port_, mode, timeouts);
    socket_ = static_cast<DSocketConnection*>(sock.raw());
}

DHttpConnection::~DHttpConnection() {
    // A caller may still hold the reply stream. A plain one loses its buffer_ and in_ here, so its
    // later reads answer -1 instead of using the connection's freed buffer.
    if (reply_) reply_->close();
    if (socketIn_) socketIn_->close();
    if (socket_) socket_->close();
}

int32_t DHttpConnection::getState() { return socket_ ? socket_->getState() : 0; }

void DHttpConnection::setRequestMethod(const DStringPtr& method) {
    // Once sendRequest has run, changes could no longer reach the server, so they raise
    // DIOException.
    if (state_ != kSetUp) throwException(lang::DIOException);
    if (!method) throwException(lang::DNullPointerException);
    refuseLineBreaks(method);
    method_ = method;
}

void DHttpConnection::setRequestProperty(const DStringPtr& key, const DStringPtr& value) {
    if (state_ != kSetUp) throwException(lang::DIOException);
    if (!key || !value) throwException(lang::DNullPointerException);
    refuseLineBreaks(key);
    refuseLineBreaks(value);
    requestHeaders_->put(key, value);
}

// Collects the body in memory; sendRequest writes it after the headers and then drops it, so this
// answers null afterwards.
qmt::io::DByteArrayOutputStream* DHttpConnection::openOutputStream() { return body_.raw(); }

void DHttpConnection::sendRequest() {
    // Raised before anything is written or changed, so a connection still being set up stays that
    // way and the call can be made again later.
    if (!socket_ || socket_->getState() != 2) throwException(lang::DIOException);
    qmt::io::DOutputStreamPtr held(socket_->openOutputStream());
    qmt::io::DOutputStream* out = held.get();
    writeText(out, method_ + u" " + path_ + u" HTTP/1.1\r\n");
    for (util::DEnumerationPtr keys = requestHeaders_->keys(); keys->hasMoreElements();) {
        auto* key = static_cast<DString*>(keys->nextElement());
        DStringPtr k(key);
        writeText(out, k + u": " + DStringPtr(static_cast<DString*>(requestHeaders_->get(k))) + u"\r\n");
    }
    writeText(out, DStringPtr(new DString(u"\r\n")));
    // The body goes out as collected. No Content-Length is added here; one is sent only if it was
    // set as a request property.
    if (body_->size() > 0) out->write(body_->toByteArray(), 0, body_->size());
    body_ = nullptr;
    socketIn_ = socket_->openInputStream();
    responseHeaders_->clear();
    code_ = -1;
    message_ = new DString(u"");
    // -1 means the idle clock hasn't started, and isTimedOut answers false until it has.
    lastActivity_ = -1;
    headerBytes_ = 0;
    state_ = kSent;
}

void DHttpConnection::noteActivity() { lastActivity_ = nowMs(); }

bool DHttpConnection::isTimedOut() {
    if (lastActivity_ <= 0) return false;
    // An idle time of exactly kIdleTimeoutMs still passes. Running out also moves the connection
    // to kFailed, so this is more than a query.
    if (nowMs() - lastActivity_ > kIdleTimeoutMs) {
        state_ = kFailed;
        return true;
    }
    return false;
}

// Reads into the buffer's contiguous free space; false on a read failure.
bool DHttpConnection::readIntoBuffer() {
    int32_t room = 0;
    signed char* dst = buffer_->beginWrite(&room);
    int32_t got = 0;
    bool ok = true;
    try {
        // With no room the read is skipped and counts as a success of 0 bytes.
        got = room > 0 ? socketIn_->read(dst, room) : 0;
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        ok = false;
    }
    if (got > 0) {
        noteActivity();
        headerBytes_ += got;
    }
    // Closes the beginWrite above even when the read failed or brought nothing; 0 then leaves the
    // contents as they were.
    if (dst) buffer_->commitWrite(got > 0 ? got : 0);
    // A negative count from the socket is reported as a failure, just like an exception.
    return ok && got >= 0;
}

DStringPtr DHttpConnection::takeLine() {
    // Takes one line out of the buffer, without its LF but with any CR before it, which the
    // callers strip. "A\r\n" has lf = 2 and gives "A\r". Without an LF it answers null and leaves
    // the buffer as it was.
    const int32_t lf = buffer_->indexOf('\n');
    if (lf < 0) return nullptr;
    if (lf == 0) {
        buffer_->readByte();
        return DStringPtr(new DString(u""));
    }
    // Each byte becomes one unit (Latin-1).
    lang::DcharArrayPtr units(new lang::DcharArray(lf));
    for (int32_t i = 0; i < lf; ++i) units->data()[i] = static_cast<char16_t>(buffer_->readByte() & 0xFF);
    buffer_->readByte();
    return DStringPtr(new DString(units->data(), lf));
}

// True means polling is over, with success or failure told apart by state_; false means call again
// later. Each call handles what has arrived and never waits for more.
bool DHttpConnection::pollResponse() {
    if (!socketIn_) throwException(lang::DIOException);
    if (state_ == kDone || state_ == kFailed) return true;
    if (socketIn_->available() <= 0 && buffer_->getCount() == 0) {
        // A peer that hung up before the header block ended sends nothing more.
        if (getState() == DSocketConnection::kClosed) return failed();
        // The idle clock starts at the first poll that finds nothing, so a server that never
        // answers times out too.
        if (state_ == kSent && lastActivity_ < 0) noteActivity();
        return isTimedOut();
    }
    if (state_ == kSent) {
        // The buffer grows only in the header state, so a status line that fills it without an LF
        // fails.
        if (buffer_->getFreeSpace() == 0) return failed();
        if (!readIntoBuffer()) return failed();
        if (buffer_->indexOf('\n') < 0) return endsUnfinished();
        DStringPtr line = takeLine();
        if (line->length() < 4 || !line->substring(0, 4)->toUpperCase()->equals(u"HTTP"))
            return failed();
        const int sp1 = line->indexOf(u' ');
        if (sp1 < 0) {
            state_ = kFailed;
            throwException(lang::DIOException);
        }
        const int sp2 = line->indexOf(u' ', sp1 + 1);
        if (sp2 < 0) return failed();
        // For "HTTP/1.1 200 OK\r", sp1 = 8 and sp2 = 12, so the code is characters 9 to 11, "200".
        // The length 16 drops to end = 15 without the CR, and the message is characters 13 and 14,
        // "OK".
        code_ = lang::DInteger::decode(line->substring(sp1 + 1, sp2));
        int end = line->length();
        if (end > sp2 + 1 && line->charAt(end - 1) == u'\r') --end;
        message_ = line->substring(sp2 + 1, end);
        state_ = kHeaders;
        // Header lines that came in the same read stay buffered; the next poll gets past the empty
        // check because getCount() is not 0.
        return false;
    }
    // Headers: the buffer grows for long blocks, up to a bound against endless headers.
    if (headerBytes_ > kMaxHeaderBytes) return failed();
    if (buffer_->getFreeSpace() == 0) {
        buffer_->grow(1024);
        if (buffer_->getFreeSpace() == 0) return failed();
    }
    // A failed read matters only if the buffer is empty; lines that had already arrived are still
    // parsed.
    const bool ok = readIntoBuffer();
    if (buffer_->getCount() == 0) {
        if (!ok) return failed();
        readIntoBuffer();
        return false;
    }
    for (;;) {
        // The incomplete line has not been taken, so its bytes stay in the buffer and can be
        // completed by a later read.
        if (buffer_->indexOf('\n') < 0) return endsUnfinished();
        DStringPtr line = takeLine();
        int end = line->length();
        if (end > 0 && line->charAt(end - 1) == u'\r') --end;
        if (end == 0) {
            // The blank line ends the headers. Whatever follows it in buffer_ is the start of the
            // body and is left for DHttpInputStream.
            state_ = kDone;
            return true;
        }
        const int colon = line->indexOf(u':');
        // Refuses an empty name and a line without a colon.
        if (colon < 1 || colon >= end) return failed();
        int from = colon + 1;
        while (from < end && (line->charAt(from) == u' ' || line->charAt(from) == u'\t')) ++from;
        // "Content-Type: text/html\r" has colon = 12 and end = 23; skipping the blank gives from =
        // 14, so the value is "text/html".
        responseHeaders_->put(line->substring(0, colon)->trim(), line->substring(from, end));
    }
}

void DHttpConnection::checkResponseState() {
    // A failed exchange and one still under way raise different exceptions, so callers can tell
    // "never" from "not yet".
    if (state_ == kFailed) throwException(lang::DIOException);
    if (state_ != kDone) throwException(lang::DIllegalStateException);
}

DStringPtr DHttpConnection::lookup(const char16_t* name) {
    DStringPtr key(new DString(name));
    if (auto* v = responseHeaders_->get(key)) return DStringPtr(static_cast<DString*>(v));
    // Names are stored as the server spelled them but are case-insensitive in HTTP, so a miss on
    // the exact spelling falls back to a scan of all keys.
    for (util::DEnumerationPtr keys = responseHeaders_->keys(); keys->hasMoreElements();) {
        DStringPtr k(static_cast<DString*>(keys->nextElement()));
        if (k->equalsIgnoreCase(key)) return DStringPtr(static_cast<DString*>(responseHeaders_->get(k)));
    }
    return nullptr;
}

DStringPtr DHttpConnection::getHeaderField(const DStringPtr& name) {
    checkResponseState();
    return name ? lookup(name->text()) : nullptr;
}

DStringPtr DHttpConnection::getEncoding() { checkResponseState(); return lookup(u"Content-Encoding"); }
DStringPtr DHttpConnection::getType() { checkResponseState(); return lookup(u"Content-Type"); }
int32_t DHttpConnection::getResponseCode() { checkResponseState(); return code_; }

int64_t DHttpConnection::getLength() {
    checkResponseState();
    DStringPtr v = lookup(u"Content-Length");
    // -1 stands for a missing header. announcedLength also turns a value that can't be decoded
    // into -1, which isLengthBad then tells apart.
    return v ? lang::DLong::decode(v) : -1;
}

qmt::io::DInputStream* DHttpConnection::openInputStream() {
    if (state_ == kSetUp) throwException(lang::DIllegalStateException);
    if (state_ == kSent || state_ == kHeaders) throwException(lang::DIllegalStateException);
    // Also catches kFailed: getHeaderField checks the state and raises DIOException.
    DStringPtr te = getHeaderField(DStringPtr(new DString(u"Transfer-Encoding")));
    // The stream is made once, and later calls return the same one at its current position; a
    // second one would compete for the same bytes.
    if (!reply_) {
        auto* http = new DHttpInputStream(this, socketIn_.get(), buffer_.get(), url_);
        // Set for chunked replies as well, which is why the body checks below look at
        // chunkedReply_ first.
        plainReply_ = http;
        if (te && te->equalsIgnoreCase(u"chunked"))
            reply_ = chunkedReply_ = new DChunkedInputStream(http);
        else
            reply_ = http;
    }
    return reply_.raw();
}

int64_t DHttpConnection::announcedLength() {
    if (state_ != kDone) return -1;
    try {
        return getLength();
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    return -1;
}

bool DHttpConnection::isBodyComplete() {
    if (chunkedReply_) return chunkedReply_->atEnd();
    if (!plainReply_) return false;
    const int64_t length = announcedLength();
    // Without a usable length this is false, since a byte count can't show the end of such a body.
    // With length 10 and 4 delivered it is false here and true in isBodyCut.
    return length >= 0 && plainReply_->delivered() >= length;
}

bool DHttpConnection::isBodyCut() {
    if (chunkedReply_) return !chunkedReply_->atEnd();
    if (!plainReply_) return false;
    const int64_t length = announcedLength();
    // Also true while a body is still arriving, so it says something only once the transfer has
    // stopped.
    return length >= 0 && plainReply_->delivered() < length;
}

bool DHttpConnection::isBodyMalformed() const { return chunkedReply_ && chunkedReply_->hasError(); }

bool DHttpConnection::isLengthBad() {
    if (state_ != kDone || chunkedReply_ || !lookup(u"Content-Length")) return false;
    // Reached only when the header is present, so a negative answer means its value was negative
    // or couldn't be decoded.
    return announcedLength() < 0;
}

qmt::io::DDataInputStream* DHttpConnection::openDataInputStream() {
    qmt::io::DInputStream* in = openInputStream();
    return in ? new qmt::io::DDataInputStream(in) : nullptr;
}

DHttpInputStream::DHttpInputStream(DHttpConnection* owner, qmt::io::DInputStream* in,
                                   util::DCyclicBuf* buffer, const DStringPtr& name)
    : in_(in), buffer_(buffer), name_(name), owner_(owner->weakPointer()) {}

int32_t DHttpInputStream::available() {
    int32_t n = 0;
    if (buffer_) {
        n = buffer_->getCount();
        // Once drained, the buffer is let go for good and all further bytes come straight from the
        // socket stream.
        if (n == 0) buffer_ = nullptr;
    }
    return n + (in_ ? in_->available() : 0);
}

int32_t DHttpInputStream::read(void* dst, int32_t n) {
    if (!dst) throwException(lang::DNullPointerException);
    if (n < 0) throwException(lang::DIndexOutOfBoundsException);
    if (n == 0) return 0;
    int32_t got = 0;
    if (buffer_) {
        got = buffer_->read(static_cast<signed char*>(dst), n);
        if (buffer_->getCount() == 0) buffer_ = nullptr;
    }
    if (got < n && in_) {
        const int32_t more = in_->read(static_cast<signed char*>(dst) + got, n - got);
        // An end or error is passed on only if the buffer gave nothing. Otherwise the buffered
        // bytes are returned first: with n = 100, 30 buffered and a failing socket, the answer is
        // 30.
        if (more < 0 && got == 0) return more;
        if (more > 0) got += more;
    }
    noteActivity();
    delivered_ += got;
    // No bytes is reported as -1, whether the body has ended or is just late, so callers should
    // ask available() first.
    return got == 0 ? -1 : got;
}

void DHttpInputStream::noteActivity() {
    if (lang::DObjectPtr o = owner_.get()) static_cast<DHttpConnection*>(o.get())->noteActivity();
}

int32_t DHttpInputStream::read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) {
    checkRange(array, offset, length);
    return read(array->data() + offset, length);
}

int32_t DHttpInputStream::read() {
    const int32_t b = buffer_ && buffer_->getCount() > 0 ? buffer_->readByte() & 0xFF : in_ ? in_->read() : -1;
    noteActivity();
    if (b >= 0) ++delivered_;
    return b;
}

void DHttpInputStream::close() {
    // Only lets go of the source; the socket stream itself is closed by the connection's
    // destructor.
    in_ = nullptr;
    buffer_ = nullptr;
}

bool DChunkedInputStream::readChunkSize() {
    // remaining_ is -1 while the next size is unknown. The partial line is kept in members, so a
    // size line split over several calls resumes where it stopped. False means more bytes are
    // needed or, with error_ set, that the line was malformed.
    if (remaining_ >= 0) return true;
    while (inner_ && inner_->available() > 0) {
        const int32_t b = inner_->read();
        if (b < 0) return false;
        // CR is skipped, so only the LF ends the line.
        if (b == '\r') continue;
        if (b != '\n') {
            // A chunk extension (";name=value" after the size) is allowed and means nothing
            // here: it is read and dropped, still within a bounded line.
            if (inExtension_ || b == ';') {
                inExtension_ = true;
                if (++extensionLength_ > kMaxExtensionLine) {
                    error_ = true;
                    return false;
                }
                continue;
            }
            // Bounds the write into the fixed line_ array.
            if (lineLength_ >= kMaxSizeLine) {
                error_ = true;
                return false;
            }
            line_[lineLength_++] = static_cast<char16_t>(b);
            continue;
        }
        // Blanks may stand between the size and its extensions.
        if (inExtension_)
            while (lineLength_ > 0 && (line_[lineLength_ - 1] == u' ' || line_[lineLength_ - 1] == u'\t')) --lineLength_;
        inExtension_ = false;
        extensionLength_ = 0;
        try {
            // Sizes are hexadecimal: the line "1a;x=1" leaves "1a" in line_ and sets remaining_ to
            // 26.
            remaining_ = lang::DInteger::parseInt(DStringPtr(new DString(line_, lineLength_)), 16);
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
            error_ = true;
        }
        lineLength_ = 0;
        // A sign would get through the parser, but a negative size makes no sense and would clash
        // with the -1 marker.
        if (error_ || remaining_ < 0) {
            error_ = true;
            return false;
        }
        // A chunk of size 0 ends the body, and no further size line is looked for after it.
        if (remaining_ == 0) lastChunk_ = true;
        return true;
    }
    return false;
}

bool DChunkedInputStream::skipChunkEnd() {
    // Takes the CR LF after a chunk's data. lineEnds_ remembers that the first of the two bytes
    // has been taken, as they may arrive in different calls.
    if (remaining_ == -1) return true;
    while (inner_ && lineEnds_ <= 1 && inner_->available() > 0) {
        const int32_t b = inner_->read();
        if (lineEnds_ == 0 && b != '\n' && b >= 0) {
            lineEnds_ = 1;
        } else if (lineEnds_ == 1 && b == '\n') {
            lineEnds_ = 0;
            // Without this readChunkSize would return at once with the old 0 instead of reading
            // the next size line.
            remaining_ = -1;
            return true;
        } else {
            error_ = true;
            return false;
        }
    }
    return false;
}

int32_t DChunkedInputStream::available() {
    if (error_ || !inner_) return 0;
    // Although it looks like a query, this moves the parser on past line ends and size lines, so
    // that only body bytes are counted.
    if (remaining_ == -1 && !readChunkSize()) return 0;
    if (remaining_ == 0) {
        if (lastChunk_ || !skipChunkEnd() || !readChunkSize()) return 0;
    }
    const int32_t in = inner_->available();
    // With 26 bytes left in the chunk and 1000 waiting the answer is 26, as the bytes beyond
    // belong to the framing and later chunks.
    return remaining_ < in ? remaining_ : in;
}

int32_t DChunkedInputStream::read(void* dst, int32_t n) {
    if (error_ || !inner_) return -1;
    if (remaining_ == -1 && !readChunkSize()) return -1;
    if (remaining_ == 0) {
        if (lastChunk_ || !skipChunkEnd() || !readChunkSize() || remaining_ == 0) return -1;
    }
    // One read never crosses a chunk's end: asking for 100 with 26 left gives at most 26, and the
    // caller reads again for more.
    const int32_t want = n < remaining_ ? n : remaining_;
    if (want <= 0) return -1;
    const int32_t got = inner_->read(dst, want);
    if (got > 0) remaining_ -= got;
    return got;
}

int32_t DChunkedInputStream::read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) {
    checkRange(array, offset, length);
    return read(array->data() + offset, length);
}

int32_t DChunkedInputStream::read() {
    // Unsigned, so that a byte 0xFF is returned as 255 and not mistaken for the end mark -1.
    unsigned char b = 0;
    const int32_t got = read(&b, 1);
    return got < 0 ? got : (got == 0 ? -1 : b);
}

}  // namespace qmt::microedition::io
