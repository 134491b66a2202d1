/*
 * Tests the sound mixer without an audio device: commands go into the mixer's ring, Fill runs a
 * pass that carries them out and returns the samples, and the tests compare these with exact
 * values. The callbacks count into a Calls that the test passes as user data. Sample data and
 * Calls belong to the test and are used by pointer, so they have to outlive the passes that use
 * them. Volumes are in 256ths and sample positions in 4096ths.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "launcher/core/threads/thread_record.h"
#include "launcher/media/sound/sound_mixer.h"

using namespace k7q;

namespace {

// Serves both ways: stops, ends and repeatsSeen record what the mixer reported, while the other
// fields set how the callbacks answer.
struct Calls {
    int stops = 0;
    int ends = 0;
    std::vector<int32_t> repeatsSeen;
    int32_t endResult = 1;
    int32_t generateFrames = 0;  // frames each generate call writes
    bool generateEnds = false;
};

int32_t OnStop(void* record, void* user) {
    auto* info = static_cast<K7qSoundStopInfo*>(record);
    // OR-ing the three fields gives 0 just when all of them are 0.
    EXPECT_EQ(info->reserved[0] | info->reserved[1] | info->reserved[2], 0);
    ++static_cast<Calls*>(user)->stops;
    return 0;
}
int32_t OnEnd(void* record, void* user) {
    auto* calls = static_cast<Calls*>(user);
    ++calls->ends;
    calls->repeatsSeen.push_back(static_cast<K7qSoundEndInfo*>(record)->repeatsLeft);
    // The answer decides whether the channel goes on: 0 stops it, 1 starts another pass.
    return calls->endResult;
}
int32_t OnGenerate(void* record, void* user) {
    auto* info = static_cast<K7qSoundFillInfo*>(record);
    auto* calls = static_cast<Calls*>(user);
    // Never writes more than the mixer has room for. Counts are in frames, so a stereo frame takes
    // two entries of the target, and the return value is frames too.
    int32_t k = std::min(calls->generateFrames, info->framesWanted);
    int32_t width = info->stereo ? 2 : 1;
    // When mixing, 1000 is added to what other channels have already written; otherwise the old
    // content is replaced.
    for (int32_t i = 0; i < k * width; ++i) info->target[i] = static_cast<int16_t>(info->mix ? info->target[i] + 1000 : 1000);
    info->endOfSample = calls->generateEnds;
    return k;
}

std::vector<int16_t> Ramp(int n, int from = 1) {
    // Rising values make each sample distinct, so one that is lost, repeated or out of place shows
    // up in a comparison.
    std::vector<int16_t> v(n);
    std::iota(v.begin(), v.end(), static_cast<int16_t>(from));
    return v;
}

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        // The thread record exists before the mixer is made and is released after it is destroyed.
        ThreadRecordCreate();
        Make(44100, false);
    }
    void TearDown() override {
        MixerDestroy(m);
        ThreadRecordRelease();
    }
    void Make(int32_t frequency, bool stereo, int32_t fadeSteps = kFadeStepsDefault) {
        // A test may call this again for another output format; the mixer from SetUp is then
        // replaced.
        if (m) MixerDestroy(m);
        m = MixerCreate();
        // The fade setting is in place before the mixer starts.
        m->fadeSteps = fadeSteps;
        MixerStart(m, frequency, stereo);
        MixerSetMasterVolume(m, 256);
    }
    std::vector<int16_t> Fill(int32_t frames) {
        // The fill pattern is not silence, so frames that the mixer fails to write cannot pass for
        // zeros.
        std::vector<int16_t> out(static_cast<size_t>(frames) * (m->stereo ? 2 : 1), 0x5555);
        MixerFill(m, out.data(), frames);
        return out;
    }
    void Queue(uint32_t command, int32_t channel, std::initializer_list<uintptr_t> args = {}) {
        ASSERT_TRUE(MixerQueue(m, command, channel, args));
    }
    void Register(uint32_t command, int32_t channel, K7qSoundCallback f, Calls* calls) {
        // The callback and its user data travel through the ring as two plain integers.
        Queue(command, channel, {reinterpret_cast<uintptr_t>(f), reinterpret_cast<uintptr_t>(calls)});
    }
    // Plays at the output frequency: samples are copied one to one.
    void PlayDirect(int32_t channel, const std::vector<int16_t>& data, int32_t repeat, uint32_t loopFrom = 0) {
        // 44100 matches the output that SetUp makes.
        Queue(kMixerRate, channel, {44100});
        ASSERT_TRUE(MixerPlay(m, channel, data.data(), static_cast<uint32_t>(data.size()), repeat, loopFrom));
    }
    SoundMixer* m = nullptr;
};

TEST_F(Mixer, StepsFollowTheRateRatioOfTheOutput) {
    // The expected steps fit rate * 23 / 256, cut down: 22050 gives 1981.05 and 11000 gives 988.3.
    // By the same sum 44100 would give 3962, so the equal rate has to be treated apart to yield
    // exactly 4096, one whole sample per frame.
    EXPECT_EQ(m->rateRatio.load(), 23);
    EXPECT_EQ(MixerStepFor(m, 22050), 1981);
    EXPECT_EQ(MixerStepFor(m, 11000), 988);
    EXPECT_EQ(MixerStepFor(m, 44100), 4096);

    // A 22050 Hz channel advances 1981/4096 of a sample per frame.
    std::vector<int16_t> data = Ramp(1000);
    Queue(kMixerRate, 3, {22050});
    ASSERT_TRUE(MixerPlay(m, 3, data.data(), 1000, 1, 0));
    Fill(100);
    const ResampleCursor& c = m->channels[3]->cursor;
    // Whole samples and the remaining phase make one position: 198100 is 48 samples and a phase of
    // 1492. A phase lost between frames would show here.
    int64_t position = (c.current - data.data()) * 4096 + c.phase;
    EXPECT_EQ(position, 100 * 1981);
}

TEST_F(Mixer, DirectCopyKeepsSamplesAndVolumeShiftsArithmetically) {
    std::vector<int16_t> data = {1000, -1000, -1, 32767, -32768, 3};
    PlayDirect(0, data, 0);
    std::vector<int16_t> out = Fill(6);
    EXPECT_EQ(out, data);

    // Half volume multiplies by 128 and shifts right by 8, which rounds down: 3 becomes 1, while
    // -1 stays -1 where a division would give 0.
    Queue(kMixerVolume, 0, {128});
    // Queues the play command directly; the end pointer is one past the last of the six samples.
    Queue(kMixerPlay, 0, {reinterpret_cast<uintptr_t>(data.data()), reinterpret_cast<uintptr_t>(data.data() + 6), 0,
                          reinterpret_cast<uintptr_t>(data.data())});
    out = Fill(6);
    EXPECT_EQ(out, (std::vector<int16_t>{500, -500, -1, 16383, -16384, 1}));
}

TEST_F(Mixer, ChannelsAddWithSaturation) {
    std::vector<int16_t> a = {30000, -30000, 100}, b = {30000, -30000, -50};
    PlayDirect(0, a, 0);
    PlayDirect(1, b, 0);
    // 30000 + 30000 is 60000, which must stop at 32767 and not wrap round to a negative value; 100
    // - 50 fits and stays exact.
    EXPECT_EQ(Fill(3), (std::vector<int16_t>{32767, -32768, 50}));
}

TEST_F(Mixer, OnePassPlaysTheDataOnceThenStopsAndFreesTheChannel) {
    Calls calls;
    Register(kMixerSetStopCallback, 0, OnStop, &calls);
    std::vector<int16_t> data = Ramp(100);
    PlayDirect(0, data, 1);
    // The bit for channel 0 is set as soon as the play is queued, before any pass has run.
    EXPECT_EQ(m->usedMask.load(), 1u);
    std::vector<int16_t> out = Fill(441);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 100), data);
    // The pass is longer than the data: 441 frames less 100 samples leaves 341 of silence, and the
    // channel is free again by the end of the same pass.
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 100, out.end()), std::vector<int16_t>(341, 0));
    EXPECT_EQ(calls.stops, 1);
    EXPECT_EQ(m->usedMask.load(), 0u);
    EXPECT_FALSE(ChannelIsPlaying(m->channels[0]));
}

TEST_F(Mixer, LaterPassesStartAtTheLoopStart) {
    std::vector<int16_t> data = Ramp(100);
    // Two passes from loop start 50 give 1 to 100 and then 51 to 100, so 150 samples are heard and
    // the last 50 frames are silent.
    PlayDirect(0, data, 2, 50);
    std::vector<int16_t> out = Fill(200);
    std::vector<int16_t> expected(data);
    expected.insert(expected.end(), data.begin() + 50, data.end());
    expected.resize(200, 0);
    EXPECT_EQ(out, expected);
}

TEST_F(Mixer, EndOfSampleCallbackDecidesAlone) {
    struct Case {
        int32_t result;
        int32_t repeat;
        bool playingAfter;
    };
    // The first case stops although 5 passes were asked for, the second goes on although 1 was:
    // with a callback set, the repeat count has no say.
    for (Case c : {Case{0, 5, false}, Case{1, 1, true}}) {
        Calls calls;
        calls.endResult = c.result;
        Register(kMixerSetEndCallback, 0, OnEnd, &calls);
        Register(kMixerSetStopCallback, 0, OnStop, &calls);
        std::vector<int16_t> data = Ramp(10);
        PlayDirect(0, data, c.repeat);
        // 35 frames over 10 samples reach the end at 10, 20 and 30, hence three calls when the
        // channel goes on.
        Fill(35);
        EXPECT_EQ(ChannelIsPlaying(m->channels[0]), c.playingAfter) << c.result;
        EXPECT_EQ(calls.ends, c.result ? 3 : 1);
        EXPECT_EQ(calls.stops, c.result ? 0 : 1);
        // The callbacks go before the stop, as they point to this round's calls; the one-frame
        // pass makes the mixer read both commands.
        Queue(kMixerClearCallbacks, 0);
        Queue(kMixerStop, 0);
        Fill(1);
    }
}

TEST_F(Mixer, NegativeRepeatCountsRepeatLikeForeverAndCountDown) {
    Calls calls;
    Register(kMixerSetEndCallback, 0, OnEnd, &calls);
    std::vector<int16_t> data = Ramp(10);
    PlayDirect(0, data, -2);
    Fill(30);
    // The count is lowered before the callback sees it and never reaches a stopping value: from -2
    // it reads -3, -4 and -5.
    EXPECT_EQ(calls.repeatsSeen, (std::vector<int32_t>{-3, -4, -5}));
    Queue(kMixerClearCallbacks, 0);
    PlayDirect(0, data, 0);
    Register(kMixerSetEndCallback, 0, OnEnd, &calls);
    calls.repeatsSeen.clear();
    Fill(20);
    // A count of 0 repeats as well but does not run down: both ends report -1.
    EXPECT_EQ(calls.repeatsSeen, (std::vector<int32_t>{-1, -1}));
}

TEST_F(Mixer, GenerateAudioCallbackThatEndsStopsTheChannelWithSilenceAfter) {
    Calls calls;
    calls.generateFrames = 10;
    calls.generateEnds = true;
    Register(kMixerSetGenerateCallback, 2, OnGenerate, &calls);
    Register(kMixerSetStopCallback, 2, OnStop, &calls);
    std::vector<int16_t> data = Ramp(4);
    // A channel needs data to start playing even if a callback makes its sound; the values 1 to 4
    // are not heard.
    ASSERT_TRUE(MixerPlay(m, 2, data.data(), 4, 1, 0));
    std::vector<int16_t> out = Fill(441);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 10), std::vector<int16_t>(10, 1000));
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 10, out.end()), std::vector<int16_t>(431, 0));
    EXPECT_EQ(calls.stops, 1);
    EXPECT_FALSE(ChannelIsPlaying(m->channels[2]));
}

TEST_F(Mixer, GenerateAudioCallbackThatNeverWritesDoesNotHoldThePass) {
    Calls calls;  // writes 0 frames and never ends
    Register(kMixerSetGenerateCallback, 0, OnGenerate, &calls);
    std::vector<int16_t> data = Ramp(4);
    ASSERT_TRUE(MixerPlay(m, 0, data.data(), 4, 0, 0));
    // A callback that returns 0 frames without ending must not be asked again and again in the
    // same pass. The rest becomes silence and the channel plays on.
    EXPECT_EQ(Fill(64), std::vector<int16_t>(64, 0));
    EXPECT_TRUE(ChannelIsPlaying(m->channels[0]));
}

TEST_F(Mixer, PauseFadesOutOverFourteenStepsAndResumeFadesBackIn) {
    std::vector<int16_t> data(4000, 1500);
    PlayDirect(0, data, 0);
    Fill(20);
    Queue(kMixerPause, 0);
    std::vector<int16_t> out = Fill(300);
    // Each step lasts 20 frames and lowers the level by a fifteenth: 1400 first, 100 in the
    // fourteenth. That takes 280 of the 300 frames and leaves 20 silent ones.
    for (int step = 0; step < 14; ++step)
        for (int i = 0; i < 20; ++i) ASSERT_EQ(out[step * 20 + i], 1500 * (14 - step) / 15) << step;
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 280, out.end()), std::vector<int16_t>(20, 0));
    const int16_t* pausedAt = m->channels[0]->cursor.current;
    EXPECT_EQ(Fill(100), std::vector<int16_t>(100, 0));  // skipped: it does not advance
    EXPECT_EQ(m->channels[0]->cursor.current, pausedAt);
    EXPECT_EQ(m->channels[0]->paused.load(), 1);

    Queue(kMixerResume, 0);
    out = Fill(300);
    // The way back mirrors this, from 100 up to 1400, with the full 1500 from frame 280 on.
    for (int step = 0; step < 14; ++step) ASSERT_EQ(out[step * 20], 1500 * (step + 1) / 15) << step;
    EXPECT_EQ(out[280], 1500);
    EXPECT_EQ(out[299], 1500);
}

TEST_F(Mixer, WithoutFadeStepsStopActsAtTheNextPass) {
    // 19 frames are less than one step of 20, so there is no fade at all.
    Make(44100, false, FadeStepsFor(19));
    EXPECT_EQ(m->fadeSteps, 0);
    Calls calls;
    Register(kMixerSetStopCallback, 0, OnStop, &calls);
    std::vector<int16_t> data(100, 700);
    PlayDirect(0, data, 0);
    Fill(10);
    Queue(kMixerStop, 0);
    // The silence starts with the first frame, and the stop callback runs in that same pass.
    EXPECT_EQ(Fill(10), std::vector<int16_t>(10, 0));
    EXPECT_EQ(calls.stops, 1);
}

TEST_F(Mixer, FadeStepsOfTheSetting) {
    struct Case {
        int32_t frames, steps;
    };
    // A step is 20 frames, cut down and kept between 0 and 125: 2600 frames would make 130 steps,
    // and a negative setting counts as none.
    for (Case c : {Case{19, 0}, Case{20, 1}, Case{300, 15}, Case{2500, 125}, Case{2600, 125}, Case{-4, 0}})
        EXPECT_EQ(FadeStepsFor(c.frames), c.steps) << c.frames;
}

TEST_F(Mixer, MasterVolumeZeroSilencesWhileChannelsAdvance) {
    std::vector<int16_t> data = Ramp(100);
    PlayDirect(0, data, 1);
    MixerSetMasterVolume(m, 0);
    EXPECT_EQ(Fill(50), std::vector<int16_t>(50, 0));
    // A silent channel still moves on by 50 samples, so it is in the right place when the volume
    // comes back.
    EXPECT_EQ(m->channels[0]->cursor.current, data.data() + 50);
    MixerSetMasterVolume(m, 128);
    std::vector<int16_t> out = Fill(2);
    EXPECT_EQ(out, (std::vector<int16_t>{25, 26}));  // samples 51 and 52 at half level
}

TEST_F(Mixer, ResamplerInterpolatesAndRunsTheLastSampleOutTowardZero) {
    ResampleCursor c{};
    std::vector<int16_t> data = {0, 4096, 8192};
    c.current = data.data();
    c.loopStart = data.data();
    c.end = data.data() + 3;
    c.repeatsLeft = 1;
    // 2048 is half a sample per frame, so each second output lies midway between two samples.
    c.step = 2048;
    c.volume = 256;
    std::vector<int16_t> out(8, 7);
    bool ended = false;
    int32_t n = ResampleMix(out.data(), 8, false, &ended, &c);
    // Six of the eight frames are filled. The last one, 4096, lies between the final 8192 and an
    // assumed 0, since no sample follows.
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + n),
              (std::vector<int16_t>{0, 2048, 4096, 6144, 8192, 4096}));
    EXPECT_TRUE(ended);

    // Without mixing, levels above unity (the recording's) saturate too.
    std::vector<int16_t> loud = {20000, 20000, 20000};
    // A volume of 512 doubles 20000 to 40000, beyond the 16-bit range. The step of 4095 is just
    // off the one to one step.
    c = ResampleCursor{loud.data(), loud.data(), loud.data() + 3, 1, 0, 4096 - 1, 512, 0, 0};
    ResampleMix(out.data(), 1, false, &ended, &c);
    EXPECT_EQ(out[0], 32767);
}

TEST_F(Mixer, StereoOutputCarriesMonoChannelsOnBothSides) {
    Make(44100, true);
    std::vector<int16_t> data = {100, -200, 300};
    PlayDirect(0, data, 0);
    EXPECT_EQ(Fill(3), (std::vector<int16_t>{100, 100, -200, -200, 300, 300}));

    Calls calls;
    // More than any pass here asks for, so OnGenerate cuts it down to the 3 frames wanted.
    calls.generateFrames = 1000;
    Register(kMixerSetStereoCallback, 1, OnGenerate, &calls);
    std::vector<int16_t> dummy = Ramp(8);
    ASSERT_TRUE(MixerPlay(m, 1, dummy.data(), 8, 0, 0));
    // Channel 0 has started over, so both sides carry 100, -200 and 300 again, with 1000 added by
    // the second channel.
    EXPECT_EQ(Fill(3), (std::vector<int16_t>{1100, 1100, 800, 800, 1300, 1300}));
}

TEST_F(Mixer, UnknownCommandsSkipToTheirEndMark) {
    std::vector<int16_t> data = {5, 6};
    // If the three arguments were not skipped, they would be taken for commands, and the play that
    // follows in the ring would be lost.
    Queue(15, 0, {1, 2, 3});
    PlayDirect(0, data, 0);
    EXPECT_EQ(Fill(2), data);
}

TEST_F(Mixer, AStalledRingRecoversAndKeepsItsStops) {
    std::vector<int16_t> data(64, 900);
    PlayDirect(0, data, 0);
    Fill(4);
    // Nothing reads the ring now: fill it up.
    int queued = 0;
    while (MixerQueue(m, kMixerVolume, 1, {256})) ++queued;
    EXPECT_GT(queued, 50);
    // The queueing that failed and ended the loop has set this flag. The volume commands went to
    // channel 1, which leaves the sound of channel 0 alone.
    EXPECT_TRUE(m->queueStuck.load());
    // The stop meets the full ring at once and is dropped from it, yet it is carried out.
    EXPECT_FALSE(MixerQueue(m, kMixerStop, 0, {}));
    Fill(4);
    // Fading out takes 14 steps of 20 frames, 280 in all, so after this pass the channel must be
    // silent.
    Fill(300);  // fade-out
    EXPECT_EQ(Fill(4), std::vector<int16_t>(4, 0));
    EXPECT_FALSE(ChannelIsPlaying(m->channels[0]));
    // Once the ring has room again, commands are carried out as before.
    PlayDirect(0, data, 0);
    // The flag is cleared by queueing into the emptied ring, before another pass runs.
    EXPECT_FALSE(m->queueStuck.load());
    EXPECT_EQ(Fill(2), (std::vector<int16_t>{900, 900}));
}

}  // namespace
