/*
 * Draws a skin picture of one of three kinds, chosen by the constructor, at a point or tiled over
 * a rectangle. All drawing ends in draw, which shows the current frame and answers the next one
 * without storing it. The point form of paint and the tiling fill store that answer, so an
 * animation advances by one frame per call. Colour rectangles take their size from areaWidth and
 * areaHeight, which fill sets for the length of its own draw.
 */
#include "sdk/guilib/gui_animation.h"

#include <climits>

#include "sdk/guilib/gui_engine.h"

namespace qmt::guilib {

using microedition::lcdui::DGraphicsPtr;

namespace {
// Every layer of a frame is drawn, whatever its group bits.
constexpr int32_t kAllLayers = -1;
constexpr int32_t kLeftTop = 4 | 16;

struct AnimationBox {
    int32_t left = 0, top = 0, width = 0, height = 0;
};
// An animation without any drawable frame keeps its initial extremes: an empty box at 0.
AnimationBox boxOf(const gamelib::DAnimation& a) {
    if (a.minX > a.maxRight || a.minY > a.maxBottom) return {};
    // The right and bottom extremes are exclusive: minX -3 and maxRight 17 give a width of 20.
    return {a.minX, a.minY, int32_t(int64_t(a.maxRight) - a.minX), int32_t(int64_t(a.maxBottom) - a.minY)};
}
}  // namespace

GUIAnimation::GUIAnimation(const gamelib::DImageManagerPtr& set, int32_t index, bool loops)
    : kind(kImageSet), imageSet(set), animationIndex(index), loop(loops) {
    // Rejecting null here lets the other methods dereference imageSet for this kind without a
    // test.
    if (!set) lang::throwNullPointerException("DImageManager", "guilib/GUIAnimation", 87);
}

GUIAnimation::GUIAnimation(const microedition::lcdui::DImagePtr& picture) : kind(kImage), image(picture) {}

GUIAnimation::GUIAnimation(int32_t fill, int32_t border) : kind(kColour), fillColour(fill), borderColour(border) {}

gamelib::DAnimationPtr GUIAnimation::getAnimation() const {
    return kind == kImageSet ? imageSet->getAnimation(animationIndex) : gamelib::DAnimationPtr();
}

GUIRect GUIAnimation::getMarkerRect() const {
    if (kind != kImageSet) return {};
    const gamelib::DAnimationRect r = getAnimation()->getFirstRect();
    return {r.x, r.y, r.width, r.height};
}

GUIPoint GUIAnimation::getFrameSize() const {
    if (kind == kImageSet) {
        const AnimationBox box = boxOf(*getAnimation());
        return {box.width, box.height};
    }
    if (kind == kImage && image) return {image->getWidth(), image->getHeight()};
    return {};
}

GUIPoint GUIAnimation::getSize() const {
    if (kind == kImageSet) {
        const gamelib::DAnimationPtr a = getAnimation();
        return {a->width, a->height};
    }
    return getFrameSize();
}

GUIPoint GUIAnimation::offsetOf() const {
    // Just image sets have an offset, so asking for the offset form with another kind throws.
    if (kind != kImageSet) lang::throwNullPointerException("DImageManager");
    const gamelib::DAnimationPtr a = getAnimation();
    return {a->offsetX, a->offsetY};
}

int32_t GUIAnimation::draw(const DGraphicsPtr& g, int32_t x, int32_t y, bool offset, int32_t p1, int32_t p2) {
    if (!g) lang::throwNullPointerException("DGraphics");
    if (offset) {
        const GUIPoint o = offsetOf();
        x += o.x, y += o.y;
    }
    switch (kind) {
        case kImageSet: {
            const gamelib::DAnimationPtr a = getAnimation();
            const AnimationBox box = boxOf(*a);
            // Subtracting the box's corner puts the visible pixels at (x, y): with a left extreme
            // of -5 and x 10, the animation's origin goes to 15.
            const int32_t next = imageSet->drawAnimation(g, a, x - box.left, y - box.top, frame, kAllLayers, p1, p2);
            finished = !loop && next == 0;
            return next;
        }
        case kColour: {
            if (areaWidth <= 0 || areaHeight <= 0) return 0;
            const uint32_t saved = g->getARGBColor();
            // -1 marks a colour as absent, so that value cannot be used as a colour itself.
            if (fillColour != -1) {
                g->setARGBColor(uint32_t(fillColour));
                g->fillRect(x, y, areaWidth, areaHeight);
            }
            if (borderColour != -1) {
                // One pixel inside the area on the right and bottom, as the skins were drawn for.
                g->setARGBColor(uint32_t(borderColour));
                g->drawRect(x, y, areaWidth - 1, areaHeight - 1);
            }
            g->setARGBColor(saved);
            return 0;
        }
        case kImage:
            if (image) g->drawImage(image, x, y, kLeftTop, 0);
            return 0;
        default:
            return 0;
    }
}

void GUIAnimation::paint(const DGraphicsPtr& g, int32_t x, int32_t y, bool offset, int32_t p1, int32_t p2) {
    const int32_t next = draw(g, x, y, offset, p1, p2);
    if (kind != kImageSet) return;
    // For a one-shot, a next frame of 0 means the end and is not stored. With four frames the
    // index goes 0, 1, 2, 3 and then stays at 3.
    if (!loop && next == 0) {
        finished = true;
    } else {
        finished = false;
        frame = next;
    }
}

void GUIAnimation::fill(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height, bool offset) {
    if (!g) return;
    const GUIRect saved = GUIEngine::getClip(g);
    if (offset) {
        const GUIPoint o = offsetOf();
        x += o.x, y += o.y;
    }
    GUIEngine::clipRect(g, {x, y, width, height});
    if (kind == kColour) {
        // The object's own area is put back after the draw, so filling does not change the size
        // that a later paint uses.
        const int32_t w = areaWidth, h = areaHeight;
        areaWidth = width, areaHeight = height;
        draw(g, x, y, false, 0, 0);
        areaWidth = w, areaHeight = h;
    } else {
        // Since draw does not advance, all tiles show the same frame. A width of 50 with tiles of
        // 20 takes three columns, the last cut to 10 by the clip.
        const GUIPoint tile = getFrameSize();
        int32_t last = 0;
        // An empty tile would never step; 64-bit ends keep huge rectangles from wrapping.
        if (tile.x > 0 && tile.y > 0)
            for (int64_t ty = y; ty < int64_t(y) + height; ty += tile.y)
                for (int64_t tx = x; tx < int64_t(x) + width; tx += tile.x)
                    last = draw(g, int32_t(tx), int32_t(ty), false, 0, 0);
        // Stored once after the loops, so the speed does not depend on the number of tiles. If no
        // tile was drawn, the frame goes back to 0.
        if (kind == kImageSet) frame = last;
    }
    GUIEngine::setClip(g, saved);
}

}  // namespace qmt::guilib
