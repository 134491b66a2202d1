// What the GStreamer graphs share: starting GStreamer once, the sinks of their sound, and the
// state names.
#pragma once

#include <gst/gst.h>

#include "launcher/host/media/media_graph.h"

namespace k7q::host {

// The flags of playbin that our graphs set.
constexpr int kPlayFlagVideo = 0x1;
constexpr int kPlayFlagAudio = 0x2;
constexpr int kPlayFlagSoftVolume = 0x10;

bool GstReady();
// A sink for playbin that hands converted frames to out.write; *appsink gets its appsink.
GstElement* GstMixerSinkBin(const MediaSoundOut& out, GstElement** appsink);
// The ALSA sink when a playback device opens, else a fakesink paced by the clock.
GstElement* GstHostSink();
// Hands each sample of the appsink to out.write (an appsink's new-sample callback; user is the
// MediaSoundOut, which must outlive the appsink's streaming).
GstFlowReturn GstMixerNewSample(GstElement* appsink, const MediaSoundOut& out);
// The pictures of a playbin drawn into a native X window of the display (an Xlib display),
// fitted into width x height with their aspect kept; *size gets the filter that
// GstSetPictureSize changes.
GstElement* GstWindowSinkBin(void* display, uintptr_t window, int32_t width, int32_t height,
                             GstElement** size);
void GstSetPictureSize(GstElement* size, int32_t width, int32_t height);
// Sets the pipeline to paused and waits for it at most timeoutMs.
GstStateChangeReturn GstPreroll(GstElement* pipeline, int32_t timeoutMs);
// A flushing, accurate seek to ms.
void GstSeekMs(GstElement* pipeline, int64_t ms);
// Stops the pipeline, takes its bus handler off and drops both (either may be null).
void GstPipelineDestroy(GstElement* pipeline, GstBus* bus);
// Errors that mean no element knows the file.
bool GstErrorIsUnsupported(const GError* e);

}  // namespace k7q::host
