// The GStreamer video pipeline: playbin over the file's URI with its soft volume. Pictures go
// to ximagesink in the given window, to an appsink as BGRx frames (unsynchronised: the frame
// sink presents them against the running time), or to a clock-paced fakesink.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <mutex>
#include <string>

#include "launcher/host/media/gst_common.h"
#include "launcher/host/media/video_pipeline.h"

namespace k7q::host {
namespace {

// Frames decoded ahead of the frame sink's requests.
constexpr int kFramesAhead = 3;

// Looked up by VideoPipelineAvailable as registered factories; no element is created for the test.
constexpr const char* kNeededElements[] = {"playbin", "appsink", "videoconvert", "videoscale",
                                           "capsfilter", "fakesink", "audioconvert", "audioresample"};

// Takes over the caller's reference to the sample and keeps its buffer mapped for as long as the
// object lives, so pixels reach the reader without a copy.
class GstFrameBuffer final : public VideoFrameBuffer {
public:
    explicit GstFrameBuffer(GstSample* sample) : sample_(sample) {
        GstBuffer* b = gst_sample_get_buffer(sample_);
        // A sample without a buffer, or a failed map, leaves mapped_ false; Data then answers null
        // and Size 0.
        mapped_ = b && gst_buffer_map(b, &map_, GST_MAP_READ);
    }
    ~GstFrameBuffer() override {
        // The buffer belongs to the sample, so it is unmapped before the sample is released.
        if (mapped_) gst_buffer_unmap(gst_sample_get_buffer(sample_), &map_);
        gst_sample_unref(sample_);
    }
    const uint8_t* Data() const override { return mapped_ ? map_.data : nullptr; }
    size_t Size() const override { return mapped_ ? map_.size : 0; }
    bool Mapped() const { return mapped_; }

private:
    GstSample* sample_;
    GstMapInfo map_{};
    bool mapped_ = false;
};

// The bin hides conversion behind a single sink. TRUE gives it a ghost pad for the unlinked input,
// which playbin needs to connect it. *appsink receives a reference of its own that the caller must
// release.
GstElement* FramesSinkBin(GstElement** appsink) {
    // The appsink does not drop by default: with 3 frames waiting, decoding blocks until PullFrame
    // takes one.
    const std::string description = "videoconvert ! capsfilter caps=video/x-raw,format=BGRx ! appsink name=frames "
                                    "sync=false max-buffers=" + std::to_string(kFramesAhead);
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    // The parser can report an error and still return a bin, so the bin alone decides on success.
    if (error) g_error_free(error);
    if (!bin) return nullptr;
    *appsink = gst_bin_get_by_name(GST_BIN(bin), "frames");
    return bin;
}

class GstVideoPipeline final : public VideoPipeline {
public:
    ~GstVideoPipeline() override {
        // Detaching comes first: it waits for a running notification, and messages posted during
        // the teardown then reach nobody.
        SetNotify(nullptr, 0);
        GstPipelineDestroy(pipeline_, bus_);
        if (frames_) gst_object_unref(frames_);
        if (mix_) gst_object_unref(mix_);
        if (size_) gst_object_unref(size_);
    }

    bool Build(const VideoPipelineSpec& spec) override {
        // One object holds one pipeline: once pipeline_ is set, another call is refused.
        if (pipeline_ || !GstReady() || !spec.hostPath) return false;
        GError* error = nullptr;
        gchar* uri = gst_filename_to_uri(spec.hostPath, &error);
        if (error) g_error_free(error);
        if (!uri) return false;
        pipeline_ = gst_element_factory_make("playbin", nullptr);
        // Stored before the callbacks are installed, since MixSample reads it from the streaming
        // thread.
        sound_ = spec.sound;
        GstElement* audio = sound_.write ? GstMixerSinkBin(sound_, &mix_) : GstHostSink();
        GstElement* video = nullptr;
        switch (spec.output) {
        case VideoOutput::kWindow:
            video = GstWindowSinkBin(spec.display, spec.window, spec.width, spec.height, &size_);
            break;
        case VideoOutput::kFrames: video = FramesSinkBin(&frames_); break;
        case VideoOutput::kNone:
            video = gst_element_factory_make("fakesink", nullptr);
            // A fakesink does not wait for the clock by default; without sync the pictures would
            // be consumed as fast as they decode.
            if (video) g_object_set(video, "sync", TRUE, nullptr);
            break;
        }
        // The inner elements count only where they are used: mix_ when sound goes to a write
        // function, frames_ for kFrames.
        const bool ok = pipeline_ && audio && video && (!sound_.write || mix_) &&
                        (spec.output != VideoOutput::kFrames || frames_);
        // playbin has not taken the sinks yet, so they are released here. Members already set are
        // left to the destructor.
        if (!ok) {
            if (audio) gst_object_unref(audio);
            if (video) gst_object_unref(video);
            g_free(uri);
            return false;
        }
        // The appsink copies the callback struct, so a local is enough; this object is handed over
        // as a bare pointer.
        if (mix_) {
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = MixSample;
            gst_app_sink_set_callbacks(GST_APP_SINK(mix_), &callbacks, this, nullptr);
        }
        // Setting flags replaces playbin's whole default set, so features not listed, such as
        // subtitles, are off. The soft volume is what SetGain later adjusts. From here on playbin
        // holds the two sinks.
        g_object_set(pipeline_, "uri", uri, "flags", kPlayFlagVideo | kPlayFlagAudio | kPlayFlagSoftVolume,
                     "audio-sink", audio, "video-sink", video, nullptr);
        g_free(uri);
        bus_ = gst_element_get_bus(pipeline_);
        // Installed while the pipeline has not been started, so that the messages of the preroll
        // are seen too.
        gst_bus_set_sync_handler(bus_, BusMessage, this, nullptr);
        return true;
    }

    bool Preroll(int32_t timeoutMs) override {
        if (!pipeline_) return false;
        const GstStateChangeReturn r = GstPreroll(pipeline_, timeoutMs);
        // NO_PREROLL is what live sources answer and counts as success. A preroll still under way
        // at the timeout counts as failure, like an outright error.
        return r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL;
    }

    bool Run() override {
        if (!pipeline_) return false;
        // Held across the state change, so RunningTime on another thread waits until the call has
        // returned.
        std::lock_guard<std::mutex> guard(lock_);
        running_ = true;
        return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    bool Pause() override {
        if (!pipeline_) return false;
        // The time is taken before the state change; afterwards the clock would have moved on past
        // the moment of the pause.
        Freeze();
        return gst_element_set_state(pipeline_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    }

    // Goes to PAUSED just as Pause does, which keeps the decoders and the negotiated format. The
    // position does not move; that takes a Seek.
    bool Stop() override {
        if (!pipeline_) return false;
        Freeze();
        return gst_element_set_state(pipeline_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    }

    void Seek(int64_t ms) override {
        if (!pipeline_ || ms < 0) return;
        GstSeekMs(pipeline_, ms);
        std::lock_guard<std::mutex> guard(lock_);
        // Running time counts anew after a seek. While paused, RunningTime answers this 0; while
        // running, the value is unused until the next Freeze overwrites it.
        frozen_ = 0;
    }

    bool Position(int64_t* hns) override {
        gint64 t = 0;
        // GStreamer counts nanoseconds and callers 100-ns units: 2,500,000,000 becomes 25,000,000.
        if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &t) || t < 0) return false;
        *hns = t / 100;
        return true;
    }

    bool RunningTime(int64_t* hns) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (!pipeline_) return false;
        // While not running, the clock still advances, so the value kept by Freeze is answered
        // instead.
        if (!running_) {
            *hns = frozen_;
            return true;
        }
        GstClock* clock = gst_element_get_clock(pipeline_);
        if (!clock) return false;
        const GstClockTime now = gst_clock_get_time(clock);
        gst_object_unref(clock);
        // Running time is clock time minus base time: a clock at 5 s with a base of 3 s gives
        // 20,000,000. The subtraction is unsigned, so a base ahead of the clock must be answered
        // as 0 rather than wrap.
        const GstClockTime base = gst_element_get_base_time(pipeline_);
        *hns = now > base ? static_cast<int64_t>((now - base) / 100) : 0;
        return true;
    }

    bool VideoSize(int32_t* width, int32_t* height) override {
        if (!frames_) return false;
        GstPad* pad = gst_element_get_static_pad(frames_, "sink");
        if (!pad) return false;
        // The pad has caps only once a format has been negotiated; before that the size is
        // unknown.
        GstCaps* caps = gst_pad_get_current_caps(pad);
        gst_object_unref(pad);
        if (!caps) return false;
        GstStructure* s = gst_caps_get_structure(caps, 0);
        gint w = 0, h = 0;
        const bool ok = gst_structure_get_int(s, "width", &w) && gst_structure_get_int(s, "height", &h);
        // The structure belongs to the caps, so both numbers are read before the release.
        gst_caps_unref(caps);
        if (!ok) return false;
        *width = w;
        *height = h;
        return true;
    }

    void SetGain(double gain) override {
        // Values outside the range are clamped: 1.7 sets 1.0 and -0.2 sets 0.
        if (pipeline_) g_object_set(pipeline_, "volume", gain < 0 ? 0.0 : gain > 1 ? 1.0 : gain, nullptr);
    }

    // Only the size is passed on; the x and y of the rectangle are ignored.
    void SetRenderRect(int32_t, int32_t, int32_t width, int32_t height) override {
        GstSetPictureSize(size_, width, height);
    }

    bool PullFrame(VideoFrame* frame, int32_t timeoutMs) override {
        if (!frames_) return false;
        GstSample* sample =
            gst_app_sink_try_pull_sample(GST_APP_SINK(frames_), static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
        if (!sample) return false;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        // Stays -1 when the buffer has no timestamp or the timestamp lies outside its segment.
        int64_t time = -1;
        if (buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
            const GstSegment* segment = gst_sample_get_segment(sample);
            // A timestamp is stream time within a segment; the conversion makes it comparable with
            // RunningTime, even after a seek. A result of 40 ms is stored as 400,000.
            guint64 running = segment ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
                                      : GST_BUFFER_PTS(buffer);
            if (running != GST_CLOCK_TIME_NONE) time = static_cast<int64_t>(running / 100);
        }
        // The sample belongs to the frame buffer from here, so the failure return below releases
        // it as well. The caller's frame is written only on success.
        auto owned = std::make_shared<GstFrameBuffer>(sample);
        if (!owned->Mapped()) return false;
        frame->buffer = std::move(owned);
        frame->time = time;
        return true;
    }

    void SetNotify(VideoNotifyFn notify, uintptr_t token) override {
        // BusMessage holds the same lock during the callback, so this call waits for a running
        // one. For that reason a notify function must not call SetNotify itself.
        std::lock_guard<std::mutex> guard(notifyLock_);
        notify_ = notify;
        token_ = token;
    }

private:
    // Keeps the current running time for RunningTime to answer. Freezing twice is harmless: the
    // second call reads back the frozen value.
    void Freeze() {
        int64_t now = 0;
        // RunningTime takes lock_ itself, and the mutex is not recursive, so it is called before
        // the guard below.
        const bool known = RunningTime(&now);
        std::lock_guard<std::mutex> guard(lock_);
        if (known) frozen_ = now;
        running_ = false;
    }

    // Runs on the thread that posts the message.
    static GstBusSyncReply BusMessage(GstBus*, GstMessage* message, gpointer self) {
        auto* p = static_cast<GstVideoPipeline*>(self);
        VideoPipelineEvent event;
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE: event = VideoPipelineEvent::kPrerolled; break;
        case GST_MESSAGE_EOS: event = VideoPipelineEvent::kEnd; break;
        case GST_MESSAGE_ERROR: event = VideoPipelineEvent::kError; break;
        default:
            // A handler that answers GST_BUS_DROP must release the message. Dropping them all
            // keeps the bus queue from filling, as nothing waits there for a main loop.
            gst_message_unref(message);
            return GST_BUS_DROP;
        }
        {
            std::lock_guard<std::mutex> guard(p->notifyLock_);
            if (p->notify_) p->notify_(p->token_, event);
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // Called by the appsink on its streaming thread for each new sample.
    static GstFlowReturn MixSample(GstAppSink* sink, gpointer self) {
        return GstMixerNewSample(GST_ELEMENT(sink), static_cast<GstVideoPipeline*>(self)->sound_);
    }

    GstElement* pipeline_ = nullptr;
    // frames_, mix_ and size_ point to elements inside the sink bins; the destructor releases
    // these references apart from the pipeline.
    GstElement* frames_ = nullptr;
    GstElement* mix_ = nullptr;
    GstElement* size_ = nullptr;
    GstBus* bus_ = nullptr;
    MediaSoundOut sound_{};
    // Guards running_ and frozen_; the callback pair has notifyLock_, so a notification never
    // waits for a state change.
    std::mutex lock_;
    bool running_ = false;
    int64_t frozen_ = 0;
    std::mutex notifyLock_;
    VideoNotifyFn notify_ = nullptr;
    uintptr_t token_ = 0;
};

}  // namespace

bool VideoPipelineAvailable() {
    if (!GstReady()) return false;
    for (const char* name : kNeededElements) {
        // A found factory comes with a reference, released at once.
        GstElementFactory* f = gst_element_factory_find(name);
        if (!f) return false;
        gst_object_unref(f);
    }
    return true;
}

// The caller owns the object; it holds no pipeline until Build succeeds.
VideoPipeline* GstVideoPipelineCreate() {
    if (!GstReady()) return nullptr;
    return new GstVideoPipeline();
}

}  // namespace k7q::host
