// The video player: one file with its sound over a video pipeline, drawn into a media window
// ("k7qVideo"), or, in GL mode, through the frame sink into the GL overlay. Everything runs
// on the UI thread except GetStatus, GetPositionMs and SetVolume, which the game's thread and
// the overlay may call. The pipeline's events reach the UI thread as message 0x8202 (a: the
// event, b: the session's generation) and are dropped when their session or player is gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "launcher/graphics/window/window_messages.h"
#include "launcher/host/media/video_pipeline.h"
#include "launcher/media/mediadevice/media_device.h"
#include "launcher/media/video/mf_stream_sink.h"

namespace k7q {

enum MFPlayerState : int32_t {
    kPlayerUninitialised = 0,
    kPlayerStopped = 1,
    kPlayerPaused = 2,
    kPlayerPlaying = 3,
    kPlayerOpening = 5,
    kPlayerClosing = 6,
};

class k7qMFPlayer {
public:
    k7qMFPlayer();
    ~k7qMFPlayer();
    k7qMFPlayer(const k7qMFPlayer&) = delete;
    k7qMFPlayer& operator=(const k7qMFPlayer&) = delete;

    void SetPath(const char* utf8);
    const uint16_t* Path() const { return path_; }
    void SetRepeatCount(int32_t count) { repeat_ = count == 0 ? -1 : count; }
    int32_t RepeatCount() const { return repeat_; }
    void SetFollowWindow(bool follow) { follow_ = follow; }
    bool GetFollowWindow() const { return follow_; }
    // Only while stopped or closing; false otherwise.
    bool SetRenderToGl(bool on);
    bool IsRenderToGl() const { return renderToGl_; }
    // In surface pixels.
    int SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // The main window's client rectangle (left, top, right, bottom) after a resize.
    void SetVideoRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

    int Play();
    int Pause();
    int Resume();
    int Stop();
    int32_t GetStatus() const;
    uint64_t GetPositionMs();
    void SetVolume(int32_t volume);
    int32_t Volume() const { return volume_; }
    void ResetWindow();
    void HandleEvent(host::VideoPipelineEvent event);

    int32_t State() const { return state_.load(); }
    uint32_t Session() const { return session_.load(); }
    WindowHandle MediaWindow() const { return window_; }
    const MediaRect& WindowRect() const { return windowRect_; }
    // The frame sink of GL mode; null otherwise.
    k7qMFStreamSink* Sink() const { return sink_.get(); }

private:
    class PipelineClock final : public PresentationClock {
    public:
        explicit PipelineClock(host::VideoPipeline* p) : pipeline_(p) {}
        bool GetTime(int64_t* hns) override { return pipeline_->RunningTime(hns); }

    private:
        host::VideoPipeline* pipeline_;
    };

    static void Invoke(uintptr_t token, host::VideoPipelineEvent event);
    int OpenSession();
    void CloseSession();
    bool CreateVideoStreamSink();
    void Feed();
    void StartPlayback();
    void SeekMs(int64_t ms);
    void EndPlayback();
    void OnEndOfPresentation();

    uint16_t path_[kMediaPathUnits] = {};
    int32_t repeat_ = 1;
    std::atomic<int32_t> state_{kPlayerUninitialised};
    bool follow_ = false;
    std::atomic<int32_t> volume_{256};
    std::mutex lock_;  // the pipeline pointer, against the game thread's reads
    host::VideoPipeline* pipeline_ = nullptr;
    std::atomic<uint32_t> session_{0};
    WindowHandle window_ = 0;
    MediaRect surfaceRect_{};
    MediaRect windowRect_{};
    bool renderToGl_ = false;

    std::unique_ptr<PipelineClock> clock_;
    std::unique_ptr<k7qMFStreamSink> sink_;
    std::thread feeder_;
    std::atomic<bool> feederStop_{false};
};

// The pipeline maker: GStreamer's unless a test puts its own in place (null: back to it).
using VideoPipelineMaker = host::VideoPipeline* (*)();
void VideoPipelineMakerSet(VideoPipelineMaker maker);

// The UI thread's handling of message 0x8202.
void MFPlayerEventDeliver(uintptr_t event, uintptr_t session);
// The status of the live player; 0 when there is none (read by the GL overlay).
int32_t MFPlayerLiveStatus();

}  // namespace k7q
