// The sink of a machine without a sound device: it never opens, so the mixer runs at the
// pace of the application's yields and sounds still end on time.
#include "launcher/host/sound/sound_sink.h"

namespace k7q::host {
namespace {

class NullSink final : public SoundSink {
public:
    bool Open(int32_t, int32_t, int32_t) override { return false; }
    void Close() override {}
    void Restart() override {}
    void Halt() override {}
    int64_t Position() override { return 0; }
    void Write(const int16_t*, int32_t) override {}
};

SoundSink* CreateNullSink(const char*) { return new NullSink(); }

}  // namespace

const SoundSinkDriver kNullSoundSink = {"null", "no sound device", CreateNullSink};

}  // namespace k7q::host
