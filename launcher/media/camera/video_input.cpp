/*
 * Shares one capture object among its users by counting them: the first acquire creates it through
 * the factory, the last release destroys it.
 */
#include "launcher/media/camera/video_input.h"

namespace k7q {
namespace {

// No capture library exists for this desktop.
CaptureFactory g_source = nullptr;

struct Holder {
    CaptureFactory factory = nullptr;
    CaptureObject* object = nullptr;
    int32_t uses = 0;
} g_holder;

}  // namespace

CaptureObject* VideoInputAcquire() {
    if (!g_holder.object) {
        // The factory is read only when an object is created, so a new one takes effect after the
        // last release.
        g_holder.factory = g_source;
        if (!g_holder.factory) return nullptr;
        g_holder.object = g_holder.factory();
        if (!g_holder.object) {
            g_holder.factory = nullptr;
            return nullptr;
        }
    }
    ++g_holder.uses;
    return g_holder.object;
}

void VideoInputRelease() {
    if (g_holder.uses <= 0) return;
    if (--g_holder.uses > 0) return;
    if (g_holder.object) g_holder.object->Destroy(1);
    g_holder = Holder{};
}

int32_t VideoInputUseCount() { return g_holder.uses; }

void VideoInputSetFactory(CaptureFactory factory) { g_source = factory; }

}  // namespace k7q
