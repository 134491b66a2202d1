/*
 * Binds ALSA's PCM functions from the shared library at run time and opens the default device
 * through them. OpenDefault calls Load itself, so a user needs no separate loading step, and a
 * missing library looks the same to it as a missing device: null.
 */
#include "launcher/host/sound/alsa_library.h"

#include <dlfcn.h>

namespace k7q::host {
namespace {

// F is deduced from the member being filled, so each pointer gets the type that ALSA's header
// declares.
template <typename F>
bool Bind(void* handle, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    return f != nullptr;
}

// The library prints its configuration complaints to stderr.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

AlsaLibrary::~AlsaLibrary() {
    // Devices must be closed before this runs, because their close function lives in the library.
    if (handle) dlclose(handle);
}

// Repeated calls are cheap once loaded. After a failure handle is null again, so a later call
// starts over.
bool AlsaLibrary::Load() {
    if (handle) return true;
    handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bool ok = Bind(handle, open, "snd_pcm_open") && Bind(handle, setParams, "snd_pcm_set_params") &&
              Bind(handle, close, "snd_pcm_close") && Bind(handle, drop, "snd_pcm_drop") &&
              Bind(handle, prepare, "snd_pcm_prepare") && Bind(handle, start, "snd_pcm_start") &&
              Bind(handle, state, "snd_pcm_state") && Bind(handle, writei, "snd_pcm_writei") &&
              Bind(handle, readi, "snd_pcm_readi") && Bind(handle, wait, "snd_pcm_wait") &&
              Bind(handle, delay, "snd_pcm_delay") && Bind(handle, recover, "snd_pcm_recover") &&
              Bind(handle, setErrorHandler, "snd_lib_error_set_handler") &&
              Bind(handle, freeConfigCache, "snd_config_update_free_global");
    if (!ok) {
        dlclose(handle);
        handle = nullptr;
    }
    return ok;
}

snd_pcm_t* AlsaLibrary::OpenDefault(snd_pcm_stream_t stream) {
    if (!Load()) return nullptr;
    // Set before the open, which is where a missing card would be reported.
    setErrorHandler(QuietErrors);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking mode also governs later transfers: reads with no data return -EAGAIN, which the
    // capture loop relies on.
    if (open(&pcm, "default", stream, SND_PCM_NONBLOCK) < 0) pcm = nullptr;
    // The parsed configuration stays cached after an open; an open device keeps its own
    // reference to it.
    freeConfigCache();
    return pcm;
}

}  // namespace k7q::host
