/*
 * Queues analytics events, mirrors them in a file and uploads them as one JSON array by HTTP POST.
 * init prepares the header values and loads the stored queue; before it, addEvent and send return
 * at once. addEvent appends, saves and may call send, which marks the events it packs and lets one
 * request run at a time. The reply travels through uploadDone and onSendResult to applyReply,
 * where "0" removes the marked events and any other outcome keeps them, up to a bound, for the
 * next upload. All of this works on one shared QueueState.
 */
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"

#include <string>

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "framework/ostrel/src/common/io/file.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace analytics {

namespace {

using qmt::microedition::io::DAsyncHttpBufferedRequest;
using qmt::microedition::io::DConnection;
using qmt::microedition::io::DConnectionPtr;
using qmt::microedition::io::DHttpConnection;
using qmt::microedition::io::DHttpConnectionPtr;

// JSON key, clip limit, source; in the header's order.
struct HeaderField {
    const char* key;
    // Counted in UTF-16 units of the raw value, before escaping.
    int limit;
    lang::DStringPtr BKStatistic::Sources::*source;  // null: the referrer
};
// The position in this table is also the index into QueueState::header, which init fills and
// buildHeader reads.
constexpr HeaderField kHeaderFields[] = {
    {"game_id", 30, &BKStatistic::Sources::appId},
    {"game_type", 24, &BKStatistic::Sources::appType},
    {"prov_id", 30, &BKStatistic::Sources::provId},
    {"port_id", 30, &BKStatistic::Sources::portId},
    {"user_id", 30, &BKStatistic::Sources::userId},
    {"device_id", 64, &BKStatistic::Sources::deviceId},
    {"channel", 32, &BKStatistic::Sources::channel},
    {"phone_sys_id", 128, &BKStatistic::Sources::phoneSid},
    {"version", 16, &BKStatistic::Sources::appVersion},
    {"bksdk_version", 8, &BKStatistic::Sources::sdkVersion},
    {"lang", 5, &BKStatistic::Sources::language},
    {"referrer", 255, nullptr},
};
// Taken from the table, so a new row also enlarges the header array and both loops over it.
constexpr int kHeaderCount = sizeof(kHeaderFields) / sizeof(kHeaderFields[0]);
// The only platform type for which getReferrer asks the Android activity.
constexpr int kPlatformWithReferrer = 8;

struct QueueState {
    bool initialised = false;
    // Set once a request is queued and cleared by its reply; while set, send only records the wish
    // for another upload.
    bool inFlight = false;
    // Outlives the reply: onSendResult starts no upload itself, so the next addEvent or flush
    // carries out the postponed one.
    bool sendPending = false;
    // Oldest first, since addEvent appends; applyReply relies on this when it trims from the
    // front.
    qmt::util::DVectorPtr events;
    lang::DStringPtr fileName;
    qmt::util::AsyncRequestQueuePtr requests;
    lang::DStringPtr endpoint;
    // Already clipped and escaped, so buildHeader can copy the values between quotes as they are.
    lang::DStringPtr header[kHeaderCount];
};

QueueState& state() {
    static QueueState s;
    return s;
}

bool isIOFamily(const lang::DExceptionBase& e) { return e.is(lang::DIOException); }

// The cast is unchecked, so nothing but a StatisticEvent may be put into the vector, also by
// callers that reach it through events().
StatisticEvent* eventAt(int i) { return static_cast<StatisticEvent*>(state().events->elementAt(i)); }

lang::DStringPtr textOf(const std::u16string& s) { return lang::DString::fromUnits(s.data(), static_cast<int>(s.size())); }

// A plain function with the callback's signature; the queue's state is static, so send passes no
// target object.
void uploadDone(lang::DObject*, const lang::DbyteArrayPtr& reply, const lang::DObjectPtr& unused) {
    BKStatistic::onSendResult(reply, unused);
}

}  // namespace

qmt::util::DVectorPtr& BKStatistic::events() { return state().events; }

bool BKStatistic::initialised() { return state().initialised; }
bool BKStatistic::inFlight() { return state().inFlight; }
bool BKStatistic::sendPending() { return state().sendPending; }

void BKStatistic::init(const Sources& sources) {
    QueueState& s = state();
    s.events = new qmt::util::DVector;
    s.fileName = kFileName;
    s.requests = new qmt::util::AsyncRequestQueue;
    s.endpoint = sources.url;
    for (int i = 0; i < kHeaderCount; ++i) {
        const HeaderField& f = kHeaderFields[i];
        // Clipping comes before escaping, so a cut cannot fall inside an escape sequence. With
        // limit 5, "ab/cdef" becomes "ab/cd" and then "ab\/cd", six characters long.
        s.header[i] = escapeJson(clip(f.source ? sources.*f.source : getReferrer(), f.limit));
    }
    // shutdown leaves this flag as it was; an upload cancelled there would otherwise block each
    // send after a new init.
    s.inFlight = false;
    s.initialised = true;
    // Has to come last: load returns at once unless initialised is set and the vector and file
    // name exist.
    load();
}

// Writes nothing, because addEvent saves after each append; the stored events come back with the
// next init.
void BKStatistic::shutdown() {
    QueueState& s = state();
    if (s.requests && !s.requests->isEmpty()) s.requests->cancelAll(0, false);
    s.requests = nullptr;
    s.events = nullptr;
    s.fileName = nullptr;
    // A reply that still arrives after this finds the flag down, and applyReply returns before it
    // touches the released vector.
    s.initialised = false;
    s.endpoint = nullptr;
    for (lang::DStringPtr& h : s.header) h = nullptr;
}

// Asks twice: first for the size, then for the bytes. The size includes a closing byte that is not
// part of the text, so 12 gives 11 bytes of UTF-8. A second answer of another size, or bytes that
// do not decode, give null, which clip turns into an empty header value.
lang::DStringPtr BKStatistic::getReferrer() {
    if (lang::DSystem::getPlatformType() != kPlatformWithReferrer || !zu::k8qAndroidActivityAvailable()) return nullptr;
    const int32_t size = zu::k8qAndroidActivityGetReferrer(nullptr, 0);
    if (size < 1) return nullptr;
    std::string buffer(static_cast<size_t>(size), '\0');
    if (zu::k8qAndroidActivityGetReferrer(buffer.data(), size) != size) return nullptr;
    try {
        return lang::DString::fromUTF8(buffer.data(), size - 1);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

void BKStatistic::append(std::u16string& out, const lang::DStringPtr& text) {
    if (text) out.append(text->text(), static_cast<size_t>(text->length()));
}

void BKStatistic::appendAscii(std::u16string& out, const char* text) {
    while (*text) out.push_back(static_cast<char16_t>(*text++));
}

lang::DStringPtr BKStatistic::buildHeader() {
    // Filled in one pass, so that a value cannot be taken for another's placeholder.
    std::u16string out;
    for (int i = 0; i < kHeaderCount; ++i) {
        appendAscii(out, i == 0 ? "{\"" : ",\"");
        appendAscii(out, kHeaderFields[i].key);
        appendAscii(out, "\":\"");
        append(out, state().header[i]);
        out.push_back(u'"');
    }
    out.push_back(u'}');
    return textOf(out);
}

// Gives [header,event,event...] and, as a side effect, marks each packed event as sent. An event
// added while the upload runs stays unmarked, so a "0" reply does not remove it. Events marked by
// a failed upload are packed again, since the loop takes marked ones too.
lang::DStringPtr BKStatistic::buildBody() {
    QueueState& s = state();
    std::u16string out(u"[");
    append(out, buildHeader());
    for (int i = 0; s.events && i < s.events->size(); ++i) {
        out.push_back(u',');
        append(out, eventAt(i)->toJson());
        eventAt(i)->sent = true;
    }
    out.push_back(u']');
    return textOf(out);
}

lang::DStringPtr BKStatistic::uploadUrl() {
    const lang::DStringPtr& url = state().endpoint;
    // A null, empty or one-character endpoint counts as not configured.
    return url && url->length() >= 2 ? url : lang::DStringPtr(kDefaultUrl);
}

std::string BKStatistic::utf8(const lang::DStringPtr& text) {
    std::string out;
    const int n = text ? text->length() : 0;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        uint32_t c = text->charAt(i);
        if (c >= 0xD800 && c <= 0xDFFF) {
            // Only a high surrogate followed by a low one forms a pair; a lone half becomes
            // U+FFFD, so the output stays valid UTF-8.
            const bool pair = c <= 0xDBFF && i + 1 < n && text->charAt(i + 1) >= 0xDC00 && text->charAt(i + 1) <= 0xDFFF;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98
            // 80. The ++i consumes the low half, which the loop must not see again.
            c = pair ? 0x10000 + ((c - 0xD800) << 10) + (text->charAt(++i) - 0xDC00u) : 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

void BKStatistic::send() {
    QueueState& s = state();
    if (!s.initialised) return;
    if (s.inFlight) {
        s.sendPending = true;
        return;
    }
    // Cleared before the empty check, so a postponed send with nothing left to upload is settled
    // as well.
    s.sendPending = false;
    if (!s.events || s.events->size() == 0) return;
    const std::string body = utf8(buildBody());
    try {
        DConnectionPtr opened = DConnection::open(uploadUrl(), 3, true);
        if (!opened || !opened->instanceOf("DHttpConnection")) return;
        DHttpConnectionPtr http(static_cast<DHttpConnection*>(opened.raw()));
        http->setRequestMethod(DHttpConnection::POST());
        http->setRequestProperty(u"Content-Type", u"application/json; charset=utf-8");
        http->setRequestProperty(u"Connection", u"close");
        const int32_t length = static_cast<int32_t>(body.size());
        lang::DbyteArrayPtr bytes(new lang::DbyteArray(length, reinterpret_cast<const signed char*>(body.data())));
        qmt::io::DOutputStreamPtr out(http->openOutputStream());
        out->write(bytes, 0, length);
        http->setRequestProperty(u"Content-Length", lang::DStringPtr(u"") + length);
        const DAsyncHttpBufferedRequest::Callback done{nullptr, &uploadDone, 0};
        s.requests->add(qmt::util::AsyncRequestPtr(new DAsyncHttpBufferedRequest(nullptr, done, nullptr, http)));
        // Set only after the request has been queued: an exception or early return above leaves it
        // false, and a later send can try again.
        s.inFlight = true;
    } catch (const lang::DExceptionBase& e) {
        // The events stay marked; the next send carries them again.
        if (!e.isFramework()) throw;
    }
}

void BKStatistic::onSendResult(const lang::DbyteArrayPtr& reply, const lang::DObjectPtr&) {
    QueueState& s = state();
    // Cleared before the reply is judged, so that a null, unreadable or refused reply cannot block
    // later uploads.
    s.inFlight = false;
    try {
        lang::DStringPtr text;
        try {
            if (reply) text = lang::DString::fromUTF8(reply);
        } catch (const lang::DExceptionBase& e) {
            // Not text: judged like any other reply but "0".
            if (!e.isFramework()) throw;
        }
        applyReply(text);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

void BKStatistic::load() {
    QueueState& s = state();
    if (!s.initialised || !s.events) return;
    // A save cut off between its steps is taken back first.
    const lang::DStringPtr name = s.fileName;
    // A failed recovery does not end the load; the read below decides what can be used.
    try {
        qmt::io::DFile::forPath(name)->recoverReplaced();
    } catch (const lang::DExceptionBase&) {
    }
    try {
        qmt::io::DDataInputStreamPtr in(new qmt::io::DDataInputStream(qmt::io::DFileInputStream::open(name, false)));
        try {
            readEvents(in, s.events);
        } catch (...) {
            // readEvents deals with I/O errors itself, so other exceptions arrive here; the stream
            // is closed before they go on to the caller.
            in->close();
            throw;
        }
        in->close();
    } catch (const lang::DExceptionBase& e) {
        if (!isIOFamily(e)) throw;
        // A file that is missing or cannot be opened means an empty queue, not a failed init.
        s.events->removeAllElements();
    }
}

void BKStatistic::readEvents(const qmt::io::DDataInputStreamPtr& in, const qmt::util::DVectorPtr& events) {
    try {
        // An event holds at least its type, its parameter count and its time.
        int count = in->readCount(14);
        for (int i = 0; i < count; ++i) events->addElement(StatisticEvent::readFrom(in));
    } catch (const lang::DExceptionBase& e) {
        if (!isIOFamily(e)) throw;
        // A damaged file gives no events at all: those read before the error are dropped too.
        events->removeAllElements();
    }
}

void BKStatistic::save() {
    QueueState& s = state();
    if (!s.initialised || !s.events) return;
    // Written whole through the replacing write: a kill or a power loss leaves the queue as
    // stored before or after, never half of it.
    try {
        qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream);
        qmt::io::DDataOutputStreamPtr out(new qmt::io::DDataOutputStream(qmt::io::DOutputStreamPtr(bytes)));
        // The count goes first because readEvents needs it before the events.
        out->writeInt(s.events->size());
        for (int i = 0; i < s.events->size(); ++i) eventAt(i)->write(out);
        qmt::io::DFile::forPath(s.fileName)->replaceWith(bytes->toByteArray());
    } catch (const lang::DExceptionBase& e) {
        // An I/O error is dropped; the queue stays in memory, and the next save writes all of it
        // again.
        if (!isIOFamily(e)) throw;
    }
}

void BKStatistic::addEvent(const lang::DStringPtr& type, const DStringArray2dPtr& pairs) {
    QueueState& s = state();
    if (!s.initialised) return;
    // init and shutdown change the flag and the vector together, so this is reached only if a
    // caller cleared the vector through events().
    if (!s.events) lang::throwException(lang::DIllegalStateException);
    s.events->addElement(StatisticEvent::create(type, pairs));
    // Saved before any upload starts, so the new event is already in the file if the process ends
    // during the request.
    save();
    // send() itself only asks for the next upload while one is in flight.
    if (s.events->size() > kSendThreshold) s.sendPending = true;
    // Also true when an earlier send was postponed, so the first event after the reply starts that
    // upload even if the queue is short.
    if (s.sendPending) send();
}

// Changes the memory only; a caller that wants the file to follow has to call save, as applyReply
// does.
void BKStatistic::removeEvents(bool onlySent) {
    QueueState& s = state();
    if (!s.initialised || !s.events) return;
    if (!onlySent) {
        s.events->removeAllElements();
        return;
    }
    // Runs backwards because a removal shifts the later elements down. Going forwards with events
    // 1 and 2 marked, removing 1 would move 2 into its place and the loop would step over it.
    for (int i = s.events->size() - 1; i >= 0; --i)
        if (eventAt(i)->sent) s.events->removeElementAt(i);
}

void BKStatistic::applyReply(const lang::DStringPtr& reply) {
    QueueState& s = state();
    if (!s.initialised || !s.events) return;
    if (reply && reply->equals(u"0")) {
        removeEvents(true);
        save();
        return;
    }
    // Any other outcome keeps the queue, but never beyond its bound.
    if (s.events->size() <= kMaxQueued) return;
    while (s.events->size() > kMaxQueued) s.events->removeElementAt(0);
    // Reached only when old events were dropped, so a failed upload within the bound costs no file
    // write.
    save();
}

// Null becomes an empty string, so each header key still gets a value.
lang::DStringPtr BKStatistic::clip(const lang::DStringPtr& text, int limit) {
    if (!text) return lang::DStringPtr(u"");
    if (text->length() > limit) return text->substring(0, limit);
    return text;
}

lang::DStringPtr BKStatistic::escapeJson(const lang::DStringPtr& text) {
    if (!text) return text;
    static const char hex[] = "0123456789abcdef";
    std::u16string out;
    out.reserve(static_cast<size_t>(text->length()));
    for (int i = 0; i < text->length(); ++i) {
        char16_t c = text->charAt(i);
        switch (c) {
        case u'\\': out += u"\\\\"; break;
        case u'"': out += u"\\\""; break;
        case u'/': out += u"\\/"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        default:
            if (c < 0x20) {
                out += u"\\u00";
                out.push_back(static_cast<char16_t>(hex[c >> 4]));
                out.push_back(static_cast<char16_t>(hex[c & 15]));
            } else {
                out.push_back(c);
            }
        }
    }
    return lang::DStringPtr(new lang::DString(out.data(), static_cast<int>(out.size())));
}

}  // namespace analytics
