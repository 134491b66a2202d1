// What the video device's API (game thread) and its back-ends (UI thread) share. The UI
// thread records no errors: its steps answer a VideoOutcome that the game's thread records.
#pragma once

#include <cstdint>

#include "launcher/media/mediadevice/media_device.h"

namespace k7q {

// Zeroed the first time the device starts.
struct VideoState {
    int32_t scaledVolume;
    int32_t volumeScale;
    int32_t volume;
    int32_t defaultVolume;
    bool pausedBySuspend;
    bool followNext;
};
VideoState& Video();

struct VideoOutcome {
    int answer = 0;
    int mediaResult = kMediaOk;  // recorded through VideoErrorFromMediaResult
    int32_t error = 0;           // recorded with text, after the media result's
    const char* text = nullptr;
    // Records what the outcome holds and answers its answer.
    int Record() const;
};

// Which back-end VideoBackendSelect chose.
enum class VideoBackend { kNone, kPlayer, kDevice };
VideoBackend VideoBackendKind();

// UI thread.
VideoOutcome VideoStartPlayback(const char* path, int32_t repeat, int32_t x, int32_t y, int32_t width,
                                int32_t height);
VideoOutcome VideoStartBufferPlayback(const void* bytes, uint32_t length, int32_t repeat, int32_t x, int32_t y,
                                      int32_t width, int32_t height);
VideoOutcome VideoStopOnUiThread();
VideoOutcome VideoPauseOnUiThread(bool resume);
VideoOutcome VideoDeviceSetVolume(int32_t volume);
void VideoRelayout();
// Game thread: registers the relayout for the surface's resize notification, once.
void VideoRegisterResize();

// Any thread: the back-end's status (K7Q_VIDEO_*) and position; no back-end object: the
// outcome says K7Q_VIDEO_ERR_DEVICE.
int32_t VideoBackendStatus(VideoOutcome* outcome);
int32_t VideoBackendPositionMs(VideoOutcome* outcome);

}  // namespace k7q
