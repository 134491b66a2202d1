#include "launcher/host/media/gst_common.h"

#include <gst/app/gstappsink.h>
#include <gst/video/videooverlay.h>

#include <string>

// After GStreamer: Xlib's macros would clash with its names.
#include <X11/Xlib.h>

namespace k7q::host {

namespace {

// The MP3 decoders of mpg123 and of libav rank alike, so playbin takes the first by name,
// libav's, whose plugin loads all of FFmpeg and its codecs' libraries (a third of a start's
// processor time); one rank more for mpg123 makes it the one chosen, decoding the same frames.
void PreferMpg123() {
    GstElementFactory* mpg123 = gst_element_factory_find("mpg123audiodec");
    if (!mpg123) return;
    guint rank = gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(mpg123));
    for (const char* name : {"avdec_mp3", "avdec_mp3float"}) {
        if (GstElementFactory* other = gst_element_factory_find(name)) {
            const guint otherRank = gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(other));
            if (otherRank >= rank) rank = otherRank + 1;
            gst_object_unref(other);
        }
    }
    gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(mpg123), rank);
    gst_object_unref(mpg123);
}

}  // namespace

bool GstReady() {
    static const bool ready = [] {
        GError* error = nullptr;
        bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
        if (ok) PreferMpg123();
        return ok;
    }();
    return ready;
}

GstElement* GstMixerSinkBin(const MediaSoundOut& out, GstElement** appsink) {
    std::string description =
        "audioconvert ! audioresample ! capsfilter caps=audio/x-raw,format=S16LE,layout=interleaved,rate=" +
        std::to_string(out.rate) + ",channels=" + std::to_string(out.channels);
    // Sound handed over ahead of its time is decoded a second ahead of that: a file's end
    // then reaches the bus long before it is heard, time enough to go on behind it.
    if (out.aheadMs > 0) description += " ! queue max-size-time=1000000000 max-size-buffers=0 max-size-bytes=0";
    description += " ! appsink name=mix sync=true";
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (error) g_error_free(error);
    if (!bin) return nullptr;
    *appsink = gst_bin_get_by_name(GST_BIN(bin), "mix");
    if (*appsink && out.aheadMs > 0)
        g_object_set(*appsink, "ts-offset", -static_cast<gint64>(out.aheadMs) * static_cast<gint64>(GST_MSECOND), nullptr);
    return bin;
}

GstElement* GstHostSink() {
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

GstFlowReturn GstMixerNewSample(GstElement* appsink, const MediaSoundOut& out) {
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(appsink));
    if (!sample) return GST_FLOW_OK;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const int32_t frameBytes = 2 * out.channels;
        out.write(out.data, reinterpret_cast<const int16_t*>(map.data), static_cast<int32_t>(map.size / frameBytes));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstElement* GstWindowSinkBin(void* display, uintptr_t window, int32_t width, int32_t height,
                             GstElement** size) {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(
        "videoconvert ! videoscale add-borders=true ! capsfilter name=size ! ximagesink name=x force-aspect-ratio=true",
        TRUE, &error);
    if (error) g_error_free(error);
    if (!bin) return nullptr;
    GstElement* x = gst_bin_get_by_name(GST_BIN(bin), "x");
    *size = gst_bin_get_by_name(GST_BIN(bin), "size");
    if (!x || !*size) {
        if (x) gst_object_unref(x);
        if (*size) gst_object_unref(*size);
        *size = nullptr;
        gst_object_unref(bin);
        return nullptr;
    }
    if (display) g_object_set(x, "display", DisplayString(static_cast<Display*>(display)), nullptr);
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(x), static_cast<guintptr>(window));
    gst_object_unref(x);
    GstSetPictureSize(*size, width, height);
    return bin;
}

void GstSetPictureSize(GstElement* size, int32_t width, int32_t height) {
    if (!size) return;
    // The fraction's type through its function: GST_TYPE_FRACTION reads a variable of the
    // library, which is only loaded at the first media call.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width > 0 ? width : 1, "height",
                                        G_TYPE_INT, height > 0 ? height : 1, "pixel-aspect-ratio",
                                        gst_fraction_get_type(), 1, 1, nullptr);
    g_object_set(size, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

GstStateChangeReturn GstPreroll(GstElement* pipeline, int32_t timeoutMs) {
    GstStateChangeReturn r = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (r == GST_STATE_CHANGE_ASYNC)
        r = gst_element_get_state(pipeline, nullptr, nullptr, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
    return r;
}

void GstSeekMs(GstElement* pipeline, int64_t ms) {
    gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), ms * GST_MSECOND);
}

void GstPipelineDestroy(GstElement* pipeline, GstBus* bus) {
    if (pipeline) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        if (bus) gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(pipeline);
    }
    if (bus) gst_object_unref(bus);
}

bool GstErrorIsUnsupported(const GError* e) {
    if (e->domain == GST_STREAM_ERROR)
        return e->code == GST_STREAM_ERROR_CODEC_NOT_FOUND || e->code == GST_STREAM_ERROR_TYPE_NOT_FOUND ||
               e->code == GST_STREAM_ERROR_WRONG_TYPE || e->code == GST_STREAM_ERROR_FORMAT;
    return e->domain == GST_CORE_ERROR && e->code == GST_CORE_ERROR_MISSING_PLUGIN;
}

}  // namespace k7q::host
