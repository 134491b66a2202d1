// The `k7qAudio` family: music files and buffers on channels; property, status and codec ids.
#pragma once

#include <cstdint>

// k7qAudioGetInt and k7qAudioSetInt properties; the channel ones apply to the current channel.
enum K7qAudioProperty : int32_t {
    K7Q_AUDIO_VOLUME = 0,          // of the current channel, settable
    K7Q_AUDIO_STATUS = 1,          // a K7qAudioStatus
    K7Q_AUDIO_POSITION = 2,        // milliseconds played
    K7Q_AUDIO_VOLUME_DEFAULT = 3,
    K7Q_AUDIO_CHANNEL = 4,         // the current channel, settable
    K7Q_AUDIO_NUM_CHANNELS = 5,
    K7Q_AUDIO_AVAILABLE = 6,
    K7Q_AUDIO_RESERVED_7 = 7,      // 0
    K7Q_AUDIO_DURATION = 8,        // milliseconds
    K7Q_AUDIO_HTTP_AVAILABLE = 9,
};
enum K7qAudioStatus : int32_t {
    K7Q_AUDIO_STOPPED = 0,
    K7Q_AUDIO_PLAYING = 1,
    K7Q_AUDIO_PAUSED = 2,
    K7Q_AUDIO_FAILED = 3,
};
enum K7qAudioCodec : int32_t {
    K7Q_AUDIO_CODEC_MIDI = 1,
    K7Q_AUDIO_CODEC_MP3 = 2,
    K7Q_AUDIO_CODEC_AAC = 3,
    K7Q_AUDIO_CODEC_AACPLUS = 4,
    K7Q_AUDIO_CODEC_QCP = 5,
    K7Q_AUDIO_CODEC_PCM = 6,
    K7Q_AUDIO_CODEC_SPF = 7,
    K7Q_AUDIO_CODEC_AMR = 8,
    K7Q_AUDIO_CODEC_MP4 = 9,
    K7Q_AUDIO_CODEC_OGG = 10,
};
