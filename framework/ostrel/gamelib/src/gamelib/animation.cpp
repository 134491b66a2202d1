/*
 * Decodes animation records into frames and layers, and works out where each layer lands.
 * Animation::read creates the frames and has each one read itself; for every layer the frame
 * builds a matrix, sends the region's corners through it and grows its box, and the animation then
 * merges the boxes of its frames. The matrix helpers write to shared arrays, so a result must be
 * used up before the same helper runs again. The rectangle queries are separate from these boxes
 * and work on the numbers stored with each frame.
 */
#include "framework/ostrel/gamelib/src/gamelib/animation.h"

#include <algorithm>
#include <cmath>

namespace qmt::gamelib {

using lang::throwException;

namespace {

Matrix3 g_translation{1, 0, 0, 0, 1, 0, 0, 0, 1};
Matrix3 g_rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
Matrix3 g_scale{1, 0, 0, 0, 1, 0, 0, 0, 1};

// One way to orient a region about its centre: turn first, then mirror. swapHalves marks the
// quarter turns, after which width and height have changed places.
struct TransformRow {
    float degrees;
    float mirrorX, mirrorY;
    bool swapHalves;
};

// By MIDP sprite transform 0 to 7; 4 and 7 turn first and then flip vertically, which
// gives the same picture as mirroring first.
constexpr TransformRow kTransforms[8] = {
    {0, 1, 1, false},    {180, -1, 1, false}, {0, -1, 1, false}, {180, 1, 1, false},
    {270, 1, -1, true},  {90, 1, 1, true},    {270, 1, 1, true}, {90, 1, -1, true},
};

}  // namespace

const Matrix3& translation(float tx, float ty) {
    g_translation = {1, 0, tx, 0, 1, ty, 0, 0, 1};
    return g_translation;
}

// With y growing downward on screen, a positive angle turns clockwise: at 90 degrees the point (1,
// 0) goes to (0, 1).
const Matrix3& rotation(float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    g_rotation = {c, -s, 0, s, c, 0, 0, 0, 1};
    return g_rotation;
}

const Matrix3& scale(float sx, float sy) {
    g_scale = {sx, 0, 0, 0, sy, 0, 0, 0, 1};
    return g_scale;
}

// The first argument acts on a point first, so a chain of calls reads in the order of its steps.
// Moving by -5 and then scaling by 2 gives an offset of -10, since the second step also scales the
// move.
Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[size_t(i * 3 + j)] = b[size_t(i * 3)] * a[size_t(j)] + b[size_t(i * 3 + 1)] * a[size_t(3 + j)] + b[size_t(i * 3 + 2)] * a[size_t(6 + j)];
    return r;
}

int32_t truncToInt(float value) {
    // Only NaN differs from itself.
    if (!(value == value)) return 0;
    // This is the largest float below 2^31; the next one up no longer fits an int, so everything
    // from here on answers the maximum.
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

// For a 10 x 20 region with transform 5, the corner (0, 0) moves to (-5, -10), turns to (10, -5)
// and is shifted by the swapped halves (10, 5) to (20, 0). The opposite corner ends at (0, 10), so
// the turned picture fills 20 x 10 from the origin.
Matrix3 buildMatrix(const AnimationFrameLayer& layer, int32_t w, int32_t h) {
    const int32_t hw = w >> 1, hh = h >> 1;
    // A transform outside 0 to 7 is treated as 0 and leaves the region upright.
    const TransformRow& t = kTransforms[layer.transform >= 0 && layer.transform < 8 ? layer.transform : 0];
    Matrix3 m = translation(float(-hw), float(-hh));
    m = multiply(m, rotation(toRadians(t.degrees)));
    m = multiply(m, scale(t.mirrorX, t.mirrorY));
    m = t.swapHalves ? multiply(m, translation(float(hh), float(hw))) : multiply(m, translation(float(hw), float(hh)));
    m = multiply(m, scale(layer.scaleX, layer.scaleY));
    // The pivot is taken after scaling, so it is measured in scaled pixels. Moving it to the
    // origin and back keeps that point fixed during the turn.
    m = multiply(m, translation(float(-layer.pivotX), float(-layer.pivotY)));
    m = multiply(m, rotation(toRadians(float(layer.rotation))));
    m = multiply(m, translation(float(layer.pivotX), float(layer.pivotY)));
    return multiply(m, translation(float(layer.positionX), float(layer.positionY)));
}

void AnimationFrame::read(io::DDataInputStream& in, const std::vector<RegionSize>& regions) {
    duration = in.readInt();
    tickCounter = 0;
    const int32_t count = in.readShort();
    // A negative count is a damaged file, not a short one.
    if (count < 0) throwException(lang::DIOException);
    layers.assign(size_t(count), AnimationFrameLayer{});
    // An inverted box: the first corner measured replaces all four values.
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (AnimationFrameLayer& l : layers) {
        // The reads follow the order of the fields in the record, so they cannot be rearranged.
        l.positionX = in.readShort();
        l.positionY = in.readShort();
        l.regionIndex = in.readShort();
        l.groupBits = uint16_t(in.readUnsignedByte());
        l.transform = in.readShort();
        // Scales are stored in hundredths: 150 becomes 1.5.
        l.scaleX = float(in.readShort()) / 100.0f;
        l.scaleY = float(in.readShort()) / 100.0f;
        l.alpha = in.readShort();
        l.rotation = in.readShort();
        l.pivotX = in.readShort();
        l.pivotY = in.readShort();
        // Only the low 15 bits select the region. A stored 0x8003 arrives as a negative number and
        // still gives region 3.
        const size_t region = size_t(l.regionIndex & 0x7FFF);
        if (region >= regions.size()) throwException(lang::DIndexOutOfBoundsException);
        const int32_t w = regions[region].width, h = regions[region].height;
        l.matrix = buildMatrix(l, w, h);
        // The far corners lie at w and h, not at the last pixel, so right and bottom are
        // exclusive.
        const float corners[4][2] = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
        for (const auto& c : corners) {
            const Matrix3& m = l.matrix;
            const int32_t px = truncToInt(m[0] * c[0] + m[1] * c[1] + m[2]);
            const int32_t py = truncToInt(m[3] * c[0] + m[4] * c[1] + m[5]);
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, py);
            bottom = std::max(bottom, py);
        }
    }
    // Without layers the start values are still in place and must not be turned into a size.
    if (!layers.empty()) {
        x = left;
        y = top;
        // Both ends can sit at the limits of int, so the difference is taken in 64 bits to avoid
        // signed overflow.
        width = int32_t(int64_t(right) - left);
        height = int32_t(int64_t(bottom) - top);
    }
    // The count is taken as a signed byte, so values from 128 up turn negative and read no
    // rectangles.
    const int8_t rectCount = int8_t(in.readUnsignedByte());
    if (rectCount > 0) {
        rects.assign(size_t(rectCount) * 5, 0);
        for (int16_t& v : rects) v = in.readShort();
    }
}

const AnimationFrameLayer& AnimationFrame::getLayer(int32_t index) const {
    if (index < 0 || index >= getLayerCount()) throwException(lang::DIndexOutOfBoundsException);
    return layers[size_t(index)];
}

void Animation::read(io::DDataInputStream& in, const std::vector<RegionSize>& regions) {
    width = INT32_MIN;
    height = INT32_MIN;
    minX = INT32_MAX;
    minY = INT32_MAX;
    maxRight = 0;
    maxBottom = 0;
    // All slots exist as null first. Each frame is put in its slot before it is read, so a frame
    // cut short by an exception stays there partly filled.
    frames.assign(size_t(in.readUnsignedShort()), nullptr);
    for (AnimationFramePtr& slot : frames) {
        slot = new AnimationFrame;
        AnimationFrame& f = *slot;
        f.read(in, regions);
        // A frame without layers has nothing to measure and leaves the bounds alone.
        if (f.layers.empty()) continue;
        const int64_t right = int64_t(f.x) + f.width, bottom = int64_t(f.y) + f.height;
        minX = std::min(minX, f.x);
        minY = std::min(minY, f.y);
        maxRight = int32_t(std::max<int64_t>(maxRight, right));
        maxBottom = int32_t(std::max<int64_t>(maxBottom, bottom));
        // The running minimum, not the final one.
        width = int32_t(std::clamp<int64_t>(std::max<int64_t>(width, right - minX), INT32_MIN, INT32_MAX));
        // The order of frames matters: spans of 10 to 20 and then 0 to 5 give a height of 10,
        // while the reverse order gives 20.
        height = int32_t(std::clamp<int64_t>(std::max<int64_t>(height, bottom - minY), INT32_MIN, INT32_MAX));
    }
    boundsX = minX;
    boundsY = minY;
    boundsWidth = width;
    boundsHeight = height;
}

// Each rectangle takes five numbers, of which the last four are answered: index 1 needs ten stored
// numbers and uses positions 6 to 9. A frame without rectangles answers an empty one for any
// index.
DAnimationRect Animation::getFrameRect(int32_t index, int32_t frame) {
    const AnimationFramePtr& f = getFrame(frame);
    const std::vector<int16_t>& r = f->rects;
    if (r.empty()) return {};
    const int64_t last = int64_t(index) * 5 + 4;
    if (index < 0 || last >= int64_t(r.size())) throwException(lang::DArrayIndexOutOfBoundsException);
    const size_t i = size_t(index) * 5;
    return {r[i + 1], r[i + 2], r[i + 3], r[i + 4]};
}

// Answers from the first frame that does not reject the index. If frame 0 holds one rectangle and
// frame 1 three, index 2 comes from frame 1. A frame without rectangles ends the search with an
// empty one.
DAnimationRect Animation::getRect(int32_t index) {
    for (int32_t f = 0; f < getFrameCount(); ++f) {
        try {
            return getFrameRect(index, f);
        } catch (const lang::DExceptionBase& e) {
            if (!e.is(lang::DIndexOutOfBoundsException)) throw;
        }
    }
    throwException(lang::DIndexOutOfBoundsException);
}

void Animation::unsupported() { throwException(lang::DUnsupportedOperationException); }

const AnimationFramePtr& Animation::getFrame(int32_t index) const {
    if (index < 0 || index >= int32_t(frames.size())) throwException(lang::DIndexOutOfBoundsException);
    return frames[size_t(index)];
}

}  // namespace qmt::gamelib
