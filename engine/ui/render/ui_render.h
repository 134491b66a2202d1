// The UI's deferred drawing: render contexts carry the transform, clip region and colours
// down the element tree; images become primitives grouped into per-material batches, which
// Flush writes into per-frame streams and draws once per batch. Everything here lives in
// the graphics context's per-frame buffer and dies with the frame; when the buffer runs
// out, further primitives are dropped (the first drop of a frame is reported).
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/ui/geometry/ui_rect.h"

namespace zu {

class CZuGxFontPreparedData;
class CZuMaterial;
class CZuTexture;
struct ZuUIBatchList;

// The edge that starts at a polygon vertex; positions in eighths of a pixel.
struct ZuUIClipVertex {
    int32_t x, y;
    int32_t dx, dy;  // unit direction, 12-bit
    int32_t offset;  // of the edge along its outward normal
    int32_t length;
};
static_assert(sizeof(ZuUIClipVertex) == 24);

struct ZuUIClipRegion {
    int32_t isRect = 1;
    CZuUIRect rect;  // the bounding box for a polygon or an oriented rectangle
    CZuMat2D* matrix = nullptr;
    ZuUIClipVertex* vertices = nullptr;
    int32_t count = 0;

    bool IsEmpty() const { return int64_t(rect.w) * rect.h <= 0 || rect.w <= 0 || rect.h <= 0; }
    // The region's outline in order: a rectangle's corners top-left, bottom-left,
    // bottom-right, top-right (under its matrix). Answers the count (at most max).
    int32_t GetPoints(CZuVec2* out, int32_t max) const;
};

// rect (eighths) under matrix (null: none) as a region; false when it is empty.
void ZuUIClipFromRect(ZuUIClipRegion* out, const CZuUIRect& rect, const CZuMat2D* matrix);
// a intersected with b; the result may share a's or b's storage.
void ZuUIClipIntersect(ZuUIClipRegion* out, const ZuUIClipRegion& a, const ZuUIClipRegion& b);

// A camera-space transform; entry 0 of a batch list is the identity.
struct ZuUITransformRecord {
    CZuMat matrix;
};
static_assert(sizeof(ZuUITransformRecord) == 48);

inline constexpr int32_t kZuUIScreenMode = 3;

class ZuUIRenderContext {
public:
    // The view's root context over rect (pixels); record null means the identity.
    void InitRoot(const CZuUIRect& rect, const ZuUITransformRecord* record, int32_t mode);
    void Derive(const ZuUIRenderContext& parent);
    void Translate(CZuVec2 pos);
    void ApplyTransform(const CZuMat2D& matrix);
    void ClipToRect(const CZuUIRect& rect);
    void SetColour(CZuColour c) { colour = c; }
    void Modulate(CZuColour c);
    bool IsClippedAway() const { return !clip || clip->IsEmpty(); }
    CZuColour GetVertexColour(CZuColour c, bool useCurrent) const;
    // An image rectangle (pixels, own space) with 12-bit texture corners; with no
    // material a frame material of texture is used.
    void AddImage(CZuMaterial* material, CZuTexture* texture, const CZuUIRect& rect, CZuSVec2 uv0, CZuSVec2 uv1,
                  CZuColour c, bool useCurrent);
    // One primitive per material of the text's font; text must live until Flush.
    void AddText(CZuGxFontPreparedData* text, CZuVec2 origin, CZuColour c, bool useCurrent);
    void Flush();
    // Debug outlines, drawn at once rather than batched: the box of rect under the
    // transform, or with clip the part of it inside the clip region.
    void DrawOutline(const CZuUIRect& rect, CZuColour c, bool clip) const;
    void DrawCorners(const CZuUIRect& rect, CZuColour c) const;
    // The transform with its translation in pixels.
    CZuMat2D GetPixelTransform() const;

    int32_t transformRecord = 0;
    ZuUIClipRegion* clip = nullptr;
    CZuMat2D transform{4096, 0, 0, 4096, {0, 0}};
    CZuColour colour{255, 255, 255, 255};
    CZuColour modulation{255, 255, 255, 255};
    ZuUIBatchList* batches = nullptr;
    int32_t isRoot = 0;
};

// The union of the first and last character rectangles of every line, moved by origin; a
// rectangle of zero size at origin when no line has characters.
CZuUIRect ZuUITextBounds(const CZuGxFontPreparedData& text, CZuVec2 origin);

// Finds or makes this pass's material for texture; null without a render pass or room.
CZuMaterial* ZuUIGetFrameMaterial(CZuTexture* texture, bool clamp, int32_t blendMode, bool smooth, int32_t mode);
uint64_t ZuUIFrameMaterialKey(CZuTexture* texture, bool clamp, int32_t blendMode, bool smooth, int32_t mode);

// Image sizes for drawables, in pixels. The texture size of a material is its stage-0
// texture's, scaled by the texture's extent factors when the material sets stage 0 directly.
CZuSVec2 ZuUIGetTextureSize(const CZuMaterial* material);
// An image packed into an atlas measures its region of the page; otherwise its own texture.
CZuSVec2 ZuUIGetImageSize(CZuMaterial* image);
struct ZuUIImagePlacement {
    int16_t x, y, w, h;  // origin in the texture, then the texture's size
};
ZuUIImagePlacement ZuUIGetImagePlacement(CZuMaterial* image);
// The material to bind for image (its atlas page, else image itself) and where image lies in it.
CZuMaterial* ZuUIResolveImage(CZuMaterial* image, ZuUIImagePlacement* at);
// p (pixels, optionally from the placement's origin) as 12-bit texture coordinates.
CZuSVec2 ZuUIImageUV(CZuVec2 p, const ZuUIImagePlacement& at, bool fromOrigin);

// Counts of the current (or last flushed) pass, for tests and the benchmark.
struct ZuUIRenderStats {
    int32_t batches = 0;
    int32_t primitives = 0;
    int32_t dropped = 0;
};
ZuUIRenderStats ZuUIGetRenderStats();

}  // namespace zu
