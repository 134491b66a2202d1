/*
 * Drives the recording extension through its function table while a scripted source plays the
 * device, and checks what reaches the app callback. A start opens the source; a recording thread
 * reads buffers from it and hands them to KeepSamples, which stores them in the shared record. The
 * tests wait on that record before they look at it, since reads and callbacks happen on the other
 * thread. Once its script runs out the source blocks until interrupted, which keeps a recording
 * open until the test stops it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "launcher/core/device/device_api.h"
#include "launcher/media/record/record_device.h"
#include "tests/launcher/media/record/record_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

using Recording = RecordTest;

// Sizes are in bytes: duration times rate times 2 bytes a sample, divided by 1000 and rounded up.
// So 10 ms at 44100 gives 441 samples, or 882 bytes. The last case needs a product of about
// 9.22e18, which still fits 64 bits but not 32.
TEST(RecordBuffers, SizesFollowTheDurationInSixtyFourBits) {
    struct Case {
        int32_t duration, rate;
        uint64_t first, second;
    };
    const Case cases[] = {
        {10, 44100, 882, 882},
        {0, 44100, 1024, 1280},
        {1, 11025, 23, 23},  // 22.05 bytes: a part of a byte counts whole
        {1, 1, 1024, 1280},  // less than one sample: the defaults
        {0x7FFFFFFF, 0x7FFFFFFF, 9223372028264842ull, 9223372028264842ull},
    };
    for (const Case& c : cases) {
        RecordBufferSizes s = RecordBufferSizesFor(c.duration, c.rate);
        EXPECT_EQ(s.first, c.first) << c.duration << " ms at " << c.rate;
        EXPECT_EQ(s.second, c.second) << c.duration << " ms at " << c.rate;
    }
}

TEST_F(Recording, PropertiesAndTheirErrors) {
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_VOLUME), 256);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_SAMPLE_RATE), 44100);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_FLAG), 0);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_AVAILABLE), 1);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 0);
    // The buffer duration can be set but not read: the -1 comes with a parameter error.
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_BUFFER_DURATION), -1);
    EXPECT_EQ(TakeError("K7Q_SOUND_RECORD_ERR_PARAM"), K7Q_SOUND_RECORD_ERR_PARAM);

    struct Set {
        int32_t property, value, result;
    };
    const Set sets[] = {
        {K7Q_SOUND_RECORD_FLAG, 5, 0},          {K7Q_SOUND_RECORD_VOLUME, 1000, 0},
        {K7Q_SOUND_RECORD_SAMPLE_RATE, 0, 1},   {K7Q_SOUND_RECORD_SAMPLE_RATE, -8000, 1},
        {K7Q_SOUND_RECORD_SAMPLE_RATE, 8000, 0}, {K7Q_SOUND_RECORD_BUFFER_DURATION, -1, 1},
        {K7Q_SOUND_RECORD_BUFFER_DURATION, 0, 0}, {K7Q_SOUND_RECORD_RECORDING, 1, 1},
        {K7Q_SOUND_RECORD_AVAILABLE, 0, 1},     {6, 0, 1},
    };
    // Each error is taken before the next set, so a success after a failure must show code 0.
    // Comparing the code with the result works because the parameter error is also 1.
    for (const Set& s : sets) {
        EXPECT_EQ(t.setInt(s.property, s.value), s.result) << s.property << " = " << s.value;
        EXPECT_EQ(TakeError(s.result ? "K7Q_SOUND_RECORD_ERR_PARAM" : nullptr), s.result) << s.property;
    }
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_FLAG), 1);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_VOLUME), 1000);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_SAMPLE_RATE), 8000);
}

// At 10 ms each buffer holds 441 samples. The source numbers them without a break, so the third
// buffer must start at 882, and a lost or repeated sample would shift all that follow.
TEST_F(Recording, UnityVolumeDeliversEachBufferUnchangedInOneCallback) {
    Script({.buffers = 3});
    ASSERT_EQ(t.setInt(K7Q_SOUND_RECORD_BUFFER_DURATION, 10), 0);
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    ASSERT_TRUE(WaitDelivered(3));
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 1);
    EXPECT_EQ(t.stop(), 0);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 0);
    EXPECT_EQ(shared.openedRate, 44100);
    EXPECT_EQ(shared.reads, (std::vector<size_t>{441, 441, 441}));
    ASSERT_EQ(shared.delivered.size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        ASSERT_EQ(shared.delivered[b].size(), 441u);
        for (size_t i = 0; i < 441; ++i) ASSERT_EQ(shared.delivered[b][i], static_cast<int16_t>(b * 441 + i));
    }
    EXPECT_TRUE(shared.markSet);
}

// With no duration set the sizes are 1024 and 1280 bytes, which is 512 and 640 samples in turn.
TEST_F(Recording, DefaultBuffersAlternate) {
    Script({.buffers = 4});
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    ASSERT_TRUE(WaitDelivered(4));
    EXPECT_EQ(t.stop(), 0);
    EXPECT_EQ(shared.reads, (std::vector<size_t>{512, 640, 512, 640}));
}

TEST_F(Recording, HalfVolumeHalvesInChunksOfAtMost1024) {
    // Even positions give a positive even value and odd ones a negative even value (n = 3 gives
    // -4), so halving is exact and rounding cannot blur the comparison.
    Script({.sample = [](size_t n) { return static_cast<int16_t>(n % 2 ? -1 - int(n % 1000) : int(n % 1000)); },
            .buffers = 1});
    ASSERT_EQ(t.setInt(K7Q_SOUND_RECORD_BUFFER_DURATION, 50), 0);  // 2205 samples
    ASSERT_EQ(t.setInt(K7Q_SOUND_RECORD_VOLUME, 128), 0);
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    // Waits for a sample total because the number of chunks is not fixed. The last of the 2205
    // samples is held back, which leaves 2204, and at 1024 a chunk that takes at least three.
    ASSERT_TRUE(shared.WaitFor([&] {
        size_t total = 0;
        for (const auto& d : shared.delivered) total += d.size();
        return total >= 2204;
    }));
    EXPECT_EQ(t.stop(), 0);
    size_t n = 0;
    for (const auto& chunk : shared.delivered) {
        EXPECT_LE(chunk.size(), 1024u);
        for (int16_t v : chunk) {
            const int16_t original = shared.script.sample(n++);
            ASSERT_EQ(v, original >> 1) << "sample " << n - 1;
        }
    }
    EXPECT_GE(shared.delivered.size(), 3u);
}

// Scaled delivery holds back each buffer's last sample to interpolate into the next one.
TEST_F(Recording, ScaledBuffersCarryTheirLastSampleIntoTheNextDelivery) {
    // Each buffer has 441 samples. The first delivery carries 0 to 439, the second starts with the
    // held sample 440 and ends at 880, and 881 stays behind.
    Script({.buffers = 2});
    ASSERT_EQ(t.setInt(K7Q_SOUND_RECORD_BUFFER_DURATION, 10), 0);
    ASSERT_EQ(t.setInt(K7Q_SOUND_RECORD_VOLUME, 128), 0);
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    ASSERT_TRUE(WaitDelivered(2));
    EXPECT_EQ(t.stop(), 0);
    ASSERT_EQ(shared.delivered[0].size(), 440u);
    ASSERT_EQ(shared.delivered[1].size(), 441u);
    EXPECT_EQ(shared.delivered[0].back(), 439 >> 1);
    EXPECT_EQ(shared.delivered[1].front(), 440 >> 1);
    EXPECT_EQ(shared.delivered[1].back(), 880 >> 1);
}

// Volume 512 is twice the unity value of 256: 100 becomes 200, while 20000 would become 40000 and
// is held at 32767.
TEST_F(Recording, LoudVolumeSaturates) {
    const int16_t in[] = {100, -100, 20000, -20000, 32767, -32768};
    const int16_t out[] = {200, -200, 32767, -32768, 32767, -32768};
    Script({.sample = [in](size_t n) { return in[n % 6]; }, .buffers = 1});
    ASSERT_EQ(t.setInt(K7Q_SOUND_RECORD_VOLUME, 512), 0);
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    ASSERT_TRUE(WaitDelivered(1));
    EXPECT_EQ(t.stop(), 0);
    size_t n = 0;
    for (const auto& chunk : shared.delivered)
        for (int16_t v : chunk) ASSERT_EQ(v, out[n++ % 6]) << n - 1;
    // Guards against a pass on an almost empty delivery; the default first buffer has 512 samples,
    // one of them held back.
    EXPECT_GT(n, 500u);
}

TEST_F(Recording, NothingChangesWhileRecording) {
    Script({.buffers = 1});
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    // The value 7 is neither zero nor negative, so the refusal must come from the running
    // recording and not from the value.
    for (int32_t property : {K7Q_SOUND_RECORD_VOLUME, K7Q_SOUND_RECORD_SAMPLE_RATE, K7Q_SOUND_RECORD_FLAG,
                             K7Q_SOUND_RECORD_BUFFER_DURATION}) {
        EXPECT_EQ(t.setInt(property, 7), 1) << property;
        EXPECT_EQ(TakeError("K7Q_SOUND_RECORD_ERR_STATE"), K7Q_SOUND_RECORD_ERR_STATE) << property;
    }
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_VOLUME), 256);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_SAMPLE_RATE), 44100);
    EXPECT_EQ(t.start(&KeepSamples, &shared), 1);
    EXPECT_EQ(TakeError("K7Q_SOUND_RECORD_ERR_STATE"), K7Q_SOUND_RECORD_ERR_STATE);
    // Succeeds because the refused second start left the first recording running.
    EXPECT_EQ(t.stop(), 0);
    EXPECT_EQ(t.stop(), 1);
    EXPECT_EQ(TakeError("K7Q_SOUND_RECORD_ERR_STATE"), K7Q_SOUND_RECORD_ERR_STATE);
}

TEST_F(Recording, StartFailures) {
    EXPECT_EQ(t.start(nullptr, nullptr), 1);
    EXPECT_EQ(TakeError("K7Q_SOUND_RECORD_ERR_PARAM"), K7Q_SOUND_RECORD_ERR_PARAM);

    shared.script.refuseOpen = true;
    EXPECT_EQ(t.start(&KeepSamples, &shared), 1);
    EXPECT_EQ(TakeError("K7Q_SOUND_RECORD_ERR_DEVICE"), K7Q_SOUND_RECORD_ERR_DEVICE);

    // Replaces the whole script, so refuseOpen is false again: the source opens, fails to start
    // and must be freed by the failed start.
    shared.script = {.refuseStart = true};
    EXPECT_EQ(t.start(&KeepSamples, &shared), 1);
    EXPECT_EQ(TakeError("Failed to start recording using waveIn"), K7Q_SOUND_RECORD_ERR_DEVICE);
    EXPECT_FALSE(shared.sourceAlive);

    // A clean script leaves the buffer size as the only cause of failure: at 44100 it comes to
    // about 189 GB.
    shared.script = {};
    ASSERT_EQ(t.setInt(K7Q_SOUND_RECORD_BUFFER_DURATION, 0x7FFFFFFF), 0);  // far beyond any heap
    EXPECT_EQ(t.start(&KeepSamples, &shared), 1);
    EXPECT_EQ(TakeError("Failed to start recording using waveIn"), K7Q_SOUND_RECORD_ERR_DEVICE);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 0);
}

// Without a capture device (as in CI) the start takes the device error; with one it records.
TEST_F(Recording, AlsaDefaultDevice) {
    // Without the scripted opener the start goes to the machine's own capture device.
    RecordSetCaptureOpener(nullptr);
    if (t.start(&KeepSamples, &shared) == 0) {
        EXPECT_EQ(t.stop(), 0);
        GTEST_SKIP() << "this machine has a capture device";
    }
    EXPECT_EQ(TakeError("K7Q_SOUND_RECORD_ERR_DEVICE"), K7Q_SOUND_RECORD_ERR_DEVICE);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 0);
}

// The stop gives up after its wait; the thread, still in the callback, keeps the buffer
// it was handed and frees the device as it leaves.
TEST_F(Recording, StopWhileTheCallbackBlocksLeavesTheDeviceToTheThread) {
    Script({.sample = [](size_t) { return int16_t{3}; }, .buffers = 1});
    shared.blockCallback = true;
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    // The stop must meet a thread that is already inside the callback, or it would end without the
    // long wait measured below.
    ASSERT_TRUE(shared.WaitFor([&] { return shared.inCallback; }));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(t.stop(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(450));
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 0);
    {
        std::lock_guard<std::mutex> l(shared.lock);
        EXPECT_TRUE(shared.sourceAlive);
        shared.blockCallback = false;
        shared.changed.notify_all();
    }
    ASSERT_TRUE(shared.WaitFor([&] { return !shared.sourceAlive; }));
    // The callback adds up the samples only after it is released, so 3 * 512 shows that the buffer
    // outlived the stop.
    EXPECT_EQ(shared.sumAfterBlock, 3 * 512);
    EXPECT_EQ(shared.delivered.size(), 1u);
    EXPECT_EQ(t.stop(), 1);  // a second close does nothing
}

// After two buffers the read fails and the thread frees the source unasked. The recording still
// reads as on until the app calls stop, which succeeds although the device is gone.
TEST_F(Recording, DeviceThatFailsIsClosedByTheThreadAndTheRecordingStaysOn) {
    Script({.buffers = 2, .failAfter = true});
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    ASSERT_TRUE(shared.WaitFor([&] { return !shared.sourceAlive; }));
    EXPECT_EQ(shared.delivered.size(), 2u);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 1);
    EXPECT_EQ(t.stop(), 0);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 0);
}

TEST_F(Recording, AppEndAndTerminateStopARecording) {
    Script({.buffers = 1});
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    DeviceAppEnded();
    // Checked without waiting: the source must be gone by the time the call returns.
    EXPECT_FALSE(shared.sourceAlive);
    EXPECT_EQ(t.getInt(K7Q_SOUND_RECORD_RECORDING), 0);

    // The read count carries over from the first recording, so the new source delivers nothing and
    // blocks at once, staying alive until the extensions are stopped.
    ASSERT_EQ(t.start(&KeepSamples, &shared), 0);
    EXPECT_TRUE(shared.sourceAlive);
    SubsystemsStop(kSubsystemExtensions);
    EXPECT_FALSE(shared.sourceAlive);
}

}  // namespace
