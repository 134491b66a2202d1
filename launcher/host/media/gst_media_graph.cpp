// The GStreamer graph: playbin over the file's URI, audio only, with its soft volume. Sound
// for the mixer leaves through an appsink converted to the mixer's format; without the
// mixer it goes to the ALSA sink, or to a fakesink that keeps the clock's pace.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>

#include <deque>
#include <mutex>
#include <string>

#include "launcher/host/media/media_graph.h"

namespace k7q::host {
namespace {

constexpr int kPlayFlagAudio = 0x2;
constexpr int kPlayFlagSoftVolume = 0x10;

bool GstReady() {
    static const bool ready = [] {
        GError* error = nullptr;
        bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
        return ok;
    }();
    return ready;
}

// A sink for playbin that hands converted frames to out.write.
GstElement* MixerSinkBin(const MediaSoundOut& out, GstElement** appsink) {
    std::string description =
        "audioconvert ! audioresample ! capsfilter caps=audio/x-raw,format=S16LE,layout=interleaved,rate=" +
        std::to_string(out.rate) + ",channels=" + std::to_string(out.channels) + " ! appsink name=mix sync=true";
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (error) g_error_free(error);
    if (!bin) return nullptr;
    *appsink = gst_bin_get_by_name(GST_BIN(bin), "mix");
    return bin;
}

// The ALSA sink when a playback device opens, else a fakesink paced by the clock.
GstElement* HostSink() {
    if (GstElement* alsa = gst_element_factory_make("alsasink", nullptr)) {
        if (gst_element_set_state(alsa, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
            gst_element_set_state(alsa, GST_STATE_NULL);
            return alsa;
        }
        gst_object_unref(alsa);
    }
    GstElement* fake = gst_element_factory_make("fakesink", nullptr);
    if (fake) g_object_set(fake, "sync", TRUE, nullptr);
    return fake;
}

GstState ToGst(MediaGraphState s) {
    switch (s) {
    case MediaGraphState::kStopped: return GST_STATE_READY;
    case MediaGraphState::kPaused: return GST_STATE_PAUSED;
    case MediaGraphState::kRunning: return GST_STATE_PLAYING;
    }
    return GST_STATE_READY;
}

class GstMediaGraph final : public MediaGraph {
public:
    ~GstMediaGraph() override {
        SetNotify(nullptr, 0);
        if (pipeline_) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            if (bus_) gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
            gst_object_unref(pipeline_);
        }
        if (bus_) gst_object_unref(bus_);
        if (appsink_) gst_object_unref(appsink_);
    }

    bool Build(const char* hostPath, const MediaSoundOut& out) override {
        if (pipeline_ || !GstReady()) return false;
        GError* error = nullptr;
        gchar* uri = gst_filename_to_uri(hostPath, &error);
        if (error) g_error_free(error);
        if (!uri) return false;
        pipeline_ = gst_element_factory_make("playbin", nullptr);
        if (!pipeline_) {
            g_free(uri);
            return false;
        }
        out_ = out;
        GstElement* sink = out.write ? MixerSinkBin(out, &appsink_) : HostSink();
        if (!sink || (out.write && !appsink_)) {
            if (sink) gst_object_unref(sink);
            g_free(uri);
            return false;
        }
        if (appsink_) {
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = NewSample;
            gst_app_sink_set_callbacks(GST_APP_SINK(appsink_), &callbacks, this, nullptr);
        }
        g_object_set(pipeline_, "uri", uri, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, "audio-sink", sink, nullptr);
        g_free(uri);
        bus_ = gst_element_get_bus(pipeline_);
        gst_bus_set_sync_handler(bus_, BusMessage, this, nullptr);
        return true;
    }

    int Render(int32_t timeoutMs) override {
        if (!pipeline_) return kMediaRenderFailed;
        GstStateChangeReturn r = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        if (r == GST_STATE_CHANGE_ASYNC)
            r = gst_element_get_state(pipeline_, nullptr, nullptr, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
        if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL) return 0;
        std::lock_guard<std::mutex> guard(lock_);
        return unsupported_ ? kMediaRenderUnsupported : kMediaRenderFailed;
    }

    MediaStateChange SetState(MediaGraphState state) override {
        if (!pipeline_) return MediaStateChange::kFailed;
        return Change(gst_element_set_state(pipeline_, ToGst(state)));
    }

    MediaStateChange WaitState(MediaGraphState state, int32_t timeoutMs) override {
        if (!pipeline_) return MediaStateChange::kFailed;
        GstState current = GST_STATE_VOID_PENDING;
        GstStateChangeReturn r =
            gst_element_get_state(pipeline_, &current, nullptr, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
        if (r == GST_STATE_CHANGE_ASYNC) return MediaStateChange::kUnderWay;
        if (r == GST_STATE_CHANGE_FAILURE || current != ToGst(state)) return MediaStateChange::kFailed;
        return MediaStateChange::kDone;
    }

    void Seek(int64_t ms) override {
        if (pipeline_ && ms >= 0)
            gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                    static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                    ms * GST_MSECOND);
    }

    int64_t PositionMs() override {
        gint64 t = 0;
        if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &t) || t < 0) return 0;
        return t / GST_MSECOND;
    }

    int64_t DurationMs() override {
        gint64 t = 0;
        if (!pipeline_ || !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &t) || t < 0) return 0;
        return t / GST_MSECOND;
    }

    void SetGain(double gain) override {
        if (pipeline_) g_object_set(pipeline_, "volume", gain < 0 ? 0.0 : gain > 1 ? 1.0 : gain, nullptr);
    }

    void SetNotify(MediaNotifyFn notify, uintptr_t token) override {
        std::lock_guard<std::mutex> guard(lock_);
        notify_ = notify;
        token_ = token;
    }

    bool TakeEvent(MediaGraphEvent* event) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (events_.empty()) return false;
        *event = events_.front();
        events_.pop_front();
        return true;
    }

private:
    static MediaStateChange Change(GstStateChangeReturn r) {
        if (r == GST_STATE_CHANGE_FAILURE) return MediaStateChange::kFailed;
        if (r == GST_STATE_CHANGE_ASYNC) return MediaStateChange::kUnderWay;
        return MediaStateChange::kDone;
    }

    static bool Unsupported(const GError* e) {
        if (e->domain == GST_STREAM_ERROR)
            return e->code == GST_STREAM_ERROR_CODEC_NOT_FOUND || e->code == GST_STREAM_ERROR_TYPE_NOT_FOUND ||
                   e->code == GST_STREAM_ERROR_WRONG_TYPE || e->code == GST_STREAM_ERROR_FORMAT;
        return e->domain == GST_CORE_ERROR && e->code == GST_CORE_ERROR_MISSING_PLUGIN;
    }

    // Runs on the thread that posts the message; keeps only what the devices look at.
    static GstBusSyncReply BusMessage(GstBus*, GstMessage* message, gpointer self) {
        auto* g = static_cast<GstMediaGraph*>(self);
        std::lock_guard<std::mutex> guard(g->lock_);
        if (gst_is_missing_plugin_message(message)) g->unsupported_ = true;
        MediaGraphEvent event;
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            event = MediaGraphEvent::kComplete;
            break;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            if (error && Unsupported(error)) g->unsupported_ = true;
            if (error) g_error_free(error);
            event = MediaGraphEvent::kErrorAbort;
            break;
        }
        default:
            gst_message_unref(message);
            return GST_BUS_DROP;
        }
        g->events_.push_back(event);
        if (g->notify_) g->notify_(g->token_);
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    static GstFlowReturn NewSample(GstAppSink* sink, gpointer self) {
        auto* g = static_cast<GstMediaGraph*>(self);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const int32_t frameBytes = 2 * g->out_.channels;
            g->out_.write(g->out_.data, reinterpret_cast<const int16_t*>(map.data),
                          static_cast<int32_t>(map.size / frameBytes));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    GstElement* pipeline_ = nullptr;
    GstElement* appsink_ = nullptr;
    GstBus* bus_ = nullptr;
    MediaSoundOut out_{};
    std::mutex lock_;
    MediaNotifyFn notify_ = nullptr;
    uintptr_t token_ = 0;
    std::deque<MediaGraphEvent> events_;
    bool unsupported_ = false;
};

}  // namespace

MediaGraph* GstMediaGraphCreate() {
    if (!GstReady()) return nullptr;
    return new GstMediaGraph();
}

}  // namespace k7q::host
