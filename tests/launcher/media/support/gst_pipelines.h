// GStreamer in the media tests: whether elements exist, and running a pipeline that makes a
// fixture (an encoded file) to its end.
#pragma once

#include <gst/gst.h>

#include <initializer_list>
#include <string>

namespace k7q::test {

inline bool HasElements(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        GstElementFactory* f = gst_element_factory_find(n);
        if (!f) return false;
        gst_object_unref(f);
    }
    return true;
}

// Runs a gst-launch style pipeline to its end, at most 20 s.
inline bool RunPipeline(const std::string& description) {
    GError* error = nullptr;
    GstElement* p = gst_parse_launch(description.c_str(), &error);
    if (error) g_error_free(error);
    if (!p) return false;
    gst_element_set_state(p, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(p);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m) gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
    return ok;
}

}  // namespace k7q::test
