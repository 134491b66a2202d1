// 31 statistics events written as one JSON array with StatisticEvent::toJson, against
// cJSON_PrintUnformatted of the same data built as a cJSON tree; prints the ratio.
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/statistic_event.h"
#include "bench/malloc_heap.h"

namespace {

namespace lang = qmt::lang;
// Compares two ways of writing the same events as JSON. main fills g_events before the run, and
// StatisticsToJson only reads them; CJsonPrint builds its own tree from literals that must match
// what main puts in the events. Creating the events is therefore not timed, while building the
// cJSON tree is.
constexpr int kEvents = 31;
std::vector<analytics::StatisticEventPtr> g_events;

void StatisticsToJson(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string body = u"[";
        for (int i = 0; i < kEvents; ++i) {
            // A comma goes before each event but the first, giving [a,b,c] with none trailing.
            if (i) body += u',';
            lang::DStringPtr one = g_events[i]->toJson();
            // The text stays in UTF-16 units; no conversion to UTF-8 is timed here.
            body.append(one->text(), static_cast<size_t>(one->length()));
        }
        body += u']';
        benchmark::DoNotOptimize(body.data());
    }
}
void CJsonPrint(benchmark::State& state) {
    for (auto _ : state) {
        cJSON* array = cJSON_CreateArray();
        for (int i = 0; i < kEvents; ++i) {
            cJSON* o = cJSON_CreateObject();
            cJSON_AddStringToObject(o, "time", "2013-09-05 00:04:09");
            cJSON_AddStringToObject(o, "type", "level_complete");
            cJSON_AddStringToObject(o, "name1", "level");
            cJSON_AddStringToObject(o, "slot1", "3");
            cJSON_AddStringToObject(o, "name2", "mode");
            cJSON_AddStringToObject(o, "slot2", "hard");
            // The array takes ownership of the object, so deleting the array below frees it too.
            cJSON_AddItemToArray(array, o);
        }
        char* text = cJSON_PrintUnformatted(array);
        benchmark::DoNotOptimize(text);
        cJSON_free(text);
        cJSON_Delete(array);
    }
}
BENCHMARK(StatisticsToJson);
BENCHMARK(CJsonPrint);


lang::DStringArrayPtr row(const char16_t* name, const char16_t* value) {
    lang::DStringArrayPtr r(new lang::DStringArray(2));
    r[0] = lang::DStringPtr(name);
    r[1] = lang::DStringPtr(value);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zu::test::FakeApi api;
    bench::BindMallocHeap(api);
    for (int i = 0; i < kEvents; ++i) {
        // Each event gets its own pair arrays, so none are shared between events.
        analytics::DStringArray2dPtr pairs(new analytics::DStringArray2d(2));
        pairs.get()->at(0) = row(u"level", u"3");
        pairs.get()->at(1) = row(u"mode", u"hard");
        analytics::StatisticEventPtr e(new analytics::StatisticEvent);
        e->type = lang::DStringPtr(u"level_complete");
        e->params = pairs;
        // Milliseconds since 1970: 1378339449 seconds is 2013-09-05 00:04:09 in UTC, the time
        // CJsonPrint writes as text.
        e->time = 1378339449000LL;
        g_events.push_back(e);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("StatisticsToJson", "CJsonPrint");
    // Drops the events while api still exists, before static destruction.
    g_events.clear();
    return 0;
}
