// The Facebook friends of a player who do not use the game (filter 2: the "friends" ids not among the
// "appfriends" ids) for 10,000 and 80,000 friends, half of them using it, against splitting
// the same friends text alone, whose cost grows with the text: the two ratios stay alike when
// the filter's cost grows linearly too. Prints the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench/ratio_reporter.h"
#include "sdk/quillcrest/networks/facebook/facebook.h"
#include "sdk/quillcrest/networks/network_parts.h"
#include "sdk/socialnetwork/user.h"
#include "tests/support/engine_host.h"

namespace {

namespace lang = qmt::lang;
namespace sn = com::brightkeel::sdk::socialnetwork;

lang::DStringPtr IdList(int count, int step) {
    std::u16string text;
    for (int i = 0; i < count; i += step) {
        if (!text.empty()) text += u',';
        for (char c : std::to_string(100000000 + i)) text += char16_t(c);
    }
    return lang::DString::fromUnits(text.data(), int(text.size()));
}

sn::IUserPtr Player(int friends) {
    sn::IUserPtr u(new sn::User(sn::Facebook::TYPE(), lang::DStringPtr(u"me"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    u->setFriends(IdList(friends, 1));
    u->setProperty(lang::DStringPtr(u"appfriends"), IdList(friends, 2));
    return u;
}

void FriendsNotPlaying(benchmark::State& state) {
    const sn::IUserPtr u = Player(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(sn::friendIdsOf(u, sn::ISubNetwork::FriendListFilter(2)).raw());
}

void SplitFriends(benchmark::State& state) {
    const lang::DStringPtr text = IdList(int(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(sn::splitIdList(text).raw());
}

BENCHMARK(FriendsNotPlaying)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitFriends)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/bench_friend_lists_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    if (!zu::test::EngineHostStart(dir, dir, "[K7Q]\nMemSize=268435456\n")) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("FriendsNotPlaying/10000", "SplitFriends/10000");
    reporter.PrintTimeRatio("FriendsNotPlaying/80000", "SplitFriends/80000");
    const std::string clean = "rm -rf '" + dir + "'";
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
