// The game's text measuring: 1000 mixed texts laid out at width 300 in a DejaVu TrueType
// font by measureText, against FreeType laying the same texts out directly (greedy breaks at
// spaces) with the advance of each character from FT_Load_Char once and then from a cache, as
// a text layout keeps them.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "bench/mixed_texts.h"
#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_tt.h"
#include "game/shell/text/measure_text.h"
#include "tests/support/engine_host.h"

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kPoints = 9, kWidth = 300;

std::vector<std::string> Texts() { return bench::MixedTexts(1000, 12345, 40); }

void MeasureText(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    const bench::TrueTypeFont face(kFace, kPoints);
    int64_t height = 0;
    for (auto _ : state)
        for (const std::string& t : texts) height += wymr::measureText(t.c_str(), face.font, kWidth, 0xFFF6, 0, 0).y;
    if (height == 0) state.SkipWithError("nothing laid out");
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}

void FreeTypeLayout(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kFace, 0, &face)) return state.SkipWithError("no face");
    FT_Set_Char_Size(face, 0, kPoints * 64, 160, 160);
    const int32_t line = int32_t(face->size->metrics.height >> 6);
    int32_t advances[256];
    std::fill(std::begin(advances), std::end(advances), -1);
    const auto advanceOf = [&](unsigned char c) {
        if (advances[c] < 0) {
            FT_Load_Char(face, c, FT_LOAD_DEFAULT);
            advances[c] = int32_t(face->glyph->advance.x >> 6);
        }
        return advances[c];
    };
    int64_t height = 0;
    for (auto _ : state) {
        for (const std::string& t : texts) {
            int32_t x = 0, lineWidth = 0, widest = 0, lines = 1, wordStart = 0;
            for (unsigned char c : t) {
                const int32_t advance = advanceOf(c);
                if (c == ' ') wordStart = x + advance;
                x += advance;
                if (x > kWidth && wordStart > 0) {
                    widest = std::max(widest, lineWidth);
                    x -= wordStart;
                    wordStart = 0;
                    ++lines;
                }
                lineWidth = x;
            }
            widest = std::max(widest, lineWidth);
            benchmark::DoNotOptimize(widest);
            height += lines * line;
        }
    }
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

BENCHMARK(MeasureText)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeTypeLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zu_measure_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=268435456\n")) return 1;
    zu::ZuGxFontInit();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Time per 1000 texts: above 1 is what the engine's layout costs over FreeType's advances.
    reporter.PrintTimeRatio("MeasureText", "FreeTypeLayout");
    zu::ZuGxFontTerminate();
    rmdir(pattern);
    return 0;
}
