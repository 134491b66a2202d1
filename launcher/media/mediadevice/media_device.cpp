/*
 * Plays a file through a media graph and brings the graph's events back to the device that owns
 * it. The graph posts a token of array, slot and generation as a UI message;
 * MediaGraphEventDeliver looks the device up in the registered arrays and lets it handle the
 * events if the generation still matches. Open hands the token over as it stands at that moment,
 * so the device must already have been put into an array allocated with id 1 or 2, or its events
 * are dropped.
 */
#include "launcher/media/mediadevice/media_device.h"

#include <cmath>

#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/threads/ui_thread.h"

namespace k7q {
namespace {

std::atomic<uint32_t> g_generation{0};
std::atomic<MediaGraphMaker> g_maker{nullptr};
MediaSlotArray* g_arrays[3] = {};
bool g_playing = false;

// Token of a device's events: array and slot in the high word, generation in the low.
uintptr_t EventToken(int32_t arrayId, int32_t slot, uint32_t generation) {
    // Array 2, slot 3, generation 7 gives 0x0000020300000007. Slots must stay below 256, since
    // eight bits are kept, and uintptr_t must be 64 bits wide.
    return static_cast<uintptr_t>(static_cast<uint32_t>(arrayId << 8 | (slot & 0xFF))) << 32 | generation;
}

void EventPost(uintptr_t token) {
    UiThreadPost(kUiMessageMediaEvent, token >> 32, token & 0xFFFFFFFFu);
}

}  // namespace

// Each device takes a fresh generation, so a message still queued for the previous device in a
// slot does not reach its successor.
k7qMediaDevice::k7qMediaDevice(int32_t slot) : slot_(slot), generation_(++g_generation) {}

// The derived part is already gone here, so an overriding Close does not run; a derived class has
// to undo its own work in its own destructor.
k7qMediaDevice::~k7qMediaDevice() { k7qMediaDevice::Close(); }

int k7qMediaDevice::Open() {
    if (graph_) Close();
    MediaGraphMaker maker = g_maker.load();
    graph_ = maker ? maker() : host::GstMediaGraphCreate();
    if (!graph_) return kMediaNoGraph;
    // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for two units.
    char path[kMediaPathUnits * 3];
    if (Utf16ToUtf8(path, path_, -1, sizeof path) < 0 || !graph_->Build(path, SoundOut())) {
        Close();
        return kMediaNoGraph;
    }
    graph_->SetNotify(EventPost, EventNotifyToken());
    return kMediaOk;
}

void k7qMediaDevice::DetachNotifications() {
    if (graph_) graph_->SetNotify(nullptr, 0);
}

void k7qMediaDevice::Close() {
    DetachNotifications();
    delete graph_;
    graph_ = nullptr;
}

int32_t k7qMediaDevice::Repeat() {
    if (!graph_) return 0;
    // With 3 plays set, successive calls return 2, 1 and 0: the first two rewind, passing true and
    // then false for the last play, and the third leaves the graph alone. SetPlays stores 0 as -1,
    // which counts away from zero and so repeats without end.
    if (plays_ != 0 && --plays_ != 0) {
        graph_->Rewind(plays_ != 1);
        graph_->SetState(host::MediaGraphState::kRunning);
    }
    return plays_;
}

host::MediaNotifyFn k7qMediaDevice::EventNotify() { return EventPost; }
uintptr_t k7qMediaDevice::EventNotifyToken() const { return EventToken(arrayId_, slot_, generation_); }

void k7qMediaDevice::Seek(int64_t ms) {
    if (graph_) graph_->Seek(ms);
}

int k7qMediaDevice::ChangeState(host::MediaGraphState state, int refused) {
    if (!graph_) return refused;
    if (graph_->SetState(state) == host::MediaStateChange::kDone) return kMediaOk;
    // Only kFailed counts as a refusal, so a change still under way after the wait is reported as
    // kMediaOk.
    return graph_->WaitState(state, kMediaStateWaitMs) == host::MediaStateChange::kFailed ? refused : kMediaOk;
}

int k7qMediaDevice::Stop() { return ChangeState(host::MediaGraphState::kStopped, kMediaStopRefused); }
int k7qMediaDevice::Pause() { return ChangeState(host::MediaGraphState::kPaused, kMediaPauseRefused); }
int k7qMediaDevice::Run() { return ChangeState(host::MediaGraphState::kRunning, kMediaRunRefused); }

uint64_t k7qMediaDevice::GetPositionMs() { return graph_ ? static_cast<uint64_t>(graph_->PositionMs()) : 0; }
uint64_t k7qMediaDevice::GetDurationMs() { return graph_ ? static_cast<uint64_t>(graph_->DurationMs()) : 0; }

void k7qMediaDevice::SetPath(const char* utf8) {
    path_[0] = 0;
    if (!utf8) return;
    Utf8ToUtf16(utf8, -1, path_, kMediaPathUnits);
    // Ends the path even if the conversion filled the whole buffer.
    path_[kMediaPathUnits - 1] = 0;
}

// Volume 256 gives 0, 128 gives ceil(-1249.27) = -1249, and 1 gives -9994. Zero is handled first
// because its logarithm is not finite.
int32_t MediaVolumeToDirectShow(int32_t volume) {
    if (volume <= 0) return -10000;
    double attenuation = std::ceil(std::log10(volume / 256.0) * 4150.0);
    return attenuation < -10000 ? -10000 : static_cast<int32_t>(attenuation);
}

double MediaGainOfAttenuation(int32_t attenuation) {
    if (attenuation <= -10000) return 0.0;
    // The divisor is 20 dB in hundredths: -2000 gives a gain of 0.1.
    return std::pow(10.0, attenuation / 2000.0);
}

MediaRect MediaRectScale(const MediaRect& in, int32_t clientWidth, int32_t clientHeight, int32_t surfaceWidth,
                         int32_t surfaceHeight) {
    if (surfaceWidth <= 0 || surfaceHeight <= 0) return in;
    const double sx = static_cast<double>(clientWidth) / surfaceWidth;
    const double sy = static_cast<double>(clientHeight) / surfaceHeight;
    return {static_cast<int32_t>(in.x * sx), static_cast<int32_t>(in.y * sy), static_cast<int32_t>(in.width * sx),
            static_cast<int32_t>(in.height * sy)};
}

void VideoErrorFromMediaResult(int result) {
    static constexpr int32_t kVideoError[19] = {
        0,    5,    1,    6, 5, 6, 1000, 4, 6, 6,
        5,    1001, 1001, 1001, 6, 6, 1000, 1, 4,
    };
    if (result <= 0 || result > 18) return;
    ErrorSet(K7Q_DEVICE_VIDEO, kVideoError[result], 1);
}

void MediaSlotArray::Allocate(int32_t id, int32_t n) {
    // Clear reads the old fields, so a new array must be zero-initialised before its first
    // Allocate.
    Clear();
    slots = new k7qMediaDevice*[n]();
    count = n;
    created = 0;
    if (id > 0 && id < 3) g_arrays[id] = this;
}

k7qMediaDevice* MediaSlotArray::Get(int32_t index) const {
    if (!slots || index < 0 || index >= count) return nullptr;
    return slots[index];
}

void MediaSlotArray::Put(int32_t index, k7qMediaDevice* device) {
    if (!slots || index < 0 || index >= count) {
        // Ownership passes in every case: a device that cannot be stored is destroyed, and the
        // caller must not use it afterwards.
        delete device;
        return;
    }
    if (slots[index]) {
        delete slots[index];
        slots[index] = nullptr;
        --created;
    }
    slots[index] = device;
    if (!device) return;
    ++created;
    for (int32_t id = 1; id < 3; ++id)
        if (g_arrays[id] == this) device->SetSlotArray(id);
}

void MediaSlotArray::Clear() {
    if (slots) {
        for (int32_t i = 0; i < count && created > 0; ++i) {
            if (!slots[i]) continue;
            delete slots[i];
            slots[i] = nullptr;
            --created;
        }
        delete[] slots;
    }
    // Unregistering makes later events for this array find nothing instead of a freed table.
    for (MediaSlotArray*& a : g_arrays)
        if (a == this) a = nullptr;
    slots = nullptr;
    count = 0;
    created = 0;
}

void MediaGraphMakerSet(MediaGraphMaker maker) { g_maker = maker; }

void MediaGraphEventDeliver(uintptr_t a, uintptr_t b) {
    const int32_t arrayId = static_cast<int32_t>(a >> 8);
    if (arrayId <= 0 || arrayId >= 3 || !g_arrays[arrayId]) return;
    k7qMediaDevice* device = g_arrays[arrayId]->Get(static_cast<int32_t>(a & 0xFF));
    if (device && device->Generation() == static_cast<uint32_t>(b)) device->HandleGraphEvents();
}

// Does not nest: a caller that got false must not call MediaPlayEnd, or it would end the outer
// play.
bool MediaPlayBegin() {
    if (g_playing) return false;
    g_playing = true;
    return true;
}
void MediaPlayEnd() { g_playing = false; }

}  // namespace k7q
