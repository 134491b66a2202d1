// The default ALSA capture device, opened non-blocking so that a read waits in short steps
// and an interrupt from another thread is seen within one of them.
#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>

#include "launcher/host/capture/capture_source.h"

namespace k7q::host {
namespace {

constexpr int kWaitStepMs = 20;
constexpr unsigned kLatencyUs = 100000;

// ALSA prints its configuration errors to stderr by default; a missing device is an
// ordinary answer here.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaCapture final : public CaptureSource {
public:
    explicit AlsaCapture(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~AlsaCapture() override { snd_pcm_close(pcm_); }

    bool Start() override {
        int rc = snd_pcm_prepare(pcm_);
        if (rc == 0) rc = snd_pcm_start(pcm_);
        return rc == 0;
    }

    bool Read(int16_t* samples, size_t count) override {
        size_t done = 0;
        while (done < count) {
            if (interrupted_.load(std::memory_order_acquire)) return false;
            snd_pcm_sframes_t n = snd_pcm_readi(pcm_, samples + done, count - done);
            if (n == -EAGAIN) {
                snd_pcm_wait(pcm_, kWaitStepMs);
                continue;
            }
            if (n < 0) {
                // An overrun loses samples but the recording goes on.
                if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0 || snd_pcm_start(pcm_) < 0) return false;
                continue;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    void Interrupt() override { interrupted_.store(true, std::memory_order_release); }

private:
    snd_pcm_t* pcm_;
    std::atomic<bool> interrupted_{false};
};

}  // namespace

std::unique_ptr<CaptureSource> CaptureOpenAlsa(int32_t rate) {
    snd_lib_error_set_handler(&Quiet);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           static_cast<unsigned>(rate), 1, kLatencyUs) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaCapture>(pcm);
}

}  // namespace k7q::host
