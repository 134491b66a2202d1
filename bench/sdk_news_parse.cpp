// Reading the server's news list (ServerArticles::parseNewsList: the check of its text,
// TinyXML's parse behind the nesting guard and the articles made from its items) at 25, 100
// and 400 items, against TinyXML parsing the same text and, as a second reference, pugixml
// parsing it and walking every node. Prints the ratios, and the time per item at each size
// against the smallest (linear growth: about 1), TinyXML's own beside it.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml.h>

#include <map>
#include <string>

#include "bench/interleaved_rounds.h"
#include "bench/ratio_reporter.h"
#include "bench/xml_references.h"
#include "bench/sdk_screens_bench.h"
#include "sdk/content/serverarticles/server_articles.h"

namespace {

constexpr int kItems[] = {25, 100, 400};
std::map<int, std::string> g_texts;
std::map<int, qmt::lang::DbyteArrayPtr> g_bodies;

std::string NewsList(int items) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<newslist>\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        text += "<item><guid>" + n + "</guid><pubDate>03.11.2015</pubDate><title>News " + n +
                "</title><description>The text of article " + n +
                ", two lines or three of it once the list is as narrow as a phone's screen.</description>"
                "<image url=\"http://news.example/i" + n + ".png\" cache=\"i" + n + "\" width=\"64\" height=\"64\"/>"
                "<download text=\"Get\" action=\"market://details?id=" + n + "\"/><read>0</read></item>\n";
    }
    return text + "</newslist>\n";
}

void Parse(benchmark::State& state) {
    const qmt::lang::DbyteArrayPtr& body = g_bodies[int(state.range(0))];
    for (auto _ : state) {
        const auto articles = com::brightkeel::sdk::ServerArticles::parseNewsList(body);
        if (articles.size() != size_t(state.range(0))) state.SkipWithError("items missing");
        benchmark::DoNotOptimize(articles.data());
    }
}

void TinyXmlParse(benchmark::State& state) { bench::TinyXmlParseText(state, g_texts[int(state.range(0))]); }

void PugixmlParseAndWalk(benchmark::State& state) {
    bench::PugixmlParseAndWalkText(state, g_texts[int(state.range(0))]);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int items : kItems) b->Arg(items);
}

BENCHMARK(Parse)->Apply(Sizes);
BENCHMARK(TinyXmlParse)->Apply(Sizes);
BENCHMARK(PugixmlParseAndWalk)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    bench::InterleavedRounds rounds(argc, argv);
    benchmark::Initialize(rounds.Argc(), rounds.Argv());
    bench::SdkScreensBench screens;
    for (int items : kItems) {
        g_texts[items] = NewsList(items);
        const std::string& t = g_texts[items];
        g_bodies[items] = new qmt::lang::DbyteArray(int(t.size()), reinterpret_cast<const signed char*>(t.data()));
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int items : kItems) {
        const std::string n = "/" + std::to_string(items);
        reporter.PrintTimeRatio(("Parse" + n).c_str(), ("TinyXmlParse" + n).c_str());
        reporter.PrintTimeRatio(("Parse" + n).c_str(), ("PugixmlParseAndWalk" + n).c_str());
    }
    reporter.PrintGrowth("Parse", kItems, "item");
    reporter.PrintGrowth("TinyXmlParse", kItems, "item");
    g_bodies.clear();
    return 0;
}
