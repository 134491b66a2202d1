// The ALSA sink: the default PCM device, loaded at run time so that the launcher runs on
// machines without the library or without any sound device.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cerrno>

#include "launcher/host/sound/sound_sink.h"

namespace k7q::host {
namespace {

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
    decltype(&snd_pcm_delay) delay = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;

    template <typename F>
    bool Bind(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle, name));
        return f != nullptr;
    }

    bool Load() {
        if (handle) return true;
        handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        bool ok = Bind(open, "snd_pcm_open") && Bind(setParams, "snd_pcm_set_params") &&
                  Bind(close, "snd_pcm_close") && Bind(drop, "snd_pcm_drop") && Bind(prepare, "snd_pcm_prepare") &&
                  Bind(start, "snd_pcm_start") && Bind(state, "snd_pcm_state") && Bind(writei, "snd_pcm_writei") &&
                  Bind(delay, "snd_pcm_delay") && Bind(recover, "snd_pcm_recover") &&
                  Bind(setErrorHandler, "snd_lib_error_set_handler");
        if (!ok) {
            dlclose(handle);
            handle = nullptr;
        }
        return ok;
    }
};

// The library prints its configuration complaints to stderr; a machine without a card is
// an ordinary case here.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

class AlsaSink final : public SoundSink {
public:
    ~AlsaSink() override {
        Close();
        if (lib_.handle) dlclose(lib_.handle);
    }

    bool Open(int32_t frequency, int32_t channels, int32_t bufferFrames) override {
        Close();
        if (!lib_.Load()) return false;
        lib_.setErrorHandler(QuietErrors);
        if (lib_.open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            pcm_ = nullptr;
            return false;
        }
        // Twice the fill-ahead, and never below 200 ms, so that a late wake-up finds room.
        int64_t latencyUs = static_cast<int64_t>(bufferFrames) * 2 * 1000000 / frequency;
        if (latencyUs < 200000) latencyUs = 200000;
        if (lib_.setParams(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(channels),
                           static_cast<unsigned>(frequency), 1, static_cast<unsigned>(latencyUs)) < 0) {
            Close();
            return false;
        }
        channels_ = channels;
        return true;
    }

    void Close() override {
        if (pcm_) lib_.close(pcm_);
        pcm_ = nullptr;
        halted_ = true;
    }

    void Restart() override {
        if (!pcm_) return;
        lib_.drop(pcm_);
        lib_.prepare(pcm_);
        queued_ = 0;
        halted_ = false;
    }

    void Halt() override {
        if (!pcm_) return;
        haltedPosition_ = Position();
        lib_.drop(pcm_);
        lib_.prepare(pcm_);
        halted_ = true;
    }

    int64_t Position() override {
        if (!pcm_ || halted_) return haltedPosition_;
        snd_pcm_sframes_t delay = 0;
        int err = lib_.delay(pcm_, &delay);
        if (err < 0) {
            // An underrun: whatever was queued has played.
            lib_.recover(pcm_, err, 1);
            delay = 0;
        }
        if (delay < 0) delay = 0;
        return queued_ - delay;
    }

    void Write(const int16_t* frames, int32_t count) override {
        if (!pcm_ || halted_ || count <= 0) return;
        snd_pcm_sframes_t n = lib_.writei(pcm_, frames, static_cast<snd_pcm_uframes_t>(count));
        if (n == -EPIPE || n == -ESTRPIPE) {
            lib_.recover(pcm_, static_cast<int>(n), 1);
            n = lib_.writei(pcm_, frames, static_cast<snd_pcm_uframes_t>(count));
        }
        // Frames the device could not take are lost, as they would be on a late wake-up.
        queued_ += n > 0 ? n : 0;
        if (lib_.state(pcm_) == SND_PCM_STATE_PREPARED) lib_.start(pcm_);
    }

private:
    AlsaLibrary lib_;
    snd_pcm_t* pcm_ = nullptr;
    int32_t channels_ = 2;
    int64_t queued_ = 0;
    int64_t haltedPosition_ = 0;
    bool halted_ = true;
};

SoundSink* Create(const char*) { return new AlsaSink(); }

}  // namespace

const SoundSinkDriver kAlsaSoundSink = {"alsa", "the default ALSA playback device", Create};

}  // namespace k7q::host
