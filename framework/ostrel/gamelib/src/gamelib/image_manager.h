// One image set: the regions and animations of "N.bin", the atlas picture N and the name
// table "N.txt", all opened through the SDK's resource locator, and the drawing of regions
// and animations through a graphics context.
#pragma once

#include <vector>

#include "framework/ostrel/gamelib/src/gamelib/animation.h"
#include "framework/ostrel/src/common/util/string_manager.h"

namespace qmt::gamelib {

class ImageManager;
using ImageManagerPtr = lang::DPtr<ImageManager>;

class GameImage final : public lang::DObject {
public:
    QMT_CLASS_NAME(GameImage)

    // Moves the rectangle into the matching turned or mirrored atlas (2, 5, 6).
    void setTransform(int32_t t);
    void draw(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y);

    // Not counted: regions live inside their image set.
    ImageManager* owner = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t transform = 0;
};
using GameImagePtr = lang::DPtr<GameImage>;

class ImageManager final : public DImageManager {
public:
    QMT_CLASS_NAME(ImageManager)
    ~ImageManager() override;

    void load(const lang::DStringPtr& name, const DImageFontPtr& font) override;
    int32_t getAnimationCount() override;
    DAnimationPtr getAnimation(int32_t index) override;
    int32_t getAnimationIndex(const lang::DStringPtr& name) override;
    void drawImage(const microedition::lcdui::DGraphicsPtr& g, int32_t index, int32_t x, int32_t y, int32_t anchor,
                   int32_t transform, int32_t, int32_t) override;
    int32_t drawAnimation(const microedition::lcdui::DGraphicsPtr& g, const DAnimationPtr& animation, int32_t x,
                          int32_t y, int32_t frame, int32_t mask, int32_t, int32_t) override;
    int32_t drawAnimationByIndex(const microedition::lcdui::DGraphicsPtr& g, int32_t index, int32_t x, int32_t y,
                                 int32_t frame, int32_t mask, int32_t, int32_t) override;
    GameImagePtr getImage(int32_t index);
    microedition::lcdui::DImagePtr createImage(int32_t index);

    void drawImageRegion(microedition::lcdui::DGraphics& g, const GameImage& region, int32_t x, int32_t y,
                         int32_t anchor, int32_t transform);
    // m is a layer matrix; (x, y) the drawing position.
    void drawTransformed(microedition::lcdui::DGraphics& g, const microedition::lcdui::DImagePtr& picture,
                         const GameImage& region, int32_t x, int32_t y, const Matrix3& m);
    // The atlas in the orientation of transform 0, 2, 3, 5 or 6, built on first use.
    const microedition::lcdui::DImagePtr& atlasFor(int32_t transform);

    lang::DStringPtr name;
    std::vector<GameImagePtr> images;
    // Absent until the animation count is read; entries stay null past a short file.
    std::vector<AnimationPtr> animations;
    bool animationsRead = false;
    lang::DPtr<util::DStringManager> nameTable;
    microedition::lcdui::DImagePtr atlas;
    microedition::lcdui::DImagePtr rotated270Atlas, rotated90Atlas, rotated180Atlas, mirroredAtlas;
    int32_t atlasWidth = 0, atlasHeight = 0;

private:
    void release();
};

}  // namespace qmt::gamelib
