/*
 * Plays one video at a time by driving a pipeline through a state machine. Play builds and
 * prerolls the pipeline and leaves the player opening; the preroll event, posted to the UI thread
 * and matched by session number, then starts it. In GL mode a feeder thread pulls frames from the
 * pipeline whenever the stream sink asks for one. Stop and the end of the stream keep the
 * pipeline, which is freed by the next OpenSession or by the destructor. lock_ guards the pipeline
 * pointer against readers on other threads.
 */
#include "launcher/media/video/mf_player.h"

#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/graphics/gl/gl_surface_blit.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/host/window/window_system.h"
#include "launcher/media/mediadevice/media_sound_input.h"
#include "launcher/media/mediadevice/media_window.h"
#include "launcher/media/sound/sound_output.h"
#include "launcher/media/video/video_device.h"

namespace k7q {
namespace {

std::atomic<VideoPipelineMaker> g_maker{nullptr};
std::atomic<k7qMFPlayer*> g_live{nullptr};
// Counted up for each session opened, by whichever player. The first gets 1, so the 0 of a player
// that has never opened matches no event.
std::atomic<uint32_t> g_sessions{0};

// How long the feeder waits for a frame or an event before it looks at its stop flag.
constexpr int32_t kFeedWaitMs = 20;

// The sound of a video joins the launcher's output like music does; the output may be the
// null sink, so a machine without a sound card still plays its videos.
struct VideoSound {
    MediaSoundStream* stream = nullptr;
    // Closes an earlier stream first, so that it is not leaked. An empty result, when sound is off
    // or no stream could be made, lets the video play without sound.
    host::MediaSoundOut Open() {
        Close();
        if (!SubsystemIsEnabled(kSubsystemSound)) return {};
        stream = MediaSoundStreamCreate(OutputFrequency(), OutputChannels());
        if (!stream) return {};
        return {MediaSoundStreamWrite, stream, OutputFrequency(), OutputChannels(), 0};
    }
    void Close() {
        MediaSoundStreamDestroy(stream);
        stream = nullptr;
    }
};
VideoSound g_videoSound;

}  // namespace

void VideoPipelineMakerSet(VideoPipelineMaker maker) { g_maker = maker; }

k7qMFPlayer::k7qMFPlayer() {
    state_ = kPlayerStopped;
    MediaWindowRegisterClass();
    GlSurfaceBlit::SetStatusSource(MFPlayerLiveStatus);
    // The newest player becomes the one that receives events and answers for the status.
    g_live = this;
}

k7qMFPlayer::~k7qMFPlayer() {
    CloseSession();
    MediaWindowDestroy(&window_);
    // The exchange clears g_live only if it still names this player, so a newer player stays live.
    // It needs a local variable because it overwrites its argument when it fails.
    k7qMFPlayer* self = this;
    g_live.compare_exchange_strong(self, nullptr);
}

void k7qMFPlayer::SetPath(const char* utf8) {
    path_[0] = 0;
    if (!utf8) return;
    Utf8ToUtf16(utf8, -1, path_, kMediaPathUnits);
    // Keeps the path terminated even when the text filled the whole buffer.
    path_[kMediaPathUnits - 1] = 0;
}

bool k7qMFPlayer::SetRenderToGl(bool on) {
    const int32_t s = state_;
    if (s != kPlayerStopped && s != kPlayerClosing) return false;
    renderToGl_ = on;
    return true;
}

int k7qMFPlayer::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    MediaRectSet(x, y, width, height, &surfaceRect_, &windowRect_);
    if (renderToGl_) {
        // The blit takes corners, not a size: x = 10 with a width of 640 gives a right edge of
        // 650. No media window is created in this mode.
        GlSurfaceBlit::Instance().SetVideoRect(x, y, x + width, y + height);
        return 0;
    }
    MediaWindowCreate(&window_, "k7qVideo", windowRect_, this);
    return 0;
}

// Puts the media window at the origin and uses right and bottom as its size, which holds for a
// client rectangle starting at 0, 0.
void k7qMFPlayer::SetVideoRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (renderToGl_) GlSurfaceBlit::Instance().SetVideoRect(left, top, right, bottom);
    if (!window_) return;
    WindowMoveOnOS(window_, 0, 0);
    WindowResizeClientOnOS(window_, right, bottom);
    std::lock_guard<std::mutex> guard(lock_);
    if (pipeline_) pipeline_->SetRenderRect(0, 0, right, bottom);
}

// Success means the session is opening, not that pictures are moving yet. A failed open also
// clears the path and the window, so both must be set again before another try.
int k7qMFPlayer::Play() {
    if (state_ != kPlayerStopped) return kMediaNotRun;
    if (OpenSession() != 0) {
        follow_ = false;
        path_[0] = 0;
        MediaWindowDestroy(&window_);
        return kMediaNotRun;
    }
    return kMediaOk;
}

int k7qMFPlayer::OpenSession() {
    CloseSession();
    VideoPipelineMaker maker = g_maker.load();
    host::VideoPipeline* p = maker ? maker() : host::GstVideoPipelineCreate();
    if (!p) {
        state_ = kPlayerStopped;
        return 1;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        pipeline_ = p;
    }
    // The number and the state must be in place before SetNotify, since an event may arrive as
    // soon as the pipeline can report one.
    session_ = ++g_sessions;
    state_ = kPlayerOpening;
    // A UTF-16 unit takes at most three bytes of UTF-8, and a surrogate pair four for its two
    // units, so the longest path fits. The spec points into this buffer, which ends with the
    // function.
    char path[kMediaPathUnits * 3];
    host::VideoPipelineSpec spec{};
    spec.hostPath = path;
    // Stays so when there is neither GL mode nor a usable native window; the session then opens
    // without a picture output.
    spec.output = host::VideoOutput::kNone;
    spec.sound = g_videoSound.Open();
    host::WindowSystem& windows = host::WindowSystemGet();
    if (renderToGl_) {
        spec.output = host::VideoOutput::kFrames;
    } else if (window_ && windows.HasDisplay() && windows.NativeWindow(window_)) {
        spec.output = host::VideoOutput::kWindow;
        spec.display = windows.NativeDisplay();
        spec.window = windows.NativeWindow(window_);
        spec.width = windowRect_.width;
        spec.height = windowRect_.height;
    }
    const bool built = Utf16ToUtf8(path, path_, -1, sizeof path) >= 0 && p->Build(spec);
    if (built) p->SetNotify(Invoke, session_);
    // The sink comes after the preroll, as it needs the video's size. A failure in any step tears
    // the session down; CloseSession leaves the state at closing, so stopped is set after it.
    if (!built || !p->Preroll(kMediaRenderTimeoutMs) || (renderToGl_ && !CreateVideoStreamSink())) {
        CloseSession();
        state_ = kPlayerStopped;
        return 1;
    }
    // Applies a volume that was set before this pipeline existed.
    SetVolume(volume_);
    return 0;
}

// The media type moves the sink out of its no-type state; without it a later OnClockStart would
// have no effect. The feeder starts last, because Feed reads sink_ and pipeline_ as soon as it
// runs.
bool k7qMFPlayer::CreateVideoStreamSink() {
    VideoMediaType offered;
    offered.major = MediaMajor::kVideo;
    offered.subtype = MediaSubtype::kRgb32;
    int32_t w = 0, h = 0;
    if (!pipeline_->VideoSize(&w, &h)) return false;
    offered.width = static_cast<uint32_t>(w);
    offered.height = static_cast<uint32_t>(h);
    clock_ = std::make_unique<PipelineClock>(pipeline_);
    sink_ = std::make_unique<k7qMFStreamSink>();
    sink_->SetCurrentMediaType(&offered);
    sink_->SetPresentationClock(clock_.get());
    feederStop_ = false;
    feeder_ = std::thread([this] { Feed(); });
    return true;
}

// Answers the sink's sample requests with the pipeline's frames; a frame pulled across a
// flush belongs to the old position and is dropped.
void k7qMFPlayer::Feed() {
    k7qMFStreamSink* sink = sink_.get();
    // Copied without the lock, which holds because CloseSession joins this thread before it frees
    // the sink or the pipeline.
    host::VideoPipeline* pipeline = pipeline_;
    while (!feederStop_) {
        SinkEvent e;
        const SinkResult r = sink->TakeEvent(&e, kFeedWaitMs);
        if (r == kSinkShutdown) return;
        if (r != kSinkOk || e.type != kSinkRequestSample) continue;
        while (!feederStop_) {
            // Read before the pull. If it was 3 here and is 4 afterwards, a flush fell in between,
            // and the inner loop pulls again for the same request.
            const uint32_t epoch = sink->Flushes();
            host::VideoFrame frame;
            if (!pipeline->PullFrame(&frame, kFeedWaitMs)) {
                // At the end of the stream the pull answers at once.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (sink->Flushes() != epoch) continue;
            VideoSample sample;
            sample.buffers.push_back(std::move(frame.buffer));
            sample.time = frame.time;
            sink->ProcessSample(&sample);
            break;
        }
    }
}

// The order matters. The closing state and the removed callback stop new events, the sink's
// shutdown wakes a feeder waiting in TakeEvent, and only then can the join finish. The pointer is
// cleared under the lock before the pipeline is deleted, so other threads never use a freed one.
// The sound stream goes last, because the pipeline writes to it.
void k7qMFPlayer::CloseSession() {
    host::VideoPipeline* p;
    {
        std::lock_guard<std::mutex> guard(lock_);
        p = pipeline_;
    }
    if (!p) return;
    state_ = kPlayerClosing;
    p->SetNotify(nullptr, 0);
    feederStop_ = true;
    if (sink_) sink_->Shutdown();
    if (feeder_.joinable()) feeder_.join();
    sink_.reset();
    clock_.reset();
    {
        std::lock_guard<std::mutex> guard(lock_);
        pipeline_ = nullptr;
    }
    delete p;
    g_videoSound.Close();
}

void k7qMFPlayer::Invoke(uintptr_t token, host::VideoPipelineEvent event) {
    k7qMFPlayer* live = g_live.load();
    if (live && live->state_ == kPlayerClosing) return;
    // Only posts, so the player's state is changed on the UI thread and not on the pipeline's. The
    // token lets MFPlayerEventDeliver drop an event whose session has since been replaced.
    UiThreadPost(kMsgMediaPlayer, static_cast<uintptr_t>(event), token);
}

void k7qMFPlayer::HandleEvent(host::VideoPipelineEvent event) {
    switch (event) {
    case host::VideoPipelineEvent::kPrerolled:
        // A pause during opening has already changed the state, so the late preroll event does not
        // start the video; Resume does.
        if (state_ == kPlayerOpening) StartPlayback();
        break;
    case host::VideoPipelineEvent::kEnd: OnEndOfPresentation(); break;
    case host::VideoPipelineEvent::kError:
        // A broken stream ends the play as its last end would.
        if (state_ == kPlayerPlaying || state_ == kPlayerPaused || state_ == kPlayerOpening) {
            repeat_ = 1;
            OnEndOfPresentation();
        }
        break;
    }
}

// Serves both the first start and Resume. If the pipeline refuses to run, the state stays as it
// was.
void k7qMFPlayer::StartPlayback() {
    if (!pipeline_ || !pipeline_->Run()) return;
    state_ = kPlayerPlaying;
    if (sink_) sink_->OnClockStart();
}

void k7qMFPlayer::SeekMs(int64_t ms) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!pipeline_) return;
    // The flush comes before the seek, so frames of the old position are dropped, even one the
    // feeder is just pulling. OnClockStart then makes the sink ask for samples again.
    if (sink_) sink_->Flush();
    pipeline_->Seek(ms);
    if (sink_) sink_->OnClockStart();
}

void k7qMFPlayer::EndPlayback() {
    follow_ = false;
    path_[0] = 0;
    MediaWindowDestroy(&window_);
}

void k7qMFPlayer::OnEndOfPresentation() {
    if (state_ != kPlayerPlaying && state_ != kPlayerPaused && state_ != kPlayerOpening) return;
    // A count of 3 drops to 2 and 1, rewinding each time, and stops at 0 after the third play. A
    // count of -1 moves away from 0 and so repeats without end. The 0 left by a finished play also
    // stops.
    if (repeat_ != 0) --repeat_;
    if (repeat_ != 0) {
        SeekMs(0);
        return;
    }
    if (pipeline_) pipeline_->Stop();
    if (sink_) sink_->OnClockStop();
    state_ = kPlayerStopped;
    EndPlayback();
    // Called last, when the state, path and window are already those of a stopped player.
    VideoNotifyStop();
}

int k7qMFPlayer::Pause() {
    if (state_ == kPlayerStopped || state_ == kPlayerUninitialised || !pipeline_) return kMediaPauseRefused;
    if (pipeline_->Pause()) {
        state_ = kPlayerPaused;
        if (sink_) sink_->OnClockPause();
    }
    return kMediaOk;
}

int k7qMFPlayer::Resume() {
    if (state_ != kPlayerPaused || !pipeline_) return kMediaRunRefused;
    StartPlayback();
    return kMediaOk;
}

int k7qMFPlayer::Stop() {
    if (state_ == kPlayerStopped || state_ == kPlayerUninitialised || !pipeline_) return kMediaStopRefused;
    const bool stopped = pipeline_->Stop();
    if (sink_) sink_->OnClockStop();
    EndPlayback();
    if (stopped) state_ = kPlayerStopped;
    return kMediaOk;
}

// Opening counts as playing, so a caller polling after Play does not take the short wait for the
// end of the video.
int32_t k7qMFPlayer::GetStatus() const {
    const int32_t s = state_;
    if (s == kPlayerOpening) return kPlayerPlaying;
    if (s == kPlayerClosing) return kPlayerStopped;
    return s;
}

uint64_t k7qMFPlayer::GetPositionMs() {
    const int32_t s = state_;
    if (s != kPlayerPlaying && s != kPlayerPaused) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    int64_t hns = 0;
    if (!pipeline_ || !pipeline_->Position(&hns) || hns < 0) return 0;
    // The position is in units of 100 ns: 15,000,000 gives 1500 ms.
    return static_cast<uint64_t>(hns) / 10000u;
}

void k7qMFPlayer::SetVolume(int32_t v) {
    volume_ = v;
    // Only this video's own sound; the rest of the launcher's keeps its level.
    if (v < 0 || v > 256) return;
    std::lock_guard<std::mutex> guard(lock_);
    // 256 is full level and 128 gives a gain of 0.5. A value out of range is remembered in volume_
    // but leaves the gain alone.
    if (pipeline_) pipeline_->SetGain(v / 256.0);
}

void k7qMFPlayer::ResetWindow() {
    follow_ = false;
    path_[0] = 0;
    MediaWindowDestroy(&window_);
}

void MFPlayerEventDeliver(uintptr_t event, uintptr_t session) {
    k7qMFPlayer* p = g_live.load();
    if (!p || p->Session() != static_cast<uint32_t>(session)) return;
    p->HandleEvent(static_cast<host::VideoPipelineEvent>(event));
}

int32_t MFPlayerLiveStatus() {
    k7qMFPlayer* p = g_live.load();
    // The 0 equals kPlayerUninitialised.
    return p ? p->GetStatus() : 0;
}

}  // namespace k7q
