// Animations of an image set: frames of layers, each layer one atlas region placed by a
// 3x3 single-precision matrix computed once when the set is read. Frames keep their own
// tick counters, so every caller that draws an animation advances the same ones.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/ostrel/gamelib/src/gamelib/image_set.h"

namespace qmt::gamelib {

// Row-major, acting on column vectors (u, v, 1).
using Matrix3 = std::array<float, 9>;

// translation, rotation and scale answer one shared array each, overwritten by the next
// call of the same operation; multiply answers B x A as a new matrix.
const Matrix3& translation(float tx, float ty);
const Matrix3& rotation(float radians);
const Matrix3& scale(float sx, float sy);
Matrix3 multiply(const Matrix3& a, const Matrix3& b);
// Degrees to radians with the framework's single-precision factor.
inline float toRadians(float degrees) { return degrees * 0.017453292f; }
// Truncation toward zero that stays defined for values an int cannot hold.
int32_t truncToInt(float value);

class GameImage;

struct AnimationFrameLayer {
    int32_t positionX = 0, positionY = 0;
    int32_t transform = 0;
    int32_t regionIndex = 0;
    uint16_t groupBits = 0;
    float scaleX = 0, scaleY = 0;
    int32_t alpha = 0, rotation = 0, pivotX = 0, pivotY = 0;
    Matrix3 matrix{};
};

// The layer's matrix for a region of w x h: centre, MIDP transform, back to (0, 0),
// scale, turn about the pivot, place.
Matrix3 buildMatrix(const AnimationFrameLayer& layer, int32_t regionWidth, int32_t regionHeight);

struct RegionSize {
    int32_t width = 0, height = 0;
};

class AnimationFrame final : public lang::DObject {
public:
    QMT_CLASS_NAME(AnimationFrame)

    // Reads one frame record; regions give the sizes the layers' bounds are measured with.
    void read(io::DDataInputStream& in, const std::vector<RegionSize>& regions);
    int32_t getLayerCount() const { return int32_t(layers.size()); }
    const AnimationFrameLayer& getLayer(int32_t index) const;

    std::vector<AnimationFrameLayer> layers;
    std::vector<int16_t> rects;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t duration = 0;
    int32_t tickCounter = 0;
};
using AnimationFramePtr = lang::DPtr<AnimationFrame>;

class Animation final : public DAnimation {
public:
    QMT_CLASS_NAME(Animation)

    // Reads one animation record. A stream that ends inside raises DEOFException and leaves
    // the frames read so far (later ones null).
    void read(io::DDataInputStream& in, const std::vector<RegionSize>& regions);

    DAnimationRect getRect(int32_t index) override;
    DAnimationRect getFrameRect(int32_t index, int32_t frame) override;
    DAnimationRect getFirstRect() override { return getRect(0); }
    void unsupported() override;
    int32_t getFrameCount() override { return int32_t(frames.size()); }
    // Null for a frame that the stream ended before.
    const AnimationFramePtr& getFrame(int32_t index) const;

    std::vector<AnimationFramePtr> frames;
    int32_t boundsX = 0, boundsY = 0, boundsWidth = 0, boundsHeight = 0;
};
using AnimationPtr = lang::DPtr<Animation>;

}  // namespace qmt::gamelib
