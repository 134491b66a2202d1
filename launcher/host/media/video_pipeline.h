// A video pipeline: one file decoded with its sound, its pictures drawn into a native window,
// handed out as BGRx frames for the GL overlay, or discarded at the clock's pace when there
// is no display. The player drives it on the UI thread; its events (prerolled, end of
// stream, error) are announced through the notify function, which may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "launcher/host/media/media_graph.h"

namespace k7q::host {

enum class VideoOutput { kWindow, kFrames, kNone };

struct VideoPipelineSpec {
    const char* hostPath;
    VideoOutput output;
    // kWindow: the window system's display (an X display) and the window to draw into, with
    // the picture's size.
    void* display;
    uintptr_t window;
    int32_t width, height;
    MediaSoundOut sound;
};

enum class VideoPipelineEvent { kPrerolled = 1, kEnd = 2, kError = 3 };

// One decoded picture: width x height pixels of 4 bytes (blue, green, red, unused), rows
// packed. Released when the last holder lets it go.
class VideoFrameBuffer {
public:
    virtual ~VideoFrameBuffer() = default;
    virtual const uint8_t* Data() const = 0;
    virtual size_t Size() const = 0;
};

struct VideoFrame {
    std::shared_ptr<VideoFrameBuffer> buffer;
    // Running time in 100-ns units; -1 when the frame has none.
    int64_t time = -1;
};

using VideoNotifyFn = void (*)(uintptr_t token, VideoPipelineEvent event);

class VideoPipeline {
public:
    virtual ~VideoPipeline() = default;
    // Builds the pipeline; false when it cannot be built.
    virtual bool Build(const VideoPipelineSpec& spec) = 0;
    // Prerolls, waiting at most timeoutMs; false when no decoder, demuxer or playable stream
    // knows the file or it does not preroll in time.
    virtual bool Preroll(int32_t timeoutMs) = 0;
    virtual bool Run() = 0;
    virtual bool Pause() = 0;
    // Back to the start state; the pipeline may run again after a seek.
    virtual bool Stop() = 0;
    virtual void Seek(int64_t ms) = 0;
    // The playing position, and the running time of the pipeline's clock (frozen while not
    // running), in 100-ns units; false when not known.
    virtual bool Position(int64_t* hns) = 0;
    virtual bool RunningTime(int64_t* hns) = 0;
    // The decoded picture's size; false before the preroll.
    virtual bool VideoSize(int32_t* width, int32_t* height) = 0;
    // Linear gain 0 to 1 of this pipeline's own sound.
    virtual void SetGain(double gain) = 0;
    // kWindow: where the picture goes in the window (its size changes with the window).
    virtual void SetRenderRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // kFrames: the next frame, waiting at most timeoutMs; false when none came.
    virtual bool PullFrame(VideoFrame* frame, int32_t timeoutMs) = 0;
    // notify(token, event) for each event; null detaches: it has returned and runs no more
    // once this answers.
    virtual void SetNotify(VideoNotifyFn notify, uintptr_t token) = 0;
};

// Whether GStreamer starts and has every element that the video pipeline needs.
bool VideoPipelineAvailable();
// The GStreamer pipeline; null when GStreamer cannot start.
VideoPipeline* GstVideoPipelineCreate();

}  // namespace k7q::host
