#include "engine/gx/core/gx_image_bucket.h"

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/image/image.h"
#include "engine/core/memory/mem_bucket.h"

namespace zu {

namespace {

// A 512 x 512 picture of 16-bit texels and its work copy fit.
constexpr int32_t kDefaultBytes = 0x80000;

// Ours while it lives; a test may put a bucket of its own in its place for a while.
CZuMemBucket* g_bucket = nullptr;
void* g_region = nullptr;
bool g_endHooked = false;

void Release() {
    if (ZuImageGetMemBucket() == g_bucket) ZuImageSetMemBucket(nullptr);
    delete g_bucket;
    zu::free(g_region);
    g_bucket = nullptr;
    g_region = nullptr;
}

// The region's heap goes with the module's run: a bucket kept past the library's stop goes too.
void AtRunEnd() {
    g_endHooked = false;
    Release();
}

}  // namespace

void ZuGxCreateImageBucket() {
    if (g_bucket) {
        if (!ZuImageGetMemBucket()) ZuImageSetMemBucket(g_bucket);
        return;
    }
    if (ZuImageGetMemBucket()) return;
    int32_t bytes = kDefaultBytes;
    api::k7qConfigGetInt("GX", "ImageBucketSize", &bytes);
    if (bytes <= 0) return;
    g_region = zu::malloc(size_t(bytes));
    if (!g_region) {
        k7qDebugErrorPrintf("Image bucket: no memory for its %d bytes; images use the heap", bytes);
        return;
    }
    g_bucket = new CZuMemBucketDLBuffer(g_region, size_t(bytes), "CZuImage");
    ZuImageSetMemBucket(g_bucket);
    if (!g_endHooked) g_endHooked = zu::atexit(&AtRunEnd) == 0;
}

void ZuGxDestroyImageBucket() {
    if (!g_bucket || g_bucket->GetUsed() > 0) return;
    Release();
}

}  // namespace zu
