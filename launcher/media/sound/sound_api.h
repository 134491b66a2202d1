// The k7qSound family of the system API (device 11) over the device's mixer. Changes go to
// the mixer as queued commands; rates, volumes and the default frequency are stored at once.
#pragma once

#include <cstdint>

#include "api/k7q_sound.h"

namespace k7q {

int32_t k7qSoundGetError();
const char* k7qSoundGetErrorString();
int32_t k7qSoundGetInt(int32_t property);
int k7qSoundSetInt(int32_t property, int32_t value);
int32_t k7qSoundGetFreeChannel();
void k7qSoundStopAllChannels();
void k7qSoundPauseAllChannels();
void k7qSoundResumeAllChannels();
int k7qSoundChannelPlay(int32_t channel, const int16_t* samples, uint32_t sampleCount, int32_t repeatCount,
                        uint32_t loopFrom);
int k7qSoundChannelStop(int32_t channel);
int k7qSoundChannelPause(int32_t channel);
int k7qSoundChannelResume(int32_t channel);
int k7qSoundChannelRegister(int32_t channel, int32_t type, K7qSoundCallback function, void* userData);
int k7qSoundChannelUnRegister(int32_t channel, int32_t type);
int32_t k7qSoundChannelGetInt(int32_t channel, int32_t property);
int k7qSoundChannelSetInt(int32_t channel, int32_t property, int32_t value);
int64_t k7qSoundChannelGetInt64(int32_t channel, int32_t property);
int k7qSoundChannelSetInt64(int32_t channel, int32_t property, int64_t value);

}  // namespace k7q
