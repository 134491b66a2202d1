// A debug drawer for the debug renderer tests: it records what the renderer asks it for.
#pragma once

#include <utility>
#include <vector>

#include "engine/ui/geometry/debug_outline.h"

namespace zu::test {

struct RecordingDrawer : ZuUIDebugDrawer {
    std::vector<std::pair<CZuUIRect, CZuColour>> outlines, corners;
    void DrawOutline(const CZuUIRect& r, CZuColour c, bool) override { outlines.push_back({r, c}); }
    void DrawCorners(const CZuUIRect& r, CZuColour c) override { corners.push_back({r, c}); }
};

}  // namespace zu::test
