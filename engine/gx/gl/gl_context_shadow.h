// Context shadowing: the graphics library's own way through a GL context loss. Textures,
// shader techniques and render surfaces that own GL objects are listed; a suspend saves what
// they need (image copies in the "ContextShadow" bucket), a resume rebuilds each of them
// through its normal upload or build path behind a progress bar. When on, the GL layer's own
// object caches are off.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/gx/gl/gl_layer.h"

namespace zu {

class CZuTexture;
class CZuGxShaderTechnique;
class CZuGxSurface;
class CZuMemBucket;

// Size of the shadow memory's own bookkeeping, taken from the configured size.
inline constexpr int32_t kZuGxShadowOverhead = 952;

void ZuGxContextShadowInit();
void ZuGxContextShadowTerminate();
void ZuGxContextShadowAddTexture(CZuTexture* texture);
// A texture that is only GL storage (an atlas page its parts fill): made again empty.
void ZuGxContextShadowAddStorage(CZuTexture* texture);
void ZuGxContextShadowAddShader(CZuGxShaderTechnique* technique);
void ZuGxContextShadowAddSurface(CZuGxSurface* surface, int32_t width, int32_t height);
void ZuGxContextShadowRemove(const void* object);
void ZuGxContextShadowReplace(const void* oldObject, void* newObject);
int32_t ZuGxGetMaxSurfaceSize();

// Inspection, for the start-up report and tests.
bool ZuGxContextShadowInstalled();
bool ZuGxContextShadowActive();
// Between the suspend handler and the resume handler: GL objects made now are made again at
// the resume.
bool ZuGxContextShadowSuspended();
CZuMemBucket* ZuGxContextShadowBucket();
int32_t ZuGxContextShadowEntryCount();
// The entry's image copy of a texture, null when it has none or is not listed.
const void* ZuGxContextShadowTextureCopy(const CZuTexture* texture);
// The suspend and resume handlers, as the GL layer calls them.
void ZuGxContextShadowOnSuspend(void* systemData, void* userData);
void ZuGxContextShadowOnResume(void* systemData, void* userData);
// The progress-bar drawer (progress in 4096ths).
void ZuGxContextShadowDrawProgress(int32_t progress);

// Entered around every list change, save and restore: allocations go to the shadow memory.
class ZuGxContextShadowMemScope {
public:
    ZuGxContextShadowMemScope();
    ~ZuGxContextShadowMemScope();
    ZuGxContextShadowMemScope(const ZuGxContextShadowMemScope&) = delete;
    ZuGxContextShadowMemScope& operator=(const ZuGxContextShadowMemScope&) = delete;

private:
    bool installed_ = false;
    MemoryFunctions saved_{};
    std::optional<ZuGLHeapScope> heap_;
};

}  // namespace zu
