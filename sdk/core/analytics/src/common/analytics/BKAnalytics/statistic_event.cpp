/*
 * Turns a statistics event into its stored record, back again, and into the JSON object for the
 * upload. write puts down the newer layout, while read takes either one and chooses by the first
 * text in the stream, so the two must change together. A record carries no length of its own, so
 * read has to consume exactly what its layout holds. toJson clips and escapes the texts on the way
 * out; the stored record keeps them whole.
 */
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/statistic_event.h"

#include <ctime>
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"

namespace analytics {

namespace {

// Tells the layouts apart: a record that starts with any other text is version 1, and that text is
// already its type. Changing it would make stored version 2 records unreadable.
constexpr char16_t kMagic[] = u"__EVN__";
constexpr int kVersion = 2;
constexpr int kTextLimit = 255;

lang::DStringPtr orEmpty(lang::DString* s) { return s ? lang::DStringPtr(s) : lang::DStringPtr(u""); }

void appendTwoDigits(std::u16string& out, int v) {
    out.push_back(static_cast<char16_t>(u'0' + v / 10 % 10));
    out.push_back(static_cast<char16_t>(u'0' + v % 10));
}

lang::DStringPtr jsonText(lang::DString* s) {
    // Clipping comes before escaping, so the limit cannot cut an escape sequence in half; the
    // escaped text may therefore be longer than kTextLimit.
    return BKStatistic::escapeJson(BKStatistic::clip(lang::DStringPtr(s), kTextLimit));
}

// A row's element, or DIndexOutOfBoundsException when the row is too short.
lang::DString* rowItem(const lang::DStringArray* row, int index) {
    return static_cast<lang::DString*>(row->at(index).raw());
}

}  // namespace

StatisticEventPtr StatisticEvent::create(const lang::DStringPtr& type, const DStringArray2dPtr& pairs) {
    StatisticEventPtr e(new StatisticEvent);
    e->type = type ? type : lang::DStringPtr(u"");
    // The event shares the caller's array, so a row changed later changes in the event too.
    e->params = pairs;
    e->time = lang::DSystem::currentTimeMillis(true);
    return e;
}

StatisticEventPtr StatisticEvent::readFrom(const qmt::io::DDataInputStreamPtr& in) {
    StatisticEventPtr e(new StatisticEvent);
    e->read(in);
    return e;
}

void StatisticEvent::read(const qmt::io::DDataInputStreamPtr& in) {
    lang::DStringPtr first = in->readUTF();
    int version = 1;
    if (first->equals(kMagic)) {
        version = in->readInt();
        if (version > kVersion) lang::throwException(lang::DIOException);
        type = in->readUTF();
    } else {
        type = first;
    }
    // A cut or corrupt count must not allocate before the data proves it: a value at least.
    int n = in->readCount(2);
    if (n < 0) lang::throwException(lang::DIOException);
    params = new DStringArray2d(n);
    for (int i = 0; i < n; ++i) {
        // Version 1 stored values only; the empty name makes toJson leave out the "name" entry for
        // that row.
        lang::DStringPtr name = version > 1 ? in->readUTF() : lang::DStringPtr(u"");
        lang::DStringPtr value = in->readUTF();
        lang::DStringArrayPtr row(new lang::DStringArray(2));
        row[0] = name;
        row[1] = value;
        params.get()->at(i) = row;
    }
    time = in->readLong();
    // Version 1 may end with a list of integers that nothing here uses. They are still read,
    // because the next record in the stream starts right after them.
    if (version < 2 && in->readBoolean()) {
        int k = in->readCount(4);
        if (k < 0) lang::throwException(lang::DIOException);
        for (int i = 0; i < k; ++i) in->readInt();
    }
}

void StatisticEvent::write(const qmt::io::DDataOutputStreamPtr& out) const {
    out->writeUTF(kMagic);
    out->writeInt(kVersion);
    out->writeUTF(orEmpty(type.get()));
    int n = params ? params->length() : 0;
    out->writeInt(n);
    for (int i = 0; i < n; ++i) {
        auto* row = static_cast<lang::DStringArray*>(params->at(i).raw());
        // A null row is written as two empty texts, since the count above already includes it. It
        // reads back as a row of empty texts, not as null.
        if (!row) {
            out->writeUTF(u"");
            out->writeUTF(u"");
            continue;
        }
        out->writeUTF(orEmpty(rowItem(row, 0)));
        out->writeUTF(orEmpty(rowItem(row, 1)));
    }
    // The sent flag is not part of the record, so an event read back starts as unsent.
    out->writeLong(time);
}

lang::DStringPtr StatisticEvent::toJson() const {
    // Built in one pass so that no text can be taken for a placeholder.
    // Whole seconds rounded down, for any time the queue file held.
    const int64_t seconds = time / 1000 - (time % 1000 < 0 ? 1 : 0);
    // For a time of -1 ms the division gives 0 and the correction makes it -1, so the text reads
    // 1969-12-31 23:59:59 UTC.
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::u16string out;
    BKStatistic::appendAscii(out, "{\"time\":\"");
    BKStatistic::appendAscii(out, std::to_string(tm.tm_year + 1900LL).c_str());
    out.push_back(u'-');
    appendTwoDigits(out, tm.tm_mon + 1);
    out.push_back(u'-');
    appendTwoDigits(out, tm.tm_mday);
    out.push_back(u' ');
    appendTwoDigits(out, tm.tm_hour);
    out.push_back(u':');
    appendTwoDigits(out, tm.tm_min);
    out.push_back(u':');
    appendTwoDigits(out, tm.tm_sec);
    BKStatistic::appendAscii(out, "\",\"type\":\"");
    BKStatistic::append(out, jsonText(type.get()));
    out.push_back(u'"');
    int n = params ? params->length() : 0;
    for (int p = 0; p < n; ++p) {
        auto* row = static_cast<lang::DStringArray*>(params->at(p).raw());
        if (!row) continue;
        // Numbers follow the row's position, not the count of rows written: with the second of
        // three rows null, the object holds "slot1" and "slot3".
        std::string index = std::to_string(p + 1);
        lang::DStringPtr name = jsonText(rowItem(row, 0));
        lang::DStringPtr value = jsonText(rowItem(row, 1));
        if (name->length() > 0) {
            BKStatistic::appendAscii(out, ",\"name");
            BKStatistic::appendAscii(out, index.c_str());
            BKStatistic::appendAscii(out, "\":\"");
            BKStatistic::append(out, name);
            out.push_back(u'"');
        }
        BKStatistic::appendAscii(out, ",\"slot");
        BKStatistic::appendAscii(out, index.c_str());
        BKStatistic::appendAscii(out, "\":\"");
        BKStatistic::append(out, value);
        out.push_back(u'"');
    }
    out.push_back(u'}');
    return lang::DStringPtr(new lang::DString(out.data(), static_cast<int>(out.size())));
}

}  // namespace analytics
