// The sound device's life cycle: start and stop with the sound subsystem, the app's
// suspend and resume, the output's start and pause, and the per-yield pump that advances
// the mixer in real time while no output thread does.
#pragma once

#include <cstdint>

namespace k7q {

struct SoundMixer;

// Subsystem start (0) and stop.
int SoundInit();
void SoundTerminate();
// App suspended and resumed (unless AudioAllowBackground).
void SoundSuspend();
void SoundResume();
// Every yield on the app thread; now = k7qTimerGetMs().
void SoundTick(int64_t now);
// Starts the output when the device runs, nothing holds it and the master volume is up.
void SoundOutputStart();
void SoundOutputPause();
// When an application has ended, before its module goes: no callback of it runs after.
void SoundAppEnded();

// The device's mixer; null while the device is stopped.
SoundMixer* SoundMixerGet();
bool SoundStereo();
// The pump's clock reference (master volume 0 restarts it).
void SoundPumpSetLastTime(int64_t now);

}  // namespace k7q
