// Start-up, settings, capability detection and stage choice of the graphics library.
#include "engine/gx/core/gx_context.h"

#include <cstdlib>
#include <cstring>

#include "api/k7q_surface.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/geom/geom.h"
#include "engine/core/image/image.h"
#include "engine/core/memory/mem_bucket.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"
#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/core/gx_build_data.h"
#include "engine/gx/backend/gx_gl_technique.h"
#include "engine/gx/core/gx_compression.h"
#include "engine/gx/core/gx_cube_map.h"
#include "engine/gx/core/gx_image_bucket.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_print.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_state.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/soft/gx_sw_pipeline.h"

namespace zu {

// Starts and stops the graphics library by a use count and fills the dispatch table of hooks.
// ZuGxInit makes the single context, reads the "GX" settings and lets DetectCapabilities reduce
// what the device offers to what the settings permit. Install then copies the entries of each
// usable component into its row of candidates, and SelectBackEnds copies the chosen candidates
// into the dispatch table. The raster stage has to be chosen first, because the transform and
// lighting choices test its mode bit. ZuGxTerminate undoes all this when the last user leaves.
CZuGxContext* g_zuGx = nullptr;
ZuGxHook g_zuGxDispatch[kZuGxSlotCount];
ZuGxHook g_zuGxCandidates[kZuGxComponentCount][kZuGxCandidateCount];

namespace {

int32_t g_initCount = 0;
// Guards the one-time part of SelectBackEnds; termination resets it so that the next start decides
// again.
bool g_backEndStarted = false;
bool g_glBackEnd = false;  // ZuGxGLInit ran; its terminate stops the GL layer
// Replacement entry tables by component; null means the built-in one. They outlive termination and
// so apply to later starts too.
const ZuGxHook* g_provided[kZuGxComponentCount];

// Capability bit of each component, in component order.
constexpr uint8_t kComponentBit[kZuGxComponentCount] = {kZuGxCapSwTransform, kZuGxCapHwTransform,
                                                       kZuGxCapSwLighting,  kZuGxCapHwLighting,
                                                       kZuGxCapSwRaster,    kZuGxCapHwRaster};

struct QuirkName {
    const char* name;
    uint32_t bit;
};
// Settings that force a quirk bit on or off, whatever detection found.
constexpr QuirkName kQuirkNames[] = {
    {"AllowCTISurfaces", kZuGxAllowCTISurfaces},         {"AllowEGLSurfaces", kZuGxAllowEGLSurfaces},
    {"AllowFBOSurfaces", kZuGxAllowFBOSurfaces},         {"NoMakeCurrentAfterSwap", kZuGxNoMakeCurrentAfterSwap},
    {"FlushTexturesOnResume", kZuGxFlushTexturesOnResume}, {"RGBAUpload", kZuGxRGBAUpload},
    {"GlesDepthBuffFixedPoint", kZuGxGlesDepthBuffFixedPoint}, {"Power2Surfaces", kZuGxPower2Surfaces},
    {"RGB888Surfaces", kZuGxRGB888Surfaces},             {"CompileShaders", kZuGxCompileShaders},
    {"AlphaBlendInFF", kZuGxAlphaBlendInFF},             {"TBDR", kZuGxTBDR},
    {"PersistentDepth", kZuGxPersistentDepth},
};

// The result is the fallback unless the read stores a value.
int32_t GxInt(const char* key, int32_t fallback) {
    int32_t value = fallback;
    api::k7qConfigGetInt("GX", key, &value);
    return value;
}

// Tells a setting given as 0 from one that is absent, which GxInt cannot do.
bool GxHas(const char* key, int32_t* value) { return api::k7qConfigGetInt("GX", key, value) == 0; }

void GxString(const char* key, char* out32) {
    char buffer[1024] = {};
    api::k7qConfigGetString("GX", key, buffer);
    // At most 31 characters, the rest of the 32 zero.
    std::memset(out32, 0, 32);
    // Copying at most 31 characters leaves the last zero in place as the terminator. The
    // destination must have room for 32.
    std::memcpy(out32, buffer, strnlen(buffer, 31));
}

// Null text matches nothing, so a GL string query that fails can be passed straight in.
bool Contains(const char* text, const char* part) { return text && std::strstr(text, part) != nullptr; }

void CopyCandidates(ZuGxComponent kind, int32_t from, int32_t count, int32_t slot) {
    for (int32_t i = 0; i < count; ++i) g_zuGxDispatch[slot + i] = g_zuGxCandidates[kind][from + i];
}

void SelectRaster(bool hardware) {
    CZuGxContext& c = *g_zuGx;
    // Software rasterising forces the other two stages into software as well, so this branch fills
    // the stream and lighting hooks itself and clears all three hardware mode bits.
    if (!hardware) {
        c.modeFlags &= ~(kZuGxModeHwTransform | kZuGxModeHwLighting | kZuGxModeHwRaster);
        // clear, DrawPrims, flush, swap, material no-op, spare no-op
        g_zuGxDispatch[kZuGxClearHook] = g_zuGxCandidates[kZuGxSwRaster][0];
        g_zuGxDispatch[kZuGxDrawPrimsHook] = g_zuGxCandidates[kZuGxSwRaster][1];
        g_zuGxDispatch[kZuGxFlushHook] = g_zuGxCandidates[kZuGxSwRaster][2];
        g_zuGxDispatch[kZuGxSwapHook] = g_zuGxCandidates[kZuGxSwRaster][3];
        g_zuGxDispatch[kZuGxMaterialHook] = g_zuGxCandidates[kZuGxSwRaster][4];
        g_zuGxDispatch[kZuGxSpareHook] = g_zuGxCandidates[kZuGxSwRaster][5];
        for (int32_t i = 0; i < 5; ++i) g_zuGxDispatch[kZuGxStreamHook0 + i] = g_zuGxCandidates[kZuGxSwTransform][1 + i];
        g_zuGxDispatch[kZuGxLightingHookA] = g_zuGxCandidates[kZuGxSwLighting][0];
        g_zuGxDispatch[kZuGxLightingHookB] = g_zuGxCandidates[kZuGxSwLighting][1];
        return;
    }
    // The frame is reset only on entering hardware mode, not when it is selected again.
    if (!(c.modeFlags & kZuGxModeHwRaster)) ZuGxResetFrame();
    c.modeFlags |= kZuGxModeHwRaster;
    // The low byte is the minor version: 0x101 masks to 0x100 and gives kind 2, while 0x200 gives
    // kind 3.
    c.backEndKind = (ZuGLVersion() & 0xFFFFFF00) == 0x100 ? 2 : 3;
    // DrawPrims is missing here because it depends on who transforms the vertices; SelectTransform
    // sets it next.
    g_zuGxDispatch[kZuGxClearHook] = g_zuGxCandidates[kZuGxHwRaster][0];
    g_zuGxDispatch[kZuGxSwapHook] = g_zuGxCandidates[kZuGxHwRaster][1];
    g_zuGxDispatch[kZuGxMaterialHook] = g_zuGxCandidates[kZuGxHwRaster][2];
    g_zuGxDispatch[kZuGxSpareHook] = g_zuGxCandidates[kZuGxHwRaster][3];
    // The hardware component carries two flush entries, 4 for kind 2 and 5 for kind 3.
    g_zuGxDispatch[kZuGxFlushHook] = g_zuGxCandidates[kZuGxHwRaster][c.backEndKind == 2 ? 4 : 5];
}

void SelectTransform(bool hardware) {
    CZuGxContext& c = *g_zuGx;
    // Hardware transform needs the hardware rasteriser; without it the request falls through to
    // software.
    if (hardware && (c.modeFlags & kZuGxModeHwRaster)) {
        // Flushes before the mode bit and hooks change, so that pending work goes out under the
        // mode it was queued in.
        if (!(c.modeFlags & kZuGxModeHwTransform)) ZuGxFlush();
        c.modeFlags |= kZuGxModeHwTransform;
        ZuGxReloadView();
        CopyCandidates(kZuGxHwTransform, 0, 5, kZuGxStreamHook0);
        g_zuGxDispatch[kZuGxDrawPrimsHook] = g_zuGxCandidates[kZuGxHwTransform][5];
        return;
    }
    if (c.modeFlags & kZuGxModeHwTransform) ZuGxFlush();
    c.modeFlags &= ~kZuGxModeHwTransform;
    // This tests the capability bit, not the mode bit just cleared: the view is reloaded wherever
    // a hardware transform component is installed.
    if (c.modeFlags & kZuGxCapHwTransform) ZuGxReloadView();
    CopyCandidates(kZuGxSwTransform, 1, 5, kZuGxStreamHook0);
    // Entry 0 is the DrawPrims that pairs software transform with the hardware rasteriser. Under
    // software rasterising the one set by SelectRaster stays.
    if (c.modeFlags & kZuGxModeHwRaster) g_zuGxDispatch[kZuGxDrawPrimsHook] = g_zuGxCandidates[kZuGxSwTransform][0];
}

void SelectLighting(bool hardware) {
    CZuGxContext& c = *g_zuGx;
    if (hardware && (c.modeFlags & kZuGxModeHwRaster)) {
        if (!(c.modeFlags & kZuGxModeHwLighting)) ZuGxFlush();
        c.modeFlags |= kZuGxModeHwLighting;
        CopyCandidates(kZuGxHwLighting, 0, 2, kZuGxLightingHookA);
        // GL_LIGHTING is state of the fixed-function pipeline, so it is touched for kind 2 only.
        if (c.backEndKind == 2) ZuGLEnable(GL_LIGHTING);
        return;
    }
    c.modeFlags &= ~kZuGxModeHwLighting;
    if (c.backEndKind == 2 && (c.modeFlags & kZuGxModeHwRaster)) ZuGLDisable(GL_LIGHTING);
    CopyCandidates(kZuGxSwLighting, 0, 2, kZuGxLightingHookA);
}

void Install(ZuGxComponent kind, int32_t variant = -1) {
    // A provided table wins over the built-in one. Either must hold kZuGxCandidateCount entries,
    // as the loop below copies that many.
    const ZuGxHook* entries = g_provided[kind]              ? g_provided[kind]
                              : kind == kZuGxHwRaster ? ZuGxGLComponent()
                              : kind == kZuGxSwRaster ? ZuGxSwRasterComponent()
                                                      : ZuGxGeometryComponent(kind);
    if (!entries || !(g_zuGx->capability & kComponentBit[kind])) return;
    for (int32_t i = 0; i < kZuGxCandidateCount; ++i) g_zuGxCandidates[kind][i] = entries[i];
    (void)variant;
    // Records that the candidates exist. Available and the Select functions read these bits, so a
    // component skipped above counts as absent even if the device could run it.
    g_zuGx->modeFlags |= kComponentBit[kind];
}

// Forces a stage to the kind whose candidate exists.
uint8_t Available(uint8_t sel, uint32_t swBit, uint32_t hwBit) {
    // A selection is 1 for software and 0 for hardware. With 1 asked for and just the hardware bit
    // set the result is 0; when both or neither exist the choice stands.
    uint32_t mode = g_zuGx->modeFlags;
    if (sel && !(mode & swBit) && (mode & hwBit)) return 0;
    if (!sel && !(mode & hwBit) && (mode & swBit)) return 1;
    return sel;
}

// False when neither rasteriser exists; the caller then stops the library.
bool SelectBackEnds() {
    CZuGxContext& c = *g_zuGx;
    if (!g_backEndStarted) {
        g_backEndStarted = true;
        if (!(c.modeFlags & kZuGxCapHwRaster)) {
            // Detection may have started GL although no hardware rasteriser was installed, so the
            // layer is stopped again here.
            if (c.glStarted) {
                ZuGLTerminate();
                c.glStarted = false;
            }
            if (!(c.modeFlags & kZuGxCapSwRaster)) {
                k7qDebugErrorPrintf("This build does not support SW rendering, and the device does not have HW support.");
                if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
                return false;
            }
        } else {
            ZuGxGLInit();
            g_glBackEnd = true;
        }
    }
    c.selSwRaster = Available(c.selSwRaster, kZuGxCapSwRaster, kZuGxCapHwRaster);
    c.selSwTransform = Available(c.selSwTransform, kZuGxCapSwTransform, kZuGxCapHwTransform);
    c.selSwLighting = Available(c.selSwLighting, kZuGxCapSwLighting, kZuGxCapHwLighting);
    // Raster goes first, since the other two test the hardware raster bit it sets or clears.
    SelectRaster(!c.selSwRaster);
    SelectTransform(!c.selSwRaster && !c.selSwTransform);
    SelectLighting(!c.selSwRaster && !c.selSwLighting);
    c.clip[0] = c.clip[1] = 0;
    c.clip[2] = static_cast<int16_t>(c.screenWidth);
    c.clip[3] = static_cast<int16_t>(c.screenHeight);
    ZuGxSetColClear(c.clearColour[0], c.clearColour[1], c.clearColour[2], c.clearColour[3]);
    ZuGxReadCursorSettings();
    return true;
}

void DetectCapabilities() {
    CZuGxContext& c = *g_zuGx;
    ZuGxMasks masks;
    // Size fixed by GxString, which always writes 32 bytes.
    char text[32];
    GxString("Rasterisation", text);
    // An absent or empty setting means hardware for rasterising but software for transform and
    // lighting.
    ZuGxParseOption(text, "HW", kZuGxCapSwRaster, kZuGxCapHwRaster, &masks);
    GxString("Transform", text);
    ZuGxParseOption(text, "SW", kZuGxCapSwTransform, kZuGxCapHwTransform, &masks);
    GxString("Lighting", text);
    ZuGxParseOption(text, "SW", kZuGxCapSwLighting, kZuGxCapHwLighting, &masks);

    int32_t version = api::k7qGLGetInt(K7Q_GL_ES_VERSION);
    // The software stages are the baseline and remain the result when the GL version is below
    // 0x100 or its layer does not start.
    c.capability = kZuGxCapSoftware;
    if (version >= 0x100 && ZuGLInit()) {
        c.glStarted = true;
        const char* vendor = reinterpret_cast<const char*>(ZuGLGetString(GL_VENDOR));
        const char* renderer = reinterpret_cast<const char*>(ZuGLGetString(GL_RENDERER));
        // Every quirk bit but TBDR starts set; the tests below mostly take bits away.
        c.quirks = ~static_cast<uint32_t>(kZuGxTBDR);
        // Stays 0 when there is no display or config, which then counts as having no pbuffer
        // surfaces.
        EGLint pbuffer = 0;
        if (ZuGLGetEGLDisplay() != EGL_NO_DISPLAY && gl::Layer().config)
            ZU_DRIVER(eglGetConfigAttrib)(ZuGLGetEGLDisplay(), gl::Layer().config, EGL_MAX_PBUFFER_WIDTH, &pbuffer);
        if (pbuffer == 0) c.quirks &= ~kZuGxAllowEGLSurfaces;
        if (GxInt("DisableFBOSurface", 0)) c.quirks &= ~kZuGxAllowFBOSurfaces;
        if (GxInt("DisableCTISurface", 0)) c.quirks &= ~kZuGxAllowCTISurfaces;
        if (GxInt("DisableEGLSurface", 0)) c.quirks &= ~kZuGxAllowEGLSurfaces;
        bool allowed = ZuGxRendererQuirks(vendor, renderer, api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID),
                                          GxInt("AllowAndroidPixelFlinger", 0) != 0, &c.quirks, &masks.preferred);
        if (version >= 0x200) {
            c.quirks &= ~(kZuGxAllowCTISurfaces | kZuGxPower2Surfaces);
            // Starts as true, so a query that writes nothing leaves shader compiling enabled.
            GLboolean compiler = GL_TRUE;
            ZuGLGetBooleanv(GL_SHADER_COMPILER, &compiler);
            if (!compiler) c.quirks &= ~kZuGxCompileShaders;
        }
        // Runs after all detection so that an explicit setting has the last word in either
        // direction.
        for (const QuirkName& q : kQuirkNames) {
            int32_t value = 0;
            if (GxHas(q.name, &value)) c.quirks = value ? c.quirks | q.bit : c.quirks & ~q.bit;
        }
        c.capability = allowed ? kZuGxCapAll : kZuGxCapSoftware;
    }
    ZuGxStages stages = ZuGxChooseStages(c.capability, masks);
    c.capability = stages.effective;
    c.selSwRaster = stages.swRaster;
    c.selSwTransform = stages.swTransform;
    c.selSwLighting = stages.swLighting;
    // GL was needed only for the queries above if rasterising ends up in software.
    if (stages.swRaster && c.glStarted) {
        ZuGLTerminate();
        c.glStarted = false;
    }
}

int32_t SurfaceChanged(void* system, void*) {
    // The callback only stores the event and raises a flag; it does no resizing itself. The event
    // passed must be at least as large as changeEvent.
    if (g_zuGx) {
        std::memcpy(g_zuGx->changeEvent, system, sizeof(g_zuGx->changeEvent));
        g_zuGx->displayChanged = true;
    }
    return 0;
}

}  // namespace

// Turns one stage setting into bits. They are added to the masks, so the calls for the three
// stages can share one pair. Null or empty text takes the fallback, and case does not matter: "hw"
// permits and prefers the hardware bit.
void ZuGxParseOption(const char* text, const char* fallback, uint8_t swBit, uint8_t hwBit, ZuGxMasks* masks) {
    char upper[32] = {};
    const char* source = text && *text ? text : fallback;
    for (int32_t i = 0; i < 31 && source[i]; ++i)
        upper[i] = static_cast<char>(source[i] >= 'a' && source[i] <= 'z' ? source[i] - 32 : source[i]);
    if (Contains(upper, "SW") && !Contains(upper, "OR")) masks->permitted |= swBit;
    if (Contains(upper, "HW")) masks->permitted |= hwBit;
    // Preference looks at the first two characters only, so anything not starting with HW prefers
    // software.
    masks->preferred |= std::strncmp(upper, "HW", 2) == 0 ? hwBit : swBit;
}

// Adjusts quirks and preferences from the GL strings; false refuses the renderer, and the caller
// then keeps to software. The first matching name decides, so the vendor is consulted only when no
// renderer name matched. Unknown or null strings are accepted with the quirks unchanged.
bool ZuGxRendererQuirks(const char* vendor, const char* renderer, int32_t osId, bool allowPixelFlinger,
                        uint32_t* quirks, uint8_t* preferred) {
    if (Contains(renderer, "PowerVR")) {
        *quirks |= kZuGxTBDR;
        // Adds to the preference without taking the software bit away; ZuGxChooseStages tests the
        // hardware bit first, so hardware wins if it is permitted.
        if (Contains(renderer, "VGP")) *preferred |= kZuGxCapHwTransform;
    } else if (Contains(renderer, "GoForce") || Contains(renderer, "Imageon")) {
    } else if (Contains(renderer, "Mali")) {
        *quirks = (*quirks | kZuGxTBDR) & ~kZuGxRGB888Surfaces;
    } else if (Contains(renderer, "Hybrid") || Contains(renderer, "Nokia") || Contains(renderer, "MSM6500")) {
        return false;
    } else if (Contains(renderer, "MSM7")) {
        *quirks &= osId == 2 ? ~kZuGxNoMakeCurrentAfterSwap : ~kZuGxAllowEGLSurfaces;
    } else if (Contains(renderer, "Z430")) {
    } else if (Contains(renderer, "Android PixelFlinger")) {
        // PixelFlinger is Android's own software GL, hence accepted only when the setting asks for
        // it.
        return allowPixelFlinger;
    } else if (Contains(renderer, "ANGLE")) {
        if (Contains(renderer, "DX11")) *quirks &= ~kZuGxFaceSwapQuirk;
    } else if (Contains(vendor, "Nokia")) {
        return false;
    }
    return true;
}

// Combines what the device can do with what the settings permit and prefer. With hardware raster
// and both transforms available but only raster preferred in hardware, swRaster is 0 and
// swTransform is 1.
ZuGxStages ZuGxChooseStages(uint8_t capability, ZuGxMasks masks) {
    ZuGxStages s;
    s.effective = capability & masks.permitted;
    uint8_t preferred = masks.preferred & s.effective;
    // Without a hardware rasteriser the result is the whole software set, even if the settings
    // permitted less, so that there is always a stage to name.
    if (!(s.effective & kZuGxCapHwRaster)) s.effective = kZuGxCapSoftware;
    uint8_t raster = s.effective & (kZuGxCapSwRaster | kZuGxCapHwRaster);
    if (raster == kZuGxCapSwRaster) return s;
    if (raster == kZuGxCapHwRaster || (preferred & kZuGxCapHwRaster)) {
        s.swRaster = 0;
        const uint8_t transform = s.effective & (kZuGxCapSwTransform | kZuGxCapHwTransform);
        const uint8_t lighting = s.effective & (kZuGxCapSwLighting | kZuGxCapHwLighting);
        // Hardware is taken when it is the only kind left or the preferred one; otherwise
        // software.
        s.swTransform = (transform == kZuGxCapHwTransform || (preferred & kZuGxCapHwTransform)) ? 0 : 1;
        s.swLighting = (lighting == kZuGxCapHwLighting || (preferred & kZuGxCapHwLighting)) ? 0 : 1;
    }
    return s;
}

// Keeps the pointer, not a copy, and Install reads it during ZuGxInit. So call this before the
// start and keep the table alive until then; null brings back the built-in component.
void ZuGxProvideComponent(ZuGxComponent kind, const ZuGxHook* entries) { g_provided[kind] = entries; }

int32_t ZuGxInitCount() { return g_initCount; }

int16_t ZuGxBrightnessFromSetting(int32_t value) {
    static constexpr int16_t kTable[16] = {15, 14, 13, 12, 11, 10, 10, 10, 9, 7, 5, 4, 3, 2, 1, 0};
    // Settings outside 0 to 15 are clamped. The scale runs backwards and is flat in the middle: 0
    // gives 15, 5 to 7 all give 10, and 15 gives 0.
    return kTable[value < 0 ? 0 : value > 15 ? 15 : value];
}

void ZuGxSetBrightness(int16_t level) {
    if (g_zuGx) g_zuGx->brightness = level;
}

bool ZuGxInit() {
    // Later calls only raise the count, and each one needs its own ZuGxTerminate.
    if (g_initCount++ > 0) return true;
    ZuUtilInit();
    // Lengths and normalisation read the geometry tables.
    ZuGeomInit();
    ZuClassFactoryAddType<CZuMaterial>("CZuMaterial");
    ZuClassFactoryAddType<CZuTexture>("CZuTexture");
    // Zeroed memory matters: code below and in termination takes null pointers and clear flags as
    // "not made yet".
    CZuGxContext* c = static_cast<CZuGxContext*>(zu::calloc(1, sizeof(CZuGxContext)));
    if (!c) {
        k7qDebugErrorPrintf("Out of memory for the graphics context");
        // Undoes the steps above in reverse order and drops the count, so that a later call can
        // try again.
        g_initCount = 0;
        ZuClassFactoryRemove(ZuStringHash("CZuTexture"));
        ZuClassFactoryRemove(ZuStringHash("CZuMaterial"));
        ZuGeomTerminate();
        ZuUtilTerminate();
        return false;
    }
    g_zuGx = c;
    // Remembered because termination may run with another bucket current; it switches back to this
    // one before freeing.
    c->bucket = ZuMemBucketGetCurrent();
    c->modeFlags = kZuGxModeMaterialBits;
    c->ambient = 0xff808080;
    c->lastSampleMs = api::k7qTimerGetMs();
    c->meanFrameTime = 4096000;
    c->farZ = -1;
    c->uiBatchSetting = 3;
    if (GxInt("LegacyMaterialDefaults", 0)) c->flags2 |= kZuGxFlag2LegacyMaterials;
    ZuGxCreateMaterials();
    ZuGxCreateImageBucket();

    c->sequentialCount = GxInt("UnIndexedStreamMax", 2048);
    // Builds the indices 0, 1, 2 and so on for streams drawn without their own. If the allocation
    // fails the count becomes 0, which also skips the fill.
    if (c->sequentialCount > 0) {
        c->sequentialIndices = static_cast<uint16_t*>(zu::malloc(sizeof(uint16_t) * c->sequentialCount));
        if (!c->sequentialIndices) c->sequentialCount = 0;
        for (int32_t i = 0; i < c->sequentialCount; ++i) c->sequentialIndices[i] = static_cast<uint16_t>(i);
    }

    c->numSlotsFront = GxInt("NumSlotsFront", 32);
    c->numSlotsBack = GxInt("NumSlotsBack", 4);
    c->screenOrientAutoHandled = GxInt("ScreenOrientAutoHandled", 1);
    c->printNumChars = GxInt("PrintStringNumChars", 2048);
    c->printNumStrings = GxInt("PrintStringNumStrings", 128);
    if (c->printNumChars > 0) c->printChars = static_cast<char*>(zu::calloc(c->printNumChars, 1));
    // A count of zero or less, or a failed allocation, leaves the pointer null; the count is then
    // zeroed so that the two agree.
    if (!c->printChars) c->printNumChars = 0;
    if (c->printNumStrings > 0)
        c->printEntries = static_cast<ZuGxPrintEntry*>(zu::calloc(c->printNumStrings, sizeof(ZuGxPrintEntry)));
    if (!c->printEntries) c->printNumStrings = 0;
    c->useRgbLighting = GxInt("UseRgbLighting", 0);
    int32_t threshold = 0;
    GxHas("ColourReductionThreshold", &threshold);
    c->colourReduction = GxInt("ColourReduction", 0);
    c->colourReductionDump = GxInt("ColourReductionDump", 0);
    ZuImageSetColourReduction(c->colourReduction != 0, threshold);
    if (GxInt("DisableSurfaces", 0)) c->flags2 |= kZuGxFlag2SurfacesRefused;
    if (GxInt("ForceFloatTransform", 0)) c->flags2 |= kZuGxFlag2ForceFloat;

    if (c->screenOrientAutoHandled) {
        api::k7qSurfaceRegister(K7Q_SURFACE_CALLBACK_SIZE, reinterpret_cast<const void*>(&SurfaceChanged), nullptr);
        // Cleared after registering, so a change reported during the registration itself is
        // dropped.
        c->displayChanged = false;
    }
    ZuGxResetState();
    c->osIdIs3 = api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID) == K7Q_DEVICE_OS_DESKTOP;

    if (GxInt("DisplayFramerate", 0)) c->modeFlags |= kZuGxModeShowFrameRate;
    if (GxInt("DisableCustomShaders", 0)) c->modeFlags |= kZuGxModeDisableCustomShaders;
    int32_t bright = 7;
    api::k7qConfigGetInt("K7Q", "DispBright", &bright);
    ZuGxSetBrightness(ZuGxBrightnessFromSetting(bright));
    c->noTextureUpload = GxInt("NoTextureUpload", 0);
    c->uploadStreams = GxInt("UploadStreams", 1);
    c->keepStreamData = !GxInt("FreeStreamData", 0);
    int32_t animating = 0;
    // The flag depends on the setting being present, even as 0; the list only ever grows.
    if (GxHas("NumAnimatingMaterials", &animating)) {
        c->numAnimatingMaterials = animating;
        if (animating > 0 && static_cast<uint32_t>(animating) > c->animating->Capacity())
            c->animating->Reserve(static_cast<uint32_t>(animating));
        c->flags2 |= kZuGxFlag2KeepAnimating;
    }
    if (GxInt("DrawPriorityFIFO", 0)) c->modeFlags |= kZuGxModePriorityFIFO;
    // These are GL_LESS and GL_LEQUAL. With FIFO priority, what was drawn first wins at equal
    // depth; otherwise the later one does.
    c->depthCompare = (c->modeFlags & kZuGxModePriorityFIFO) ? 0x201 : 0x203;

    // Must come before the cache sizes and the installs, which read the capability it leaves.
    DetectCapabilities();

    if (c->capability & kZuGxCapSwTransform) {
        c->vertCacheSize = GxInt("VertCacheSize", 2048);
        // The general size serves as the fallback for the hardware-specific setting.
        if (c->capability & kZuGxCapHwRaster) c->vertCacheSize = GxInt("VertCacheSizeHW", c->vertCacheSize);
        ZuGxSetVertCacheSize(c->vertCacheSize);
    }
    int32_t dataSize = GxInt("DataCacheSize", 0x4000);
    if (c->capability & kZuGxCapHwRaster) dataSize = GxInt("DataCacheSizeHW", dataSize);
    c->frameDataSize = dataSize > 0 ? static_cast<uint32_t>(dataSize) : 0;
    c->frameData = c->frameDataSize ? static_cast<uint8_t*>(zu::malloc(c->frameDataSize)) : nullptr;
    if (!c->frameData) c->frameDataSize = 0;

    // Two passes, the second giving the GL ES 2 flush the last word.
    Install(kZuGxHwTransform);
    // Each call fills only its own kind's row and bit; all must be done before SelectBackEnds
    // copies from the rows.
    Install(kZuGxSwTransform);
    Install(kZuGxHwLighting);
    Install(kZuGxSwLighting);
    Install(kZuGxSwRaster);
    Install(kZuGxHwRaster);
    if (c->modeFlags & kZuGxCapHwRaster) ZuGxInstallGLTextureHooks();
    if (c->modeFlags & kZuGxCapSwRaster) ZuGxInitSWSettings();
    ZuGxCreateCompressionHandlers();
    ZuClassFactoryAddType<CZuGxCubeMap>("CZuGxCubeMap");
    // Left in place at termination: groups read meanwhile still free their build data.
    ZuGxInstallBuildDataHooks();
    ZuClassFactoryAddType<CZuGxShaderTechnique>("CZuGxShaderTechnique");
    if (SelectBackEnds()) {
        // Asks the context on each call, so the answer is false if there is none.
        ZuResSetHardwareRasterQuery([] { return g_zuGx && !g_zuGx->selSwRaster; });
        return true;
    }
    // A count of 1 makes the terminate call below run its full teardown.
    g_initCount = 1;
    ZuGxTerminate();
    return false;
}

void ZuGxTerminate() {
    // Surplus calls do nothing, and calls before the last only lower the count.
    if (g_initCount <= 0 || --g_initCount > 0) return;
    CZuGxContext* c = g_zuGx;
    ZuScopedBucket bucket(c->bucket);
    zu::free(c->sequentialIndices);
    // Unregistered before the context is freed, because the callback writes through g_zuGx, which
    // is not cleared until later.
    if (c->screenOrientAutoHandled)
        api::k7qSurfaceUnRegister(K7Q_SURFACE_CALLBACK_SIZE, reinterpret_cast<const void*>(&SurfaceChanged));
    ZuGxFreeDebugFont();
    // Once ZuGxGLInit has run, its counterpart also stops the GL layer; the plain call is for a
    // layer started without it.
    if (g_glBackEnd) ZuGxGLTerminate();
    else if (c->glStarted) ZuGLTerminate();
    g_glBackEnd = false;
    g_backEndStarted = false;
    zu::free(c->printChars);
    zu::free(c->printEntries);
    ZuGxDestroyMaterials();
    ZuGxDeleteCompressionHandlers();
    zu::free(c->frameData);
    ZuGxTerminateSW();
    ZuGxFreeOrderingTables();
    ZuGxFreeVertCache();
    zu::free(c);
    g_zuTexHwHooks = {};
    ZuResSetHardwareRasterQuery(nullptr);
    g_zuGx = nullptr;
    std::memset(g_zuGxDispatch, 0, sizeof(g_zuGxDispatch));
    std::memset(g_zuGxCandidates, 0, sizeof(g_zuGxCandidates));
    ZuClassFactoryRemove(ZuStringHash("CZuGxCubeMap"));
    ZuClassFactoryRemove(ZuStringHash("CZuGxShaderTechnique"));
    ZuClassFactoryRemove(ZuStringHash("CZuTexture"));
    ZuClassFactoryRemove(ZuStringHash("CZuMaterial"));
    ZuGxDestroyImageBucket();
    // The geometry tables and utilities go last, in the reverse of the order they were started.
    ZuGeomTerminate();
    ZuUtilTerminate();
}

}  // namespace zu
