// The draws the graphics library receives, captured through its dispatch table instead of
// being drawn: the material, primitive type, vertex streams and indices of each.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu::test {

// One draw as the graphics library received it.
struct Draw {
    CZuMaterial* material;
    int32_t type;
    std::vector<CZuSVec2> screen;
    std::vector<CZuSVec3> camera;
    std::vector<CZuSVec2> uvs;
    std::vector<CZuColour> colours;
    std::vector<uint16_t> indices;
};
inline std::vector<Draw>& Draws() {
    static std::vector<Draw> d;
    return d;
}
inline std::vector<CZuSVec2> g_screen;
inline std::vector<CZuSVec3> g_camera;
inline void CaptureScreen(const CZuSVec2* v, int32_t n, int32_t) { g_screen.assign(v, v + n); }
inline void CaptureCamera(const void* v, int32_t n) {
    auto* p = static_cast<const CZuSVec3*>(v);
    g_camera.assign(p, p + n);
}
inline void CaptureDraw(int32_t type, const uint16_t* idx, int32_t count) {
    const ZuGxStreamState& s = g_zuGx->streams;
    size_t n = std::max(g_screen.size(), g_camera.size());
    // Streams a draw leaves unset (text has no colours, flat quads no UVs) are captured empty.
    Draw d{g_zuGx->currentMaterial,
           type,
           g_screen,
           g_camera,
           s.uvs[0] ? std::vector<CZuSVec2>(s.uvs[0], s.uvs[0] + n) : std::vector<CZuSVec2>{},
           s.colours ? std::vector<CZuColour>(s.colours, s.colours + n) : std::vector<CZuColour>{},
           idx ? std::vector<uint16_t>(idx, idx + count) : std::vector<uint16_t>{}};
    Draws().push_back(d);
    g_screen.clear();
    g_camera.clear();
}

// Clears the log and points the stream and draw hooks at it.
inline void InstallDrawCapture() {
    Draws().clear();
    g_zuGxDispatch[kZuGxStreamHook0 + 4] = reinterpret_cast<ZuGxHook>(&CaptureScreen);
    g_zuGxDispatch[kZuGxStreamHook0 + 2] = reinterpret_cast<ZuGxHook>(&CaptureCamera);
    g_zuGxDispatch[kZuGxDrawPrimsHook] = reinterpret_cast<ZuGxHook>(&CaptureDraw);
}

}  // namespace zu::test
