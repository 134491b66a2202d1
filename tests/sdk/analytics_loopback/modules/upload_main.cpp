// The main of a test module: the statistics agent inside a game module uploads its queue to
// the test's loopback server (one path per kind of reply) and prints what each reply left
// queued; then the Google agent runs over the real analytics extension and the Flurry agent
// over its missing one.
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_analytics_agent.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"
#include "sdk/core/analytics/src/common/analytics/google_analytics_agent.h"
#include "sdk/core/analytics/src/velkaro/analytics/flurry/flurry_agent.h"
#include "tests/support/framework_end.h"

namespace {

using namespace qmt;
using analytics::BKStatistic;
using lang::DStringPtr;

std::string Setting(const char* key) {
    char text[1024] = "";
    if (zu::api::k7qConfigGetString("StatTest", key, text) != 0) return "";
    return text;
}

DStringPtr Text(const std::string& s) { return DStringPtr(new lang::DString(s.c_str())); }

util::DHashtablePtr Table(std::initializer_list<std::pair<const char*, std::string>> items) {
    util::DHashtablePtr t(new util::DHashtable(11, 75));
    for (const auto& [k, v] : items) t->put(Text(k), Text(v));
    return t;
}

int Queued() { return BKStatistic::events() ? BKStatistic::events()->size() : -1; }
int Sent() {
    int n = 0;
    for (int i = 0; i < Queued(); ++i) n += static_cast<analytics::StatisticEvent*>(BKStatistic::events()->elementAt(i))->sent;
    return n;
}

// Frames until the upload has its reply (20 s at the most: a socket closed before the reply
// ends the request at the client's idle time-out).
void AwaitReply() {
    const int64_t deadline = zu::api::k7qTimerGetMs() + 20000;
    while (BKStatistic::inFlight() && zu::api::k7qTimerGetMs() < deadline) {
        util::DTaskScheduler::getInstance()->run();
        zu::api::k7qDeviceYield(5);
    }
}

void LogEvents(analytics::BKAnalyticsAgent* agent, const char* prefix, int count) {
    for (int i = 1; i <= count; ++i) agent->logEvent(Text(prefix + std::to_string(i)));
}

}  // namespace

int main(int, char**) {
    qmt::test::FrameworkEnd end;
    const std::string base = "http://127.0.0.1:" + Setting("port");
    auto configuration = [&](const std::string& path) {
        return Table({{"ENABLED", "1"}, {"URL", base + path}, {"APP_ID", "4017"}, {"APP_TYPE", "strategy"},
                      {"CHANNEL", "a\"b"}, {"DEVICE_ID", "dev[uid]"}, {"LANG", "en-GB-x"}, {"USR_ID", ""}});
    };
    lang::DPtr<analytics::BKAnalyticsAgent> bk(new analytics::BKAnalyticsAgent);

    // "0": the sent events go, those logged while the upload was under way stay.
    bk->init(configuration("/ok"));
    LogEvents(bk.raw(), "e", 30);
    zu::printf("thirty: queued %d in flight %d\n", Queued(), BKStatistic::inFlight());
    LogEvents(bk.raw(), "f", 1);
    zu::printf("thirty-one: in flight %d\n", BKStatistic::inFlight());
    LogEvents(bk.raw(), "late", 1);
    zu::printf("late: queued %d pending %d\n", Queued(), BKStatistic::sendPending());
    AwaitReply();
    zu::printf("after 0: queued %d sent %d pending %d\n", Queued(), Sent(), BKStatistic::sendPending());
    LogEvents(bk.raw(), "next", 1);
    zu::printf("next: in flight %d\n", BKStatistic::inFlight());
    AwaitReply();
    zu::printf("after second 0: queued %d\n", Queued());
    bk->flush();
    zu::printf("empty flush: in flight %d pending %d\n", BKStatistic::inFlight(), BKStatistic::sendPending());
    bk->stop();

    // Replies that keep everything: a text other than "0", a server error, a closed socket.
    for (const char* path : {"/error", "/500", "/close"}) {
        bk->init(configuration(path));
        LogEvents(bk.raw(), "e", 31);
        AwaitReply();
        zu::printf("%s: queued %d sent %d in flight %d\n", path, Queued(), Sent(), BKStatistic::inFlight());
        BKStatistic::removeEvents(false);
        BKStatistic::save();
        bk->stop();
    }

    lang::DPtr<analytics::GoogleAnalyticsAgent> google(new analytics::GoogleAnalyticsAgent);
    google->init(Table({{"ANALITYCS_APP_KEY", "UA-1"}}));
    google->logEvent(Text("menu"));
    google->flush();
    google->stop();
    zu::printf("google: enabled %d extension %d\n", google->enabled, zu::ExtLoadSilently(zu::kExtGAnalytics));

    lang::DPtr<analytics::FlurryAgent> flurry(new analytics::FlurryAgent);
    flurry->init(Table({{"ANALITYCS_APP_KEY", "key"}}));
    flurry->logEvent(Text("menu"));
    flurry->flush();
    flurry->stop();
    zu::printf("flurry: enabled %d extension %d\n", flurry->enabled, zu::ExtLoadSilently(zu::kExtFlurry));
    return 0;
}
