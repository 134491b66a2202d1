// The X window system's screen and its display modes, from RandR when the server has it.
#include "launcher/host/window/x11_windows.h"

namespace k7q::host {

void X11Windows::ScreenSize(int32_t* width, int32_t* height) {
    std::lock_guard lock(mutex_);
    *width = x_.XDisplayWidth(display_, screen_);
    *height = x_.XDisplayHeight(display_, screen_);
}

int X11Windows::ScreenModes(ScreenMode* out, int max) {
    std::lock_guard lock(mutex_);
    int n = RandrModes(out, max);
    if (n > 0) return n;
    // Without RandR the screen as it stands is the one mode.
    if (max > 0)
        out[0] = {static_cast<uint32_t>(x_.XDisplayWidth(display_, screen_)),
                  static_cast<uint32_t>(x_.XDisplayHeight(display_, screen_)), 0, 0};
    return 1;
}

// The modes of the primary output, else of the first connected one; -1 without RandR or
// such an output.
int X11Windows::RandrModes(ScreenMode* out, int max) {
    if (!randr_) return -1;
    XRRScreenResources* resources = randr13_ ? x_.XRRGetScreenResourcesCurrent(display_, root_)
                                             : x_.XRRGetScreenResources(display_, root_);
    if (!resources) return -1;
    auto connected = [&](RROutput output) -> XRROutputInfo* {
        XRROutputInfo* info = output ? x_.XRRGetOutputInfo(display_, resources, output) : nullptr;
        if (info && info->connection == RR_Connected) return info;
        if (info) x_.XRRFreeOutputInfo(info);
        return nullptr;
    };
    XRROutputInfo* output = randr13_ ? connected(x_.XRRGetOutputPrimary(display_, root_)) : nullptr;
    for (int i = 0; i < resources->noutput && !output; ++i) output = connected(resources->outputs[i]);
    int n = -1;
    if (output) {
        n = 0;
        for (int m = 0; m < output->nmode; ++m)
            for (int k = 0; k < resources->nmode; ++k) {
                const XRRModeInfo& mode = resources->modes[k];
                if (mode.id != output->modes[m]) continue;
                if (n < max)
                    out[n] = {mode.width, mode.height, mode.dotClock, uint64_t{mode.hTotal} * mode.vTotal};
                ++n;
                break;
            }
        x_.XRRFreeOutputInfo(output);
    }
    x_.XRRFreeScreenResources(resources);
    return n;
}
}  // namespace k7q::host
