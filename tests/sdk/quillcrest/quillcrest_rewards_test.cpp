// The player-service score, achievement, bonus, promo-code and system-message actions against
// the fake player service. The fake enciphers its replies by the service's key rule from the
// fields of each request.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/util/random.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/analytics/src/common/analytics/analytics_agent.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/quillcrest/bonus_actions.h"
#include "sdk/quillcrest/message_actions.h"
#include "sdk/quillcrest/score_actions.h"
#include "tests/sdk/quillcrest/player_service_fixture.h"
#include "tests/sdk/quillcrest/sealed_reply.h"

namespace sntest {
namespace reward_actions {

namespace qc = bk::quillcrest;
using qmt::util::DHashtablePtr;
using qmt::util::DVectorPtr;
using Request = FakePlayerService::Request;
using ScoreWithUserId = qc::Quillcrest_GetUserScores_Action::ScoreWithUserId;

// SetUp writes both tags into the settings that the actions read, so the keys and signatures
// computed in the tests agree with those of the actions.
constexpr const char* kBonusTag = "BONUS_TG";
constexpr const char* kMessageTag = "MSGTAG0001";

// Turns each %XX into its byte and copies the rest, so a plus sign stays a plus sign. For "a%2F"
// the two digits are read as 47, a slash, and i moves past them. A percent sign with fewer than
// two characters after it is copied as it is; std::stoi throws if the two are no hex number.
std::string urlDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}
// Characters outside the alphabet are skipped, which covers the padding and the line breaks in
// long achievement texts.
std::string base64Decoded(const std::string& s) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int n = 0;
    for (char c : s) {
        const size_t v = kAlphabet.find(c);
        if (v == std::string::npos) continue;
        bits = (bits << 6) | uint32_t(v);
        // n counts the bits not yet given out. For "AAE=" the values are 0, 0 and 4: after the
        // second, 12 bits give the byte 0 and leave 4; after the third, 10 bits give 4 >> 2 = 1
        // and leave 2, which are dropped.
        if ((n += 6) >= 8) out += char((bits >> (n -= 8)) & 0xFF);
    }
    return out;
}
// The module's heap is bounded ([K7Q] MemSize); while one of these lives, the tests' heap
// refuses blocks above 64 MiB as that one would.
class BoundedHeap {
public:
    // The current functions are saved first, since the bounded set takes its free from them and
    // Alloc and Realloc forward to them. Only one instance may live at a time: a second would save
    // Alloc as the outer function, and Alloc would then call itself.
    BoundedHeap() {
        zu::crt_get_memory_functions(&outer_);
        const zu::MemoryFunctions bounded = {&Alloc, &Realloc, outer_.free};
        zu::crt_set_memory_functions(&bounded);
    }
    ~BoundedHeap() { zu::crt_set_memory_functions(&outer_); }
    BoundedHeap(const BoundedHeap&) = delete;
    BoundedHeap& operator=(const BoundedHeap&) = delete;

private:
    // 64 << 20 is 67108864 bytes; a block of exactly this size is still granted.
    static constexpr size_t kLimit = size_t{64} << 20;
    static void* Alloc(size_t n) { return n > kLimit ? nullptr : outer_.alloc(n); }
    // A refused request does not reach the outer realloc, so the old block stays valid, as with a
    // realloc that fails.
    static void* Realloc(void* p, size_t n) { return n > kLimit ? nullptr : outer_.realloc(p, n); }
    // Static because the memory functions are plain function pointers and get no object to find it
    // through.
    static inline zu::MemoryFunctions outer_{};
};

// The keys are rebuilt from the request's own timestamp, which is new in each body, so a reply can
// be enciphered only after its request has arrived.
std::string bonusKey(const Request& r) { return r.field("timestamp") + r.field("device_id") + kBonusTag; }
// This is the key of the code on its way up. The reply is enciphered with this text followed by
// the code itself.
std::string promoKeyText(const Request& r) { return r.field("timestamp") + r.field("device_id") + "21"; }
// Undoes the sending steps in reverse: percent signs, Base64, then the XOR, which is its own
// inverse under the same key.
std::string promoCode(const Request& r) { return xorWith(base64Decoded(urlDecoded(r.field("data"))), promoKeyText(r)); }
// Message keys take the session where the bonus and promo keys take the device id.
std::string messageKey(const Request& r) { return r.field("timestamp") + r.field("session") + kMessageTag; }

// The items are sorted, so the text does not depend on the table's order: "b=2" and "a=1" always
// give "{a=1;b=2}". A null record reads "<null>" and an empty one "{}", which keeps the two apart
// in the checks.
std::string recordText(qmt::util::DHashtable* record) {
    if (!record) return "<null>";
    std::vector<std::string> items;
    for (int i = 0; i < record->size(); ++i)
        items.push_back(utf8(record->keyAt(i)->toString()) + "=" + utf8(record->valueAt(i)->toString()));
    std::sort(items.begin(), items.end());
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ";") + s;
    return "{" + out + "}";
}

// Every analytics event by name.
inline std::vector<std::string> g_logged;
// Keeps only the event names and drops their parameters. They go into a global list because the
// agent is created inside the factory, where a test has no hold on it.
class RecordingAgent final : public ::analytics::AnalyticsAgent {
public:
    // The name has to agree with the ANALYTICS_AGENTS setting made in SetUp.
    RecordingAgent() : AnalyticsAgent(u"Rec") {}
    using AnalyticsAgent::logEvent;
    void init(const qmt::util::DHashtablePtr&) override { enabled = true; }
    void stop() override {}
    void flush() override {}
    void logEvent(const lang::DStringPtr& event, const ::analytics::DStringArray2dPtr&) override {
        g_logged.push_back(utf8(event));
    }
};

int64_t g_clock = 0;
int64_t FixedClock() { return g_clock; }

class Rewards : public PlayerServiceTest {
protected:
    // The base comes first, as the settings and the network are its work. The agent setting and
    // the factory must both be in place before Analytics::init, and the CRC tables before any
    // score is submitted, because its record carries a check code.
    void SetUp() override {
        PlayerServiceTest::SetUp();
        bk::CRC32::initTables();
        setting("QC_SIGN_BONUS", kBonusTag);
        setting("QC_SIGN_MESSAGE", kMessageTag);
        setting("ANALYTICS_AGENTS", "Rec");
        bk::Analytics::setAgentFactory([] {
            DVectorPtr out(new qmt::util::DVector);
            out->addElement(lang::DObjectPtr(new RecordingAgent));
            return out;
        });
        bk::Analytics::init();
        // Cleared after init, so that neither an earlier test's events nor any from starting the
        // analytics are counted.
        g_logged.clear();
    }
    // Goes back in the reverse order: the analytics stop while their factory still exists, and the
    // base is taken down last.
    void TearDown() override {
        bk::Analytics::stop();
        bk::Analytics::setAgentFactory(nullptr);
        bk::CRC32::releaseTables();
        PlayerServiceTest::TearDown();
    }
    // The record ids of the score tables are kept here, in the network's lasting properties; the
    // key and value pairs at the end of a reply go to the session properties instead.
    sn::PropertiesManagerPtr stored() { return network->getProperties(); }
    // The active account that the bonus and promo requests name.
    void activeAccount() {
        // Bonus requests send the id as user_id=77, promo requests the login name as login=ann.
        const sn::IUserPtr active(
            new sn::User(qc::Quillcrest::TYPE(), str("77"), nullptr, nullptr, str("ann"), nullptr, nullptr, nullptr));
        platform().setActiveUser(active);
    }
    // The parser alone over a payload (result code 0 read).
    template <class A>
    auto parse(A& action, const std::string& payload, int32_t* code) {
        // Feeds the parser from memory without a request, so a payload starts right after the
        // place of the result code. The state begins at 0, and its code is read after the parse
        // because the parser reports an unreadable payload by changing it to 9.
        const qmt::io::DDataInputStreamPtr in(new qmt::io::DDataInputStream(
            qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(lang::DbyteArrayPtr(new lang::DbyteArray(
                int32_t(payload.size()), reinterpret_cast<const signed char*>(payload.data())))))));
        const ResultStatePtr s = state(0);
        auto value = action.parseReply(s, in);
        *code = s->getCode();
        return value;
    }
    // Borrows the fake service's field lookup for a bare text, so it serves both whole bodies and
    // the output of actionParams. The value comes back still percent-encoded.
    static std::string fieldOf(const std::string& body, const std::string& name) {
        return Request{"", body}.field(name);
    }
};

// --- scores -------------------------------------------------------------------------------

TEST_F(Rewards, TheFirstSubmissionSendsTheGoldenRecordAndKeepsTheRecordIdTheReplyGives) {
    // The reply text holds the record id and then the global, month and week ranks; the tail is
    // the trailing text of key and value pairs.
    service.then(ReplyBuilder().int32(0).utf("17|5|3|2").tail("k:v"));
    const lang::DPtr<Heard<sn::RankBundlePtr>> heard(new Heard<sn::RankBundlePtr>);
    const lang::DPtr<qc::Quillcrest_SubmitScores_Action> a(
        new qc::Quillcrest_SubmitScores_Action(str("t1"), str("Ann"), 500, heard->observer(), quiet, nullptr, net()));
    EXPECT_EQ(utf8(a->getName()), "QuillcrestAction::submit_scores");
    ASSERT_TRUE(run(a, heard));
    const std::string body = lastBody();
    // The search is limited to position 0, so this asks whether the body begins with the common
    // fields and the session.
    ASSERT_EQ(body.rfind(common("submit_scores") + "&session=S1&dat=", 0), 0u) << body;
    // 4, the game id 4017, "t1", "Ann", 500, record 0 and the check code of "t14017Ann5000".
    const std::string code = utf8(bk::CRC32::checkCode(str("t14017Ann5000")->getBytesUTF8(false)));
    // The check code is pinned as a literal because the expected record uses the same function as
    // the action: an error in it would otherwise agree with itself.
    EXPECT_EQ(code, "riI");
    // Integers take four bytes and texts a two-byte length plus their bytes, so the record has
    // 4+4+4+5+4+4+5 = 30 bytes.
    const std::string golden =
        ReplyBuilder().int32(4).int32(4017).utf("t1").utf("Ann").int32(500).int32(0).utf(code).str();
    EXPECT_EQ(base64Decoded(urlDecoded(fieldOf(body, "dat"))), golden);
    // 30 bytes make exactly 40 Base64 characters without padding, and none of them needs a percent
    // sign, so the field can be compared as sent.
    EXPECT_EQ(fieldOf(body, "dat"), "AAAABAAAD7EAAnQxAANBbm4AAAH0AAAAAAADcmlJ");
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(utf8(heard->values[0]->toString()), "RankBundle{global=5, month=3, week=2}");
    // The id is kept under a fixed prefix followed by the table key, which gives each table its
    // own record.
    EXPECT_EQ(utf8(stored()->getString(str("_9fRRt009_t1"))), "17");
    EXPECT_EQ(g_logged, std::vector<std::string>{"send_scores"});

    // The next page of that table names the record.
    service.then(ReplyBuilder().int32(0).int32(0));
    const lang::DPtr<Heard<sn::ScoreTableRecordArrayPtr>> page(new Heard<sn::ScoreTableRecordArrayPtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetScores_Action>(new qc::Quillcrest_GetScores_Action(
                        str("t1"), 0, 10, 2, 3, page->observer(), quiet, nullptr, net())),
                    page));
    // record_id=17 was not passed in: the action took it from the store, where the submission
    // above had left it.
    EXPECT_EQ(lastBody(), common("get_scores") +
                              "&session=S1&table_id=t1&record_id=17&top_offset=0&top_count=10&above_count=2"
                              "&below_count=3");
    EXPECT_EQ(page->codes, std::vector<int32_t>{0});
    // No rows is a valid answer and gives an empty array, not null.
    ASSERT_TRUE(page->values[0]);
    EXPECT_EQ(page->values[0]->length(), 0);
}

TEST_F(Rewards, AnEmptyNameTakesTheCurrentUsersAndTheRecordIdComesFromTheStore) {
    struct Case {
        const char* what;
        const char* name;
        const char* current;  // the current user's name
        // The name expected in the record, and so in the check code too.
        std::string nameSent;
    };
    const Case cases[] = {
        {"own name", "Zed", "Cy", "Zed"},
        {"empty name, current user", "", "Cy", "Cy"},
        {"null name, current user", nullptr, "Cy", "Cy"},
        {"no name, no user", "", nullptr, ""},
    };
    // The store key takes the table key unencoded, space included.
    stored()->setInt(str("_9fRRt009_t 2"), 33);
    for (const Case& c : cases) {
        network->setUser(c.current ? sn::IUserPtr(new sn::User(network->getType(), str("u1"), str(c.current), nullptr,
                                                               nullptr, nullptr, nullptr, nullptr))
                                   : sn::IUserPtr());
        // The action is never sent; actionParams alone builds the record. The score is negative to
        // show that it is written with its sign.
        const lang::DPtr<qc::Quillcrest_SubmitScores_Action> a(
            new qc::Quillcrest_SubmitScores_Action(str("t 2"), str(c.name), -7, {}, quiet, nullptr, net()));
        // The parts are joined without separators: table "t 2", game 4017, the name, score -7 and
        // record 33. For "Zed" that is "t 24017Zed-733".
        const std::string code =
            utf8(bk::CRC32::checkCode(str(("t 24017" + c.nameSent + "-733").c_str())->getBytesUTF8(false)));
        const std::string record =
            ReplyBuilder().int32(4).int32(4017).utf("t 2").utf(c.nameSent).int32(-7).int32(33).utf(code).str();
        EXPECT_EQ(base64Decoded(urlDecoded(fieldOf(utf8(a->actionParams()), "dat"))), record) << c.what;
    }
    // A record that cannot be written (a table key beyond a UTF text) sends an empty value.
    const lang::DPtr<qc::Quillcrest_SubmitScores_Action> huge(new qc::Quillcrest_SubmitScores_Action(
        str(std::string(70000, 'k').c_str()), str("A"), 1, {}, quiet, nullptr, net()));
    EXPECT_EQ(utf8(huge->actionParams()), "&dat=");
}

TEST_F(Rewards, SubmissionRepliesGiveTheRanksOrNine) {
    struct Case {
        const char* text;
        int32_t code;
        const char* ranks;
        const char* stored;
    };
    // A part that is no number becomes -1, also for the record id, which is stored all the same.
    // Parts after the fourth are ignored. With fewer than four the reply is unreadable: code 9, no
    // ranks, and the store is left alone.
    const Case cases[] = {
        {"17|5|3|2", 0, "RankBundle{global=5, month=3, week=2}", "17"},
        {"x|5|3|2", 0, "RankBundle{global=5, month=3, week=2}", "-1"},
        {"8|a||4|extra", 0, "RankBundle{global=-1, month=-1, week=4}", "8"},
        {"17|5|3", 9, "<null>", "<none>"},
        {"", 9, "<null>", "<none>"},
    };
    for (const Case& c : cases) {
        stored()->setString(str("_9fRRt009_t"), nullptr);
        const lang::DPtr<qc::Quillcrest_SubmitScores_Action> a(
            new qc::Quillcrest_SubmitScores_Action(str("t"), str("A"), 1, {}, quiet, nullptr, net()));
        // Starts at a value that no case expects, so a code that was never written shows.
        int32_t code = -5;
        const sn::RankBundlePtr got = parse(*a, ReplyBuilder().utf(c.text).str(), &code);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(got ? utf8(got->toString()) : "<null>", c.ranks) << c.text;
        const DStringPtr kept = stored()->getString(str("_9fRRt009_t"));
        EXPECT_EQ(kept ? utf8(kept) : "<none>", c.stored) << c.text;
    }
    // A failing code reads nothing and logs no event.
    service.then(ReplyBuilder().int32(4).utf("1|1|1|1"));
    // The text after the code 4 would parse, so the null value shows that it was not even tried.
    const lang::DPtr<Heard<sn::RankBundlePtr>> heard(new Heard<sn::RankBundlePtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_SubmitScores_Action>(new qc::Quillcrest_SubmitScores_Action(
                        str("t"), str("A"), 1, heard->observer(), quiet, nullptr, net())),
                    heard));
    EXPECT_EQ(heard->codes, std::vector<int32_t>{4});
    EXPECT_FALSE(heard->values[0]);
    EXPECT_TRUE(g_logged.empty());
}

TEST_F(Rewards, ScorePagesSplitTheirLinesAtPipesAndStopAtAShortLine) {
    // The result code is followed by the number of lines, the lines and the tail, which is only
    // found if every line was read to its end.
    service.then(ReplyBuilder()
                     .int32(0)
                     .int32(4)
                     .utf("1|Ann|900|x")
                     .utf("2|Bo\\|b|800||five")
                     .utf("z|Cy|700|")
                     .utf("4|Di|600|")
                     .tail("k:v"));
    const lang::DPtr<Heard<sn::ScoreTableRecordArrayPtr>> heard(new Heard<sn::ScoreTableRecordArrayPtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetScores_Action>(new qc::Quillcrest_GetScores_Action(
                        str("a b"), 1, 2, 3, 4, heard->observer(), quiet, nullptr, net())),
                    heard));
    // No record id is stored for this table, so 0 is sent.
    EXPECT_EQ(lastBody(), common("get_scores") +
                              "&session=S1&table_id=a%20b&record_id=0&top_offset=1&top_count=2&above_count=3"
                              "&below_count=4");
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    const sn::ScoreTableRecordArrayPtr rows = heard->values[0];
    ASSERT_EQ(rows->length(), 4);
    // Position, name and score in a row, with "own" added when the flag is set. The score is kept
    // as text.
    const auto row = [&](int i) {
        sn::ScoreTableRecord* r = rows->elementAt(i);
        return std::to_string(r->position) + " " + utf8(r->name) + " " + utf8(r->score) + (r->own ? " own" : "");
    };
    // Any text in the fourth part marks the row as the player's own; here it is "x".
    EXPECT_EQ(row(0), "1 Ann 900 own");
    // The escaped pipe ends the name like a plain one; the fifth part is ignored.
    EXPECT_EQ(row(1), "2 Bo b own");
    // "z" is no number, so the position is -1; the fourth part is empty, so the row is not own.
    EXPECT_EQ(row(2), "-1 Cy 700");
    EXPECT_EQ(row(3), "4 Di 600");
    EXPECT_EQ(utf8(network->getSessionProperties()->getString(str("k"))), "v");

    // A line of three parts ends the reading: the entries from it on stay empty.
    const lang::DPtr<qc::Quillcrest_GetScores_Action> a(
        new qc::Quillcrest_GetScores_Action(str("t"), 0, 1, 0, 0, {}, quiet, nullptr, net()));
    int32_t code = 0;
    // The second line has three parts. Reading stops there with 9, yet the array keeps its
    // announced length of 3 with the first row filled. The third line is well formed and still not
    // reached.
    const sn::ScoreTableRecordArrayPtr cut =
        parse(*a, ReplyBuilder().int32(3).utf("1|A|9|").utf("2|B|8").utf("3|C|7|").str(), &code);
    EXPECT_EQ(code, 9);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->length(), 3);
    EXPECT_TRUE(cut->elementAt(0));
    EXPECT_FALSE(cut->elementAt(1));
    EXPECT_FALSE(cut->elementAt(2));
}

TEST_F(Rewards, UserScoresAskOnceForEveryIdWithoutASessionAndDropLinesWithoutAComma) {
    // The ids contain a negative one and a repeat: both go out as they are, in order, without
    // removing duplicates.
    const lang::DintArrayPtr ids(new lang::DintArray(3));
    ids->data()[0] = 5;
    ids->data()[1] = -2;
    ids->data()[2] = 5;
    // The split is at the first comma, with blanks trimmed: " 5 , 100 " gives 5 and "100", "x,1,2"
    // gives 0 and "1,2" because x is no number, and "7," gives 7 and an empty score. "none" and
    // the empty line have no comma, so three of the five lines remain.
    service.then(ReplyBuilder().int32(0).int32(5).utf(" 5 , 100 ").utf("x,1,2").utf("none").utf("").utf("7,"));
    const lang::DPtr<Heard<DVectorPtr>> heard(new Heard<DVectorPtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetUserScores_Action>(new qc::Quillcrest_GetUserScores_Action(
                        str("t/1"), ids, heard->observer(), quiet, nullptr, net())),
                    heard));
    // The body goes from the common fields straight to the table, without the session that the
    // other score actions send.
    EXPECT_EQ(lastBody(), common("filter_scores") + "&table_id=t%2F1&user_id=5&user_id=-2&user_id=5");
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    const DVectorPtr got = heard->values[0];
    ASSERT_EQ(got->size(), 3);
    std::string text;
    for (int i = 0; i < got->size(); ++i) {
        auto* s = static_cast<ScoreWithUserId*>(got->elementAt(i));
        text += std::to_string(s->userId) + "=[" + utf8(s->score) + "] ";
    }
    EXPECT_EQ(text, "5=[100] 0=[1,2] 7=[] ");

    service.then(ReplyBuilder().int32(0).int32(0));
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetUserScores_Action>(new qc::Quillcrest_GetUserScores_Action(
                        str("t"), nullptr, heard->observer(), quiet, nullptr, net())),
                    heard));
    // A null id array is allowed and leaves out the user_id fields altogether.
    EXPECT_EQ(lastBody(), common("filter_scores") + "&table_id=t");
    // The observer still holds the first answer, so the second one is at index 1; it is an empty
    // vector, not null.
    EXPECT_EQ(heard->values[1]->size(), 0);
}

// --- achievements --------------------------------------------------------------------------

TEST_F(Rewards, AchievementFlagsGoUpAsRawBase64WithABreakEvery76Characters) {
    struct Case {
        int flags;
        // The length of the text including line breaks. 47 bytes are 15 full groups and 2 bytes
        // over, so 16 x 4 = 64 characters; 58 bytes give 20 groups, 80 characters, plus the 2 of
        // one break.
        size_t width;
        bool broken;
    };
    for (const Case& c : {Case{47, 64, false}, Case{58, 80 + 2, true}, Case{0, 0, false}}) {
        const lang::DboolArrayPtr flags(new lang::DboolArray(c.flags));
        std::string bytes;
        for (int i = 0; i < c.flags; ++i) {
            // Every third flag is set; each flag travels as a whole byte, 1 or 0.
            flags->data()[i] = i % 3 == 0;
            bytes += char(i % 3 == 0 ? 1 : 0);
        }
        const lang::DPtr<qc::Quillcrest_SyncAchievements_Action> a(
            new qc::Quillcrest_SyncAchievements_Action({}, quiet, nullptr, net(), flags));
        const std::string params = utf8(a->actionParams());
        ASSERT_EQ(params.rfind("achievements=", 0), 0u);
        // 13 is the length of "achievements=".
        const std::string text = params.substr(13);
        EXPECT_EQ(text.size(), c.width) << c.flags;
        EXPECT_EQ(text.find("\r\n") != std::string::npos, c.broken) << c.flags;
        if (c.broken) {
            // The break comes after 76 characters, so the remaining 4 of the 80 stand on a second
            // line.
            EXPECT_EQ(text.find("\r\n"), 76u);
        }
        // The decoder skips the break and the padding, so the flags must come back byte for byte.
        EXPECT_EQ(base64Decoded(text), bytes) << c.flags;
        // The padding goes as it is, not encoded.
        if (c.flags == 47) {
            EXPECT_EQ(text.back(), '=');
        }
    }
}

TEST_F(Rewards, AchievementRepliesReadOneByteEachAndOnlyOneIsTrue) {
    const lang::DboolArrayPtr two(new lang::DboolArray(2));
    // The flags false and true become the bytes 0 and 1, which is "AAE=" in the body below.
    two->data()[1] = true;
    // The explicit length keeps the zero byte inside the literal. The reply has four flags
    // although two were sent: its own count decides the size of the result.
    service.then(ReplyBuilder().int32(0).int32(4).raw(std::string("\x01\x00\x02\x01", 4)).tail("k:v"));
    const lang::DPtr<Heard<lang::DboolArrayPtr>> heard(new Heard<lang::DboolArrayPtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_SyncAchievements_Action>(
                        new qc::Quillcrest_SyncAchievements_Action(heard->observer(), quiet, nullptr, net(), two)),
                    heard));
    EXPECT_EQ(lastBody(), common("achievements") + "&session=S1&achievements=AAE=");
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    const lang::DboolArrayPtr got = heard->values[0];
    ASSERT_EQ(got->length(), 4);
    // The third byte is 2 and reads as false; a test for non-zero would make it true.
    EXPECT_EQ(std::vector<bool>(got->data(), got->data() + 4), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(g_logged, std::vector<std::string>{"send_ach"});

    struct Case {
        std::string payload;
        int32_t code;
        int length;  // -1: no array
    };
    // A count of 0 is a success with an empty array. A negative count, or one that is itself cut
    // off, gives 9 and no array.
    const Case cases[] = {
        {ReplyBuilder().int32(0).str(), 0, 0},
        // Short of its count: the flags it holds, the rest false.
        {ReplyBuilder().int32(5).raw("\x01\x01").str(), 9, 5},
        // A count the heap cannot hold: no array.
        {ReplyBuilder().int32(0x7FFFFFFF).raw("\x01").str(), 9, -1},
        {ReplyBuilder().int32(-1).str(), 9, -1},
        {std::string("\x00\x00", 2), 9, -1},
    };
    for (const Case& c : cases) {
        const lang::DPtr<qc::Quillcrest_SyncAchievements_Action> a(
            new qc::Quillcrest_SyncAchievements_Action({}, quiet, nullptr, net(), two));
        int32_t code = 0;
        lang::DboolArrayPtr flags;
        {
            // Lives only for the parse. The count 0x7FFFFFFF asks for far more than 64 MiB, so the
            // allocation fails at once instead of depending on the memory of the test machine.
            const BoundedHeap heap;
            flags = parse(*a, c.payload, &code);
        }
        EXPECT_EQ(code, c.code) << c.payload.size();
        EXPECT_EQ(flags ? flags->length() : -1, c.length) << c.payload.size();
        if (c.length == 5) {
            // The two bytes that arrived are kept and the other three flags are false, so a reader
            // of a short reply never meets unset values.
            EXPECT_EQ(std::vector<bool>(flags->data(), flags->data() + 5),
                      (std::vector<bool>{true, true, false, false, false}));
        }
    }
    // No event without a success.
    g_logged.clear();
    service.then(ReplyBuilder().int32(3));
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_SyncAchievements_Action>(
                        new qc::Quillcrest_SyncAchievements_Action(heard->observer(), quiet, nullptr, net(), two)),
                    heard));
    // The same observer has already heard the success above, so the last code is the one that
    // belongs to this reply.
    EXPECT_EQ(heard->codes.back(), 3);
    EXPECT_TRUE(g_logged.empty());
}

// --- bonuses and promo codes ---------------------------------------------------------------

TEST_F(Rewards, BonusRecordsComeDecipheredWithTheKeyOfTheirRequest) {
    activeAccount();
    // The reply is made when the request arrives, because its key contains the timestamp the
    // action has just drawn.
    service.then([](const Request& r) {
        ReplyBuilder b;
        b.int32(0).int32(3);
        // Blanks around names and values are trimmed, and pieces without an equals sign, such as
        // "noeq" and the empty one at the end, are dropped. That leaves a=1 and b=2.
        sealed(b, "a=1; b = 2 ;noeq;", bonusKey(r));
        // An empty text is a valid record without entries.
        sealed(b, "", bonusKey(r));
        // Two pieces name x, one of them with a second equals sign; the record ends up with the
        // plain x=3.
        sealed(b, " x = 1 = 2 ;x=3;y=é", bonusKey(r));
        return FakePlayerService::ok(b.tail("k:v").str());
    });
    const lang::DPtr<Heard<sn::DHashtableArrayPtr>> heard(new Heard<sn::DHashtableArrayPtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetBonuses_Action>(
                        new qc::Quillcrest_GetBonuses_Action(9, heard->observer(), quiet, nullptr, net())),
                    heard));
    const std::string body = lastBody();
    const std::string ts = fieldOf(body, "timestamp");
    // The signature is the digest of the timestamp, the device id, the game id, the event id and
    // the tag, joined without separators. The device and game ids are signed too, although they
    // appear among the common fields.
    EXPECT_EQ(body, common("bonuses") + "&user_id=77&subaction=get&timestamp=" + ts +
                        "&event_id=9&sign=" + md5hex(ts + "dev-42" + "4017" + "9" + kBonusTag));
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    const sn::DHashtableArrayPtr records = heard->values[0];
    ASSERT_EQ(records->length(), 3);
    EXPECT_EQ(recordText(records->elementAt(0)), "{a=1;b=2}");
    EXPECT_EQ(recordText(records->elementAt(1)), "{}");
    EXPECT_EQ(recordText(records->elementAt(2)), "{x=3;y=\xE9}");
    EXPECT_EQ(utf8(network->getSessionProperties()->getString(str("k"))), "v");
}

TEST_F(Rewards, ABonusReplyThatBreaksOffOrDoesNotDecipherDeliversNothing) {
    struct Case {
        const char* what;
        // Takes the key because the payload can be built only once the action has drawn its
        // timestamp.
        std::function<std::string(const std::string& key)> payload;
        int32_t code;
        int records;  // -1: null
    };
    const Case cases[] = {
        {"none", [](const std::string&) { return ReplyBuilder().int32(0).str(); }, 0, 0},
        {"cut in the third",
         [](const std::string& k) {
             ReplyBuilder b;
             // Three records are announced. Two are complete, and the third claims 5 bytes with 3
             // present. The two good ones are not delivered: the result is null.
             b.int32(3);
             sealed(b, "a=1", k);
             sealed(b, "b=2", k);
             return b.int32(5).raw(xorWith("c=3", k)).str();
         },
         9, -1},
        {"count beyond the bytes",
         [](const std::string& k) {
             ReplyBuilder b;
             // A count of 0x40000000 with a single record behind it has to end in 9 without an
             // array of that size being handed out.
             b.int32(0x40000000);
             return sealed(b, "a=1", k).str();
         },
         9, -1},
        {"not modified UTF-8",
         [](const std::string& k) {
             ReplyBuilder b;
             b.int32(1);
             // 0xC3 opens a two-byte character whose second byte is missing, so the text deciphers
             // but cannot be decoded.
             return sealed(b, "\xC3", k).str();
         },
         9, -1},
        {"beyond a UTF text",
         [](const std::string& k) {
             ReplyBuilder b;
             b.int32(1);
             // "a=" and 65534 characters are 65536 bytes, one more than a two-byte length can
             // express.
             return sealed(b, "a=" + std::string(65534, 'v'), k).str();
         },
         9, -1},
        {"just a UTF text",
         [](const std::string& k) {
             ReplyBuilder b;
             b.int32(1);
             // The largest text that still passes: 2 + 65533 = 65535 bytes.
             return sealed(b, "a=" + std::string(65533, 'v'), k).str();
         },
         0, 1},
    };
    for (const Case& c : cases) {
        const lang::DPtr<qc::Quillcrest_GetBonuses_Action> a(
            new qc::Quillcrest_GetBonuses_Action(1, {}, quiet, nullptr, net()));
        // Must run before the parse: it draws the timestamp, and the action deciphers the reply
        // with the one it drew last.
        const std::string params = utf8(a->actionParams());
        const std::string key = fieldOf(params, "timestamp") + "dev-42" + kBonusTag;
        int32_t code = 0;
        const sn::DHashtableArrayPtr got = parse(*a, c.payload(key), &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(got ? got->length() : -1, c.records) << c.what;
    }
}

// The fake service deciphers the code it was sent and uses that text for the key of its reply. The
// round trip works only if both sides agree on the code.
TEST_F(Rewards, PromoCodesGoUpEncipheredAndTheirBonusesComeBackWithTheCodeInTheKey) {
    activeAccount();
    struct Case {
        const char* code;
        // Selects the sub-action: true sends "pair_check", false "activate".
        bool check;
        const char* sub;
    };
    for (const Case& c :
         {Case{"PROMO-1 x", false, "activate"}, Case{"OWN7", true, "pair_check"}, Case{nullptr, false, "activate"}}) {
        std::string codeSeen = "<unset>";
        service.then([&codeSeen](const Request& r) {
            // Read before the reply is sealed, since the code is the last part of the reply's key.
            codeSeen = promoCode(r);
            ReplyBuilder b;
            b.int32(0);
            return FakePlayerService::ok(sealed(b, "coins = 50;gems=2", promoKeyText(r) + codeSeen).str());
        });
        const lang::DPtr<Heard<DHashtablePtr>> heard(new Heard<DHashtablePtr>);
        ASSERT_TRUE(
            run(lang::DPtr<qc::Quillcrest_GetPromocodeBonuses_Action>(new qc::Quillcrest_GetPromocodeBonuses_Action(
                    str(c.code), c.check, heard->observer(), quiet, nullptr, net())),
                heard));
        const std::string body = lastBody();
        const std::string ts = fieldOf(body, "timestamp");
        // The promo request names the player by login and carries no signature field; the code is
        // hidden in data instead.
        EXPECT_EQ(body, common("promo") + "&login=ann&subaction=" + c.sub + "&timestamp=" + ts +
                            "&data=" + fieldOf(body, "data"));
        EXPECT_EQ(codeSeen, c.code ? c.code : "");
        if (!c.code) {
            // A null code is sent as an empty value, and the reply's key then ends without a code.
            EXPECT_EQ(fieldOf(body, "data"), "");
        }
        ASSERT_EQ(heard->codes, std::vector<int32_t>{0}) << c.sub;
        EXPECT_EQ(recordText(heard->values[0].raw()), "{coins=50;gems=2}") << c.sub;
    }
    // Cut short, or a code that fails: an empty record with 9; another code: nothing.
    const lang::DPtr<qc::Quillcrest_GetPromocodeBonuses_Action> a(
        new qc::Quillcrest_GetPromocodeBonuses_Action(str("X"), false, {}, quiet, nullptr, net()));
    // Called for its effect: it fixes the timestamp that the parser needs for its key.
    a->actionParams();
    int32_t code = 0;
    // The length says 10 and 3 bytes follow. Unlike the bonus list, this action then gives an
    // empty record and not null.
    EXPECT_EQ(recordText(parse(*a, ReplyBuilder().int32(10).raw("abc").str(), &code).raw()), "{}");
    EXPECT_EQ(code, 9);
    const ResultStatePtr failed = state(6);
    // With a failing code the parser returns before it touches the stream, so a null stream is
    // allowed here, and the code 6 stays.
    EXPECT_FALSE(a->parseReply(failed, nullptr));
    EXPECT_EQ(failed->getCode(), 6);
}

TEST_F(Rewards, TheOwnCodeRequestIsSignedWithTheThreeFactors) {
    activeAccount();
    struct Case {
        const char* gameFactor;
        std::string product;  // the game id times its factor
    };
    // The setting stays for the following cases, so the one with the default comes first. 4017 x 3
    // = 12051 by default. 4017 x 1000000 = 4017000000 wraps in 32 bits to -277967296. The factor
    // -4 is not accepted and the default applies again.
    for (const Case& c : {Case{nullptr, "12051"}, Case{"1000000", "-277967296"}, Case{"-4", "12051"}}) {
        if (c.gameFactor) setting("QC_OWN_CODE_FACTOR_GAME", c.gameFactor);
        service.then(ReplyBuilder().int32(0).utf("OWN-123").tail("k:v"));
        const lang::DPtr<Heard<DStringPtr>> heard(new Heard<DStringPtr>);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetOwnPromocode_Action>(
                            new qc::Quillcrest_GetOwnPromocode_Action(heard->observer(), quiet, nullptr, net())),
                        heard));
        const std::string body = lastBody();
        const std::string ts = fieldOf(body, "timestamp");
        // prod 2 x 7 and port 1 x 11 by default.
        EXPECT_EQ(body, common("promo") + "&login=ann&subaction=pair_generate&timestamp=" + ts +
                            "&sign=" + md5hex(ts + "dev-42" + c.product + "14" + "11"))
            << c.product;
        EXPECT_EQ(heard->codes, std::vector<int32_t>{0});
        // The player's own code comes back as plain text, not enciphered like the bonuses.
        EXPECT_EQ(utf8(heard->values[0]), "OWN-123");
    }
    const lang::DPtr<qc::Quillcrest_GetOwnPromocode_Action> a(
        new qc::Quillcrest_GetOwnPromocode_Action({}, quiet, nullptr, net()));
    int32_t code = 0;
    // The three bytes are 00 05 00: a length of 5 with a single byte behind it, so there is no
    // code to deliver.
    EXPECT_FALSE(parse(*a, ReplyBuilder().int32(0x00050000).str().substr(0, 3), &code));
    EXPECT_EQ(code, 9);
}

// The nonce: a draw of the shared generator XOR the timer's low 32 bits, negative when the
// timer's bit 31 is set, new for every body.
TEST_F(Rewards, TheNonceMixesTheSharedGeneratorWithTheTimer) {
    // The timer entry is shared by the whole program, so it is kept here and put back as soon as
    // the bodies are built, before any check can end the test early.
    const auto saved = zu::g_api[zu::kApi_k7qTimerGetMs].function;
    zu::g_api[zu::kApi_k7qTimerGetMs].function = reinterpret_cast<void (*)()>(&FixedClock);
    // The low 32 bits are 0x80001234, with bit 31 set; the higher bits must not matter.
    g_clock = 0x1234'8000'1234LL;
    // Replaces the shared generator by one with a known seed. The twin below has the same seed and
    // yields the same numbers as long as both are drawn equally often.
    bk::Utils::getInstance()->random = new qmt::util::DRandom(99);
    qmt::util::DRandom same(99);
    // Each call advances the twin by one number, so the checks have to ask in the order in which
    // the bodies were built.
    const auto expected = [&] {
        const int64_t r = same.nextInt();
        // The draw lies between 111111 and 111111 + 888888 = 999999. The 64-bit r keeps the
        // negation from overflowing at the smallest int. All draws are below 2^20, so the XOR
        // leaves bit 31 to the timer.
        const int32_t draw = int32_t(111111 + (r < 0 ? -r : r) % 888889);
        return std::to_string(int32_t(uint32_t(draw) ^ uint32_t(uint64_t(g_clock))));
    };
    const lang::DPtr<qc::Quillcrest_GetBonuses_Action> bonus(
        new qc::Quillcrest_GetBonuses_Action(3, {}, quiet, nullptr, net()));
    const lang::DPtr<qc::Quillcrest_GetSystemMessages_Action> messages(
        new qc::Quillcrest_GetSystemMessages_Action({}, quiet, nullptr, net()));
    // The session is normally given when the action runs. Here it only builds its parameters, so
    // the session is set by hand.
    messages->setSession(str("S1"));
    const std::string first = fieldOf(utf8(bonus->actionParams()), "timestamp");
    // The same action asked again draws a new number; the message action then takes the third from
    // the same generator.
    const std::string second = fieldOf(utf8(bonus->actionParams()), "timestamp");
    const std::string params = utf8(messages->actionParams());
    zu::g_api[zu::kApi_k7qTimerGetMs].function = saved;
    EXPECT_EQ(first, expected());
    EXPECT_EQ(first[0], '-');
    EXPECT_EQ(second, expected());
    EXPECT_NE(first, second);
    const std::string third = fieldOf(params, "timestamp");
    // The message action's nonce follows directly on the two of the bonus action, which shows that
    // they share one generator.
    EXPECT_EQ(third, expected());
    // Sent and signed with its minus sign.
    EXPECT_EQ(params, "subaction=get&timestamp=" + third + "&sign=" + md5hex(third + "S1" + "4017" + kMessageTag));
}

// --- system messages -----------------------------------------------------------------------

TEST_F(Rewards, AMessageNamesItsRecipientsByTheirPlayerServiceIds) {
    const auto userWithId = [&](int32_t id) {
        const sn::IUserPtr u(
            new sn::User(network->getType(), str("x"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        u->setQcUserId(id);
        return u;
    };
    // Index 1 stays null on purpose: the list of ids passes over it without leaving an empty
    // place, "5,7".
    const sn::IUserArrayPtr to(new sn::IUserArray(3));
    to->setElementAt(0, userWithId(5).raw());
    to->setElementAt(2, userWithId(7).raw());
    const sn::MessagePtr m(new sn::Message(to, str("Hi there")));
    EXPECT_EQ(utf8(m->toIdsText()), "5,7");
    EXPECT_EQ(utf8(m->toString()), "Message{from=<null>, to=5,7, body=Hi there}");
    // No recipients give a null text and not an empty one, the same as a null array.
    EXPECT_EQ(utf8(sn::Message(sn::IUserArrayPtr(new sn::IUserArray(0)), nullptr).toIdsText()), "<null>");
    EXPECT_EQ(utf8(sn::Message(nullptr, nullptr).toString()), "Message{from=<null>, to=<null>, body=<null>}");

    service.then(ReplyBuilder().int32(0));
    const lang::DPtr<HeardResult> heard(new HeardResult);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_SendSystemMessage_Action>(
                        new qc::Quillcrest_SendSystemMessage_Action(m, heard->observer(), quiet, nullptr, net())),
                    heard));
    const std::string body = lastBody();
    const std::string ts = fieldOf(body, "timestamp");
    EXPECT_EQ(body,
              common("message") + "&session=S1&subaction=send&timestamp=" + ts +
                  "&to=5%2C7&body=Hi%20there&sign=" + md5hex(ts + "S1" + "4017" + "5,7" + "Hi there" + kMessageTag));
    EXPECT_EQ(heard->codes, std::vector<int32_t>{0});

    // No recipients still send "to="; no message sends the sub-action alone.
    const lang::DPtr<qc::Quillcrest_SendSystemMessage_Action> empty(new qc::Quillcrest_SendSystemMessage_Action(
        sn::MessagePtr(new sn::Message(nullptr, str("b"))), {}, quiet, nullptr, net()));
    empty->setSession(str("S1"));
    const std::string params = utf8(empty->actionParams());
    const std::string t2 = fieldOf(params, "timestamp");
    // Without recipients the signature has nothing between the game id and the body text.
    EXPECT_EQ(params,
              "subaction=send&timestamp=" + t2 + "&to=&body=b&sign=" + md5hex(t2 + "S1" + "4017" + "b" + kMessageTag));
    const lang::DPtr<qc::Quillcrest_SendSystemMessage_Action> none(
        new qc::Quillcrest_SendSystemMessage_Action(nullptr, {}, quiet, nullptr, net()));
    none->setSession(str("S1"));
    // With no message there is neither a timestamp nor a signature.
    EXPECT_EQ(utf8(none->actionParams()), "subaction=send");
}

TEST_F(Rewards, FetchedMessagesShareTheirSendersWithinOneReply) {
    // Four messages and one foreign element, which is passed over. Between them they have the
    // sender after the body, a sender without id, an empty body, an id that is no number and no
    // body at all.
    const std::string xml =
        "<messages><msg><from id=\"3\"/><body>Hello &amp; welcome</body></msg><note/>"
        "<msg><body>Again</body><from id=\"3\"/></msg><msg><from/><body/></msg><msg><from id=\"x\"/></msg>"
        "</messages>";
    // The list is sealed as one text under a key with this request's timestamp and session. The
    // lambda holds its own copy of it.
    service.then([xml](const Request& r) {
        ReplyBuilder b;
        b.int32(0);
        return FakePlayerService::ok(sealed(b, xml, messageKey(r)).tail("k:v").str());
    });
    const lang::DPtr<Heard<sn::MessageArrayPtr>> heard(new Heard<sn::MessageArrayPtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetSystemMessages_Action>(
                        new qc::Quillcrest_GetSystemMessages_Action(heard->observer(), quiet, nullptr, net())),
                    heard));
    const std::string body = lastBody();
    const std::string ts = fieldOf(body, "timestamp");
    EXPECT_EQ(body, common("message") + "&session=S1&subaction=get&timestamp=" + ts +
                        "&sign=" + md5hex(ts + "S1" + "4017" + kMessageTag));
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    const sn::MessageArrayPtr got = heard->values[0];
    ASSERT_EQ(got->length(), 4);
    // The entity has become a plain ampersand. Fetched messages carry no recipients.
    EXPECT_EQ(utf8(got->elementAt(0)->toString()), "Message{from=3, to=<null>, body=Hello & welcome}");
    EXPECT_EQ(utf8(got->elementAt(1)->toString()), "Message{from=3, to=<null>, body=Again}");
    // Compares the pointers: two messages from id 3 hold one and the same user object.
    EXPECT_EQ(got->elementAt(0)->from.raw(), got->elementAt(1)->from.raw());
    EXPECT_EQ(utf8(got->elementAt(0)->from->getId()), "3");
    EXPECT_EQ(utf8(got->elementAt(0)->from->getSubNetworkTypeId()), "qc");
    // A sender without an id becomes -1, and an empty body element is an empty text.
    EXPECT_EQ(utf8(got->elementAt(2)->toString()), "Message{from=-1, to=<null>, body=}");
    // "x" is no number and also becomes -1, so the last two messages share their sender as well.
    EXPECT_EQ(got->elementAt(2)->from.raw(), got->elementAt(3)->from.raw());
    // A missing body element is null, unlike the empty one in the message before.
    EXPECT_EQ(utf8(got->elementAt(3)->body), "<null>");
    EXPECT_EQ(utf8(network->getSessionProperties()->getString(str("k"))), "v");
}

TEST_F(Rewards, MessageListsThatAreNoListOrDoNotParse) {
    struct Case {
        const char* what;
        std::string plain;
        int32_t code;
        int messages;  // -1: null
    };
    // Well-formed XML that is no message list is no failure: the code stays 0 and the value is
    // null. Text that does not parse, the empty text included, gives 9. Only the right root
    // without children gives an empty array.
    const Case cases[] = {
        {"another root", "<list><msg/></list>", 0, -1},
        {"no element", "<!-- nothing -->", 0, -1},
        {"empty list", "<messages/>", 0, 0},
        {"malformed", "<messages><msg></messages>", 9, -1},
        {"empty text", "", 9, -1},
        {"beyond a UTF text", "<messages>" + std::string(65536, ' ') + "</messages>", 9, -1},
    };
    for (const Case& c : cases) {
        const lang::DPtr<qc::Quillcrest_GetSystemMessages_Action> a(
            new qc::Quillcrest_GetSystemMessages_Action({}, quiet, nullptr, net()));
        a->setSession(str("S1"));
        // Building the parameters first fixes the timestamp, which is then used for the key of the
        // sealed text.
        const std::string ts = fieldOf(utf8(a->actionParams()), "timestamp");
        ReplyBuilder b;
        int32_t code = -5;
        const sn::MessageArrayPtr got = parse(*a, sealed(b, c.plain, ts + "S1" + kMessageTag).str(), &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(got ? got->length() : -1, c.messages) << c.what;
    }
}

// --- every reply cut at every byte ---------------------------------------------------------

TEST_F(Rewards, EveryPayloadCutShortIsUnreadable) {
    activeAccount();
    // Takes the timestamp out of parameters already built. These are built once for an action, so
    // one key stays right for all its cuts.
    const auto key = [](const std::string& params, const std::string& rest) {
        return fieldOf(params, "timestamp") + rest;
    };
    int checked = 0;
    // Parses every true prefix of the payload, from no bytes to all but the last, and expects 9
    // each time. What the value may be differs between the actions, so present checks that. The
    // whole payload must then give 0, which proves that the cuts failed for their length and not
    // for their content.
    const auto each = [&](auto& action, const std::string& full, auto&& present) {
        for (size_t n = 0; n < full.size(); ++n) {
            int32_t code = 0;
            const auto value = parse(action, full.substr(0, n), &code);
            EXPECT_EQ(code, 9) << n << " of " << full.size();
            present(value, n);
            ++checked;
        }
        int32_t code = -5;
        parse(action, full, &code);
        EXPECT_EQ(code, 0) << "whole";
    };
    {
        const lang::DPtr<qc::Quillcrest_SubmitScores_Action> a(
            new qc::Quillcrest_SubmitScores_Action(str("t"), str("A"), 1, {}, quiet, nullptr, net()));
        // The two length bytes and seven characters give nine cuts. A shortened text is never
        // split into ranks, even where four parts have already arrived.
        each(*a, ReplyBuilder().utf("1|2|3|4").str(), [](const sn::RankBundlePtr& v, size_t) { EXPECT_FALSE(v); });
    }
    {
        const lang::DPtr<qc::Quillcrest_GetScores_Action> a(
            new qc::Quillcrest_GetScores_Action(str("t"), 0, 1, 0, 0, {}, quiet, nullptr, net()));
        each(*a, ReplyBuilder().int32(2).utf("1|A|9|").utf("2|B|8|x").str(),
             // The count is trusted only once its two lines' lengths could follow.
             [](const sn::ScoreTableRecordArrayPtr& v, size_t n) { EXPECT_EQ(static_cast<bool>(v), n >= 8); });
    }
    {
        const lang::DPtr<qc::Quillcrest_GetUserScores_Action> a(
            new qc::Quillcrest_GetUserScores_Action(str("t"), nullptr, {}, quiet, nullptr, net()));
        each(*a, ReplyBuilder().int32(2).utf("1,9").utf("2,8").str(),
             [](const DVectorPtr& v, size_t) { EXPECT_TRUE(v); });
    }
    {
        const lang::DPtr<qc::Quillcrest_SyncAchievements_Action> a(new qc::Quillcrest_SyncAchievements_Action(
            {}, quiet, nullptr, net(), lang::DboolArrayPtr(new lang::DboolArray(0))));
        // Once the count is read, all three flags: those read true, the rest false.
        each(*a, ReplyBuilder().int32(3).raw("\x01\x01\x01").str(), [](const lang::DboolArrayPtr& v, size_t n) {
            ASSERT_EQ(v ? int(v->length()) : -1, n >= 4 ? 3 : -1);
            // With n = 5 one flag byte has arrived: flag 0 is true, as 0 < 1, and the other two
            // are false.
            for (int i = 0; v && i < 3; ++i) EXPECT_EQ(v->data()[i], i < int(n) - 4) << n << ": flag " << i;
        });
    }
    {
        const lang::DPtr<qc::Quillcrest_GetBonuses_Action> a(
            new qc::Quillcrest_GetBonuses_Action(1, {}, quiet, nullptr, net()));
        const std::string k = key(utf8(a->actionParams()), std::string("dev-42") + kBonusTag);
        ReplyBuilder b;
        b.int32(2);
        sealed(b, "a=1", k);
        // The first record is complete in many of these cuts and is still not handed out.
        each(*a, sealed(b, "b=2", k).str(), [](const sn::DHashtableArrayPtr& v, size_t) { EXPECT_FALSE(v); });
    }
    {
        const lang::DPtr<qc::Quillcrest_GetPromocodeBonuses_Action> a(
            new qc::Quillcrest_GetPromocodeBonuses_Action(str("C"), false, {}, quiet, nullptr, net()));
        // The device id dev-42, then 21, then the code C of this action.
        const std::string k = key(utf8(a->actionParams()), "dev-4221C");
        ReplyBuilder b;
        // At every cut this action gives an empty record and not null.
        each(*a, sealed(b, "a=1", k).str(),
             [](const DHashtablePtr& v, size_t) { EXPECT_EQ(recordText(v.raw()), "{}"); });
    }
    {
        const lang::DPtr<qc::Quillcrest_GetOwnPromocode_Action> a(
            new qc::Quillcrest_GetOwnPromocode_Action({}, quiet, nullptr, net()));
        each(*a, ReplyBuilder().utf("OWN").str(), [](const DStringPtr& v, size_t) { EXPECT_FALSE(v); });
    }
    {
        const lang::DPtr<qc::Quillcrest_GetSystemMessages_Action> a(
            new qc::Quillcrest_GetSystemMessages_Action({}, quiet, nullptr, net()));
        a->setSession(str("S1"));
        // The session set above is part of the key, so it has to be there before the parameters
        // are built and the payload is sealed.
        const std::string k = key(utf8(a->actionParams()), std::string("S1") + kMessageTag);
        ReplyBuilder b;
        each(*a, sealed(b, "<messages><msg><body>x</body></msg></messages>", k).str(),
             [](const sn::MessageArrayPtr& v, size_t) { EXPECT_FALSE(v); });
    }
    // Makes sure that the loops really ran: an empty payload would have no cuts and pass
    // unnoticed.
    EXPECT_GT(checked, 120);
}

}  // namespace reward_actions
}  // namespace sntest
