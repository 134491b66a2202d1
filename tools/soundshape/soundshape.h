// The sound shaper: what the sample data's rendered tunes and effects become before they are
// encoded. A looping tune is cut at the end of its last bar with the notes still sounding
// there folded onto its beginning, so that it goes round without a gap; a tune played once
// ends where its sound dies away; an effect fades in and out, so that it does not click. The
// checks say what a player would hear as a gap or a click.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundshape {

using Bytes = std::vector<uint8_t>;

// 16-bit PCM, interleaved.
struct Sound {
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<int16_t> samples;

    int64_t Frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

// A RIFF WAVE file of 16-bit PCM (plain or extensible format), 1 or 2 channels.
bool ReadWav(const Bytes& file, Sound* out, std::string* error);
Bytes WriteWav(const Sound& sound);

// The time of a standard MIDI file's last note event (its tempo map applied), in seconds: the
// end of the tune's last note, which a tune written bar by bar ends on.
bool MidiEndSeconds(const Bytes& file, double* seconds, std::string* error);

// The peak level below which a stretch counts as silent: -60 dB of full scale.
constexpr int32_t kSilentPeak = 33;
// How long a silent stretch at either end of a tune is heard as a gap.
constexpr double kGapSeconds = 0.25;
// An effect's fades: long enough that its first and last milliseconds stay soft once the
// encoder has smeared them.
constexpr double kFadeInSeconds = 0.010;
constexpr double kFadeOutSeconds = 0.020;

// Exactly frames long: what sounds past the end is added onto the beginning (saturated).
void Loop(Sound* sound, int64_t frames);
// Cut behind its last sample at or above the silent peak, the last kFadeOutSeconds faded.
void TrimSilentEnd(Sound* sound);
// Fades of the given lengths at both ends, straight ramps from and to 0.
void Fade(Sound* sound, double inSeconds, double outSeconds);

// "" when the tune neither begins nor ends with a silent gap; else what is wrong.
std::string CheckTune(const Sound& sound);
// "" when the effect rises from silence over its fade-in and falls to it over its fade-out,
// millisecond by millisecond, with a twentieth of its peak to spare for the encoder; else what
// is wrong.
std::string CheckEffect(const Sound& sound);

}  // namespace soundshape
