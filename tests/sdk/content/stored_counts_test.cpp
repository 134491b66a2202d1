// Counts in stored records, one hostile record per reader: a count of 2^31 - 1 in front of a
// single real item. Each reader refuses it at once, before it makes anything for the count,
// and without taking memory for it.
#include <chrono>
#include <functional>
#include <string>

#include "sdk/content/cache/cache_index.h"
#include "sdk/content/cache/cache_loader.h"
#include "sdk/content/serverad/server_ad_banner.h"
#include "sdk/content/serverarticles/articles.h"
#include "sdk/content/serverarticles/server_articles.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/statistic_event.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/local_profile.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"
#include "tests/sdk/core/settings_fixture.h"

namespace qmt::test {
namespace {

using bk::DataOutputStreamEx;
using bk::DataOutputStreamExPtr;

// The largest int32_t, which writeInt puts out as the bytes 7f ff ff ff. No record built here is
// long enough to back even a tiny part of it.
constexpr int32_t kHostileCount = 0x7FFFFFFF;

// The least concrete profile that readProfile can be called on. Its hooks and readGameData are
// empty, so they consume no bytes and cannot affect the outcome: a refusal has to come from the
// base class's own reading.
class CountProfile final : public bk::QCProfile {
public:
    QMT_CLASS_NAME(CountProfile)
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    void onStarted() override {}
    void writeGameData(const DataOutputStreamExPtr&) override {}
    void readGameData(const bk::DataInputStreamExPtr&, int32_t) override {}
};

// Builds records in memory with the SDK's own stream classes, so that a case states its fields in
// order and leaves their encoding to the writer. Cases whose reader opens a named store pass the
// same bytes through writeRecordStore first.
class StoredCounts : public SettingsTest {
protected:
    // The bytes that write puts into an SDK data stream.
    static lang::DbyteArrayPtr record(const std::function<void(DataOutputStreamEx&)>& write) {
        // Kept under its own pointer because the finished array is taken from this inner stream,
        // after write has filled it through the data stream around it.
        io::DByteArrayOutputStreamPtr bytes(new io::DByteArrayOutputStream);
        DataOutputStreamExPtr out(new DataOutputStreamEx(io::DOutputStreamPtr(bytes)));
        write(*out);
        return bytes->toByteArray();
    }
    // The reading counterpart of record: a fresh stream over the bytes, positioned at the start.
    // Its end is the end of the record, so reading on for missing items raises DEOFException.
    static bk::DataInputStreamExPtr input(const lang::DbyteArrayPtr& bytes) {
        return new bk::DataInputStreamEx(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes)));
    }
};

// The readers report refusal differently (an exception, a null result, -1 or false), so each case
// translates its own into an Outcome and the loop at the end checks them all alike. A new reader
// needs only a new row.
TEST_F(StoredCounts, EveryReaderRefusesACountTheBytesCannotHold) {
    // Set up once for the whole table and shut down after the loop, since the player list case
    // works on the manager's static state.
    bk::ProfileManager::init();
    const lang::DStringPtr en = str("en");
    // What a reader gives: whether it refused the record, and how many items it made of it.
    struct Outcome {
        // A case passes only with refused true and made 0. Where the reader hands nothing back on
        // refusal there is nothing to count, and made is a fixed 0.
        bool refused;
        int made;
    };
    // The lambdas run later, inside the loop. Those that capture by reference use en or the
    // fixture, and both outlive the table.
    const struct {
        const char* what;
        std::function<Outcome()> read;
    } cases[] = {
        {"news article buttons",
         [] {
             // The fields ahead of the count have to be well formed, or the reader could fail
             // before it reaches the count and the case would pass for the wrong reason.
             const lang::DbyteArrayPtr bytes = record([](DataOutputStreamEx& out) {
                 out.writeInt(12);
                 for (int i = 0; i < 3; ++i) out.writeMaskedString(str("t"));
                 out.writeByte(0);
                 out.writeByte(0);
                 out.writeInt(kHostileCount);
                 // The temporary pointer wraps the stream that record still holds, so its release
                 // at the end of the statement does not destroy the stream.
                 bk::gui::ArticlesButton(str("download"), str("Get"), str("http://x")).write(DataOutputStreamExPtr(&out));
                 out.writeByte(0);
             });
             return Outcome{raised([&] { bk::gui::Article::readArticle(input(bytes)); }) == lang::DEOFException, 0};
         }},
        {"news store articles",
         [&] {
             // The store is written under the name that getStoreName gives for the same 0 and en
             // that loadArticles receives. With a different pair the loader would find no record,
             // and its null would prove nothing about the count.
             bk::Utils::writeRecordStore(bk::ServerArticles::getStoreName(0, en), record([](DataOutputStreamEx& out) {
                                             out.writeInt(kHostileCount);
                                             bk::gui::Article().writeTo(DataOutputStreamExPtr(&out));
                                         }));
             const bk::gui::ArticleArrayPtr list = bk::ServerArticles::loadArticles(0, en);
             int made = 0;
             // With a null list the loop does not run and made stays 0. If a list does come back,
             // only its non-null elements count, so a huge array of empty slots is still caught by
             // refused.
             for (int i = 0; list && i < list->length(); ++i) made += list->elementAt(i) ? 1 : 0;
             return Outcome{!list, made};
         }},
        {"advert slides and their regions",
         [] {
             // One store, two passes. The first puts the hostile count in front of the slides,
             // with one slide of 0 regions behind it; the second states 1 slide truthfully and
             // puts the hostile count in front of that slide's regions.
             for (const bool inRegions : {false, true}) {
                 bk::Utils::writeRecordStore(str("bk0SAD0"), record([&](DataOutputStreamEx& out) {
                                                 out.writeInt(inRegions ? 1 : kHostileCount);
                                                 for (const char* t : {"7", "", "/p.png", "11"}) out.writeUTF(str(t));
                                                 out.writeInt(inRegions ? kHostileCount : 0);
                                                 if (inRegions)
                                                     bk::ServerAdBannerRegion(0, 0, 1, 1, str("L"), str("r"))
                                                         .write(DataOutputStreamExPtr(&out));
                                             }));
                 // The first list that loads ends the case with {false, 1}, which fails both
                 // checks. Only two null answers in a row reach the success below.
                 if (bk::ServerAdBanner::loadList(str("bk0SAD0"))) return Outcome{false, 1};
             }
             return Outcome{true, 0};
         }},
        {"local profile entries",
         [] {
             // The pair k/v behind the count is complete and readable. Looking up k after the
             // exception therefore shows whether the reader refused up front or stored the real
             // pair before it ran out of bytes.
             bk::LocalProfileImplPtr p(new bk::LocalProfileImpl);
             const lang::DbyteArrayPtr bytes = record([](DataOutputStreamEx& out) {
                 out.writeInt(kHostileCount);
                 out.writeMaskedString(str("k"));
                 out.writeMaskedString(str("v"));
             });
             const bool refused = raised([&] { p->load(input(bytes)); }) == lang::DEOFException;
             return Outcome{refused, p->getString(str("k")) ? 1 : 0};
         }},
        {"player list",
         [] {
             bk::Utils::writeRecordStore(bk::LocalProfileImpl::playerListStoreName(), record([](DataOutputStreamEx& out) {
                                             out.writeInt(kHostileCount);
                                             out.writeMaskedString(str("1"));
                                             out.writeMaskedString(str("Ann"));
                                             out.writeInt(0);
                                         }));
             // The refusal is the value -1, not an exception. The player count is asked afterwards
             // to show that the one real player, Ann, was not added on the way.
             const int32_t current = bk::ProfileManager::loadPlayerList();
             return Outcome{current == -1, bk::ProfileManager::getPlayerCount()};
         }},
        {"profile achievement flags",
         [] {
             // Held by a pointer for the length of the case, because readProfile is a member and
             // fills the object it is called on. The single byte at the end of the record is the
             // only flag present.
             lang::DPtr<CountProfile> profile(new CountProfile);
             const lang::DbyteArrayPtr bytes = record([](DataOutputStreamEx& out) {
                 out.writeInt(1);
                 out.writeInt(0);
                 out.writeInt(kHostileCount);
                 out.writeByte(1);
             });
             return Outcome{!profile->readProfile(input(bytes), false), 0};
         }},
        {"statistics queue and an event's parameters",
         [] {
             // Two readers in one case. The queue reader's result is seen only through events,
             // which has to stay empty; the event reader's is seen through the exception code
             // below.
             util::DVectorPtr events(new util::DVector);
             const lang::DbyteArrayPtr queue = record([](DataOutputStreamEx& out) {
                 out.writeInt(kHostileCount);
                 analytics::StatisticEvent::create(str("ev"), nullptr)->write(io::DDataOutputStreamPtr(&out));
             });
             // Called without raised on purpose: an exception here would leave the lambda and fail
             // the check for 0 in the loop, so this reader has to refuse quietly.
             analytics::BKStatistic::readEvents(io::DDataInputStreamPtr(input(queue)), events);
             const lang::DbyteArrayPtr event = record([](DataOutputStreamEx& out) {
                 out.writeUTF(str("ev"));
                 out.writeInt(kHostileCount);
                 out.writeUTF(str("v"));
                 out.writeLong(0);
             });
             // Either a DEOFException or a DIOException counts as refusal for the parameters,
             // unlike the cases that insist on DEOFException.
             const uint32_t code = raised([&] { analytics::StatisticEvent::readFrom(io::DDataInputStreamPtr(input(event))); });
             return Outcome{code == lang::DEOFException || code == lang::DIOException, events->size()};
         }},
        {"cache entry list",
         [] {
             // Filled by the reader and owned by the case, so it can still be inspected after the
             // exception. The one complete entry (7, all, data) must not be in it.
             util::DVectorPtr records(new util::DVector);
             const lang::DbyteArrayPtr bytes = record([](DataOutputStreamEx& out) {
                 out.writeInt(kHostileCount);
                 out.writeInt(7);
                 out.writeUTF(str("all"));
                 out.writeUTF(str("data"));
             });
             const bool refused = raised([&] {
                 bk::CacheLoader::readEntryRecords(io::DDataInputStreamPtr(input(bytes)), records, false);
             }) == lang::DEOFException;
             return Outcome{refused, records->size()};
         }},
        {"cache index",
         [] {
             const lang::DbyteArrayPtr payload = record([](DataOutputStreamEx& out) {
                 out.writeInt(kHostileCount);
                 for (int i = 0; i < 3; ++i) out.writeLong(0);
                 out.writeUTF(str("data0.zip"));
                 for (int i = 0; i < 4; ++i) out.writeLong(0);
             });
             // A null index is the refusal. An exception instead would fail the case through the
             // loop's check for 0.
             return Outcome{!bk::CacheIndex::parse(payload, str("all"), str("data"), str("")), 0};
         }},
        {"record store",
         [&] {
             // Spelled out byte by byte because the count belongs to the store's own framing,
             // which writeRecordStore would fill in correctly. The first four bytes are the count
             // in big-endian order, followed by the number 1 and a single byte x.
             put(ram() / "rms" / "hostile", Bytes{0x7f, 0xff, 0xff, 0xff, 0, 0, 0, 1, 'x'});
             return Outcome{!bk::Utils::readRecordStore(str("hostile")), 0};
         }},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // Starts as a failing outcome: if the reader throws, the assignment never happens and
        // false with -1 fails both checks below as well.
        Outcome got{false, -1};
        // The cases that expect an exception catch it themselves, so one that arrives here comes
        // from a reader that should have answered with a value.
        EXPECT_EQ(raised([&] { got = c.read(); }), 0u) << c.what;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(got.refused) << c.what;
        EXPECT_EQ(got.made, 0) << c.what;
        // Far more than an immediate refusal takes. It is there to catch work in proportion to the
        // count, such as two thousand million loop turns, and not to measure speed.
        EXPECT_LT(ms, 2000) << c.what;
    }
    bk::ProfileManager::shutdown();
}

}  // namespace
}  // namespace qmt::test
