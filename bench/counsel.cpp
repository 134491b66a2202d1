// The advisors' counsel on each management screen: microseconds per BuildAdvice on a 30-person
// player clan of a full world, against the same clan's bare preparation (no topic: what the
// Map screen, which has no counsel of its own, asks for).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "bench/clan_world.h"
#include "bench/ratio_reporter.h"
#include "game/clan/counsel/counsel_texts.h"
#include "game/scene/omen/year_omen.h"

using namespace wymr;

namespace {

// Static because NewClanWorld hands its address to the script code, which draws from it after the
// call returns.
bench::CountingRandom g_random;

// Everything here comes from fixed seeds, so each topic is measured on the same clan.
void CounselClan() {
    bench::NewClanWorld(g_random);
    std::ifstream in(std::string(K7Q_SOURCE_DIR) + "/data/run/WyMr/counsel.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    CounselTextTable table;
    std::string error;
    if (ParseCounselTexts(s.str(), table, error)) SetCounselTexts(std::move(table));
    CPlayerClan& p = *ThePlayerClan();
    // The members that came with the new world give way to 30 generated ones.
    p.persons.clear();
    uint32_t x = 44;
    // A small generator of its own, apart from the rules' one. It returns 0 to n - 1 from the
    // upper 16 bits, as the low bits of such a generator repeat quickly.
    auto next = [&x](uint32_t n) {
        x = x * 1103515245u + 12345u;
        return (x >> 16) % n;
    };
    for (int n = 1; n <= 30; ++n) {
        double skills[7];
        // Skills run from 0 to 4.5 in steps of a half.
        for (double& v : skills) v = next(10) / 2.0;
        // The two picks may coincide, so a person has one or two deities out of 1 to 20; traits
        // work likewise on bits 0 to 30.
        const uint32_t deities = DeityBit(static_cast<int>(next(20)) + 1) | DeityBit(static_cast<int>(next(20)) + 1);
        const uint32_t traits = 1u << next(31) | 1u << next(31);
        p.persons.emplace_back(1, "Member", next(2) ? 'm' : 'f', static_cast<int16_t>(18 + next(50)), "noble2",
                               static_cast<int16_t>(1 + next(10)), deities, traits, skills);
    }
    const int16_t seats[kRingSeats] = {1, 2, 3, 4, 5, 6, 7};
    p.SetRing(seats);
    for (int c = 2; c <= 12; ++c) {
        CClanRelation& r = p.Relation(c);
        r.contact = 1;
        // The cast comes before the subtraction because unsigned arithmetic would wrap below zero:
        // a draw of 10 gives -50, and the range is -60 to 59.
        r.attitude = static_cast<int16_t>(next(120)) - 60;
        // Among clans 2 to 12 this makes feuds with 5 and 10, and the next line an alliance with
        // 7.
        r.feud = c % 5 == 0;
        r.alliance = c % 7 == 0;
        r.favors = static_cast<int16_t>(next(4));
    }
    YearOmen = kOmenLuckInRelations;
}

// The clan is built outside the timed loop; the topic number arrives as the benchmark's argument.
void BuildAdvice(benchmark::State& state) {
    CounselClan();
    CPlayerClan& p = *ThePlayerClan();
    const auto kind = static_cast<CounselTopic>(state.range(0));
    for (auto _ : state) {
        p.BuildAdvice(kind, 0);
        benchmark::DoNotOptimize(p.adviceTexts[0].data());
    }
}

// Used for registration and again in main for the ratios; kCounselNone must stay in it, being the
// reference.
constexpr int kKinds[] = {kCounselNone, kCounselFood, kCounselRelations, kCounselTrade, kCounselClan, kCounselSlaughter,
                          kCounselEmissary, kCounselCaravan, kCounselHunter, kCounselThrall, kCounselFeast, kCounselGifts,
                          kCounselMoot, kCounselFarmer, kCounselReorganize};

void Kinds(benchmark::internal::Benchmark* b) {
    for (int k : kKinds) b->Arg(k);
}
BENCHMARK(BuildAdvice)->Apply(Kinds)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The library names a run by function and argument, so these strings must follow that pattern
    // to find the times.
    const std::string reference = "BuildAdvice/" + std::to_string(kCounselNone);
    for (int k : kKinds) {
        const std::string name = "BuildAdvice/" + std::to_string(k);
        if (k != kCounselNone) reporter.PrintTimeRatio(name.c_str(), reference.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
