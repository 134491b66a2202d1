// The ALSA sink: the default PCM device, loaded at run time so that the launcher runs on
// machines without the library or without any sound device.
#include <cerrno>

#include "launcher/host/sound/alsa_library.h"
#include "launcher/host/sound/sound_sink.h"

namespace k7q::host {
namespace {

class AlsaSink final : public SoundSink {
public:
    ~AlsaSink() override { Close(); }

    bool Open(int32_t frequency, int32_t channels, int32_t bufferFrames) override {
        Close();
        pcm_ = lib_.OpenDefault(SND_PCM_STREAM_PLAYBACK);
        if (!pcm_) return false;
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

SoundSink* CreateAlsaSink(const char*) { return new AlsaSink(); }

}  // namespace

const SoundSinkDriver kAlsaSoundSink = {"alsa", "the default ALSA playback device", CreateAlsaSink};

}  // namespace k7q::host
