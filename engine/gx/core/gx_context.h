// The graphics library's one global context: start-up and shut-down, the [GX] settings, the
// choice of hardware or software component per pipeline stage, the dispatch table every
// drawing call goes through, and the frame boundary (flush, swap, frame-rate and debug text).
#pragma once

#include <cstdint>

#include "engine/core/objects/zu_array.h"
#include "engine/gx/backend/gx_gl_lists.h"
#include "engine/gx/core/gx_ordering_table.h"
#include "engine/gx/stream/gx_transform.h"

namespace zu {

class CZuMaterial;

// Dispatch slots; every hook is called through its slot with the signature of its Part.
enum ZuGxSlot : int32_t {
    kZuGxStreamHook0 = 0,
    kZuGxLightingHookA = 5,
    kZuGxLightingHookB,
    kZuGxClearHook,
    kZuGxDrawPrimsHook,
    kZuGxFlushHook,
    kZuGxSwapHook,
    kZuGxMaterialHook,
    kZuGxSpareHook,
    kZuGxSlotCount
};
using ZuGxHook = void (*)();
// A hook of its own signature as a slot entry; the slot's caller casts it back.
template <typename F>
ZuGxHook ZuGxHookOf(F f) {
    return reinterpret_cast<ZuGxHook>(f);
}
using ZuGxClearFn = void (*)(uint32_t flags);

// Components and their candidate tables, filled by each component's installer:
// software transform {DrawPrims, 5 stream setters}, hardware transform {5 setters, DrawPrims},
// lighting {hook A, hook B}, software rasteriser {clear, DrawPrims, flush, swap, no-op, no-op},
// hardware rasteriser {clear, swap, material, no-op, GL ES 1 flush, GL ES 2 flush}.
enum ZuGxComponent : int32_t {
    kZuGxSwTransform = 0,
    kZuGxHwTransform,
    kZuGxSwLighting,
    kZuGxHwLighting,
    kZuGxSwRaster,
    kZuGxHwRaster,
    kZuGxComponentCount
};
inline constexpr int32_t kZuGxCandidateCount = 6;

// Capability bits.
inline constexpr uint8_t kZuGxCapSwTransform = 0x04, kZuGxCapSwLighting = 0x08, kZuGxCapSwRaster = 0x10,
                         kZuGxCapHwTransform = 0x20, kZuGxCapHwLighting = 0x40, kZuGxCapHwRaster = 0x80;
inline constexpr uint8_t kZuGxCapSoftware = kZuGxCapSwTransform | kZuGxCapSwLighting | kZuGxCapSwRaster,
                         kZuGxCapAll = kZuGxCapSoftware | kZuGxCapHwTransform | kZuGxCapHwLighting | kZuGxCapHwRaster;

// Mode bits (modeFlags) beside the capability bits in its low byte; the lighting, fog,
// transform and palette bits are in gx_transform.h and gx_sw_pipeline.h.
inline constexpr uint32_t kZuGxModeShareClut256 = 0x1, kZuGxModeShareClut16 = 0x2;  // reuse equal palettes
inline constexpr uint32_t kZuGxModeHwRaster = 0x400;  // the GL back end draws
inline constexpr uint32_t kZuGxModeEnvMap = 0x20000;  // the current material maps the environment
inline constexpr uint32_t kZuGxModeTrilinear = 0x40000;
// What a material change copies into the context.
inline constexpr uint32_t kZuGxModeMaterialColours = 0x80000, kZuGxModeMaterialZOffset = 0x100000,
                          kZuGxModeMaterialUVOffset = 0x200000;
inline constexpr uint32_t kZuGxModeMaterialBits =
    kZuGxModeMaterialColours | kZuGxModeMaterialZOffset | kZuGxModeMaterialUVOffset;
inline constexpr uint32_t kZuGxModeShowFrameRate = 0x1000000;  // DisplayFramerate
inline constexpr uint32_t kZuGxModePriorityFIFO = 0x2000000;   // DrawPriorityFIFO: equal depths draw in order
// The stages chosen at start-up, which a state reset keeps.
inline constexpr uint32_t kZuGxModeStageBits =
    kZuGxCapAll | kZuGxModeHwTransform | kZuGxModeHwLighting | kZuGxModeHwRaster;

// Second flag word (flags2); the transform's bits are in gx_transform.h.
inline constexpr uint32_t kZuGxFlag2StateReset = 0x80;
inline constexpr uint32_t kZuGxFlag2KeepAnimating = 0x100;   // NumAnimatingMaterials reserved the list
inline constexpr uint32_t kZuGxFlag2SurfaceFlipped = 0x200;  // drawing into a surface: rows flip, faces swap
inline constexpr uint32_t kZuGxFlag2SurfacesRefused = 0x400;  // DisableSurfaces
inline constexpr uint32_t kZuGxFlag2SurfaceMade = 0x1000;
inline constexpr uint32_t kZuGxFlag2LegacyMaterials = 0x4000;  // LegacyMaterialDefaults
inline constexpr uint32_t kZuGxFlag2FlatShading = 0x8000000;   // GL2FlatShading

// GL quirk bits.
enum ZuGxQuirk : uint32_t {
    kZuGxAllowCTISurfaces = 0x1,
    kZuGxAllowEGLSurfaces = 0x2,
    kZuGxAllowFBOSurfaces = 0x4,
    kZuGxNoMakeCurrentAfterSwap = 0x8,
    kZuGxFlushTexturesOnResume = 0x10,
    kZuGxRGBAUpload = 0x20,
    kZuGxGlesDepthBuffFixedPoint = 0x40,
    kZuGxPower2Surfaces = 0x80,
    kZuGxRGB888Surfaces = 0x100,
    kZuGxCompileShaders = 0x200,
    kZuGxAlphaBlendInFF = 0x400,
    kZuGxTBDR = 0x1000,
    kZuGxPersistentDepth = 0x2000,
    kZuGxFaceSwapQuirk = 0x4000,
};

struct ZuGxFlushCallback {
    int32_t key;
    void (*callback)();
};

struct ZuGxPrintEntry {
    int32_t x, y;
    const char* text;
    uint8_t wrap;
};

struct CZuGxContext {
    uint32_t modeFlags;
    uint32_t flags2;
    int32_t backEndKind;
    uint8_t capability;
    uint8_t selSwRaster, selSwTransform, selSwLighting;
    uint32_t quirks;
    bool osIdIs3;

    // Display.
    int32_t surfaceWidth, surfaceHeight, surfacePitch, pixelType;
    void* pixels;
    int32_t screenWidth, screenHeight;
    int32_t rotation, requestedRotation, deferredRotation;
    int32_t heightShift;
    int32_t invWidth32, invHeight32, width4, height4;
    int16_t clip[4];
    bool displayChanged;
    int32_t changeEvent[5];

    // Colours.
    uint8_t clearColour[4];
    uint32_t emissive, ambient, diffuse;
    int16_t zOffsetBase, zOffset;
    int16_t brightness;
    int32_t farZ;

    // Materials (gx_material.cpp).
    CZuMaterial* defaultMaterial;
    CZuMaterial* secondMaterial;
    CZuMaterial* currentMaterial;
    CZuMaterial* lockedMaterial;
    CZuArray<CZuMaterial*>* animating;
    int16_t uvOffset[2][2];
    uint32_t textureCount;  // successive NoTextureUpload colours

    // The software back end's record buffer and ordering tables.
    ZuGxOrderingTables ot;

    // Per-frame data buffer.
    uint8_t* frameData;
    uint32_t frameDataSize;
    uint32_t frameCursor;

    // Settings.
    int32_t numSlotsFront, numSlotsBack;
    uint32_t depthCompare;
    int32_t screenOrientAutoHandled;
    int32_t useRgbLighting, colourReduction, colourReductionDump;
    int32_t noTextureUpload, uploadStreams, keepStreamData;
    int32_t vertCacheSize;
    int32_t numAnimatingMaterials;
    uint16_t* sequentialIndices;
    int32_t sequentialCount;

    // Counters.
    uint16_t flushCount;
    uint32_t frameCount;
    int64_t lastSampleMs;
    uint32_t meanFrameTime;
    int32_t primitiveCount;
    // Saved and cleared by a UI render pass in 3D mode, restored by its flush.
    int32_t uiBatchSetting;

    ZuGxFlushCallback flushCallbacks[20];
    bool printPending;
    bool frameDrawn;  // a clear or a record is waiting for the flush

    // Debug text.
    char* printChars;
    int32_t printNumChars, printUsed;
    ZuGxPrintEntry* printEntries;
    int32_t printNumStrings, printCount;
    bool printDrawing;

    int32_t bucket;
    bool glStarted;
    // Set by context shadowing: drawn while a lost context is rebuilt (progress in 4096ths),
    // and called when a suspend has saved what it needs.
    void (*progressHook)(int32_t progress);
    void (*suspendHook)();

    // Geometry (engine/gx/stream).
    ZuGxStreamState streams;
    ZuGxTransformState xf;

    // The GL back end's draw lists.
    ZuGxGLLists gl;
};

extern CZuGxContext* g_zuGx;
inline ZuGxStreamState& ZuGxStreams() { return g_zuGx->streams; }
// The context's mode bits; none before start-up.
inline uint32_t ZuGxModeFlags() { return g_zuGx ? g_zuGx->modeFlags : 0; }
// The GL back end draws through GL ES 1.x's fixed function (kind 2).
inline bool ZuGxGLFixedFunction() { return g_zuGx->backEndKind == 2; }
extern ZuGxHook g_zuGxDispatch[kZuGxSlotCount];
extern ZuGxHook g_zuGxCandidates[kZuGxComponentCount][kZuGxCandidateCount];

// False, with the library down again, when no context can be made or no rasteriser exists.
bool ZuGxInit();
void ZuGxTerminate();
int32_t ZuGxInitCount();

// Components that exist in this build; ZuGxInit installs the provided ones that the
// capability mask permits. A null table withdraws one.
void ZuGxProvideComponent(ZuGxComponent kind, const ZuGxHook* entries);

// Capability detection, in pieces that need no device.
struct ZuGxMasks {
    uint8_t permitted = 0, preferred = 0;
};
void ZuGxParseOption(const char* text, const char* fallback, uint8_t swBit, uint8_t hwBit, ZuGxMasks* masks);
// Renderer tests; false when the device's hardware is refused.
bool ZuGxRendererQuirks(const char* vendor, const char* renderer, int32_t osId, bool allowPixelFlinger,
                        uint32_t* quirks, uint8_t* preferred);
struct ZuGxStages {
    uint8_t effective = 0;
    uint8_t swRaster = 1, swTransform = 1, swLighting = 1;
};
ZuGxStages ZuGxChooseStages(uint8_t capability, ZuGxMasks masks);

void ZuGxSetColClear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
inline constexpr uint32_t kZuGxClearColour = 0x1, kZuGxClearDepth = 0x2, kZuGxClearAll = 0x3;
void ZuGxClear(uint32_t flags);
void ZuGxFlush();
void ZuGxSwapBuffers();
void ZuGxResetFrame();
void ZuGxResetState();

// Takes bytes from the per-frame buffer; null when it has no room.
void* ZuGxFrameAlloc(uint32_t bytes);

void ZuGxAddFlushCallback(void (*callback)());
void ZuGxRemoveFlushCallback(void (*callback)());
void ZuGxRunFlushCallbacks(int32_t key);

void ZuGxPrintString(int32_t x, int32_t y, const char* text, bool wrap);
void ZuGxPrintDraw();
// The frame-rate text for a mean frame time in 1/4096 ms.
void ZuGxFrameRateText(uint32_t meanFrameTime, char* out, uint32_t size);

void ZuGxSetBrightness(int16_t level);
// The brightness level that DispBright selects.
int16_t ZuGxBrightnessFromSetting(int32_t value);

void ZuGxReadSurfaceInfo();
void ZuGxApplySurfaceInfo();
void ZuGxSetScreenRotation(int32_t r);
void ZuGxRequestScreenRotation(int32_t r);
void ZuGxCheckDisplayChange();
int32_t ZuGxInverseRotation(int32_t r);
void ZuGxRotateRect(int16_t* rect, int32_t r, int32_t w, int32_t h);
uint32_t ZuGxScaleColour(uint32_t colour, int32_t factor);

}  // namespace zu
