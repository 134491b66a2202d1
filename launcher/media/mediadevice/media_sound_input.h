// The sound of the media graphs joins the sound output as one more input: each playing graph
// writes its frames into a stream of its own (on its streaming thread), and the output
// thread adds every stream's frames, with saturation, after the mixer's channels.
#pragma once

#include <cstdint>

namespace k7q {

struct MediaSoundStream;

// A stream of frames at rate and channels (the output's); null when the table is full.
MediaSoundStream* MediaSoundStreamCreate(int32_t rate, int32_t channels);
// Only once nothing writes into it any more.
void MediaSoundStreamDestroy(MediaSoundStream* stream);
// Frames that do not fit (the output is not taking any) are dropped.
void MediaSoundStreamWrite(void* stream, const int16_t* frames, int32_t count);

// Installs the input into the sound output, or takes it out.
void MediaSoundInputInstall(bool on);
// The output's input: adds count frames of every stream into frames.
void MediaSoundInputAdd(void* data, int16_t* frames, int32_t count);

}  // namespace k7q
