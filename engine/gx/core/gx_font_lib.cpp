/*
 * Starts and stops the font code by a count. The first init makes the shared work arrays, the
 * renderer, two factory classes, a flush callback and the settings; the terminate that brings the
 * count back to zero takes the arrays, renderer, classes and callback down again. Calls in between
 * only move the count, so settings are read again only after a full stop and start.
 */
#include "engine/gx/core/gx_font_lib.h"

#include "engine/core/api.h"
#include "engine/core/objects/managed.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/font/gx_font_tt.h"
#include "engine/gx/font/gx_font_text.h"

namespace zu {

namespace {
int32_t g_fontCount = 0;
CZuGxFontPreparedData* g_work = nullptr;
ZuGxFontSettings g_settings;

bool IsPowerOfTwo(int32_t v) { return v >= 1 && (v & (v - 1)) == 0; }

int32_t SizeKey(const char* key, int32_t fallback) {
    int32_t value = fallback;
    // Zero and negative values fail the test as well, and 300 gives way to the fallback because
    // 300 & 299 is 296.
    if (api::k7qConfigGetInt("GxFont", key, &value) != 0 || !IsPowerOfTwo(value)) return fallback;
    return value;
}
}  // namespace

void ZuGxFontInit() {
    if (g_fontCount++ > 0) return;
    g_work = new CZuGxFontPreparedData();
    g_work->Reserve(512, 20);
    ZuGxFontResetState();
    ZuGxFontSetTTRenderer(ZuGxFontCreateTTRenderer());
    ZuClassFactoryAddType<CZuGxFont>("CZuGxFont");
    ZuClassFactoryAddType<CZuGxFontTTFont>("CZuGxFontTTFont");
    if (g_zuGx) ZuGxAddFlushCallback(&ZuGxFontUpdateGlyphCaches);
    g_settings = ZuGxFontSettings{};
    g_settings.textureMaxSize = SizeKey("TextureMaxSize", 0);
    g_settings.cacheTextureMaxSize = SizeKey("CacheTextureMaxSize", 256);
    int32_t kerning = 0;
    api::k7qConfigGetInt("GxFont", "EnableTTFKerning", &kerning);
    g_settings.ttfKerning = kerning != 0;
}

void ZuGxFontTerminate() {
    // An extra call must leave the count at 0: from -1, two inits in a row would both run the
    // setup.
    if (g_fontCount <= 0 || --g_fontCount > 0) return;
    if (g_work) g_work->Free();
    delete g_work;
    g_work = nullptr;
    ZuGxFontGetState() = ZuGxFontState{};
    ZuClassFactoryRemove(ZuStringHash("CZuGxFont"));
    ZuClassFactoryRemove(ZuStringHash("CZuGxFontTTFont"));
    if (g_zuGx) ZuGxRemoveFlushCallback(&ZuGxFontUpdateGlyphCaches);
    delete ZuGxFontTTRenderer();
    ZuGxFontSetTTRenderer(nullptr);
}

int32_t ZuGxFontInitCount() { return g_fontCount; }
CZuGxFontPreparedData* ZuGxFontWorkData() { return g_work; }
const ZuGxFontSettings& ZuGxFontGetSettings() { return g_settings; }

}  // namespace zu
