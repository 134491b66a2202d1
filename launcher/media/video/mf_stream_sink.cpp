/*
 * Accepts video samples, turns them into timed frames and shows each when the presentation clock
 * reaches its time. State changes and samples are queued as operations for a worker thread, which
 * answers with events, among them requests for more samples; a render thread takes the scheduled
 * frames and also asks ahead. The caller reads events with TakeEvent and replies with
 * ProcessSample. lock_ guards the state and the queues, frameLock_ the frames and the flush count;
 * where both are held, lock_ is taken first.
 */
#include "launcher/media/video/mf_stream_sink.h"

#include <chrono>

#include "launcher/graphics/gl/gl_surface_blit.h"

namespace k7q {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Rows: stream states; columns: set type, start, pause, stop, sample.
constexpr bool kAllowed[5][5] = {
    {true, false, false, false, false},  // NoType
    {true, true, true, true, false},     // Ready
    {false, true, true, true, true},     // Started
    {false, true, true, true, true},     // Stopped
    {false, true, false, true, true},    // Paused
};

// The pause between two looks of the render thread, and so roughly how late a frame can appear.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

}  // namespace

k7qMFStreamSink::k7qMFStreamSink() {
    worker_ = std::thread([this] { WorkerThread(); });
    render_ = std::thread([this] { RenderThread(); });
}

k7qMFStreamSink::~k7qMFStreamSink() {
    // Returns at once if the sink was already shut down. The joins below then catch a thread that
    // Shutdown had to skip because it was running on it.
    Shutdown();
    if (worker_.joinable()) worker_.join();
    if (render_.joinable()) render_.join();
}

// Checks the range before indexing the table. Without a type each refusal reads as not
// initialized; a sample in the ready state, for example, is an invalid request. Types can be set
// only before the first start, so the frame size stays fixed while frames flow.
SinkResult k7qMFStreamSink::Allowed(int32_t state, int request) {
    if (state < kSinkNoType || state > kSinkPaused || request < kSetType || request > kSample)
        return kSinkInvalidRequest;
    if (kAllowed[state][request]) return kSinkOk;
    return state == kSinkNoType ? kSinkNotInitialized : kSinkInvalidRequest;
}

SinkResult k7qMFStreamSink::SetCurrentMediaType(const VideoMediaType* offered) {
    if (!offered) return kSinkInvalidArg;
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    if (SinkResult r = Allowed(state_, kSetType); r != kSinkOk) return r;
    // A later offer must keep the subtype already set. The call takes lock_ a second time, which
    // the recursive mutex permits.
    if (typeSet_)
        if (SinkResult r = IsMediaTypeSupported(offered); r != kSinkOk) return r;
    frameWidth_ = offered->width;
    frameHeight_ = offered->height;
    // Whatever the decoder offers, the sink asks for 32-bit frames of the offered size.
    VideoMediaType t;
    t.major = MediaMajor::kVideo;
    t.subtype = MediaSubtype::kRgb32;
    t.fixedSize = true;
    t.independent = true;
    // Four bytes a pixel: 1920 by 1080 gives 8,294,400.
    t.sampleSize = frameWidth_ * frameHeight_ * 4;
    t.width = frameWidth_;
    t.height = frameHeight_;
    t.rateNumerator = offered->rateNumerator;
    t.rateDenominator = offered->rateDenominator;
    t.progressive = true;
    type_ = t;
    typeSet_ = true;
    state_ = kSinkReady;
    return kSinkOk;
}

SinkResult k7qMFStreamSink::IsMediaTypeSupported(const VideoMediaType* offered) {
    if (!offered) return kSinkInvalidArg;
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    if (offered->major != MediaMajor::kVideo && offered->major != MediaMajor::kAudio) return kSinkInvalidType;
    // Before a type is set, any subtype passes.
    if (typeSet_ && offered->subtype != type_.subtype) return kSinkInvalidType;
    return kSinkOk;
}

SinkResult k7qMFStreamSink::GetCurrentMediaType(VideoMediaType* out) {
    if (!out) return kSinkInvalidArg;
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    if (!typeSet_) return kSinkNotInitialized;
    *out = type_;
    return kSinkOk;
}

SinkResult k7qMFStreamSink::GetMajorType(MediaMajor* out) {
    if (!out) return kSinkInvalidArg;
    Guard guard(lock_);
    if (!typeSet_) return kSinkNotInitialized;
    *out = MediaMajor::kVideo;
    return kSinkOk;
}

SinkResult k7qMFStreamSink::SetPresentationClock(PresentationClock* clock) {
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    // Not owned: the clock must live until Shutdown has cleared this pointer. While it is null, no
    // frame is presented.
    clock_ = clock;
    return kSinkOk;
}

SinkResult k7qMFStreamSink::StartStream() {
    Guard guard(lock_);
    if (SinkResult r = Allowed(state_, kStart); r != kSinkOk) return r;
    // The state changes at once, while the started event follows only when the worker reaches the
    // operation. Stopping and pausing work the same way.
    state_ = kSinkStarted;
    return PostOperation(kOpStart);
}

SinkResult k7qMFStreamSink::StopStream() {
    Guard guard(lock_);
    if (SinkResult r = Allowed(state_, kStop); r != kSinkOk) return r;
    state_ = kSinkStopped;
    return PostOperation(kOpStop);
}

SinkResult k7qMFStreamSink::PauseStream() {
    Guard guard(lock_);
    if (SinkResult r = Allowed(state_, kPause); r != kSinkOk) return r;
    state_ = kSinkPaused;
    return PostOperation(kOpPause);
}

SinkResult k7qMFStreamSink::OnClockStart() {
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    // The result is dropped on purpose of the return value: a start that the state forbids, as
    // without a type, changes nothing and still returns kSinkOk.
    StartStream();
    return kSinkOk;
}

SinkResult k7qMFStreamSink::OnClockStop() {
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    StopStream();
    return kSinkOk;
}

SinkResult k7qMFStreamSink::OnClockPause() {
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    PauseStream();
    return kSinkOk;
}

SinkResult k7qMFStreamSink::OnClockRestart() {
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    state_ = kSinkStarted;
    PostOperation(kOpRestart);
    return kSinkOk;
}

// The caller must hold lock_. One wake-up is enough, since only the worker waits for operations.
SinkResult k7qMFStreamSink::PostOperation(SinkOperation op) {
    operations_.push_back(op);
    operationReady_.notify_one();
    return kSinkOk;
}

// Needs lock_ held as well, since TakeEvent empties the same queue on another thread.
void k7qMFStreamSink::QueueEvent(SinkEventType type, int32_t status) {
    events_.push_back({type, status});
    eventReady_.notify_all();
}

SinkResult k7qMFStreamSink::ProcessSample(const VideoSample* sample) {
    if (!sample) return kSinkInvalidArg;
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    if (SinkResult r = Allowed(state_, kSample); r != kSinkOk) return r;
    // Stores a copy, so the caller's sample may go once this returns.
    samples_.push_back(*sample);
    // While paused the sample waits for the next operation.
    if (state_ != kSinkPaused) return PostOperation(kOpSample);
    return kSinkOk;
}

void k7qMFStreamSink::DropFrames() {
    std::lock_guard<std::mutex> frames(frameLock_);
    frames_.clear();
    // Counts up even when no frame was queued, because the render thread or the feeder may hold
    // one outside the queue and learns only from this number that it is out of date.
    ++flushes_;
}

SinkResult k7qMFStreamSink::Flush() {
    Guard guard(lock_);
    if (shutDown_) return kSinkShutdown;
    // Every sample and frame goes: after a seek none of them may hold the picture.
    samples_.clear();
    DropFrames();
    // This is the normal result of a flush, not a failure.
    return kSinkFalse;
}

// The first call sets the flag and wakes all waiters under the lock, then joins outside it,
// because both threads need lock_ to see the flag. A thread never joins itself, which would fail.
// Later calls return kSinkShutdown without waiting.
SinkResult k7qMFStreamSink::Shutdown() {
    {
        Guard guard(lock_);
        if (shutDown_) return kSinkShutdown;
        shutDown_ = true;
        clock_ = nullptr;
        operations_.clear();
        eventReady_.notify_all();
        operationReady_.notify_all();
    }
    const auto self = std::this_thread::get_id();
    if (worker_.joinable() && worker_.get_id() != self) worker_.join();
    if (render_.joinable() && render_.get_id() != self) render_.join();
    return kSinkOk;
}

// The caller must not already hold lock_: the wait releases a recursive mutex by one level only,
// so no other thread could queue an event. After a shutdown, events still queued are not handed
// out.
SinkResult k7qMFStreamSink::TakeEvent(SinkEvent* event, int32_t timeoutMs) {
    std::unique_lock<std::recursive_mutex> guard(lock_);
    eventReady_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return shutDown_ || !events_.empty(); });
    if (shutDown_) return kSinkShutdown;
    if (events_.empty()) return kSinkNoEvents;
    *event = events_.front();
    events_.pop_front();
    return kSinkOk;
}

int32_t k7qMFStreamSink::State() {
    Guard guard(lock_);
    return state_;
}

size_t k7qMFStreamSink::QueuedSamples() {
    Guard guard(lock_);
    return samples_.size();
}

size_t k7qMFStreamSink::QueuedFrames() {
    std::lock_guard<std::mutex> frames(frameLock_);
    return frames_.size();
}

uint32_t k7qMFStreamSink::Flushes() {
    std::lock_guard<std::mutex> frames(frameLock_);
    return flushes_;
}

// Holds lock_ except while waiting, so OnOperation and its helpers run under it and need no lock
// of their own for the state and the queues.
void k7qMFStreamSink::WorkerThread() {
    std::unique_lock<std::recursive_mutex> guard(lock_);
    for (;;) {
        operationReady_.wait(guard, [this] { return shutDown_ || !operations_.empty(); });
        if (shutDown_) return;
        const SinkOperation op = operations_.front();
        operations_.pop_front();
        OnOperation(op);
    }
}

void k7qMFStreamSink::OnOperation(SinkOperation op) {
    switch (op) {
    case kOpStart:
    case kOpRestart:
        QueueEvent(kSinkStartedEvent, kSinkOk);
        // A sample that arrived during a pause is used first; only an empty queue leads to a
        // request.
        if (TakeQueuedSample(true) == kSinkFalse) QueueEvent(kSinkRequestSample, kSinkFalse);
        break;
    case kOpPause: QueueEvent(kSinkPausedEvent, kSinkOk); break;
    case kOpStop:
        // Samples not yet scheduled go along with the scheduled frames, so nothing from before the
        // stop appears after a new start.
        samples_.clear();
        DropFrames();
        QueueEvent(kSinkStoppedEvent, kSinkFalse);
        break;
    case kOpSample: ProcessNextSample(); break;
    }
}

// The queue can be empty although a sample was posted: if a flush clears it before the worker gets
// here, this operation finds nothing and requests a replacement, which keeps the stream going.
void k7qMFStreamSink::ProcessNextSample() {
    const SinkResult r = TakeQueuedSample(true);
    if (r == kSinkFalse) QueueEvent(kSinkRequestSample, kSinkOk);
    if (r < 0) QueueEvent(kSinkError, r);
}

SinkResult k7qMFStreamSink::TakeQueuedSample(bool schedule) {
    if (samples_.empty()) return kSinkFalse;
    VideoSample sample = std::move(samples_.front());
    samples_.pop_front();
    if (schedule) ScheduleFrame(sample);
    return kSinkOk;
}

void k7qMFStreamSink::ScheduleFrame(const VideoSample& sample) {
    // Only a sample with exactly one buffer can be shown; others are dropped without an event.
    // Negative times become 0, so such a frame is due as soon as the clock runs.
    if (sample.buffers.size() != 1 || !sample.buffers[0]) return;
    std::lock_guard<std::mutex> frames(frameLock_);
    frames_.push_back({sample.buffers[0], sample.time < 0 ? 0 : sample.time});
}

void k7qMFStreamSink::PresentFrame(const host::VideoFrameBuffer& buffer) {
    if (frameWidth_ == 0) return;
    // A buffer shorter than the frame's size would be read past its end.
    if (buffer.Size() < size_t{frameWidth_} * frameHeight_ * 4 || !buffer.Data()) return;
    GlSurfaceBlit::Instance().SetVideoFrame(buffer.Data(), frameWidth_, frameHeight_);
}

// Holds at most one frame outside the queue until its time comes. Taking a frame that leaves the
// queue empty triggers the next request at once, so the following frame is fetched while this one
// still waits. The requested flag keeps an empty queue from producing a new request on each pass.
void k7qMFStreamSink::RenderThread() {
    Frame pending;
    bool hasPending = false;
    bool requested = false;
    uint32_t epoch = 0;
    for (;;) {
        {
            Guard guard(lock_);
            if (shutDown_) break;
        }
        bool took = false, emptied = false;
        if (!hasPending) {
            took = true;
            std::lock_guard<std::mutex> frames(frameLock_);
            // A flush may have swallowed the answer to the last request, so the thread has to ask
            // again.
            if (epoch != flushes_) requested = false;
            epoch = flushes_;
            if (!frames_.empty()) {
                pending = std::move(frames_.front());
                frames_.pop_front();
                hasPending = true;
                requested = false;
            }
            emptied = frames_.empty();
        }
        if (took && emptied && !requested) {
            Guard guard(lock_);
            if (state_ == kSinkStarted) QueueEvent(kSinkRequestSample, kSinkOk);
            // Set even if the stream is not started and no event was queued; the start operation
            // makes its own request then.
            requested = true;
        }
        if (hasPending) {
            // Held from the stale check through the presentation. Flushes raise the count under
            // lock_ too, so none can slip in between and let an old picture through.
            Guard guard(lock_);
            bool stale;
            {
                std::lock_guard<std::mutex> frames(frameLock_);
                stale = epoch != flushes_;
            }
            int64_t now = 0;
            if (stale) {
                pending = {};
                hasPending = false;
            } else if (clock_ && clock_->GetTime(&now) && now >= pending.time) {
                PresentFrame(*pending.buffer);
                pending = {};
                hasPending = false;
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // Lets go of the remaining frame buffers before the thread ends, so a Shutdown that joined it
    // leaves none scheduled or pending.
    Guard guard(lock_);
    std::lock_guard<std::mutex> frames(frameLock_);
    pending = {};
    frames_.clear();
}

}  // namespace k7q
