// The frame sink under a fake clock: its state table through every request, the sample and
// frame queues, frames presented against the clock (late, early, untimed), and flushes.
#include <gtest/gtest.h>

#include <atomic>

#include "launcher/graphics/gl/gl_surface_blit.h"
#include "launcher/media/video/mf_stream_sink.h"
#include "tests/launcher/media/video/fake_pipeline.h"

using namespace k7q;
using namespace k7q::test;

namespace {

// Feeds samples to a frame sink by hand and watches what comes out: its answers, its events, its
// queue lengths and the first pixel of the overlay. The state changes inside the call, but the
// work behind it runs on the sink's worker, so the tests poll with WaitFor or wait for events
// before they check a result. Time moves only when a test sets the fake clock, which decides
// whether a frame is late, due or early. The overlay is one shared instance, so it is released
// around each test to keep pictures from leaking into the next.
class FakeClock final : public PresentationClock {
public:
    bool GetTime(int64_t* hns) override {
        *hns = now.load();
        return true;
    }
    // Atomic because the test sets the time while the sink's worker may be reading it.
    std::atomic<int64_t> now{0};
};

// The default frame is 2 x 1 pixels at 4 bytes each, 8 bytes in all, which matches the two pixels
// that Sample makes by default.
VideoMediaType Offered(uint32_t width = 2, uint32_t height = 1, MediaSubtype subtype = MediaSubtype::kRgb32) {
    VideoMediaType t;
    t.major = MediaMajor::kVideo;
    t.subtype = subtype;
    t.width = width;
    t.height = height;
    t.rateNumerator = 25;
    t.rateDenominator = 1;
    return t;
}

// A well-formed sample has exactly one buffer with enough pixels for the frame; other counts make
// the odd samples on purpose. A time of -1 means the sample has none.
VideoSample Sample(uint32_t bgrx, int64_t time, int buffers = 1, uint32_t pixels = 2) {
    VideoSample s;
    for (int i = 0; i < buffers; ++i) s.buffers.push_back(std::make_shared<SolidFrame>(pixels, bgrx));
    s.time = time;
    return s;
}

// The first pixel of the overlay's copy as 0xRRGGBB, as the frames were made (the overlay
// turns the frames' blue-green-red order into red-green-blue).
uint32_t Shown() {
    uint8_t p[4];
    // Bytes 0x11, 0x22, 0x33 read as 0x112233. An overlay without a pixel also gives 0, the same
    // as black, so the frames that tests wait for are never black.
    return GlSurfaceBlit::Instance().FirstPixel(p) ? uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2] : 0;
}

class StreamSinkTest : public ::testing::Test {
protected:
    void SetUp() override { GlSurfaceBlit::Instance().Release(); }
    void TearDown() override {
        // The sink goes first, so that it does not present into an overlay that was just released.
        // For a test that has already shut it down, this second call is refused and the answer
        // ignored.
        sink.Shutdown();
        GlSurfaceBlit::Instance().Release();
    }
    // Events until none comes within a short wait.
    std::vector<SinkEvent> Drain(int waitMs = 30) {
        std::vector<SinkEvent> out;
        // The wait starts anew for each event, and the last one always runs out, so a call takes
        // at least waitMs.
        SinkEvent e;
        while (sink.TakeEvent(&e, waitMs) == kSinkOk) out.push_back(e);
        return out;
    }
    static bool Has(const std::vector<SinkEvent>& events, SinkEventType type) {
        for (const SinkEvent& e : events)
            if (e.type == type) return true;
        return false;
    }
    // Brings the sink from its first state to the wanted one by real requests. It relies on the
    // numeric order no type, ready, started, stopped, paused: stopped and paused both lie above
    // started and are reached through it.
    void Enter(int32_t state) {
        const VideoMediaType t = Offered();
        if (state >= kSinkReady) {
            ASSERT_EQ(sink.SetCurrentMediaType(&t), kSinkOk);
        }
        if (state >= kSinkStarted) sink.OnClockStart();
        if (state == kSinkStopped) sink.OnClockStop();
        if (state == kSinkPaused) sink.OnClockPause();
        ASSERT_EQ(sink.State(), state);
        // The operations run on the sink's worker: wait for the last one's event.
        const SinkEventType last[] = {kSinkStartedEvent, kSinkStartedEvent, kSinkStartedEvent, kSinkStoppedEvent,
                                      kSinkPausedEvent};
        if (state >= kSinkStarted) {
            SinkEvent e{};
            // Stops at the wanted event, or when none comes for two seconds; the assertion after
            // it tells the two apart.
            while (sink.TakeEvent(&e, 2000) == kSinkOk && e.type != last[state]) {
            }
            ASSERT_EQ(e.type, last[state]);
        }
        // A start also asks for a sample, so leftover events are removed here and the test sees
        // only its own.
        Drain(5);
    }

    // Declared before the sink, so it is destroyed after it: the sink may hold a pointer to this
    // clock until its own end.
    FakeClock clock;
    k7qMFStreamSink sink;
};

TEST_F(StreamSinkTest, EveryRequestInEveryStateFollowsTheTable) {
    struct Row {
        int32_t state;
        SinkResult type, start, pause, stop, sample;
    };
    const SinkResult ok = kSinkOk, ni = kSinkNotInitialized, ir = kSinkInvalidRequest;
    const Row rows[] = {
        {kSinkNoType, ok, ni, ni, ni, ni},  {kSinkReady, ok, ok, ok, ok, ir},   {kSinkStarted, ir, ok, ok, ok, ok},
        {kSinkStopped, ir, ok, ok, ok, ok}, {kSinkPaused, ir, ok, ir, ok, ok},
    };
    for (const Row& r : rows) {
        // Listed in the order of the request numbers, because the loop uses the request as the
        // index. A new request must keep both in step.
        const SinkResult expected[] = {r.type, r.start, r.pause, r.stop, r.sample};
        for (int request = k7qMFStreamSink::kSetType; request <= k7qMFStreamSink::kSample; ++request)
            EXPECT_EQ(k7qMFStreamSink::Allowed(r.state, request), expected[request])
                << "state " << r.state << " request " << request;
    }
    // Through the sink itself: what the clock's changes do to the state of each state.
    const int32_t afterStart[] = {kSinkNoType, kSinkStarted, kSinkStarted, kSinkStarted, kSinkStarted};
    // Pausing a paused sink is refused by the table, yet the state stays paused and the clock is
    // still told kSinkOk. Without a type, the state does not move at all.
    const int32_t afterPause[] = {kSinkNoType, kSinkPaused, kSinkPaused, kSinkPaused, kSinkPaused};
    const int32_t afterStop[] = {kSinkNoType, kSinkStopped, kSinkStopped, kSinkStopped, kSinkStopped};
    const VideoSample s = Sample(0x112233, 0);
    for (int32_t state = kSinkNoType; state <= kSinkPaused; ++state) {
        for (int change = 0; change < 4; ++change) {
            // Five states by four changes give twenty sinks, so no case inherits a queue or state
            // from the one before.
            k7qMFStreamSink fresh;  // each case on a sink of its own
            const VideoMediaType t = Offered();
            if (state >= kSinkReady) {
                ASSERT_EQ(fresh.SetCurrentMediaType(&t), kSinkOk);
            }
            if (state >= kSinkStarted) fresh.OnClockStart();
            if (state == kSinkStopped) fresh.OnClockStop();
            if (state == kSinkPaused) fresh.OnClockPause();
            ASSERT_EQ(fresh.State(), state);
            switch (change) {
            case 0:
                EXPECT_EQ(fresh.OnClockStart(), kSinkOk) << "the clock hears success";
                EXPECT_EQ(fresh.State(), afterStart[state]);
                break;
            case 1:
                EXPECT_EQ(fresh.OnClockPause(), kSinkOk);
                EXPECT_EQ(fresh.State(), afterPause[state]);
                break;
            case 2:
                EXPECT_EQ(fresh.OnClockStop(), kSinkOk);
                EXPECT_EQ(fresh.State(), afterStop[state]);
                break;
            case 3:
                // The rows stand in state order, so the state can serve as the index here.
                EXPECT_EQ(fresh.ProcessSample(&s), rows[state].sample) << state;
                break;
            }
        }
    }
}

TEST_F(StreamSinkTest, TypesBeforeAndAfterOneIsSet) {
    MediaMajor major;
    VideoMediaType current;
    EXPECT_EQ(sink.GetMajorType(&major), kSinkNotInitialized);
    EXPECT_EQ(sink.GetCurrentMediaType(&current), kSinkNotInitialized);
    VideoMediaType audio = Offered(0, 0, MediaSubtype::kOther);
    audio.major = MediaMajor::kAudio;
    EXPECT_EQ(sink.IsMediaTypeSupported(&audio), kSinkOk) << "any audio or video type before one is set";
    VideoMediaType other = Offered();
    other.major = MediaMajor::kOther;
    EXPECT_EQ(sink.IsMediaTypeSupported(&other), kSinkInvalidType);
    EXPECT_EQ(sink.SetCurrentMediaType(nullptr), kSinkInvalidArg);

    // The first type is accepted although its subtype is not the one the sink works in; the sink
    // stores its own version of it. The sample size becomes 320 x 240 x 4 = 307200 bytes.
    const VideoMediaType offered = Offered(320, 240, MediaSubtype::kOther);
    ASSERT_EQ(sink.SetCurrentMediaType(&offered), kSinkOk);
    ASSERT_EQ(sink.GetCurrentMediaType(&current), kSinkOk);
    EXPECT_EQ(current.subtype, MediaSubtype::kRgb32) << "the sink asks for 32-bit frames whatever was offered";
    EXPECT_EQ(current.sampleSize, 320u * 240u * 4u);
    EXPECT_EQ(current.rateNumerator, 25u);
    EXPECT_TRUE(current.progressive);
    EXPECT_EQ(sink.GetMajorType(&major), kSinkOk);
    EXPECT_EQ(major, MediaMajor::kVideo);
    // The same offer that was accepted above is refused now that a type is held.
    const VideoMediaType yuv = Offered(320, 240, MediaSubtype::kOther);
    EXPECT_EQ(sink.IsMediaTypeSupported(&yuv), kSinkInvalidType);
    EXPECT_EQ(sink.SetCurrentMediaType(&yuv), kSinkInvalidType);

    sink.Shutdown();
    EXPECT_EQ(sink.GetCurrentMediaType(&current), kSinkShutdown);
    EXPECT_EQ(sink.OnClockStart(), kSinkShutdown);
    // A second shutdown is answered like any other call after the first, not with success.
    EXPECT_EQ(sink.Shutdown(), kSinkShutdown);
}

TEST_F(StreamSinkTest, StartRequestsASampleAndFramesMeetTheClock) {
    Enter(kSinkReady);
    ASSERT_EQ(sink.SetPresentationClock(&clock), kSinkOk);
    // Puts the clock between the two timed samples: 500 is already past and 5000 is still to come.
    clock.now = 1000;
    sink.OnClockStart();
    const auto started = Drain();
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[0].type, kSinkStartedEvent);
    EXPECT_EQ(started[1].type, kSinkRequestSample);
    EXPECT_EQ(started[1].status, kSinkFalse) << "the start found no sample waiting";

    const VideoSample late = Sample(0x0000FF, 500);  // 0xRRGGBB: blue
    ASSERT_EQ(sink.ProcessSample(&late), kSinkOk);
    EXPECT_TRUE(WaitFor([] { return Shown() == 0x0000FF; })) << "a late frame is presented on the next poll";

    const VideoSample early = Sample(0x00FF00, 5000);
    ASSERT_EQ(sink.ProcessSample(&early), kSinkOk);
    // An empty frame queue does not mean the frame was shown: the sink has taken it out and holds
    // it as pending.
    EXPECT_TRUE(WaitFor([&] { return sink.QueuedFrames() == 0; }));
    // Waits 50 ms for something that must not happen, so this check always takes its full time
    // when it passes.
    EXPECT_FALSE(WaitFor([] { return Shown() == 0x00FF00; }, 50)) << "held until the clock reaches it";
    // Exactly the frame's time: a frame is due when the clock equals it, not only once it has
    // passed.
    clock.now = 5000;
    EXPECT_TRUE(WaitFor([] { return Shown() == 0x00FF00; }));

    const VideoSample untimed = Sample(0xFF0000, -1);
    ASSERT_EQ(sink.ProcessSample(&untimed), kSinkOk);
    EXPECT_TRUE(WaitFor([] { return Shown() == 0xFF0000; })) << "a frame without a time goes at once";
    EXPECT_TRUE(Has(Drain(), kSinkRequestSample)) << "an emptied frame queue asks for more";
}

TEST_F(StreamSinkTest, ASampleWaitsInPausedUntilTheNextOperation) {
    Enter(kSinkPaused);
    sink.SetPresentationClock(&clock);
    const VideoSample s = Sample(0x0000FF, 0);
    ASSERT_EQ(sink.ProcessSample(&s), kSinkOk);
    // The sample is accepted but stays in the sample queue; it does not become a frame while the
    // sink is paused.
    EXPECT_EQ(sink.QueuedSamples(), 1u);
    EXPECT_TRUE(Drain().empty()) << "no event while paused";
    EXPECT_EQ(Shown(), 0u);
    sink.OnClockStart();
    EXPECT_TRUE(WaitFor([] { return Shown() == 0x0000FF; })) << "the start schedules the waiting sample";
    EXPECT_EQ(sink.QueuedSamples(), 0u);
}

TEST_F(StreamSinkTest, OddSamplesAndAZeroWidthPresentNothing) {
    Enter(kSinkStarted);
    sink.SetPresentationClock(&clock);
    const VideoSample two = Sample(0x0000FF, 0, 2);
    const VideoSample none = Sample(0x0000FF, 0, 0);
    // One pixel gives 4 bytes where a 2 x 1 frame needs 8.
    const VideoSample shortFrame = Sample(0x0000FF, 0, 1, 1);  // half the frame's bytes
    for (const VideoSample* s : {&two, &none, &shortFrame}) ASSERT_EQ(sink.ProcessSample(s), kSinkOk);
    // The odd samples must be used up rather than left in a queue, where they would block the good
    // ones behind them.
    EXPECT_TRUE(WaitFor([&] { return sink.QueuedSamples() == 0 && sink.QueuedFrames() == 0; }));
    EXPECT_FALSE(WaitFor([] { return Shown() != 0; }, 50));
    EXPECT_EQ(sink.ProcessSample(nullptr), kSinkInvalidArg);

    // A second sink with a 0 x 0 type. It presents into the same shared overlay, so Shown covers
    // it as well.
    k7qMFStreamSink zero;
    const VideoMediaType t = Offered(0, 0);
    ASSERT_EQ(zero.SetCurrentMediaType(&t), kSinkOk);
    zero.SetPresentationClock(&clock);
    zero.OnClockStart();
    const VideoSample s = Sample(0x0000FF, 0);
    ASSERT_EQ(zero.ProcessSample(&s), kSinkOk);
    EXPECT_TRUE(WaitFor([&] { return zero.QueuedFrames() == 0; }));
    EXPECT_FALSE(WaitFor([] { return Shown() != 0; }, 50)) << "width 0: presenting does nothing";
}

// After a seek the old samples and frames must not hold the picture.
TEST_F(StreamSinkTest, FlushAndStopDropEveryQueuedSampleAndFrame) {
    Enter(kSinkPaused);
    sink.SetPresentationClock(&clock);
    for (int i = 0; i < 3; ++i) {
        // The clock stands at 0, so times from 10000 on are not due and cannot leave the queue by
        // being shown.
        const VideoSample s = Sample(0x0000FF, 10000 + i);
        ASSERT_EQ(sink.ProcessSample(&s), kSinkOk);
    }
    EXPECT_EQ(sink.Flush(), kSinkFalse);
    EXPECT_EQ(sink.QueuedSamples(), 0u);

    sink.OnClockStart();
    const VideoSample future = Sample(0x0000FF, 90000);
    ASSERT_EQ(sink.ProcessSample(&future), kSinkOk);
    EXPECT_TRUE(WaitFor([&] { return sink.QueuedFrames() == 0; })) << "taken as the pending frame";
    sink.Flush();
    // Due at once, but it can only be shown if the flush also dropped the pending frame, which
    // would otherwise wait for 90000 on a clock that stays at 0.
    const VideoSample fresh = Sample(0x00FF00, 0);
    ASSERT_EQ(sink.ProcessSample(&fresh), kSinkOk);
    EXPECT_TRUE(WaitFor([] { return Shown() == 0x00FF00; })) << "the pending frame went with the flush";

    // Several frames far ahead of the clock, so that the stop finds work still waiting.
    for (int i = 0; i < 3; ++i) {
        const VideoSample s = Sample(0x0000FF, 90000);
        sink.ProcessSample(&s);
    }
    sink.OnClockStop();
    // Polled, because the stop's clearing runs on the worker after OnClockStop has returned.
    EXPECT_TRUE(WaitFor([&] { return sink.QueuedSamples() == 0 && sink.QueuedFrames() == 0; }));
    EXPECT_TRUE(Has(Drain(), kSinkStoppedEvent));
}

}  // namespace
