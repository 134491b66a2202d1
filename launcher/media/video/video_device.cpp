// The video device's back-ends and their steps on the UI thread; its start, stop, suspend and
// resume.
#include "launcher/media/video/video_device.h"

#include <atomic>
#include <cstdio>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/fullscreen.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"
#include "launcher/host/media/video_pipeline.h"
#include "launcher/host/window/window_system.h"
#include "launcher/media/mediadevice/media_temp_file.h"
#include "launcher/media/mediadevice/media_window.h"
#include "launcher/media/video/mf_player.h"
#include "launcher/media/video/video_internal.h"

namespace k7q {
namespace {

// Runs one video at a time on one of two back-ends: a media device in slot 0 of g_slots, or the
// single player in g_player. The start, stop, pause and volume steps first settle which back-end
// is in use, then branch on it and answer a VideoOutcome instead of recording errors. Back-end
// objects are made and destroyed in steps that run on the UI thread, and calls from elsewhere hop
// there through OnUiThread. VideoStart resets the choice and reads the volumes, and VideoTerminate
// takes the objects down again.
VideoState g_video;
VideoBackend g_backend = VideoBackend::kNone;
MediaSlotArray g_slots{};
k7qMFPlayer* g_player = nullptr;
bool g_resizeRegistered = false;
// Stored with release after g_backend and g_player are written, and loaded with acquire, so a
// thread that reads true also sees both of them.
std::atomic<bool> g_backendChosen{false};

// The media device of the base that plays a video into a media window over its rectangle.
class k7qVideoDevice final : public k7qMediaDevice {
public:
    k7qVideoDevice() : k7qMediaDevice(0) { MediaWindowRegisterClass(); }
    // The media window has to go here: once the base destructor runs, this class's Close can no
    // longer be reached through the virtual call.
    ~k7qVideoDevice() override { k7qVideoDevice::Close(); }

    void SetFollowWindow(bool follow) { follow_ = follow; }
    bool GetFollowWindow() const { return follow_; }

    int SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) {
        // Keeps the rectangle twice: Layout later derives windowRect_ afresh from surfaceRect_, so
        // the surface copy is the one that must stay as the game gave it.
        MediaRectSet(x, y, width, height, &surfaceRect_, &windowRect_);
        MediaWindowCreate(&window_, "k7qVideo", windowRect_, this);
        return 0;
    }

    int AddRenderer() {
        if (!Graph()) return kMediaNoGraph;
        host::WindowSystem& windows = host::WindowSystemGet();
        // Without a window or a display the handle stays 0, and the output is then added with a
        // null display as well.
        const uintptr_t native = window_ && windows.HasDisplay() ? windows.NativeWindow(window_) : 0;
        return Graph()->AddVideoOutput(native ? windows.NativeDisplay() : nullptr, native, windowRect_.width,
                                       windowRect_.height)
                   ? kMediaOk
                   : kMediaNoGraph;
    }

    // Uses Graph() unchecked, so AddRenderer must have succeeded first; it answers kMediaNoGraph
    // when there is no graph. The volume is set between Render and the running state so that
    // playback begins at the current level.
    int Start() {
        const int r = Graph()->Render(kMediaRenderTimeoutMs);
        if (r != 0) return r;
        SetVolume(g_video.scaledVolume);
        return Graph()->SetState(host::MediaGraphState::kRunning) == host::MediaStateChange::kFailed ? kMediaNotRun
                                                                                                    : kMediaOk;
    }

    void SetVolume(int32_t v) {
        if (Graph()) Graph()->SetGain(MediaGainOfAttenuation(MediaVolumeToDirectShow(v)));
    }

    // The last two arguments serve as a width and a height, whatever their names: 0, 0, 1280, 720
    // puts the window at the origin with a client area of 1280 by 720.
    void SetVideoRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        if (!window_) return;
        WindowMoveOnOS(window_, left, top);
        WindowResizeClientOnOS(window_, right, bottom);
        if (Graph()) Graph()->SetVideoSize(right, bottom);
    }

    void Layout() override {
        MediaRectToWindow(surfaceRect_, &windowRect_);
        SetVideoRect(windowRect_.x, windowRect_.y, windowRect_.width, windowRect_.height);
    }

    void Close() override {
        k7qMediaDevice::Close();
        MediaWindowDestroy(&window_);
    }

    // Notifications are detached before the graph stops, and the window is destroyed after it, so
    // the graph keeps its drawing target until then. The answer is the base's result.
    int Stop() override {
        DetachNotifications();
        const int r = k7qMediaDevice::Stop();
        MediaWindowDestroy(&window_);
        return r;
    }

    void HandleGraphEvents() override {
        bool ended = false;
        host::MediaGraphEvent e;
        // A completed pass with repeats left goes on to the next event; any other event ends the
        // video. Graph() is asked again on each pass because the body calls Stop.
        while (Graph() && Graph()->TakeEvent(&e)) {
            if (e == host::MediaGraphEvent::kComplete && Repeat() != 0) continue;
            Stop();
            ended = true;
        }
        // However many ending events were drained, the close and the notification happen once.
        // VideoNotifyStop comes last because the callback may be dispatched at once, and by then
        // the device must already read as stopped.
        if (!ended) return;
        Close();
        SetState(kMediaStopped);
        VideoNotifyStop();
    }

    WindowHandle VideoWindow() const { return window_; }

private:
    WindowHandle window_ = 0;
    MediaRect surfaceRect_{};
    MediaRect windowRect_{};
    bool follow_ = false;
};

// The downcast holds because StartOnDevice alone fills the slot, with a k7qVideoDevice. The slot
// can be empty, so callers check for null.
k7qVideoDevice* Device() { return static_cast<k7qVideoDevice*>(g_slots.Get(0)); }

int32_t StatusOfState(int32_t state) {
    switch (state) {
    case kMediaPlaying: return K7Q_VIDEO_PLAYING;
    case kMediaPaused: return K7Q_VIDEO_PAUSED;
    case kMediaFailed: return K7Q_VIDEO_FAILED;
    default: return K7Q_VIDEO_STOPPED;
    }
}

int32_t StatusOfPlayer(int32_t status) {
    switch (status) {
    case kPlayerStopped: return K7Q_VIDEO_STOPPED;
    case kPlayerPaused: return K7Q_VIDEO_PAUSED;
    case kPlayerPlaying: return K7Q_VIDEO_PLAYING;
    case 4: return K7Q_VIDEO_FAILED;
    default: return K7Q_VIDEO_STOPPED;
    }
}

// Leaves error at 0, so Record passes on the media result alone; any result but kMediaOk makes the
// answer 1.
VideoOutcome Result(int mediaResult) {
    VideoOutcome o;
    o.mediaResult = mediaResult;
    o.answer = mediaResult != kMediaOk ? 1 : 0;
    return o;
}

// The answer is chosen apart from the error: a stop with no device records K7Q_VIDEO_ERR_DEVICE
// yet answers 0.
VideoOutcome Error(int32_t error, int answer, const char* text = nullptr) {
    VideoOutcome o;
    o.error = error;
    o.answer = answer;
    o.text = text;
    return o;
}

// Settles the choice only for the media device. Otherwise g_backendChosen stays false, which
// leaves the player to the first video call.
void VideoBackendSelect() {
    g_backendChosen.store(false, std::memory_order_relaxed);
    g_backend = VideoBackend::kNone;
    if (ConfigGetK7qIntOr("WinUseDShowVideoPlayer", 0) != 0) {
        g_slots.Allocate(kMediaArrayVideo, 1);
        g_backend = VideoBackend::kDevice;
        g_backendChosen.store(true, std::memory_order_release);
    }
}

// The player's pipeline library starts at the first video call, not at launch: a run that
// plays no video never pays for loading its plug-ins. Runs on the UI thread.
void PlayerChooseOnUiThread() {
    if (g_backendChosen.load(std::memory_order_acquire)) return;
    if (host::VideoPipelineAvailable()) {
        g_player = new k7qMFPlayer();
        g_backend = VideoBackend::kPlayer;
    }
    // Set even when the pipeline is unavailable: the probe is not repeated, and g_backend stays
    // kNone until the choice is reset.
    g_backendChosen.store(true, std::memory_order_release);
}

void PlayerChoose() {
    // Spares the hop to the UI thread once the choice is made. Two threads may both read false
    // here; the second check, on the UI thread, keeps them from making two players.
    if (g_backendChosen.load(std::memory_order_acquire)) return;
    OnUiThread([] {
        PlayerChooseOnUiThread();
        return 0;
    });
}

int32_t VideoSurfaceResized(void*, void*) {
    OnUiThread([] {
        VideoRelayout();
        return 0;
    });
    return 0;
}

VideoOutcome StartOnDevice(const char* path, int32_t repeat, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Each start puts a new device in the slot, so a video already playing is replaced, where
    // StartOnPlayer refuses instead.
    g_slots.Put(0, new k7qVideoDevice());
    k7qVideoDevice* d = Device();
    if (!d) return Error(K7Q_VIDEO_ERR_DEVICE, 1);
    if (g_video.followNext) d->SetFollowWindow(true);
    d->SetPath(path);
    d->SetWindowRect(x, y, width, height);
    int r = d->Open();
    if (r == kMediaOk) {
        r = d->AddRenderer();
        if (r == kMediaOk) {
            d->SetPlays(repeat);
            r = d->Start();
        }
        if (r != kMediaOk) d->Close();
    }
    // Written after Close, so a device that failed to start stays in its slot and reports
    // K7Q_VIDEO_FAILED.
    d->SetState(r == kMediaOk ? kMediaPlaying : kMediaFailed);
    return Result(r);
}

VideoOutcome StartOnPlayer(const char* path, int32_t repeat, int32_t x, int32_t y, int32_t width, int32_t height) {
    k7qMFPlayer* p = g_player;
    if (!p) return Error(K7Q_VIDEO_ERR_DEVICE, 1);
    // A player in any state but stopped refuses the start: the call answers 1 with error 0, so
    // this step names no error of its own.
    if (p->GetStatus() != kPlayerStopped) return Error(0, 1);
    if (g_video.followNext) p->SetFollowWindow(true);
    p->SetPath(path);
    // The player is reused from video to video, so the flag is cleared before the test may set it.
    // WinVideoWindowless counts only when it is exactly 1; a fullscreen window has the same
    // effect, and both need GL in use.
    p->SetRenderToGl(false);
    if (GLInUse() && (ConfigGetK7qIntOr("WinVideoWindowless", 0) == 1 || WindowIsFullscreen())) p->SetRenderToGl(true);
    p->SetWindowRect(x, y, width, height);
    p->SetRepeatCount(repeat);
    p->SetVolume(g_video.scaledVolume);
    return Result(p->Play());
}

}  // namespace

VideoState& Video() { return g_video; }
// Asking can itself create the player, with the cost of starting its pipeline.
VideoBackend VideoBackendKind() {
    PlayerChoose();
    return g_backend;
}

int VideoOutcome::Record() const {
    VideoErrorFromMediaResult(mediaResult);
    if (error != 0) ErrorRecord(K7Q_DEVICE_VIDEO, error, 1, text);
    return answer;
}

VideoOutcome VideoStartPlayback(const char* path, int32_t repeat, int32_t x, int32_t y, int32_t width,
                                int32_t height) {
    PlayerChooseOnUiThread();
    switch (g_backend) {
    case VideoBackend::kDevice: return StartOnDevice(path, repeat, x, y, width, height);
    case VideoBackend::kPlayer: return StartOnPlayer(path, repeat, x, y, width, height);
    case VideoBackend::kNone: break;
    }
    return Error(K7Q_VIDEO_ERR_DEVICE, 1);
}

VideoOutcome VideoStartBufferPlayback(const void* bytes, uint32_t length, int32_t repeat, int32_t x, int32_t y,
                                      int32_t width, int32_t height) {
    PlayerChooseOnUiThread();
    // The file of the previous buffer is about to be written again: nothing may still read it.
    if (g_backend == VideoBackend::kDevice) g_slots.Put(0, nullptr);
    char path[kMediaTempPathSize];
    // The path and write steps answer media results too, so their failures go through Result like
    // those of a graph, and playback is not tried.
    const int r = MediaTempFilePath("k7qMediaBuffer_video", path);
    if (r != 0) return Result(r);
    if (const int w = MediaTempFileWrite(path, bytes, length); w != 0) return Result(w);
    return VideoStartPlayback(path, repeat, x, y, width, height);
}

VideoOutcome VideoStopOnUiThread() {
    PlayerChooseOnUiThread();
    if (g_backend == VideoBackend::kDevice) {
        k7qVideoDevice* d = Device();
        if (!d) return Error(K7Q_VIDEO_ERR_DEVICE, 0);
        const int32_t state = d->GetState();
        // Stopping a video that neither plays nor is paused is no error: the empty outcome answers
        // 0.
        if (state != kMediaPaused && state != kMediaPlaying) return {};
        const int r = d->Stop();
        d->SetState(r != kMediaOk ? kMediaFailed : kMediaStopped);
        d->Close();
        return Result(r);
    }
    if (!g_player) return Error(K7Q_VIDEO_ERR_DEVICE, 0);
    const int32_t s = g_player->GetStatus();
    if (s != kPlayerPaused && s != kPlayerPlaying) return {};
    return Result(g_player->Stop());
}

// One routine for both directions: a resume needs a paused video, a pause a playing one, and any
// other state gives K7Q_VIDEO_ERR_WRONG_STATE with the matching text.
VideoOutcome VideoPauseOnUiThread(bool resume) {
    const char* text =
        resume ? "Attempt to resume while video isn't paused." : "Attempt to pause while no video is playing.";
    PlayerChooseOnUiThread();
    if (g_backend == VideoBackend::kDevice) {
        k7qVideoDevice* d = Device();
        VideoOutcome o = Error(K7Q_VIDEO_ERR_WRONG_STATE, 1, text);
        if (!d) {
            o.mediaResult = kMediaNoGraph;  // K7Q_VIDEO_ERR_DEVICE first
            return o;
        }
        if (d->GetState() != (resume ? kMediaPaused : kMediaPlaying)) return o;
        const int r = resume ? d->Run() : d->Pause();
        if (r == kMediaOk) {
            d->SetState(resume ? kMediaPlaying : kMediaPaused);
            return {};
        }
        // A failed switch ends the video: the device is closed and marked failed, so a later pause
        // or resume meets the wrong-state answer.
        d->SetState(kMediaFailed);
        d->Close();
        return Result(r);
    }
    if (!g_player) return Error(K7Q_VIDEO_ERR_DEVICE, 1);
    if (g_player->GetStatus() != (resume ? kPlayerPaused : kPlayerPlaying))
        return Error(K7Q_VIDEO_ERR_WRONG_STATE, 1, text);
    return Result(resume ? g_player->Resume() : g_player->Pause());
}

// Changes the current object and leaves g_video alone. A start reads g_video.scaledVolume, so the
// caller has to keep that in step for the next video.
VideoOutcome VideoDeviceSetVolume(int32_t volume) {
    PlayerChooseOnUiThread();
    if (g_backend == VideoBackend::kDevice) {
        k7qVideoDevice* d = Device();
        if (!d) return Error(K7Q_VIDEO_ERR_DEVICE, 0);
        d->SetVolume(volume);
        return {};
    }
    if (!g_player) return Error(K7Q_VIDEO_ERR_DEVICE, 1);
    g_player->SetVolume(volume);
    return {};
}

// Stretches a video that follows the window over the whole client area; one that doesn't follow
// keeps its rectangle.
void VideoRelayout() {
    int32_t w = 0, h = 0;
    WindowClientSize(MainWindowHandle(), &w, &h);
    PlayerChooseOnUiThread();
    if (g_backend == VideoBackend::kDevice) {
        if (k7qVideoDevice* d = Device(); d && d->GetFollowWindow()) d->SetVideoRect(0, 0, w, h);
        return;
    }
    if (g_player && g_player->GetFollowWindow()) g_player->SetVideoRect(0, 0, w, h);
}

// The outcome is written only when the back-end object is absent. A missing device then reads as
// stopped, a missing player as failed.
int32_t VideoBackendStatus(VideoOutcome* o) {
    PlayerChoose();
    if (g_backend == VideoBackend::kDevice) {
        k7qVideoDevice* d = Device();
        if (!d) {
            *o = Error(K7Q_VIDEO_ERR_DEVICE, 0);
            return K7Q_VIDEO_STOPPED;
        }
        return StatusOfState(d->GetState());
    }
    if (!g_player) {
        *o = Error(K7Q_VIDEO_ERR_DEVICE, 0);
        return K7Q_VIDEO_FAILED;
    }
    return StatusOfPlayer(g_player->GetStatus());
}

int32_t VideoBackendPositionMs(VideoOutcome* o) {
    PlayerChoose();
    if (g_backend == VideoBackend::kDevice) {
        k7qVideoDevice* d = Device();
        if (!d) {
            *o = Error(K7Q_VIDEO_ERR_DEVICE, 0);
            return 0;
        }
        const int32_t state = d->GetState();
        // A stopped or failed device answers 0 without asking for its position. The cast below
        // holds up to 2147483647 ms, about 24 days.
        if (state == kMediaStopped || state == kMediaFailed) return 0;
        return static_cast<int32_t>(d->GetPositionMs());
    }
    if (!g_player) {
        *o = Error(K7Q_VIDEO_ERR_DEVICE, 0);
        return 0;
    }
    return static_cast<int32_t>(g_player->GetPositionMs());
}

void VideoNotifyStop() {
    CallbackEvent event;
    CallbackEvent::Init(&event, K7Q_DEVICE_VIDEO, K7Q_VIDEO_STOP);
    ThreadErrorState* e = ThreadErrorStateGet();
    // A thread with no error state counts as outside a media call, so its event is posted.
    if (e && e->mediaCall)
        CallbackEventDispatch(&event, nullptr);
    else
        CallbackEventPost(&event);
}

bool VideoRectVisible(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t sw = k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), sh = k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT);
    // The comparisons are strict, so touching an edge still counts as visible. On a surface 1280
    // wide, x = 1280 passes and 1281 doesn't; x = -100 passes with width 100 (sum 0) but not with
    // 99 (sum -1).
    if (x > sw || y > sh || x + width < 0 || y + height < 0) {
        VideoNotifyStop();
        return false;
    }
    return true;
}

int VideoStart() {
    StaticsZeroOnce(kStaticsVideo, &g_video, sizeof g_video);
    g_video.defaultVolume = ConfigGetK7qIntOr("VideoVolDefault", 256);
    g_video.volume = g_video.scaledVolume = g_video.defaultVolume;
    g_video.volumeScale = ConfigGetK7qIntOr("VideoVolScale", 100);
    OnUiThread([] {
        VideoBackendSelect();
        return 0;
    });
    return 0;
}

void VideoTerminate() {
    // Unregistered before the teardown: a resize arriving after g_backendChosen is cleared would
    // run VideoRelayout, which chooses a back-end anew.
    if (g_resizeRegistered) {
        k7qSurfaceUnRegister(K7Q_SURFACE_CALLBACK_SIZE, reinterpret_cast<const void*>(VideoSurfaceResized));
        g_resizeRegistered = false;
    }
    OnUiThread([] {
        g_slots.Clear();
        if (g_player) {
            g_player->ResetWindow();
            delete g_player;
            g_player = nullptr;
        }
        g_backend = VideoBackend::kNone;
        g_backendChosen.store(false, std::memory_order_relaxed);
        return 0;
    });
    StaticsRelease(kStaticsVideo, &g_video, sizeof g_video);
}

void VideoRegisterResize() {
    if (g_resizeRegistered) return;
    // The flag is set only when registration answers 0, so a failed attempt is tried again at the
    // next call.
    g_resizeRegistered =
        k7qSurfaceRegister(K7Q_SURFACE_CALLBACK_SIZE, reinterpret_cast<const void*>(VideoSurfaceResized), nullptr) == 0;
}

void VideoUpdate() {}

void VideoSuspend() {
    if (ConfigGetK7qBoolOr("VideoAllowBackground", 0)) return;
    if (!SubsystemIsEnabled(kSubsystemVideo)) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_UNAVAIL, 1);
        return;
    }
    if (!k7qVideoIsPlaying()) return;
    // Set only for a video that was playing, so one the game had paused itself stays paused after
    // the app resumes.
    g_video.pausedBySuspend = true;
    k7qVideoPause();
}

void VideoResumeAfterSuspend() {
    if (!g_video.pausedBySuspend) return;
    g_video.pausedBySuspend = false;
    k7qVideoResume();
}

}  // namespace k7q
