// ALSA's PCM functions, loaded at run time so that the launcher runs on machines without the
// library or without any sound device. Each user keeps its own instance (the loader counts
// the references to the library).
#pragma once

#include <alsa/asoundlib.h>

namespace k7q::host {

struct AlsaLibrary {
    void* handle = nullptr;
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_set_params) setParams = nullptr;
    decltype(&snd_pcm_close) close = nullptr;
    decltype(&snd_pcm_drop) drop = nullptr;
    decltype(&snd_pcm_prepare) prepare = nullptr;
    decltype(&snd_pcm_start) start = nullptr;
    decltype(&snd_pcm_state) state = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_readi) readi = nullptr;
    decltype(&snd_pcm_wait) wait = nullptr;
    decltype(&snd_pcm_delay) delay = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    decltype(&snd_config_update_free_global) freeConfigCache = nullptr;

    AlsaLibrary() = default;
    ~AlsaLibrary();
    AlsaLibrary(const AlsaLibrary&) = delete;
    AlsaLibrary& operator=(const AlsaLibrary&) = delete;

    // False when the library or one of its functions is missing.
    bool Load();
    // Loads the library and opens the default device of the direction, non-blocking; null
    // when there is none. A missing card is an ordinary case: nothing is printed.
    snd_pcm_t* OpenDefault(snd_pcm_stream_t stream);
};

}  // namespace k7q::host
