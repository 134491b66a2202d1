// A scripted media graph: the tests set what its steps answer, fire its events and read what
// the device asked of it. Steps run on the UI thread, the script on the test's.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "launcher/host/media/media_graph.h"

namespace k7q::test {

struct FakeScript {
    bool buildOk = true;
    int render = 0;
    host::MediaStateChange change = host::MediaStateChange::kDone;
    host::MediaStateChange wait = host::MediaStateChange::kDone;
    int64_t position = 1234;
    int64_t duration = 5000;
    bool videoOk = true;
};

class FakeGraph final : public host::MediaGraph {
public:
    explicit FakeGraph(const FakeScript& script) : script_(script) {}

    bool Build(const char* hostPath, const host::MediaSoundOut&) override {
        std::lock_guard<std::mutex> g(lock_);
        path_ = hostPath;
        return script_.buildOk;
    }
    int Render(int32_t) override {
        std::lock_guard<std::mutex> g(lock_);
        return script_.render;
    }
    host::MediaStateChange SetState(host::MediaGraphState s) override {
        std::lock_guard<std::mutex> g(lock_);
        states_.push_back(s);
        return script_.change;
    }
    host::MediaStateChange WaitState(host::MediaGraphState, int32_t) override {
        std::lock_guard<std::mutex> g(lock_);
        return script_.wait;
    }
    void Seek(int64_t ms) override {
        std::lock_guard<std::mutex> g(lock_);
        seeks_.push_back(ms);
    }
    bool LoopFromStart() override {
        std::lock_guard<std::mutex> g(lock_);
        looped_ = true;
        return true;
    }
    // Recorded as the seek to 0 that it stands for.
    void Rewind(bool) override {
        std::lock_guard<std::mutex> g(lock_);
        seeks_.push_back(0);
    }
    int64_t PositionMs() override {
        std::lock_guard<std::mutex> g(lock_);
        return script_.position;
    }
    int64_t DurationMs() override {
        std::lock_guard<std::mutex> g(lock_);
        return script_.duration;
    }
    bool AddVideoOutput(void*, uintptr_t window, int32_t width, int32_t height) override {
        std::lock_guard<std::mutex> g(lock_);
        videoWindow_ = window;
        videoSize_[0] = width;
        videoSize_[1] = height;
        return script_.videoOk;
    }
    void SetVideoSize(int32_t width, int32_t height) override {
        std::lock_guard<std::mutex> g(lock_);
        videoSize_[0] = width;
        videoSize_[1] = height;
    }
    std::pair<int32_t, int32_t> VideoSize() {
        std::lock_guard<std::mutex> g(lock_);
        return {videoSize_[0], videoSize_[1]};
    }
    void SetGain(double gain) override {
        std::lock_guard<std::mutex> g(lock_);
        gain_ = gain;
    }
    void SetNotify(host::MediaNotifyFn notify, uintptr_t token) override {
        std::lock_guard<std::mutex> g(lock_);
        notify_ = notify;
        if (notify) token_ = token;
    }
    bool TakeEvent(host::MediaGraphEvent* e) override {
        std::lock_guard<std::mutex> g(lock_);
        if (events_.empty()) return false;
        *e = events_.front();
        events_.pop_front();
        return true;
    }

    void Script(const FakeScript& script) {
        std::lock_guard<std::mutex> g(lock_);
        script_ = script;
    }
    // Queues an event and announces it as the graph would (notify false: only queues).
    void Fire(host::MediaGraphEvent e, bool notify = true) {
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back(e);
        if (notify && notify_) notify_(token_);
    }
    uintptr_t Token() {
        std::lock_guard<std::mutex> g(lock_);
        return token_;
    }
    std::vector<int64_t> Seeks() {
        std::lock_guard<std::mutex> g(lock_);
        return seeks_;
    }
    std::vector<host::MediaGraphState> States() {
        std::lock_guard<std::mutex> g(lock_);
        return states_;
    }
    double Gain() {
        std::lock_guard<std::mutex> g(lock_);
        return gain_;
    }
    bool Looped() {
        std::lock_guard<std::mutex> g(lock_);
        return looped_;
    }
    std::string Path() {
        std::lock_guard<std::mutex> g(lock_);
        return path_;
    }

private:
    FakeScript script_;
    std::mutex lock_;
    std::string path_;
    std::vector<host::MediaGraphState> states_;
    std::vector<int64_t> seeks_;
    double gain_ = -1;
    bool looped_ = false;
    uintptr_t videoWindow_ = 0;
    int32_t videoSize_[2] = {};
    host::MediaNotifyFn notify_ = nullptr;
    uintptr_t token_ = 0;
    std::deque<host::MediaGraphEvent> events_;
};

// The fakes that the maker hands out; the script is read when a graph is made. The graphs
// are owned by their devices: read the last one only while its device lives.
inline FakeScript g_fakeScript;
inline std::atomic<FakeGraph*> g_lastFake{nullptr};
inline host::MediaGraph* MakeFake() {
    auto* f = new FakeGraph(g_fakeScript);
    g_lastFake = f;
    return f;
}

}  // namespace k7q::test
