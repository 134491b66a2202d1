/*
 * Loads an image set (atlas picture, regions, animations and name table) and draws from it. load
 * empties the manager, reads the binary file, then the picture, then the optional names. Single
 * regions go through drawImageRegion, which draws a whole atlas, remapped if turned or mirrored,
 * under a clip narrowed to the region. Animations go layer by layer through drawTransformed, which
 * hands plain shifts to drawRegion and submits textured triangles for other matrices. Regions
 * point back to their manager, and release cuts that link.
 */
#include "framework/ostrel/gamelib/src/gamelib/image_manager.h"

#include "framework/ostrel/gamelib/src/gamelib/image_locator.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "framework/ostrel/gamelib/src/gamelib/image_set_file.h"
#include "framework/ostrel/gamelib/src/gamelib/transformed_quad.h"

namespace qmt::gamelib {

using lang::DExceptionBase;
using lang::DString;
using lang::DStringPtr;
using lang::throwException;
using microedition::lcdui::DGraphics;
using microedition::lcdui::DGraphicsPtr;
using microedition::lcdui::DImage;
using microedition::lcdui::DImagePtr;

namespace {

constexpr int32_t kHCenter = 1, kVCenter = 2, kRight = 8, kBottom = 32, kLeftTop = 4 | 16;

io::DResourceLocatorPtr locator() {
    io::DResourceLocatorPtr l = imageResourceLocator();
    if (l.isNull()) lang::throwNullPointerException();
    return l;
}

// A copy of the atlas with each pixel moved by place(x, y) -> index in the new picture.
template <class Place>
DImagePtr remapped(const DImagePtr& atlas, int32_t newWidth, int32_t newHeight, Place place) {
    // place must give each pixel its own index below w * h, and the new sides must multiply to the
    // same count, since the target has exactly that size.
    const int32_t w = atlas->getWidth(), h = atlas->getHeight();
    lang::DintArrayPtr source(new lang::DintArray(w * h));
    lang::DintArrayPtr target(new lang::DintArray(w * h));
    // An empty atlas has no pixels to fetch, and the loops below then do nothing.
    if (w > 0 && h > 0) atlas->getRGB(source, 0, w, 0, 0, w, h);
    const int* in = source->data();
    int* out = target->data();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) out[place(x, y)] = in[y * w + x];
    return DImage::createRGBImage(target, newWidth, newHeight, true);
}

}  // namespace

// Regions can outlive the manager, so their back pointers have to be cut here too.
ImageManager::~ImageManager() { release(); }

void ImageManager::release() {
    mirroredAtlas = nullptr;
    rotated180Atlas = nullptr;
    rotated90Atlas = nullptr;
    rotated270Atlas = nullptr;
    atlas = nullptr;
    nameTable = nullptr;
    animations.clear();
    animationsRead = false;
    // A region held past its set answers DNullPointerException rather than reach freed memory.
    for (const GameImagePtr& r : images) r->owner = nullptr;
    images.clear();
    atlasWidth = atlasHeight = 0;
}

// The old set is dropped before anything is opened, so a load that fails does not bring it back.
// The name changes only once the binary file has been found.
void ImageManager::load(const DStringPtr& setName, const DImageFontPtr& font) {
    release();
    // Holding the pointer locally makes all the files of the set come from the same locator.
    io::DResourceLocatorPtr l = locator();
    io::DInputStreamPtr raw = l->getResourceAsStream(DString::concat(setName.get(), u".bin"));
    if (raw.isNull()) throwException(lang::DIOException);
    name = setName;
    lang::DPtr<io::DDataInputStream> in(new io::DDataInputStream(raw));
    ImageSetFile file;
    // Parsing goes into a local record, so an exception in it leaves the manager without regions
    // or animations.
    readImageSetFile(in, font, file);
    images.reserve(file.regions.size());
    for (const RegionRecord& record : file.regions) {
        GameImagePtr r(new GameImage);
        r->owner = this;
        r->x = record.x;
        r->y = record.y;
        r->width = record.width;
        r->height = record.height;
        images.push_back(r);
    }
    animations = std::move(file.animations);
    // Kept apart from the list itself, so that a set with no animations can be told from one whose
    // animations were not read: the first answers a count of 0, the second throws.
    animationsRead = file.animationsRead;
    in->close();

    // The locator picks the picture's kind: N.png, else N.jpg.
    atlas = DImage::createImageFromStream(l->getImageResourceAsStream(setName), 0, false);
    atlasHeight = atlas->getHeight();
    atlasWidth = atlas->getWidth();

    // The names are optional. A framework exception leaves an empty table, where lookups by key
    // answer -1; other exceptions pass through. The member is set only after the table has loaded,
    // so a partly read one is not kept.
    try {
        lang::DPtr<util::DStringManager> table(new util::DStringManager(0));
        table->setResourceLocator(l);
        table->load(DString::concat(setName.get(), u".txt"), 2, true, false);
        nameTable = table;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        nameTable = new util::DStringManager(0);
    }
}

int32_t ImageManager::getAnimationCount() {
    if (!animationsRead) lang::throwNullPointerException();
    return int32_t(animations.size());
}

DAnimationPtr ImageManager::getAnimation(int32_t index) {
    if (!animationsRead) lang::throwNullPointerException();
    if (index < 0 || index >= int32_t(animations.size())) throwException(lang::DIndexOutOfBoundsException);
    return animations[size_t(index)];
}

// Answers -1 alike for a missing table, a null key and an unknown name, so callers must check
// before using it as an index.
int32_t ImageManager::getAnimationIndex(const DStringPtr& key) {
    if (nameTable.isNull() || key.isNull()) return -1;
    return nameTable->getInt(key, -1);
}

GameImagePtr ImageManager::getImage(int32_t index) {
    if (index < 0 || index >= int32_t(images.size())) throwException(lang::DIndexOutOfBoundsException);
    return images[size_t(index)];
}

void ImageManager::drawImage(const DGraphicsPtr& g, int32_t index, int32_t x, int32_t y, int32_t anchor,
                             int32_t transform, int32_t, int32_t) {
    // This lookup stands outside the try, so a bad region index still reaches the caller; only
    // array index errors raised while drawing are swallowed.
    GameImagePtr region = getImage(index);
    try {
        drawImageRegion(*g, *region, x, y, anchor, transform);
    } catch (const DExceptionBase& e) {
        if (!e.is(lang::DArrayIndexOutOfBoundsException)) throw;
    }
}

// The new picture has the region's own size, so the region is drawn into it at the origin.
DImagePtr ImageManager::createImage(int32_t index) {
    GameImagePtr region = getImage(index);
    DImagePtr image = DImage::createImage(region->width, region->height);
    region->draw(image->getGraphics(), 0, 0);
    return image;
}

// Each remapped atlas is made on first use and kept until release, at the cost of another full
// picture in memory. Transforms without a copy of their own answer the plain atlas.
const DImagePtr& ImageManager::atlasFor(int32_t transform) {
    const int32_t w = atlasWidth, h = atlasHeight;
    switch (transform) {
        case 2:
            if (mirroredAtlas.isNull())
                mirroredAtlas = remapped(atlas, w, h, [&](int32_t x, int32_t y) { return y * w + (w - 1 - x); });
            return mirroredAtlas;
        case 3:
            if (rotated180Atlas.isNull())
                rotated180Atlas =
                    remapped(atlas, w, h, [&](int32_t x, int32_t y) { return (h - 1 - y) * w + (w - 1 - x); });
            return rotated180Atlas;
        case 5:  // a quarter turn clockwise: the new width is the old height
            // In a 4 x 3 atlas, pixel (0, 0) goes to index 2, the top right corner of the new 3 x
            // 4 picture.
            if (rotated90Atlas.isNull())
                rotated90Atlas = remapped(atlas, h, w, [&](int32_t x, int32_t y) { return x * h + (h - 1 - y); });
            return rotated90Atlas;
        case 6:
            // The turn the other way: in a 4 x 3 atlas, pixel (0, 0) goes to index 9, the bottom
            // left corner of the 3 x 4 picture.
            if (rotated270Atlas.isNull())
                rotated270Atlas = remapped(atlas, h, w, [&](int32_t x, int32_t y) { return (w - 1 - x) * h + y; });
            return rotated270Atlas;
        default:
            return atlas;
    }
}

// Finds the region's top left corner on screen from the anchor, then places the whole picture so
// that the region falls on that corner.
void ImageManager::drawImageRegion(DGraphics& g, const GameImage& r, int32_t x, int32_t y, int32_t anchor,
                                   int32_t transform) {
    // Only 0, 2, 3, 5 and 6 are drawn; the switch below relies on this, as its default stands for
    // 6.
    if (transform == 1 || transform == 4 || transform == 7 || transform < 0 || transform > 7) return;
    // The caller's clip is saved here and put back after the draw.
    const int32_t clipX = g.getClipX(), clipY = g.getClipY(), clipW = g.getClipWidth(), clipH = g.getClipHeight();
    const bool turned = transform == 5 || transform == 6;
    const int32_t spanX = turned ? r.height : r.width, spanY = turned ? r.width : r.height;
    // Centring wins if both horizontal bits are set, and without either x is the left edge. The
    // vertical bits work the same way.
    const int32_t dx = (anchor & kHCenter) ? x - (spanX >> 1) : (anchor & kRight) ? x - spanX : x;
    const int32_t dy = (anchor & kVCenter) ? y - (spanY >> 1) : (anchor & kBottom) ? y - spanY : y;
    const DImagePtr& picture = atlasFor(transform);
    int32_t px = 0, py = 0;
    switch (transform) {
        case 0:
            px = dx - r.x;
            py = dy - r.y;
            break;
        case 2:
            // Mirroring moves the region's left edge to atlasWidth - x - width. In an atlas 100
            // wide, a region at 10 of width 20 starts at 70, so the picture goes to dx - 70.
            px = dx + r.x + r.width - atlasWidth;
            py = dy - r.y;
            break;
        case 3:
            px = dx + r.x + r.width - picture->getWidth();
            py = dy + r.y + r.height - picture->getHeight();
            break;
        case 5:
            // After the clockwise turn the region's bottom edge becomes its left one. With an
            // atlas 50 high and a region at y 5 of height 10, it starts at 35, so the picture goes
            // to dx - 35.
            px = dx + r.y + r.height - atlasHeight;
            py = dy - r.x;
            break;
        default:  // 6
            px = dx - r.y;
            py = dy + r.x + r.width - atlasWidth;
            break;
    }
    // A turned region covers height x width on screen: clip to that, as the anchor does.
    g.clipRect(dx, dy, spanX, spanY);
    g.drawImage(picture, px, py, kLeftTop, 0);
    g.setClip(clipX, clipY, clipW, clipH);
}

// Draws one frame and answers the frame to pass in next time, so the caller keeps the position
// while the frame itself counts the ticks.
int32_t ImageManager::drawAnimation(const DGraphicsPtr& graphics, const DAnimationPtr& animation, int32_t x,
                                    int32_t y, int32_t frame, int32_t mask, int32_t, int32_t) {
    Animation* a = dynamic_cast<Animation*>(animation.get());
    if (!a) lang::throwNullPointerException();
    const int32_t count = a->getFrameCount();
    // Nothing to show and nothing to divide by.
    if (count == 0) return 0;
    if (frame < 0) frame = 0;
    // Frames past the end wrap: 7 of 5 becomes 2.
    if (frame >= count) frame %= count;
    AnimationFrame* f = a->frames[size_t(frame)].raw();
    // A frame that was never read draws nothing and does not advance.
    if (!f) return frame;
    DGraphics& g = *graphics;
    for (const AnimationFrameLayer& layer : f->layers) {
        if (layer.alpha == 0) continue;
        const size_t index = size_t(layer.regionIndex & 0x7FFF);
        if (index >= images.size()) throwException(lang::DIndexOutOfBoundsException);
        const GameImage* region = images[index].raw();
        // Layers without group bits are drawn under any mask; others need a bit in common. Bits 6
        // pass with mask 2 but not with mask 1.
        if (layer.groupBits != 0 && (layer.groupBits & mask) == 0) continue;
        if (g.isImageTint()) {
            // The caller's tint keeps its colour, but the layer's alpha replaces the tint's own.
            g.setARGBColor((uint32_t(layer.alpha) << 24) | (g.getARGBColor() & 0xFFFFFFu));
            drawTransformed(g, atlas, *region, x, y, layer.matrix);
        } else {
            // White tint leaves the picture's colours as they are, so only the layer's alpha takes
            // effect. The tint is switched off again for the next layer, which tests it anew.
            g.setImageTint(true);
            g.setColorRGBA(255, 255, 255, layer.alpha);
            drawTransformed(g, atlas, *region, x, y, layer.matrix);
            g.setImageTint(false);
        }
    }
    // With a duration of 3 the third call answers the next frame. A duration of 1 or less moves on
    // at each call, and the last frame is followed by frame 0.
    if (++f->tickCounter >= f->duration) {
        f->tickCounter = 0;
        frame = frame + 1 >= count ? 0 : frame + 1;
    }
    return frame;
}

int32_t ImageManager::drawAnimationByIndex(const DGraphicsPtr& g, int32_t index, int32_t x, int32_t y, int32_t frame,
                                           int32_t mask, int32_t a, int32_t b) {
    return drawAnimation(g, getAnimation(index), x, y, frame, mask, a, b);
}

void ImageManager::drawTransformed(DGraphics& g, const DImagePtr& picture, const GameImage& r, int32_t x, int32_t y,
                                   const Matrix3& m) {
    // Exact comparison works here because a zero angle gives exactly 1 and 0 from cosine and sine.
    // Such a matrix only shifts, so whole-pixel drawing is enough.
    if (m[0] == 1 && m[4] == 1 && m[1] == 0 && m[3] == 0) {
        g.drawRegion(picture, r.x, r.y, r.width, r.height, 0, truncToInt(float(x) + m[2]),
                     truncToInt(float(y) + m[5]), 0);
        return;
    }
    // The clip is in target pixels, and so must the vertices be.
    Matrix3 placed = m;
    // The vertices go straight to the renderer, past the context, so its translation has to be
    // added by hand.
    placed[2] += float(x) + float(g.getTranslateX());
    placed[5] += float(y) + float(g.getTranslateY());
    const float left = float(g.getClipX()), top = float(g.getClipY());
    const ClipBox clip{left, top, left + float(g.getClipWidth()), top + float(g.getClipHeight())};
    QuadVertex quad[kMaxTransformedVertices];
    const int n = buildTransformedQuad(placed, float(r.width), float(r.height), clip, quad);
    // Nothing of the quad is left inside the clip.
    if (n == 0) return;

    // Only GL pictures have a texture to submit with.
    auto* gles = dynamic_cast<microedition::lcdui::DImageGLES*>(picture.get());
    if (!gles || gles->texture.isNull()) return;
    microedition::lcdui::DRenderPtr render = microedition::lcdui::DRender::get();
    // The renderer may still point at another context's target, or at none yet.
    if (auto* context = dynamic_cast<microedition::lcdui::DGraphicsGLES*>(&g))
        render->setRenderTarget(context->getTarget());
    microedition::lcdui::DTextureGL& texture = *gles->texture;
    texture.smoothing = false;
    // The divisor is the texture's size, not the picture's, with 1 standing in for an unset size
    // to avoid dividing by zero.
    const float tw = float(texture.textureWidth > 0 ? texture.textureWidth : 1);
    const float th = float(texture.textureHeight > 0 ? texture.textureHeight : 1);
    // Opaque white keeps the texture's colours unchanged when no tint is on.
    const uint32_t argb = g.isImageTint() ? g.getARGBColor() : 0xFFFFFFFFu;
    microedition::lcdui::DVertex vertices[kMaxTransformedVertices];
    for (int i = 0; i < n; ++i) {
        const QuadVertex& q = quad[i];
        // u and v count from the region's corner, so its atlas position is added before dividing:
        // x 32 plus u 16 in a texture 128 wide gives 0.375. Textures stored bottom row first have
        // the vertical coordinate flipped.
        vertices[i] = {q.x,
                       q.y,
                       0,
                       uint8_t(argb >> 16),
                       uint8_t(argb >> 8),
                       uint8_t(argb),
                       uint8_t(argb >> 24),
                       (float(r.x) + q.u) / tw,
                       texture.topRowFirst ? (float(r.y) + q.v) / th : 1 - (float(r.y) + q.v) / th,
                       0,
                       0};
    }
    render->addVertices(gles->texture, vertices, n, microedition::lcdui::kPrimTriangles);
}

// Rewrites the rectangle to where the region lies in the matching remapped atlas. It starts from
// the current values, not the loaded ones, so repeated calls build on each other.
void GameImage::setTransform(int32_t t) {
    transform = t;
    if (!owner) lang::throwNullPointerException();
    const int32_t aw = owner->atlasWidth, ah = owner->atlasHeight;
    const int32_t oldX = x, oldY = y;
    switch (t) {
        case 2:
            x = aw - width - x;
            break;
        case 5:
            // Swapping first means width below is already the old height. In a 100 x 50 atlas, a
            // region at (10, 5) of 20 x 10 becomes one at (35, 10) of 10 x 20.
            std::swap(width, height);
            y = oldX;
            x = ah - width - oldY;
            break;
        case 6:
            std::swap(width, height);
            x = oldY;
            // height is the old width by now: the same region lands at y 100 - 20 - 10 = 70.
            y = aw - height - oldX;
            break;
        default:
            break;
    }
}

// Anchor 0 makes (px, py) the top left corner.
void GameImage::draw(const DGraphicsPtr& g, int32_t px, int32_t py) {
    if (!owner) lang::throwNullPointerException();
    owner->drawImageRegion(*g, *this, px, py, 0, 0);
}

}  // namespace qmt::gamelib
