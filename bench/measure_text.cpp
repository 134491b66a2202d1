// The game's text measuring: 1000 mixed texts laid out at width 300 in a DejaVu TrueType
// font by measureText, against FreeType laying the same texts out as the engine does: each
// character's glyph and advance from FT_Get_Char_Index and FT_Load_Glyph once and then from a
// cache, as a text layout keeps them; a record {glyph, advance, x, y} for each character in a
// fresh array, with the line starts; greedy breaks after the last space before a character
// that passes the width, the rest of the line moving down; then the width and height, and the
// records freed. (measureText lays the text out with ZuGxFontPrepareText, which keeps such a
// record for every character, and frees it.) The texts have no kerning pairs to ask for: the
// engine asks FreeType for kerning only with EnableTTFKerning, which the game leaves off.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "bench/interleaved_rounds.h"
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

// FreeType's side: the face at the engine's size, its glyph cache and the layout.
class FreeTypeLayouts {
public:
    FreeTypeLayouts() {
        if (FT_Init_FreeType(&lib_)) return;
        if (FT_New_Face(lib_, kFace, 0, &face_)) return;
        FT_Set_Char_Size(face_, 0, kPoints * 64, 160, 160);
        lineStep_ = int32_t(face_->size->metrics.height >> 6);
    }
    ~FreeTypeLayouts() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FreeTypeLayouts(const FreeTypeLayouts&) = delete;
    FreeTypeLayouts& operator=(const FreeTypeLayouts&) = delete;
    bool Ready() const { return face_ != nullptr; }
    int32_t LineStep() const { return lineStep_; }

    struct Extent {
        int32_t width, lines;
    };
    // The texts are ASCII: a byte is a character.
    Extent LayOut(const std::string& text, int32_t width) {
        struct Placed {
            uint16_t glyph, advance;
            int16_t x, y;
        };
        std::vector<Placed> laid;
        laid.reserve(text.size());
        std::vector<uint16_t> lineStarts;
        int32_t x = 0, y = 0, widest = 0, visibleEnd = 0, lineStart = 0, afterSpace = -1, widthAtSpace = 0;
        for (const char byte : text) {
            const unsigned char c = static_cast<unsigned char>(byte);
            const Glyph& g = GlyphOf(c);
            laid.push_back({g.index, g.advance, int16_t(x), int16_t(y)});
            x += g.advance;
            if (c <= ' ') {
                if (c == ' ') afterSpace = int32_t(laid.size()), widthAtSpace = visibleEnd;
                continue;
            }
            visibleEnd = x;
            if (x > width && afterSpace > lineStart) {
                // The line ends after its last space; what follows moves to the next one.
                widest = std::max(widest, widthAtSpace);
                const int16_t dx = laid[size_t(afterSpace)].x;
                for (size_t j = size_t(afterSpace); j < laid.size(); ++j) {
                    laid[j].x = int16_t(laid[j].x - dx);
                    laid[j].y = int16_t(laid[j].y + lineStep_);
                }
                x -= dx;
                visibleEnd -= dx;
                y += lineStep_;
                lineStarts.push_back(uint16_t(afterSpace));
                lineStart = afterSpace;
            }
        }
        benchmark::DoNotOptimize(laid.data());
        return {std::max(widest, visibleEnd), int32_t(lineStarts.size()) + 1};
    }

private:
    struct Glyph {
        uint16_t index = 0, advance = 0;
        bool known = false;
    };
    const Glyph& GlyphOf(unsigned char c) {
        Glyph& g = glyphs_[c];
        if (!g.known) {
            g.index = uint16_t(FT_Get_Char_Index(face_, c));
            if (!FT_Load_Glyph(face_, g.index, FT_LOAD_DEFAULT)) g.advance = uint16_t(face_->glyph->advance.x >> 6);
            g.known = true;
        }
        return g;
    }

    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    int32_t lineStep_ = 0;
    Glyph glyphs_[256];
};

void FreeTypeLayout(benchmark::State& state) {
    const std::vector<std::string> texts = Texts();
    FreeTypeLayouts layouts;
    if (!layouts.Ready()) return state.SkipWithError("no face");
    int64_t lines = 0;
    for (auto _ : state)
        for (const std::string& t : texts) lines += layouts.LayOut(t, kWidth).lines;
    benchmark::DoNotOptimize(lines);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}

// Both sides must answer the same sizes: the engine's height is its one-line height plus a
// line step for every further line.
bool SameSizes() {
    const bench::TrueTypeFont font(kFace, kPoints);
    FreeTypeLayouts layouts;
    if (!layouts.Ready()) return false;
    const int32_t oneLine = wymr::measureText("clan", font.font, kWidth, 0xFFF6, 0, 0).y;
    int differ = 0;
    for (const std::string& t : Texts()) {
        const zu::CZuVec2 ours = wymr::measureText(t.c_str(), font.font, kWidth, 0xFFF6, 0, 0);
        const FreeTypeLayouts::Extent theirs = layouts.LayOut(t, kWidth);
        differ += ours.x != theirs.width || ours.y != oneLine + (theirs.lines - 1) * layouts.LineStep();
    }
    if (differ) std::fprintf(stderr, "the two layouts differ in %d of the texts\n", differ);
    return differ == 0;
}

BENCHMARK(MeasureText)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeTypeLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zu_measure_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=268435456\n")) return 1;
    zu::ZuGxFontInit();
    if (!SameSizes()) return 1;
    bench::InterleavedRounds rounds(argc, argv);
    benchmark::Initialize(rounds.Argc(), rounds.Argv());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Time per 1000 texts: above 1 is what the engine's layout costs over FreeType's advances.
    reporter.PrintTimeRatio("MeasureText", "FreeTypeLayout");
    zu::ZuGxFontTerminate();
    rmdir(pattern);
    return 0;
}
