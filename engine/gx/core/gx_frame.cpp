// The frame boundary: flush, swap, frame timing, the debug-text list, flush callbacks, the
// clear colour and the tracking of the display surface.
#include <cstdio>
#include <cstring>

#include "api/k7q_surface.h"
#include "engine/core/api.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/soft/gx_sw_pipeline.h"

namespace zu {

// Bump allocation from the context's per-frame buffer: nothing is freed singly, and ZuGxResetFrame
// takes all of it back by setting the cursor to 0.
void* ZuGxFrameAlloc(uint32_t bytes) {
    CZuGxContext* c = g_zuGx;
    if (!c || !c->frameData) return nullptr;
    // Multiples of 8, not 4: records here hold 64-bit pointers.
    uint32_t size = (bytes + 7u) & ~7u;
    // The first test catches the rounding wrapping past 32 bits: 0xFFFFFFFD would become 0. The
    // second compares with the room left, so that cursor plus size is never formed and cannot
    // overflow.
    if (size < bytes || size > c->frameDataSize - c->frameCursor) return nullptr;
    void* p = c->frameData + c->frameCursor;
    c->frameCursor += size;
    return p;
}

void ZuGxResetFrame() {
    if (!g_zuGx) return;
    ZuGxResetOrderingTables();
    g_zuGx->frameCursor = 0;
    g_zuGx->primitiveCount = 0;
    ZuGxResetStreamFrame();
}

void ZuGxResetState() {
    CZuGxContext& c = *g_zuGx;
    ZuGxResetFrame();
    c.flags2 &= ~kZuGxFlag2PositionOnly;
    // Of the old mode only the stage bits survive; the material bits are all switched on, so the
    // next material set applies its colours, Z offset and UV offset.
    c.modeFlags = (c.modeFlags & kZuGxModeStageBits) | kZuGxModeMaterialBits;
    ZuGxResetStreams();
    ZuGxResetTransforms();
    c.rotation = api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_ROTATION) & 3;
    c.brightness = 10;
    c.clearColour[0] = 128, c.clearColour[1] = 128, c.clearColour[2] = 255, c.clearColour[3] = 255;
    ZuGxResetAnimatingMaterials();
    if (c.screenOrientAutoHandled) {
        api::k7qSurfaceSetup(K7Q_SURFACE_PIXEL_RGB565, 0, 0, 4);
        // Read again, because the value kept must be the one in force after the surface setup.
        c.rotation = api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_ROTATION) & 3;
    }
    c.requestedRotation = c.rotation;
    ZuGxReadSurfaceInfo();
    ZuGxApplySurfaceInfo();
    // Raised by hand so that the check below takes its change path when orientation is handled
    // automatically.
    c.displayChanged = true;
    ZuGxCheckDisplayChange();
    c.flags2 |= kZuGxFlag2StateReset;
    c.farZ = -1;
}

void ZuGxSetColClear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    CZuGxContext& c = *g_zuGx;
    c.clearColour[0] = r, c.clearColour[1] = g, c.clearColour[2] = b, c.clearColour[3] = a;
    if (!(c.modeFlags & kZuGxCapHwRaster)) return;
    // This back end takes 16.16 fixed point: 255 becomes 65408, just under 65536, which is 1.0.
    if (c.backEndKind == 2)
        ZuGLClearColorx(r * 256 + 128, g * 256 + 128, b * 256 + 128, a * 256 + 128);
    else
        ZuGLClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void ZuGxClear(uint32_t flags) {
    if (ZuGxHook hook = g_zuGxDispatch[kZuGxClearHook]) reinterpret_cast<ZuGxClearFn>(hook)(flags);
}

// Takes the first slot with key 0 and files the callback under key 1, the key that ZuGxFlush runs.
// Adding the same callback twice makes two entries.
void ZuGxAddFlushCallback(void (*callback)()) {
    for (ZuGxFlushCallback& e : g_zuGx->flushCallbacks) {
        if (e.key == 0) {
            e = {1, callback};
            return;
        }
    }
}

// Closes the gaps while removing, since ZuGxRunFlushCallbacks stops at the first key 0 and would
// miss entries behind a hole. Every key 1 entry with this callback goes; other keys keep their
// order.
void ZuGxRemoveFlushCallback(void (*callback)()) {
    ZuGxFlushCallback* table = g_zuGx->flushCallbacks;
    int32_t out = 0;
    for (int32_t i = 0; i < 20; ++i)
        if (!(table[i].key == 1 && table[i].callback == callback)) table[out++] = table[i];
    for (; out < 20; ++out) table[out] = {0, nullptr};
}

void ZuGxRunFlushCallbacks(int32_t key) {
    for (const ZuGxFlushCallback& e : g_zuGx->flushCallbacks) {
        if (e.key == 0) return;
        if (e.key == key && e.callback) e.callback();
    }
}

// With text, drawing or frame data pending, the callbacks run before the back end's flush hook, so
// their work is done when it draws. An empty frame skips both and is only reset.
void ZuGxFlush() {
    CZuGxContext& c = *g_zuGx;
    if (c.printPending || c.frameDrawn || c.frameCursor != 0) {
        ZuGxRunFlushCallbacks(1);
        if (ZuGxHook hook = g_zuGxDispatch[kZuGxFlushHook]) hook();
    } else {
        ZuGxResetFrame();
    }
    ++c.flushCount;
    c.printPending = false;
    c.frameDrawn = false;
}

// The time is in milliseconds with 12 fraction bits. Whole milliseconds divide exactly: 65536 is
// 16 ms, giving 6250 and "62.50". Otherwise 67584 (16.5 ms) gives 6060 and "60.60". Zero prints
// 0.00 instead of dividing by it.
void ZuGxFrameRateText(uint32_t t, char* out, uint32_t size) {
    uint32_t hundredths = (t & 0xfff) == 0 ? (t >> 12 ? 100000u / (t >> 12) : 0) : (t ? 409600000u / t : 0);
    std::snprintf(out, size, "`aFPS: %u.%02u", hundredths / 100, hundredths % 100);
}

void ZuGxSwapBuffers() {
    CZuGxContext& c = *g_zuGx;
    ZuGxResetFrame();
    ZuGxDrawCursor();
    if (c.modeFlags & kZuGxModeShowFrameRate) {
        char text[32];
        ZuGxFrameRateText(c.meanFrameTime, text, sizeof(text));
        ZuGxPrintString(0, 0, text, true);
        ZuGxPrintDraw();
    }
    if (ZuGxHook hook = g_zuGxDispatch[kZuGxSwapHook]) hook();
    // The mean is renewed once in ten frames: 167 ms for ten gives 167 * 4096 / 10 = 68403, shown
    // as 59.88.
    if (++c.frameCount % 10 == 0) {
        int64_t now = api::k7qTimerGetMs();
        c.meanFrameTime = static_cast<uint32_t>((now - c.lastSampleMs) * 4096 / 10);
        c.lastSampleMs = now;
    }
}

void ZuGxPrintString(int32_t x, int32_t y, const char* text, bool wrap) {
    CZuGxContext& c = *g_zuGx;
    // The length counts the terminator, because the text is copied into the context's own
    // character buffer and the caller's string may go. A string that finds no room is dropped
    // whole.
    int32_t length = static_cast<int32_t>(std::strlen(text)) + 1;
    if (c.printCount >= c.printNumStrings || c.printUsed + length > c.printNumChars) return;
    char* copy = c.printChars + c.printUsed;
    std::memcpy(copy, text, length);
    c.printUsed += length;
    c.printEntries[c.printCount++] = {x, y, copy, static_cast<uint8_t>(wrap)};
    c.printPending = true;
}

void ZuGxReadSurfaceInfo() {
    CZuGxContext& c = *g_zuGx;
    c.surfaceWidth = api::k7qSurfaceGetInt(K7Q_SURFACE_WIDTH);
    c.surfaceHeight = api::k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT);
    c.surfacePitch = api::k7qSurfaceGetInt(K7Q_SURFACE_PITCH);
    c.pixelType = api::k7qSurfaceGetInt(K7Q_SURFACE_PIXEL_TYPE);
    c.pixels = api::k7qSurfacePtr();
}

void ZuGxApplySurfaceInfo() {
    CZuGxContext& c = *g_zuGx;
    int32_t height = c.surfaceHeight >> c.heightShift;
    // An odd rotation swaps the sides: a 320 x 480 surface at rotation 1 gives a 480 x 320 screen.
    bool odd = c.rotation & 1;
    int32_t sw = odd ? height : c.surfaceWidth, sh = odd ? c.surfaceWidth : height;
    if (sw != c.screenWidth || sh != c.screenHeight) c.primitiveCount = 0;
    c.screenWidth = sw;
    c.screenHeight = sh;
    // Reciprocal of 32 times the width, scaled by 2^24: a width of 256 gives 0x1000000 / 8192 =
    // 2048. A zero size gives 0 and sets no viewport.
    c.invWidth32 = sw ? 0x1000000 / (sw * 32) : 0;
    c.invHeight32 = sh ? 0x1000000 / (sh * 32) : 0;
    c.width4 = sw * 4;
    c.height4 = sh * 4;
    if (sw && sh) ZuGxSetViewport(0, 0, sw, sh);
}

void ZuGxSetScreenRotation(int32_t r) {
    CZuGxContext& c = *g_zuGx;
    c.requestedRotation = r;
    if (r == c.rotation) return;
    if (!(c.modeFlags & kZuGxModeHwRaster)) ZuGxResetFrame();
    // Only a change between odd and even turns the screen on its side: 0 to 1 swaps width and
    // height, 1 to 3 keeps them.
    if ((r ^ c.rotation) & 1) {
        int32_t w = c.screenWidth;
        c.screenWidth = c.screenHeight;
        c.screenHeight = w;
    }
    c.rotation = r;
    ZuGxSetViewport(0, 0, c.screenWidth, c.screenHeight);
    ZuGxUpdateViewport();
}

void ZuGxRequestScreenRotation(int32_t r) {
    CZuGxContext& c = *g_zuGx;
    if (c.deferredRotation == 0) {
        if (r != c.rotation) ZuGxSetScreenRotation(r);
    } else if (c.deferredRotation == -1 && r != c.rotation) {
        // Stored plus one, so that a waiting rotation 0 is not mistaken for the value 0, which
        // means "apply at once". While one is waiting, further requests change nothing.
        c.deferredRotation = r + 1;
    }
}

void ZuGxCheckDisplayChange() {
    CZuGxContext& c = *g_zuGx;
    if (c.screenOrientAutoHandled) {
        if (c.displayChanged) {
            int32_t rotation = c.changeEvent[3] & 3;
            ZuGxResetFrame();
            if (c.modeFlags & kZuGxModeHwRaster) {
                ZuGxReadSurfaceInfo();
                // Uses the rotation still in force; the request after it then swaps the sides if
                // the new one differs in parity.
                ZuGxApplySurfaceInfo();
            }
            ZuGxRequestScreenRotation(rotation);
            c.displayChanged = false;
            ZuGxRunFlushCallbacks(2);
        }
    } else if (!(c.modeFlags & kZuGxModeHwRaster)) {
        // Without automatic orientation the software path has no change event to go by, so it
        // compares the surface size on each call.
        int32_t w = c.surfaceWidth, h = c.surfaceHeight;
        ZuGxReadSurfaceInfo();
        if (w != c.surfaceWidth || h != c.surfaceHeight) ZuGxApplySurfaceInfo();
    }
    if (c.modeFlags & kZuGxModeHwRaster) {
        c.clip[0] = c.clip[1] = 0;
        c.clip[2] = static_cast<int16_t>(c.screenWidth);
        c.clip[3] = static_cast<int16_t>(c.screenHeight);
    }
}

// Quarter turns 1 and 3 undo each other; 0 and 2 undo themselves.
int32_t ZuGxInverseRotation(int32_t r) { return (r & 1) ? 4 - r : r; }

// Here w and h are the size of the area before turning. With r = 1 and h = 240, {10, 20, 30, 40}
// becomes {180, 10, 40, 30}; turning that by 3 with w = 240 gives the first rectangle back.
void ZuGxRotateRect(int16_t* rect, int32_t r, int32_t w, int32_t h) {
    int32_t x = rect[0], y = rect[1], width = rect[2], height = rect[3];
    if (r == 1) rect[0] = static_cast<int16_t>(h - (y + height)), rect[1] = static_cast<int16_t>(x);
    if (r == 2) rect[0] = static_cast<int16_t>(w - (x + width)), rect[1] = static_cast<int16_t>(h - (y + height));
    if (r == 3) rect[0] = static_cast<int16_t>(y), rect[1] = static_cast<int16_t>(w - (x + width));
    if (r & 1) rect[2] = static_cast<int16_t>(height), rect[3] = static_cast<int16_t>(width);
}

// Scales each of the four bytes by a factor where 4096 is 1.0. With 6144 (1.5), 100 becomes 150,
// while 200 would be 300 and is held at 255.
uint32_t ZuGxScaleColour(uint32_t colour, int32_t factor) {
    uint32_t out = 0;
    for (int32_t i = 0; i < 4; ++i) {
        uint32_t product = ((colour >> (i * 8)) & 0xff) * static_cast<uint32_t>(factor);
        uint32_t v = product > 0xFFFFF ? 255 : product >> 12;
        out |= (v > 255 ? 255 : v) << (i * 8);
    }
    return out;
}

}  // namespace zu
