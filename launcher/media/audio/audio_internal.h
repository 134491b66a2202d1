// What the audio device's API (game thread) and its channels (UI thread) share.
#pragma once

#include <cstdint>

#include "launcher/media/audio/audio_device.h"
#include "launcher/media/mediadevice/media_device.h"

namespace k7q {

// Zeroed the first time the device starts.
struct AudioState {
    int32_t appliedVolume[kAudioChannels];
    int32_t volume[kAudioChannels];
    int32_t suspendRecord[kAudioChannels];
    int32_t defaultVolume;
    int32_t volumeScale;
    int32_t channelCount;
    int32_t currentChannel;
    MediaSlotArray slots;
};
AudioState& Audio();

// Run on the UI thread through ThreadRunOnOS; answer 0 or 1.
uintptr_t AudioStartPlaybackOnUi(uintptr_t path, uintptr_t repeat, uintptr_t format, uintptr_t, uintptr_t,
                                 uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
uintptr_t AudioStartBufferPlaybackOnUi(uintptr_t bytes, uintptr_t length, uintptr_t repeat, uintptr_t format,
                                       uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                       uintptr_t);
uintptr_t AudioStopOnUi(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                        uintptr_t, uintptr_t, uintptr_t, uintptr_t);
// Why a pause or resume was refused; the game's thread records it (the UI thread keeps no
// error texts).
struct AudioRefusal {
    int32_t code;
    const char* text;
};
// resume: 0 pauses, 1 resumes. Answers 0, or the AudioRefusal.
uintptr_t AudioPauseOnUi(uintptr_t resume, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                         uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
uintptr_t AudioSetVolumeOnUi(uintptr_t volume, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
uintptr_t AudioSeekOnUi(uintptr_t ms, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                        uintptr_t, uintptr_t, uintptr_t, uintptr_t);

// The media state of a channel's device (0 without one), and the current channel's
// position or duration in ms.
int32_t AudioChannelState(int32_t channel);
int64_t AudioChannelTime(bool duration);
void AudioNotifyStop(int32_t channel);

}  // namespace k7q
