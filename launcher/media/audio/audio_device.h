// The audio device: music files and memory buffers played on 16 channels, one media device
// a channel, through the k7qAudio functions of the game's thread. Every graph step runs on
// the UI thread (run-on-OS-thread calls); a track that stops raises K7Q_AUDIO_STOP (device
// 3, callback 2, the channel as data), at once inside the game's own play or stop call,
// else through the callback queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/k7q_audio.h"

namespace k7q {

// Errors of device 3.
enum K7qAudioError : int32_t {
    K7Q_AUDIO_ERR_PARAM = 1,
    K7Q_AUDIO_ERR_UNAVAIL = 5,
    K7Q_AUDIO_ERR_DEVICE = 6,
    K7Q_AUDIO_ERR_UNSUPPORTED = 7,
    K7Q_AUDIO_ERR_FILEFORMAT = 1000,
    K7Q_AUDIO_ERR_WRONG_STATE = 1001,
};
constexpr int32_t K7Q_AUDIO_STOP = 2;
constexpr int32_t kAudioChannels = 16;

// Subsystem start (0) and stop; the app's suspend and resume.
int AudioStart();
void AudioTerminate();
void AudioSuspend();
void AudioResumeAfterSuspend();

int32_t k7qAudioGetError();
const char* k7qAudioGetErrorString();
int32_t k7qAudioGetInt(int32_t property);
int k7qAudioSetInt(int32_t property, int32_t value);
bool k7qAudioIsCodecSupported(int32_t codec);
bool k7qAudioIsPlaying();
int k7qAudioPlay(const char* name, int32_t repeat);
int k7qAudioPlayFromBuffer(const void* bytes, uint32_t length, int32_t repeat);
int k7qAudioPause();
int k7qAudioResume();
void k7qAudioStop();
// Stops the current channel's track (raising its stop notification) with no checks.
void AudioStopCurrent();

// The format of a file's first 32 bytes (0: not known).
int32_t AudioFormatSniff(const uint8_t* bytes, size_t length);
// The audio code that the container probe finds in the open file, as a format.
int32_t AudioFormatFromContainer(int32_t file);
// Sniffs the first 32 bytes (zero-filled when the file is shorter), else the container.
int32_t AudioFormatOfFile(int32_t file);
bool AudioCodecBuiltIn(int32_t format);

}  // namespace k7q
