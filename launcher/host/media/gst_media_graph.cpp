// The GStreamer graph: playbin over the file's URI with its soft volume, sound only unless
// its pictures get an output. Sound for the mixer leaves through an appsink converted to the
// mixer's format; without the mixer it goes to the ALSA sink, or to a fakesink that keeps the
// clock's pace. A file played more than once loops through segment seeks, without a gap.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "launcher/host/media/gst_common.h"
#include "launcher/host/media/media_graph.h"

namespace k7q::host {
namespace {

// Stopped is READY, not NULL: the stream and its position are let go, but the elements stay open
// for the next start.
GstState ToGst(MediaGraphState s) {
    switch (s) {
    case MediaGraphState::kStopped: return GST_STATE_READY;
    case MediaGraphState::kPaused: return GST_STATE_PAUSED;
    case MediaGraphState::kRunning: return GST_STATE_PLAYING;
    }
    return GST_STATE_READY;
}

// One playbin and the link between its threads and the caller. Messages arrive in BusMessage on
// whichever thread posts them, become events in a queue, and are fetched with TakeEvent after a
// notification. Build comes first: until it has made pipeline_, the playback calls fail, answer 0
// or do nothing.
class GstMediaGraph final : public MediaGraph {
public:
    ~GstMediaGraph() override {
        // BusMessage calls notify_ under lock_, so once this returns no notification is running
        // and none will follow. The pipeline must stop next, as its threads still use this object;
        // the extra references to appsink_ and size_ go last.
        SetNotify(nullptr, 0);
        GstPipelineDestroy(pipeline_, bus_);
        if (appsink_) gst_object_unref(appsink_);
        if (size_) gst_object_unref(size_);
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
        // Copied before the callback is set, since NewSample reads it on a streaming thread.
        out_ = out;
        GstElement* sink = out.write ? GstMixerSinkBin(out, &appsink_) : GstHostSink();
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
        // Replaces playbin's default flags, so pictures stay undecoded until AddVideoOutput adds
        // the video flag. playbin takes over the sink, which is why only the failure path above
        // drops it.
        g_object_set(pipeline_, "uri", uri, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, "audio-sink", sink, nullptr);
        g_free(uri);
        bus_ = gst_element_get_bus(pipeline_);
        // Installed before the first state change, so that errors during preroll are caught too.
        // No main loop is needed to deliver them.
        gst_bus_set_sync_handler(bus_, BusMessage, this, nullptr);
        return true;
    }

    int Render(int32_t timeoutMs) override {
        if (!pipeline_) return kMediaRenderFailed;
        const GstStateChangeReturn r = GstPreroll(pipeline_, timeoutMs);
        // A live source has no preroll and counts as ready. A preroll still under way when the
        // time runs out counts as failed.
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
        // A settled pipeline in another state is a failure too: waiting for kRunning and finding
        // PAUSED gives kFailed.
        if (r == GST_STATE_CHANGE_FAILURE || current != ToGst(state)) return MediaStateChange::kFailed;
        return MediaStateChange::kDone;
    }

    void Seek(int64_t ms) override {
        // This seek has no segment flag, so the file's end after it arrives as an end of stream,
        // even if a loop was under way.
        if (pipeline_ && ms >= 0)
            GstSeekMs(pipeline_, ms);
    }

    // A segment seek: the file's end posts segment-done instead of ending the stream.
    bool LoopFromStart() override {
        if (!pipeline_) return false;
        looping_ = gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME,
                                    static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_SEGMENT),
                                    GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_NONE, -1);
        return looping_;
    }

    // Behind a segment's end, a seek that does not flush: the next pass's running time goes on
    // from the last one's, so its sound follows without a break.
    void Rewind(bool again) override {
        // With again the pass ends in another segment-done, without it in a normal end of stream.
        // Three plays are LoopFromStart, Rewind(true), Rewind(false). Outside a loop, or when the
        // seek is refused, a flushing seek restarts the file, at the price of a gap.
        if (!pipeline_) return;
        if (looping_ && gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME,
                                         again ? GST_SEEK_FLAG_SEGMENT : GST_SEEK_FLAG_NONE, GST_SEEK_TYPE_SET, 0,
                                         GST_SEEK_TYPE_NONE, -1)) {
            looping_ = again;
            return;
        }
        looping_ = false;
        GstSeekMs(pipeline_, 0);
    }

    int64_t PositionMs() override {
        gint64 t = 0;
        // An unknown position reads as 0, the same as the start. Otherwise nanoseconds are cut to
        // whole milliseconds: 1234567890 gives 1234.
        if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &t) || t < 0) return 0;
        return t / GST_MSECOND;
    }

    int64_t DurationMs() override {
        gint64 t = 0;
        if (!pipeline_ || !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &t) || t < 0) return 0;
        return t / GST_MSECOND;
    }

    bool AddVideoOutput(void* display, uintptr_t window, int32_t width, int32_t height) override {
        if (!pipeline_) return false;
        GstElement* video = nullptr;
        if (display && window) {
            video = GstWindowSinkBin(display, window, width, height, &size_);
        } else if ((video = gst_element_factory_make("fakesink", nullptr))) {
            // Without a window the pictures are thrown away, but at the clock's pace rather than
            // as fast as they decode.
            g_object_set(video, "sync", TRUE, nullptr);
        }
        if (!video) return false;
        g_object_set(pipeline_, "flags", kPlayFlagVideo | kPlayFlagAudio | kPlayFlagSoftVolume, "video-sink", video,
                     nullptr);
        return true;
    }

    // Does nothing without a window output, because size_ is then null.
    void SetVideoSize(int32_t width, int32_t height) override { GstSetPictureSize(size_, width, height); }

    void SetGain(double gain) override {
        // Held to 0..1, since playbin would also amplify: 1.7 becomes 1.
        if (pipeline_) g_object_set(pipeline_, "volume", gain < 0 ? 0.0 : gain > 1 ? 1.0 : gain, nullptr);
    }

    void SetNotify(MediaNotifyFn notify, uintptr_t token) override {
        std::lock_guard<std::mutex> guard(lock_);
        notify_ = notify;
        token_ = token;
    }

    // Gives one event per call, oldest first, and leaves *event alone when there is none.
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

    // Runs on the thread that posts the message; keeps only what the devices look at.
    static GstBusSyncReply BusMessage(GstBus*, GstMessage* message, gpointer self) {
        auto* g = static_cast<GstMediaGraph*>(self);
        std::lock_guard<std::mutex> guard(g->lock_);
        // This is an element message, so it ends in the default case: the flag is kept for Render,
        // but no event is queued.
        if (gst_is_missing_plugin_message(message)) g->unsupported_ = true;
        MediaGraphEvent event;
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            // An end that no segment seek follows: the next pass needs a flushing seek.
            g->looping_ = false;
            event = MediaGraphEvent::kComplete;
            break;
        case GST_MESSAGE_SEGMENT_DONE:
            event = MediaGraphEvent::kComplete;
            break;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            if (error && GstErrorIsUnsupported(error)) g->unsupported_ = true;
            if (error) g_error_free(error);
            event = MediaGraphEvent::kErrorAbort;
            break;
        }
        default:
            gst_message_unref(message);
            return GST_BUS_DROP;
        }
        g->events_.push_back(event);
        // The event is queued before the call, so whoever is notified can find it. lock_ is still
        // held and not recursive: the callback must not call TakeEvent or SetNotify itself, only
        // pass the word on to another thread.
        if (g->notify_) g->notify_(g->token_);
        // A handler that answers GST_BUS_DROP owns the message and has to release it, here as in
        // the default case.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    static GstFlowReturn NewSample(GstAppSink* sink, gpointer self) {
        return GstMixerNewSample(GST_ELEMENT(sink), static_cast<GstMediaGraph*>(self)->out_);
    }

    GstElement* pipeline_ = nullptr;
    GstElement* appsink_ = nullptr;
    GstElement* size_ = nullptr;
    GstBus* bus_ = nullptr;
    MediaSoundOut out_{};
    // Guards notify_, token_, events_ and unsupported_, which the posting threads share with the
    // caller.
    std::mutex lock_;
    MediaNotifyFn notify_ = nullptr;
    uintptr_t token_ = 0;
    std::deque<MediaGraphEvent> events_;
    // Once set it stays set, so later failed renders of this graph also report
    // kMediaRenderUnsupported.
    bool unsupported_ = false;
    // A segment seek is under way (set on the UI thread, cleared by an end of stream).
    std::atomic<bool> looping_{false};
};

}  // namespace

// The caller owns the graph, which is still empty until Build; null means that GStreamer could not
// start.
MediaGraph* GstMediaGraphCreate() {
    if (!GstReady()) return nullptr;
    return new GstMediaGraph();
}

}  // namespace k7q::host
