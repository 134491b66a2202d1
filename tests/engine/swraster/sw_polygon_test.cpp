/*
 * Sends polygon records through the rasteriser and checks which pixels they cover, how their spans
 * are cut up and what they charge to the pixel budget. Most tests replace span drawers in the
 * global table with callbacks: CountSpans clears g_counts and installs Count, Run processes the
 * record and Counted reads the tally, so CountSpans has to come before Run. Tests about whole
 * surfaces let the installed drawers write and look at the pixels instead. The raster target and
 * the API entries are global too, and a test that redirects one restores it at its end.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/core/api.h"
#include "tests/engine/swraster/sw_raster_fixture.h"

namespace zu::test {
namespace {

// Counts the pixels each span covers, whatever the span mode.
std::vector<int32_t> g_counts;
// The index is the distance of dest from the start of the target, so g_counts must have been sized
// for the current target. A tally also shows a pixel drawn twice, which its final colour would
// hide.
void Count(const ZuSwSpan* s) {
    auto* base = reinterpret_cast<uint16_t*>(g_zuSw.target.pixels);
    for (int32_t i = 0; i < s->count; ++i) ++g_counts[size_t(s->dest - base + i)];
}

class SwPolygonTest : public SwRasterTest {
protected:
    // The tally covers whole rows of the pitch, padding included. Entries 0 and 256 are the ones
    // flat polygons use; a span that goes through another entry is not counted.
    void CountSpans() {
        g_counts.assign(size_t(Pitch()) * size_t(g_zuSw.target.height), 0);
        g_zuSwSpanTable[0] = g_zuSwSpanTable[256] = &Count;
    }
    static int32_t Counted(int32_t x, int32_t y) { return g_counts[size_t(y * g_zuSw.target.pitchPixels + x)]; }
};

TEST_F(SwPolygonTest, DiagonalLeftEdgeCoversPixelKOnLineK) {
    // The left edge (0, 4)-(80, 84): R[80] = 13421772, start line 0, end line 10.
    EXPECT_EQ(g_zuSw.reciprocals[80], 13421772);
    CountSpans();
    auto r = Flat({Vertex(0, 4), Vertex(80, 84), Vertex(160, 4)});
    Run(r);
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(Counted(k, k), 1) << k;
        if (k > 0) {
            EXPECT_EQ(Counted(k - 1, k), 0) << k;
        }
        EXPECT_EQ(Counted(19 - k, k), 1) << k;
        EXPECT_EQ(Counted(20 - k, k), 0) << k;
    }
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(Counted(x, 10), 0);
}

TEST_F(SwPolygonTest, RowCentresDecideTheFirstAndLastLine) {
    CountSpans();
    // Top vertex on the centre of row 1 (y = 12): row 1 is drawn; bottom on the centre of row 4: not.
    auto r = Flat({Vertex(0, 12), Vertex(0, 36), Vertex(80, 36), Vertex(80, 12)});
    Run(r);
    EXPECT_EQ(Counted(3, 0), 0);
    EXPECT_EQ(Counted(3, 1), 1);
    EXPECT_EQ(Counted(3, 3), 1);
    EXPECT_EQ(Counted(3, 4), 0);
    // No taller than an eighth between two centres: nothing, and no charge on the budget.
    int32_t budget = g_zuSw.pixelBudget;
    // y = 13 and y = 14 both lie between the centres 12 and 20, so the polygon has no line to
    // draw.
    auto thin = Flat({Vertex(0, 13), Vertex(0, 14), Vertex(80, 14)});
    Run(thin);
    EXPECT_EQ(g_zuSw.pixelBudget, budget);
}

// Both records hold the same triangle with its vertices in opposite order. The test requires that
// exactly one of them draws, without fixing which.
TEST_F(SwPolygonTest, OneWindingDrawsAndTheOtherDoesNot) {
    CountSpans();
    auto cw = Flat({Vertex(8, 8), Vertex(8, 200), Vertex(200, 8)});
    Run(cw);
    int32_t drawn = 0;
    for (int32_t c : g_counts) drawn += c;
    CountSpans();
    auto ccw = Flat({Vertex(8, 8), Vertex(200, 8), Vertex(8, 200)});
    Run(ccw);
    int32_t other = 0;
    for (int32_t c : g_counts) other += c;
    EXPECT_TRUE((drawn > 0) != (other > 0)) << drawn << " " << other;
}

// The two slanted edges cross at (160, 84), the left border of column 20, which is why the columns
// are split there.
TEST_F(SwPolygonTest, BowTieDrawsOnlyItsPositiveHalf) {
    CountSpans();
    // Left half winds one way, right half the other.
    auto r = Flat({Vertex(0, 4), Vertex(0, 164), Vertex(320, 4), Vertex(320, 164)});
    Run(r);
    int32_t left = 0, right = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) (x < 20 ? left : right) += Counted(x, y);
    EXPECT_TRUE((left > 0) != (right > 0)) << left << " " << right;
    for (int32_t c : g_counts) EXPECT_LE(c, 1);
}

// Pixel centres of one triangle by the fill rule in exact arithmetic: rows by upper.y <= 8k + 4
// < lower.y, columns by left.x < 8j + 5 <= right.x (the 3/8 bias). Near marks centres closer
// than an eighth to an edge, where the slope's precision decides.
struct FillModel {
    // inside holds a count for each pixel rather than a yes or no, so it adds up over all the
    // polygons given to Add.
    std::vector<int32_t> inside, near;
    int32_t width, height;
    FillModel(int32_t w, int32_t h) : inside(size_t(w * h)), near(size_t(w * h)), width(w), height(h) {}
    void Add(const int32_t (*p)[2], int32_t n) {
        for (int32_t k = 0; k < height; ++k) {
            int64_t Y = 8 * k + 4;
            struct Cross {
                // The crossing of an edge with the row centre is kept as the exact fraction num /
                // den in eighths. den is positive because the upper end comes first, so
                // multiplying across keeps the sense of each comparison.
                int64_t num, den;
                int32_t dir;
            };
            std::vector<Cross> xs;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t *a = p[(i + n - 1) % n], *b = p[i];
                // (y + 3) >> 3 is the first row whose centre is not above y: 12 gives 1 and 13
                // gives 2. Equal results mean that the edge passes no row centre.
                int32_t ya = (a[1] + 3) >> 3, yb = (b[1] + 3) >> 3;
                if (ya == yb) continue;
                const int32_t *up = ya < yb ? a : b, *lo = ya < yb ? b : a;
                if (!(up[1] <= Y && Y < lo[1])) continue;
                int64_t den = lo[1] - up[1];
                // dir is 1 for an edge that runs down the screen in vertex order.
                xs.push_back({int64_t(up[0]) * den + (lo[0] - up[0]) * (Y - up[1]), den, ya < yb ? 1 : -1});
            }
            std::sort(xs.begin(), xs.end(), [](const Cross& l, const Cross& r) { return l.num * r.den < r.num * l.den; });
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                // A pair is filled only if its left edge runs downwards, so the model leaves out
                // the same winding as the rasteriser.
                if (xs[i].dir != 1) continue;
                for (int32_t j = 0; j < width; ++j) {
                    int64_t X = 8 * j + 5;
                    // The left comparison is strict and the right one is not, so a centre exactly
                    // on an edge shared by two polygons belongs to the left-hand one alone.
                    bool in = xs[i].num < X * xs[i].den && X * xs[i + 1].den <= xs[i + 1].num;
                    inside[size_t(k * width + j)] += in;
                    // The distance is measured along the row and scaled by den; exactly one eighth
                    // still counts as near.
                    for (size_t e : {i, i + 1})
                        if (std::llabs(xs[e].num - X * xs[e].den) <= xs[e].den) near[size_t(k * width + j)] = 1;
                }
            }
        }
    }
};

TEST_F(SwPolygonTest, TriangleFansCoverEachPixelOnceAsTheFillRuleSays) {
    // The fixed seed gives the same sequence of random numbers on each run, so a failing round can
    // be repeated.
    std::mt19937 random(56);
    const int32_t w = 64, h = 48;
    for (int32_t round = 0; round < 40; ++round) {
        CountSpans();
        FillModel model(w, h);
        int32_t cx = 160 + int32_t(random() % 180), cy = 120 + int32_t(random() % 140);
        int32_t n = 3 + int32_t(random() % 9);
        std::vector<double> angles;
        for (int32_t i = 0; i < n; ++i) angles.push_back(double(random() % 6283) / 1000.0);
        // Sorting by angle makes a ring around the centre in which neighbouring triangles share an
        // edge. If the gap between two angles exceeds half a turn, that triangle has the other
        // winding, and both model and rasteriser skip it.
        std::sort(angles.begin(), angles.end());
        std::vector<std::array<int32_t, 2>> ring;
        for (double a : angles) {
            double radius = 20 + double(random() % 140);
            int32_t x = std::clamp(int32_t(cx + radius * std::cos(a)), 0, w * 8 - 1);
            int32_t y = std::clamp(int32_t(cy + radius * std::sin(a)), 0, h * 8 - 1);
            ring.push_back({x, y});
        }
        for (int32_t i = 0; i < n; ++i) {
            // Screen y grows downwards: increasing angles run clockwise on the screen.
            const int32_t tri[3][2] = {{cx, cy}, {ring[size_t((i + 1) % n)][0], ring[size_t((i + 1) % n)][1]},
                                       {ring[size_t(i)][0], ring[size_t(i)][1]}};
            auto r = Flat({Vertex(tri[0][0], tri[0][1]), Vertex(tri[1][0], tri[1][1]), Vertex(tri[2][0], tri[2][1])});
            Run(r);
            model.Add(tri, 3);
        }
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                int32_t got = Counted(x, y), want = model.inside[size_t(y * w + x)];
                // Double coverage is an error even for centres close to an edge; only the
                // comparison with the model leaves those out.
                ASSERT_LE(got, 1) << "round " << round << " at " << x << ", " << y;
                if (!model.near[size_t(y * w + x)]) {
                    ASSERT_EQ(got, want) << "round " << round << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(SwPolygonTest, LibraryDrawsReachTheSurfaceAtTheFlush) {
    Clear(0);
    // The rectangle covers columns 8 to 23 and rows 8 to 15, so the checks sit just inside and
    // just outside its far sides.
    ZuGxDrawRect(CZuSVec2{8, 8}, CZuSVec2{16, 8});
    ZuGxFlush();
    EXPECT_NE(At(10, 10), 0);
    EXPECT_NE(At(23, 15), 0);
    EXPECT_EQ(At(24, 10), 0);
    EXPECT_EQ(At(10, 16), 0);
}

TEST_F(SwPolygonTest, HeaderFormatAndSpriteBlockBitsDrawNoForeignTexels) {
    // Malformed headers found by fuzzing: an untextured polygon naming a texel format or the
    // sprites' blend block 6.
    CountSpans();
    auto r = Flat({Vertex(0, 4), Vertex(0, 84), Vertex(80, 84)});
    r[1] |= 3;
    Run(r);
    EXPECT_EQ(Counted(0, 5), 1);  // drawn as the flat fill it is
    CountSpans();
    // Block 6 starts at entry 6 << 5 = 192. Counting it as well makes a span that reached the
    // sprites' drawer visible, instead of passing as nothing drawn.
    g_zuSwSpanTable[192] = &Count;
    r[1] = (r[1] & ~ZuSwWord(7)) | 0xc0;
    Run(r);
    EXPECT_EQ(Counted(0, 5), 0);
}

std::vector<int32_t> g_pieces;
// Only spans that start on the first row are kept, so the list describes a single row.
void Piece(const ZuSwSpan* s) {
    if (s->dest - reinterpret_cast<uint16_t*>(g_zuSw.target.pixels) < g_zuSw.target.pitchPixels) g_pieces.push_back(s->count);
}

TEST_F(SwPolygonTest, SteepDepthSpansAreDrawnInPieces) {
    g_zuSwSpanTable[24] = g_zuSwSpanTable[280] = &Piece;
    g_pieces.clear();
    // Near on the left, far on the right: a Gouraud quad whose rows all run 60 pixels.
    ZuGxTransformedVertex *a = Vertex(0, 0, 640), *b = Vertex(0, 80, 640), *c = Vertex(480, 80, 2560),
                          *d = Vertex(480, 0, 2560);
    // The header names kind 33 with four vertices, and each vertex follows as a colour word and a
    // pointer.
    std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(33u << 25 | 4u << 19)};
    for (auto* v : {a, b, c, d}) r.push_back(0xff00ff), r.push_back(reinterpret_cast<ZuSwWord>(v));
    Run(r);
    ASSERT_GT(g_pieces.size(), 2u);
    EXPECT_LE(g_pieces.size(), 38u);
    int32_t total = 0;
    for (size_t i = 0; i < g_pieces.size(); ++i) {
        total += g_pieces[i];
        if (i + 2 < g_pieces.size()) {
            EXPECT_GE(g_pieces[i], 8) << i;
        }
    }
    // The row is 480 / 8 = 60 pixels wide; an equal sum shows that no pixel is lost or repeated
    // where pieces meet.
    EXPECT_EQ(total, 60);
}

int32_t g_yields = 0, g_drawnAtYield = -1;
int64_t CountYield(int32_t ms) {
    EXPECT_EQ(ms, int32_t(0x80000000u));
    ++g_yields;
    g_drawnAtYield = 0;
    for (int32_t x = 0; x < 40; ++x) g_drawnAtYield += g_counts[size_t(2 * g_zuSw.target.pitchPixels + x)];
    return 0;
}

TEST_F(SwPolygonTest, ThirdFortyPixelSpanYieldsFirstWithABudgetOfOneHundred) {
    CountSpans();
    auto saved = g_api[kApi_k7qDeviceYield].function;
    g_api[kApi_k7qDeviceYield].function = reinterpret_cast<void (*)()>(&CountYield);
    g_yields = 0;
    g_zuSw.pixelBudget = g_zuSw.pixelBudgetReload = 100;
    auto r = Flat({Vertex(0, 0), Vertex(0, 24), Vertex(320, 24), Vertex(320, 0)});
    Run(r);
    g_api[kApi_k7qDeviceYield].function = saved;
    EXPECT_EQ(g_yields, 1);
    EXPECT_EQ(g_drawnAtYield, 0);  // before the third line is drawn
    EXPECT_EQ(g_zuSw.pixelBudget, 100 - 56);
    EXPECT_EQ(Counted(39, 2), 1);
}

TEST_F(SwPolygonTest, AnEmptyYieldEntryIsSkippedAndTheBudgetStillReloads) {
    CountSpans();
    auto saved = g_api[kApi_k7qDeviceYield].function;
    // With no function to call, the third line must still be drawn and the budget must end at the
    // same 44 as with a yield.
    g_api[kApi_k7qDeviceYield].function = nullptr;
    g_zuSw.pixelBudget = g_zuSw.pixelBudgetReload = 100;
    auto r = Flat({Vertex(0, 0), Vertex(0, 24), Vertex(320, 24), Vertex(320, 0)});
    Run(r);
    g_api[kApi_k7qDeviceYield].function = saved;
    EXPECT_EQ(g_zuSw.pixelBudget, 100 - 56);
    EXPECT_EQ(Counted(39, 2), 1);
}

TEST_F(SwPolygonTest, SurfacesTallerThan1024LinesAreDrawnToTheirLastLine) {
    std::vector<uint16_t> tall(size_t(16) * 1200, 0);
    ZuGxSetRasterTarget(16, 1200, 32, 0x22, tall.data());
    auto r = Flat({Vertex(0, 0), Vertex(0, 1200 * 8), Vertex(128, 1200 * 8), Vertex(128, 0)}, 0xffffffff);
    Run(r);
    EXPECT_NE(tall[size_t(1199) * 16 + 5], 0);
    EXPECT_NE(tall[size_t(1030) * 16 + 15], 0);
    // The target still points into the local vector, so it has to be moved back before the vector
    // is destroyed.
    ZuGxSetRasterTargetFromSurface();
}

std::vector<uint16_t> g_other(size_t(16) * 16);
uint8_t* g_seen = nullptr;
// Changes the target from inside a record handler, while the list is still being drawn.
void AskResize(ZuSwWord*) { ZuGxSetRasterTarget(16, 16, 32, 0x22, g_other.data()); }
void Look(ZuSwWord*) { g_seen = g_zuSw.target.pixels; }

TEST_F(SwPolygonTest, ResizeAskedFromARecordWaitsForTheFrameEnd) {
    uint8_t* before = g_zuSw.target.pixels;
    g_zuSwHandlers[60] = &AskResize;
    g_zuSwHandlers[61] = &Look;
    // Word 0 is the link to the next record and word 1 the header, whose bits from 25 up select
    // the handler.
    ZuSwWord ask[2] = {0, ZuSwWord(60u << 25)}, look[2] = {0, ZuSwWord(61u << 25)};
    ZuGxOTBucket bucket = kZuSwEnd;
    ZuGxInsertRecord(&bucket, look);
    ZuGxInsertRecord(&bucket, ask);
    ZuGxDrawOT(&bucket, true, 1);
    // Look ran during the list and must have seen the old pixels; the new target may show only
    // once ZuGxDrawOT has returned.
    EXPECT_EQ(g_seen, before);
    EXPECT_EQ(g_zuSw.target.pixels, reinterpret_cast<uint8_t*>(g_other.data()));
    EXPECT_EQ(g_zuSw.target.height, 16);
    ZuGxSetRasterTargetFromSurface();
}

TEST_F(SwPolygonTest, OutOfRangeInputStaysInsideTheSurface) {
    Clear(0);
    // Far off to the left and right, and far below: clamped to the surface, nothing traps.
    auto r = Flat({Vertex(-4000, 4), Vertex(-4000, 100), Vertex(4000, 4)}, 0xffffffff);
    Run(r);
    auto below = Flat({Vertex(0, 200), Vertex(0, 30000), Vertex(30000, 30000)}, 0xffffffff);
    Run(below);
    // At the centre of row 5, y = 44, the slanted edge is at about x = 667, beyond the surface's
    // 512 eighths, so the row is filled from column 0 to 63 and must stop there.
    EXPECT_NE(At(0, 5), 0);
    EXPECT_NE(At(63, 5), 0);
    EXPECT_EQ(Pixels()[5 * Pitch() + 70], 0);  // the row's padding
    EXPECT_NE(At(0, 47), 0);
}

}  // namespace
}  // namespace zu::test
