// The reference for the launcher's start: the least a program does to show the menu's first
// frame with its music. It opens an X11 window with EGL (not with --headless), decodes the
// menu's background JPEG with libjpeg-turbo and uploads it, plays the menu's MP3 through
// GStreamer with mpg123's decoder ranked first, as the launcher ranks it, into the sink the
// launcher uses (its playbin's audio through audioconvert,
// audioresample and an appsink at the mixer's rate, whose samples go to ALSA's default device
// when it opens), waits until the music has its first samples, presents one frame and exits.
//   minimal_start [--headless] picture.jpg music.mp3 width height
#include <alsa/asoundlib.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/reference/plain_gl.h"

namespace {

constexpr int kRate = 44100, kChannels = 2;
snd_pcm_t* g_pcm = nullptr;

GstFlowReturn NewSample(GstAppSink* sink, gpointer) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (g_pcm && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        snd_pcm_writei(g_pcm, map.data, map.size / (2 * kChannels));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// mpg123's MP3 decoder one rank above libav's, as the launcher has it: at equal ranks playbin
// takes libav's, whose plugin loads all of FFmpeg.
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

int main(int argc, char** argv) {
    const bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    if (argc != (headless ? 6 : 5)) {
        std::fprintf(stderr, "usage: %s [--headless] picture.jpg music.mp3 width height\n", argv[0]);
        return 2;
    }
    char** a = argv + (headless ? 2 : 1);
    gst_init(nullptr, nullptr);
    PreferMpg123();
    plain::Window window;
    if (!headless && !window.Open(std::atoi(a[2]), std::atoi(a[3]))) return 1;
    plain::Picture picture;
    if (!plain::DecodeJpeg(a[0], &picture)) return 1;
    if (!headless) window.Upload(picture);

    if (snd_pcm_open(&g_pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0 &&
        snd_pcm_set_params(g_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels, kRate, 1, 100000) < 0) {
        snd_pcm_close(g_pcm);
        g_pcm = nullptr;
    }
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    const std::string sinkText = "audioconvert ! audioresample ! capsfilter caps=audio/x-raw,format=S16LE,"
                                 "layout=interleaved,rate=" + std::to_string(kRate) + ",channels=" +
                                 std::to_string(kChannels) + " ! appsink name=mix sync=true";
    GstElement* sink = gst_parse_bin_from_description(sinkText.c_str(), TRUE, nullptr);
    gchar* uri = gst_filename_to_uri(a[1], nullptr);
    if (!playbin || !sink || !uri) return 1;
    GstElement* appsink = gst_bin_get_by_name(GST_BIN(sink), "mix");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = NewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, nullptr, nullptr);
    // Audio and soft volume only, as the launcher plays music.
    g_object_set(playbin, "uri", uri, "flags", 0x2 | 0x10, "audio-sink", sink, nullptr);
    g_free(uri);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    // Prerolled: the first samples have reached the sink.
    if (gst_element_get_state(playbin, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_FAILURE) return 1;

    if (!headless && !window.Present()) return 1;
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(appsink);
    gst_object_unref(playbin);
    if (g_pcm) snd_pcm_close(g_pcm);
    window.Close();
    return 0;
}
