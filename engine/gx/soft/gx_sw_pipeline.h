// The software back end's frame machinery: its [GX] settings, start and shut-down, the raster
// target taken from the launcher's surface, the ordering-table walk that hands records to the
// rasteriser, the deferred clear, flush and swap, the 16-bit lighting tables with their
// brightness ramps, and the half-resolution mode.
#pragma once

#include <cstdint>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/soft/sw_contract.h"

namespace zu {

inline constexpr uint32_t kZuGxModeSaturation = 0x10000, kZuGxModeTint = 0x400000;
inline constexpr int32_t kZuGxLightingEntries = 33792;

struct ZuGxSwSettings {
    int32_t polyBufferSize = 0x8000, polyOTSize = 4096;
    int32_t zDepthOfsSafety = 0, polyOTSizeSafety = 0, otBucketShift = -1;
    int32_t numSpansBuffered = 160, pixelsDrawnBeforeYield = 5120;
    bool force4BitGouraudDither = false;
    int32_t drawCursor = 0, cursorSize = 3;
};

struct ZuGxSwPendingTarget {
    bool pending = false;
    int32_t width = 0, height = 0, pitch = 0, pixelType = 0;
    void* pixels = nullptr;
};

struct ZuGxSwState {
    ZuGxSwSettings settings;
    bool started = false;  // the first start's allocations are done
    int32_t* reciprocals = nullptr;
    uint16_t* lighting = nullptr;
    int32_t ramp = 10;
    bool clearPending = false;
    uint8_t pendingColour[4] = {};
    uint16_t clearFlush = 0;
    int32_t clears = 0;
    bool surfaceChanged = false;
    bool envBuilt = false;
    int32_t envWidth = 0, envHeight = 0, envPitch = 0;
    int32_t halfResMode = 2, halfResShift = 0;
    bool recordsFull = false, recordsFullReported = false;
    ZuGxSwPendingTarget pendingTarget;
};
extern ZuGxSwState g_zuGxSw;

// Dispatch entries.
void ZuGxClearSW(uint32_t flags);
void ZuGxFlushSW();
void ZuGxSwapSW();
// The candidate table {clear, DrawPrims, flush, swap, no-op, no-op}.
const ZuGxHook* ZuGxSwRasterComponent();

void ZuGxInitSWSettings();
// False when the rasteriser's buffers could not be had.
bool ZuGxInitSWRaster();
bool ZuGxRestartSWRaster();
void ZuGxTerminateSW();
void ZuGxInstallSpanTable();

void ZuGxSetRasterTarget(int32_t width, int32_t height, int32_t pitch, int32_t pixelType, void* pixels);
void ZuGxSetRasterTargetFromSurface();
// Width, height, pitch, pixels and the pixel-type field (bytes per pixel << 4).
void ZuGxGetRasterTarget(int32_t* width, int32_t* height, int32_t* pitch, void** pixels, int32_t* pixelType);
void ZuGxSetRasterClip(uint32_t packedXY, int32_t width, int32_t height);
void ZuGxClearRaster(const uint8_t* colour, bool immediate);
void ZuGxSetPaletteBrightness(int32_t level);
void ZuGxBuildLightingTables();
const uint8_t* ZuGxBrightnessRamp(int32_t level);
void ZuGxBuildEnvTable();
void ZuGxFreeEnvTable();
void ZuGxSetHalfResMode(int32_t mode);
void ZuGxReadCursorSettings();
// A cross-hair at the pointer when [GX] DrawCursor is set.
void ZuGxDrawCursor();
void ZuGxYieldSW();

// Ordering-table operations over bucket runs.
void ZuGxMakeOTFifo(ZuGxOTBucket* buckets, int32_t count);
void ZuGxDrawOT(ZuGxOTBucket* buckets, bool forward, int32_t count);
void ZuGxDrawOTForward(ZuGxOTBucket* buckets, bool forward);
bool ZuGxInsertSlotClips(ZuGxSlotRecord* slots, int32_t count);
void ZuGxInsertViewportClip();
void ZuGxResetOT();
void ZuGxDrawAllOrClear();

// A record of `words` words from the frame's record buffer; null once it is full, which ends
// recording for the rest of the frame.
ZuSwWord* ZuGxAllocRecord(int32_t words);
inline void ZuGxInsertRecord(ZuGxOTBucket* bucket, ZuSwWord* record) {
    record[0] = *bucket;
    *bucket = reinterpret_cast<ZuSwWord>(record);
}
// Inserts a clip command for x, y, width, height at the head of a bucket.
bool ZuGxInsertClipCommand(ZuGxOTBucket* bucket, int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace zu
