/*
 * Ties the mixer to the audio output and settles which of two drivers advances it. SoundInit gives
 * the output MixerFill with the mixer as its argument; while the output is not running, SoundTick
 * pumps the mixer from the app thread instead and throws the samples away. The started and
 * suspended flags in g_sound gate the moves between playing and paused, and until SoundInit has
 * stored a mixer both the tick and the start return at once.
 */
#include "launcher/media/sound/sound_device.h"

#include "launcher/core/config/config.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/media/sound/sound_mixer.h"
#include "launcher/media/sound/sound_output.h"

namespace k7q {
namespace {

constexpr int32_t kPumpMinMs = 20;
constexpr int32_t kPumpMaxMs = 100;
constexpr int32_t kPumpChunkFrames = 128;

// Changed only by the app thread (API calls and device hooks).
struct SoundStatics {
    bool started;
    bool suspended;
    bool stereo;
    int64_t pumpLastTime;
    SoundMixer* mixer;
};
SoundStatics g_sound;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void SoundPump(SoundMixer* m, int64_t now) {
    // Unsigned 32-bit subtraction stays right across a wrap: from 0xFFFFFFF0 to 0x100000010 it
    // gives 32 ms.
    uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(g_sound.pumpLastTime);
    if (elapsed < kPumpMinMs) return;
    // The clock reference is left alone here, so the first pass after an idle stretch may see a
    // long gap, which the cap below cuts to 100 ms.
    if (m->usedMask.load() == 0) {
        MixerProcessCommands(m);
        return;
    }
    g_sound.pumpLastTime = now;
    if (elapsed > kPumpMaxMs) elapsed = kPumpMaxMs;
    // At 44100 Hz, 20 ms make 882 frames: six chunks of 128 and one of 114.
    int32_t frames = static_cast<int32_t>(static_cast<int64_t>(m->outputFrequency) * elapsed / 1000);
    int16_t scratch[kPumpChunkFrames * 2];  // what is heard is dropped
    while (frames > 0) {
        int32_t k = frames < kPumpChunkFrames ? frames : kPumpChunkFrames;
        MixerProcessCommands(m);
        MixerMix(m, scratch, k);
        frames -= k;
    }
}

}  // namespace

int SoundInit() {
    StaticsZeroOnce(kStaticsSound, &g_sound, sizeof g_sound);
    SoundMixer* m = MixerCreate();
    if (!m) return 1;
    int32_t v = 0;
    if (ConfigGetK7qInt("SoundFadingDuration", &v) == 0) m->fadeSteps = FadeStepsFor(v);
    if (ConfigGetK7qInt("SoundVolScale", &v) == 0) m->volumeScale = Clamp(v, 0, 100);
    bool stereoSetting = ConfigGetK7qBoolOr("SoundStereo", 0);
    bool stereo = OutputOpen(true);
    if (!stereo && !stereoSetting) OutputOpen(false);
    g_sound.stereo = stereo;
    // Needs the output opened first, because the channel steps derive from its real frequency.
    MixerStart(m, OutputFrequency(), stereo);
    g_sound.mixer = m;
    OutputSetFill(MixerFill, m);
    MixerSetMasterVolume(m, Clamp(ConfigGetK7qIntOr("SoundVolDefault", 256), 0, 256));
    return 0;
}

void SoundTerminate() {
    if (g_sound.mixer) {
        // The output goes first, since its fill callback holds the mixer pointer.
        OutputShutdown();
        MixerDestroy(g_sound.mixer);
    }
    StaticsRelease(kStaticsSound, &g_sound, sizeof g_sound);
}

void SoundOutputStart() {
    SoundMixer* m = g_sound.mixer;
    if (!SubsystemIsEnabled(kSubsystemSound) || !m || g_sound.started || g_sound.suspended ||
        m->masterVolume.load() == 0)
        return;
    OutputResume();
    g_sound.started = true;
}

void SoundOutputPause() {
    if (!g_sound.started) return;
    g_sound.started = false;
    OutputPause();
}

void SoundSuspend() {
    if (ConfigGetK7qBoolOr("AudioAllowBackground", 0) || g_sound.suspended || !g_sound.started) return;
    g_sound.suspended = true;
    g_sound.started = false;
    OutputPause();
}

void SoundResume() {
    if (!g_sound.suspended) return;
    // Cleared before the start, which refuses while the flag is set.
    g_sound.suspended = false;
    SoundOutputStart();
}

void SoundAppEnded() {
    SoundOutputPause();
    // The thread of an output that no play has started yet still runs.
    if (OutputRunning()) OutputPause();
}

void SoundTick(int64_t now) {
    if (!g_sound.mixer || OutputRunning()) return;
    SoundPump(g_sound.mixer, now);
}

SoundMixer* SoundMixerGet() { return g_sound.mixer; }
bool SoundStereo() { return g_sound.stereo; }
void SoundPumpSetLastTime(int64_t now) { g_sound.pumpLastTime = now; }

}  // namespace k7q
