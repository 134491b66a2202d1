// The platform agents over recording Flurry, Facebook and Google extensions registered in
// the launcher's registry, and the statistics agent's header and body.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/ext_stubs.h"
#include "launcher/core/extensions/extensions.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_analytics_agent.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"
#include "sdk/core/analytics/src/common/analytics/fb_app_events_agent.h"
#include "sdk/core/analytics/src/common/analytics/google_analytics_agent.h"
#include "sdk/core/analytics/src/velkaro/analytics/flurry/flurry_agent.h"
#include "tests/framework/io/io_fixture.h"
#include "tests/sdk/analytics/analytics_rows.h"

namespace qmt::test {
namespace {

using analytics::BKStatistic;
using analytics::DStringArray2d;
using analytics::DStringArray2dPtr;

// The recording functions append one line per call, and the tests compare the whole vector, so the
// number of calls and their order are checked along with the arguments. It is a global that
// outlives each test, which is why SetUp clears it.
std::vector<std::string> calls;
void note(const std::string& s) { calls.push_back(s); }
// Building a std::string from a null pointer is undefined, so null gets a text of its own. A null
// argument can then be expected like any other, as in "mode=(null)".
std::string text(const char* s) { return s ? s : "(null)"; }

// Flurry's slots 0, 1, 2, 4 and 8.
void FlurryStart(const char* key) { note("start " + text(key)); }
void FlurryEnd() { note("end"); }
void FlurryLogEvent(const char* name) { note("event " + text(name)); }
void FlurryLogEventWithParams(const char* name, const char* pairs) { note("event " + text(name) + " " + text(pairs)); }
void FlurrySetUserId(const char* id) { note("user " + text(id)); }

void FbStart(const char* id) { note("start " + text(id)); }
void FbActivate() { note("activate"); }
void FbDeactivate() { note("deactivate"); }
void FbFlush() { note("flush"); }
// The count comes first and exactly that many pairs are read after it, so two pairs give "2
// level=3 mode=(null)".
std::string fbPairs(int32_t count, const zu::FacebookAppEventsParam* pairs) {
    std::string out = std::to_string(count);
    for (int32_t i = 0; i < count; ++i) out += " " + text(pairs[i].name) + "=" + text(pairs[i].value);
    return out;
}
void FbLogPurchase(const double* amount, const char* currency, int32_t count, const zu::FacebookAppEventsParam* p) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", *amount);
    note("purchase " + std::string(number) + " " + text(currency) + " " + fbPairs(count, p));
}
void FbLogEvent(const char* name, int32_t count, const zu::FacebookAppEventsParam* p) {
    note("event " + text(name) + " " + fbPairs(count, p));
}

void GaStart(const char* id, int32_t number) { note("tracker " + text(id) + " " + std::to_string(number)); }
void GaStop() { note("stop"); }
void GaDispatch() { note("dispatch"); }
void GaView(const char* view) { note("view " + text(view)); }

// Stands in the slots that a test does not record: a call through one returns at once and leaves
// no line in the log, where a null slot would crash.
void Unused() {}

// Taking the table as a reference to an array keeps its length, so sizeof gives the size of all
// its slots; a pointer parameter would give the size of one pointer.
template <size_t N>
void Register(const char* name, void* (&table)[N]) {
    for (void*& slot : table)
        if (!slot) slot = reinterpret_cast<void*>(&Unused);
    // A result of zero means the registration failed. The assertion returns from this helper only,
    // so the calling test is marked failed but still runs on.
    ASSERT_NE(k7q::ExtensionRegister(name, table, sizeof(table), nullptr, nullptr, nullptr, 0), 0) << name;
}

util::DHashtablePtr table(std::initializer_list<std::pair<const char*, const char*>> items) {
    util::DHashtablePtr t(new util::DHashtable(11, 75));
    for (auto [k, v] : items) t->put(str(k), str(v));
    return t;
}

// The registry holds the recording extensions that a test asks for.
class Agents : public IoTest {
protected:
    // The builtin list is emptied before the registry starts, so a test begins without extensions
    // and adds its own through the with... helpers.
    void SetUp() override {
        IoTest::SetUp();
        calls.clear();
        k7q::ExtensionsSetBuiltins(nullptr, 0);
        ASSERT_EQ(k7q::ExtensionsDeviceStart(), 0);
        zu::ExtStubsReset();
    }
    // The statistics queue is static, so it is shut down here even when a failed assertion left a
    // test before its agent stopped. The base fixture goes last because it was set up first.
    void TearDown() override {
        BKStatistic::shutdown();
        k7q::ExtensionsDeviceStop();
        zu::ExtStubsReset();
        IoTest::TearDown();
    }
    // The slot index is the whole contract: the cast to void* drops the signature, so a function
    // in the wrong slot would be called with the wrong arguments and the compiler would not
    // notice. The slots left null get Unused in Register.
    static void withFlurry() {
        void* t[13] = {};
        t[0] = reinterpret_cast<void*>(&FlurryStart);
        t[1] = reinterpret_cast<void*>(&FlurryEnd);
        t[2] = reinterpret_cast<void*>(&FlurryLogEvent);
        t[4] = reinterpret_cast<void*>(&FlurryLogEventWithParams);
        t[8] = reinterpret_cast<void*>(&FlurrySetUserId);
        Register("Flurry", t);
    }
    // Slots 3 and 7 fall to Unused, so a call through either does not show in the log.
    static void withFacebook() {
        void* t[8] = {};
        t[0] = reinterpret_cast<void*>(&FbStart);
        t[1] = reinterpret_cast<void*>(&FbActivate);
        t[2] = reinterpret_cast<void*>(&FbDeactivate);
        t[4] = reinterpret_cast<void*>(&FbFlush);
        t[5] = reinterpret_cast<void*>(&FbLogPurchase);
        t[6] = reinterpret_cast<void*>(&FbLogEvent);
        Register("k8qFacebookAppEvents", t);
    }
    // Slots 0, 1, 5 and 6 fall to Unused and leave no line in the log.
    static void withGoogle() {
        void* t[8] = {};
        t[2] = reinterpret_cast<void*>(&GaStart);
        t[3] = reinterpret_cast<void*>(&GaStop);
        t[4] = reinterpret_cast<void*>(&GaDispatch);
        t[7] = reinterpret_cast<void*>(&GaView);
        Register("k8qGAnalytics", t);
    }
};

// The user id must reach Flurry before the session starts. Pairs are joined by bars, so level=3
// and mode=hard become "level|3|mode|hard"; a null name becomes the text "null", and an empty list
// takes the call without pairs.
TEST_F(Agents, FlurrySendsPairTextAndRestartsTrackingAfter33Events) {
    withFlurry();
    lang::DPtr<analytics::FlurryAgent> agent(new analytics::FlurryAgent);
    agent->init(table({{"ANALITYCS_APP_KEY", "key"}, {"UID", "u1"}}));
    ASSERT_TRUE(agent->enabled);
    agent->logEvent(str("level_done"), rows({row("level", "3"), row("mode", "hard")}));
    agent->logEvent(str("AppFirstStart"));
    agent->logEvent(str("odd"), rows({row(nullptr, "v")}));
    agent->logEvent(str("empty"), rows({}));
    EXPECT_EQ(calls, (std::vector<std::string>{"user u1", "start key", "event level_done level|3|mode|hard",
                                               "event AppFirstStart", "event odd null|v", "event empty"}));
    // The install event does not count: 30 more make 33.
    calls.clear();
    for (int i = 0; i < 30; ++i) agent->logEvent(str("e"));
    // The 30 events fill indexes 0 to 29; the restart then adds "end" at 30 and "start key" at 31.
    ASSERT_EQ(calls.size(), 32u);
    EXPECT_EQ(calls[30], "end");
    EXPECT_EQ(calls[31], "start key");
    calls.clear();
    // Neither a null name nor a null row may reach Flurry. The log is not cleared after these two
    // calls, so the single "end" expected below proves that they recorded nothing.
    EXPECT_EQ(raised([&] { agent->logEvent(nullptr); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raised([&] { agent->logEvent(str("e"), rows({nullptr})); }), lang::DNullPointerException);
    agent->stop();
    EXPECT_EQ(calls, std::vector<std::string>{"end"});
}

TEST_F(Agents, FlurryWithoutKeyStaysDisabledAndMissingFlurryIsHarmless) {
    lang::DPtr<analytics::FlurryAgent> agent(new analytics::FlurryAgent);
    // An empty key counts the same as no key: the agent stays disabled, and stopping it afterwards
    // must still be allowed.
    agent->init(table({{"ANALITYCS_APP_KEY", ""}}));
    EXPECT_FALSE(agent->enabled);
    agent->stop();
    // Keyed but with no extension: enabled, and every call does nothing.
    lang::DPtr<analytics::FlurryAgent> missing(new analytics::FlurryAgent);
    missing->init(table({{"ANALITYCS_APP_KEY", "key"}}));
    EXPECT_TRUE(missing->enabled);
    missing->logEvent(str("e"), rows({row("a", "b")}));
    missing->flush();
    missing->stop();
    EXPECT_TRUE(calls.empty());
}

// Each init lacks one of the two things the agent needs: the first has an id but no extension, the
// second an extension but an empty id. Flurry's agent differs, as it is enabled by its key alone.
TEST_F(Agents, FacebookWithoutExtensionStaysDisabled) {
    lang::DPtr<analytics::FBAppEventsAgent> agent(new analytics::FBAppEventsAgent);
    agent->init(table({{"APP_ID", "fb1"}}));
    EXPECT_FALSE(agent->enabled);
    withFacebook();
    zu::ExtStubsReset();
    agent->init(table({{"APP_ID", ""}}));
    EXPECT_FALSE(agent->enabled);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Agents, FacebookEventsPurchasesAndPauses) {
    withFacebook();
    lang::DPtr<analytics::FBAppEventsAgent> agent(new analytics::FBAppEventsAgent);
    agent->init(table({{"APP_ID", "fb1"}}));
    ASSERT_TRUE(agent->enabled);
    agent->logEvent(str("level"), rows({row("level", "3"), row("mode", nullptr)}));
    // An event named "iap_ok" is sent twice, as a plain event and as a purchase. The price comes
    // from the pairs: "$4.99" gives 4.99 USD, while a missing price or one without a number, such
    // as "free", gives 0.00 RUB.
    agent->logEvent(str("iap_ok"), rows({row("sku", "gold"), row("n", "1"), row("price", "$4.99")}));
    agent->logEvent(str("iap_ok"), rows({row("sku", "gold"), row("n", "1")}));
    agent->logEvent(str("iap_ok"), rows({row("sku", "gold"), row("n", "1"), row("price", "free")}));
    // Pausing deactivates and resuming activates again without a second start, so "start fb1"
    // appears once in the log.
    agent->onPause();
    agent->onResume();
    agent->flush();
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "start fb1", "activate", "event level 2 level=3 mode=(null)",
                         "event iap_ok 3 sku=gold n=1 price=$4.99", "purchase 4.99 USD 3 sku=gold n=1 price=$4.99",
                         "event iap_ok 2 sku=gold n=1", "purchase 0.00 RUB 2 sku=gold n=1",
                         "event iap_ok 3 sku=gold n=1 price=free", "purchase 0.00 RUB 3 sku=gold n=1 price=free",
                         "deactivate", "activate", "flush"}));
}

TEST_F(Agents, GoogleStartsTheTrackerAtTheFirstViewAndDispatchesOnFlushOnly) {
    withGoogle();
    lang::DPtr<analytics::GoogleAnalyticsAgent> agent(new analytics::GoogleAnalyticsAgent);
    agent->init(table({{"ANALITYCS_APP_KEY", "UA-1"}}));
    ASSERT_TRUE(agent->enabled);
    // Google gets the event's name as a view and its pairs are dropped; the empty name that
    // follows sends nothing. The tracker line appears once although two views are sent.
    agent->logEvent(str("news_show"), rows({row("a", "b")}));
    agent->logEvent(str(""));
    agent->logView(str("menu"));
    agent->flush();
    agent->stop();
    EXPECT_EQ(calls, (std::vector<std::string>{"tracker UA-1 5", "view news_show", "view menu", "dispatch", "stop"}));

    calls.clear();
    // Without a key the agent is disabled and its events are dropped, but stop still reaches the
    // extension.
    lang::DPtr<analytics::GoogleAnalyticsAgent> untracked(new analytics::GoogleAnalyticsAgent);
    untracked->init(table({}));
    EXPECT_FALSE(untracked->enabled);
    untracked->logEvent(str("e"));
    untracked->stop();
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
}

TEST_F(Agents, StatisticsAgentNeedsEnabledAndClipsAndEscapesItsHeader) {
    lang::DPtr<analytics::BKAnalyticsAgent> agent(new analytics::BKAnalyticsAgent);
    // The text "0" leaves both the agent and the static queue untouched, so the same agent can be
    // initialised again below with "1".
    agent->init(table({{"ENABLED", "0"}}));
    EXPECT_FALSE(agent->enabled);
    EXPECT_FALSE(BKStatistic::initialised());

    // The channel's temporary string lives until the end of this whole statement, so its c_str()
    // is still valid while the table is being built.
    agent->init(table({{"ENABLED", "1"},
                       {"URL", "x"},
                       {"APP_ID", "77"},
                       {"APP_TYPE", "a\"b\\c/d"},
                       {"DEVICE_ID", "[uid][referrer]"},
                       {"CHANNEL", std::string(40, 'c').c_str()},
                       {"LANG", "en-GB-x"},
                       {"USR_ID", ""}}));
    ASSERT_TRUE(agent->enabled);
    ASSERT_TRUE(BKStatistic::initialised());
    const std::string header = utf8(BKStatistic::buildHeader());
    // Keys absent from the table appear as empty texts. The channel is cut from 40 to 32
    // characters and the language from "en-GB-x" to its first five, "en-GB". The bracketed device
    // id must come out unchanged: a value that looks like a placeholder is not filled in again.
    EXPECT_EQ(header, R"({"game_id":"77","game_type":"a\"b\\c\/d","prov_id":"","port_id":"","user_id":"",)"
                      R"("device_id":"[uid][referrer]","channel":")" +
                          std::string(32, 'c') +
                          R"(","phone_sys_id":"","version":"","bksdk_version":"","lang":"en-GB","referrer":""})");
    // Unset or one unit long: our own endpoint.
    EXPECT_EQ(utf8(BKStatistic::uploadUrl()), "http://statistics.brightkeel.invalid/game_event/");

    agent->logEvent(str("first"), rows({row("k", "v")}));
    agent->logEvent(str(""));
    agent->logView(str("second"));
    const std::string body = utf8(BKStatistic::buildBody());
    cJSON* parsed = cJSON_Parse(body.c_str());
    ASSERT_NE(parsed, nullptr) << body;
    // The header is element 0, followed by "first" and "second". The event with the empty name was
    // not queued, and a view is queued as an event whose type is the view's name.
    ASSERT_EQ(cJSON_GetArraySize(parsed), 3);
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(parsed, 0), "device_id")->valuestring,
                 "[uid][referrer]");
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(parsed, 1), "slot1")->valuestring, "v");
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(parsed, 2), "type")->valuestring, "second");
    cJSON_Delete(parsed);
    // Building the body marks the events it contains as sent. The queue has no header, so its
    // index 1 is the body's element 2, "second".
    EXPECT_TRUE(static_cast<analytics::StatisticEvent*>(BKStatistic::events()->elementAt(1))->sent);

    agent->stop();
    EXPECT_FALSE(agent->enabled);
    EXPECT_FALSE(BKStatistic::initialised());
}

TEST_F(Agents, UploadBodyIsStandardUtf8) {
    // One unit or pair for each case: one byte for 'a', two for U+00E9, three for U+4E2D, four for
    // the surrogate pair, a zero, and a lone surrogate that becomes the replacement character EF
    // BF BD. The length 8 is passed explicitly because of the zero in the middle.
    const char16_t units[] = {u'a', 0x00e9, 0x4e2d, 0xd83d, 0xde00, 0, 0xd800, u'z'};
    lang::DStringPtr s(new lang::DString(units, 8));
    // The first part is 1 + 2 + 3 + 4 = 10 bytes. The zero is appended separately and must be a
    // single byte, unlike the two bytes C0 80 of Java's modified UTF-8.
    EXPECT_EQ(BKStatistic::utf8(s), std::string("a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", 10) + std::string(1, '\0') +
                                        "\xef\xbf\xbdz");
}

TEST_F(Agents, AnUploadThatCannotStartKeepsTheQueueForTheNext) {
    BKStatistic::Sources sources;
    sources.url = str("ftp://stats.invalid/");
    BKStatistic::init(sources);
    // The 31st event is the one that triggers an upload, and the ftp address keeps it from
    // starting.
    for (int i = 0; i < 31; ++i) BKStatistic::addEvent(str("e"), nullptr);
    EXPECT_FALSE(BKStatistic::inFlight());
    EXPECT_FALSE(BKStatistic::sendPending());
    EXPECT_EQ(BKStatistic::events()->size(), 31);
    // The events are marked as sent although nothing went out, so the mark alone must not remove
    // an event from the queue.
    EXPECT_TRUE(static_cast<analytics::StatisticEvent*>(BKStatistic::events()->elementAt(30))->sent);
}

}  // namespace
}  // namespace qmt::test
