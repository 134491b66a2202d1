// The k7qAudio functions on the game's thread: checks, formats and the media-play flag;
// the channels' work goes to the UI thread.
#include <cstring>
#include <vector>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/os_thread_call.h"
#include "launcher/media/audio/audio_internal.h"
#include "launcher/media/mediadevice/media_call.h"
#include "launcher/media/probe/media_probe.h"
#include "launcher/media/video/video_device.h"

namespace k7q {
namespace {

constexpr int32_t kAudio = K7Q_DEVICE_AUDIO;
constexpr size_t kSniffBytes = 32;

bool Running() { return SubsystemIsEnabled(kSubsystemAudio); }

// True means the subsystem is off and the error is already recorded, so a caller just returns its
// own failure value.
bool Unavailable() {
    if (Running()) return false;
    ErrorRecord(kAudio, K7Q_AUDIO_ERR_UNAVAIL, 1);
    return true;
}

// An empty channel has state 0 and lands in the default, so a channel that was never used reads as
// stopped.
int32_t StatusOf(int32_t state) {
    switch (state) {
    case kMediaPlaying: return K7Q_AUDIO_PLAYING;
    case kMediaPaused: return K7Q_AUDIO_PAUSED;
    case kMediaFailed: return K7Q_AUDIO_FAILED;
    default: return K7Q_AUDIO_STOPPED;
    }
}

int32_t OpenInternal(const char* name) {
    InternalCallBegin();
    int32_t h = k7qFileOpen(name, "rb");
    InternalCallEnd();
    return h;
}

// Zero is tested first because k7qAudioIsCodecSupported also refuses it, and the game would then
// get the wrong message.
bool FormatRefused(int32_t format) {
    if (format == 0) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_FILEFORMAT, 1, "unable to determine file format");
        return true;
    }
    if (!k7qAudioIsCodecSupported(format)) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_FILEFORMAT, 1, "file format %d is not supported", format);
        return true;
    }
    return false;
}

// A file that the file system serves but the host cannot open by name (an archive, a
// memory drive) is read whole and played as a buffer.
bool ReadWhole(int32_t file, std::vector<uint8_t>* bytes) {
    // The size is the position at the end of the file, so the file must be rewound before the
    // read. A short read counts as a failure.
    if (k7qFileSeek(file, 0, 2) != 0) return false;
    const int64_t size = k7qFileTell(file);
    if (size < 0 || k7qFileSeek(file, 0, 0) != 0) return false;
    bytes->resize(static_cast<size_t>(size));
    return k7qFileRead(bytes->data(), 1, bytes->size(), file) == bytes->size();
}

// Going through uint32_t keeps a negative value from being sign-extended: -1 travels as
// 0xFFFFFFFF, and the UI side's cast to int32_t makes it -1 again.
uintptr_t Word(int32_t v) { return static_cast<uintptr_t>(static_cast<uint32_t>(v)); }

// The UI thread answers with null for success or with the address of an entry in a static table,
// which is still valid here. The error is recorded on the calling thread, not on the UI thread.
int PauseOrResume(uintptr_t resume) {
    auto* refusal = reinterpret_cast<const AudioRefusal*>(ThreadRunOnOS(AudioPauseOnUi, 1, resume));
    if (!refusal) return 0;
    ErrorRecord(kAudio, refusal->code, 1, "%s", refusal->text);
    return 1;
}

}  // namespace

// The stop notice goes out only for a track that was playing and no longer is, so stopping a
// paused or an idle channel is silent. AudioStopOnUi detaches the device's notifications, which
// leaves this as the one notice for the stop.
void AudioStopCurrent() {
    const bool wasPlaying = k7qAudioIsPlaying();
    ThreadRunOnOS(AudioStopOnUi, 0);
    if (wasPlaying && !k7qAudioIsPlaying()) AudioNotifyStop(Audio().currentChannel);
}

int32_t AudioFormatSniff(const uint8_t* b, size_t length) {
    if (length < kSniffBytes) return 0;
    // Compares without the terminator. The furthest test ends at byte 16, well inside the length
    // checked above.
    auto at = [b](size_t i, const char* s) { return std::memcmp(b + i, s, std::strlen(s)) == 0; };
    if (at(0, "ID3")) return K7Q_AUDIO_CODEC_MP3;
    if (b[0] == 0xFF && (b[1] == 0xFA || b[1] == 0xFB || b[1] == 0xF2 || b[1] == 0xF3)) return K7Q_AUDIO_CODEC_MP3;
    // WAVE and QLCM files both begin with RIFF, so the form name at byte 8 tells them apart, and
    // the format chunk has to follow directly at byte 12.
    if (at(0, "RIFF") && at(8, "WAVE") && at(12, "fmt ")) return K7Q_AUDIO_CODEC_PCM;
    if (at(0, "MThd")) return K7Q_AUDIO_CODEC_MIDI;
    if (at(0, "RIFF") && at(8, "QLCM") && at(12, "fmt ")) return K7Q_AUDIO_CODEC_QCP;
    if (at(0, "#!AMR\n")) return K7Q_AUDIO_CODEC_AMR;
    if (at(0, "MMMD")) return K7Q_AUDIO_CODEC_SPF;
    // The mask keeps the MP3 headers out: 0xFB & 0xF6 is 0xF2 and fails, while 0xF1 & 0xF6 is 0xF0
    // and passes. The tests on the third byte reject more chance matches of the sync bits.
    if (b[0] == 0xFF && (b[1] & 0xF6) == 0xF0 && (b[2] & 0xC0) != 0xC0 && (b[2] & 0x3C) != 0) return K7Q_AUDIO_CODEC_AAC;
    if (at(0, "ADIF")) return K7Q_AUDIO_CODEC_AAC;
    if (at(0, "OggS")) return K7Q_AUDIO_CODEC_OGG;
    return 0;
}

// Only the container's audio track decides. A container with no audio, or with a codec other than
// AMR and AAC, gives 0 like an unknown file.
int32_t AudioFormatFromContainer(int32_t file) {
    int32_t kind = 0, video = 0, audio = 0;
    VideoContainerProbe(file, &kind, &video, &audio);
    if (audio == K7Q_VIDEO_CODEC_AMR) return K7Q_AUDIO_CODEC_AMR;
    if (audio == K7Q_VIDEO_CODEC_AAC_3GPP || audio == K7Q_VIDEO_CODEC_AAC) return K7Q_AUDIO_CODEC_AAC;
    return 0;
}

int32_t AudioFormatOfFile(int32_t file) {
    uint8_t head[kSniffBytes] = {};
    // The buffer starts zeroed, so a file shorter than 32 bytes is judged on its own bytes
    // followed by zeros. The read moves the position, which is why the container probe needs the
    // rewind below.
    k7qFileRead(head, 1, sizeof head, file);
    if (int32_t format = AudioFormatSniff(head, sizeof head)) return format;
    if (k7qFileSeek(file, 0, 0) != 0) return 0;
    return AudioFormatFromContainer(file);
}

bool AudioCodecBuiltIn(int32_t format) {
    return format == K7Q_AUDIO_CODEC_MIDI || format == K7Q_AUDIO_CODEC_MP3 || format == K7Q_AUDIO_CODEC_PCM;
}

int32_t k7qAudioGetError() { return ErrorTake(kAudio); }
const char* k7qAudioGetErrorString() { return ErrorGetText(kAudio); }

bool k7qAudioIsCodecSupported(int32_t codec) {
    // Indexed by codec value, so the order must follow the codec constants. The range check and
    // the test for 0 must both come before the lookup, since entry 0 is null.
    static constexpr const char* kSettings[] = {
        nullptr, "WinMobAudioSupportMIDI", "WinMobAudioSupportMP3", "WinMobAudioSupportAAC",
        "WinMobAudioSupportAACPLUS", "WinMobAudioSupportQCP", "WinMobAudioSupportPCM", "WinMobAudioSupportSPF",
        "WinMobAudioSupportAMR", "WinMobAudioSupportMP4", "WinMobAudioSupportOGG",
    };
    if (!Running()) return false;
    if (codec < 0 || codec > K7Q_AUDIO_CODEC_OGG) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_PARAM, 1, "enum out of range");
        return false;
    }
    if (codec == 0) return false;
    // A setting in the configuration wins. Without one, MIDI, MP3 and PCM count as supported and
    // the rest do not.
    return ConfigGetK7qBoolOr(kSettings[codec], AudioCodecBuiltIn(codec) ? 1 : 0);
}

bool k7qAudioIsPlaying() {
    if (Unavailable()) return false;
    return StatusOf(AudioChannelState(Audio().currentChannel)) == K7Q_AUDIO_PLAYING;
}

int32_t k7qAudioGetInt(int32_t property) {
    // Answered before the availability check, so that asking whether audio is there records no
    // error when it is not.
    if (property == K7Q_AUDIO_AVAILABLE) return Running() ? 1 : 0;
    if (Unavailable()) return 0;
    AudioState& a = Audio();
    const int32_t state = AudioChannelState(a.currentChannel);
    switch (property) {
    case K7Q_AUDIO_VOLUME: return a.volume[a.currentChannel];
    case K7Q_AUDIO_STATUS: return StatusOf(state);
    // A failed track reports its full duration as its position; a stopped or empty channel reports
    // 0.
    case K7Q_AUDIO_POSITION:
        if (state == kMediaPlaying || state == kMediaPaused) return static_cast<int32_t>(AudioChannelTime(false));
        if (state == kMediaFailed) return static_cast<int32_t>(AudioChannelTime(true));
        return 0;
    case K7Q_AUDIO_VOLUME_DEFAULT: return a.defaultVolume;
    case K7Q_AUDIO_CHANNEL: return a.currentChannel;
    case K7Q_AUDIO_NUM_CHANNELS: return a.channelCount;
    case K7Q_AUDIO_RESERVED_7: return 0;
    case K7Q_AUDIO_DURATION: return static_cast<int32_t>(AudioChannelTime(true));
    case K7Q_AUDIO_HTTP_AVAILABLE: return 0;
    default:
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_PARAM, 1);
        return -1;
    }
}

int k7qAudioSetInt(int32_t property, int32_t value) {
    if (Unavailable()) return 1;
    AudioState& a = Audio();
    switch (property) {
    case K7Q_AUDIO_VOLUME: {
        // The clamped value is kept for reading back and the scaled one for the device. With a
        // scale of 50, a request for 300 is stored as 256 and applied as 128. The applied value
        // also stays for the next start on this channel, so setting the volume with nothing loaded
        // still counts.
        const int32_t v = value < 0 ? 0 : value > 256 ? 256 : value;
        a.volume[a.currentChannel] = v;
        a.appliedVolume[a.currentChannel] = a.volumeScale * v / 100;
        ThreadRunOnOS(AudioSetVolumeOnUi, 1, Word(a.appliedVolume[a.currentChannel]));
        return 0;
    }
    case K7Q_AUDIO_CHANNEL:
        if (value < 0 || value >= kAudioChannels) {
            ErrorRecord(kAudio, K7Q_AUDIO_ERR_PARAM, 1, "Can't set channel to %d, max number of channels is %d", value,
                        kAudioChannels);
            return 1;
        }
        // Switching leaves the old channel's track as it is. The calls that follow, and the UI
        // functions they start, read this field to find their device.
        a.currentChannel = value;
        return 0;
    case K7Q_AUDIO_STATUS:
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_PARAM, 1, "It is not allowed to change the audio device status in this way.");
        return 1;
    case K7Q_AUDIO_POSITION: {
        const int32_t state = AudioChannelState(a.currentChannel);
        if (state != kMediaPlaying && state != kMediaPaused) return 1;
        ThreadRunOnOS(AudioSeekOnUi, 1, Word(value));
        return 0;
    }
    default:
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_PARAM, 1);
        return 1;
    }
}

int k7qAudioPlay(const char* name, int32_t repeat) {
    if (Unavailable()) return 1;
    // The guard is taken before the stop, because the stop notice can run a callback at once. A
    // play started inside that callback is then refused instead of nesting in this one.
    PlayCall play;
    if (!play.Owned()) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_WRONG_STATE, 1, "media play called recursively");
        return 1;
    }
    MediaCall call;
    // The stop comes before the name is looked at, so a null name or a web address still ends the
    // current track.
    AudioStopCurrent();
    if (!name) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_PARAM, 1);
        return 1;
    }
    if (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_UNSUPPORTED, 1,
                    "Attempted playback from http on a platform which doesn't support this.");
        return 1;
    }
    char host[256];
    const bool onHost = FileResolveHostPath(host, name, 9, sizeof host, kAudio);
    int32_t file = OpenInternal(name);
    if (!file) {
        // A name without a host path gets no device error from here, just the failure result.
        if (onHost) ErrorRecord(kAudio, K7Q_AUDIO_ERR_DEVICE, 1);
        return 1;
    }
    int32_t format = AudioFormatOfFile(file);
    // The configured default stands in for content that no test recognised. It still has to pass
    // the codec check below.
    if (format == 0) {
        int32_t fallback = 0;
        if (ConfigGetK7qInt("DefaultAudioFormat", &fallback) == 0 && fallback > 0) format = fallback;
    }
    std::vector<uint8_t> bytes;
    // The order of the tests matters: the whole file is read into memory only once its format is
    // accepted and the host cannot open it by name.
    if (FormatRefused(format) || (!onHost && !ReadWhole(file, &bytes))) {
        k7qFileClose(file);
        return 1;
    }
    k7qFileClose(file);
    // Video is stopped after the last check, so a refused play does not interrupt it.
    k7qVideoStop();
    // The buffer and the path are locals of this function. Handing out their addresses works
    // because the call waits for the UI function's result.
    if (!onHost)
        return static_cast<int>(ThreadRunOnOS(AudioStartBufferPlaybackOnUi, 4, reinterpret_cast<uintptr_t>(bytes.data()),
                                              static_cast<uintptr_t>(bytes.size()), Word(repeat), Word(format)));
    return static_cast<int>(
        ThreadRunOnOS(AudioStartPlaybackOnUi, 3, reinterpret_cast<uintptr_t>(host), Word(repeat), Word(format)));
}

int k7qAudioPlayFromBuffer(const void* bytes, uint32_t length, int32_t repeat) {
    if (Unavailable()) return 1;
    PlayCall play;
    if (!play.Owned()) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_WRONG_STATE, 1, "media play called recursively");
        return 1;
    }
    MediaCall call;
    AudioStopCurrent();
    if (!bytes || length < kSniffBytes) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_PARAM, 1);
        return 1;
    }
    InternalCallBegin();
    // Opened just to find the format. Playback itself takes the caller's bytes, so the file can be
    // closed before the start.
    int32_t file = k7qFileOpenFromMemory(const_cast<void*>(bytes), length);
    InternalCallEnd();
    if (!file) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_DEVICE, 1);
        return 1;
    }
    const int32_t format = AudioFormatOfFile(file);
    k7qFileClose(file);
    if (FormatRefused(format)) return 1;
    k7qVideoStop();
    return static_cast<int>(ThreadRunOnOS(AudioStartBufferPlaybackOnUi, 4, reinterpret_cast<uintptr_t>(bytes),
                                          static_cast<uintptr_t>(length), Word(repeat), Word(format)));
}

int k7qAudioPause() {
    if (Unavailable()) return 1;
    // The track can end between this check and the work on the UI thread, so AudioPauseOnUi looks
    // at the state again and may still refuse.
    if (!k7qAudioIsPlaying()) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_WRONG_STATE, 1);
        return 1;
    }
    return PauseOrResume(0);
}

int k7qAudioResume() {
    if (Unavailable()) return 1;
    if (StatusOf(AudioChannelState(Audio().currentChannel)) != K7Q_AUDIO_PAUSED) {
        ErrorRecord(kAudio, K7Q_AUDIO_ERR_WRONG_STATE, 1);
        return 1;
    }
    return PauseOrResume(1);
}

void k7qAudioStop() {
    if (Unavailable()) return;
    MediaCall call;
    AudioStopCurrent();
}

}  // namespace k7q
