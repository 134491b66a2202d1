/*
 * Parses a 16-bit WAV file into samples, reshapes them in place and lays them out as a WAV file
 * again. ReadWav fills a Sound, then Loop, TrimSilentEnd or Fade changes it, and WriteWav turns it
 * back into bytes. MidiEndSeconds works on a MIDI file instead and gives the length a looping tune
 * is cut to. CheckTune and CheckEffect measure the samples as they stand, so they belong after the
 * shaping and before the writing. No state is shared beyond the Sound that is passed along.
 */
#include "tools/soundshape/soundshape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace soundshape {
namespace {

// Little-endian, as WAV stores numbers: the bytes 10 00 give 16. There is no bounds check, so the
// caller must know that at + bytes lies within b.
uint32_t Le(const Bytes& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}
// Big-endian, as MIDI stores numbers: the bytes 07 A1 20 give 500000. The caller checks the
// bounds, as for Le.
uint32_t Be(const Bytes& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + size_t(i)];
    return v;
}
void PutLe(Bytes* b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b->push_back(uint8_t(v >> (8 * i)));
}

int16_t Saturate(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Samples are widened before abs, so -32768 gives 32768, which an int16_t could not hold.
int32_t FramePeak(const Sound& s, int64_t frame) {
    int32_t peak = 0;
    for (int32_t c = 0; c < s.channels; ++c)
        peak = std::max(peak, std::abs(int32_t(s.samples[size_t(frame * s.channels + c)])));
    return peak;
}

// The range is half open and clamped to the sound, so callers may pass ends outside it. An empty
// range gives 0, which counts as silent.
int32_t Peak(const Sound& s, int64_t from, int64_t to) {
    int32_t peak = 0;
    for (int64_t f = std::max<int64_t>(from, 0); f < std::min(to, s.Frames()); ++f) peak = std::max(peak, FramePeak(s, f));
    return peak;
}

// At least one frame, however short the time or low the rate: 0.25 s at 44100 Hz is 11025 frames.
int64_t FramesOf(const Sound& s, double seconds) { return std::max<int64_t>(1, std::llround(seconds * s.rate)); }

// Reads a variable-length quantity; false past the end.
bool Vlq(const Bytes& b, size_t end, size_t* at, uint32_t* v) {
    *v = 0;
    // Four bytes of 7 bits are the longest form MIDI allows. 81 00 gives 1 << 7 | 0 = 128.
    for (int i = 0; i < 4; ++i) {
        if (*at >= end) return false;
        const uint8_t c = b[(*at)++];
        *v = *v << 7 | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    // A fourth byte that still announces another one is refused as well.
    return false;
}

}  // namespace

bool ReadWav(const Bytes& f, Sound* out, std::string* error) {
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF WAVE file";
        return false;
    }
    bool format = false;
    for (size_t at = 12; at + 8 <= f.size();) {
        const uint32_t size = Le(f, at + 4, 4);
        const size_t body = at + 8;
        // Compared with what is left instead of adding size to body, so a huge size cannot wrap
        // round.
        if (size > f.size() - body) {
            *error = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(f.data() + at, "fmt ", 4) == 0 && size >= 16) {
            uint32_t tag = Le(f, body, 2);
            // The sub-format's first two bytes lie at offsets 24 and 25 of the chunk, hence the
            // 26.
            if (tag == 0xFFFE && size >= 26) tag = Le(f, body + 24, 2);  // the extensible format's sub-format
            out->channels = int32_t(Le(f, body + 2, 2));
            out->rate = int32_t(Le(f, body + 4, 4));
            if (tag != 1 || Le(f, body + 14, 2) != 16 || out->channels < 1 || out->channels > 2 || out->rate <= 0) {
                *error = "not 16-bit PCM of 1 or 2 channels";
                return false;
            }
            format = true;
        } else if (std::memcmp(f.data() + at, "data", 4) == 0) {
            if (!format) {
                *error = "sound data before its format";
                return false;
            }
            // Bytes of an incomplete last frame are dropped: 10 bytes of stereo make 10 / 4 = 2
            // frames, 8 bytes.
            const size_t frames = size / (2 * size_t(out->channels));
            out->samples.resize(frames * size_t(out->channels));
            for (size_t i = 0; i < out->samples.size(); ++i) out->samples[i] = int16_t(Le(f, body + 2 * i, 2));
            return true;
        }
        // RIFF pads chunks to an even length without counting the pad byte: a size of 5 moves on
        // by 6.
        at = body + size + (size & 1);
    }
    *error = format ? "no sound data" : "no format";
    return false;
}

Bytes WriteWav(const Sound& s) {
    const uint32_t data = uint32_t(s.samples.size() * 2);
    Bytes b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 8 + 16 for the format chunk and 8 for
    // the data chunk's header make 36.
    PutLe(&b, 36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(&b, 16, 4);
    PutLe(&b, 1, 2);
    PutLe(&b, uint32_t(s.channels), 2);
    PutLe(&b, uint32_t(s.rate), 4);
    PutLe(&b, uint32_t(s.rate * s.channels * 2), 4);
    PutLe(&b, uint32_t(s.channels * 2), 2);
    PutLe(&b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    PutLe(&b, data, 4);
    for (int16_t v : s.samples) PutLe(&b, uint16_t(v), 2);
    return b;
}

bool MidiEndSeconds(const Bytes& f, double* seconds, std::string* error) {
    if (f.size() < 14 || std::memcmp(f.data(), "MThd", 4) != 0 || Be(f, 4, 4) < 6) {
        *error = "not a standard MIDI file";
        return false;
    }
    const uint32_t tracks = Be(f, 10, 2), division = Be(f, 12, 2);
    // With the top bit set, the division counts SMPTE frames instead of ticks per quarter note,
    // and the tempo map would not apply.
    if (division == 0 || (division & 0x8000)) {
        *error = "no ticks per quarter note";
        return false;
    }
    // Tempo changes from every track go into this one map by absolute tick. The entry at 0 is
    // MIDI's default of 120 beats a minute, which holds until a change replaces it.
    std::map<uint64_t, uint32_t> tempo{{0, 500000}};  // microseconds a quarter note, from a tick on
    uint64_t lastNote = 0;
    size_t at = 8 + Be(f, 4, 4);
    for (uint32_t t = 0; t < tracks; ++t) {
        if (at + 8 > f.size() || std::memcmp(f.data() + at, "MTrk", 4) != 0 || Be(f, at + 4, 4) > f.size() - at - 8) {
            *error = "track " + std::to_string(t + 1) + " is cut short";
            return false;
        }
        const size_t end = at + 8 + Be(f, at + 4, 4);
        size_t p = at + 8;
        uint64_t tick = 0;
        uint8_t running = 0;  // the last channel message's status, which a data byte repeats
        while (p < end) {
            uint32_t delta = 0, length = 0;
            // An event cut off inside its track ends that track without an error; reading goes on
            // at the next one.
            if (!Vlq(f, end, &p, &delta) || p >= end) break;
            tick += delta;
            // Under running status the byte at p is already the first data byte, so p stays on it
            // and the data length below still fits.
            const uint8_t status = (f[p] & 0x80) ? f[p++] : running;
            if (status == 0xFF) {
                if (p >= end) break;
                const uint8_t type = f[p++];
                if (!Vlq(f, end, &p, &length) || length > end - p) break;
                if (type == 0x51 && length == 3) tempo[tick] = Be(f, p, 3);
                if (type == 0x2F) break;
                p += length;
            } else if (status == 0xF0 || status == 0xF7) {
                if (!Vlq(f, end, &p, &length) || length > end - p) break;
                p += length;
            } else if (status >= 0x80) {
                running = status;
                const uint8_t kind = status & 0xF0;
                p += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                // Note-ons count too, because a note-on with velocity 0 is a common way to end a
                // note.
                if (kind == 0x80 || kind == 0x90) lastNote = std::max(lastNote, tick);
            } else {
                *error = "track " + std::to_string(t + 1) + " has data without a status";
                return false;
            }
        }
        at = end;
    }
    // Notes at tick 0 alone also end here, since they give the tune no length.
    if (lastNote == 0) {
        *error = "no notes";
        return false;
    }
    double s = 0;
    // Adds up the stretches between tempo changes. At 480 ticks a quarter, 500000 from tick 0,
    // 250000 from tick 960 and a last note at 1920 give 1.0 + 0.5 = 1.5 s.
    for (auto it = tempo.begin(); it != tempo.end() && it->first < lastNote; ++it) {
        const auto next = std::next(it);
        const uint64_t until = next == tempo.end() ? lastNote : std::min(next->first, lastNote);
        s += double(until - it->first) * it->second / 1e6 / division;
    }
    *seconds = s;
    return true;
}

void Loop(Sound* s, int64_t frames) {
    // An empty sum would make the modulo below divide by zero, so the sound is left as it is.
    if (frames <= 0 || s->channels <= 0) return;
    std::vector<int32_t> sum(size_t(frames * s->channels), 0);
    // The sum's size is a multiple of the channel count, so wrapped samples stay in their channel.
    // Six mono samples looped at 4 frames add samples 4 and 5 onto 0 and 1; a sound that is too
    // short is filled up with zeros. Clamping waits until the sums are complete, so that parts
    // which cancel out are not distorted.
    for (size_t i = 0; i < s->samples.size(); ++i) sum[i % sum.size()] += s->samples[i];
    s->samples.resize(sum.size());
    for (size_t i = 0; i < sum.size(); ++i) s->samples[i] = Saturate(sum[i]);
}

void TrimSilentEnd(Sound* s) {
    // A sound that is silent throughout takes last down to -1 and ends up empty, which Fade
    // accepts.
    int64_t last = s->Frames() - 1;
    while (last >= 0 && FramePeak(*s, last) < kSilentPeak) --last;
    s->samples.resize(size_t((last + 1) * s->channels));
    Fade(s, 0, kFadeOutSeconds);
}

void Fade(Sound* s, double inSeconds, double outSeconds) {
    const int64_t frames = s->Frames();
    // A fade is never longer than the sound. In a sound shorter than both together the ramps
    // overlap and their gains multiply.
    const int64_t in = std::min(frames, inSeconds > 0 ? FramesOf(*s, inSeconds) : 0);
    const int64_t out = std::min(frames, outSeconds > 0 ? FramesOf(*s, outSeconds) : 0);
    auto scale = [&](int64_t frame, double gain) {
        for (int32_t c = 0; c < s->channels; ++c) {
            int16_t& v = s->samples[size_t(frame * s->channels + c)];
            v = int16_t(std::lround(v * gain));
        }
    };
    // The outermost frame gets gain 0 at either end; full gain starts just past the ramp. The
    // second loop counts backwards from the last frame.
    for (int64_t f = 0; f < in; ++f) scale(f, double(f) / double(in));
    for (int64_t f = 0; f < out; ++f) scale(frames - 1 - f, double(f) / double(out));
}

std::string CheckTune(const Sound& s) {
    const int64_t gap = FramesOf(s, kGapSeconds);
    const std::string ms = std::to_string(std::llround(kGapSeconds * 1000)) + " ms";
    if (s.Frames() < gap) return "it is shorter than " + ms;
    if (Peak(s, 0, gap) < kSilentPeak) return "its first " + ms + " are silent";
    if (Peak(s, s.Frames() - gap, s.Frames()) < kSilentPeak) return "its last " + ms + " are silent: a pause";
    return "";
}

std::string CheckEffect(const Sound& s) {
    const int64_t ms = FramesOf(s, 0.001), frames = s.Frames();
    // With a peak of 20000 the room is 1000: the first millisecond may reach 20000 / 10 + 1000 =
    // 3000, the last one 20000 / 20 + 1000 = 2000.
    const int32_t peak = Peak(s, 0, frames), room = peak / 20;
    const int64_t in = std::llround(kFadeInSeconds * 1000), out = std::llround(kFadeOutSeconds * 1000);
    // Only whole milliseconds inside the sound are measured, so a very short effect is checked
    // over fewer steps.
    for (int64_t k = 0; k < in && (k + 1) * ms <= frames; ++k) {
        const int32_t level = Peak(s, k * ms, (k + 1) * ms);
        if (level > peak * (k + 1) / in + room)
            return "it starts too loud: level " + std::to_string(level) + " in millisecond " + std::to_string(k + 1) +
                   " of its peak " + std::to_string(peak) + " (a click)";
    }
    // Here k counts back from the end, so k = 0 is the last millisecond and has the tightest
    // limit.
    for (int64_t k = 0; k < out && (k + 1) * ms <= frames; ++k) {
        const int32_t level = Peak(s, frames - (k + 1) * ms, frames - k * ms);
        if (level > peak * (k + 1) / out + room)
            return "it stops too loud: level " + std::to_string(level) + " " + std::to_string(k + 1) +
                   " milliseconds before its end, of its peak " + std::to_string(peak) + " (a click)";
    }
    return "";
}

}  // namespace soundshape
