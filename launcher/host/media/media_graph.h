// A media graph: one pipeline that decodes one file and plays its sound. The media devices
// drive it on the UI thread; its events (end of stream, errors) are queued inside it and
// announced through the notify function, which may run on any thread.
#pragma once

#include <cstdint>

namespace k7q::host {

enum class MediaGraphState { kStopped, kPaused, kRunning };
enum class MediaStateChange { kDone, kUnderWay, kFailed };
enum class MediaGraphEvent { kComplete = 1, kUserAbort = 2, kErrorAbort = 3 };

// Results of Render besides 0.
constexpr int kMediaRenderFailed = 7;
constexpr int kMediaRenderUnsupported = 16;

// Where the decoded sound goes: with write, 16-bit interleaved frames at rate and channels
// (called on the graph's streaming thread, paced by its clock, aheadMs before they are due,
// so that the reader has that much in hand when the thread runs late); without, the host's
// own playback device, or a clock-paced discard when there is none.
struct MediaSoundOut {
    void (*write)(void* data, const int16_t* frames, int32_t count);
    void* data;
    int32_t rate;
    int32_t channels;
    int32_t aheadMs;
};

using MediaNotifyFn = void (*)(uintptr_t token);

class MediaGraph {
public:
    virtual ~MediaGraph() = default;
    // Builds the pipeline for a host file; false when it cannot be built.
    virtual bool Build(const char* hostPath, const MediaSoundOut& out) = 0;
    // Prerolls, waiting at most timeoutMs: 0, kMediaRenderUnsupported when no decoder or
    // demuxer knows the file, else kMediaRenderFailed.
    virtual int Render(int32_t timeoutMs) = 0;
    virtual MediaStateChange SetState(MediaGraphState state) = 0;
    // Whether the state has been reached within timeoutMs, or is still being reached.
    virtual MediaStateChange WaitState(MediaGraphState state, int32_t timeoutMs) = 0;
    virtual void Seek(int64_t ms) = 0;
    // Plays on from the beginning with the file's end reported as kComplete while the sound
    // goes on, so that Rewind continues right behind it; false when the file cannot be
    // played so (its end then stops the sound as before).
    virtual bool LoopFromStart() = 0;
    // The file again from its beginning: without a gap behind an end that LoopFromStart (or
    // Rewind with again) announced, its next end announced the same way when again; else
    // with a seek to 0.
    virtual void Rewind(bool again) = 0;
    // Milliseconds; 0 when not known.
    virtual int64_t PositionMs() = 0;
    virtual int64_t DurationMs() = 0;
    // Plays the file's pictures too (before Render): into the native window of the display
    // (an X display), fitted into width x height; without either they are discarded at the
    // clock's pace. False when the pictures' sink cannot be made.
    virtual bool AddVideoOutput(void* display, uintptr_t window, int32_t width, int32_t height) = 0;
    virtual void SetVideoSize(int32_t width, int32_t height) = 0;
    // Linear gain 0 to 1.
    virtual void SetGain(double gain) = 0;
    // notify(token) runs once for each queued event; null detaches: it has returned and runs
    // no more once this answers.
    virtual void SetNotify(MediaNotifyFn notify, uintptr_t token) = 0;
    // The next queued event; false when none.
    virtual bool TakeEvent(MediaGraphEvent* event) = 0;
};

// The GStreamer graph; null when GStreamer cannot start.
MediaGraph* GstMediaGraphCreate();

}  // namespace k7q::host
