// Sound output: the mixer's frames played through a host sound sink by one output thread
// that wakes every 10 ms and keeps the sink a fixed number of frames ahead of what plays.
// Open, pause, resume and shutdown run on the launcher's main thread; pause and shutdown
// end the thread before they touch the sink.
#pragma once

#include <cstdint>

namespace k7q {

using OutputFillFn = void (*)(void* data, int16_t* frames, int32_t count);

// Frames a second once a sink has opened; 22050 before.
constexpr int32_t kOutputFrequency = 44100;
constexpr int32_t kOutputFrequencyClosed = 22050;
// The least fill-ahead: 120 ms at the output frequency.
constexpr int32_t kOutputFillAheadMin = kOutputFrequency * 120 / 1000;

// Opens the sink chosen by the settings SoundSink ("alsa", "null" or "wav"; ALSA falls
// back to null when no device opens) and SoundSinkFile (the WAV file's host path) and
// starts the thread; false when already open or no sink opened.
bool OutputOpen(bool stereo);
// The thread fills through fill(data, ...) from here on (none: it does not fill).
void OutputSetFill(OutputFillFn fill, void* data);
// A further input that adds its frames (with saturation) after the fill (none: nothing).
void OutputSetInput(OutputFillFn add, void* data);
void OutputPause();
void OutputResume();
void OutputShutdown();

int32_t OutputFrequency();
int32_t OutputChannels();
int32_t OutputFillAhead();
// Whether the output thread runs (the mixer is then advanced by it, not by the pump).
bool OutputRunning();

}  // namespace k7q
