// Statistics events: stored records byte for byte, old records, the JSON object parsed back
// with cJSON, and the queue's file and reply rules.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"
#include "tests/framework/io/io_fixture.h"
#include "tests/sdk/analytics/analytics_rows.h"

namespace qmt::test {
namespace {

using analytics::BKStatistic;
using analytics::DStringArray2d;
using analytics::DStringArray2dPtr;
using analytics::StatisticEvent;
using analytics::StatisticEventPtr;

// Returns the raw stored bytes, so the tests can compare a record with a layout written out by
// hand.
Bytes writeRecord(const StatisticEventPtr& e) {
    io::DByteArrayOutputStreamPtr buf(new io::DByteArrayOutputStream);
    io::DDataOutputStreamPtr out(new io::DDataOutputStream(buf));
    e->write(out);
    return bytesOf(buf->toByteArray());
}

io::DDataInputStreamPtr reader(const Bytes& b) {
    return io::DDataInputStreamPtr(new io::DDataInputStream(io::DInputStreamPtr(new io::DByteArrayInputStream(arrayOf(b)))));
}

// Two bytes of length, high byte first, then the text: "x" becomes 0, 1, 'x'. The length must fit
// in 16 bits, and the bytes are copied without any encoding.
void putUtf(Bytes& b, const std::string& s) {
    b.push_back(static_cast<uint8_t>(s.size() >> 8));
    b.push_back(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
// Highest byte first, as the data streams read it: 2 becomes 0, 0, 0, 2.
void putInt(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putLong(Bytes& b, uint64_t v) {
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

lang::DStringPtr u(const std::u16string& s) {
    return lang::DStringPtr(new lang::DString(s.data(), static_cast<int>(s.size())));
}

std::string json(const StatisticEventPtr& e) { return utf8(e->toJson()); }

TEST(StatisticEventTest, RecordOfOneLetterTypeIsExactBytes) {
    StatisticEventPtr e = StatisticEvent::create(str("x"), DStringArray2dPtr());
    e->time = 0;
    // A record is the marker with its length (9 bytes), version 2 (4), the type (3), the pair
    // count (4) and the time (8), 28 bytes in all. Queue files are kept between runs, so a change
    // to this layout would make stored events unreadable.
    Bytes want = {0, 7, '_', '_', 'E', 'V', 'N', '_', '_', 0, 0, 0, 2, 0, 1, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(writeRecord(e), want);

    StatisticEventPtr back = StatisticEvent::readFrom(reader(want));
    EXPECT_TRUE(back->type->equals(u"x"));
    // Null pairs are stored as a count of zero and come back as an empty array, not as null.
    EXPECT_EQ(back->params->length(), 0);
    EXPECT_EQ(back->time, 0);
}

TEST(StatisticEventTest, NullPairsAndRowsAreWrittenEmptyAndReadBack) {
    StatisticEventPtr e = StatisticEvent::create(nullptr, rows({row(str("level"), str("3")), nullptr, row(nullptr, str("x"))}));
    // Eight different bytes, so a swapped or shifted time would show.
    e->time = 0x0102030405060708LL;
    Bytes want;
    putUtf(want, "__EVN__");
    putInt(want, 2);
    putUtf(want, "");
    putInt(want, 3);
    // The null row still takes its two texts, both empty. The reader expects two texts for each
    // counted row, so leaving them out would shift everything after it.
    for (const char* s : {"level", "3", "", "", "", "x"}) putUtf(want, s);
    putLong(want, 0x0102030405060708ULL);
    EXPECT_EQ(writeRecord(e), want);
    StatisticEventPtr back = StatisticEvent::readFrom(reader(want));
    EXPECT_EQ(back->time, e->time);
    ASSERT_EQ(back->params->length(), 3);
    auto* r0 = static_cast<lang::DStringArray*>(back->params->at(0).raw());
    EXPECT_TRUE(r0->elementAt(0)->equals(u"level"));
    EXPECT_TRUE(r0->elementAt(1)->equals(u"3"));
}

// An old record has no marker: its first text is already the type, and that is how the reader
// tells the versions apart. The count then covers values only, so each one gets an empty name. A
// flag byte after the time says whether a list of integers follows.
TEST(StatisticEventTest, VersionOneRecordsReadWithEmptyNamesAndDroppedKeys) {
    Bytes b;
    putUtf(b, "old");
    putInt(b, 1);
    putUtf(b, "v");
    putLong(b, 42);
    b.push_back(1);  // key list follows: 2 integers
    putInt(b, 2);
    putInt(b, 7);
    putInt(b, 8);
    putUtf(b, "next");
    putInt(b, 0);
    putLong(b, 43);
    b.push_back(0);
    io::DDataInputStreamPtr in = reader(b);
    StatisticEventPtr a = StatisticEvent::readFrom(in);
    StatisticEventPtr n = StatisticEvent::readFrom(in);
    EXPECT_TRUE(a->type->equals(u"old"));
    EXPECT_EQ(a->time, 42);
    auto* r = static_cast<lang::DStringArray*>(a->params->at(0).raw());
    EXPECT_TRUE(r->elementAt(0)->equals(u""));
    EXPECT_TRUE(r->elementAt(1)->equals(u"v"));
    EXPECT_TRUE(n->type->equals(u"next"));
    EXPECT_EQ(n->time, 43);
    // The key list has to be read to its end even though it is dropped; otherwise its bytes would
    // be taken for the start of the next record.
    EXPECT_EQ(in->available(), 0);
}

TEST(StatisticEventTest, JsonTable) {
    struct Case {
        const char* what;
        int64_t time;
        const char* type;
        DStringArray2dPtr params;
        const char* want;
    };
    // Times are milliseconds printed in UTC. One millisecond before 1970 must give 23:59:59 of the
    // day before, where plain division would round it to midnight. Pair numbers are the array
    // index plus one, so after the null row at index 1 the next pair is "slot3"; its empty name is
    // left out, and no "name3" is written.
    const Case cases[] = {
        {"time text pads month, day and midnight hour", 1378339449000LL, "t", nullptr,
         R"({"time":"2013-09-05 00:04:09","type":"t"})"},
        {"noon shows hour 12", 1378382400000LL, "t", nullptr, R"({"time":"2013-09-05 12:00:00","type":"t"})"},
        {"a time before 1970 rounds down", -1, "t", nullptr, R"({"time":"1969-12-31 23:59:59","type":"t"})"},
        // A queue file may hold any time.
        {"the least time is no overflow", INT64_MIN, "t", nullptr,
         R"({"time":"-292275055-05-16 16:47:04","type":"t"})"},
        {"pairs numbered by array position, null row skipped", 0, "e",
         rows({row(str("level"), str("3")), nullptr, row(str(""), str("x"))}),
         R"({"time":"1970-01-01 00:00:00","type":"e","name1":"level","slot1":"3","slot3":"x"})"},
        {"placeholders in texts stay text", 0, "[params]", rows({row(str("[value]"), str("[params][index]"))}),
         R"({"time":"1970-01-01 00:00:00","type":"[params]","name1":"[value]","slot1":"[params][index]"})"},
        {"quotes, backslashes and slashes escaped", 0, "a\"b\\c/d", nullptr,
         R"({"time":"1970-01-01 00:00:00","type":"a\"b\\c\/d"})"},
        {"control characters escaped", 0, "a\nb\x01", nullptr, R"({"time":"1970-01-01 00:00:00","type":"a\nb\u0001"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatisticEventPtr e = StatisticEvent::create(str(c.type), c.params);
        e->time = c.time;
        std::string text = json(e);
        EXPECT_EQ(text, c.want);
        // A second parser confirms that the text is valid JSON and that undoing the escapes gives
        // the original type back.
        cJSON* parsed = cJSON_Parse(text.c_str());
        ASSERT_NE(parsed, nullptr);
        EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(parsed, "type")->valuestring, c.type);
        cJSON_Delete(parsed);
    }
}

// The type is cut to 255 characters first, and each slash then doubles, giving 510. Cutting after
// escaping would keep 127 whole pairs and one stray backslash, which would escape the closing
// quote.
TEST(StatisticEventTest, LongTextsAreClippedBeforeEscaping) {
    StatisticEventPtr e = StatisticEvent::create(str(std::string(300, '/').c_str()), nullptr);
    e->time = 0;
    std::string text = json(e);
    std::string escaped;
    for (int i = 0; i < 255; ++i) escaped += "\\/";
    EXPECT_EQ(text, R"({"time":"1970-01-01 00:00:00","type":")" + escaped + "\"}");
    // The two helpers differ on null: clip returns an empty string, while escapeJson returns null.
    EXPECT_EQ(BKStatistic::clip(nullptr, 3)->length(), 0);
    EXPECT_TRUE(BKStatistic::clip(str("abcd"), 3)->equals(u"abc"));
    EXPECT_FALSE(BKStatistic::escapeJson(nullptr));
    // Non-ASCII stays as it is.
    EXPECT_TRUE(BKStatistic::escapeJson(u(u"\u00e9\u4e2d"))->equals(u"\u00e9\u4e2d"));
}

// The queue is static state shared by all these tests, so it is shut down after each one, before
// the base fixture is torn down.
class StatisticQueueTest : public IoTest {
protected:
    void TearDown() override {
        BKStatistic::shutdown();
        IoTest::TearDown();
    }
    static int queued() { return BKStatistic::events()->size(); }
    // The index is not checked, and the pointer is borrowed from the queue: fetch it again after a
    // reply or a restart.
    static StatisticEvent* at(int i) { return static_cast<StatisticEvent*>(BKStatistic::events()->elementAt(i)); }
    // The new queue is loaded from the file, so what a test sees afterwards is what was really
    // stored.
    void restart() {
        BKStatistic::shutdown();
        BKStatistic::init({});
    }
    // Lets the queue create its own file first, then overwrites it with the given bytes, so the
    // test need not know the folder. The queue is left shut down; the caller has to initialise it
    // to load the bytes.
    void putQueueFile(const Bytes& b) {
        // Found where the framework's file streams put it.
        BKStatistic::init({});
        BKStatistic::save();
        BKStatistic::shutdown();
        int found = 0, temps = 0;
        for (auto& entry : fs::recursive_directory_iterator(base_)) {
            if (entry.path().filename() == "bkstat") put(entry.path(), b), ++found;
            if (entry.path().filename() == "bkstat.tmp") ++temps;
        }
        ASSERT_EQ(found, 1);
        ASSERT_EQ(temps, 0);  // the save renamed its temporary file
    }
};

TEST_F(StatisticQueueTest, EventsSurviveARestart) {
    BKStatistic::addEvent(str("lost"), nullptr);  // not initialised: dropped
    BKStatistic::init({});
    EXPECT_EQ(queued(), 0);
    BKStatistic::addEvent(str("a"), rows({row(str("k"), str("v"))}));
    BKStatistic::addEvent(str("b"), nullptr);
    restart();
    ASSERT_EQ(queued(), 2);
    EXPECT_TRUE(at(0)->type->equals(u"a"));
    EXPECT_TRUE(at(1)->type->equals(u"b"));
    // The stored record has no field for the sent mark, so a loaded event counts as not yet sent.
    EXPECT_FALSE(at(0)->sent);
}

// A kill at any step of the queue's replacing write: a restart finds the queue as it was
// stored before or after, never empty.
TEST_F(StatisticQueueTest, AKillWhileTheQueueIsSavedKeepsItsEvents) {
    for (int step = 0; step < int(zu::ReplaceStep::kNone); ++step) {
        SCOPED_TRACE(step);
        BKStatistic::init({});
        // The file outlives each round, so the events of the previous step are removed first; the
        // count below would otherwise include them.
        BKStatistic::removeEvents(false);
        BKStatistic::addEvent(str("a"), nullptr);
        // Set only after "a" is stored, so the interrupted write is the one that adds "b". Finding
        // one event means the old file survived, two that the new one was already in place.
        zu::ReplaceStopBefore(zu::ReplaceStep(step));
        BKStatistic::addEvent(str("b"), nullptr);
        restart();
        EXPECT_TRUE(queued() == 1 || queued() == 2) << queued();
        EXPECT_TRUE(at(0)->type->equals(u"a"));
        BKStatistic::shutdown();
    }
}

TEST_F(StatisticQueueTest, BadFilesStartEmpty) {
    // The first record is good and the second claims version 3. The whole file is refused, so even
    // "ok" is not kept.
    Bytes v3;
    putInt(v3, 2);
    putUtf(v3, "__EVN__");
    putInt(v3, 2);
    putUtf(v3, "ok");
    putInt(v3, 0);
    putLong(v3, 1);
    putUtf(v3, "__EVN__");
    putInt(v3, 3);
    // Ten bytes hold the count, the marker's length and only four of the marker's seven
    // characters.
    Bytes cut(v3.begin(), v3.begin() + 10);
    Bytes hugeCount;
    putInt(hugeCount, 1);
    putUtf(hugeCount, "__EVN__");
    putInt(hugeCount, 2);
    putUtf(hugeCount, "t");
    // Claims 2147483647 pairs with no data behind them; the count must not be believed when memory
    // is set aside for it.
    putInt(hugeCount, 0x7fffffff);
    for (const Bytes& b : {v3, cut, hugeCount}) {
        putQueueFile(b);
        BKStatistic::init({});
        EXPECT_EQ(queued(), 0);
        BKStatistic::shutdown();
    }
}

TEST_F(StatisticQueueTest, ReplyRules) {
    BKStatistic::init({});
    for (int i = 0; i < 3; ++i) BKStatistic::addEvent(str("e"), nullptr);
    // Two of the three events are marked by hand, as building a body would do. "Error" must keep
    // all three, while "0" removes just the marked ones and leaves the third for the next upload.
    at(0)->sent = at(1)->sent = true;
    BKStatistic::onSendResult(arrayOf(std::string("Error")), nullptr);
    EXPECT_EQ(queued(), 3);
    BKStatistic::onSendResult(arrayOf(std::string("0")), nullptr);
    ASSERT_EQ(queued(), 1);
    EXPECT_FALSE(at(0)->sent);
    // Shows that the removal was stored too; otherwise the two sent events would come back and be
    // uploaded again.
    restart();
    EXPECT_EQ(queued(), 1);
}

TEST_F(StatisticQueueTest, AnyReplyButZeroTrimsToTheNewestThousand) {
    BKStatistic::init({});
    // No reply, another text, and bytes that are no UTF-8.
    for (const char* reply : {static_cast<const char*>(nullptr), "Error", "\xff"}) {
        // Empties the queue between replies, whether or not its events are marked as sent.
        BKStatistic::removeEvents(false);
        for (int i = 0; i < 1500; ++i) {
            StatisticEventPtr e = StatisticEvent::create(str("e"), nullptr);
            e->time = i;
            e->sent = true;
            // Goes straight into the queue because addEvent would start an upload at the 31st
            // event. The time doubles as a serial number.
            BKStatistic::events()->addElement(e);
        }
        BKStatistic::onSendResult(reply ? arrayOf(std::string(reply)) : lang::DbyteArrayPtr(), nullptr);
        ASSERT_EQ(queued(), 1000);
        // Of the times 0 to 1499 the oldest 500 are dropped, so the first one left is 500. The
        // events keep their sent mark.
        EXPECT_EQ(at(0)->time, 500);
        EXPECT_TRUE(at(0)->sent);
    }
    restart();
    EXPECT_EQ(queued(), 1000);
}

}  // namespace
}  // namespace qmt::test
