/*
 * Turns 2-D drawing calls into vertices for DRender: images become textured quads, shapes become
 * untextured coloured primitives. The translation is added to incoming coordinates first, and the
 * clip is stored already translated, so the two can be compared directly. Images are cut to the
 * clip by shrinking the source rectangle before drawTexturedQuad, while shapes are sent whole
 * under a scissor. Drawing paths select this object's target before they add vertices. The blend
 * mode lives in the render's draw material, not here.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::microedition::lcdui {

using lang::throwException;

namespace {

constexpr int32_t kBlendOne = 1, kBlendSrcAlpha = 6, kBlendOneMinusSrcAlpha = 7;
// Vertices per batch of an arc. A filled batch holds the centre and 59 rim points, so it covers 58
// degrees; an outline batch covers 59.
constexpr int32_t kArcBuffer = 60;

// Takes the colour with red in the lowest byte, as vertexColour packs it, and splits it from there
// upwards.
DVertex vertexAt(float x, float y, uint32_t abgr, float u = 0, float v = 0) {
    return DVertex{x,
                   y,
                   0,
                   uint8_t(abgr),
                   uint8_t(abgr >> 8),
                   uint8_t(abgr >> 16),
                   uint8_t(abgr >> 24),
                   u,
                   v,
                   0,
                   0};
}

// Positions (x, y) of a w x h box by the anchor's horizontal and vertical bits.
void anchorBox(int32_t anchor, int32_t w, int32_t h, int32_t& x, int32_t& y) {
    // Right wins over centre and bottom over vertical centre when both bits are set; with neither,
    // the point is the left or top edge. Halves round down: a box 7 wide centred on 10 starts at
    // 7.
    if (anchor & kAnchorRight)
        x -= w;
    else if (anchor & kAnchorHCenter)
        x -= w >> 1;
    if (anchor & kAnchorBottom)
        y -= h;
    else if (anchor & kAnchorVCenter)
        y -= h >> 1;
}

// Edges are summed in 64 bits because x + w can exceed an int32_t. Boxes that merely touch, or
// have a negative size, give width and height 0. {0, 0, 10, 10} with {5, 5, 10, 10} gives {5, 5,
// 5, 5}.
DGraphicsGLES::Rect intersect(DGraphicsGLES::Rect a, DGraphicsGLES::Rect b) {
    const int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
    const int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    const int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    if (x1 <= x0 || y1 <= y0) return {int32_t(x0), int32_t(y0), 0, 0};
    return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

// The corner of r onto which source (0, 0) falls under the transform.
void originCorner(int32_t transform, DGraphicsGLES::Rect r, int32_t& x, int32_t& y) {
    // These two sets of transforms also decide the sign changes in drawRegion, so both places have
    // to agree.
    const bool right = transform == 2 || transform == 3 || transform == 5 || transform == 7;
    const bool bottom = transform == 1 || transform == 3 || transform == 6 || transform == 7;
    x = right ? r.x + r.w : r.x;
    y = bottom ? r.y + r.h : r.y;
}

// The cast is unchecked: a DImage that is not a DImageGLES must not get here.
DImageGLES& glesImage(const DImagePtr& image) {
    if (!image) lang::throwNullPointerException("DImage");
    return static_cast<DImageGLES&>(*image.raw());
}

}  // namespace

DGraphicsGLES::DGraphicsGLES(const DRenderTargetGLPtr& target_, const lang::DObjectPtr& owner_)
    : font(DFont::getDefaultFont()), render(DRender::get()), target(target_), owner(owner_) {
    if (!target) lang::throwNullPointerException("DRenderTargetGL");
    if (!render) lang::throwNullPointerException("DRender");
    clipWidth = target->logicalWidth;
    clipHeight = target->logicalHeight;
}

DGraphicsGLES::~DGraphicsGLES() {
    owner = nullptr;
    target = nullptr;
    render = nullptr;
    font = nullptr;
}

void DGraphicsGLES::reserved0() { throwException(lang::DUnsupportedOperationException); }
void DGraphicsGLES::reserved1() { throwException(lang::DUnsupportedOperationException); }
void DGraphicsGLES::reserved2() { throwException(lang::DUnsupportedOperationException); }
void DGraphicsGLES::reserved3() { throwException(lang::DUnsupportedOperationException); }
void DGraphicsGLES::reserved4() { throwException(lang::DUnsupportedOperationException); }
void DGraphicsGLES::reserved5() { throwException(lang::DUnsupportedOperationException); }
void DGraphicsGLES::reserved6() { throwException(lang::DUnsupportedOperationException); }
void DGraphicsGLES::reserved7() { throwException(lang::DUnsupportedOperationException); }

// Swaps red and blue and keeps alpha and green: 0xFF112233 becomes 0xFF332211.
uint32_t DGraphicsGLES::vertexColour() const {
    return (color & 0xFF00FF00u) | ((color >> 16) & 0xFFu) | ((color & 0xFFu) << 16);
}

void DGraphicsGLES::setColorRGB(int32_t r, int32_t g, int32_t b) {
    color = 0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

// Alpha needs no mask, since the shift by 24 drops its higher bits; 256 becomes 0, as for the
// other channels.
void DGraphicsGLES::setColorRGBA(int32_t r, int32_t g, int32_t b, int32_t a) {
    color = uint32_t(a) << 24 | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

void DGraphicsGLES::translate(int32_t dx, int32_t dy) {
    translateX += dx;
    translateY += dy;
}

// Replaces the clip without intersecting it with the old one. The translation is added now, so a
// later translate does not move the clip.
void DGraphicsGLES::setClip(int32_t x, int32_t y, int32_t w, int32_t h) {
    clipX = x + translateX;
    clipY = y + translateY;
    clipWidth = w;
    clipHeight = h;
}

void DGraphicsGLES::clipRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    const Rect r = intersect({clipX, clipY, clipWidth, clipHeight}, {x + translateX, y + translateY, w, h});
    clipX = r.x;
    clipY = r.y;
    clipWidth = r.w;
    clipHeight = r.h;
}

// Leaves the blend mode as it is, because that belongs to the render's material.
void DGraphicsGLES::reset() {
    font = DFont::getDefaultFont();
    translateX = translateY = 0;
    clipX = clipY = 0;
    clipWidth = target->logicalWidth;
    clipHeight = target->logicalHeight;
    color = 0xFF000000u;
    imageTint = false;
}

void DGraphicsGLES::flush() {
    render->setRenderTarget(target);
    render->flush();
}

// Mode 0 adds, 1 blends by source alpha, 2 expects colours already multiplied by alpha. Other
// values except -1 change nothing; that includes the 255 getBlendMode returns for an unknown pair.
void DGraphicsGLES::setBlendMode(int32_t mode) {
    if (mode == -1) throwException(lang::DIllegalArgumentException);
    const DMaterialPtr m = render->getDrawMaterial();
    switch (mode) {
        case 0: m->setSourceBlend(kBlendOne), m->setDestBlend(kBlendOne); break;
        case 1: m->setSourceBlend(kBlendSrcAlpha), m->setDestBlend(kBlendOneMinusSrcAlpha); break;
        case 2: m->setSourceBlend(kBlendOne), m->setDestBlend(kBlendOneMinusSrcAlpha); break;
        default: break;
    }
}

int32_t DGraphicsGLES::getBlendMode() {
    const DMaterialPtr m = render->getDrawMaterial();
    if (m->srcBlend == kBlendOne && m->dstBlend == kBlendOne) return 0;
    if (m->srcBlend == kBlendSrcAlpha && m->dstBlend == kBlendOneMinusSrcAlpha) return 1;
    if (m->srcBlend == kBlendOne && m->dstBlend == kBlendOneMinusSrcAlpha) return 2;
    return 255;
}

// s is in texture pixels, and m maps the drawn box to the target: x = m[0] * cx + m[1] * cy +
// m[2], with m[3] to m[5] giving y likewise. The caller must have selected the render target and
// done the clipping.
void DGraphicsGLES::drawTexturedQuad(const DTextureGLPtr& texture, Rect s, const float m[6], int32_t flags,
                                     uint32_t colour) {
    if (!texture) lang::throwNullPointerException("DTextureGL");
    if (s.w < 1 || s.h < 1) return;
    // Divides by the size of the texture, not of the image: x 16 and width 32 in a texture 64 wide
    // give u from 0.25 to 0.75.
    const float tw = float(texture->textureWidth), th = float(texture->textureHeight);
    float u0 = float(s.x) / tw, u1 = float(s.x + s.w) / tw;
    float v0 = float(s.y) / th, v1 = float(s.y + s.h) / th;
    if (!texture->topRowFirst) v0 = 1 - v0, v1 = 1 - v1;
    const bool transpose = flags & kQuadTranspose;
    const float W = float(transpose ? s.h : s.w), H = float(transpose ? s.w : s.h);
    // Mirroring is meant along the drawn axes. Under transpose the drawn x runs along v and the
    // drawn y along u, so the other pair is swapped.
    if (flags & kQuadMirrorX) transpose ? std::swap(v0, v1) : std::swap(u0, u1);
    if (flags & kQuadMirrorY) transpose ? std::swap(u0, u1) : std::swap(v0, v1);
    const float cx[4] = {0, 0, W, W}, cy[4] = {0, H, 0, H};
    const float cu[4] = {u0, transpose ? u1 : u0, transpose ? u0 : u1, u1};
    const float cv[4] = {v0, transpose ? v0 : v1, transpose ? v1 : v0, v1};
    DVertex corner[4];
    for (int i = 0; i < 4; ++i)
        corner[i] = vertexAt(m[0] * cx[i] + m[1] * cy[i] + m[2], m[3] * cx[i] + m[4] * cy[i] + m[5], colour, cu[i],
                             cv[i]);
    // The corners are top left, bottom left, top right, bottom right before m is applied. Both
    // triangles share the middle two and wind the same way.
    const DVertex quad[6] = {corner[0], corner[1], corner[2], corner[2], corner[1], corner[3]};
    render->addVertices(texture, quad, 6, kPrimTriangles);
}

void DGraphicsGLES::drawImage(const DImagePtr& image, int32_t x, int32_t y, int32_t anchor, int32_t mode) {
    if (mode != 0) throwException(lang::DIllegalArgumentException);
    DImageGLES& picture = glesImage(image);
    const int32_t w = picture.getWidth(), h = picture.getHeight();
    x += translateX;
    y += translateY;
    anchorBox(anchor, w, h, x, y);
    // The source is cut by as much as the box: an image 20 wide at x -5 with a clip from 0 is
    // drawn at 0 from source column 5, 15 wide.
    const Rect r = intersect({x, y, w, h}, {clipX, clipY, clipWidth, clipHeight});
    if (r.w <= 0 || r.h <= 0) return;
    render->setRenderTarget(target);
    const float matrix[6] = {1, 0, float(r.x), 0, 1, float(r.y)};
    drawTexturedQuad(picture.texture, {r.x - x, r.y - y, r.w, r.h}, matrix, 0, imageColour());
}

void DGraphicsGLES::drawImageDefault(const DImagePtr& image, int32_t x, int32_t y, int32_t anchor, int32_t mode) {
    drawImage(image, x, y, anchor, mode);
}

// Puts alpha over white into the current colour for one drawImage call. Null images and bad modes
// raise there, so the old colour and tint are put back on that path too.
void DGraphicsGLES::drawImageAlpha(const DImagePtr& image, int32_t x, int32_t y, int32_t alpha, int32_t anchor,
                                   int32_t mode, const lang::DObjectPtr&) {
    const uint32_t savedColour = color;
    const bool savedTint = imageTint;
    color = uint32_t(alpha) << 24 | 0xFFFFFFu;
    imageTint = true;
    try {
        drawImage(image, x, y, anchor, mode);
    } catch (...) {
        imageTint = savedTint;
        color = savedColour;
        throw;
    }
    imageTint = savedTint;
    color = savedColour;
}

void DGraphicsGLES::drawString(const lang::DStringPtr& text, int32_t x, int32_t y, int32_t anchor) {
    // Returns before looking at the text, so null raises only when there is a font and a clip with
    // some area.
    if (clipEmpty() || !font) return;
    const int32_t width = font->stringWidth(text), height = font->getHeight();
    x += translateX;
    y += translateY;
    if (!(anchor & kAnchorLeft)) {
        if (anchor & kAnchorRight)
            x -= width;
        else if (anchor & kAnchorHCenter)
            x -= width >> 1;
    }
    if (!(anchor & kAnchorTop)) {
        if (anchor & kAnchorBottom)
            y -= height;
        else if (anchor & kAnchorVCenter)
            y -= height >> 1;
        else if (anchor & kAnchorBaseline)
            y -= font->getBaseline();
    }
    if (text->length() > 0) throwException(lang::DUnsupportedOperationException);
}

void DGraphicsGLES::drawRegion(const DImagePtr& image, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                               int32_t transform, int32_t x, int32_t y, int32_t anchor) {
    DImageGLES& picture = glesImage(image);
    // Sampling a texture while drawing into it has no defined result in GL.
    if (picture.isMutable() && picture.renderTarget == target) throwException(lang::DIllegalArgumentException);
    if (transform < 0 || transform > 7 || int64_t(sx) + sw > picture.getWidth() ||
        int64_t(sy) + sh > picture.getHeight())
        throwException(lang::DIllegalArgumentException);
    const bool transposed = transform >= 4;
    const int32_t w = transposed ? sh : sw, h = transposed ? sw : sh;
    x += translateX;
    y += translateY;
    anchorBox(anchor, w, h, x, y);
    const Rect d{x, y, w, h};
    const Rect c = intersect(d, {clipX, clipY, clipWidth, clipHeight});
    if (c.w <= 0 || c.h <= 0) return;
    // Finds which part of the source survives the clip by measuring from the corner where source
    // (0, 0) lands, before and after clipping. For transform 2, a box from 0 to 20 clipped to 15
    // has corners at 20 and 15; -5 is negated, so 5 source columns are skipped. Transposed cases
    // then swap the axes: for transform 5, losing the top 8 rows skips 8 source columns.
    int32_t dx, dy, cx, cy;
    originCorner(transform, d, dx, dy);
    originCorner(transform, c, cx, cy);
    int32_t ox = cx - dx, oy = cy - dy;
    if (transform == 2 || transform == 3 || transform == 5 || transform == 7) ox = -ox;
    if (transform == 1 || transform == 3 || transform == 6 || transform == 7) oy = -oy;
    Rect source{ox, oy, c.w, c.h};
    if (transposed) source = {oy, ox, c.h, c.w};
    source.x += sx;
    source.y += sy;
    // Transforms 1 and 2 trade numbers as quad flags; the others pass unchanged.
    static constexpr int32_t kFlags[8] = {0, 2, 1, 3, 4, 5, 6, 7};
    render->setRenderTarget(target);
    const float matrix[6] = {1, 0, float(c.x), 0, 1, float(c.y)};
    drawTexturedQuad(picture.texture, source, matrix, kFlags[transform], imageColour());
}

// The flush precedes setScissor so that vertices still waiting are not cut by this clip. The
// scissor is cleared afterwards because images do their own clipping.
void DGraphicsGLES::submitShape(const DVertex* vertices, int32_t count, int32_t primitive) {
    render->setRenderTarget(target);
    render->flush();
    render->setScissor(clipX, clipY, clipWidth, clipHeight);
    render->addVertices(nullptr, vertices, count, primitive);
    render->clearScissor();
}

void DGraphicsGLES::fillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint32_t c = vertexColour();
    const float x0 = float(x + translateX), y0 = float(y + translateY), x1 = x0 + float(w), y1 = y0 + float(h);
    const DVertex v[6] = {vertexAt(x0, y0, c), vertexAt(x0, y1, c), vertexAt(x1, y0, c),
                          vertexAt(x1, y0, c), vertexAt(x0, y1, c), vertexAt(x1, y1, c)};
    submitShape(v, 6, kPrimTriangles);
}

void DGraphicsGLES::fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    const uint32_t c = vertexColour();
    const float tx = float(translateX), ty = float(translateY);
    const DVertex v[3] = {vertexAt(float(x1) + tx, float(y1) + ty, c), vertexAt(float(x2) + tx, float(y2) + ty, c),
                          vertexAt(float(x3) + tx, float(y3) + ty, c)};
    submitShape(v, 3, kPrimTriangles);
}

void DGraphicsGLES::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint32_t c = vertexColour();
    const float tx = float(translateX), ty = float(translateY);
    const DVertex v[2] = {vertexAt(float(x1) + tx, float(y1) + ty, c), vertexAt(float(x2) + tx, float(y2) + ty, c)};
    submitShape(v, 2, kPrimLines);
}

void DGraphicsGLES::drawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint32_t c = vertexColour();
    const float x0 = float(x + translateX), y0 = float(y + translateY), x1 = x0 + float(w), y1 = y0 + float(h);
    // Runs round the outline, unlike the order in fillRect; the loop closes the fourth side
    // itself.
    const DVertex v[4] = {vertexAt(x0, y0, c), vertexAt(x0, y1, c), vertexAt(x1, y1, c), vertexAt(x1, y0, c)};
    submitShape(v, 4, kPrimLineLoop);
}

// The corner sizes are ignored, so the corners are square.
void DGraphicsGLES::drawRoundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t, int32_t) {
    drawRect(x, y, w, h);
}

void DGraphicsGLES::fillRoundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t, int32_t) {
    fillRect(x, y, w, h);
}

void DGraphicsGLES::fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t arcAngle) {
    arc(x, y, w, h, start, arcAngle, true);
}

void DGraphicsGLES::drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t arcAngle) {
    arc(x, y, w, h, start, arcAngle, false);
}

// Walks from start in steps of one degree, backwards for a negative arcAngle. The scissor sequence
// is that of submitShape, written out here so that it spans several batches.
void DGraphicsGLES::arc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t arcAngle, bool filled) {
    if (start > 360) start %= 360;
    if (arcAngle > 360) arcAngle = 360;
    const uint32_t c = vertexColour();
    const float rx = float(w) / 2, ry = float(h) / 2;
    const float cx = float(x + translateX) + rx, cy = float(y + translateY) + ry;
    const int32_t step = arcAngle < 1 ? -1 : 1;
    // Widened before negating, as the lowest int32_t has no positive counterpart.
    const int64_t steps = arcAngle < 0 ? -int64_t(arcAngle) : int64_t(arcAngle);
    // Degree 0 is at the right, and subtracting the sine makes angles grow counterclockwise with y
    // pointing down. In a 10 x 10 box at 0, 0, degree 90 is (5, 0).
    auto pointAt = [&](int64_t degrees) {
        const double t = double(degrees) * 3.14159265358979323846 / 180.0;
        return vertexAt(cx + float(std::cos(t)) * rx, cy - float(std::sin(t)) * ry, c);
    };
    const int32_t primitive = filled ? kPrimTriangleFan : kPrimLineStrip;
    DVertex buffer[kArcBuffer];
    int32_t n = 0;
    if (filled) buffer[n++] = vertexAt(cx, cy, c);
    buffer[n++] = pointAt(start);
    render->setRenderTarget(target);
    render->flush();
    render->setScissor(clipX, clipY, clipWidth, clipHeight);
    for (int64_t i = 1; i <= steps; ++i) {
        // Tested before adding, so the buffer cannot overflow. The next batch repeats the last
        // point, and the centre when filled, or a gap would show between batches. A full filled
        // circle takes six batches of 58 degrees and one of 12.
        if (n == kArcBuffer) {
            render->addVertices(nullptr, buffer, n, primitive);
            const DVertex last = buffer[n - 1];
            n = 0;
            if (filled) buffer[n++] = vertexAt(cx, cy, c);
            buffer[n++] = last;
        }
        buffer[n++] = pointAt(start + i * step);
    }
    render->addVertices(nullptr, buffer, n, primitive);
    render->clearScissor();
}

void DGraphicsGLES::drawRGB(const lang::DintArrayPtr& data, int32_t offset, int32_t scan, int32_t x, int32_t y,
                            int32_t w, int32_t h, bool processAlpha) {
    // Negative arguments raise even with an empty clip, but null data goes unnoticed when there is
    // nothing to draw.
    if (offset < 0 || w < 0 || h < 0) throwException(lang::DArrayIndexOutOfBoundsException);
    if (clipEmpty() || w == 0 || h == 0) return;
    if (!data) lang::throwNullPointerException("DintArray");
    if (int64_t(w) * h > INT32_MAX) throwException(lang::DArrayIndexOutOfBoundsException);
    lang::DintArrayPtr pixels(new lang::DintArray(w * h));
    for (int32_t r = 0; r < h; ++r) {
        // A negative scan reads rows upwards: offset 20 and scan -10 put row 2 at index 0. All
        // rows are checked and copied before drawing starts, so a bad row leaves the target
        // untouched.
        const int64_t begin = int64_t(offset) + int64_t(r) * scan;
        // A row running past the end raises like a bad row start: nothing is read outside.
        if (begin < 0 || begin + w > data->length()) throwException(lang::DArrayIndexOutOfBoundsException);
        std::copy_n(data->data() + begin, w, pixels->data() + int64_t(r) * w);
    }
    // The rows are now packed without gaps, since createRGBImage is given no scan. Anchor 0 keeps
    // x, y as the top left corner, and the flush sends the quad at once.
    drawImage(DImage::createRGBImage(pixels, w, h, processAlpha), x, y, 0, 0);
    flush();
}

}  // namespace qmt::microedition::lcdui
