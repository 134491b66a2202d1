#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"

#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/velkaro/file.h"

namespace analytics {

namespace {

struct QueueState {
    bool initialised = false;
    qmt::util::DVectorPtr events;
    lang::DStringPtr fileName;
};

QueueState& state() {
    static QueueState s;
    return s;
}

lang::DStringPtr tempName() { return state().fileName + u".tmp"; }

bool isIOFamily(const lang::DExceptionBase& e) { return e.is(lang::DIOException); }

StatisticEvent* eventAt(int i) { return static_cast<StatisticEvent*>(state().events->elementAt(i)); }

}  // namespace

qmt::util::DVectorPtr& BKStatistic::events() { return state().events; }

bool BKStatistic::initialised() { return state().initialised; }

void BKStatistic::init(const lang::DStringPtr& fileName) {
    QueueState& s = state();
    s.fileName = fileName;
    s.events = new qmt::util::DVector;
    s.initialised = true;
    load();
}

void BKStatistic::shutdown() {
    QueueState& s = state();
    s.initialised = false;
    s.events = nullptr;
    s.fileName = nullptr;
}

void BKStatistic::load() {
    QueueState& s = state();
    if (!s.initialised || !s.events) return;
    // A save cut off between its rename steps leaves only the temporary file.
    lang::DStringPtr name = s.fileName;
    try {
        if (!qmt::io::DFile::forPath(name)->exists() && qmt::io::DFile::forPath(tempName())->exists())
            name = tempName();
    } catch (const lang::DExceptionBase&) {
    }
    try {
        qmt::io::DDataInputStreamPtr in(new qmt::io::DDataInputStream(qmt::io::DFileInputStream::open(name, false)));
        try {
            readEvents(in, s.events);
        } catch (...) {
            in->close();
            throw;
        }
        in->close();
    } catch (const lang::DExceptionBase& e) {
        if (!isIOFamily(e)) throw;
        s.events->removeAllElements();
    }
}

void BKStatistic::readEvents(const qmt::io::DDataInputStreamPtr& in, const qmt::util::DVectorPtr& events) {
    try {
        int count = in->readInt();
        for (int i = 0; i < count; ++i) events->addElement(StatisticEvent::readFrom(in));
    } catch (const lang::DExceptionBase& e) {
        if (!isIOFamily(e)) throw;
        events->removeAllElements();
    }
}

void BKStatistic::save() {
    QueueState& s = state();
    if (!s.initialised || !s.events) return;
    // Written aside and renamed, so a failed write never leaves the queue half stored.
    lang::DStringPtr temp = tempName();
    try {
        qmt::io::DDataOutputStreamPtr out(new qmt::io::DDataOutputStream(qmt::io::DFileOutputStream::open(temp, false)));
        try {
            out->writeInt(s.events->size());
            for (int i = 0; i < s.events->size(); ++i) eventAt(i)->write(out);
        } catch (...) {
            out->close();
            throw;
        }
        out->close();
        qmt::io::DFilePtr target = qmt::io::DFile::forPath(s.fileName);
        target->remove();
        qmt::io::DFile::forPath(temp)->renameTo(target);
    } catch (const lang::DExceptionBase& e) {
        if (!isIOFamily(e)) throw;
    }
}

void BKStatistic::addEvent(const lang::DStringPtr& type, const DStringArray2dPtr& pairs) {
    QueueState& s = state();
    if (!s.initialised) return;
    if (!s.events) lang::throwException(lang::DIllegalStateException);
    s.events->addElement(StatisticEvent::create(type, pairs));
    save();
}

void BKStatistic::removeEvents(bool onlySent) {
    QueueState& s = state();
    if (!s.initialised || !s.events) return;
    if (!onlySent) {
        s.events->removeAllElements();
        return;
    }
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
    save();
}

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
