// The statistics queue: adding an event at queue sizes 10, 100 and 1000 (the whole queue file
// is written again each time) against appending the same record to a file; and the upload
// body of 31 events against cJSON_PrintUnformatted of the same data. Prints the ratios.
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ratio_reporter.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"
#include "tests/support/engine_host.h"

namespace {

namespace lang = qmt::lang;
using analytics::BKStatistic;

// Measures against the one static event queue in BKStatistic, so the benchmarks that use it first
// empty it and refill it to a known size. AppendRecord and CJsonPrint are the references and leave
// the queue alone. main starts the engine host on a temporary directory, makes g_pairs and calls
// BKStatistic::init before the run; afterwards it saves an emptied queue, shuts BKStatistic down
// and deletes the directory.
std::string g_dir;
analytics::DStringArray2dPtr g_pairs;
// Built on the first call, which comes from a running benchmark and so after the engine host has
// started, not while the program loads.
const lang::DStringPtr& type() {
    static const lang::DStringPtr t(u"level_complete");
    return t;
}

lang::DStringArrayPtr row(const char16_t* name, const char16_t* value) {
    lang::DStringArrayPtr r(new lang::DStringArray(2));
    r[0] = lang::DStringPtr(name);
    r[1] = lang::DStringPtr(value);
    return r;
}

void fillQueue(int n) {
    // The library may call a benchmark function several times with different iteration counts, so
    // events left by an earlier call must go first.
    BKStatistic::removeEvents(false);
    for (int i = 0; i < n; ++i) BKStatistic::events()->addElement(analytics::StatisticEvent::create(type(), g_pairs));
}

// What addEvent does before its send rule: append and write the queue file again. (Past 30
// events the rule starts an upload unless one is in flight; the body is measured below.)
void AddEvent(benchmark::State& state) {
    fillQueue(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        BKStatistic::events()->addElement(analytics::StatisticEvent::create(type(), g_pairs));
        BKStatistic::save();
        state.PauseTiming();
        // Takes the new event off again, untimed, so the queue doesn't grow with the iterations.
        // With Arg(10) each pass starts at 10 events and saves 11.
        BKStatistic::events()->removeElementAt(BKStatistic::events()->size() - 1);
        state.ResumeTiming();
    }
}

void AppendRecord(benchmark::State& state) {
    // The record is serialised once, before the loop, so only opening, appending and closing the
    // file are timed.
    qmt::io::DByteArrayOutputStreamPtr buffer(new qmt::io::DByteArrayOutputStream);
    qmt::io::DDataOutputStreamPtr out(new qmt::io::DDataOutputStream(buffer));
    analytics::StatisticEvent::create(type(), g_pairs)->write(out);
    const lang::DbyteArrayPtr record = buffer->toByteArray();
    const std::string path = g_dir + "/append.bin";
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "ab");
        std::fwrite(record->data(), 1, static_cast<size_t>(record->length()), f);
        std::fclose(f);
    }
    // The file grows by one record per pass; removing it lets the next call start from an empty
    // one.
    std::remove(path.c_str());
}

void UploadBody(benchmark::State& state) {
    // The same count as the event loop in CJsonPrint; the two must change together for the ratio
    // to hold.
    fillQueue(31);
    for (auto _ : state) {
        // Both building the body and converting it to UTF-8 are timed.
        std::string body = BKStatistic::utf8(BKStatistic::buildBody());
        benchmark::DoNotOptimize(body.data());
    }
}

void CJsonPrint(benchmark::State& state) {
    for (auto _ : state) {
        // The tree is built and freed inside the loop, so the reference covers more than the
        // printing.
        cJSON* array = cJSON_CreateArray();
        cJSON* header = cJSON_CreateObject();
        for (const char* key : {"game_id", "game_type", "prov_id", "port_id", "user_id", "device_id", "channel",
                                "phone_sys_id", "version", "bksdk_version", "lang", "referrer"})
            cJSON_AddStringToObject(header, key, "value");
        // The array owns the header from here on, as it does each event object, so the one
        // cJSON_Delete frees them all. The printed text is a separate allocation with its own
        // cJSON_free.
        cJSON_AddItemToArray(array, header);
        for (int i = 0; i < 31; ++i) {
            cJSON* o = cJSON_CreateObject();
            cJSON_AddStringToObject(o, "time", "2013-09-05 00:04:09");
            cJSON_AddStringToObject(o, "type", "level_complete");
            cJSON_AddStringToObject(o, "name1", "level");
            cJSON_AddStringToObject(o, "slot1", "3");
            cJSON_AddStringToObject(o, "name2", "mode");
            cJSON_AddStringToObject(o, "slot2", "hard");
            cJSON_AddItemToArray(array, o);
        }
        char* text = cJSON_PrintUnformatted(array);
        benchmark::DoNotOptimize(text);
        cJSON_free(text);
        cJSON_Delete(array);
    }
}

BENCHMARK(AddEvent)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(AppendRecord);
BENCHMARK(UploadBody);
BENCHMARK(CJsonPrint);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/bench_statistics_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;
    if (!zu::test::EngineHostStart(g_dir, g_dir, "[K7Q]\nMemSize=134217728\n")) return 1;
    benchmark::Initialize(&argc, argv);
    g_pairs = new analytics::DStringArray2d(2);
    g_pairs.get()->at(0) = row(u"level", u"3");
    g_pairs.get()->at(1) = row(u"mode", u"hard");
    BKStatistic::Sources sources;
    // Each field gets the same "value" that CJsonPrint writes in its header, keeping the two
    // bodies alike.
    for (lang::DStringPtr* s : {&sources.appId, &sources.appType, &sources.provId, &sources.portId, &sources.userId,
                                &sources.deviceId, &sources.channel, &sources.phoneSid, &sources.appVersion,
                                &sources.sdkVersion, &sources.language})
        *s = lang::DStringPtr(u"value");
    BKStatistic::init(sources);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // One reference serves all three sizes, so the rise between these ratios shows how the cost
    // grows with the queue.
    for (const char* n : {"AddEvent/10", "AddEvent/100", "AddEvent/1000"}) reporter.PrintTimeRatio(n, "AppendRecord");
    reporter.PrintTimeRatio("UploadBody", "CJsonPrint");
    BKStatistic::removeEvents(false);
    BKStatistic::save();
    BKStatistic::shutdown();
    g_pairs = nullptr;
    std::string clean = "rm -rf '" + g_dir + "'";
    // A failed clean-up makes the exit status 1, even when the benchmarks ran.
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
