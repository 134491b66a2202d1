// The sound library against a recording fake of the mixer's channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/sound/sound.h"
#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

// The mixer's channels as the library sees them: every call recorded, properties kept.
struct FakeMixer {
    // Reported by GetInt(1). A sound at 44100 Hz then moves one sample per output sample, one at
    // 22050 Hz half a sample.
    int32_t outputRate = 44100;
    // The library is told of 8 channels while the arrays here have 16 slots, so a refused ninth
    // Play comes from the library's own limit and not from FreeChannel running out.
    int32_t channels = 8;
    // Set by Play and cleared by Stop. The fake ends no sound by itself, so a test that calls an
    // end callback also has to clear the flag by hand if the channel is to be free again.
    std::vector<bool> busy = std::vector<bool>(16, false);
    // Keyed by channel and property number. The values are 64 bits wide because property 2 carries
    // a pointer.
    std::map<std::pair<int, int>, int64_t> props;
    // Play and Stop append here; the other functions do not. Comparing the whole vector therefore
    // also proves that no further play or stop took place.
    std::vector<std::string> calls;
    K7qSoundCallback gen[16] = {};
    void* genState[16] = {};
    K7qSoundCallback stereoGen[16] = {};
    int fadingYields = 0;  // yields a stopped channel stays in use
    int yields = 0;
    // Kept so that a test can call the end callback itself, at the moment it chooses, with the
    // user pointer the library registered.
    K7qSoundCallback end[16] = {};
    void* endUser[16] = {};
    // Belongs to the latest Play on whichever channel, so a test reads it before it starts another
    // sound.
    int32_t lastRepeat = 0;
    uint32_t lastCount = 0;
};
// The functions in the API table are plain function pointers without a context argument, so they
// reach the running test's FakeMixer through this pointer.
FakeMixer* g_mix = nullptr;

int32_t GetInt(int32_t p) { return p == 1 ? g_mix->outputRate : p == 3 ? g_mix->channels : 0; }
// The lowest free index wins, so a channel that was just released is the next one handed out. The
// stealing test relies on this to get the same channel twice.
int32_t FreeChannel() {
    for (int i = 0; i < 16; ++i)
        if (!g_mix->busy[i]) return i;
    return -1;
}
// The sample pointer is ignored: nothing is mixed here, and Generate later hands the samples to
// the registered generator.
int Play(int32_t c, const int16_t*, uint32_t n, int32_t r, uint32_t) {
    g_mix->busy[c] = true;
    g_mix->lastRepeat = r;
    g_mix->lastCount = n;
    g_mix->calls.push_back("play " + std::to_string(c));
    return 1;
}
int Stop(int32_t c) {
    g_mix->busy[c] = false;
    // Property 4 tells that a stopped channel is still fading. It stays 1 until Yield clears it,
    // although the channel already counts as free for FreeChannel.
    if (g_mix->fadingYields) g_mix->props[{c, 4}] = 1;
    g_mix->calls.push_back("stop " + std::to_string(c));
    return 1;
}
// The user pointer is stored for the mono generator and the end callback. Generate passes the mono
// generator's pointer to the stereo generator as well.
int Reg(int32_t c, int32_t t, K7qSoundCallback f, void* u) {
    if (t == K7Q_SOUND_GENERATE_AUDIO) g_mix->gen[c] = f, g_mix->genState[c] = u;
    if (t == K7Q_SOUND_GENERATE_STEREO_AUDIO) g_mix->stereoGen[c] = f;
    if (t == K7Q_SOUND_END_OF_SAMPLE) g_mix->end[c] = f, g_mix->endUser[c] = u;
    return 1;
}
// Both widths read and write the same map, so a value set through one can be read through the
// other; this one cuts it to 32 bits.
int32_t ChGet(int32_t c, int32_t p) { return static_cast<int32_t>(g_mix->props[{c, p}]); }
// The comma operator stores the value first and then returns 1.
int ChSet(int32_t c, int32_t p, int32_t v) { return g_mix->props[{c, p}] = v, 1; }
int64_t ChGet64(int32_t c, int32_t p) { return g_mix->props[{c, p}]; }
int ChSet64(int32_t c, int32_t p, int64_t v) { return g_mix->props[{c, p}] = v, 1; }
// The fade of a stopped channel ends after the set number of yields.
int64_t Yield(int32_t) {
    // The count runs on from one fade to the next, so a test sets yields to 0 before the wait it
    // measures. With fadingYields at 3, two yields leave property 4 alone and the third clears it
    // on all channels.
    if (++g_mix->yields >= g_mix->fadingYields)
        for (auto& [key, value] : g_mix->props)
            if (key.second == 4) value = 0;
    return 0;
}

// The table holds one generic function type, so the real signature is lost in the cast and the
// compiler cannot check it. A fake must match exactly the signature its slot is called with.
template <typename F>
void Install(size_t slot, F* function) {
    g_api[slot].function = reinterpret_cast<void (*)()>(function);
}

// The engine core over the launcher's table (memory, files, settings, resource groups), with
// the sound calls going to the recording fake.
class SoundTest : public ResTest {
protected:
    // g_mix and the slots must be set before ZuSoundStart, since the library settles its channel
    // limit during the start and the fakes dereference g_mix.
    void SetUp() override {
        ResTest::SetUp();
        g_mix = &mix;
        Install(kApi_k7qSoundGetInt, &GetInt);
        Install(kApi_k7qSoundGetFreeChannel, &FreeChannel);
        Install(kApi_k7qSoundChannelPlay, &Play);
        Install(kApi_k7qSoundChannelStop, &Stop);
        Install(kApi_k7qSoundChannelRegister, &Reg);
        Install(kApi_k7qSoundChannelGetInt, &ChGet);
        Install(kApi_k7qSoundChannelSetInt, &ChSet);
        Install(kApi_k7qSoundChannelGetInt64, &ChGet64);
        Install(kApi_k7qSoundChannelSetInt64, &ChSet64);
        Install(kApi_k7qDeviceYield, &Yield);
        ZuSoundStart();
    }
    // The library stops first, because stopping may still call the fakes and they need g_mix. The
    // base fixture goes last, as the sound library stands on what it set up.
    void TearDown() override {
        ZuSoundStop();
        g_mix = nullptr;
        ResTest::TearDown();
    }
    // Runs channel c's generator once, as the mixer would.
    std::vector<int16_t> Generate(int c, const CZuSoundData& d, int wanted, bool& ended, int32_t& produced,
                                  std::vector<int16_t> start = {}, bool stereo = false) {
        // A stereo frame takes two values, left then right, while framesWanted and the produced
        // count are in frames.
        const size_t width = stereo ? 2 : 1;
        // A non-empty start serves as the output already mixed by other channels and must hold
        // wanted times width values, because its size replaces the computed one. It also turns on
        // mix below, so the generator adds instead of overwriting.
        std::vector<int16_t> out = start.empty() ? std::vector<int16_t>(static_cast<size_t>(wanted) * width, 0) : start;
        K7qSoundFillInfo info{};
        info.channel = c;
        info.target = out.data();
        info.framesWanted = wanted;
        info.mix = start.empty() ? 0 : 1;
        // The field is typed as 16-bit samples whatever the data's format; for 8-bit and ADPCM
        // data the generator has to read the bytes in its own way.
        info.samples = reinterpret_cast<const int16_t*>(d.buffer);
        // What the channel was given to play.
        info.samplesAvailable = static_cast<int32_t>(mix.lastCount);
        info.stereo = stereo;
        // The sound must have been played on this channel first, or no generator is registered.
        // The fill info is new on each call, so the play position is kept outside it and a second
        // call goes on where the first stopped.
        produced = (stereo ? mix.stereoGen[c] : mix.gen[c])(&info, mix.genState[c]);
        ended = info.endOfSample != 0;
        return out;
    }
    // Reading a property that was not set gives 0 and adds it to the map.
    int64_t Prop(int c, int p) { return mix.props[{c, p}]; }
    FakeMixer mix;
};

// The buffer size is in bytes: four samples need 8, and Play then hands the channel a count of 4.
// The caller's pointer has to outlive the specs that play it.
std::unique_ptr<CZuSoundData> Pcm16(std::vector<int16_t> s, uint32_t rate = 44100) {
    auto d = std::make_unique<CZuSoundData>();
    d->sampleRate = rate;
    d->SetBufferSize(static_cast<uint32_t>(s.size() * 2));
    std::memcpy(d->buffer, s.data(), s.size() * 2);
    return d;
}

TEST_F(SoundTest, PlaySetsVolumeRateAndRepeat) {
    auto d = Pcm16({1, 2, 3, 4}, 22050);
    CZuSoundSpec spec;
    spec.data = d.get();
    // Equal limits leave one possible value for the drawn volume, which makes the result
    // predictable. Volumes have 4096 as full level and the channel has 256, so 2048 arrives as
    // 2048 / 16 = 128.
    spec.volumeMin = spec.volumeMax = 2048;
    SoundInstance* inst = spec.Play();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(Prop(inst->channel, 3), 128);
    EXPECT_EQ(Prop(inst->channel, 1), 22050);
    EXPECT_EQ(mix.lastRepeat, 1);
    EXPECT_EQ(mix.lastCount, 4u);

    CZuSoundSpec loud;
    loud.data = d.get();
    // Flag 1 makes the sound loop, which reaches the channel as the repeat count -1; without it
    // the count is 1.
    loud.flags = 1;
    SoundParams p;
    // Slightly above full level: 4112 / 16 would be 257, and the channel is expected to get the
    // limit, 256.
    p.volume = 4112;
    SoundInstance* l = loud.Play(&p);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Prop(l->channel, 3), 256);
    EXPECT_EQ(mix.lastRepeat, -1);
    // A looping sound is not finished by a repeat; a used-up one is, and goes at the update.
    K7qSoundEndInfo again{l->channel, -1, nullptr, 0};
    // The second field is the remaining repeat count. The callback answers 1 to let the channel go
    // on and 0 when the sound is used up.
    EXPECT_EQ(mix.end[l->channel](&again, mix.endUser[l->channel]), 1);
    K7qSoundEndInfo done{inst->channel, 0, nullptr, 0};
    EXPECT_EQ(mix.end[inst->channel](&done, mix.endUser[inst->channel]), 0);
    // The end callback merely marks the instance. Update takes it off the list, and the looping
    // sound that remains is then at index 0.
    g_soundManager->Update();
    EXPECT_EQ(g_soundManager->inUseCount, 1u);
    EXPECT_EQ(g_soundManager->inUse[0], l);
}

TEST_F(SoundTest, GroupLimitRefusesOrSteals) {
    auto d = Pcm16({1, 2});
    // The same steps run twice: without flag 2 a full group refuses the new sound, with it the
    // group gives up the one that is playing.
    for (bool steal : {false, true}) {
        CZuSoundGroup group;
        group.maxPlaying = 1;
        group.flags = steal ? 2 : 0;
        CZuSoundSpec spec;
        spec.data = d.get();
        spec.group = &group;
        SoundInstance* first = spec.Play();
        ASSERT_NE(first, nullptr);
        // The first sound still plays, so this update must not free its place in the group.
        g_soundManager->Update();
        SoundInstance* second = spec.Play();
        if (!steal) {
            EXPECT_EQ(second, nullptr);
            EXPECT_EQ(g_soundManager->inUseCount, 1u);
        } else {
            ASSERT_NE(second, nullptr);
            // The stolen instance is marked at once but stays in the pool until the next Update,
            // which is why it can still be read here.
            EXPECT_TRUE(first->flags & kInstFinished);
            g_soundManager->Update();
            EXPECT_EQ(g_soundManager->inUseCount, 1u);
            EXPECT_EQ(group.playing, 1);
        }
        // The spec is declared after the group and so is destroyed before it, while the group its
        // instances count in still exists.
        std::fill(mix.busy.begin(), mix.busy.end(), false);
    }  // the CZuSoundSpec destructor stops what is left
    EXPECT_EQ(g_soundManager->inUseCount, 0u);
}

TEST_F(SoundTest, StealingTakesAnEndedInstanceAndEveryGroupCountsItsPlaying) {
    auto d = Pcm16({1, 2});
    {
        // An instance whose sound ended waits for the update, still counted: a stealing
        // group takes it instead of refusing, and leaves the channel it gave up alone.
        CZuSoundGroup group;
        group.maxPlaying = 1;
        group.flags = 2;
        CZuSoundSpec spec;
        spec.data = d.get();
        spec.group = &group;
        SoundInstance* first = spec.Play();
        ASSERT_NE(first, nullptr);
        // Taken before the end callback runs, since the instance gives up its channel there.
        const int32_t c = first->channel;
        K7qSoundEndInfo done{c, 0, nullptr, 0};
        EXPECT_EQ(mix.end[c](&done, mix.endUser[c]), 0);
        mix.busy[c] = false;  // the mixer let the ended channel go
        // From here on the list should show nothing but what the second Play does.
        mix.calls.clear();
        SoundInstance* second = spec.Play();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->channel, c);
        // Both sounds use channel c. A stop issued for the instance being replaced would hit the
        // channel of its successor, so a single play and no stop is required.
        EXPECT_EQ(mix.calls, std::vector<std::string>{"play " + std::to_string(c)});
        EXPECT_EQ(group.playing, 1);
        // The replaced instance already gave back its place in the group. If Update subtracted it
        // again, playing would drop to 0 while the second sound still runs.
        g_soundManager->Update();
        EXPECT_EQ(g_soundManager->inUseCount, 1u);
        EXPECT_EQ(group.playing, 1);
    }
    std::fill(mix.busy.begin(), mix.busy.end(), false);
    // A group without a limit counts what it plays all the same.
    CZuSoundGroup open;
    // Zero means no limit, so both sounds below start.
    open.maxPlaying = 0;
    CZuSoundSpec spec;
    spec.data = d.get();
    spec.group = &open;
    SoundInstance* a = spec.Play();
    SoundInstance* b = spec.Play();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(open.playing, 2);
    // The end callback alone does not settle the count; it is checked after Update has removed the
    // instance.
    K7qSoundEndInfo done{a->channel, 0, nullptr, 0};
    mix.end[a->channel](&done, mix.endUser[a->channel]);
    g_soundManager->Update();
    EXPECT_EQ(open.playing, 1);
}

TEST_F(SoundTest, PoolIsLimitedToChannels) {
    auto d = Pcm16({1});
    {
        // The inner block destroys the spec, and with it stops its sounds, before the library is
        // stopped below.
        CZuSoundSpec spec;
        spec.data = d.get();
        for (int i = 0; i < 8; ++i) EXPECT_NE(spec.Play(), nullptr);
        // The pool's 8 instances are used up, although FreeChannel could still offer channel 8.
        EXPECT_EQ(spec.Play(), nullptr);
    }
    // [SOUND] MaxChannels, never more than the platform's channels
    for (auto [setting, channels] : {std::pair{"3", 3}, {"20", 8}, {"0", 8}}) {
        // The setting takes effect at a start, so each case stops the library, parses the new text
        // and starts again. The last start is matched by the ZuSoundStop in TearDown.
        ZuSoundStop();
        std::string text = std::string("[SOUND]\nMaxChannels=") + setting + "\n";
        k7q::ConfigParseText(text.data(), text.size(), "test");
        ZuSoundStart();
        // A setting of 3 is taken as it is, 20 is cut to the 8 channels of the mixer, and 0 gives
        // all 8.
        EXPECT_EQ(g_soundManager->maxChannels, channels) << setting;
        EXPECT_EQ(g_soundManager->pool.Size(), uint32_t(channels)) << setting;
    }
}

TEST_F(SoundTest, UpdateFollowsGroupChanges) {
    auto d = Pcm16({1});
    CZuSoundGroup group;
    CZuSoundSpec spec;
    spec.data = d.get();
    spec.group = &group;
    SoundInstance* inst = spec.Play();
    ASSERT_NE(inst, nullptr);
    // A quarter of full level: 1024 / 16 = 64 on the channel.
    group.volume = 1024;
    // A pitch of 4096 leaves the rate unchanged. Here 8191 * 44100 >> 12 gives 88189, just under
    // double the rate, and the product still fits in 32 bits.
    group.pitch = 8192 - 1;
    // Bit 1 announces that the group's values have changed. Update passes them on to the channels
    // and clears the bit.
    group.flags |= 1;
    g_soundManager->Update();
    EXPECT_EQ(Prop(inst->channel, 3), 64);
    EXPECT_EQ(Prop(inst->channel, 1), (8191 * 44100) >> 12);
    EXPECT_EQ(group.flags & 1, 0);
}

TEST_F(SoundTest, Pcm16GeneratorScalesMixesAndSaturates) {
    auto d = Pcm16({1000, -2000, 30000});
    CZuSoundSpec spec;
    spec.data = d.get();
    spec.volumeMin = spec.volumeMax = 2048;  // channel volume 128
    SoundInstance* inst = spec.Play();
    ASSERT_NE(inst, nullptr);
    bool ended;
    int32_t n;
    // At volume 128 of 256 the samples are halved: 1000 becomes 500 and -2000 becomes -1000. One
    // sample is still left, so the end is not reported yet.
    auto out = Generate(inst->channel, *d, 2, ended, n);
    EXPECT_EQ(out, (std::vector<int16_t>{500, -1000}));
    EXPECT_FALSE(ended);
    // The third sample adds 30000 / 2 = 15000 to the 30000 already there. The sum of 45000 must
    // stop at 32767; wrapped to 16 bits it would be -20536. Four frames are wanted, but one sample
    // is left, so one is produced.
    out = Generate(inst->channel, *d, 4, ended, n, {30000, 0, 0, 0});
    EXPECT_EQ(out[0], 32767);  // saturates instead of wrapping
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(ended);
}

TEST_F(SoundTest, InterpolatesAtHalfRate) {
    auto d = Pcm16({0, 1000, 2000}, 22050);
    CZuSoundSpec spec;
    spec.data = d.get();
    SoundInstance* inst = spec.Play();
    ASSERT_NE(inst, nullptr);
    bool ended;
    int32_t n;
    // Three samples at two outputs each make 6 of the 8 frames wanted. The last sample has no
    // successor to interpolate towards, so it is repeated.
    auto out = Generate(inst->channel, *d, 8, ended, n);
    // step 2048: half a sample per output sample; the last sample stands alone
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + n),
              (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2000}));
    EXPECT_TRUE(ended);
}

TEST_F(SoundTest, Pcm8GeneratorPlaysWidenedSamples) {
    auto d = std::make_unique<CZuSoundData>();
    d->format = kSoundPcm8;
    d->SetBufferSize(4);
    // The samples are signed in memory, unlike in an 8-bit WAV file, where silence is 128.
    const int8_t s[4] = {64, -64, 127, -128};
    std::memcpy(d->buffer, s, 4);
    CZuSoundSpec spec;
    spec.data = d.get();
    SoundInstance* inst = spec.Play();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(Prop(inst->channel, 3), 256);
    // Play picks the generator by the data's format.
    EXPECT_EQ(mix.gen[inst->channel], &SoundGenPcm8);
    bool ended;
    int32_t n;
    // The channel was given two 16-bit units, which hold four 8-bit samples. At full volume each
    // is multiplied by 256: 127 becomes 32512 and -128 becomes -32768.
    auto out = Generate(inst->channel, *d, 6, ended, n);
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(ended);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 4), (std::vector<int16_t>{16384, -16384, 32512, -32768}));
}

TEST_F(SoundTest, AnOddSized8BitBufferPlaysItsLastSample) {
    auto d = std::make_unique<CZuSoundData>();
    d->format = kSoundPcm8;
    d->SetBufferSize(3);
    const int8_t s[3] = {1, 2, 3};
    std::memcpy(d->buffer, s, 3);
    CZuSoundSpec spec;
    spec.data = d.get();
    SoundInstance* inst = spec.Play();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(mix.lastCount, 2u);  // 16-bit units, rounded up
    bool ended;
    int32_t n;
    auto out = Generate(inst->channel, *d, 6, ended, n);
    // Two units are 4 bytes, so the count alone would yield a fourth sample from beyond the data.
    // The end must follow the real size of 3 bytes.
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(ended);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 3), (std::vector<int16_t>{256, 512, 768}));
}

// On a stereo output the pan of spec, parameters and group weighs the sides; the centre
// keeps both at full level.
TEST_F(SoundTest, PanWeighsTheStereoSides) {
    auto d = Pcm16({4000, -4000});
    CZuSoundGroup group;
    CZuSoundSpec spec;
    spec.data = d.get();
    spec.group = &group;
    // Lifts the group's limit, so that it cannot refuse one of the cases.
    group.maxPlaying = 0;
    const struct {
        int16_t spec, params, group;
        std::vector<int16_t> frames;
    } cases[] = {
        {0, 0, 0, {4000, 4000, -4000, -4000}},
        {2048, 0, 0, {2000, 4000, -2000, -4000}},
        {0, -4096, 0, {4000, 0, -4000, 0}},
        {-1024, 0, -1024, {4000, 2000, -4000, -2000}},
        {4096, 4096, 0, {0, 4000, 0, -4000}},  // limited to right only
    };
    // The three pans are added and limited to 4096 on either side. The side turned away gets (4096
    // - |pan|) / 4096 and the other stays full: -1024 from the spec and -1024 from the group make
    // -2048, so the right side falls from 4000 to 2000.
    for (const auto& c : cases) {
        spec.panMin = spec.panMax = c.spec;
        group.pan = c.group;
        SoundParams p;
        p.pan = c.params;
        SoundInstance* inst = spec.Play(&p);
        ASSERT_NE(inst, nullptr);
        ASSERT_NE(mix.stereoGen[inst->channel], nullptr);
        bool ended;
        int32_t n;
        // Four frames are asked for and two made, so the first four values are the two left and
        // right pairs.
        auto out = Generate(inst->channel, *d, 4, ended, n, {}, true);
        EXPECT_EQ(n, 2);
        EXPECT_TRUE(ended);
        EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 4), c.frames) << c.spec << " " << c.params << " " << c.group;
        // Stop marks the instance and Update returns it to the pool, so each case starts with no
        // sound playing.
        g_soundManager->Stop(inst);
        g_soundManager->Update();
    }
}

TEST_F(SoundTest, DestructionWaitsForTheStopFadeRatherThanAFixedTime) {
    mix.fadingYields = 3;
    auto* data = new CZuSoundData;
    data->SetBufferSize(4);
    CZuSoundSpec spec;
    spec.data = data;
    ASSERT_NE(spec.Play(), nullptr);
    // Yields made before this point must not count towards the length of the fade.
    mix.yields = 0;
    // Deleting the data stops the sound and must then wait until property 4 reads 0, because a
    // fading channel would still be reading the buffer.
    delete data;
    // The spec is destroyed at the end of the test and must not hold a pointer to the deleted data
    // then.
    spec.data = nullptr;
    EXPECT_EQ(mix.yields, 3);
}

// Little WAV writer and IMA ADPCM encoder for the fixtures.
void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
// The low half goes first, which together with Put16 gives the little-endian order of WAV files.
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xffff), Put16(b, v >> 16); }
// The size field counts the body without the pad byte. The pad keeps the next chunk on an even
// offset, and a reader has to skip it.
void Chunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body, bool pad = true) {
    b.insert(b.end(), id, id + 4);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && (body.size() & 1)) b.push_back(0);
}
std::vector<uint8_t> Fmt(uint16_t tag, uint32_t rate, uint16_t align, uint16_t bits, uint16_t spb = 0) {
    std::vector<uint8_t> f;
    Put16(f, tag), Put16(f, 1), Put32(f, rate), Put32(f, rate * align), Put16(f, align), Put16(f, bits);
    // IMA ADPCM has two further fields: the size of the extension and the samples per block. The
    // chunk grows from 16 to 20 bytes.
    if (tag == 17) Put16(f, 2), Put16(f, spb);
    return f;
}
// Each entry of chunks is written under the id at the same index, so ids must be at least as long.
// The RIFF size starts counting at WAVE and leaves out the first 8 bytes.
std::vector<uint8_t> Wav(const std::vector<std::vector<uint8_t>>& chunks, const std::vector<const char*>& ids) {
    std::vector<uint8_t> body{'W', 'A', 'V', 'E'};
    for (size_t i = 0; i < chunks.size(); ++i) Chunk(body, ids[i], chunks[i]);
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// One IMA ADPCM block of the given samples, with the decoder's own table.
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& s) {
    // The block header is 4 bytes: the first sample as it is, the starting step index 0 and a zero
    // byte. The samples must not be empty. Nine samples give 4 + 8 / 2 = 8 bytes.
    std::vector<uint8_t> b;
    Put16(b, static_cast<uint16_t>(s[0]));
    b.push_back(0), b.push_back(0);
    int32_t pred = s[0], index = 0;
    // Small codes move the step index down by one, large ones raise it by up to 8, so the step
    // follows how fast the signal moves.
    static const int kChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    uint8_t pending = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        int best = 0;
        int32_t bestVal = 0, bestErr = 1 << 30;
        // All 16 codes are tried, and the one whose decoded value lies nearest to the sample is
        // kept; on a tie the lower code stays. Bit 8 is the sign, the low three bits choose the
        // difference.
        for (int c = 0; c < 16; ++c) {
            const int32_t diff = SoundAdpcmTable()[index][c & 7];
            int32_t v = c & 8 ? pred - diff : pred + diff;
            v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
            if (std::abs(v - s[i]) < bestErr) bestErr = std::abs(v - s[i]), best = c, bestVal = v;
        }
        // The prediction goes on from the decoded value and not from the source sample. The
        // decoder has nothing else to go by, and both must stay in step.
        pred = bestVal;
        index = std::clamp(index + kChange[best & 7], 0, 88);
        // Each byte holds two codes, the earlier one in the low half. Odd samples wait in pending
        // until the next even one completes the byte.
        if (i & 1) pending = uint8_t(best);
        else b.push_back(uint8_t(pending | (best << 4)));
    }
    // An even number of samples leaves an odd number of codes, so the last one goes out with an
    // empty high half.
    if (!(s.size() & 1)) b.push_back(pending);
    return b;
}

TEST_F(SoundTest, LoadsPcmAndWidens8Bit) {
    const char* err = nullptr;
    // An odd-sized chunk with its pad byte ahead of the data, and a long fmt chunk.
    auto fmt = Fmt(1, 11025, 1, 8);
    // Extends the format chunk from 16 to 18 bytes; the parser has to go by the chunk's size to
    // find the next one.
    fmt.push_back(0), fmt.push_back(0);
    auto wav = Wav({fmt, {1, 2, 3}, {0, 128, 255}}, {"fmt ", "junk", "data"});
    std::unique_ptr<CZuSoundData> d(ZuSoundParseWav(wav.data(), wav.size(), &err));
    ASSERT_NE(d, nullptr) << err;
    EXPECT_EQ(d->format, kSoundPcm8);
    EXPECT_EQ(d->sampleRate, 11025u);
    EXPECT_EQ(d->sampleCount, 3u);
    // WAV stores 8-bit samples unsigned around 128 and the buffer holds them signed: 0 becomes
    // 0x80 (-128), 128 becomes 0 and 255 becomes 0x7f (127).
    EXPECT_EQ(std::vector<uint8_t>(d->buffer, d->buffer + 3), (std::vector<uint8_t>{0x80, 0, 0x7f}));

    auto w16 = Wav({Fmt(1, 44100, 2, 16), {0x10, 0x00, 0xff, 0xff}}, {"fmt ", "data"});
    d.reset(ZuSoundParseWav(w16.data(), w16.size(), &err));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->format, kSoundPcm16);
    EXPECT_EQ(d->sampleCount, 2u);
}

TEST_F(SoundTest, RefusesMalformedFiles) {
    // This file is 46 bytes: 12 for the RIFF header, 24 for the format chunk, 8 for the data
    // header and 2 of data. Dropping the last byte cuts the data short, and keeping 30 ends inside
    // the format chunk.
    auto good = Wav({Fmt(1, 44100, 2, 16), {0, 0}}, {"fmt ", "data"});
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
        Wav({Fmt(1, 44100, 2, 24), {0, 0}}, {"fmt ", "data"}),
        Wav({Fmt(3, 44100, 4, 32)}, {"fmt "}),
        Wav({{1, 0, 1, 0}}, {"fmt "}),
        Wav({{0, 0}}, {"data"}),
        Wav({Fmt(17, 44100, 2, 4, 9)}, {"fmt "}),  // block too small for its samples
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        std::vector<uint8_t>(good.begin(), good.begin() + 30),
    };
    // "data" that claims more than the file holds
    auto big = good;
    // Byte 40 is the lowest byte of the data size, so the chunk now claims 255 bytes where 2
    // follow.
    big[40] = 0xff;
    bad.push_back(big);
    for (size_t i = 0; i < bad.size(); ++i) {
        // Starts as null for each file, so the check below proves that the parser gave a reason
        // for this very refusal.
        const char* err = nullptr;
        EXPECT_EQ(ZuSoundParseWav(bad[i].data(), bad[i].size(), &err), nullptr) << i;
        EXPECT_NE(err, nullptr) << i;
    }
}

TEST_F(SoundTest, AdpcmLoadsAndDecodes) {
    // Differences for the smallest and the largest step (7 and 32767), worked by hand.
    const auto& table = SoundAdpcmTable();
    // The entries agree with code * step / 4 + step / 8, each part rounded down. Code 3 at step 7
    // gives 21 / 4 + 7 / 8 = 5 + 0 = 5; code 7 at step 32767 gives 57342 + 4095 = 61437.
    EXPECT_EQ(std::vector<int32_t>(table[0], table[0] + 8), (std::vector<int32_t>{0, 1, 3, 5, 7, 8, 10, 12}));
    EXPECT_EQ(table[88][0], 4095);
    EXPECT_EQ(table[88][1], 12286);
    EXPECT_EQ(table[88][7], 61437);
    std::vector<int16_t> src;
    for (int i = 0; i < 9; ++i) src.push_back(static_cast<int16_t>(i * 40));
    auto block = EncodeAdpcm(src);
    ASSERT_EQ(block.size(), 8u);
    auto wav = Wav({Fmt(17, 44100, 8, 4, 9), block}, {"fmt ", "data"});
    const char* err = nullptr;
    std::unique_ptr<CZuSoundData> d(ZuSoundParseWav(wav.data(), wav.size(), &err));
    ASSERT_NE(d, nullptr) << err;
    // The parser returns the base type, and the format tag 17 must have made it create the derived
    // class that carries the block layout.
    auto* a = dynamic_cast<CZuSoundDataADPCM*>(d.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->samplesPerBlock, 9u);
    EXPECT_EQ(a->blockSize, 8u);

    CZuSoundSpec spec;
    spec.data = d.get();
    SoundInstance* inst = spec.Play();
    ASSERT_NE(inst, nullptr);
    // The channel carries the address of the data object, through which a generator can get at the
    // block layout; the sample pointer alone does not tell it.
    EXPECT_EQ(Prop(inst->channel, 2), reinterpret_cast<intptr_t>(d.get()));
    bool ended;
    int32_t n;
    auto out = Generate(inst->channel, *d, 16, ended, n);
    EXPECT_TRUE(ended);
    // One sample from the header and one for each of the 8 codes.
    ASSERT_EQ(n, 9);
    EXPECT_EQ(out[0], 0);
    // The encoding starts at the smallest step, whose largest difference is 12, so the first
    // output cannot reach 40. The tolerance covers this lag until the step has grown.
    for (int i = 1; i < 9; ++i) EXPECT_NEAR(out[i], src[i], 40) << i;

    // The channel plays its count cut to an even number of 16-bit units: a 10-byte block
    // (count 5) ends after 8 bytes, its header and 8 codes.
    std::vector<int16_t> longer;
    // Thirteen samples need 12 codes, that is 4 + 6 = 10 bytes.
    for (int i = 0; i < 13; ++i) longer.push_back(static_cast<int16_t>(i * 40));
    auto odd = Wav({Fmt(17, 44100, 10, 4, 13), EncodeAdpcm(longer)}, {"fmt ", "data"});
    std::unique_ptr<CZuSoundData> e(ZuSoundParseWav(odd.data(), odd.size(), &err));
    ASSERT_NE(e, nullptr) << err;
    ASSERT_EQ(e->bufferSize, 10u);
    CZuSoundSpec oddSpec;
    oddSpec.data = e.get();
    SoundInstance* oddInst = oddSpec.Play();
    ASSERT_NE(oddInst, nullptr);
    EXPECT_EQ(mix.lastCount, 5u);
    Generate(oddInst->channel, *e, 32, ended, n);
    EXPECT_TRUE(ended);
    // The 4 bytes left after the header hold 8 codes; with the header's sample that makes 9 of the
    // 13.
    EXPECT_EQ(n, 9);

    // Format 2 without the block layout would send the generator past the object.
    CZuSoundData plain;
    plain.format = kSoundAdpcm;
    plain.SetBufferSize(8);
    CZuSoundSpec bad;
    bad.data = &plain;
    EXPECT_EQ(bad.Play(), nullptr);
}

// Group-binary records of the four sound classes, as the format gives them.
using groupbin::Bytes;
// Signed values go through uint16_t, which keeps their bits: -256 is written as 0xff00.
Bytes SoundGroupRecord(int16_t volume, int16_t pan, uint16_t maxPlaying, uint16_t flags) {
    Bytes b;
    groupbin::PutU16(b, uint16_t(volume)), groupbin::PutU16(b, uint16_t(pan)), groupbin::PutU16(b, 4096);
    groupbin::PutU16(b, maxPlaying), groupbin::PutU16(b, flags);
    return b;
}
// The byte size comes first, and CorruptSoundRecords overwrites those four bytes. Size and count
// are separate fields, and the count is the caller's to give.
Bytes SoundDataRecord(const Bytes& samples, uint32_t count, uint32_t rate, uint16_t format) {
    Bytes b;
    groupbin::PutU32(b, uint32_t(samples.size())), groupbin::PutU32(b, count);
    b.insert(b.end(), samples.begin(), samples.end());
    groupbin::PutU32(b, rate), groupbin::PutU16(b, format);
    return b;
}
// Data and group are stored as hashes of their names and become pointers at loading; 0 stands for
// no group. Both volume limits are the same, so that the volume played can be foretold.
Bytes SoundSpecRecord(uint16_t flags, int16_t volume, const std::string& data, const std::string& group) {
    Bytes b;
    groupbin::PutU16(b, flags);
    for (int16_t v : {volume, volume, int16_t(-512), int16_t(512), int16_t(4096), int16_t(4096)})
        groupbin::PutU16(b, uint16_t(v));
    groupbin::PutU32(b, groupbin::Hash(data));
    groupbin::PutU32(b, group.empty() ? 0 : groupbin::Hash(group));
    return b;
}

class SoundGroupTest : public SoundTest {
protected:
    // The sounds of one group: a group "sfx", data "beep" (16-bit) and "voice" (ADPCM, listed
    // with the other data), specs "click" (looping, in "sfx") and "talk" (no group).
    void SetUp() override {
        SoundTest::SetUp();
        std::vector<int16_t> src;
        for (int i = 0; i < 9; ++i) src.push_back(static_cast<int16_t>(i * 40));
        Bytes adpcm = SoundDataRecord(EncodeAdpcm(src), 18, 44100, 2);
        // The derived class adds samples per block and block size behind the fields of its base.
        groupbin::PutU32(adpcm, 9), groupbin::PutU32(adpcm, 8);
        // Records of the same list must stand next to each other, because Group opens a new list
        // whenever the list name changes. The corruption test counts on "beep" being at index 1.
        records = {
            {"CZuSoundGroup", "CZuSoundGroup", "sfx", SoundGroupRecord(2048, -256, 1, 2)},
            {"CZuSoundData", "CZuSoundData", "beep", SoundDataRecord({0x10, 0x00, 0xf0, 0xff}, 2, 22050, 1)},
            {"CZuSoundData", "CZuSoundDataADPCM", "voice", adpcm},
            {"CZuSoundSpec", "CZuSoundSpec", "click", SoundSpecRecord(1, 2048, "beep", "sfx")},
            {"CZuSoundSpec", "CZuSoundSpec", "talk", SoundSpecRecord(0, 4096, "voice", "")},
        };
    }
        groupbin::Group Group() const {
        groupbin::Group g;
        g.name = "snd";
        for (const Record& r : records) {
            // "voice" joins the list of "beep", as the comparison uses the list name and not the
            // object's own class.
            if (g.lists.empty() || g.lists.back().className != r.list) g.lists.push_back({r.list, {}});
            g.lists.back().resources.push_back({r.cls, r.name, r.data, false});
        }
        return g;
    }
    // The lookup goes by the list's class, so "voice" is found under CZuSoundData. A missing
    // object or one of another class comes back as null.
    template <typename T>
    T* Res(const char* name, const char* cls) {
        return dynamic_cast<T*>(static_cast<CZuManaged*>(M().GetResNamed(name, cls, 0)));
    }
    struct Record {
        std::string list, cls, name;
        Bytes data;
    };
    std::vector<Record> records;
};

TEST_F(SoundGroupTest, SoundsLoadFromAGroupResolveAndWriteBackTheSameBytes) {
    WriteGroup("snd", Group());
    ASSERT_NE(M().LoadGroup("snd", false), nullptr) << ZuResLastLoadError();
    auto* sfx = Res<CZuSoundGroup>("sfx", "CZuSoundGroup");
    auto* beep = Res<CZuSoundData>("beep", "CZuSoundData");
    auto* voice = Res<CZuSoundDataADPCM>("voice", "CZuSoundData");
    auto* click = Res<CZuSoundSpec>("click", "CZuSoundSpec");
    auto* talk = Res<CZuSoundSpec>("talk", "CZuSoundSpec");
    ASSERT_TRUE(sfx && beep && voice && click && talk);
    EXPECT_EQ(sfx->volume, 2048);
    EXPECT_EQ(sfx->pan, -256);
    EXPECT_EQ(sfx->maxPlaying, 1);
    EXPECT_EQ(beep->bufferSize, 4u);
    EXPECT_EQ(beep->sampleRate, 22050u);
    EXPECT_EQ(std::vector<uint8_t>(beep->buffer, beep->buffer + 4), (std::vector<uint8_t>{0x10, 0, 0xf0, 0xff}));
    EXPECT_EQ(voice->format, kSoundAdpcm);
    EXPECT_EQ(voice->samplesPerBlock, 9u);
    EXPECT_EQ(voice->blockSize, 8u);
    EXPECT_EQ(click->data, beep);
    EXPECT_EQ(click->group, sfx);
    EXPECT_EQ(talk->data, voice);
    EXPECT_EQ(talk->group, nullptr);
    EXPECT_EQ(click->panMin, -512);

    // Each object writes the record it was read from: its name hash, then its fields.
    ZuFileSetWriteFolder(nullptr);
    for (const Record& r : records) {
        CZuManaged* o = M().GetResNamed(r.name.c_str(), r.list.c_str(), 0);
        // Each object writes the same file anew, so the comparison covers its length as well as
        // its contents.
        ZuSerialiseOpen("ram://o.bin", 2);
        o->Serialise();
        // Closed before the file is read back, so that everything written is on disk.
        ZuSerialiseClose();
        Bytes want;
        groupbin::PutU32(want, groupbin::Hash(r.name));
        want.insert(want.end(), r.data.begin(), r.data.end());
        const std::string got = Get(base_ / "ram" / "o.bin");
        EXPECT_EQ(Bytes(got.begin(), got.end()), want) << r.name;
    }
    // Puts back the folder that was taken away for writing to the ram path.
    ZuFileSetWriteFolder(M().BuildStyleDirectory());

    // The loaded specs play: group volume 2048 halves the drawn 2048, the ADPCM data goes
    // to the channel as its value 2.
    SoundInstance* a = click->Play();
    ASSERT_NE(a, nullptr);
    // 2048 * 2048 / 4096 = 1024, and 1024 / 16 = 64.
    EXPECT_EQ(Prop(a->channel, 3), 64);
    EXPECT_EQ(Prop(a->channel, 1), 22050);
    EXPECT_EQ(mix.lastRepeat, -1);
    SoundInstance* b = talk->Play();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Prop(b->channel, 2), reinterpret_cast<intptr_t>(voice));
    EXPECT_EQ(mix.gen[b->channel], &SoundGenAdpcm);
}

TEST_F(SoundGroupTest, CorruptSoundRecordsFailTheLoad) {
    // A buffer size the file cannot hold, and one beyond the largest sound.
    for (uint32_t size : {uint32_t(64), 0xffffffffu}) {
        // Replaces the size of "beep", which is stored in the first four bytes of its record,
        // lowest byte first.
        records[1].data[0] = uint8_t(size), records[1].data[1] = uint8_t(size >> 8);
        records[1].data[2] = uint8_t(size >> 16), records[1].data[3] = uint8_t(size >> 24);
        WriteGroup("snd", Group());
        EXPECT_EQ(M().LoadGroup("snd", false), nullptr) << size;
    }
}

TEST_F(SoundTest, DestroyingWhatAnInstancePlaysStopsIt) {
    // Spec, data and group each get a turn at being destroyed first while the sound plays.
    for (int which = 0; which < 3; ++which) {
        auto* data = new CZuSoundData;
        data->SetBufferSize(4);
        auto* group = new CZuSoundGroup;
        auto* spec = new CZuSoundSpec;
        spec->data = data;
        spec->group = group;
        SoundInstance* inst = spec->Play();
        ASSERT_NE(inst, nullptr);
        // Taken now, as the instance must not be read once one of its owners is gone.
        const int channel = inst->channel;
        mix.calls.clear();
        // Whichever goes first takes the instance with it; nothing it read is touched later.
        if (which == 0) delete spec, spec = nullptr;
        // The spec is still alive here, so its pointer is cleared along with the local one;
        // otherwise a later step could follow it into freed memory.
        if (which == 1) delete data, data = nullptr, spec->data = nullptr;
        if (which == 2) delete group, group = nullptr, spec->group = nullptr;
        // Destruction removes the instance at once and does not leave it for the next Update,
        // since by then the object it refers to no longer exists.
        EXPECT_EQ(g_soundManager->inUseCount, 0u) << which;
        EXPECT_EQ(mix.calls, std::vector<std::string>{"stop " + std::to_string(channel)}) << which;
        g_soundManager->Update();
        // The object deleted above is null by now, and deleting null does nothing, so the same
        // three lines serve all three turns.
        delete spec;
        delete data;
        delete group;
    }
}

TEST_F(SoundTest, LoadsWavThroughTheFileSearch) {
    auto wav = Wav({Fmt(1, 8000, 2, 16), {1, 0, 2, 0}}, {"fmt ", "data"});
    // Found in the build-style folder that the resource manager searches first.
    Put(base_ / "rom" / "data-sw" / "hit.wav", std::string(wav.begin(), wav.end()));
    const char* err = nullptr;
    std::unique_ptr<CZuSoundData> d(ZuSoundLoadWav("hit.wav", nullptr, 0, &err));
    ASSERT_NE(d, nullptr) << err;
    EXPECT_EQ(d->sampleRate, 8000u);
    EXPECT_EQ(d->sampleCount, 2u);
    // A missing file gives null and sets the error text, which is compared word for word below.
    EXPECT_EQ(ZuSoundLoadWav("absent.wav", nullptr, 0, &err), nullptr);
    EXPECT_STREQ(err, "WAV file cannot be opened");
}

}  // namespace
}  // namespace zu::test

