// Text used for the first time on a TrueType font: 180 DejaVu glyphs looked up, rendered
// into the glyph cache and handed to its texture in one flush, against FT_Load_Glyph and
// FT_Render_Glyph of the same glyphs alone. The cache texture may grow to 1024 texels so
// that one frame holds all of them (the face's cells are wide).
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/font/gx_font_tt.h"
#include "tests/support/engine_host.h"

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kPoints = 8;

std::vector<uint32_t> Characters() {
    std::vector<uint32_t> out;
    for (uint32_t c = 33; c < 127; ++c) out.push_back(c);
    for (uint32_t c = 0xA1; out.size() < 180; ++c) out.push_back(c);
    return out;
}

void CacheFirstUse(benchmark::State& state) {
    const std::vector<uint32_t> chars = Characters();
    zu::CZuGxFontTTFont file;
    file.SetPath(kFace);
    int32_t rendered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* font = new zu::CZuGxFont();
        font->ttFont = &file;
        font->pointSize = kPoints;
        font->InitTrueType();
        state.ResumeTiming();
        for (uint32_t c : chars) font->glyphCache->LookupGlyph(font->GetGlyphIndex(c));
        font->glyphCache->UpdateFrame();
        state.PauseTiming();
        rendered = font->glyphCache->renders;
        delete font;
        state.ResumeTiming();
    }
    if (rendered != int32_t(chars.size())) state.SkipWithError("glyphs missing from the cache");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(chars.size()));
}

void FreeTypeRender(benchmark::State& state) {
    const std::vector<uint32_t> chars = Characters();
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kFace, 0, &face)) return state.SkipWithError("no face");
    FT_Set_Char_Size(face, 0, kPoints * 64, 160, 160);
    for (auto _ : state) {
        for (uint32_t c : chars) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(chars.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

BENCHMARK(CacheFirstUse)->Unit(benchmark::kMicrosecond);
BENCHMARK(FreeTypeRender)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zu_font_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const char* settings = "[K7Q]\nMemSize=268435456\n[GxFont]\nCacheTextureMaxSize = 1024\n";
    if (!zu::test::EngineHostStart(pattern, pattern, settings)) return 1;
    zu::ZuGxFontInit();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Time per glyph set: above 1 is the cost of the cache over rendering alone.
    reporter.PrintTimeRatio("CacheFirstUse", "FreeTypeRender");
    zu::ZuGxFontTerminate();
    rmdir(pattern);
    return 0;
}
