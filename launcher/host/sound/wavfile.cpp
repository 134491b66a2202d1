// A sink that writes the mixed sound to a WAV file (16-bit PCM) and paces itself by the
// clock as a device would play it. The header's sizes are brought up to date after every
// write, so that a run that is cut off still leaves a playable file.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "launcher/host/host_thread.h"
#include "launcher/host/sound/sound_sink.h"

namespace k7q::host {
namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

class WavFileSink final : public SoundSink {
public:
    explicit WavFileSink(const char* path) : path_(path && *path ? path : "sound.wav") {}
    ~WavFileSink() override { Close(); }

    bool Open(int32_t frequency, int32_t channels, int32_t) override {
        Close();
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) return false;
        frequency_ = frequency;
        channels_ = channels;
        dataBytes_ = 0;
        uint8_t* h = header_;
        std::memcpy(h, "RIFF", 4);
        Put32(h + 4, 36);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 16);
        Put16(h + 20, 1);  // PCM
        Put16(h + 22, static_cast<uint32_t>(channels));
        Put32(h + 24, static_cast<uint32_t>(frequency));
        Put32(h + 28, static_cast<uint32_t>(frequency * channels * 2));
        Put16(h + 32, static_cast<uint32_t>(channels * 2));
        Put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        Put32(h + 40, 0);
        if (::pwrite(fd_, h, kHeaderBytes, 0) != static_cast<ssize_t>(kHeaderBytes)) {
            Close();
            return false;
        }
        return true;
    }

    void Close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        halted_ = true;
    }

    void Restart() override {
        startMs_ = WaitClockMs();
        halted_ = false;
        haltedPosition_ = 0;
    }

    void Halt() override {
        haltedPosition_ = Position();
        halted_ = true;
    }

    int64_t Position() override {
        if (halted_) return haltedPosition_;
        return (WaitClockMs() - startMs_) * frequency_ / 1000;
    }

    void Write(const int16_t* frames, int32_t count) override {
        if (fd_ < 0 || count <= 0) return;
        uint32_t bytes = static_cast<uint32_t>(count) * static_cast<uint32_t>(channels_) * 2;
        if (bytes > kMaxDataBytes - dataBytes_) return;  // the format's 4 GB limit
        uint8_t buffer[4096];
        const auto* source = reinterpret_cast<const uint8_t*>(frames);
        for (uint32_t done = 0; done < bytes;) {
            uint32_t n = bytes - done < sizeof buffer ? bytes - done : sizeof buffer;
            // Samples are little-endian in the file whatever the host's order.
            for (uint32_t i = 0; i < n; i += 2) {
                uint16_t s;
                std::memcpy(&s, source + done + i, 2);
                Put16(buffer + i, s);
            }
            if (::pwrite(fd_, buffer, n, kHeaderBytes + dataBytes_ + done) != static_cast<ssize_t>(n)) return;
            done += n;
        }
        dataBytes_ += bytes;
        // Both sizes in one write, so that no moment has one without the other.
        Put32(header_ + 4, 36 + dataBytes_);
        Put32(header_ + 40, dataBytes_);
        ssize_t written = ::pwrite(fd_, header_ + 4, kHeaderBytes - 4, 4);
        (void)written;
    }

private:
    std::string path_;
    int fd_ = -1;
    int32_t frequency_ = 0;
    int32_t channels_ = 1;
    uint32_t dataBytes_ = 0;
    uint8_t header_[kHeaderBytes] = {};
    int64_t startMs_ = 0;
    int64_t haltedPosition_ = 0;
    bool halted_ = true;
};

SoundSink* CreateWavFileSink(const char* path) { return new WavFileSink(path); }

}  // namespace

const SoundSinkDriver kWavFileSoundSink = {"wav", "16-bit PCM WAV file, paced by the clock",
                                           CreateWavFileSink};

}  // namespace k7q::host
