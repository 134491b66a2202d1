// The sound shaper on small sounds made here: a loop's length and its folded tail, the end of
// a MIDI tune under its tempo map, the trimmed end of a tune played once, an effect's fades,
// and the checks that refuse a gap or a click.
#include "tools/soundshape/soundshape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace soundshape {
namespace {

constexpr int32_t kRate = 1000;

// A mono sound: a tone of the amplitude for `sounding` frames, then silence.
Sound Tone(int64_t sounding, int64_t silent, int32_t amplitude = 10000) {
    Sound s;
    s.rate = kRate;
    s.channels = 1;
    for (int64_t i = 0; i < sounding; ++i)
        s.samples.push_back(int16_t(std::lround(amplitude * std::sin(2 * M_PI * 50.0 * double(i) / kRate))));
    s.samples.resize(size_t(sounding + silent), 0);
    return s;
}

TEST(SoundShape, ALoopIsCutAtItsEndWithTheTailFoldedOntoItsBeginning) {
    Sound s;
    s.rate = kRate;
    s.channels = 2;
    // Frames 0..9 (both channels the frame's number, the right one negated), looped at 4: frames 4..7
    // and 8..9 land on 0..3 and 0..1.
    for (int16_t f = 0; f < 10; ++f) s.samples.insert(s.samples.end(), {int16_t(f * 1000), int16_t(-f * 1000)});
    Loop(&s, 4);
    const std::vector<int16_t> folded = {12000, -12000, 15000, -15000, 8000, -8000, 10000, -10000};
    EXPECT_EQ(s.samples, folded);

    Sound loud;
    loud.rate = kRate;
    loud.channels = 1;
    loud.samples = {30000, -30000, 30000, -30000};
    Loop(&loud, 2);
    EXPECT_EQ(loud.samples, (std::vector<int16_t>{32767, -32768})) << "sums saturate";
}

// A MIDI file of one track: the header's division, then the track's events after their deltas.
Bytes Midi(uint16_t division, const std::vector<uint8_t>& events) {
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(division >> 8), uint8_t(division)};
    b.insert(b.end(), {'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(events.size())});
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

TEST(SoundShape, AMidiTuneEndsWithItsLastNoteUnderItsTempoMap) {
    struct Row {
        const char* name;
        Bytes file;
        double seconds;
    } rows[] = {
        // The default 120 beats a minute: 960 ticks of 480 a beat are a second.
        {"default tempo", Midi(480, {0x00, 0x90, 60, 100, 0x87, 0x40, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0}), 1.0},
        // 0.6 s a beat, a change to 0.3 s after one beat with a second note, a note off by
        // running status after another beat (0.9 s), then only a controller, and the end 25
        // ticks on.
        {"tempo change and running status",
         Midi(480, {0x00, 0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 0x00, 0x90, 60, 100, 0x83, 0x60, 0xFF, 0x51, 3, 0x04,
                    0x93, 0xE0, 0x00, 0x90, 62, 100, 0x83, 0x60, 60, 0, 0x10, 0xB0, 7, 100, 0x19, 0xFF, 0x2F, 0}),
         0.9},
    };
    for (const Row& r : rows) {
        double seconds = -1;
        std::string error;
        ASSERT_TRUE(MidiEndSeconds(r.file, &seconds, &error)) << r.name << ": " << error;
        EXPECT_NEAR(seconds, r.seconds, 1e-9) << r.name;
    }
    double seconds = 0;
    std::string error;
    EXPECT_FALSE(MidiEndSeconds(Midi(480, {0x00, 0xFF, 0x2F, 0}), &seconds, &error));
    EXPECT_EQ(error, "no notes");
    EXPECT_FALSE(MidiEndSeconds(Bytes{'M', 'T', 'h', 'd'}, &seconds, &error));
}

TEST(SoundShape, ATunePlayedOnceEndsWhereItsSoundDiesAway) {
    Sound s = Tone(600, 2000);
    s.samples[599] = 200;  // the last sample above the silent peak
    s.samples[600] = kSilentPeak - 1;
    TrimSilentEnd(&s);
    ASSERT_EQ(s.Frames(), 600);
    EXPECT_EQ(s.samples.back(), 0) << "its last frames fade out";
    EXPECT_EQ(CheckTune(s), "");
}

TEST(SoundShape, ATuneThatBeginsOrEndsInSilenceIsRefused) {
    EXPECT_EQ(CheckTune(Tone(2000, 0)), "");
    EXPECT_EQ(CheckTune(Tone(2000, 249)), "") << "less than the gap that is heard";
    EXPECT_NE(CheckTune(Tone(2000, 250)).find("last 250 ms"), std::string::npos);
    Sound late = Tone(2000, 0);
    for (int i = 0; i < 250; ++i) late.samples[size_t(i)] = 0;
    EXPECT_NE(CheckTune(late).find("first 250 ms"), std::string::npos);
}

TEST(SoundShape, AnEffectFadesInAndOutAndOneThatClicksIsRefused) {
    Sound s = Tone(500, 0, 30000);
    s.samples[0] = 30000;  // full level in its first frame
    EXPECT_NE(CheckEffect(s).find("starts too loud"), std::string::npos);
    Fade(&s, kFadeInSeconds, kFadeOutSeconds);
    EXPECT_EQ(s.samples.front(), 0);
    EXPECT_EQ(s.samples.back(), 0);
    EXPECT_EQ(CheckEffect(s), "");

    Sound cut = Tone(500, 0, 30000);
    Fade(&cut, kFadeInSeconds, 0);
    cut.samples.back() = -30000;
    EXPECT_NE(CheckEffect(cut).find("stops too loud"), std::string::npos);
}

TEST(SoundShape, WavFilesRoundTrip) {
    Sound s = Tone(20, 5);
    s.channels = 1;
    Sound back;
    std::string error;
    ASSERT_TRUE(ReadWav(WriteWav(s), &back, &error)) << error;
    EXPECT_EQ(back.rate, kRate);
    EXPECT_EQ(back.channels, 1);
    EXPECT_EQ(back.samples, s.samples);
    Bytes eight = WriteWav(s);
    eight[34] = 8;  // bits a sample
    EXPECT_FALSE(ReadWav(eight, &back, &error));
}

}  // namespace
}  // namespace soundshape
