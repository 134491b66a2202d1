// Debug outlines of elements, layouts and drawables: rectangles drawn as lines at once
// through the graphics library, in screen positions or under a model matrix.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/ui/geometry/ui_rect.h"

namespace zu {

// The primitive types the outlines submit (the graphics library's line lists and strips).
inline constexpr int32_t kZuUIPrimLineList = 5, kZuUIPrimLineStrip = 6;

// Draws a set of points as one primitive with a flat frame material: either in screen mode
// (scale: the caller's 12-bit scale, mapped to eighths of a pixel) or in model mode.
class ZuUIOutlineDrawer {
public:
    explicit ZuUIOutlineDrawer(int32_t scale) : model_(nullptr), scale_(scale << 3) {}
    explicit ZuUIOutlineDrawer(const CZuMat* model) : model_(model), scale_(0) {}
    void Draw(int32_t primType, const CZuVec2* points, int32_t count, CZuColour colour) const;

private:
    const CZuMat* model_;
    int32_t scale_;
};

// A closed strip of five points around rect.
void ZuUIDrawOutline(const CZuUIRect& rect, CZuColour colour, int32_t scale);
void ZuUIDrawOutline(const CZuUIRect& rect, CZuColour colour, const CZuMat& model);
// Two strokes a quarter of the side long at each corner.
void ZuUIDrawCorners(const CZuUIRect& rect, CZuColour colour, int32_t scale);
void ZuUIDrawCorners(const CZuUIRect& rect, CZuColour colour, const CZuMat& model);

// Where a debug renderer's outlines go: the render context maps them through its
// transform; the screen drawer draws pixel rectangles as they are.
class ZuUIDebugDrawer {
public:
    virtual ~ZuUIDebugDrawer() = default;
    virtual void DrawOutline(const CZuUIRect& rect, CZuColour colour, bool clip) = 0;
    virtual void DrawCorners(const CZuUIRect& rect, CZuColour colour) = 0;
};

class ZuUIScreenDebugDrawer : public ZuUIDebugDrawer {
public:
    explicit ZuUIScreenDebugDrawer(int32_t scale = 4096) : scale_(scale) {}
    void DrawOutline(const CZuUIRect& rect, CZuColour colour, bool) override { ZuUIDrawOutline(rect, colour, scale_); }
    void DrawCorners(const CZuUIRect& rect, CZuColour colour) override { ZuUIDrawCorners(rect, colour, scale_); }

private:
    int32_t scale_;
};

// The colour drawn over a palette colour (white for a colour not in the palette).
CZuColour ZuUIDebugContrast(CZuColour colour);

struct ZuUIDebugRect {
    enum Mode : int32_t { kOutline = 0, kDoubleOutline = 1, kCorners = 2, kCaret = 3 };
    static constexpr int32_t kNoPointer = 0x7fffffff;

    ZuUIDebugDrawer* drawer = nullptr;
    int32_t mode = kOutline;
    CZuColour colour{255, 255, 255, 255};
    int32_t depth = 0;  // nesting level of the element being drawn
    CZuVec2 pointer{kNoPointer, kNoPointer};

    void Draw(const CZuUIRect& rect, bool useContrast, int32_t inset) const;
    void DrawCaret(const CZuUIRect& textRect) const;
    bool HitTest(const CZuUIRect& rect, const CZuMat2D& transform) const;
    // The renderer's colour, faded towards its contrast colour with the nesting depth.
    CZuColour FadedColour() const;
};

}  // namespace zu
