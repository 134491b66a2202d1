// The frame sink of the player's GL mode: one video stream of 32-bit BGRx frames at the
// video's size. Samples that the pipeline hands over wait in the sample queue; a private
// worker runs the posted operations (start, restart, pause, stop, sample) one after another
// and moves each sample's buffer into the frame queue; the render thread keeps one pending
// frame and presents it into the GL overlay once the presentation clock reaches its time,
// polling every millisecond. Its sample requests are events that the player's feeder answers
// by pulling a frame from the pipeline.
//
// Locks: the sink's lock (recursive; fields, states, the sample queue and the operations),
// then the frame lock (the frame queue), then the overlay's own; never the other way round.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "launcher/host/media/video_pipeline.h"

namespace k7q {

// Answers of the sink's requests, named after the media layer's codes that they stand for.
enum SinkResult : int32_t {
    kSinkOk = 0,
    kSinkFalse = 1,
    kSinkInvalidArg = -1,
    kSinkNotInitialized = -2,
    kSinkInvalidRequest = -3,
    kSinkShutdown = -4,
    kSinkInvalidType = -5,
    kSinkNoClock = -6,
    kSinkNoMoreTypes = -7,
    kSinkNoEvents = -8,
};

enum SinkStreamState : int32_t { kSinkNoType = 0, kSinkReady = 1, kSinkStarted = 2, kSinkStopped = 3, kSinkPaused = 4 };
enum SinkOperation : int32_t { kOpStart = 1, kOpRestart = 2, kOpPause = 3, kOpStop = 4, kOpSample = 5 };
enum SinkEventType : int32_t { kSinkStartedEvent, kSinkPausedEvent, kSinkStoppedEvent, kSinkRequestSample, kSinkError };

struct SinkEvent {
    SinkEventType type;
    int32_t status;
};

enum class MediaMajor : int32_t { kNone, kVideo, kAudio, kOther };
enum class MediaSubtype : int32_t { kNone, kRgb32, kOther };

struct VideoMediaType {
    MediaMajor major = MediaMajor::kNone;
    MediaSubtype subtype = MediaSubtype::kNone;
    uint32_t width = 0, height = 0;  // 0 x 0: no frame size
    uint32_t rateNumerator = 0, rateDenominator = 0;
    uint32_t sampleSize = 0;
    bool fixedSize = false, independent = false, progressive = false;
};

// A sample that the pipeline delivers: its buffers (one is expected) and its time.
struct VideoSample {
    std::vector<std::shared_ptr<host::VideoFrameBuffer>> buffers;
    int64_t time = -1;  // 100-ns units; -1 none
};

// The time that frames are presented against, in 100-ns units.
class PresentationClock {
public:
    virtual ~PresentationClock() = default;
    virtual bool GetTime(int64_t* hns) = 0;
};

class k7qMFStreamSink {
public:
    k7qMFStreamSink();
    ~k7qMFStreamSink();
    k7qMFStreamSink(const k7qMFStreamSink&) = delete;
    k7qMFStreamSink& operator=(const k7qMFStreamSink&) = delete;

    SinkResult SetCurrentMediaType(const VideoMediaType* type);
    SinkResult IsMediaTypeSupported(const VideoMediaType* type);
    SinkResult GetCurrentMediaType(VideoMediaType* out);
    SinkResult GetMajorType(MediaMajor* out);
    SinkResult SetPresentationClock(PresentationClock* clock);

    // The clock's state changes: answered kSinkOk whatever the stream did with them.
    SinkResult OnClockStart();
    SinkResult OnClockStop();
    SinkResult OnClockPause();
    SinkResult OnClockRestart();

    SinkResult ProcessSample(const VideoSample* sample);
    // Drops every queued sample and frame, the pending one included.
    SinkResult Flush();
    SinkResult Shutdown();

    // The next event, waiting at most timeoutMs; kSinkNoEvents when none came, kSinkShutdown
    // once shut down and drained.
    SinkResult TakeEvent(SinkEvent* event, int32_t timeoutMs);

    int32_t State();
    size_t QueuedSamples();
    size_t QueuedFrames();
    // How many flushes have run; a sample pulled across one is stale.
    uint32_t Flushes();

    // The stream's answers to each state change (start, pause, stop, sample) and to a type:
    // kSinkOk or the refusal.
    static SinkResult Allowed(int32_t state, int request);
    enum Request { kSetType, kStart, kPause, kStop, kSample };

private:
    struct Frame {
        std::shared_ptr<host::VideoFrameBuffer> buffer;
        int64_t time;
    };

    SinkResult StartStream();
    SinkResult StopStream();
    SinkResult PauseStream();
    SinkResult PostOperation(SinkOperation op);
    void QueueEvent(SinkEventType type, int32_t status);
    void OnOperation(SinkOperation op);
    void ProcessNextSample();
    SinkResult TakeQueuedSample(bool schedule);
    void ScheduleFrame(const VideoSample& sample);
    void PresentFrame(const host::VideoFrameBuffer& buffer);
    void RenderThread();
    void WorkerThread();
    void DropFrames();

    std::recursive_mutex lock_;
    bool shutDown_ = false;
    int32_t state_ = kSinkNoType;
    bool typeSet_ = false;
    VideoMediaType type_;
    uint32_t frameWidth_ = 0, frameHeight_ = 0;
    PresentationClock* clock_ = nullptr;
    std::deque<VideoSample> samples_;
    std::deque<SinkEvent> events_;
    std::condition_variable_any eventReady_;
    std::deque<SinkOperation> operations_;
    std::condition_variable_any operationReady_;
    uint32_t flushes_ = 0;

    std::mutex frameLock_;
    std::deque<Frame> frames_;

    std::thread worker_;
    std::thread render_;
};

}  // namespace k7q
