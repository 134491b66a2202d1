// Rich-text labels: a 10 KB description with markup parsed and laid out once, and laid out
// again at alternating widths, against summing its words' widths; an image font's ellipsis
// on a 2000-character word against one measurement of that word. Prints the ratios.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/gui_bench_display.h"
#include "bench/ratio_reporter.h"
#include "sdk/guilib/gui_engine.h"
#include "tests/sdk/guilib/text_support.h"

namespace {

namespace gl = qmt::guilib;
using qmt::lang::DStringPtr;

// Compares the layout of rich-text labels, and an image font's ellipsis, with bare string
// measurements. main sets the default font, builds the marked-up description and splits it into
// g_words through a label with markup off; the benchmarks then only read these globals. Each ratio
// tells how many plain measurements' worth of time the work takes.
gl::GUIEnginePtr g_engine;
DStringPtr g_description;
std::vector<DStringPtr> g_words;
DStringPtr g_longWord;

// Paragraphs of words of 3 to 9 letters with line breaks, alignment and font changes.
std::string makeDescription() {
    std::string out;
    int n = 0;
    // The size is tested before each word, so the text ends slightly above 10 KB and the last
    // paragraph may stay open. n = 0 meets all four tag conditions and adds the word aaa; n = 96
    // closes the paragraph, and n = 97 opens the next.
    while (out.size() < 10 * 1024) {
        if (n % 97 == 0) out += "<p align=justify>";
        if (n % 41 == 0) out += "<font face=system>";
        if (n % 53 == 0) out += "<br>";
        if (n % 89 == 0) out += "<align align=center>";
        out += std::string(size_t(3 + n % 7), char('a' + n % 26));
        out += n % 97 == 96 ? "</p> " : " ";
        ++n;
    }
    return out;
}

void ParseAndLayout(benchmark::State& state) {
    for (auto _ : state) {
        // A new label each time, so no earlier parse or layout of it can be reused.
        gl::GUITextPtr label(new gl::GUIText);
        label->setText(g_description);
        benchmark::DoNotOptimize(label->getHeight(240));
    }
}

void LayoutAlternatingWidths(benchmark::State& state) {
    gl::GUITextPtr label(new gl::GUIText);
    label->setText(g_description);
    label->getHeight(240);
    int step = 0;
    // Widths run 200, 240, 200 and so on after the 240 above, so no call repeats the width before
    // it.
    for (auto _ : state) benchmark::DoNotOptimize(label->getHeight(++step & 1 ? 200 : 240));
}

void SumWordWidths(benchmark::State& state) {
    const gl::GUIFontPtr& font = g_engine->getDefaultFont();
    for (auto _ : state) {
        int32_t sum = 0;
        for (const DStringPtr& w : g_words) sum += font->stringWidth(w);
        benchmark::DoNotOptimize(sum);
    }
}

void EllipsisLongWord(benchmark::State& state) {
    qmt::lang::DPtr<qmt::test::RecordingGraphics> g(new qmt::test::RecordingGraphics);
    // Converted once outside the loop, so that only the drawing call is timed.
    const qmt::microedition::lcdui::DGraphicsPtr graphics(g);
    for (auto _ : state) g_engine->getDefaultFont()->drawString(graphics, g_longWord, 0, 0, 0, 240);
}

// The unit for the ellipsis. Measuring every prefix of the word in turn would cost about 1000 of
// these, as 2000 * 2001 / 2 characters is some 1000 times its length.
void MeasureLongWord(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_engine->getDefaultFont()->stringWidth(g_longWord));
}

BENCHMARK(ParseAndLayout);
BENCHMARK(LayoutAlternatingWidths);
BENCHMARK(SumWordWidths);
BENCHMARK(EllipsisLongWord);
BENCHMARK(MeasureLongWord);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::GuiBenchDisplay display;
    g_engine = gl::GUIEngine::getInstance();
    g_engine->setDefaultFont(qmt::gamelib::DImageFontPtr(new qmt::test::FixedFont(7, 4, 12)));
    const std::string text = makeDescription();
    g_description = DStringPtr(new qmt::lang::DString(text.c_str()));
    gl::GUITextPtr words(new gl::GUIText);
    words->setMarkup(false);
    words->setText(g_description);
    words->getHeight(240);
    // root is borrowed from words, which stays in scope while the chunks are read.
    const gl::GUITextChunk& root = *words->getRootChunk();
    for (int32_t i = 0; i < root.childCount(); ++i) g_words.push_back(root.childAt(i)->wordText());
    g_longWord = DStringPtr(new qmt::lang::DString(std::string(2000, 'w').c_str()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ParseAndLayout", "SumWordWidths");
    reporter.PrintTimeRatio("LayoutAlternatingWidths", "SumWordWidths");
    reporter.PrintTimeRatio("EllipsisLongWord", "MeasureLongWord");
    g_engine = nullptr;
    gl::GUIEngine::shutdown();
    return 0;
}
