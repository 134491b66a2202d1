// The blending span drawers (half, additive, subtractive, alpha over, environment-mapped) on
// spans of 8, 32 and 320 pixels, against a scalar loop that unpacks each pixel's channels and
// applies the same rule; and the additive and over spans against pixman compositing a solid
// colour onto the same r5g6b5 rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "engine/swraster/sw_raster.h"
#include "tests/support/engine_host.h"

#ifdef K7Q_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace zu;

// Draws the same 64 spans per iteration in up to three ways and compares the time per pixel.
// StartRasteriser fills the surface, texture, palette and environment table and installs the span
// drawers, so it has to run before the cases. SpanOf describes a row's span; Drawers passes it to
// the installed drawer, Scalar works out each pixel with ScalarRule, and Pixman, where built in,
// covers add and over. They all blend into the one g_surface, so a case starts from the pixels
// earlier cases left.
constexpr int32_t kWidth = 336, kRows = 64;
constexpr uint16_t kColour = 0x7BCF;
constexpr uint32_t kP5 = 16;  // alpha byte 0x80

std::vector<uint16_t> g_surface(size_t(kWidth) * kRows);
std::vector<uint8_t> g_texels(256 * 256);
std::vector<uint16_t> g_palette(33 * 256);
std::vector<int32_t> g_envTable(128 * 128);

void StartRasteriser() {
    g_zuGxSw.ramp = 8;
    ZuGxBuildLightingTables();
    ZuGxSetRasterTarget(kWidth, kRows, kWidth * 2, 0x22, g_surface.data());
    ZuSwInstallSpanTable(false, true);
    for (size_t i = 0; i < g_surface.size(); ++i) g_surface[i] = uint16_t(i * 2654435761u >> 13);
    for (size_t i = 0; i < g_texels.size(); ++i) g_texels[i] = uint8_t(i * 40503u >> 7);
    for (size_t i = 0; i < g_palette.size(); ++i) g_palette[i] = uint16_t(i * 9973u);
    ZuSwBuildEnvMapTable(g_envTable.data(), kWidth, kRows, kWidth);
    g_zuSw.envTable = g_envTable.data();
}

enum Family { kHalf, kAdd, kSub, kOver, kEnv };
const char* const kFamilyNames[5] = {"half", "add", "sub", "over", "env"};

// Row r's span starts at an odd pixel on odd rows, so both alignments are measured.
uint16_t* RowStart(int32_t r) { return g_surface.data() + size_t(r) * kWidth + size_t(r & 1); }

ZuSwSpan SpanOf(Family f, int32_t r, int32_t n) {
    ZuSwSpan s{};
    s.count = n, s.dest = RowStart(r);
    if (f == kEnv) {
        // u has 20 fraction bits, so du moves one texel per pixel. The mask keeps a column of 0 to
        // 255 in the u bits and, in its low part, a row offset in steps of 256.
        s.u = uint32_t(r) << 20, s.v = uint32_t(r) << 12, s.du = 1 << 20, s.mask = 255u << 20 | 255u * 256;
        s.texels = g_texels.data(), s.palette = g_palette.data(), s.paletteShift = 8;
        // Palette row 20, and a reflection that starts at row r of the environment table: Scalar
        // shifts green by 12, and r << 21 is row r. The steps then move an eighth of a row and a
        // quarter of a column per pixel.
        s.colour = 20u << 23, s.green = uint32_t(r) << 9, s.blue = 0, s.greenStep = 1 << 18, s.blueStep = 1 << 19;
    } else {
        s.colour = kColour | (f == kOver ? kP5 << 27 : 0u);
    }
    return s;
}

// Slots follow the enum order: half 32, add 64, sub 96, over 128. Reordering Family would pick
// other drawers.
int32_t SlotOf(Family f) { return f == kEnv ? 162 : (int32_t(f) + 1) * 32; }

void Drawers(benchmark::State& state, Family f, int32_t n) {
    ZuSwSpanDrawer drawer = g_zuSwSpanTable[SlotOf(f)];
    for (auto _ : state) {
        for (int32_t r = 0; r < kRows; ++r) {
            ZuSwSpan s = SpanOf(f, r, n);
            drawer(&s);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * n);
}

// The rules one channel at a time.
struct Channels {
    uint32_t r, g, b;
};
// Red is not masked, so c must fit in 16 bits. kColour, 0x7BCF, unpacks to 15, 30, 15.
Channels Unpack(uint32_t c) { return {c >> 11, (c >> 5) & 63, c & 31}; }
uint16_t Pack(Channels c) { return uint16_t(c.r << 11 | c.g << 5 | c.b); }
uint16_t ScalarRule(Family f, uint32_t s, uint32_t d) {
    Channels a = Unpack(s), b = Unpack(d);
    switch (f) {
        case kHalf: {
            // The sum's carries run from blue into green and from green into red.
            uint32_t bs = a.b + b.b, gs = a.g + b.g + (bs >> 5), rs = a.r + b.r + (gs >> 6);
            // With blues 31 and 31 and greens 0 and 1, the blue sum 62 carries 1, so green becomes
            // (0 + 1 + 1) >> 1 = 1, where a separate average would give 0.
            return Pack({(rs >> 1) & 31, (gs >> 1) & 63, (bs >> 1) & 31});
        }
        case kAdd:
        case kEnv: return Pack({std::min(a.r + b.r, 31u), std::min(a.g + b.g, 63u), std::min(a.b + b.b, 31u)});
        // The source is taken away from the surface. The channels are unsigned, so the comparison
        // is what stops a smaller surface value from wrapping to a huge one.
        case kSub: return Pack({b.r > a.r ? b.r - a.r : 0, b.g > a.g ? b.g - a.g : 0, b.b > a.b ? b.b - a.b : 0});
        case kOver:
            // The weights add up to 32, so a result cannot exceed its channel's range: red 15 over
            // 31 gives (240 + 496) >> 5 = 23.
            return Pack({(kP5 * a.r + (32 - kP5) * b.r) >> 5, (kP5 * a.g + (32 - kP5) * b.g) >> 5, (kP5 * a.b + (32 - kP5) * b.b) >> 5});
    }
    return 0;
}

void Scalar(benchmark::State& state, Family f, int32_t n) {
    const uint16_t* frame = g_surface.data();
    for (auto _ : state) {
        for (int32_t r = 0; r < kRows; ++r) {
            ZuSwSpan s = SpanOf(f, r, n);
            uint16_t* d = s.dest;
            if (f == kEnv) {
                uint32_t u = s.u, row = s.green << 12, column = s.blue << 12;
                const uint16_t* lit = s.palette + (((s.colour >> 23) & 31) << 8);
                const uint8_t* texels = g_texels.data() + ((s.v >> 12) & s.mask);
                for (int32_t i = 0; i < n; ++i, u += uint32_t(s.du), row += uint32_t(s.greenStep), column += uint32_t(s.blueStep)) {
                    // The reflection is read from the same surface the span is drawn into, so
                    // pixels already blended can show up in later reads.
                    uint16_t e = frame[g_envTable[((row >> 21) & 127) * 128 + ((column >> 21) & 127)]];
                    Channels q = Unpack(e);
                    d[i] = ScalarRule(kEnv, lit[texels[(u >> 20) & 255]], Pack({q.r >> 2, q.g >> 2, q.b >> 2}));
                }
            } else {
                for (int32_t i = 0; i < n; ++i) d[i] = ScalarRule(f, kColour, d[i]);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * n);
}

#ifdef K7Q_HAVE_PIXMAN
// A solid colour composited onto each row, as a 1-row image over the same pixels.
void Pixman(benchmark::State& state, Family f, int32_t n) {
    Channels c = Unpack(kColour);
    uint16_t alpha = f == kOver ? 0x8000 : 0xFFFF;
    // Premultiplied, as pixman takes it.
    auto wide = [&](uint32_t v, uint32_t bits) { return uint16_t((v * 0xFFFFu / ((1u << bits) - 1)) * alpha / 0xFFFFu); };
    pixman_color_t colour = {wide(c.r, 5), wide(c.g, 6), wide(c.b, 5), alpha};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    std::vector<pixman_image_t*> rows;
    for (int32_t r = 0; r < kRows; ++r)
        rows.push_back(pixman_image_create_bits(PIXMAN_r5g6b5, n, 1, reinterpret_cast<uint32_t*>(RowStart(r)), kWidth * 2));
    pixman_op_t op = f == kOver ? PIXMAN_OP_OVER : PIXMAN_OP_ADD;
    for (auto _ : state) {
        for (pixman_image_t* row : rows) pixman_image_composite32(op, solid, nullptr, row, 0, 0, 0, 0, 0, 0, n, 1);
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* row : rows) pixman_image_unref(row);
    pixman_image_unref(solid);
    state.SetItemsProcessed(state.iterations() * kRows * n);
}
#endif

// The longest span, shifted by one pixel on odd rows, ends at 321 of the 336 pixels in a row.
constexpr int32_t kLengths[3] = {8, 32, 320};

std::string Name(const char* kind, Family f, int32_t n) {
    return std::string(kind) + "_" + kFamilyNames[f] + "/" + std::to_string(n);
}

}  // namespace

int main(int argc, char** argv) {
    // The lighting tables come from the module's C layer.
    const std::string home = zu::test::EngineHostStartInTemp("zu_sw_blend_bench_", "[K7Q]\nMemSize=16777216\n");
    if (home.empty()) return 1;
    StartRasteriser();
    for (int32_t fi = 0; fi < 5; ++fi) {
        Family f = Family(fi);
        for (int32_t n : kLengths) {
            benchmark::RegisterBenchmark(Name("drawer", f, n).c_str(), Drawers, f, n);
            benchmark::RegisterBenchmark(Name("scalar", f, n).c_str(), Scalar, f, n);
#ifdef K7Q_HAVE_PIXMAN
            if (f == kAdd || f == kOver)
                benchmark::RegisterBenchmark(Name("pixman", f, n).c_str(), Pixman, f, n);
#endif
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nns per pixel (%d spans per iteration)\n", kRows);
    for (int32_t fi = 0; fi < 5; ++fi)
        for (int32_t n : kLengths) {
            Family f = Family(fi);
            for (const char* kind : {"drawer", "scalar", "pixman"}) {
                std::string name = Name(kind, f, n);
                // Half, sub and env have no pixman case, and a filter on the command line can
                // leave out others, so a name without a result is skipped before its time is
                // looked up.
                if (reporter.Has(name.c_str()))
                    std::printf("%-20s %8.3f ns/pixel\n", name.c_str(), reporter.nsPerIteration.at(name) / (kRows * n));
            }
            reporter.PrintTimeRatio(Name("drawer", f, n).c_str(), Name("scalar", f, n).c_str());
            reporter.PrintTimeRatio(Name("drawer", f, n).c_str(), Name("pixman", f, n).c_str());
        }
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
