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
// While held, the output takes nothing from the stream (its track is paused); what it holds
// plays on when it is let go.
void MediaSoundStreamHold(MediaSoundStream* stream, bool held);
// The linear gain (0 to 1) of the frames as the output takes them (1 at the start).
void MediaSoundStreamSetGain(MediaSoundStream* stream, double gain);
// What was written so far is not played (its track seeks).
void MediaSoundStreamDrop(MediaSoundStream* stream);
// True when the output has taken every frame written; else false, and notify(token) runs once
// on the output thread when it has (unless the stream is destroyed first).
bool MediaSoundStreamWhenDrained(MediaSoundStream* stream, void (*notify)(uintptr_t), uintptr_t token);

// Installs the input into the sound output, or takes it out.
void MediaSoundInputInstall(bool on);
// The output's input: adds count frames of every stream into frames.
void MediaSoundInputAdd(void* data, int16_t* frames, int32_t count);

}  // namespace k7q
