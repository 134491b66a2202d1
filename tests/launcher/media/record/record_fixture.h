// The recording extension started through the registry, a scripted capture source in
// place of ALSA, and an app callback that keeps what it was given.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "api/k7q_sound_record.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/host/sound/capture_source.h"
#include "launcher/media/record/sound_record.h"

namespace k7q::test {

constexpr auto kWait = std::chrono::seconds(5);

// What the capture source does: the samples of each buffer it fills, from a running
// sample number; after `buffers` reads it waits for the interrupt (or fails at once).
struct Script {
    std::function<int16_t(size_t)> sample = [](size_t n) { return static_cast<int16_t>(n); };
    size_t buffers = 1;
    bool failAfter = false;  // the device breaks instead of waiting
    bool refuseOpen = false;
    bool refuseStart = false;
};

// Shared between the test, the source (recording thread) and the callback.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    Script script;
    int32_t openedRate = 0;
    std::vector<size_t> reads;
    bool sourceAlive = false;
    bool interrupted = false;
    std::vector<std::vector<int16_t>> delivered;
    bool markSet = true;           // every callback ran marked as one, on a thread of the system
    bool blockCallback = false;    // the callback waits until cleared
    bool inCallback = false;
    int64_t sumAfterBlock = 0;     // read from the record after the wait

    template <typename P>
    bool WaitFor(P predicate) {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, kWait, predicate);
    }
};

inline Shared* g_shared = nullptr;

class ScriptedSource final : public host::CaptureSource {
public:
    ~ScriptedSource() override {
        std::lock_guard<std::mutex> l(g_shared->lock);
        g_shared->sourceAlive = false;
        g_shared->changed.notify_all();
    }
    bool Start() override { return !g_shared->script.refuseStart; }
    bool Read(int16_t* samples, size_t count) override {
        std::unique_lock<std::mutex> l(g_shared->lock);
        if (g_shared->reads.size() >= g_shared->script.buffers) {
            if (g_shared->script.failAfter) return false;
            g_shared->changed.wait(l, [] { return g_shared->interrupted; });
            return false;
        }
        g_shared->reads.push_back(count);
        for (size_t i = 0; i < count; ++i) samples[i] = g_shared->script.sample(next_++);
        g_shared->changed.notify_all();
        return true;
    }
    void Interrupt() override {
        std::lock_guard<std::mutex> l(g_shared->lock);
        g_shared->interrupted = true;
        g_shared->changed.notify_all();
    }

private:
    size_t next_ = 0;
};

inline std::unique_ptr<host::CaptureSource> OpenScripted(int32_t rate) {
    std::lock_guard<std::mutex> l(g_shared->lock);
    g_shared->openedRate = rate;
    if (g_shared->script.refuseOpen) return nullptr;
    g_shared->sourceAlive = true;
    g_shared->interrupted = false;
    return std::make_unique<ScriptedSource>();
}

inline int32_t KeepSamples(void* record, void* userData) {
    auto* info = static_cast<RecordBufferInfo*>(record);
    auto* shared = static_cast<Shared*>(userData);
    std::unique_lock<std::mutex> l(shared->lock);
    shared->markSet = shared->markSet && ThreadRecordGet() && ThreadRecordGet()->directCall && info->reserved == 0;
    shared->inCallback = true;
    shared->changed.notify_all();
    shared->changed.wait(l, [shared] { return !shared->blockCallback; });
    int64_t sum = 0;
    for (int32_t i = 0; i < info->count; ++i) sum += info->samples[i];
    shared->sumAfterBlock = sum;
    shared->delivered.emplace_back(info->samples, info->samples + info->count);
    shared->inCallback = false;
    shared->changed.notify_all();
    return 0;
}

// The extension's table as the game types it.
struct RecordTable {
    const char* (*errorString)();
    int32_t (*error)();
    int32_t (*getInt)(int32_t);
    int32_t (*setInt)(int32_t, int32_t);
    int32_t (*start)(K7qSoundRecordCallback, void*);
    int32_t (*stop)();
};
static_assert(sizeof(RecordTable) == K7Q_SOUND_RECORD_SLOT_COUNT * sizeof(void*));

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_shared = &shared;
        ThreadRecordCreate();
        ErrorRecordingRaise();
        DeviceWiringInstall();
        ASSERT_EQ(SubsystemsStart(kSubsystemConfiguration | kSubsystemExtensions), 0);
        RecordSetCaptureOpener(&OpenScripted);
        ASSERT_EQ(k7qExtGetHash(Djb2Folded("k7qSoundRecord"), &t, sizeof(t)), 0);
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> l(shared.lock);
            shared.blockCallback = false;
            shared.changed.notify_all();
        }
        SubsystemsStop(0xFFFFFFFFu);
        // A thread left with the device frees it as it leaves.
        EXPECT_TRUE(shared.WaitFor([this] { return !shared.sourceAlive; }));
        RecordSetCaptureOpener(nullptr);
        ErrorRecordingLower();
        ThreadRecordRelease();
        g_shared = nullptr;
    }

    // The last error as its code, checked against the detail text that names it.
    int32_t TakeError(const char* detail = nullptr) {
        std::string text = t.errorString();
        int32_t code = t.error();
        if (detail) {
            EXPECT_NE(text.find(std::string(" - ") + detail), std::string::npos) << text;
        }
        return code;
    }
    void Script(const test::Script& s) { shared.script = s; }
    bool WaitDelivered(size_t callbacks) {
        return shared.WaitFor([&] { return shared.delivered.size() >= callbacks; });
    }

    Shared shared;
    RecordTable t{};
};

}  // namespace k7q::test
