// libFuzzer target: any bytes given to the media container probe and the audio format test
// must end without a crash, a hang or a deep recursion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/core/files/drives.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/media/audio/audio_device.h"
#include "launcher/media/probe/media_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        k7q::ThreadRecordCreate();
        return k7q::FileSystemInit() == 0;
    }();
    if (!ready) return 0;
    std::vector<uint8_t> copy(data, data + size);
    int32_t h = k7q::k7qFileOpenFromMemory(copy.data(), static_cast<int64_t>(copy.size()));
    if (!h) return 0;
    int32_t kind = 0, video = 0, audio = 0;
    k7q::VideoContainerProbe(h, &kind, &video, &audio);
    k7q::k7qFileSeek(h, 0, 0);
    k7q::AudioFormatOfFile(h);
    k7q::k7qFileClose(h);
    return 0;
}
