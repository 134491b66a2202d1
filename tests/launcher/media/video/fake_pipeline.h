// A scripted video pipeline: the tests set what its steps answer, fire its events, hand it
// frames to be pulled and set its clock; it records what the player asked of it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/host/media/video_pipeline.h"

namespace k7q::test {

// Each fake copies the script when it is constructed, so later changes to the global script do not
// reach a pipeline that already exists. The defaults let every step succeed.
struct PipelineScript {
    bool buildOk = true;
    bool prerollOk = true;
    bool runOk = true;
    int64_t positionHns = 12345678;
    int32_t width = 2, height = 1;
};

// Frames of solid BGRx pixels.
class SolidFrame final : public host::VideoFrameBuffer {
public:
    SolidFrame(uint32_t pixels, uint32_t bgrx) : bytes_(pixels * 4) {
        // Writes the low byte of the value first: 0x00FF8040 becomes 40 80 FF 00 in memory, which
        // is blue, green, red and the unused byte.
        for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(bgrx >> (8 * (i % 4)));
    }
    const uint8_t* Data() const override { return bytes_.data(); }
    size_t Size() const override { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// Player and test may call in from different threads. lock_ guards the script, the records and the
// frame queue, while clock_ is atomic and is read and set without it.
class FakePipeline final : public host::VideoPipeline {
public:
    explicit FakePipeline(const PipelineScript& s) : script_(s) {}

    // Returns what f returns, copied out while the lock is held, so the getters below hand out
    // snapshots. The mutex is not recursive, so f must not call another method that locks.
    template <typename F>
    auto Locked(F f) -> decltype(f()) {
        std::lock_guard<std::mutex> g(lock_);
        return f();
    }

    bool Build(const host::VideoPipelineSpec& spec) override {
        std::lock_guard<std::mutex> g(lock_);
        // Path and output are recorded even when the script makes the build fail.
        path_ = spec.hostPath;
        output_ = spec.output;
        return script_.buildOk;
    }
    bool Preroll(int32_t) override { return Locked([&] { return script_.prerollOk; }); }
    bool Run() override {
        std::lock_guard<std::mutex> g(lock_);
        // The trailing space separates the entries, so a run followed by a stop reads "run stop ".
        calls_ += "run ";
        return script_.runOk;
    }
    bool Pause() override { return Record("pause "); }
    bool Stop() override { return Record("stop "); }
    void Seek(int64_t ms) override {
        std::lock_guard<std::mutex> g(lock_);
        // Only noted down: a seek does not move the scripted position.
        seeks_.push_back(ms);
    }
    bool Position(int64_t* hns) override {
        std::lock_guard<std::mutex> g(lock_);
        *hns = script_.positionHns;
        return true;
    }
    bool RunningTime(int64_t* hns) override {
        *hns = clock_.load();
        return true;
    }
    bool VideoSize(int32_t* w, int32_t* h) override {
        std::lock_guard<std::mutex> g(lock_);
        *w = script_.width;
        *h = script_.height;
        return true;
    }
    void SetGain(double gain) override { Locked([&] { return gain_ = gain; }); }
    void SetRenderRect(int32_t, int32_t, int32_t w, int32_t h) override {
        std::lock_guard<std::mutex> g(lock_);
        // Keeps the size and drops the offset.
        renderSize_ = {w, h};
    }
    bool PullFrame(host::VideoFrame* frame, int32_t timeoutMs) override {
        std::unique_lock<std::mutex> g(lock_);
        // The wait gives up the lock, so Offer can add a frame meanwhile. A frame already queued
        // is returned at once, even with a timeout of 0. On a timeout the caller's frame is left
        // untouched and the pull is not counted.
        if (!frameReady_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return !frames_.empty(); }))
            return false;
        *frame = frames_.front();
        frames_.pop_front();
        ++pulls_;
        return true;
    }
    void SetNotify(host::VideoNotifyFn notify, uintptr_t token) override {
        std::lock_guard<std::mutex> g(lock_);
        notify_ = notify;
        token_ = token;
    }

    void Fire(host::VideoPipelineEvent e) {
        std::lock_guard<std::mutex> g(lock_);
        // The callback runs with lock_ held, so on this thread it must not call back into a method
        // that locks. In return, SetNotify waits for a running callback, and once it has returned
        // the old one is no longer called.
        if (notify_) notify_(token_, e);
    }
    void Offer(uint32_t bgrx, int64_t time) {
        std::lock_guard<std::mutex> g(lock_);
        // The frame size comes from the script: the default 2 by 1 makes two pixels, 8 bytes.
        frames_.push_back({std::make_shared<SolidFrame>(script_.width * script_.height, bgrx), time});
        frameReady_.notify_all();
    }
    void SetClock(int64_t hns) { clock_ = hns; }
    std::vector<int64_t> Seeks() { return Locked([&] { return seeks_; }); }
    std::string Calls() { return Locked([&] { return calls_; }); }
    double Gain() { return Locked([&] { return gain_; }); }
    int Pulls() { return Locked([&] { return pulls_; }); }
    host::VideoOutput Output() { return Locked([&] { return output_; }); }
    std::pair<int32_t, int32_t> RenderSize() { return Locked([&] { return renderSize_; }); }

private:
    bool Record(const char* call) {
        std::lock_guard<std::mutex> g(lock_);
        calls_ += call;
        return true;
    }

    PipelineScript script_;
    std::mutex lock_;
    std::condition_variable frameReady_;
    std::deque<host::VideoFrame> frames_;
    std::string path_, calls_;
    host::VideoOutput output_ = host::VideoOutput::kNone;
    std::vector<int64_t> seeks_;
    // Stays -1 until the player first sets a gain.
    double gain_ = -1;
    int pulls_ = 0;
    std::pair<int32_t, int32_t> renderSize_{};
    std::atomic<int64_t> clock_{0};
    host::VideoNotifyFn notify_ = nullptr;
    uintptr_t token_ = 0;
};

// The fakes that the maker hands out; the last one lives as long as its player's session.
inline PipelineScript g_pipelineScript;
// Does not own the fake and is not cleared when the fake is deleted, so a test must stop using it
// once the player's session has ended.
inline std::atomic<FakePipeline*> g_lastPipeline{nullptr};
// The caller owns the new object. Tests fill in g_pipelineScript before the player asks for a
// pipeline.
inline host::VideoPipeline* MakeFakePipeline() {
    auto* p = new FakePipeline(g_pipelineScript);
    g_lastPipeline = p;
    return p;
}

// Polls a condition until it holds, at most timeoutMs.
template <typename Predicate>
bool WaitFor(Predicate predicate, int timeoutMs = 3000) {
    // The condition is tested before the deadline, so it gets at least one try even with a timeout
    // of 0, and one more after the last sleep. The steady clock keeps changes to the system time
    // out of the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace k7q::test
