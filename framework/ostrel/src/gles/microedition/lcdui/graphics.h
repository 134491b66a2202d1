// DGraphics: the MIDP-style drawing interface that canvases, images and the game library
// draw through. DGraphicsGLES implements it over the batch renderer: every primitive becomes
// 32-byte vertices. Images and regions are clipped on the processor and never flush, so
// consecutive images of one texture stay in one batch; fills, lines and arcs flush first and
// clip with the scissor. Coordinates are target pixels, y downwards; colours 0xAARRGGBB;
// anchors the MIDP bits. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "framework/ostrel/src/gles/microedition/lcdui/font.h"

namespace qmt::microedition::lcdui {

// Bit values, so one horizontal and one vertical choice are joined with |: top left is 16 | 4 =
// 20, centred both ways is 1 | 2 = 3.
enum DAnchor : int32_t {
    kAnchorHCenter = 1,
    kAnchorVCenter = 2,
    kAnchorLeft = 4,
    kAnchorRight = 8,
    kAnchorTop = 16,
    kAnchorBottom = 32,
    kAnchorBaseline = 64,
};

// Quad flags of drawTexturedQuad: mirror across, mirror down, transpose first.
enum DQuadFlag : int32_t {
    // Flags combine with |, and the transpose comes before the mirrors however the expression is
    // written: 4 | 1 = 5 transposes, then mirrors across. The two steps do not commute, so
    // swapping them would give a different picture.
    kQuadMirrorX = 1,
    kQuadMirrorY = 2,
    kQuadTranspose = 4,
};

// Most operations are pure, but arc outlines, image tint, blend mode and flushing have default
// bodies that do nothing or report a fixed value. An implementation that leaves one of those out
// still compiles and silently ignores the calls, so check them by hand when adding another.
class DGraphics : public lang::DObject {
public:
    QMT_CLASS_NAME(DGraphics)

    virtual void reserved0() = 0;
    virtual void reserved1() = 0;
    virtual void drawImage(const DImagePtr& image, int32_t x, int32_t y, int32_t anchor, int32_t mode) = 0;
    virtual void drawImageDefault(const DImagePtr& image, int32_t x, int32_t y, int32_t anchor, int32_t mode) = 0;
    // alpha stands before anchor here, while the two calls above go straight from y to anchor. All
    // of these are int32_t, so a mixed-up order still compiles.
    virtual void drawImageAlpha(const DImagePtr& image, int32_t x, int32_t y, int32_t alpha, int32_t anchor,
                                int32_t mode, const lang::DObjectPtr& reference) = 0;
    virtual void reserved2() = 0;
    virtual void reserved3() = 0;
    virtual void reserved4() = 0;
    virtual void drawString(const lang::DStringPtr& text, int32_t x, int32_t y, int32_t anchor) = 0;
    virtual void drawRegion(const DImagePtr& image, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                            int32_t transform, int32_t x, int32_t y, int32_t anchor) = 0;
    virtual void fillRect(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) = 0;
    virtual void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t arc) = 0;
    virtual void drawArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void drawRect(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual void drawRoundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t arcW, int32_t arcH) = 0;
    virtual void fillRoundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t arcW, int32_t arcH) = 0;
    virtual void reserved5() = 0;
    virtual void drawRGB(const lang::DintArrayPtr& data, int32_t offset, int32_t scan, int32_t x, int32_t y,
                         int32_t w, int32_t h, bool processAlpha) = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual int32_t getClipX() = 0;
    virtual int32_t getClipY() = 0;
    virtual int32_t getClipWidth() = 0;
    virtual int32_t getClipHeight() = 0;
    virtual void setClip(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual void clipRect(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual DFontPtr getFont() = 0;
    virtual void setFont(const DFontPtr& font) = 0;
    virtual int32_t getColor() = 0;
    virtual void setColorRGB(int32_t r, int32_t g, int32_t b) = 0;
    virtual void setColor(int32_t rgb) = 0;
    virtual uint32_t getARGBColor() = 0;
    virtual void setColorRGBA(int32_t r, int32_t g, int32_t b, int32_t a) = 0;
    virtual void setARGBColor(uint32_t argb) = 0;
    virtual void setImageTint(bool) {}
    // Matches the empty setter: without an override, a tint that was switched on still reads back
    // as off. The blend mode pair below behaves alike, reading back 1 whatever was set.
    virtual bool isImageTint() { return false; }
    virtual void setBlendMode(int32_t) {}
    virtual int32_t getBlendMode() { return 1; }
    virtual void translate(int32_t dx, int32_t dy) = 0;
    virtual int32_t getTranslateX() = 0;
    virtual int32_t getTranslateY() = 0;
    virtual void reset() = 0;
    virtual void flush() {}
    virtual lang::DObjectPtr reserved8(int32_t) = 0;
    virtual lang::DObjectPtr reserved9(const lang::DObjectPtr&) = 0;
    virtual lang::DObjectPtr reserved10() = 0;
};

class DGraphicsGLES;
using DGraphicsGLESPtr = lang::DPtr<DGraphicsGLES>;

// Holds its own colour, font, translation, clip and tint, so two contexts on one target do not see
// each other's settings of these. The blend mode has no field here and should not be assumed to be
// private to a context.
class DGraphicsGLES final : public DGraphics {
public:
    // DNullPointerException for no target, or before the renderer exists.
    DGraphicsGLES(const DRenderTargetGLPtr& target, const lang::DObjectPtr& owner);
    ~DGraphicsGLES() override;
    QMT_CLASS_NAME(DGraphicsGLES)

    void reserved0() override;
    void reserved1() override;
    void drawImage(const DImagePtr& image, int32_t x, int32_t y, int32_t anchor, int32_t mode) override;
    void drawImageDefault(const DImagePtr& image, int32_t x, int32_t y, int32_t anchor, int32_t mode) override;
    void drawImageAlpha(const DImagePtr& image, int32_t x, int32_t y, int32_t alpha, int32_t anchor, int32_t mode,
                        const lang::DObjectPtr& reference) override;
    void reserved2() override;
    void reserved3() override;
    void reserved4() override;
    // Measures and anchors; a non-empty text then raises DUnsupportedOperationException:
    // this context draws no characters.
    void drawString(const lang::DStringPtr& text, int32_t x, int32_t y, int32_t anchor) override;
    void drawRegion(const DImagePtr& image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t transform,
                    int32_t x, int32_t y, int32_t anchor) override;
    void fillRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override;
    void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t arc) override;
    void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t arc) override;
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void drawRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void drawRoundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t arcW, int32_t arcH) override;
    void fillRoundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t arcW, int32_t arcH) override;
    void reserved5() override;
    void drawRGB(const lang::DintArrayPtr& data, int32_t offset, int32_t scan, int32_t x, int32_t y, int32_t w,
                 int32_t h, bool processAlpha) override;
    void reserved6() override;
    void reserved7() override;
    // The clip getters hand out the stored fields with no translation applied; whatever
    // coordinates setClip and clipRect store are the ones callers read back.
    int32_t getClipX() override { return clipX; }
    int32_t getClipY() override { return clipY; }
    int32_t getClipWidth() override { return clipWidth; }
    int32_t getClipHeight() override { return clipHeight; }
    void setClip(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void clipRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
    DFontPtr getFont() override { return font; }
    void setFont(const DFontPtr& f) override { font = f; }
    // Drops the alpha: after setARGBColor(0x80FF0000) this gives 0x00FF0000, and passing that to
    // setColor makes the colour opaque. To save and restore a colour with its alpha, use
    // getARGBColor and setARGBColor.
    int32_t getColor() override { return int32_t(color & 0xFFFFFFu); }
    void setColorRGB(int32_t r, int32_t g, int32_t b) override;
    // Forces alpha to 255 whatever the top byte of rgb holds: 0x00FF8000 is stored as 0xFFFF8000.
    void setColor(int32_t rgb) override { color = uint32_t(rgb) | 0xFF000000u; }
    uint32_t getARGBColor() override { return color; }
    void setColorRGBA(int32_t r, int32_t g, int32_t b, int32_t a) override;
    void setARGBColor(uint32_t argb) override { color = argb; }
    void setImageTint(bool on) override { imageTint = on; }
    bool isImageTint() override { return imageTint; }
    void setBlendMode(int32_t mode) override;
    int32_t getBlendMode() override;
    void translate(int32_t dx, int32_t dy) override;
    int32_t getTranslateX() override { return translateX; }
    int32_t getTranslateY() override { return translateY; }
    void reset() override;
    void flush() override;
    lang::DObjectPtr reserved8(int32_t) override { return nullptr; }
    lang::DObjectPtr reserved9(const lang::DObjectPtr&) override { return nullptr; }
    lang::DObjectPtr reserved10() override { return nullptr; }

    // The one routine through which images reach the renderer: the source rectangle
    // (sx, sy, sw, sh) of texture, its quad mapped by (a, b, tx; c, d, ty), the quad flags.
    struct Rect {
        int32_t x, y, w, h;
    };
    // The six floats run in the order a, b, tx, c, d, ty, so the translation sits at matrix[2] and
    // matrix[5]: an unscaled move by (10, 20) is {1, 0, 10, 0, 1, 20}. The colour is in vertex
    // byte order, as vertexColour() and imageColour() return it, not 0xAARRGGBB.
    void drawTexturedQuad(const DTextureGLPtr& texture, Rect source, const float matrix[6], int32_t flags,
                          uint32_t vertexColour);

    // Returns a counted reference, so the target stays alive while the caller keeps it, even after
    // this context is gone.
    DRenderTargetGLPtr getTarget() const { return target; }

private:
    // The current colour in vertex byte order (red in the lowest byte).
    uint32_t vertexColour() const;
    // All ones is opaque white in either byte order, so the untinted case needs no reordering of
    // channels.
    uint32_t imageColour() const { return imageTint ? vertexColour() : 0xFFFFFFFFu; }
    // Flush, scissor to the clip, submit untextured vertices, scissor off.
    void submitShape(const DVertex* vertices, int32_t count, int32_t primitive);
    void arc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t arc, bool filled);
    // Tests for zero or less, so a negative size also counts as empty. Intersecting the disjoint
    // spans 0..10 and 20..30 gives 10 - 20 = -10, which needs no clamping before this test.
    bool clipEmpty() const { return clipWidth <= 0 || clipHeight <= 0; }

    DFontPtr font;
    uint32_t color = 0xFF000000u;
    int32_t translateX = 0, translateY = 0;
    DRenderPtr render;
    // With these zeros clipEmpty() is true until real sizes are stored.
    int32_t clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    DRenderTargetGLPtr target;
    // A counted reference that lets the context outlive the image it came from, whose texture is
    // passed here. Members are destroyed in reverse order of declaration, so this one goes before
    // target, and target before render.
    lang::DObjectPtr owner;
    bool imageTint = false;
};

// Smallest power of two not below n; 0 gives 0.
inline int32_t nextPowerOfTwo(int32_t n) { return pow2(n); }

}  // namespace qmt::microedition::lcdui
