/*
 * Takes primitives recorded in ordering-table buckets to a finished frame on the surface, and owns
 * the memory and tables used on the way. Start-up reads the settings, sets the raster target,
 * builds the lighting tables and only then starts the rasteriser, which is reached through the
 * table of operations in g_zuSwOps. During a frame, records are cut from one buffer and linked
 * into buckets; a flush puts them in drawing order, adds clip commands, walks the buckets through
 * g_zuSwHandlers and rewinds the buffer. Colour clears, target changes and rotations that arrive
 * at a bad moment are parked and applied later in that cycle. g_zuGxSw holds the pipeline's own
 * state, while g_zuSw holds the pointers and sizes shared with the rasteriser.
 */
#include "engine/gx/soft/gx_sw_pipeline.h"

#include <cstdlib>
#include <cstring>

#include "api/k7q_surface.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/soft/gx_palette_cache.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/soft/gx_sw_builder.h"
#include "engine/gx/soft/gx_texture_sw.h"
#include "engine/gx/soft/gx_tpage.h"
#include "engine/gx/core/gx_texture.h"

namespace zu {

ZuGxSwState g_zuGxSw;
ZuSwShared g_zuSw;
// Indexed by the handler number taken from a record's kind; an entry left null makes Walk skip
// that record.
ZuSwRecordHandler g_zuSwHandlers[kZuSwHandlerCount] = {};
ZuSwOps g_zuSwOps;

void ZuGxSwSetOps(const ZuSwOps& ops) { g_zuSwOps = ops; }
// The start entry alone stands for the whole table, so a table installed without it counts as no
// rasteriser.
bool ZuGxSwHasOps() { return g_zuSwOps.start != nullptr; }

namespace {

constexpr int32_t kReciprocals = 0x8000;

// 5-bit index in, 6-bit value out; ramp 10 is linear.
constexpr uint8_t kRamps[16][32] = {
    {0, 11, 16, 19, 22, 25, 27, 30, 32, 34, 36, 37, 39, 41, 42, 44, 45, 47, 48, 49, 50, 52, 53, 54, 55, 57, 58, 59, 60, 61, 62, 63},  // 0
    {0, 9, 14, 17, 20, 23, 25, 27, 30, 32, 34, 35, 37, 39, 40, 42, 44, 45, 47, 48, 49, 51, 52, 53, 55, 56, 57, 58, 59, 61, 62, 63},  // 1
    {0, 8, 12, 15, 18, 21, 23, 25, 28, 30, 32, 34, 35, 37, 39, 41, 42, 44, 45, 47, 48, 50, 51, 52, 54, 55, 57, 58, 59, 60, 62, 63},  // 2
    {0, 6, 10, 13, 16, 19, 21, 24, 26, 28, 30, 32, 34, 36, 37, 39, 41, 42, 44, 46, 47, 49, 50, 52, 53, 55, 56, 57, 59, 60, 62, 63},  // 3
    {0, 5, 9, 12, 15, 17, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 39, 41, 43, 44, 46, 48, 49, 51, 52, 54, 55, 57, 58, 60, 61, 63},  // 4
    {0, 4, 8, 10, 13, 16, 18, 20, 22, 25, 27, 29, 31, 32, 34, 36, 38, 40, 42, 43, 45, 47, 48, 50, 52, 53, 55, 57, 58, 60, 61, 63},  // 5
    {0, 4, 7, 9, 12, 14, 16, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 40, 42, 44, 46, 48, 49, 51, 53, 54, 56, 58, 59, 61, 63},  // 6
    {0, 3, 6, 8, 11, 13, 15, 17, 19, 22, 24, 26, 28, 30, 32, 34, 35, 37, 39, 41, 43, 45, 47, 48, 50, 52, 54, 56, 57, 59, 61, 63},  // 7
    {0, 2, 5, 7, 9, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 51, 53, 55, 57, 59, 61, 63},  // 8
    {0, 2, 4, 6, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63},  // 9
    {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62},  // 10
    {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 46, 48, 50, 52, 54, 56, 58, 60, 62},  // 11
    {0, 1, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 43, 45, 47, 49, 51, 54, 56, 58, 60, 62},  // 12
    {0, 1, 2, 4, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 40, 42, 44, 46, 49, 51, 53, 55, 58, 60, 62},  // 13
    {0, 1, 2, 3, 5, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 37, 39, 41, 43, 46, 48, 50, 53, 55, 57, 60, 62},  // 14
    {0, 0, 2, 3, 4, 6, 8, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 34, 36, 38, 40, 43, 45, 47, 50, 52, 55, 57, 60, 62},  // 15
};

int32_t SwInt(const char* key, int32_t fallback) {
    int32_t v = fallback;
    api::k7qConfigGetInt("GX", key, &v);
    return v;
}
bool SwHas(const char* key, int32_t* value) { return api::k7qConfigGetInt("GX", key, value) == 0; }

// Widens 5 bits to 8 by repeating the top bits below: 31 * 33 = 1023, and 1023 >> 2 = 255.
uint32_t CurveValue(int32_t v) { return uint32_t(v * 33) >> 2; }

// One channel of a 15-bit colour at light level L, as the ramp's 6-bit value.
uint32_t LitChannel(int32_t v, int32_t level, bool saturate) {
    // Black needs its own case: the + 7 below would lift it, as 511 * 7 >> 11 = 1 at level 31 with
    // saturation.
    if (v == 0) return 0;
    int32_t c = level * 16 + 15;
    // Without saturation, level 31 gives c = 255 and full colour maps to 255 * 255 >> 11 = 31,
    // unchanged. With it, c stays 511 and the result would be 63, so the clamp is needed; level 15
    // already reaches 31.
    if (!saturate) c >>= 1;
    int32_t scaled = (c * (v * 8 + 7)) >> 11;
    if (scaled > 31) scaled = 31;
    // The widening and the shift by 3 cancel out for values up to 31, so the index is simply the
    // scaled value.
    return kRamps[g_zuGxSw.ramp][CurveValue(scaled) >> 3];
}

// Follows a chain of records until a link with its low bit set, which is the end mark; record
// addresses must therefore be even. The bucket itself is left as it was.
void Walk(ZuGxOTBucket* bucket) {
    ZuSwWord link = *bucket;
    while (!(link & 1)) {
        ZuSwWord* record = reinterpret_cast<ZuSwWord*>(link);
        // The next link is read before the handler runs, so the walk does not depend on the record
        // afterwards.
        link = record[0];
        ZuSwRecordHandler h = g_zuSwHandlers[ZuSwHandlerOf(ZuSwKindOf(record))];
        if (h) h(record + 1);
    }
}

void EndFrame() {
    g_zuSwOps.endFrame();
    ZuGxSwPendingTarget& p = g_zuGxSw.pendingTarget;
    if (!p.pending) return;
    // The flag is dropped before the call because ZuGxSetRasterTarget may park the request again
    // if the rasteriser still reports that it is drawing.
    p.pending = false;
    ZuGxSetRasterTarget(p.width, p.height, p.pitch, p.pixelType, p.pixels);
}

void ApplyPendingClear() {
    if (!g_zuGxSw.clearPending) return;
    g_zuGxSw.clearPending = false;
    ZuGxClearRaster(g_zuGxSw.pendingColour, true);
}

// The cursor serves as the test for an empty frame, so whoever rewinds it must also have emptied
// the buckets that point into the buffer.
bool RecordsAdded() { return g_zuGx && g_zuGx->ot.block && g_zuGx->ot.recordCursor != g_zuGx->ot.records; }

void Nothing() {}
// The position in this array is what identifies a hook, so entries must keep their order and
// unused places hold a function that does nothing.
const ZuGxHook kComponent[kZuGxCandidateCount] = {
    ZuGxHookOf(&ZuGxClearSW), ZuGxHookOf(&ZuGxDrawPrimsSWRaster), ZuGxHookOf(&ZuGxFlushSW),
    ZuGxHookOf(&ZuGxSwapSW), ZuGxHookOf(&Nothing), ZuGxHookOf(&Nothing)};

// Fills the lines the half-resolution frame left out.
void FillHalfResLines(int32_t mode) {
    CZuGxContext& c = *g_zuGx;
    ZuSwRasterTarget& t = g_zuSw.target;
    if (!t.pixels || t.bytesPerPixel != 2) return;
    int32_t pitch = c.surfacePitch, height = c.surfaceHeight;
    int32_t x0 = 0, w = c.surfaceWidth;
    if (w <= 0) return;
    uint8_t* base = static_cast<uint8_t*>(c.pixels);
    // Half resolution draws with a doubled pitch, so the even surface lines hold the picture and
    // the odd ones are filled here.
    for (int32_t y = 0; y + 1 < height; y += 2) {
        uint16_t* out = reinterpret_cast<uint16_t*>(base + size_t(y + 1) * pitch) + x0;
        const uint16_t* above = reinterpret_cast<const uint16_t*>(base + size_t(y) * pitch) + x0;
        // With an even height the last odd line has no line below it, so it is copied from above
        // even when averaging.
        bool last = y + 2 >= height;
        if (mode == 0 || last) {
            std::memcpy(out, above, size_t(w) * 2);
            continue;
        }
        const uint16_t* below = reinterpret_cast<const uint16_t*>(base + size_t(y + 2) * pitch) + x0;
        for (int32_t i = 0; i < w; ++i) {
            // Halve each channel before adding, so no carry crosses into a neighbour.
            uint32_t a = above[i], b = below[i];
            // The last term restores the 1 lost when both low bits are set: blue 5 and 7 give 2 +
            // 3 + 1 = 6, and 31 with 31 stays 31 instead of dropping to 30.
            out[i] = uint16_t(((a >> 1) & 0x7BEF) + ((b >> 1) & 0x7BEF) + (a & b & 0x0821));
        }
    }
}

}  // namespace

const ZuGxHook* ZuGxSwRasterComponent() { return kComponent; }

void ZuGxYieldSW() { api::k7qDeviceYield(K7Q_DEVICE_YIELD_NO_WAIT); }

// ---- start and shut-down ----------------------------------------------------------------------

void ZuGxInitSWSettings() {
    CZuGxContext& c = *g_zuGx;
    ZuGxSwState& s = g_zuGxSw;
    c.backEndKind = 1;
    c.modeFlags = SwInt("PaletteSaturation", 0) ? c.modeFlags | kZuGxModeSaturation : c.modeFlags & ~kZuGxModeSaturation;
    c.modeFlags = SwInt("PaletteTintByAmbientColour", 0) ? c.modeFlags | kZuGxModeTint : c.modeFlags & ~kZuGxModeTint;
    // Kept outside the started block, so an attempt that failed to get this memory is repeated on
    // the next call.
    if (!s.reciprocals) {
        s.reciprocals = static_cast<int32_t*>(zu::malloc(sizeof(int32_t) * kReciprocals));
        if (s.reciprocals) {
            s.reciprocals[0] = 0;
            // Reciprocals in fixed point with 30 fraction bits: entry 4 is 0x10000000. Entry 0 is
            // set to 0 by hand to avoid a division by zero.
            for (int32_t i = 1; i < kReciprocals; ++i) s.reciprocals[i] = 0x40000000 / i;
        }
    }
    g_zuSw.reciprocals = s.reciprocals;
    // Managers, hooks and ordering tables are made once; a second call without ZuGxTerminateSW
    // keeps them and the sizes read the first time.
    if (!s.started) {
        s.started = true;
        ZuGxCreateTPageManager();
        ZuGxInstallTextureHooksSW();
        ZuGxSwSettings& k = s.settings;
        k.polyBufferSize = SwInt("PolyBufferSize", 0x8000);
        k.polyOTSize = SwInt("PolyOTSize", 4096);
        int32_t v = 0;
        // The two safety settings exclude each other: if the first is configured, even as 0, the
        // second is not read and stays 0.
        if (SwHas("ZDepthOfsSafety", &v)) {
            k.zDepthOfsSafety = v;
            k.polyOTSizeSafety = 0;
        } else {
            k.zDepthOfsSafety = 0;
            k.polyOTSizeSafety = SwInt("PolyOTSizeSafety", 0);
        }
        k.otBucketShift = SwInt("OTBucketShift", -1);
        // A negative size becomes 0 here, before the conversion to unsigned could turn it into a
        // huge one. With 8-byte pointers the default 0x8000 gives 8192 * 2 = 16384 words.
        uint32_t bytes = k.polyBufferSize > 0 ? uint32_t(k.polyBufferSize) : 0;
        // Record words are pointer-sized: the same number of records fits.
        uint32_t words = bytes / 4 * uint32_t(sizeof(ZuSwWord) / 4);
        ZuGxAllocOrderingTables(words, k.polyOTSize, c.numSlotsFront, c.numSlotsBack);
    }
    // By now the ordering tables and texture hooks exist, so leaving here removes just the raster
    // capability flag; ZuGxTerminateSW still has them to free.
    if (!ZuGxSwHasOps()) {
        k7qDebugErrorPrintf("Software rasteriser: none in this program");
        c.modeFlags &= ~kZuGxCapSwRaster;
        return;
    }
    if (!ZuGxInitSWRaster()) {
        k7qDebugErrorPrintf("Software rasteriser: no memory for its work buffers");
        c.modeFlags &= ~kZuGxCapSwRaster;
        return;
    }
    ZuGxReadCursorSettings();
    // Must follow ZuGxInitSWRaster, which resets the ramp to 8 on its way.
    ZuGxSetPaletteBrightness(c.brightness);
}

bool ZuGxInitSWRaster() {
    g_zuGxSw.settings.force4BitGouraudDither = SwInt("Force4BitGouraudDither", 0) != 0;
    zu::free(g_zuSw.table4096);
    g_zuSw.table4096 = nullptr;
    // The restart sets the target size that the environment table needs and allocates the span
    // buffers, so it precedes both the span table and the start call. On failure table4096 stays
    // null.
    if (!ZuGxRestartSWRaster()) return false;
    g_zuSw.table4096 = static_cast<uint8_t*>(zu::calloc(4096, 1));
    ZuGxInstallSpanTable();
    g_zuSwOps.start();
    return true;
}

bool ZuGxRestartSWRaster() {
    ZuGxSwState& s = g_zuGxSw;
    ZuGxReadSurfaceInfo();
    ZuGxSetRasterTargetFromSurface();
    ZuGxPaletteCacheCreate();
    // The ramp must be set before the lighting tables are built, since its values are baked into
    // them.
    s.ramp = 8;
    ZuGxBuildLightingTables();
    ZuGxSwSettings& k = s.settings;
    int32_t spans = 0;
    // If the key is absent the previous count is kept, and a configured one is raised to at least
    // 16.
    if (SwHas("NumSpansBuffered", &spans)) k.numSpansBuffered = spans < 16 ? 16 : spans;
    int32_t pixels = 0;
    // The default follows the span count just settled: a configured 10 becomes 16 spans and so 512
    // pixels. An explicit PixelsDrawnBeforeYield replaces it.
    k.pixelsDrawnBeforeYield = k.numSpansBuffered * 32;
    if (SwHas("PixelsDrawnBeforeYield", &pixels)) k.pixelsDrawnBeforeYield = pixels < 16 ? 16 : pixels;
    g_zuSw.pixelBudget = g_zuSw.pixelBudgetReload = k.pixelsDrawnBeforeYield;
    ZuGxPaletteCacheReleaseAll();
    g_zuSw.counters[0] = g_zuSw.counters[1] = 0;
    return g_zuSwOps.allocBuffers();
}

void ZuGxInstallSpanTable() {
    int32_t envMap = 1;
    api::k7qConfigGetInt("GX", "UseEnvMap", &envMap);
    g_zuSwOps.installSpanTable(g_zuGxSw.settings.force4BitGouraudDither, envMap != 0);
    if (envMap) ZuGxBuildEnvTable();
    else ZuGxFreeEnvTable();
}

void ZuGxTerminateSW() {
    ZuGxSwState& s = g_zuGxSw;
    if (s.started) {
        zu::free(g_zuSw.table4096);
        ZuGxFreeEnvTable();
        // A start that found no rasteriser in the program has no rasteriser buffers to free.
        if (g_zuSwOps.freeBuffers) g_zuSwOps.freeBuffers();
        ZuGxPaletteCacheDelete();
        zu::free(s.lighting);
        zu::free(g_zuSw.perPixel);
        ZuGxFreeOrderingTables();
        ZuGxDestroyTPageManager();
        g_zuTexSwHooks = ZuTextureHooks{};
    }
    // Freed outside the block above because the table is allocated before started is set.
    zu::free(s.reciprocals);
    // Resetting both structures nulls the pointers freed above, so a second call frees nothing
    // twice and a later start allocates afresh. The installed operations are not touched.
    s = ZuGxSwState{};
    g_zuSw = ZuSwShared{};
}

// ---- raster target ----------------------------------------------------------------------------

void ZuGxSetRasterTarget(int32_t width, int32_t height, int32_t pitch, int32_t pixelType, void* pixels) {
    ZuGxSwState& s = g_zuGxSw;
    // There is one parking place, so if several changes arrive during a frame the last one wins.
    // EndFrame applies it.
    if (g_zuSwOps.drawing && g_zuSwOps.drawing()) {
        // Asked from a yield in the middle of a frame: the frame ends on the old target.
        s.pendingTarget = ZuGxSwPendingTarget{true, width, height, pitch, pixelType, pixels};
        return;
    }
    ZuSwRasterTarget& t = g_zuSw.target;
    bool resized = width != t.width || height != t.height || pitch != t.pitch;
    t.width = width, t.height = height, t.pitch = pitch;
    // Bits 4 to 6 of the pixel type hold the bytes per pixel: 0x40 gives 4, and other values are
    // treated as 2. ZuGxGetRasterTarget builds its result the same way, so it can be passed back
    // in.
    t.bytesPerPixel = ((pixelType >> 4) & 7) == 4 ? 4 : 2;
    t.pitchPixels = pitch / t.bytesPerPixel;
    t.halfPitchPixels = t.pitchPixels / 2;
    t.pixels = static_cast<uint8_t*>(pixels);
    // The clip is stored as left, top, right, bottom, with the last two exclusive. A new target
    // drops any earlier clip.
    t.clip[0] = t.clip[1] = 0, t.clip[2] = width, t.clip[3] = height;
    if (resized && width > 0 && height > 0) {
        // The per-pixel buffer follows the target's size. Only a clear writes it and nothing
        // reads it before one, so it is not zeroed here as well.
        zu::free(g_zuSw.perPixel);
        g_zuSw.perPixel = static_cast<uint32_t*>(zu::malloc(size_t(width) * size_t(height) * 4));
    }
    // Compared with the size the table was built for, not with the old target, so a table that is
    // already right is kept.
    if (g_zuSw.envTable && (width != s.envWidth || height != s.envHeight || pitch != s.envPitch)) ZuGxBuildEnvTable();
}

void ZuGxSetRasterTargetFromSurface() {
    CZuGxContext& c = *g_zuGx;
    ZuGxSwState& s = g_zuGxSw;
    int32_t height = c.surfaceHeight, pitch = c.surfacePitch;
    // Half the lines at twice the pitch: a 320-line surface with pitch 480 becomes 160 lines with
    // pitch 960, which land on every second surface line.
    if (s.halfResShift) height >>= 1, pitch <<= 1;
    ZuGxSetRasterTarget(c.surfaceWidth, height, pitch, c.pixelType, c.pixels);
    s.surfaceChanged = false;
}

void ZuGxGetRasterTarget(int32_t* width, int32_t* height, int32_t* pitch, void** pixels, int32_t* pixelType) {
    const ZuSwRasterTarget& t = g_zuSw.target;
    *width = t.width, *height = t.height, *pitch = t.pitch, *pixels = t.pixels;
    *pixelType = t.bytesPerPixel << 4;
}

void ZuGxSetRasterClip(uint32_t packedXY, int32_t width, int32_t height) {
    ZuSwRasterTarget& t = g_zuSw.target;
    // X is in the low 12 bits and Y above them, matching the first word written by
    // ZuGxInsertClipCommand once its kind bits are removed.
    t.clip[0] = int32_t(packedXY & 0xfff), t.clip[1] = int32_t(packedXY >> 12);
    t.clip[2] = t.clip[0] + width, t.clip[3] = t.clip[1] + height;
}

void ZuGxClearRaster(const uint8_t* colour, bool immediate) {
    // The deferred form stores the colour and nothing more; the caller must also set clearPending,
    // as ZuGxClearSW does.
    if (!immediate) {
        std::memcpy(g_zuGxSw.pendingColour, colour, 4);
        return;
    }
    ZuSwRasterTarget& t = g_zuSw.target;
    if (!t.pixels) return;
    const uint8_t* ramp = kRamps[g_zuGxSw.ramp];
    // Five bits of each channel go through the brightness ramp, so a clear matches lit pixels.
    // With ramp 10, white becomes 62 per channel and is written as 0xFFDF in 16 bits.
    uint32_t r = ramp[colour[0] >> 3], g = ramp[colour[1] >> 3], b = ramp[colour[2] >> 3];
    for (int32_t y = 0; y < t.height; ++y) {
        uint8_t* row = t.pixels + size_t(y) * size_t(t.pitch);
        if (t.bytesPerPixel == 4) {
            uint32_t v = (r << 2) << 16 | (g << 2) << 8 | (b << 2);
            for (int32_t x = 0; x < t.width; ++x) reinterpret_cast<uint32_t*>(row)[x] = v;
        } else {
            auto v = uint16_t((r >> 1) << 11 | g << 5 | (b >> 1));
            for (int32_t x = 0; x < t.width; ++x) reinterpret_cast<uint16_t*>(row)[x] = v;
        }
    }
}

// ---- lighting ---------------------------------------------------------------------------------

const uint8_t* ZuGxBrightnessRamp(int32_t level) { return kRamps[level < 0 || level > 15 ? 10 : level]; }

// Lower levels are brighter: input 16 becomes 45 at level 0, 32 at level 10 and 27 at level 15. A
// level out of range leaves the current one in force.
void ZuGxSetPaletteBrightness(int32_t level) {
    if (level < 0 || level > 15) return;
    g_zuGxSw.ramp = level;
    if (g_zuGxSw.lighting) ZuGxBuildLightingTables();
    ZuGxPaletteCacheReleaseAll();
}

// Splits lighting of a 15-bit colour into two lookups per level, one for its upper ten bits and
// one for its low five, whose results are ORed into a 5-6-5 pixel. This takes 32 * 1024 + 32 * 32
// entries instead of 32 * 32768.
void ZuGxBuildLightingTables() {
    ZuGxSwState& s = g_zuGxSw;
    if (!s.lighting) s.lighting = static_cast<uint16_t*>(zu::malloc(sizeof(uint16_t) * kZuGxLightingEntries));
    if (!s.lighting) return;
    bool saturate = g_zuGx && (g_zuGx->modeFlags & kZuGxModeSaturation);
    for (int32_t level = 0; level < 32; ++level) {
        uint32_t lit[32];
        for (int32_t v = 0; v < 32; ++v) lit[v] = LitChannel(v, level, saturate);
        uint16_t* upper = s.lighting + level * 1024;
        // The low five index bits become the 6-bit green field and the high five the 5-bit blue
        // field. At level 31, ramp 8, entry 1023 is 0x7FF; with 0xF800 from the second table it
        // makes 0xFFFF.
        for (int32_t i = 0; i < 1024; ++i) upper[i] = uint16_t(lit[i & 31] << 5 | lit[i >> 5] >> 1);
        uint16_t* low = s.lighting + 32 * 1024 + level * 32;
        for (int32_t v = 0; v < 32; ++v) low[v] = uint16_t((lit[v] >> 1) << 11);
    }
    g_zuSw.lighting = s.lighting;
}

void ZuGxBuildEnvTable() {
    ZuGxSwState& s = g_zuGxSw;
    if (!g_zuSw.envTable) g_zuSw.envTable = static_cast<int32_t*>(zu::malloc(0x10000));
    if (!g_zuSw.envTable) return;
    const ZuSwRasterTarget& t = g_zuSw.target;
    g_zuSwOps.buildEnvMapTable(g_zuSw.envTable, t.width, t.height, t.pitchPixels);
    // Remembered so that ZuGxSetRasterTarget can tell when the table no longer fits the target.
    s.envWidth = t.width, s.envHeight = t.height, s.envPitch = t.pitch;
}

void ZuGxFreeEnvTable() {
    zu::free(g_zuSw.envTable);
    g_zuSw.envTable = nullptr;
}

// ---- ordering tables --------------------------------------------------------------------------

ZuSwWord* ZuGxAllocRecord(int32_t words) {
    if (!g_zuGx || !g_zuGx->ot.block) return nullptr;
    ZuGxOrderingTables& t = g_zuGx->ot;
    // A frame reset rewinds the cursor: the next frame records again.
    if (g_zuGxSw.recordsFull && t.recordCursor == t.records) g_zuGxSw.recordsFull = false;
    if (g_zuGxSw.recordsFull) return nullptr;
    size_t bytes = size_t(words) * sizeof(ZuSwWord);
    // The first record that does not fit closes the buffer for the rest of the frame, so a smaller
    // one that would fit is refused too. The message appears once until the state is reset at
    // shut-down.
    if (size_t(t.records + t.recordBytes - t.recordCursor) < bytes) {
        g_zuGxSw.recordsFull = true;
        if (!g_zuGxSw.recordsFullReported) {
            g_zuGxSw.recordsFullReported = true;
            k7qDebugErrorPrintf("Out of primitive memory: the rest of the frame is not drawn (increase [GX] PolyBufferSize)");
        }
        return nullptr;
    }
    auto* record = reinterpret_cast<ZuSwWord*>(t.recordCursor);
    t.recordCursor += bytes;
    // The record's words, including its link, are not initialised; the caller must fill them and
    // link it into a bucket.
    g_zuGx->frameDrawn = true;
    return record;
}

bool ZuGxInsertClipCommand(ZuGxOTBucket* bucket, int32_t x, int32_t y, int32_t width, int32_t height) {
    ZuSwWord* r = ZuGxAllocRecord(3);
    if (!r) return false;
    // Kind bits 0x60 sit in the top byte, Y in bits 12 to 23 and X in bits 0 to 11: x = 16, y = 32
    // gives 0x60020010.
    r[1] = ZuSwWord(uint32_t(x & 0xfff) | uint32_t((y & 0xfff) + 0x60000) << 12);
    r[2] = ZuSwWord(uint32_t(width & 0xffff) | uint32_t(height & 0xffff) << 16);
    ZuGxInsertRecord(bucket, r);
    return true;
}

// Reverses the chain of each bucket in place, so calling it twice on the same buckets restores the
// old order. Records inserted afterwards are not turned round, which is why the flush adds its
// clip commands later.
void ZuGxMakeOTFifo(ZuGxOTBucket* buckets, int32_t count) {
    for (int32_t i = 0; buckets && i < count; ++i) {
        ZuSwWord link = buckets[i], reversed = kZuSwEnd;
        while (!(link & 1)) {
            ZuSwWord* record = reinterpret_cast<ZuSwWord*>(link);
            link = record[0];
            record[0] = reversed;
            reversed = reinterpret_cast<ZuSwWord>(record);
        }
        buckets[i] = reversed;
    }
}

// Draws and consumes the buckets: they are left empty, so the same frame cannot be drawn again
// from them. With forward false the highest bucket comes first.
void ZuGxDrawOT(ZuGxOTBucket* buckets, bool forward, int32_t count) {
    ApplyPendingClear();
    g_zuSwOps.beginFrame();
    for (int32_t n = 0; buckets && n < count; ++n) {
        ZuGxOTBucket* b = buckets + (forward ? n : count - 1 - n);
        if (*b & 1) continue;
        // The chain is detached before it is walked, so a record inserted into this bucket by a
        // handler is not erased afterwards.
        ZuGxOTBucket head = *b;
        *b = kZuSwEnd;
        Walk(&head);
    }
    EndFrame();
    if (!g_zuGx) return;
    const ZuGxOTSelection& s = g_zuGx->ot.current;
    // A first position of -1 marks a slot as unused for ZuGxInsertSlotClips in the next frame.
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t i = 0; s.slots[k] && i < s.slotCount[k]; ++i) s.slots[k][i] = ZuGxSlotRecord{-1, 0, 0, 0};
}

// Unlike ZuGxDrawOT this leaves the buckets filled and applies no pending clear.
void ZuGxDrawOTForward(ZuGxOTBucket* buckets, bool forward) {
    const ZuGxOTSelection& s = g_zuGx->ot.current;
    // The length is known only for the current selection; other buckets give 0, and the frame is
    // begun and ended without drawing.
    int32_t count = buckets == s.buckets ? s.count : 0;
    g_zuSwOps.beginFrame();
    for (int32_t n = 0; n < count; ++n) Walk(buckets + (forward ? n : count - 1 - n));
    EndFrame();
}

bool ZuGxInsertSlotClips(ZuGxSlotRecord* slots, int32_t count) {
    CZuGxContext& c = *g_zuGx;
    bool used = false;
    // Slots are drawn last to first; the one before starts from the whole screen.
    int32_t lastXY = 0, lastWH = (c.screenWidth & 0xffff) | c.screenHeight << 16;
    // Must run in drawing order, because each slot's need for a clip depends on what the previous
    // used slot left behind. The slots and buckets have to come from the same selection.
    for (int32_t i = count - 1; slots && i >= 0; --i) {
        const ZuGxSlotRecord& s = slots[i];
        if (s.firstXY == -1) continue;
        used = true;
        // A command is added only on a change: on a 240 by 320 screen, a first slot starting with
        // the full 240 by 320 rectangle needs none.
        if (s.firstXY != lastXY || s.firstWH != lastWH)
            ZuGxInsertClipCommand(c.ot.current.buckets + i, s.firstXY & 0xffff, uint32_t(s.firstXY) >> 16,
                                  s.firstWH & 0xffff, uint32_t(s.firstWH) >> 16);
        // A slot may change its clip while it draws, so the comparison for the next one uses its
        // last rectangle, not its first.
        lastXY = s.lastXY, lastWH = s.lastWH;
    }
    return used;
}

void ZuGxInsertViewportClip() {
    CZuGxContext& c = *g_zuGx;
    // The walk runs from the highest bucket down, so the table's last bucket is the first of the
    // table to be drawn. The full-screen clip there undoes whatever the back slots left.
    if (c.ot.tableCount > 0)
        ZuGxInsertClipCommand(c.ot.table + c.ot.tableCount - 1, 0, 0, c.screenWidth, c.screenHeight);
}

void ZuGxResetOT() {
    if (RecordsAdded()) {
        ZuGxClearOTSelection();
        g_zuGx->ot.recordCursor = g_zuGx->ot.records;
    }
    g_zuGxSw.recordsFull = false;
}

void ZuGxDrawAllOrClear() {
    // An empty frame can still owe a clear, which is done without starting the rasteriser.
    if (!RecordsAdded()) {
        ApplyPendingClear();
        return;
    }
    const ZuGxOTSelection& s = g_zuGx->ot.current;
    ZuGxDrawOT(s.buckets, false, s.count);
    ZuGxPaletteCacheNewFrame();
    // Rewinding is allowed here because ZuGxDrawOT has just emptied the buckets that pointed at
    // these records.
    g_zuGx->ot.recordCursor = g_zuGx->ot.records;
    g_zuGxSw.recordsFull = false;
}

// ---- clear, flush, swap -----------------------------------------------------------------------

void ZuGxClearSW(uint32_t flags) {
    CZuGxContext& c = *g_zuGx;
    ZuGxSwState& s = g_zuGxSw;
    if (flags & kZuGxClearColour) {
        s.clearPending = true;
        c.frameDrawn = true;
        ZuGxClearRaster(c.clearColour, false);
        // Counts colour clears made while flushCount stands still; the third one triggers a flush.
        if (s.clears > 0 && s.clearFlush == c.flushCount) {
            ++s.clears;
        } else {
            s.clears = 1;
            s.clearFlush = c.flushCount;
        }
        if (s.clears == 3) ZuGxFlush();
    }
    const ZuSwRasterTarget& t = g_zuSw.target;
    // This buffer is cleared at once and whatever the flags, while the colour waits for the next
    // draw.
    if (g_zuSw.perPixel) std::memset(g_zuSw.perPixel, 0, size_t(t.width) * size_t(t.height) * 4);
}

void ZuGxFlushSW() {
    CZuGxContext& c = *g_zuGx;
    ZuGxYieldSW();
    // Done before anything is drawn, so the frame goes to the surface noted by the last swap.
    if (g_zuGxSw.surfaceChanged) {
        ZuGxReadSurfaceInfo();
        ZuGxSetRasterTargetFromSurface();
    }
    // -1 marks a flush in progress. A rotation requested meanwhile is read back below as its
    // number plus one, so 1 means rotation 0, and is applied once the frame is complete.
    c.deferredRotation = -1;
    // This flag governs the main table; the back and front slots below are reversed in either
    // case.
    if (c.modeFlags & kZuGxModePriorityFIFO) {
        ZuGxSelectOT();
        ZuGxMakeOTFifo(c.ot.current.buckets, c.ot.current.count);
    }
    ZuGxSelectBackSlots();
    ZuGxMakeOTFifo(c.ot.current.buckets, c.ot.current.count);
    // The selections made before these calls decide which buckets and slots they act on. The
    // viewport clip is needed only if a back slot was in use, since otherwise no clip was changed.
    if (ZuGxInsertSlotClips(c.ot.current.slots[0], c.ot.current.slotCount[0])) ZuGxInsertViewportClip();
    ZuGxSelectFrontSlots();
    ZuGxMakeOTFifo(c.ot.current.buckets, c.ot.current.count);
    ZuGxInsertSlotClips(c.ot.current.slots[0], c.ot.current.slotCount[0]);
    ZuGxSelectWholeOT();
    ZuGxDrawAllOrClear();
    ZuGxPrintDraw();  // over the frame just drawn
    ZuGxSelectOT();
    ZuGxResetFrame();
    int32_t deferred = c.deferredRotation;
    c.deferredRotation = 0;
    if (deferred > 0) ZuGxSetScreenRotation(deferred - 1);
    g_zuGxSw.clearPending = false;
}

void ZuGxSwapSW() {
    CZuGxContext& c = *g_zuGx;
    // Returning to full resolution flushes and fills the skipped lines before the surface is
    // shown. Half resolution therefore ends with the swap and has to be chosen again for the next
    // frame.
    ZuGxSetHalfResMode(2);
    ZuGxYieldSW();
    api::k7qSurfaceShow();
    ZuGxCheckDisplayChange();
    const ZuSwRasterTarget& t = g_zuSw.target;
    // The result is only noted here; the next ZuGxFlushSW rereads the surface.
    g_zuGxSw.surfaceChanged = api::k7qSurfacePtr() != c.pixels || api::k7qSurfaceGetInt(K7Q_SURFACE_WIDTH) != t.width ||
                              api::k7qSurfaceGetInt(K7Q_SURFACE_PITCH) != c.surfacePitch;
}

// ---- cursor -----------------------------------------------------------------------------------

void ZuGxReadCursorSettings() {
    g_zuGxSw.settings.drawCursor = SwInt("DrawCursor", 0);
    g_zuGxSw.settings.cursorSize = SwInt("CursorSize", 3);
}

void ZuGxDrawCursor() {
    if (!g_zuGxSw.settings.drawCursor || !g_zuGx) return;
    CZuMaterial* m = ZuGxAllocFrameMaterial();
    if (!m) return;
    m->ambient = 0x64FF0000;  // blue, alpha 100
    m->SetAlphaBlend(1);
    CZuMaterial* previous = g_zuGx->currentMaterial;
    ZuGxSetMaterial(m);
    int32_t s = g_zuGx->screenWidth * g_zuGxSw.settings.cursorSize;
    // The size is a percentage of the screen width, and e leaves a gap around the centre. At width
    // 640 and size 3, s = 1920, d = 19, e = 4 and thick = 1, so the left arm runs from x - 19 to x
    // - 4.
    int32_t d = s / 100, e = d / 4, thick = s / 1000, half = s / 2000;
    int32_t x = api::k7qPointerGetX(), y = api::k7qPointerGetY();
    auto rect = [](int32_t px, int32_t py, int32_t w, int32_t h) {
        ZuGxDrawRect(CZuSVec2{int16_t(px), int16_t(py)}, CZuSVec2{int16_t(w), int16_t(h)});
    };
    rect(x - d, y - half, d - e, thick);
    rect(x + e, y - half, d - e, thick);
    rect(x - half, y - d, thick, d - e);
    rect(x - half, y + e, thick, d - e);
    ZuGxFlush();
    if (previous) ZuGxSetMaterial(previous);
}

// ---- half resolution --------------------------------------------------------------------------

void ZuGxSetHalfResMode(int32_t mode) {
    ZuGxSwState& s = g_zuGxSw;
    if (mode == s.halfResMode) return;
    CZuGxContext& c = *g_zuGx;
    // When the software rasteriser is not in use the mode is just recorded, without touching the
    // target or the shift.
    if (!(c.modeFlags & kZuGxCapSwRaster) || !c.selSwRaster) {
        s.halfResMode = mode;
        return;
    }
    // What is recorded so far belongs to the old resolution, so it is drawn and its missing lines
    // filled before the shift changes.
    ZuGxFlush();
    if (s.halfResMode == 0 || s.halfResMode == 1) FillHalfResLines(s.halfResMode);
    s.halfResMode = mode;
    s.halfResShift = mode == 2 ? 0 : 1;
    c.heightShift = s.halfResShift;
    // Depends on halfResShift set above: the target takes its height and pitch from it, and the
    // surface information and viewport are refreshed after that.
    ZuGxSetRasterTargetFromSurface();
    ZuGxApplySurfaceInfo();
    ZuGxUpdateViewport();
}

}  // namespace zu
