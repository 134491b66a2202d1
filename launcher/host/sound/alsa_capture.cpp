// The default ALSA capture device, opened non-blocking so that a read waits in short steps
// and an interrupt from another thread is seen within one of them.
#include <atomic>
#include <cerrno>

#include "launcher/host/sound/alsa_library.h"
#include "launcher/host/sound/capture_source.h"

namespace k7q::host {
namespace {

constexpr int kWaitStepMs = 20;
constexpr unsigned kLatencyUs = 100000;

class AlsaCapture final : public CaptureSource {
public:
    ~AlsaCapture() override {
        if (pcm_) lib_.close(pcm_);
    }

    bool Open(int32_t rate) {
        pcm_ = lib_.OpenDefault(SND_PCM_STREAM_CAPTURE);
        return pcm_ && lib_.setParams(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                      static_cast<unsigned>(rate), 1, kLatencyUs) >= 0;
    }

    bool Start() override { return lib_.prepare(pcm_) >= 0 && lib_.start(pcm_) >= 0; }

    bool Read(int16_t* samples, size_t count) override {
        size_t done = 0;
        while (done < count) {
            if (interrupted_.load(std::memory_order_acquire)) return false;
            snd_pcm_sframes_t n = lib_.readi(pcm_, samples + done, count - done);
            if (n == -EAGAIN) {
                lib_.wait(pcm_, kWaitStepMs);
                continue;
            }
            if (n < 0) {
                // An overrun loses samples; the recording goes on.
                if (lib_.recover(pcm_, static_cast<int>(n), 1) < 0) return false;
                continue;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    void Interrupt() override { interrupted_.store(true, std::memory_order_release); }

private:
    AlsaLibrary lib_;
    snd_pcm_t* pcm_ = nullptr;
    std::atomic<bool> interrupted_{false};
};

}  // namespace

std::unique_ptr<CaptureSource> CaptureOpenAlsa(int32_t rate) {
    auto capture = std::make_unique<AlsaCapture>();
    if (!capture->Open(rate)) return nullptr;
    return capture;
}

}  // namespace k7q::host
