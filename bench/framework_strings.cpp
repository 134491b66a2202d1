// The framework's strings and hashtable against the standard library in the same run:
// DString create, concatenate and hash against std::u16string, DHashtable put and get
// against std::unordered_map; prints the ratio of each pair.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/ratio_reporter.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "bench/malloc_heap.h"

namespace {

using namespace qmt::lang;
using qmt::util::DHashtable;

// Pairs each loop over the framework's types with a loop doing the same work on standard types,
// from the same text and the same 512 keys. main binds the heap first, then MakeKeys fills both
// key vectors, and only then do the benchmarks run. The reporter finds each pair by function name,
// so renaming a benchmark means changing its string in main too.
constexpr char16_t kText[] = u"settings.player.name";
constexpr int kKeys = 512;

void StringCreate(benchmark::State& state) {
    for (auto _ : state) {
        // The string dies at the end of each round, so its release is timed along with its
        // creation.
        DStringPtr s(kText);
        benchmark::DoNotOptimize(s.raw());
    }
}
void U16StringCreate(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string s(kText);
        benchmark::DoNotOptimize(s.data());
    }
}

void StringConcat(benchmark::State& state) {
    // The operands are built once, outside the loop; a round pays only for the concatenation and
    // for dropping its result.
    DStringPtr a(kText), b(u".suffix");
    for (auto _ : state) {
        DStringPtr s = a + b;
        benchmark::DoNotOptimize(s.raw());
    }
}
void U16StringConcat(benchmark::State& state) {
    std::u16string a(kText), b(u".suffix");
    for (auto _ : state) {
        std::u16string s = a + b;
        benchmark::DoNotOptimize(s.data());
    }
}

// A new string per round, so that the cached hash does not answer.
void StringHash(benchmark::State& state) {
    for (auto _ : state) {
        DStringPtr s(kText);
        benchmark::DoNotOptimize(s->hashCode());
    }
}
void U16StringHash(benchmark::State& state) {
    std::hash<std::u16string> hash;
    for (auto _ : state) {
        // std::u16string keeps no hash, but it is rebuilt each round so that this side pays for
        // construction as StringHash does.
        std::u16string s(kText);
        benchmark::DoNotOptimize(hash(s));
    }
}

std::vector<DStringPtr> g_keys;
std::vector<std::u16string> g_stdKeys;

void MakeKeys() {
    for (int i = 0; i < kKeys; ++i) {
        g_keys.push_back(DStringPtr(u"key") + i);
        // Copied by pointer and length from the framework key, so both vectors hold the same text
        // in the same order.
        g_stdKeys.emplace_back(g_keys.back()->text(), g_keys.back()->length());
    }
}

void HashtablePutGet(benchmark::State& state) {
    // One value serves all the entries, so creating values is not timed.
    DObjectPtr value(new DInteger(1));
    for (auto _ : state) {
        DPtr<DHashtable> table(new DHashtable(11, 75));
        for (const DStringPtr& key : g_keys) table->put(key, value);
        for (const DStringPtr& key : g_keys) benchmark::DoNotOptimize(table->get(key));
    }
}
void UnorderedMapPutGet(benchmark::State& state) {
    for (auto _ : state) {
        // Nothing is reserved, so rehashing as the map grows is part of the time, as is destroying
        // it.
        std::unordered_map<std::u16string, int> table;
        for (const std::u16string& key : g_stdKeys) table[key] = 1;
        for (const std::u16string& key : g_stdKeys) benchmark::DoNotOptimize(table.find(key));
    }
}

BENCHMARK(StringCreate);
BENCHMARK(U16StringCreate);
BENCHMARK(StringConcat);
BENCHMARK(U16StringConcat);
BENCHMARK(StringHash);
BENCHMARK(U16StringHash);
BENCHMARK(HashtablePutGet);
BENCHMARK(UnorderedMapPutGet);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The framework's memory over the C heap, as the launcher's heaps would serve it.
    zu::test::FakeApi api;
    bench::BindMallocHeap(api);
    MakeKeys();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("StringCreate", "U16StringCreate");
    reporter.PrintTimeRatio("StringConcat", "U16StringConcat");
    reporter.PrintTimeRatio("StringHash", "U16StringHash");
    reporter.PrintTimeRatio("HashtablePutGet", "UnorderedMapPutGet");
    // The vector is global and would outlive main's api; emptying it here releases the strings
    // while the heap they came from is still bound.
    g_keys.clear();
    benchmark::Shutdown();
    return 0;
}
