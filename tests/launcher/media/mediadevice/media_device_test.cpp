/*
 * Checks the media device layer against a fake graph: MediaGraphMakerSet puts MakeFake in place
 * and g_fakeScript decides how the graph built by Open answers. The script has to be filled in
 * before Open, and the tests that set the maker put it back to null at their end, because both are
 * shared state. The other tests cover volume and rectangle arithmetic, slots that replace devices
 * and route events to them, temporary files with private access modes, and sound streams that are
 * added into a mix and drained by it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "launcher/media/mediadevice/media_device.h"
#include "launcher/media/mediadevice/media_sound_input.h"
#include "launcher/media/mediadevice/media_temp_file.h"
#include "launcher/media/sound/sound_output.h"
#include "tests/launcher/media/mediadevice/fake_graph.h"

using namespace k7q;
using namespace k7q::test;

namespace {

// Each halving of the volume takes about 1249 off the result: 256 gives 0, 128 gives -1249, 64
// gives -2498 and 1, eight halvings down, gives -9994. Zero and negative volumes have no
// logarithm, so they land on the floor of -10000.
TEST(MediaVolume, AttenuationAndGain) {
    struct Row {
        int32_t volume, attenuation;
    } rows[] = {{0, -10000}, {-3, -10000}, {1, -9994}, {64, -2498}, {128, -1249}, {255, -7}, {256, 0}};
    for (Row r : rows) EXPECT_EQ(MediaVolumeToDirectShow(r.volume), r.attenuation) << r.volume;
    // The gain follows 10^(a / 2000), so -2000 gives 0.1. That formula would leave 0.00001 at
    // -10000, but the floor must be exact silence, hence EQ here and NEAR below.
    EXPECT_EQ(MediaGainOfAttenuation(-10000), 0.0);
    EXPECT_EQ(MediaGainOfAttenuation(0), 1.0);
    EXPECT_NEAR(MediaGainOfAttenuation(-2000), 0.1, 1e-12);
}

// x and width scale by cw / sw, y and height by ch / sh, and each result drops its fraction
// separately. In the second row x is 10 * 300 / 320 = 9.375, so 9, and height is 100 * 200 / 480 =
// 41.67, so 41.
TEST(MediaRects, SurfacePixelsToClientPixels) {
    struct Row {
        MediaRect in;
        int32_t cw, ch, sw, sh;
        MediaRect out;
    } rows[] = {
        {{10, 20, 100, 50}, 640, 480, 320, 240, {20, 40, 200, 100}},
        {{10, 10, 100, 100}, 300, 200, 320, 480, {9, 4, 93, 41}},
    };
    for (const Row& r : rows) {
        MediaRect o = MediaRectScale(r.in, r.cw, r.ch, r.sw, r.sh);
        EXPECT_EQ(o.x, r.out.x);
        EXPECT_EQ(o.y, r.out.y);
        EXPECT_EQ(o.width, r.out.width);
        EXPECT_EQ(o.height, r.out.height);
    }
}

class PlainDevice final : public k7qMediaDevice {
public:
    using k7qMediaDevice::k7qMediaDevice;
    void HandleGraphEvents() override { ++handled; }
    int handled = 0;
};

TEST(MediaDeviceBase, RepeatCountsThePlaysToGo) {
    g_fakeScript = FakeScript{};
    MediaGraphMakerSet(MakeFake);
    // One play is taken off per call, and the graph is rewound while plays are left: 3 answers 2
    // with a rewind, 1 answers 0 without one. A count of 0 answers -2 and still rewinds, so a
    // negative answer does not mean the end.
    struct Row {
        int32_t plays, answer;
        bool restarted;
    } rows[] = {{1, 0, false}, {2, 1, true}, {0, -2, true}, {3, 2, true}};
    for (Row r : rows) {
        PlainDevice d(0);
        d.SetPath("/nowhere.wav");
        ASSERT_EQ(d.Open(), kMediaOk);
        d.SetPlays(r.plays);
        EXPECT_EQ(d.Repeat(), r.answer) << r.plays;
        // Comparing with the whole list {0} demands exactly one seek, to the start; a second seek
        // or another position fails too.
        EXPECT_EQ(g_lastFake.load()->Seeks() == std::vector<int64_t>{0}, r.restarted) << r.plays;
    }
    PlainDevice closed(0);
    EXPECT_EQ(closed.Repeat(), 0);
    EXPECT_EQ(closed.GetPositionMs(), 0u);
    MediaGraphMakerSet(nullptr);
}

TEST(MediaDeviceBase, StateChangesAreRefusedOnlyWhenNeitherDoneNorUnderWay) {
    using C = host::MediaStateChange;
    // The result of the wait matters only after a failed change: kFailed followed by kDone is
    // accepted, and kDone is accepted although the wait would fail.
    struct Row {
        C change, wait;
        bool refused;
    } rows[] = {{C::kDone, C::kFailed, false}, {C::kUnderWay, C::kUnderWay, false},
                {C::kFailed, C::kDone, false}, {C::kFailed, C::kFailed, true}};
    MediaGraphMakerSet(MakeFake);
    for (Row r : rows) {
        g_fakeScript = FakeScript{};
        g_fakeScript.change = r.change;
        g_fakeScript.wait = r.wait;
        PlainDevice d(0);
        ASSERT_EQ(d.Open(), kMediaOk);
        EXPECT_EQ(d.Run(), r.refused ? kMediaRunRefused : kMediaOk);
        EXPECT_EQ(d.Pause(), r.refused ? kMediaPauseRefused : kMediaOk);
        EXPECT_EQ(d.Stop(), r.refused ? kMediaStopRefused : kMediaOk);
    }
    g_fakeScript = FakeScript{};
    g_fakeScript.buildOk = false;
    PlainDevice d(0);
    EXPECT_EQ(d.Open(), kMediaNoGraph);
    MediaGraphMakerSet(nullptr);
}

TEST(MediaSlots, BoundsAndOwnership) {
    MediaSlotArray a{};
    EXPECT_EQ(a.Get(0), nullptr);
    a.Allocate(kMediaArrayVideo, 4);
    for (int32_t i : {-1, 4, 100}) EXPECT_EQ(a.Get(i), nullptr) << i;
    // Putting into an occupied slot replaces the device, so created stays at 1 and the second
    // device has a newer generation than the first.
    a.Put(1, new PlainDevice(1));
    a.Put(1, new PlainDevice(1));
    EXPECT_EQ(a.created, 1);
    auto* d = static_cast<PlainDevice*>(a.Get(1));
    // The event's target is the array kind shifted up by 8 bits, with the slot index in the low
    // bits. The generation tells apart two devices that used the same slot one after the other.
    MediaGraphEventDeliver(kMediaArrayVideo << 8 | 1, d->Generation() - 1);
    EXPECT_EQ(d->handled, 0) << "a stale event names the device that was replaced";
    MediaGraphEventDeliver(kMediaArrayVideo << 8 | 1, d->Generation());
    EXPECT_EQ(d->handled, 1);
    a.Clear();
    EXPECT_EQ(a.created, 0);
    EXPECT_EQ(a.Get(1), nullptr);
    MediaGraphEventDeliver(kMediaArrayVideo << 8 | 1, 0);  // no array: nothing
}

TEST(MediaTempFiles, PrivateFolderAndSafeWrites) {
    char path[kMediaTempPathSize];
    ASSERT_EQ(MediaTempFilePath("k7qMediaBuffer_0", path), 0);
    std::string p = path;
    // 17 characters are the slash and the 16 of the name; what is left in front of them is the
    // folder whose mode is checked next.
    EXPECT_EQ(p.substr(p.size() - 17), "/k7qMediaBuffer_0");
    struct stat st{};
    ASSERT_EQ(::stat(p.substr(0, p.size() - 17).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const char data[] = "some bytes";
    ASSERT_EQ(MediaTempFileWrite(path, data, sizeof data), 0);
    ASSERT_EQ(::stat(path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // sizeof counts the terminating zero as well, so 11 bytes are expected in the file.
    EXPECT_EQ(st.st_size, static_cast<off_t>(sizeof data));
    MediaTempFileRemove(path);
    EXPECT_NE(::stat(path, &st), 0);
    // A link put in the file's place is not followed.
    ASSERT_EQ(::symlink("/dev/null", path), 0);
    EXPECT_EQ(MediaTempFileWrite(path, data, sizeof data), 7);
    ::unlink(path);
    EXPECT_EQ(MediaTempFilePath(std::string(300, 'x').c_str(), path), 7);
}

}  // namespace

namespace {

TEST(MediaSoundInput, StreamsAddWithSaturationAfterTheMix) {
    ASSERT_EQ(OutputChannels(), 1) << "no output is open: mono frames";
    MediaSoundStream* a = MediaSoundStreamCreate(OutputFrequency(), 1);
    MediaSoundStream* b = MediaSoundStreamCreate(OutputFrequency(), 1);
    MediaSoundStream* other = MediaSoundStreamCreate(OutputFrequency() + 1, 1);
    ASSERT_TRUE(a && b && other);
    // Sample 0 would reach 10000 + 30000 + 0 = 40000 and is held at 32767. Sample 2 is 5 + 100 + 1
    // = 106, which also shows that the third stream added nothing. Stream b is one frame short, so
    // sample 3 is the 7 from a alone.
    const int16_t fromA[4] = {30000, -30000, 100, 7};
    const int16_t fromB[3] = {0, 0, 1};
    MediaSoundStreamWrite(a, fromA, 4);
    MediaSoundStreamWrite(b, fromB, 3);
    MediaSoundStreamWrite(other, fromA, 4);  // not at the output's rate: dropped
    int16_t mix[4] = {10000, -10000, 5, 0};
    MediaSoundInputAdd(nullptr, mix, 4);
    EXPECT_EQ(mix[0], 32767);
    EXPECT_EQ(mix[1], -32768);
    EXPECT_EQ(mix[2], 106);
    EXPECT_EQ(mix[3], 7);
    int16_t again[4] = {};
    MediaSoundInputAdd(nullptr, again, 4);
    EXPECT_EQ(again[0], 0) << "what was added is gone from the streams";
    MediaSoundStreamDestroy(a);
    MediaSoundStreamDestroy(b);
    MediaSoundStreamDestroy(other);
}

}  // namespace
