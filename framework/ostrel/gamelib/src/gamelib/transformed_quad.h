// The geometry of a layer drawn with a general matrix: the region's quad placed by the
// matrix, cut to the clip rectangle on the processor, as triangles with region
// coordinates. At most 24 vertices, the size of the fixed buffers.
#pragma once

#include <cstdint>

#include "framework/ostrel/gamelib/src/gamelib/animation.h"

namespace qmt::gamelib {

inline constexpr int kMaxTransformedVertices = 24;

struct QuadVertex {
    float x, y, u, v;
};

struct ClipBox {
    float left, top, right, bottom;
};

// The layer matrix with the drawing position added is m. Answers the number of triangle
// vertices written to out (a multiple of 3), 0 when nothing is visible or the matrix has
// no inverse.
int buildTransformedQuad(const Matrix3& m, float w, float h, const ClipBox& clip,
                         QuadVertex (&out)[kMaxTransformedVertices]);

}  // namespace qmt::gamelib
