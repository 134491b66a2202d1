// The media device base: one file played through a media graph on the UI thread, with the
// plays still to go and a playback state; the media result codes; the volume and rectangle
// conversions; the slot arrays that own the devices; and the graph events, which reach the
// UI thread as message 0x8201 naming their device by slot and generation.
#pragma once

#include <atomic>
#include <cstdint>

#include "launcher/host/media/media_graph.h"

namespace k7q {

// Media results of the open, start, stop, pause and run steps.
enum MediaResult : int {
    kMediaOk = 0,
    kMediaNoGraph = 3,
    kMediaNotRun = 4,
    kMediaRenderFailed = host::kMediaRenderFailed,
    kMediaPauseRefused = 11,
    kMediaStopRefused = 12,
    kMediaRunRefused = 13,
    kMediaUnsupported = host::kMediaRenderUnsupported,
    kMediaTempWriteFailed = 18,
};

enum MediaState : int32_t {
    kMediaStopped = 1,
    kMediaPaused = 2,
    kMediaPlaying = 3,
    kMediaFailed = 4,
};

constexpr uint32_t kUiMessageMediaEvent = 0x8201;
constexpr int kMediaPathUnits = 262;
// The longest a graph may take to preroll a file.
constexpr int32_t kMediaRenderTimeoutMs = 5000;
constexpr int32_t kMediaStateWaitMs = 50;

class k7qMediaDevice {
public:
    explicit k7qMediaDevice(int32_t slot);
    virtual ~k7qMediaDevice();
    k7qMediaDevice(const k7qMediaDevice&) = delete;
    k7qMediaDevice& operator=(const k7qMediaDevice&) = delete;

    virtual int Open();
    virtual void Close();
    virtual void HandleGraphEvents() = 0;
    virtual int32_t Repeat();
    virtual void Seek(int64_t ms);
    virtual void Layout() {}
    virtual int Stop();
    virtual int Pause();
    virtual int Run();

    void DetachNotifications();
    uint64_t GetPositionMs();
    uint64_t GetDurationMs();
    void SetState(int32_t state) { state_.store(state, std::memory_order_relaxed); }
    int32_t GetState() const { return state_.load(std::memory_order_relaxed); }
    void SetPlays(int32_t count) { plays_ = count == 0 ? -1 : count; }
    int32_t Plays() const { return plays_; }
    void SetPath(const char* utf8);
    const uint16_t* Path() const { return path_; }
    int32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }
    // Set by the slot array that holds the device.
    void SetSlotArray(int32_t arrayId) { arrayId_ = arrayId; }

    // Has this device handle its graph's events on the UI thread, from any thread:
    // EventNotify()(EventNotifyToken()) posts message 0x8201 for it.
    static host::MediaNotifyFn EventNotify();
    uintptr_t EventNotifyToken() const;

protected:
    // Where the graph's sound goes; the base lets the host play it.
    virtual host::MediaSoundOut SoundOut() { return {}; }
    host::MediaGraph* Graph() const { return graph_; }

private:
    int ChangeState(host::MediaGraphState state, int refused);

    uint16_t path_[kMediaPathUnits] = {};
    int32_t slot_;
    int32_t plays_ = 0;
    std::atomic<int32_t> state_{kMediaStopped};
    host::MediaGraph* graph_ = nullptr;
    uint32_t generation_;
    int32_t arrayId_ = 0;
};

// Volume 0..256 to an attenuation in hundredths of a decibel (-10000 silent), and that to a
// linear gain.
int32_t MediaVolumeToDirectShow(int32_t volume);
double MediaGainOfAttenuation(int32_t attenuation);

struct MediaRect {
    int32_t x, y, width, height;
};
// From surface pixels to client pixels of a window of the given size.
MediaRect MediaRectScale(const MediaRect& in, int32_t clientWidth, int32_t clientHeight, int32_t surfaceWidth,
                         int32_t surfaceHeight);

// The video error of a media result (device 8, priority 1); 0 and codes above 18 record none.
void VideoErrorFromMediaResult(int result);

// Arrays of device slots; the array owns its devices. Ids: kMediaArrayAudio, kMediaArrayVideo.
enum MediaArrayId : int32_t { kMediaArrayAudio = 1, kMediaArrayVideo = 2 };
struct MediaSlotArray {
    k7qMediaDevice** slots;
    int32_t count;
    int32_t created;

    void Allocate(int32_t id, int32_t n);
    k7qMediaDevice* Get(int32_t index) const;
    // Destroys the device in the slot, then stores device there (null: empties it).
    void Put(int32_t index, k7qMediaDevice* device);
    void Clear();
};

// The graph maker: GStreamer's unless a test puts its own in place (null: back to it).
using MediaGraphMaker = host::MediaGraph* (*)();
void MediaGraphMakerSet(MediaGraphMaker maker);

// The UI thread's handling of message 0x8201 (a: array and slot, b: generation): the named
// device handles its graph's events; a device that has gone or been replaced is skipped.
void MediaGraphEventDeliver(uintptr_t a, uintptr_t b);

// The process-wide media-play flag, shared by the audio and video devices: false when a
// play call already runs.
bool MediaPlayBegin();
void MediaPlayEnd();

}  // namespace k7q
