// libFuzzer target: the WAV parser, and the generator of whatever it made run over the
// samples at a rate the input picks. The input after its first byte is the file's chunks,
// behind a fixed RIFF/WAVE opening.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/sound/sound.h"
#include "tests/support/engine_host.h"

namespace {

int32_t g_rate = 44100;
const zu::CZuSoundData* g_data = nullptr;
int32_t SoundGetInt(int32_t p) { return p == 1 ? 44100 : 0; }
int32_t ChannelGetInt(int32_t, int32_t p) { return p == 1 ? g_rate : p == 3 ? 256 : 0; }
int64_t ChannelGetInt64(int32_t, int32_t p) { return p == 2 ? reinterpret_cast<intptr_t>(g_data) : 0; }

template <typename F>
void Install(size_t slot, F* function) {
    zu::g_api[slot].function = reinterpret_cast<void (*)()>(function);
}

bool g_ready = false;

}  // namespace

// The engine host starts before the first input, so that its start-up is not timed as one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/zu_wav_fuzz_XXXXXX";
    if (!mkdtemp(pattern) || !zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=268435456\n")) return 0;
    Install(zu::kApi_k7qSoundGetInt, &SoundGetInt);
    Install(zu::kApi_k7qSoundChannelGetInt, &ChannelGetInt);
    Install(zu::kApi_k7qSoundChannelGetInt64, &ChannelGetInt64);
    g_ready = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_ready || size < 1) return 0;
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    file.insert(file.end(), data + 1, data + size);
    const char* error = nullptr;
    std::unique_ptr<zu::CZuSoundData> sound(zu::ZuSoundParseWav(file.data(), file.size(), &error));
    if (!sound || !sound->buffer || sound->format > zu::kSoundAdpcm) return 0;
    static const K7qSoundCallback kGens[3] = {&zu::SoundGenPcm8, &zu::SoundGenPcm16, &zu::SoundGenAdpcm};
    g_rate = 1000 + data[0] * 400;
    g_data = sound.get();
    zu::SoundGenState state;
    std::vector<int16_t> out(256);
    // Bounded: the longest sound ends well within these passes at the slowest rate.
    for (int pass = 0; pass < 4096; ++pass) {
        K7qSoundFillInfo info{};
        info.target = out.data();
        info.framesWanted = static_cast<int32_t>(out.size());
        info.mix = pass & 1;
        info.samples = reinterpret_cast<const int16_t*>(sound->buffer);
        info.samplesAvailable = static_cast<int32_t>(sound->bufferSize / 2);
        kGens[sound->format](&info, &state);
        if (info.endOfSample) break;
    }
    g_data = nullptr;
    return 0;
}
