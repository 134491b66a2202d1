/*
 * Collects the images and text of one UI render pass, sorts them into batches by material and
 * draws them clipped on the CPU. ZuUIRenderContext::InitRoot opens the pass and must come first;
 * contexts made by Derive share its batch list but have their own clip region. AddImage and
 * AddText make primitives, and ZuUIBatchList::Add picks a batch for each without changing the
 * order of overlapping ones. Flush then prepares, counts and writes each batch and ends the pass.
 * Positions inside are in eighths of a pixel. Storage comes from the per-frame buffer and is not
 * freed here.
 */
#include "engine/ui/render/ui_render.h"

#include <algorithm>
#include <new>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_text.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/ui/geometry/debug_outline.h"

namespace zu {

namespace {

constexpr uint32_t kModeHwRaster = 0x80, kModeDrawPriorityFIFO = 0x2000000;

// Raw storage without a constructor call, or null when the buffer has no room. Callers must fill
// in the fields or use placement new, as the primitives need for their virtual functions.
template <typename T>
T* Take(uint32_t count = 1) {
    return static_cast<T*>(ZuGxDrawAlloc(uint32_t(sizeof(T)) * count));
}


bool HasArea(const CZuUIRect& r) { return r.w > 0 && r.h > 0; }

}  // namespace

// --- primitives

class CZuUIPrimitive {
public:
    // Nothing here runs a primitive's destructor, so a derived class must not own anything that
    // needs releasing.
    virtual ~CZuUIPrimitive() = default;
    virtual CZuMaterial* GetMaterial() const = 0;
    virtual void GetBounds(CZuUIRect* out) const = 0;
    virtual int32_t GetVertexCount() const = 0;
    virtual int32_t GetIndexCount(int32_t type) const = 0;
    // Called by Flush before the two counts, which may rely on its results. The counts size the
    // batch's streams, so WriteVertices must not write more than they announced.
    virtual void Prepare() = 0;
    struct Streams {
        CZuSVec2* screen;
        CZuSVec3* camera;
        CZuSVec3* normals;
        CZuSVec2* uvs;
        CZuColour* colours;
        uint16_t* indices;
        int32_t vertices;  // written so far in this batch
        int32_t indexCount;
    };
    virtual void WriteVertices(int32_t type, int32_t mode, const ZuUITransformRecord* record, Streams* s) = 0;
    virtual void DebugDraw() {}

    // Add replaces this with 0 before Flush uses it as an index into the records.
    int32_t transformRecord = 0x7fffffff;
    // A copy of the context's region at the time of adding; later narrowing of the context leaves
    // it alone.
    ZuUIClipRegion clip;
    CZuMat2D transform{};
    CZuColour colour{};
};

namespace {

int32_t RegionVertices(const ZuUIClipRegion& r) {
    if (r.IsEmpty()) return 0;
    return r.isRect ? 4 : r.count;
}

int32_t RegionIndices(const ZuUIClipRegion& r, int32_t type) {
    int32_t n = RegionVertices(r);
    if (n == 0) return 0;
    // A quad takes 5 indices as a polygon and 6 as triangles; WriteIndices writes exactly these
    // numbers.
    return type == kZuGxPolygonList ? n + 1 : 3 * (n - 2);
}

// The fraction of d along an axis of squared length len2, 12-bit.
int32_t AxisFraction(int64_t d, int64_t len2) {
    if (d == 0 || len2 == 0) return 0;
    // The equal case is settled first because the shortened divisor can overshoot: for the axis
    // (64, 2), len2 is 4100 and (4100 << 6) / (4100 >> 6) would give 4100.
    if (d == len2) return 4096;
    d = std::clamp<int64_t>(d, 0, len2);
    if (len2 <= 4096) return int32_t(d * 4096 / len2);
    // Half of an axis 80 long: d = 3200 and len2 = 6400 give 204800 / 100 = 2048.
    if (len2 <= 0x1000000) return int32_t((d << 6) / (len2 >> 6));
    return int32_t(d / (len2 >> 12));
}

void WriteIndices(uint16_t* out, int32_t base, int32_t n, int32_t type) {
    if (type == kZuGxPolygonList) {
        for (int32_t i = 0; i < n; ++i) out[i] = uint16_t(base + i);
        // The last index is written twice: base 8 and n = 4 give 8, 9, 10, 11, 11.
        out[n] = uint16_t(base + n - 1);
        return;
    }
    // Zig-zag: the open edge (back, front) advances at the back and the front in turn.
    int32_t back = 0, front = 2, hi = n - 1, k = 0;
    auto tri = [&](int32_t i, int32_t j, int32_t l) {
        out[k++] = uint16_t(base + i), out[k++] = uint16_t(base + j), out[k++] = uint16_t(base + l);
    };
    // For n = 6 the triangles are (0, 1, 2), (5, 0, 2), (5, 2, 3) and (4, 5, 3), which all keep
    // the polygon's turning order.
    tri(0, 1, 2);
    for (int32_t t = 1; t < n - 2; ++t) {
        if (t & 1) {
            tri(hi, back, front);
            back = hi--;
        } else {
            tri(back, front, front + 1);
            ++front;
        }
    }
}

// The bounding box of a clip region, its matrix included.
CZuUIRect RegionBounds(const ZuUIClipRegion& clip) {
    if (!clip.isRect || !clip.matrix) return clip.rect;
    CZuVec2 p[4];
    clip.GetPoints(p, 4);
    CZuUIRect c(p[0], CZuVec2{0, 0});
    for (int i = 1; i < 4; ++i) c.UnionPoint(p[i]);
    return c;
}

// Writes one clipped region of a textured rectangle (pixels, under transform, eighth-pixel
// translation); texture coordinates come from projecting each vertex on the rectangle's axes.
void WriteRegion(const ZuUIClipRegion& region, const CZuUIRect& rect, const CZuMat2D& transform, CZuSVec2 uv0,
                 CZuSVec2 uv1, CZuColour colour, int32_t type, int32_t mode, CZuUIPrimitive::Streams* s) {
    CZuVec2 pts[64];
    CZuVec2* p = pts;
    int32_t n = RegionVertices(region);
    if (n == 0) return;
    // Flush has already counted these vertices when it sized the streams; returning for lack of
    // room only leaves the batch shorter, since Flush draws what was written.
    if (n > 64) {
        p = Take<CZuVec2>(uint32_t(n));
        if (!p) return;
    }
    region.GetPoints(p, n);
    CZuVec2 o = transform.TransformPoint({rect.x << 3, rect.y << 3});
    CZuVec2 u = transform.TransformVector({rect.w << 3, 0}), v = transform.TransformVector({0, rect.h << 3});
    int64_t uu = int64_t(u.x) * u.x + int64_t(u.y) * u.y, vv = int64_t(v.x) * v.x + int64_t(v.y) * v.y;
    for (int32_t i = 0; i < n; ++i) {
        int32_t k = s->vertices + i;
        int64_t dx = p[i].x - o.x, dy = p[i].y - o.y;
        // The dot product with an axis, over its squared length, says how far along the vertex
        // lies. Clipping thus cuts the texture together with the rectangle: halfway between 1024
        // and 3072, fu is 2048 and the coordinate 1024 + (2048 * 2048 >> 12) = 2048.
        int32_t fu = AxisFraction(dx * u.x + dy * u.y, uu), fv = AxisFraction(dx * v.x + dy * v.y, vv);
        s->uvs[k] = {int16_t(uv0.x + ((int32_t(uv1.x) - uv0.x) * fu >> 12)),
                     int16_t(uv0.y + ((int32_t(uv1.y) - uv0.y) * fv >> 12))};
        s->colours[k] = colour;
        if (mode == kZuUIScreenMode) {
            s->screen[k] = {int16_t(p[i].x), int16_t(p[i].y)};
        } else {
            // Identity camera record: the vertex keeps its screen place.
            s->camera[k] = {int16_t(p[i].x), int16_t(p[i].y), 0};
            s->normals[k] = {0, 0, -4096};
        }
    }
    WriteIndices(s->indices + s->indexCount, s->vertices, n, type);
    s->vertices += n;
    s->indexCount += RegionIndices(region, type);
}

class ImagePrimitive : public CZuUIPrimitive {
public:
    CZuMaterial* GetMaterial() const override { return material; }
    // Box against box, so it needs no Prepare and may be larger than what is visible; Add uses it
    // for the overlap and viewport tests.
    void GetBounds(CZuUIRect* out) const override {
        *out = rect.Scaled(3).BoundsUnder(transform);
        out->Intersect(RegionBounds(clip));
    }
    int32_t GetVertexCount() const override { return RegionVertices(clipped); }
    int32_t GetIndexCount(int32_t type) const override { return RegionIndices(clipped, type); }
    void Prepare() override {
        ZuUIClipRegion own;
        ZuUIClipFromRect(&own, rect.Scaled(3), &transform);
        ZuUIClipIntersect(&clipped, own, clip);
    }
    void WriteVertices(int32_t type, int32_t mode, const ZuUITransformRecord*, Streams* s) override {
        WriteRegion(clipped, rect, transform, uv0, uv1, colour, type, mode, s);
    }

    CZuMaterial* material = nullptr;
    CZuUIRect rect;
    CZuSVec2 uv0{}, uv1{};
    ZuUIClipRegion clipped;
};

// The characters of a prepared text that lie on one of its font's materials.
class TextPrimitive : public CZuUIPrimitive {
public:
    CZuMaterial* GetMaterial() const override { return text->font->GetMaterial(page); }
    void GetBounds(CZuUIRect* out) const override {
        *out = bounds.Scaled(3).BoundsUnder(transform);
        out->Intersect(RegionBounds(clip));
    }
    int32_t GetVertexCount() const override {
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i) n += RegionVertices(regions[i]);
        return n;
    }
    int32_t GetIndexCount(int32_t type) const override {
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i) n += RegionIndices(regions[i], type);
        return n;
    }
    void Prepare() override {
        // count stays 0 until the arrays are filled, so an early return leaves a primitive that
        // counts and writes nothing.
        count = 0;
        uint16_t* which = nullptr;
        int32_t n = ZuGxFontGetCharQuads(text, -1, page, &quads, &which);
        if (n <= 0) return;
        regions = Take<ZuUIClipRegion>(uint32_t(n));
        rects = Take<CZuUIRect>(uint32_t(n));
        if (!regions || !rects) return;
        // A plain rectangle around the whole text needs no clipping per character.
        bool inside = clip.isRect && !clip.matrix && clip.rect.ContainsRect(bounds.Scaled(3).BoundsUnder(transform));
        for (int32_t i = 0; i < n; ++i) {
            CZuGxFontPreparedData::Rect c = text->GetCharRect(which[i]);
            rects[i] = CZuUIRect(c.x + origin.x, c.y + origin.y, c.width, c.height);
            ZuUIClipRegion own;
            ZuUIClipFromRect(&own, rects[i].Scaled(3), &transform);
            if (inside) {
                regions[i] = own;
            } else {
                ZuUIClipIntersect(&regions[i], own, clip);
            }
        }
        count = n;
    }
    void WriteVertices(int32_t type, int32_t mode, const ZuUITransformRecord*, Streams* s) override {
        for (int32_t i = 0; i < count; ++i) {
            const int16_t* q = quads + i * 8;  // (u, v), (u, v + h), (u + w, v + h), (u + w, v)
            WriteRegion(regions[i], rects[i], transform, {q[0], q[1]}, {q[4], q[5]}, colour, type, mode, s);
        }
    }

    // Only the pointer is kept, and Flush still reads through it, so the text must stay alive and
    // unchanged until then.
    CZuGxFontPreparedData* text = nullptr;
    CZuVec2 origin{};
    CZuUIRect bounds;
    int32_t page = 0;
    // Filled by Prepare in the frame buffer; regions, rects and quads share the index i, with
    // eight values per quad.
    ZuUIClipRegion* regions = nullptr;
    CZuUIRect* rects = nullptr;
    int16_t* quads = nullptr;
    int32_t count = 0;
};

}  // namespace

// The list's parts are its own types: the header names the list, so it may hold no type of
// the anonymous namespace.
struct ZuUIBatchList {
    // The bounds of a batch's primitives, which every later primitive tests for overlap: a
    // tree filled in drawing order, up to kFan entries a node, so that a test costs the
    // depth rather than the batch's size. Neighbours on screen are mostly drawn one after
    // another and so share nodes with tight bounds.
    static constexpr int32_t kFan = 8, kMaxLevels = 16;
    struct RectNode {
        CZuUIRect bounds;  // of every rectangle below
        int32_t level;     // 0: the entries are rectangles
        int32_t count;
        union {
            CZuUIRect rects[kFan];
            RectNode* children[kFan];
        };
    };
    // open[0] is the leaf being filled and open[levels - 1] is the root.
    struct RectTree {
        RectNode* root = nullptr;
        RectNode* open[kMaxLevels] = {};  // the last node of each level, the one filled
        int32_t levels = 0;
    };

    struct PrimLink {
        CZuUIPrimitive* prim;
        PrimLink* next;
    };

    struct Batch {
        CZuMaterial* material;
        PrimLink* first = nullptr;
        PrimLink* last = nullptr;
        RectTree rects;
        Batch* next = nullptr;
    };

    struct MaterialNode {
        uint64_t key;
        CZuMaterial* material;
        MaterialNode* prev;
        MaterialNode* next;
    };

    int32_t mode;
    ZuUITransformRecord* records;
    int32_t recordCount;
    Batch* first;
    Batch* last;
    MaterialNode* head;
    MaterialNode* tail;
    int32_t savedSetting;

    void Add(CZuUIPrimitive* p);
};

namespace {

using RectNode = ZuUIBatchList::RectNode;
using PrimLink = ZuUIBatchList::PrimLink;
using Batch = ZuUIBatchList::Batch;
using MaterialNode = ZuUIBatchList::MaterialNode;

using RectTree = ZuUIBatchList::RectTree;
constexpr int32_t kFan = ZuUIBatchList::kFan;

bool Overlaps(const RectNode* n, const CZuUIRect& b) {
    if (!n->bounds.Overlaps(b)) return false;
    for (int32_t i = 0; i < n->count; ++i)
        if (n->level == 0 ? n->rects[i].Overlaps(b) : Overlaps(n->children[i], b)) return true;
    return false;
}

bool Overlaps(const RectTree& t, const CZuUIRect& b) { return t.root && Overlaps(t.root, b); }

RectNode* NewNode(int32_t level) {
    RectNode* n = Take<RectNode>();
    if (n) n->bounds = CZuUIRect(), n->level = level, n->count = 0;
    return n;
}

// Appends r; false, with the tree as it was, when the frame buffer has no room for a node.
bool Insert(RectTree& t, const CZuUIRect& r) {
    // Eight rectangles fill the first leaf. For the ninth, room ends at 1, equal to levels, so the
    // tree grows: a new root takes the old leaf as its first child and a fresh leaf as its second,
    // and the rectangle goes into that. An empty tree takes the same path with room 0 and needs
    // one node.
    int32_t room = 0;  // the lowest open level with room
    while (room < t.levels && t.open[room]->count == kFan) ++room;
    const bool grow = room == t.levels;
    if (grow && t.levels == ZuUIBatchList::kMaxLevels) return false;
    RectNode* fresh[ZuUIBatchList::kMaxLevels + 1];
    const int32_t needed = room + (grow ? 1 : 0);
    // All nodes are taken before the tree is touched, which is what lets a failure leave it
    // unchanged.
    for (int32_t i = 0; i < needed; ++i)
        if (!(fresh[i] = NewNode(0))) return false;
    if (grow) {
        RectNode* top = fresh[room];
        top->level = t.levels;
        if (t.root) top->children[top->count++] = t.root, top->bounds = t.root->bounds;
        t.root = t.open[t.levels++] = top;
    }
    for (int32_t level = room - 1; level >= 0; --level) {
        RectNode* n = fresh[level];
        n->level = level;
        RectNode* parent = t.open[level + 1];
        parent->children[parent->count++] = n;
        t.open[level] = n;
    }
    RectNode* leaf = t.open[0];
    leaf->rects[leaf->count++] = r;
    for (int32_t level = 0; level < t.levels; ++level) t.open[level]->bounds.Union(r);
    return true;
}

ZuUIRenderStats g_stats;

}  // namespace

namespace {
ZuUIBatchList* g_pass = nullptr;  // the render pass being built, for the frame materials
}

void ZuUIBatchList::Add(CZuUIPrimitive* p) {
    CZuUIRect b;
    p->GetBounds(&b);
    // Invisible primitives are left out, here and at the viewport test, without counting as
    // dropped.
    if (!HasArea(b)) return;
    int32_t vw = 0, vh = 0;
    if (g_zuGx) {
        // The viewport, as the view sizes its root; the screen while none is set.
        const bool set = g_zuGx->xf.vpWidth > 0 && g_zuGx->xf.vpHeight > 0;
        vw = set ? g_zuGx->xf.vpWidth : g_zuGx->screenWidth;
        vh = set ? g_zuGx->xf.vpHeight : g_zuGx->screenHeight;
    }
    if (b.x >= vw * 8 || b.x + b.w <= 0 || b.y >= vh * 8 || b.y + b.h <= 0) return;
    CZuMaterial* m = p->GetMaterial();
    Batch* candidate = nullptr;
    // Finds the earliest batch of this material that no later batch overlaps at b. With batches of
    // materials A and B, an A primitive joins the first if it misses B's rectangles; if it hits
    // them the candidate is lost and a new batch goes at the end, so it is still drawn over B. An
    // overlapping batch of the same material becomes the candidate itself.
    for (Batch* t = first; t; t = t->next) {
        if (candidate) {
            if (Overlaps(t->rects, b)) candidate = t->material == m ? t : nullptr;
        } else if (t->material == m) {
            candidate = t;
        }
    }
    PrimLink* link = Take<PrimLink>();
    if (!link) return void(++g_stats.dropped);
    if (!candidate) {
        candidate = Take<Batch>();
        if (!candidate) return void(++g_stats.dropped);
        new (candidate) Batch{m, nullptr, nullptr, RectTree{}, nullptr};
        (last ? last->next : first) = candidate;
        last = candidate;
        ++g_stats.batches;
    }
    // Done before the link is attached, so each linked primitive is covered by the overlap test.
    // If this fails for a new batch, the batch stays empty and Flush skips it.
    if (!Insert(candidate->rects, b)) return void(++g_stats.dropped);
    p->transformRecord = 0;
    *link = {p, nullptr};
    (candidate->last ? candidate->last->next : candidate->first) = link;
    candidate->last = link;
    ++g_stats.primitives;
}

// --- colours and contexts

void ZuUIRenderContext::InitRoot(const CZuUIRect& rect, const ZuUITransformRecord* record, int32_t mode) {
    *this = ZuUIRenderContext{};
    isRoot = 1;
    // Without any one of the three, batches stays null from the reset above and the drawing calls
    // on this context do nothing.
    auto* list = Take<ZuUIBatchList>();
    auto* records = Take<ZuUITransformRecord>();
    clip = Take<ZuUIClipRegion>();
    if (!list || !records || !clip) {
        clip = nullptr;  // nothing of this pass is drawn
        return;
    }
    ZuUIClipFromRect(clip, rect.Scaled(3), nullptr);
    records[0] = record ? *record : ZuUITransformRecord{ZuMatIdentity};
    *list = ZuUIBatchList{mode, records, 1, nullptr, nullptr, nullptr, nullptr, 0};
    if (g_zuGx) {
        // Kept so that Flush can restore it, since the setting is cleared below for modes other
        // than screen mode.
        list->savedSetting = g_zuGx->uiBatchSetting;
        if (mode != kZuUIScreenMode) {
            g_zuGx->uiBatchSetting = 0;
            if (!(g_zuGx->modeFlags & kModeHwRaster)) g_zuGx->modeFlags |= kModeDrawPriorityFIFO;
        }
        if (g_zuGx->secondMaterial) g_zuGx->secondMaterial->flags &= ~0x80u;
    }
    batches = list;
    g_pass = list;
    g_stats = ZuUIRenderStats{};
}

void ZuUIRenderContext::Derive(const ZuUIRenderContext& parent) {
    transformRecord = parent.transformRecord;
    batches = parent.batches;
    transform = parent.transform;
    colour = parent.colour;
    modulation = parent.modulation;
    isRoot = 0;
    // The child gets a region of its own so that its ClipToRect cannot narrow the parent's. If
    // there is no room the clip is null, and AddImage and AddText draw nothing.
    clip = parent.clip ? Take<ZuUIClipRegion>() : nullptr;
    if (clip) *clip = *parent.clip;
}

void ZuUIRenderContext::Translate(CZuVec2 pos) {
    // The step is taken along the current axes: under a scale of 2, pos (10, 0) becomes 80 eighths
    // and moves the translation by 160, or 20 pixels.
    transform.translation = transform.TransformPoint({pos.x * 8, pos.y * 8});
}

void ZuUIRenderContext::ApplyTransform(const CZuMat2D& matrix) {
    CZuMat2D m = matrix;
    m.translation = {m.translation.x * 8, m.translation.y * 8};
    transform = ZuMat2DCombine(m, transform);
}

void ZuUIRenderContext::ClipToRect(const CZuUIRect& rect) {
    if (!clip) return;
    ZuUIClipRegion r;
    ZuUIClipFromRect(&r, rect.Scaled(3), &transform);
    // Narrows in place and cannot widen. The region uses the transform of this moment, so a later
    // Translate does not move it.
    ZuUIClipIntersect(clip, *clip, r);
}

void ZuUIRenderContext::Modulate(CZuColour c) { modulation = CZuColour::Modulate(c, modulation); }

CZuColour ZuUIRenderContext::GetVertexColour(CZuColour c, bool useCurrent) const {
    return CZuColour::Modulate(useCurrent ? CZuColour::Modulate(c, colour) : c, modulation);
}

CZuMat2D ZuUIRenderContext::GetPixelTransform() const {
    CZuMat2D m = transform;
    m.translation = {m.translation.x >> 3, m.translation.y >> 3};
    return m;
}

void ZuUIRenderContext::AddImage(CZuMaterial* material, CZuTexture* texture, const CZuUIRect& rect, CZuSVec2 uv0,
                                 CZuSVec2 uv1, CZuColour c, bool useCurrent) {
    // Two negative sides have a positive product, hence the separate test of the width.
    if (!batches || !clip || int64_t(rect.w) * rect.h <= 0 || rect.w < 0) return;
    if (!material) {
        auto in = [](int16_t v) { return v >= 0 && v <= 4096; };
        // Coordinates within 0 to 4096 stay inside the texture, so clamping is chosen; a single
        // one outside turns it off.
        bool clamp = in(uv0.x) && in(uv0.y) && in(uv1.x) && in(uv1.y);
        material = ZuUIGetFrameMaterial(texture, clamp, 4, false, 0);
        if (!material) return void(++g_stats.dropped);
    }
    void* mem = Take<ImagePrimitive>();
    if (!mem) return void(++g_stats.dropped);
    auto* p = new (mem) ImagePrimitive();
    p->clip = *clip;
    p->transform = transform;
    p->colour = GetVertexColour(c, useCurrent);
    p->material = material;
    p->rect = rect;
    p->uv0 = uv0;
    p->uv1 = uv1;
    // Comes last, because Add asks for the bounds and the material straight away.
    batches->Add(p);
}

CZuUIRect ZuUITextBounds(const CZuGxFontPreparedData& text, CZuVec2 origin) {
    CZuUIRect r(origin, CZuVec2{0, 0});
    bool any = false;
    for (int32_t line = 0; line < text.GetNumLines(); ++line) {
        int32_t first = text.GetLineFirstChar(line), last = text.GetLineLastChar(line);
        // Lines without characters are skipped; if no line has any, the result is a zero-sized
        // rectangle at origin, which Add rejects for its lack of area.
        if (first > last) continue;
        for (int32_t i : {first, last}) {
            CZuGxFontPreparedData::Rect c = text.GetCharRect(i);
            CZuUIRect cr(c.x + origin.x, c.y + origin.y, c.width, c.height);
            if (any) {
                r.Union(cr);
            } else {
                r = cr;
                any = true;
            }
        }
    }
    return r;
}

void ZuUIRenderContext::AddText(CZuGxFontPreparedData* text, CZuVec2 origin, CZuColour c, bool useCurrent) {
    if (!batches || !clip || !text || !text->font) return;
    CZuUIRect bounds = ZuUITextBounds(*text, origin);
    CZuColour vertex = GetVertexColour(c, useCurrent);
    // A batch has one material, so each font page becomes its own primitive with the same bounds.
    // A page that none of the characters use yields no vertices in Prepare and so adds nothing to
    // the draw.
    for (int32_t page = 0; page < text->font->GetNumMaterials(); ++page) {
        void* mem = Take<TextPrimitive>();
        if (!mem) return void(++g_stats.dropped);
        auto* p = new (mem) TextPrimitive();
        p->clip = *clip;
        p->transform = transform;
        p->colour = vertex;
        p->text = text;
        p->origin = origin;
        p->bounds = bounds;
        p->page = page;
        batches->Add(p);
    }
}

namespace {
// Outlines go straight to the graphics library: eighths of a pixel in screen mode, else
// through the context's transform record.
ZuUIOutlineDrawer OutlineDrawerFor(const ZuUIBatchList& list, int32_t record) {
    if (list.mode == kZuUIScreenMode) return ZuUIOutlineDrawer(512);
    return ZuUIOutlineDrawer(&list.records[record].matrix);
}
}  // namespace

void ZuUIRenderContext::DrawOutline(const CZuUIRect& rect, CZuColour c, bool clipped) const {
    if (!batches) return;
    ZuUIOutlineDrawer drawer = OutlineDrawerFor(*batches, transformRecord);
    if (!clipped || !clip) {
        CZuUIRect box = rect.Scaled(3).BoundsUnder(transform);
        CZuVec2 p[5] = {{box.x, box.y}, {box.x, box.y + box.h}, {box.x + box.w, box.y + box.h}, {box.x + box.w, box.y},
                        {box.x, box.y}};
        drawer.Draw(kZuUIPrimLineStrip, p, 5, c);
        return;
    }
    ZuUIClipRegion own, r;
    ZuUIClipFromRect(&own, rect.Scaled(3), &transform);
    ZuUIClipIntersect(&r, own, *clip);
    if (r.IsEmpty()) return;
    CZuVec2 p[16];
    // At most 15 points, since the sixteenth place is needed to close the line.
    int32_t n = r.GetPoints(p, 15);
    if (n < 3) return;
    p[n] = p[0];  // closed
    drawer.Draw(kZuUIPrimLineStrip, p, n + 1, c);
}

void ZuUIRenderContext::DrawCorners(const CZuUIRect& rect, CZuColour c) const {
    if (!batches) return;
    CZuUIRect box = rect.Scaled(3).BoundsUnder(transform);
    if (batches->mode == kZuUIScreenMode) {
        ZuUIDrawCorners(box, c, 512);
    } else {
        ZuUIDrawCorners(box, c, batches->records[transformRecord].matrix);
    }
}

void ZuUIRenderContext::Flush() {
    ZuUIBatchList* list = batches;
    if (!list) return;
    bool hw = g_zuGx && (g_zuGx->modeFlags & kModeHwRaster);
    int32_t type = hw ? kZuGxTriangleList : kZuGxPolygonList;
    bool screen = list->mode == kZuUIScreenMode;
    for (Batch* b = list->first; b; b = b->next) {
        int32_t nv = 0, ni = 0;
        for (PrimLink* l = b->first; l; l = l->next) {
            l->prim->Prepare();
            nv += l->prim->GetVertexCount();
            ni += l->prim->GetIndexCount(type);
        }
        if (nv == 0 || ni == 0) continue;
        if (nv > 0xffff) {
            ZuGxReportDroppedDraw();  // indices are 16 bits
            continue;
        }
        CZuUIPrimitive::Streams s{};
        if (screen) {
            s.screen = Take<CZuSVec2>(uint32_t(nv));
        } else {
            s.camera = Take<CZuSVec3>(uint32_t(nv));
            s.normals = Take<CZuSVec3>(uint32_t(nv));
        }
        s.uvs = Take<CZuSVec2>(uint32_t(nv));
        s.colours = Take<CZuColour>(uint32_t(nv));
        s.indices = Take<uint16_t>(uint32_t(ni));
        // A stream that found no room costs the whole batch, and the loop goes on with the next.
        if (!(screen ? s.screen != nullptr : s.camera && s.normals) || !s.uvs || !s.colours || !s.indices) {
            ++g_stats.dropped;
            continue;
        }
        for (PrimLink* l = b->first; l; l = l->next)
            l->prim->WriteVertices(type, list->mode, &list->records[l->prim->transformRecord], &s);
        ZuGxSetMaterial(b->material);
        if (screen) {
            ZuGxSetVertStreamScreenSpace(s.screen, s.vertices, 0);
        } else {
            ZuGxSetVertStreamCameraSpace(s.camera, s.vertices);
            ZuGxSetNormStream(s.normals, s.vertices);
        }
        ZuGxSetUVStream(s.uvs, 0);
        ZuGxSetColStream(s.colours, s.vertices);
        if (g_zuGx && !(g_zuGx->flags2 & kZuGxFlag2NoDraw)) ZuGxDrawPrims(type, s.indices, s.indexCount);
        if (g_zuGx) {
            int32_t dropped = g_zuGx->streams.dropped;
            ZuGxResetStreams();
            g_zuGx->streams.dropped = dropped;
        }
    }
    // Emptying the list makes a second Flush draw nothing, and forgetting the material nodes keeps
    // them from being handed out again.
    list->first = list->last = nullptr;
    list->head = list->tail = nullptr;
    if (g_zuGx) g_zuGx->uiBatchSetting = list->savedSetting;
    // A newer InitRoot may have put its own pass here, which must stay.
    if (g_pass == list) g_pass = nullptr;
}

// --- frame materials

uint64_t ZuUIFrameMaterialKey(CZuTexture* texture, bool clamp, int32_t blendMode, bool smooth, int32_t mode) {
    // Clamp, blend mode 4, not smooth and mode 0 give 0x40104 in the low half: 0x4, 0x100 and 4 <<
    // 16. The texture address sits above, so requests for one texture sort next to each other.
    uint32_t low = uint32_t(mode & 3) | (smooth ? 0u : 0x4u) | (clamp ? 0x100u : 0u) | (uint32_t(blendMode) << 16);
    return (uint64_t(reinterpret_cast<uintptr_t>(texture)) << 32) | low;
}

CZuMaterial* ZuUIGetFrameMaterial(CZuTexture* texture, bool clamp, int32_t blendMode, bool smooth, int32_t mode) {
    ZuUIBatchList* list = g_pass;
    if (!list) return nullptr;
    uint64_t key = ZuUIFrameMaterialKey(texture, clamp, blendMode, smooth, mode);
    // Starts at the end nearer in key value: with head 10, tail 100 and key 90, 80 <= 10 fails and
    // the search runs from the tail. A key below the head would wrap in the unsigned subtraction,
    // so it is tested by itself.
    bool fromHead = !list->head || key - list->head->key <= list->tail->key - key || key < list->head->key;
    // The node before which key belongs (null: at the end).
    MaterialNode* at = nullptr;
    if (fromHead) {
        at = list->head;
        while (at && at->key < key) at = at->next;
    } else {
        MaterialNode* n = list->tail;
        while (n && n->key > key) at = n, n = n->prev;
        // Walking back stops on an equal key in n, while walking forward leaves it in at.
        if (n && n->key == key) return n->material;
    }
    if (at && at->key == key) return at->material;
    MaterialNode* node = Take<MaterialNode>();
    CZuMaterial* m = node ? ZuGxAllocFrameMaterial() : nullptr;
    if (!m) return nullptr;
    m->textures[0] = texture;
    m->SetAlphaBlend(uint32_t(blendMode));
    if (!smooth || mode == 2) m->flags |= kMatFlat;
    m->flags = (m->flags & ~0x3u) | uint32_t(mode & 3);
    m->SetClampStage0(clamp);
    // The new node goes between prev and at; a null on either side means that the list's head or
    // tail must change instead.
    MaterialNode* prev = at ? at->prev : list->tail;
    *node = {key, m, prev, at};
    (prev ? prev->next : list->head) = node;
    (at ? at->prev : list->tail) = node;
    return m;
}

// --- image functions

CZuSVec2 ZuUIGetTextureSize(const CZuMaterial* material) {
    const CZuTexture* t = material ? material->textures[0] : nullptr;
    if (!t) return {0, 0};
    int32_t w = int32_t(t->image.width), h = int32_t(t->image.height);
    // With this flag uvScale is a 12-bit factor on the size: width 512 with 2048 gives 256.
    if (material->flags & kMatStage0Direct) {
        w = w * t->uvScale[0] >> 12;
        h = h * t->uvScale[1] >> 12;
    }
    return {int16_t(w), int16_t(h)};
}

namespace {
// The atlas page holding image and the image's region of it in 12-bit fractions, or null.
CZuMaterial* FindImageRegion(CZuMaterial* image, ZuResPartRect* out) {
    CZuResManager* m = ZuResManager();
    return m ? static_cast<CZuMaterial*>(m->FindBuildDataForMaterial(image, out)) : nullptr;
}

CZuSVec2 OwnTextureSize(const CZuMaterial* image) {
    const CZuTexture* t = image ? image->textures[0] : nullptr;
    return t ? CZuSVec2{int16_t(t->image.width), int16_t(t->image.height)} : CZuSVec2{0, 0};
}
}  // namespace

CZuSVec2 ZuUIGetImageSize(CZuMaterial* image) {
    ZuResPartRect r{};
    if (CZuMaterial* page = FindImageRegion(image, &r)) {
        // A page 1024 wide and a region width of 256 give 1024 * 256 >> 12 = 64 texels.
        CZuSVec2 s = ZuUIGetTextureSize(page);
        return {int16_t(s.x * r.width >> 12), int16_t(s.y * r.height >> 12)};
    }
    return OwnTextureSize(image);
}

CZuMaterial* ZuUIResolveImage(CZuMaterial* image, ZuUIImagePlacement* at) {
    ZuResPartRect r{};
    if (CZuMaterial* page = FindImageRegion(image, &r)) {
        CZuSVec2 s = ZuUIGetTextureSize(page);
        *at = {int16_t(s.x * r.x >> 12), int16_t(s.y * r.y >> 12), s.x, s.y};
        return page;
    }
    // An image not found on a page serves as its own page, placed at 0, 0; without a texture the
    // size is 0 as well.
    CZuSVec2 s = OwnTextureSize(image);
    *at = {0, 0, s.x, s.y};
    return image;
}

ZuUIImagePlacement ZuUIGetImagePlacement(CZuMaterial* image) {
    ZuUIImagePlacement at;
    ZuUIResolveImage(image, &at);
    return at;
}

CZuSVec2 ZuUIImageUV(CZuVec2 p, const ZuUIImagePlacement& at, bool fromOrigin) {
    // No usable page size: the point is passed through unconverted, which also avoids dividing by
    // zero.
    if (at.w <= 0 || at.h <= 0) return {int16_t(p.x), int16_t(p.y)};
    int64_t x = p.x + (fromOrigin ? at.x : 0), y = p.y + (fromOrigin ? at.y : 0);
    auto uv = [](int64_t n, int64_t extent) {
        // Rounding up for positive n lets the way back, times extent >> 12, find the same texel: n
        // = 1 and extent = 3 give 1366, and 1366 * 3 >> 12 is 1, where 1365 would give 0.
        return int16_t(std::clamp<int64_t>((n * 4096 + extent - 1) / extent, -32768, 32767));
    };
    return {uv(x, at.w), uv(y, at.h)};
}

// Returns a copy; the counts stay readable after Flush, until an InitRoot resets them.
ZuUIRenderStats ZuUIGetRenderStats() { return g_stats; }

}  // namespace zu
