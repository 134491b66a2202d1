// GetProperty by name on a 30-property set found 0, 3 and 6 parents up, against
// std::unordered_map lookups of the same names (each name hashed on every lookup, as
// GetProperty does); prints the ratio per depth.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"
#include "engine/ui/property/property.h"
#include "tests/support/engine_host.h"

namespace {

constexpr int kProperties = 30;
std::vector<std::string> g_names;
std::vector<zu::CZuPropertySet*> g_chain;  // g_chain[0] is asked; the last holds the names

void MakeSets() {
    for (int i = 0; i < kProperties; ++i) g_names.push_back("property" + std::to_string(i));
    for (int depth = 0; depth <= 6; ++depth) {
        auto* set = new zu::CZuPropertySet();
        // Every set holds 30 properties; only the last one holds the names looked up.
        for (int i = 0; i < kProperties; ++i) {
            std::string name = depth == 6 ? g_names[size_t(i)] : "other" + std::to_string(depth) + "_" + std::to_string(i);
            set->AddProperty(new zu::CZuProperty<int32_t>(zu::ZuStringHash(name.c_str()), "", i));
        }
        if (!g_chain.empty()) g_chain.back()->SetParent(set);
        g_chain.push_back(set);
    }
}

void GetProperty(benchmark::State& state) {
    zu::CZuPropertySet* asked = g_chain[size_t(6 - state.range(0))];
    for (auto _ : state) {
        int32_t sum = 0;
        for (const std::string& name : g_names) {
            int32_t v = 0;
            asked->GetProperty(name.c_str(), &v, true, true);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void UnorderedMap(benchmark::State& state) {
    std::unordered_map<std::string, int32_t> map;
    for (int i = 0; i < kProperties; ++i) map[g_names[size_t(i)]] = i;
    for (auto _ : state) {
        int32_t sum = 0;
        for (const std::string& name : g_names) {
            auto it = map.find(name);
            sum += it == map.end() ? 0 : it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(GetProperty)->Arg(0)->Arg(3)->Arg(6);
BENCHMARK(UnorderedMap);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zu_property_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=67108864\n")) return 1;
    zu::ZuUtilInit();
    zu::ZuResManagerInit();
    zu::ZuPropertyInit();
    MakeSets();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"GetProperty/0", "GetProperty/3", "GetProperty/6"}) reporter.PrintTimeRatio(name, "UnorderedMap");
    for (zu::CZuPropertySet* s : g_chain) delete s;
    zu::ZuPropertyTerminate();
    zu::ZuResManagerTerminate();
    zu::ZuUtilTerminate();
    rmdir(pattern);
    return 0;
}
