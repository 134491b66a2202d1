#include "engine/gx/core/gx_font_lib.h"

namespace zu {

namespace {
int32_t g_fontCount = 0;
}  // namespace

void ZuGxFontInit() { ++g_fontCount; }
void ZuGxFontTerminate() {
    if (g_fontCount > 0) --g_fontCount;
}
int32_t ZuGxFontInitCount() { return g_fontCount; }

}  // namespace zu
