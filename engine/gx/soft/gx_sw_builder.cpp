/*
 * Turns the current vertex streams and material into records for the software rasteriser and files
 * each record in an ordering-table bucket. ZuGxDrawPrimsSWRaster checks the draw, obtains lit
 * colours and environment UVs, fills a Draw with what all its primitives share, then lets that
 * Draw reject, cull, project and write each primitive. Records hold pointers to transformed
 * vertices and to the material, not copies, so both must stay valid until the records are
 * rasterised. Buckets for 3D draws come from the depth mapping that ZuGxUpdateDepthMapping
 * computes beforehand, while screen-space draws use one slot's bucket. Sprites on a rotated or
 * half-resolution screen are first rewritten as quads and sent through the same entry point.
 */
#include "engine/gx/soft/gx_sw_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "engine/gx/soft/gx_texture_sw.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/stream/gx_transform.h"

namespace zu {

// Written by ZuGxUpdateDepthMapping and read by the depth conversions and Draw::Bucket, so it must
// match the current near, far and table settings before 3D primitives are built.
ZuGxDepthMapping g_zuGxDepth;

namespace {

// Indexed by Draw::mode: bit 0 gouraud, bit 1 textured, bit 2 environment-mapped. Offsets count
// words from the record's start, and -1 marks an absent field. Entry 3, for example, has the
// texture in word 2, then colour, vertex and UV from word 3 with a stride of 3, so a triangle
// takes 3 + 3 * 3 = 12 words and a quad 15. Entries 4 and 5 stay empty because environment mapping
// needs a texture.
constexpr ZuGxRecordLayout kLayouts[8] = {
    {0x40000000, 6, 7, 3, 2, -1, -1, -1, 1},  {0x42000000, 8, 10, 3, 2, -1, -1, -1, 2},
    {0x48000000, 10, 12, 4, 2, 3, 5, -1, 2},  {0x4A000000, 12, 15, 4, 3, 2, 5, -1, 3},
    {0, 0, 0, -1, -1, -1, -1, -1, 0},         {0, 0, 0, -1, -1, -1, -1, -1, 0},
    {0x58000000, 13, 16, 4, 2, 3, 5, 6, 3},   {0x5A000000, 15, 19, 4, 3, 2, 5, 6, 4},
};
// Used when a draw ends up without per-vertex colours; textured unlit draws replace it with
// 0xFFFFFFFF.
constexpr uint32_t kConstantColour = 255;
// Sizes the reversed-index array in Draw::Polygons, which skips longer polygons.
constexpr int32_t kMaxPolygon = 63;

// Verdict of the cull test: drop the face, write its corners in the given order, or write them in
// the opposite winding.
enum Facing { kSkip, kAsIs, kReversed };

// A texture's UV scale applies as GL's texture matrix applies it: atlas pages take UVs past 1.0.
int32_t ScaleUV(int32_t uv, int32_t scale) { return scale == 4096 ? uv : int32_t((int64_t(uv) * scale) >> 12); }

// Copies the four bytes as they lie in memory, which avoids reading the colour through a pointer
// of another type.
uint32_t Word(const CZuColour& c) {
    uint32_t v;
    std::memcpy(&v, &c, 4);
    return v;
}

// What one draw call writes.
struct Draw {
    CZuGxContext* c;
    ZuGxStreamState* s;
    ZuGxTransformedVertex* v;
    const ZuGxRecordLayout* layout;
    int32_t mode;
    const CZuColour* colours;  // per vertex, or null
    uint32_t constant;
    ZuSwMaterial* material;    // textured draws
    uint32_t kindBits;         // RGB-lit, blend mode, depth cue
    bool screen;
    ZuGxOTBucket* slotBucket;  // screen space
    // 2 draws both sides, 0 only back faces, and Decide treats other values as front faces only.
    int32_t cull;
    bool gouraud, textured, env;
    // Fixed point with 4096 as 1.0, replaced by the texture's own scale in textured draws.
    int32_t uvScale[2] = {4096, 4096};

    uint32_t ColourOf(uint16_t i) const { return colours ? Word(colours[i]) : constant; }
    // Stores the vertex's address, so a projection done after the record is written would still be
    // seen through it.
    ZuSwWord Vertex(uint16_t i) const { return reinterpret_cast<ZuSwWord>(v + i); }
    // Adds the context's offset before scaling and packs u in the low half, v in the high half.
    // The uint16_t casts keep a negative u from spilling into v: -1 becomes 0xFFFF. Without a UV
    // stream the offset alone is used.
    ZuSwWord UV(uint16_t i) const {
        const CZuSVec2* uv = s->uvs[0];
        int32_t u = ScaleUV((uv ? uv[i].x : 0) + c->uvOffset[0][0], uvScale[0]);
        int32_t w = ScaleUV((uv ? uv[i].y : 0) + c->uvOffset[0][1], uvScale[1]);
        return ZuSwWord(uint32_t(uint16_t(u)) | uint32_t(uint16_t(w)) << 16);
    }
    // Widens two bytes per vertex to the 4096-is-1.0 range: 255 becomes 4080.
    ZuSwWord Env(uint16_t i) const {
        const uint8_t* e = s->envUVsSw + size_t(i) * 2;
        return ZuSwWord(uint32_t(e[0] * 16) | uint32_t(e[1] * 16) << 16);
    }
    // ANDs the clip flags, so a bit survives only when every corner has it. A primitive whose
    // corners lie outside different edges is kept, since it may still cross the view.
    bool Outside(const uint16_t* ids, int32_t n) const {
        uint16_t f = kZuGxClipOutside;
        for (int32_t k = 0; k < n; ++k) f &= v[ids[k]].flags;
        return f != 0;
    }
    // Projection is put off until a primitive needs it, so 3D faces that are rejected or culled
    // first never cost one.
    void Project(const uint16_t* ids, int32_t n) const {
        for (int32_t k = 0; k < n; ++k)
            if (v[ids[k]].flags & kZuGxNeedsProjection) ZuGxProjectVertex(v + ids[k]);
    }
    // Picks the bucket a record is sorted into; a fixed far depth on the context overrides the
    // vertices' own depth.
    ZuGxOTBucket* Bucket(const uint16_t* ids, int32_t n) const {
        if (screen) return slotBucket;
        int32_t bucket;
        if (c->farZ != -1) {
            bucket = ZuGxSortDepthToBucket(c->farZ);
        } else {
            // The farthest corner decides: depths 100, 300 and 200 sort as 300, plus the context's
            // offset.
            int32_t z = v[ids[0]].z;
            for (int32_t k = 1; k < n; ++k) z = std::max(z, v[ids[k]].z);
            bucket = ZuGxDepthToBucket(z + c->zOffset);
        }
        // The mapping may have been computed for more buckets than the current table holds, and
        // depths before near or past far fall outside the range. The inner max keeps the clamp's
        // bounds in order when the count is 0.
        int32_t count = std::min(g_zuGxDepth.buckets, c->ot.tableCount);
        bucket = std::clamp(bucket, 0, std::max(count - 1, 0));
        return c->ot.table + bucket;
    }
    // Back faces that are to be shown come out reversed, so they are written with front winding.
    Facing Decide(bool front) const {
        if (cull == 2) return front ? kAsIs : kReversed;
        if (cull == 0) return front ? kSkip : kReversed;
        return front ? kAsIs : kSkip;
    }
    // 3D triangles are tested on unprojected vertices; screen-space ones need Project first,
    // because Cross reads sx and sy. Corners (0,0), (0,10), (10,10) give 0 * 0 - 10 * 10 = -100, a
    // front face. Zero area counts as back.
    bool FrontTriangle(uint16_t a, uint16_t b, uint16_t d) const {
        if (!screen) return ZuGxTriangleFaces(v[a], v[b], v[d]);
        return Cross(a, b, d) < 0;
    }
    // The edges are widened to 64 bits so that their products cannot overflow.
    int64_t Cross(uint16_t a, uint16_t b, uint16_t d) const {
        int64_t ex = v[b].sx - v[a].sx, ey = v[b].sy - v[a].sy, fx = v[d].sx - v[b].sx, fy = v[d].sy - v[b].sy;
        return ex * fy - ey * fx;
    }

    // A triangle or quad (n 3 or 4) through the set-up table.
    void Polygon(const uint16_t* ids, int32_t n) {
        // Screen-space callers have already projected to test facing; for 3D faces this is the
        // first projection.
        Project(ids, n);
        int32_t words = n == 3 ? layout->triangleWords : layout->quadWords;
        ZuSwWord* r = ZuGxAllocRecord(words);
        if (!r) return;
        const ZuGxRecordLayout& L = *layout;
        for (int32_t k = 0; k < n; ++k) {
            r[L.vertex + k * L.perVertex] = Vertex(ids[k]);
            if (gouraud) r[L.colour + k * L.perVertex] = ColourOf(ids[k]);
            if (textured) r[L.uv + k * L.perVertex] = UV(ids[k]);
            if (env) r[L.env + k * L.perVertex] = Env(ids[k]);
        }
        // The index works out as 2 for triangles and quads alike, so a flat face takes the colour
        // of the third corner written.
        if (!gouraud) r[L.colour] = ColourOf(ids[n - 1 < 2 ? n - 1 : 2]);
        if (textured) r[L.texture] = reinterpret_cast<ZuSwWord>(material);
        // The two constants are 3 << 19 and 4 << 19, the corner count placed above kindBits'
        // neighbours in the kind word.
        r[1] = L.kind | (n == 3 ? 0x180000u : 0x200000u) | kindBits;
        ZuGxInsertRecord(Bucket(ids, n), r);
    }
    // A polygon-list record, field by field.
    void Long(const uint16_t* ids, int32_t n) {
        // Polygons tests facing only, so a polygon lying wholly outside is dropped here, before
        // any record is allocated.
        if (Outside(ids, n)) return;
        Project(ids, n);
        // Words per corner. A gouraud textured pentagon has 3 each, so its record takes 2 + 1 + 5
        // * 3 = 18 words. The fields follow the same order as in kLayouts.
        int32_t per = (gouraud ? 1 : 0) + 1 + (textured ? 1 : 0) + (env ? 1 : 0);
        ZuSwWord* r = ZuGxAllocRecord(2 + (gouraud ? 0 : 1) + (textured ? 1 : 0) + n * per);
        if (!r) return;
        int32_t w = 2;
        if (!gouraud) r[w++] = ColourOf(ids[0]);
        if (textured) r[w++] = reinterpret_cast<ZuSwWord>(material);
        for (int32_t k = 0; k < n; ++k) {
            if (gouraud) r[w++] = ColourOf(ids[k]);
            r[w++] = Vertex(ids[k]);
            if (textured) r[w++] = UV(ids[k]);
            if (env) r[w++] = Env(ids[k]);
        }
        r[1] = layout->kind | uint32_t(n) << kZuSwVertexCountShift | kindBits;
        ZuGxInsertRecord(Bucket(ids, n), r);
    }

    // Triangles with a repeated index have no area and are dropped, which also removes the joining
    // triangles of stitched strips.
    void Triangle(uint16_t a, uint16_t b, uint16_t d) {
        uint16_t ids[3] = {a, b, d};
        if (a == b || b == d || a == d || Outside(ids, 3)) return;
        if (screen) Project(ids, 3);
        Facing f = Decide(FrontTriangle(a, b, d));
        if (f == kSkip) return;
        // Exchanging the first and third corners turns the winding round and leaves the middle one
        // in place.
        if (f == kReversed) std::swap(ids[0], ids[2]);
        Polygon(ids, 3);
    }
    // Corners come in order around the outline. Only equal opposite corners are refused; with two
    // equal neighbours the quad is still a triangle and is kept.
    void Quad(uint16_t a, uint16_t b, uint16_t d, uint16_t e) {
        uint16_t ids[4] = {a, b, d, e};
        if (a == d || b == e || Outside(ids, 4)) return;
        if (screen) Project(ids, 4);
        Facing f;
        if (screen) {
            // The quad faces away only if none of its four corners turns the front way, so one
            // with no area at all counts as away.
            bool away = Cross(a, b, d) >= 0 && Cross(b, d, e) >= 0 && Cross(d, e, a) >= 0 && Cross(e, a, b) >= 0;
            f = Decide(!away);
        } else {
            // When the two halves of a bent quad disagree, it is drawn as it stands whatever the
            // cull mode, since one half would otherwise vanish.
            bool first = ZuGxTriangleFaces(v[a], v[b], v[d]), second = ZuGxTriangleFaces(v[a], v[d], v[e]);
            f = first != second ? kAsIs : Decide(first);
        }
        if (f == kSkip) return;
        if (f == kReversed) std::swap(ids[0], ids[2]);
        Polygon(ids, 4);
    }
    void Line(uint16_t a, uint16_t b) {
        uint16_t ids[2] = {a, b};
        if (a == b || Outside(ids, 2)) return;
        Project(ids, 2);
        uint32_t ca = ColourOf(a), cb = ColourOf(b);
        // True if either end has an outside flag; lines with both ends outside the same edge have
        // already returned.
        bool clipped = (v[a].flags | v[b].flags) & kZuGxClipOutside;
        bool twoColours = gouraud && ca != cb;
        // Lines keep only the depth cue and fixed-far bits; blend mode and RGB lighting are masked
        // off.
        uint32_t cue = kindBits & (0xFFu << kZuSwDepthCueShift | kZuSwKindFixedFar);
        if (twoColours || clipped) {
            ZuSwWord* r = ZuGxAllocRecord(6);
            if (!r) return;
            r[1] = kZuSwKindGouraudLine | cue;
            // A clipped line of one colour also uses this longer record, with the first colour
            // written at both ends.
            r[2] = ca, r[3] = Vertex(a), r[4] = twoColours ? cb : ca, r[5] = Vertex(b);
            ZuGxInsertRecord(Bucket(ids, 2), r);
            return;
        }
        ZuSwWord* r = ZuGxAllocRecord(5);
        if (!r) return;
        r[1] = cue;
        r[2] = ca, r[3] = Vertex(a), r[4] = Vertex(b);
        ZuGxInsertRecord(Bucket(ids, 2), r);
    }
    // Writes a one-vertex record with a texel origin and size taken from a pair of UVs per sprite.
    // It neither projects nor tests for clipping.
    void Sprite(uint16_t i) {
        ZuSwWord* r = ZuGxAllocRecord(7);
        if (!r) return;
        const CZuSVec2* uv = s->uvs[0];
        int32_t pw = material ? material->uScale : 0, ph = material ? material->vScale : 0;
        int32_t ox = c->uvOffset[0][0], oy = c->uvOffset[0][1];
        int32_t s0 = 0, t0 = 0, w = 0, h = 0;
        if (uv) {
            const CZuSVec2 &p = uv[size_t(i) * 2], &q = uv[size_t(i) * 2 + 1];
            // Each edge is converted to texels before subtracting, so sprites that share a UV edge
            // share the texel too. With a scale of 64 and no offset, u from 1024 to 3072 gives
            // origin 16, end 48 and width 32.
            s0 = ScaleUV(ox + p.x, uvScale[0]) * pw >> 12, t0 = ScaleUV(oy + p.y, uvScale[1]) * ph >> 12;
            w = (ScaleUV(ox + q.x, uvScale[0]) * pw >> 12) - s0, h = (ScaleUV(oy + q.y, uvScale[1]) * ph >> 12) - t0;
        }
        // Only the blend bits are carried over; depth cue and RGB lighting are left out.
        r[1] = kZuSwKindSprite | (kindBits & (7u << kZuSwBlendShift));
        r[2] = reinterpret_cast<ZuSwWord>(material);
        r[3] = ColourOf(i);
        r[4] = Vertex(i);
        r[5] = ZuSwWord(uint32_t(uint16_t(s0)) | uint32_t(uint16_t(t0)) << 16);
        r[6] = ZuSwWord(uint32_t(uint16_t(w)) | uint32_t(uint16_t(h)) << 16);
        ZuGxInsertRecord(screen ? slotBucket : c->ot.table, r);
    }
    // Polygon lists: split at repeated indices, each face once or twice by its edge signs.
    void Polygons(const uint16_t* indices, int32_t count) {
        // The repeated index is a separator and belongs to neither polygon's start: 5 6 7 8 8 1 2
        // 3 yields 5 6 7 8 and then 1 2 3.
        for (int32_t start = 0, end = 0; start < count; start = end + 1) {
            // A repeated index ends a polygon.
            for (end = start + 1; end < count && indices[end] != indices[end - 1];) ++end;
            int32_t n = end - start;
            const uint16_t* p = indices + start;
            if (n < 3 || n > kMaxPolygon) continue;
            if (screen) Project(p, n);
            // Each run of three corners votes. A concave or bent polygon can have both signs, and
            // is then written in both windings when cull is 2.
            bool front = false, back = false;
            for (int32_t e = 0; e < n; ++e) {
                uint16_t a = p[e], b = p[(e + 1) % n], d = p[(e + 2) % n];
                bool f = screen ? Cross(a, b, d) < 0 : ZuGxTriangleFaces(v[a], v[b], v[d]);
                (f ? front : back) = true;
            }
            uint16_t reversed[kMaxPolygon];
            for (int32_t e = 0; e < n; ++e) reversed[e] = p[n - 1 - e];
            bool asIs = cull == 2 ? front : cull == 1 ? front : false;
            bool rev = cull == 2 || cull == 0 ? back : false;
            if (asIs) Long(p, n);
            if (rev) Long(reversed, n);
        }
    }
};

// Zero is handled apart because __builtin_clz is undefined for it.
int32_t BitLength(uint32_t v) { return v ? 32 - __builtin_clz(v) : 0; }

}  // namespace

// Returns null for modes outside 0 to 7 and for 4 and 5, which ask for environment mapping without
// a texture.
const ZuGxRecordLayout* ZuGxRecordLayoutFor(int32_t mode) {
    if (mode < 0 || mode > 7 || mode == 4 || mode == 5) return nullptr;
    return &kLayouts[mode];
}

// Derives the fixed-point factors between depth and bucket. Transformed z carries 6 more fraction
// bits than the scaled near and far, hence the factor 64. With 1024 buckets, no safety values,
// scaled near 0 and far 4096, bucketScale is 1024 * 4096 / 262144 = 16, and z = 2048 * 64 lands in
// bucket 512.
void ZuGxUpdateDepthMapping(int32_t nearZ, int32_t farZ) {
    if (!g_zuGx) return;
    const ZuGxTransformState& x = g_zuGx->xf;
    const ZuGxSwSettings& k = g_zuGxSw.settings;
    ZuGxDepthMapping& m = g_zuGxDepth;
    int32_t sNear = x.scaledNear, sFar = x.scaledFar, s = x.zScale;
    // A shift of -1 takes the configured table size; 0 to 31 derives the count from the far depth;
    // other values give 0.
    int32_t n = k.otBucketShift == -1 ? k.polyOTSize : (k.otBucketShift >= 0 && k.otBucketShift < 32 ? sFar >> k.otBucketShift : 0);
    // A shifted far depth can ask for more buckets than the table has.
    n = std::clamp(n, 0, std::max(k.polyOTSize, 0));
    int32_t g = k.polyOTSizeSafety, h = k.zDepthOfsSafety;
    // Starts from defaults, so a factor whose divisor is zero below is simply not set.
    m = ZuGxDepthMapping{};
    m.buckets = n, m.nearZ = nearZ, m.scaledNear = sNear;
    if (g != 0) {
        // With a bucket reserve, the depth range is spread over n - g buckets only.
        int64_t n2 = n - g;
        int64_t range = int64_t(sFar - sNear) * 64;
        if (range) m.bucketScale = int32_t(n2 * 4096 / range);
        if (farZ != nearZ) m.depthScale = int32_t(n2 * 4096 / (farZ - nearZ));
        if (n != g && n2) m.bucketToDepth = int32_t((int64_t(farZ - nearZ) << 12) / n2);
    } else {
        // Without a reserve, the depth offset allowance extends the far end instead; it is
        // multiplied by zScale where the scaled range is used.
        int64_t span = int64_t(farZ) + h - nearZ;
        if (span != 0) {
            int64_t range = (int64_t(sFar - sNear) + (int64_t(s) * h >> 12)) * 64;
            if (range) m.bucketScale = int32_t(int64_t(n) * 4096 / range);
            m.depthScale = int32_t(int64_t(n) * 4096 / span);
        }
        if (n != 0) m.bucketToDepth = int32_t((span << 12) / n);
    }
    // Uses the truncated scale, so it shows how far the buckets really reach: 1000 buckets over
    // the same 0 to 4096 give scale 15, not 15.625, and a last depth of 4266.
    m.lastBucketDepth = m.bucketScale ? int32_t((int64_t(sNear) * 64 + int64_t(n) * 4096 / m.bucketScale) >> 6) : sFar;
}

// Takes the z of transformed vertices. The result is not clamped, so callers must limit it to the
// table.
int32_t ZuGxDepthToBucket(int32_t z) {
    return int32_t((int64_t(z) - int64_t(g_zuGxDepth.scaledNear) * 64) * g_zuGxDepth.bucketScale >> 12);
}
// Takes a depth in the units of nearZ, such as the context's farZ, and is not clamped either.
int32_t ZuGxSortDepthToBucket(int32_t d) {
    return int32_t((int64_t(d) - g_zuGxDepth.nearZ) * g_zuGxDepth.depthScale >> 12);
}
// Approximate inverse of ZuGxSortDepthToBucket, because both factors are truncated.
int32_t ZuGxBucketToDepth(int32_t i) {
    return int32_t((int64_t(i) * g_zuGxDepth.bucketToDepth >> 12) + g_zuGxDepth.nearZ);
}

// Packs a 12-bit fixed-point offset into a byte: exponent in the low four bits, signed mantissa in
// the high four. 40960 gives c = 80, which has 7 bits, so e = 4 and the mantissa is 5: 0x54.
// Values from 0 to 4095 encode as 0.
uint32_t ZuGxEncodeDepthCue(int32_t v) {
    if (v >= 0 && v <= 4095) return 0;
    int32_t c = (v >> 9) & ~7;
    int32_t e = std::max(BitLength(uint32_t(c < 0 ? -int64_t(c) : c)) - 3, 0);
    return uint32_t(e | (c >> e) << 4) & 0xff;
}

// A fixed far depth takes precedence over the z offset, as in Draw::Bucket, and is marked by its
// own bit.
uint32_t ZuGxDepthCueBits() {
    const CZuGxContext& c = *g_zuGx;
    int32_t s = c.xf.zScale;
    if (c.farZ != -1) return ZuGxEncodeDepthCue(int32_t(int64_t(c.farZ) * s)) << kZuSwDepthCueShift | kZuSwKindFixedFar;
    if (c.zOffset == 0) return 0;
    return ZuGxEncodeDepthCue(int32_t(int64_t(c.zOffset) * s)) << kZuSwDepthCueShift;
}

// Mode 5 leaves the choice to the first texture: 4 if it is translucent, otherwise 0.
int32_t ZuGxMaterialBlendMode(const CZuMaterial* m) {
    int32_t mode = int32_t(m->GetAlphaBlend());
    if (mode != 5) return mode;
    const CZuTexture* t = m->textures[0];
    return t && (t->flags & kTexTranslucent) ? 4 : 0;
}

// The top byte, alpha, is ignored.
bool ZuGxIsGrey(uint32_t colour) {
    uint32_t r = colour & 0xff, g = (colour >> 8) & 0xff, b = (colour >> 16) & 0xff;
    return r == g && g == b;
}

// Keeps the palette's tint ramp in step with the material's ambient colour. White removes the
// ramp, other greys leave things as they are, and a colour builds a new one unless the last entry,
// which holds the full colour, already matches.
void ZuGxUpdateTintRamp(CZuTexture* t, const CZuMaterial* m) {
    if (!t || !m || !t->paletteLighting) return;
    uint32_t c = m->ambient;
    if (ZuGxIsGrey(c)) {
        if ((c & 0xff) == 255 && t->table32) t->SetTable32(nullptr, false);
        else return;
    } else if (t->table32 && t->table32[31] == c) {
        return;
    } else {
        // The texture frees an owned table through the module's allocator.
        auto* ramp = static_cast<uint32_t*>(zu::malloc(32 * sizeof(uint32_t)));
        if (!ramp) return;
        // Entry i is the colour times (i + 1) / 32: entry 0 uses 128 of 4096, entry 15 uses 2048,
        // one half.
        for (int32_t i = 0; i < 31; ++i) ramp[i] = ZuGxScaleColour(c, 4096 - 128 * (31 - i));
        ramp[31] = c;
        t->SetTable32(ramp, true);
    }
    auto* e = static_cast<ZuGxPaletteEntry*>(t->paletteLighting);
    // The palette source must point to the new table before the rebuild, as the old one may no
    // longer exist.
    if (auto* sw = static_cast<ZuGxSwTexture*>(t->swObject)) sw->source.tintRamp = t->table32;
    // Every level changes with the ramp, whatever the source colours do.
    if (e->memory) ZuGxBuildLitPalette(e, false);
}

// Expands each sprite to a quad with its own corners, UVs, normals and colours, then replaces the
// context's streams with these and draws them. The count limit keeps four vertices per sprite
// within 16 bits: 0x3fff * 4 = 65532.
void ZuGxDrawSpritesSW(const uint16_t* indices, int32_t count) {
    CZuGxContext& c = *g_zuGx;
    ZuGxStreamState& s = c.streams;
    const auto* pos = static_cast<const CZuSVec2*>(s.verts);
    const CZuSVec2* uv = s.uvs[0];
    CZuMaterial* m = s.overrideMaterial ? s.overrideMaterial : c.currentMaterial;
    if (!pos || !uv || !m || count <= 0 || count > 0x3fff) return;
    const CZuTexture* t = m->textures[0];
    int32_t tw = t ? ScaleUV(t->image.width, t->uvScale[0]) : 0, th = t ? ScaleUV(t->image.height, t->uvScale[1]) : 0;
    // UVs use 4096 as 1.0, so a shift of 12 yields whole pixels. A UV width of 2048 on a 64-texel
    // texture gives 32 at screenShift 3, and 256, in eighths of a pixel, at 0.
    int32_t shift = s.screenShift + 9;
    const CZuSVec3* normals = s.normals;
    const CZuColour* colours = s.colours;
    auto* corners = static_cast<CZuSVec2*>(ZuGxDrawAlloc(uint32_t(count) * 4 * sizeof(CZuSVec2)));
    auto* uvs = static_cast<CZuSVec2*>(ZuGxDrawAlloc(uint32_t(count) * 4 * sizeof(CZuSVec2)));
    auto* n4 = normals ? static_cast<CZuSVec3*>(ZuGxDrawAlloc(uint32_t(count) * 4 * sizeof(CZuSVec3))) : nullptr;
    auto* c4 = colours ? static_cast<CZuColour*>(ZuGxDrawAlloc(uint32_t(count) * 4 * sizeof(CZuColour))) : nullptr;
    if (!corners || !uvs || (normals && !n4) || (colours && !c4)) return;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t k = indices[i];
        if (k >= s.vertCount) return;
        int32_t x = pos[k].x, y = pos[k].y;
        CZuSVec2 a = uv[size_t(k) * 2], b = uv[size_t(k) * 2 + 1];
        // The absolute value keeps mirrored sprites at a positive size; the mirroring survives in
        // the UVs.
        int32_t w = (std::abs(b.x - a.x) * tw) >> shift, h = (std::abs(b.y - a.y) * th) >> shift;
        CZuSVec2* q = corners + i * 4;
        // This corner order gives a negative Cross, so the quads count as front faces.
        q[0] = {int16_t(x), int16_t(y)}, q[1] = {int16_t(x), int16_t(y + h)};
        q[2] = {int16_t(x + w), int16_t(y + h)}, q[3] = {int16_t(x + w), int16_t(y)};
        CZuSVec2* u = uvs + i * 4;
        u[0] = {a.x, a.y}, u[1] = {a.x, b.y}, u[2] = {b.x, b.y}, u[3] = {b.x, a.y};
        for (int32_t j = 0; j < 4; ++j) {
            if (n4) n4[i * 4 + j] = normals[k];
            if (c4) c4[i * 4 + j] = colours[k];
        }
    }
    int32_t screenShift = s.screenShift;
    ZuGxSetVertStreamScreenSpace(corners, count * 4, screenShift == 3 ? 3 : 0);
    ZuGxSetUVStream(uvs, 0);
    if (n4) ZuGxSetNormStream(n4, count * 4);
    if (c4) ZuGxSetColStream(c4, count * 4);
    // Null indices select the sequential list, so nothing is drawn if four times the count exceeds
    // its length.
    ZuGxDrawPrimsSWRaster(kZuGxQuadList, nullptr, count * 4);
}

// Entry point for one draw call, which needs transformed vertices in the stream. It may change the
// primitive type first, then settles colours, environment UVs, material and screen slot before the
// switch, because every record written there depends on them.
void ZuGxDrawPrimsSWRaster(int32_t type, const uint16_t* indices, int32_t count) {
    CZuGxContext& c = *g_zuGx;
    ZuGxStreamState& s = c.streams;
    CZuMaterial* m = s.overrideMaterial ? s.overrideMaterial : c.currentMaterial;
    if (!m || (m->flags & kMatHidden) || type < 0 || type > kZuGxPolygonList || count <= 0 || !s.current) return;
    if (!indices) {
        if (count > c.sequentialCount) return;
        indices = c.sequentialIndices;
    }
    // All indices are checked before anything is written, so a bad one drops the whole draw and
    // not part of it.
    for (int32_t i = 0; i < count; ++i)
        if (indices[i] >= s.vertCount) return;
    if ((type == kZuGxQuadList || type == kZuGxQuadStrip) && s.colours && (m->flags & kMatFlat) &&
        !(m->flags & kMatUnlit)) {
        // Quads get one flat colour: when a pair of colours differs, triangles keep both.
        int32_t pairs = std::min(type == kZuGxQuadList ? count / 4 : (count - 2) / 2, s.colourCount / 2);
        bool differ = false;
        for (int32_t k = 0; k < pairs && !differ; ++k) differ = !(s.colours[2 * k] == s.colours[2 * k + 1]);
        if (differ && type == kZuGxQuadStrip) {
            type = kZuGxTriangleStrip;
        } else if (differ) {
            int32_t quads = count / 4;
            auto* list = static_cast<uint16_t*>(ZuGxFrameAlloc(uint32_t(quads) * 6 * sizeof(uint16_t)));
            if (!list) return;
            for (int32_t q = 0; q < quads; ++q) {
                const uint16_t* i = indices + q * 4;
                uint16_t* o = list + q * 6;
                // Splits corners 0 1 2 3 into 0 1 3 and 3 1 2. A flat triangle takes its third
                // corner's colour, so the halves show those of corners 3 and 2.
                o[0] = i[0], o[1] = i[1], o[2] = i[3], o[3] = i[3], o[4] = i[1], o[5] = i[2];
            }
            indices = list, count = quads * 6, type = kZuGxTriangleList;
        }
    }
    if (type == kZuGxSpriteList && ((c.rotation & 3) || g_zuGxSw.halfResShift)) {
        ZuGxDrawSpritesSW(indices, count);
        return;
    }
    if ((c.modeFlags & kZuGxModeTint) && m->textures[0]) ZuGxUpdateTintRamp(m->textures[0], m);
    Draw d{};
    d.c = &c, d.s = &s, d.v = s.current;
    d.textured = m->textures[0] != nullptr;
    d.constant = kConstantColour;
    if (d.textured && (m->flags & kMatUnlit)) {
        d.constant = 0xFFFFFFFF;
    } else if (ZuGxHook hook = g_zuGxDispatch[kZuGxLightingHookA]) {
        // The lighting reads which vertices this draw uses.
        s.drawIndices = indices;
        s.drawCount = uint16_t(count);
        // Cleared before the hook runs, so that only this draw's lighting can forbid falling back
        // to the stream colours.
        s.noColours = false;
        d.colours = reinterpret_cast<ZuGxLightingFnA>(hook)(m);
        // No lit colours: the stream's own serve as they are.
        if (!d.colours && s.colours && !s.noColours) d.colours = s.colours;
    }
    d.gouraud = !(m->flags & (kMatFlat | kMatUnlit)) && d.colours && (s.colours || s.normals);
    if (d.textured && s.normals) {
        ZuGxGenEnvMapUVsSW(m);
        // Without the environment table the rasteriser has nothing to map from.
        d.env = (c.modeFlags & kZuGxModeEnvMap) && s.envUVsSwValid && s.envUVsSw && g_zuSw.envTable;
    }
    bool rgb = !(m->flags & (kMatUnlit | 0x1)) && c.useRgbLighting;
    // Environment mapping is set only for textured draws, so modes 4 and 5 do not arise and the
    // layout is never null.
    d.mode = (d.env ? 4 : 0) | (d.textured ? 2 : 0) | (d.gouraud ? 1 : 0);
    d.layout = ZuGxRecordLayoutFor(d.mode);
    d.cull = m->GetCullMode();
    d.screen = s.vertKind == kZuGxScreenSpace;
    d.kindBits = (rgb ? kZuSwKindRgbLit : 0) | uint32_t(ZuGxMaterialBlendMode(m) & 7) << kZuSwBlendShift;
    // Screen-space draws have no depth to cue.
    if (!d.screen) d.kindBits |= ZuGxDepthCueBits();
    if (d.textured) d.uvScale[0] = m->textures[0]->uvScale[0], d.uvScale[1] = m->textures[0]->uvScale[1];
    if (d.textured && m->textures[0]->swObject) {
        d.material = &static_cast<ZuGxSwTexture*>(m->textures[0]->swObject)->material;
    } else if (d.textured) {
        // Not placed by the software upload: a frame's material from the image itself.
        const CZuTexture* t = m->textures[0];
        // Taken from the record allocator, rounded up to whole words, so the material lives as
        // long as the records that point to it.
        ZuSwWord* w = ZuGxAllocRecord(int32_t((sizeof(ZuSwMaterial) + sizeof(ZuSwWord) - 1) / sizeof(ZuSwWord)));
        if (!w) return;
        d.material = reinterpret_cast<ZuSwMaterial*>(w);
        *d.material = ZuSwMaterial{t->flags, t->image.height, t->image.width, t->sw.area ? t->sw.area : t->image.texels,
                                   ZuSwTexelKindOf(t->swFormat), t->paletteLighting};
        const void* level0 = d.material->texture;
        g_zuSwOps.setMaterialLevels(d.material, t->image.width, t->image.height, int32_t(t->image.pitch), &level0, 1);
    }
    if (d.screen) {
        bool back = s.screenSlot < 0;
        ZuGxOTBucket* buckets = back ? c.ot.back : c.ot.front;
        ZuGxSlotRecord* slots = back ? c.ot.backSlots : c.ot.frontSlots;
        int32_t n = back ? c.ot.backCount : c.ot.frontCount;
        if (n <= 0) return;
        // Negative slots count from the end of the back table: with 8 slots, -1 is slot 7 and -8
        // is slot 0.
        int32_t slot = std::clamp(back ? s.screenSlot + n : int32_t(s.screenSlot), 0, n - 1);
        d.slotBucket = buckets + slot;
        ZuGxSlotRecord& r = slots[slot];
        int32_t xy = (c.clip[0] & 0xffff) | c.clip[1] << 16, wh = (c.clip[2] & 0xffff) | c.clip[3] << 16;
        // The first draw in a slot only notes its clip rectangle. Later draws insert a clip
        // command when theirs differs from the last: rectangles A, A, B produce one command, for
        // B.
        if (r.firstXY == -1) {
            r = ZuGxSlotRecord{xy, wh, xy, wh};
        } else if (r.lastXY != xy || r.lastWH != wh) {
            ZuGxInsertClipCommand(d.slotBucket, c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
            r.lastXY = xy, r.lastWH = wh;
        }
    }
    const uint16_t* i = indices;
    switch (type) {
        case kZuGxTriangleList:
            for (int32_t k = 0; k + 2 < count; k += 3) d.Triangle(i[k], i[k + 1], i[k + 2]);
            break;
        case kZuGxTriangleStrip:
            // Odd triangles swap their first two corners to keep the strip's winding: 0 1 2 3
            // gives 0 1 2 and then 2 1 3.
            for (int32_t k = 0; k + 2 < count; ++k)
                k & 1 ? d.Triangle(i[k + 1], i[k], i[k + 2]) : d.Triangle(i[k], i[k + 1], i[k + 2]);
            break;
        case kZuGxTriangleFan:
            for (int32_t k = 1; k + 1 < count; ++k) d.Triangle(i[0], i[k], i[k + 1]);
            break;
        case kZuGxQuadList:
            for (int32_t k = 0; k + 3 < count; k += 4) d.Quad(i[k], i[k + 1], i[k + 2], i[k + 3]);
            break;
        case kZuGxQuadStrip:
            // Strip vertices zigzag, so the last two are exchanged to go round the outline as Quad
            // expects.
            for (int32_t k = 0; k + 3 < count; k += 2) d.Quad(i[k], i[k + 1], i[k + 3], i[k + 2]);
            break;
        case kZuGxLineList:
            for (int32_t k = 0; k + 1 < count; k += 2) d.Line(i[k], i[k + 1]);
            break;
        case kZuGxLineStrip:
            for (int32_t k = 0; k + 1 < count; ++k) d.Line(i[k], i[k + 1]);
            break;
        case kZuGxSpriteList:
            for (int32_t k = 0; k < count; ++k) d.Sprite(i[k]);
            break;
        case kZuGxPolygonList:
            d.Polygons(indices, count);
            break;
        default: break;
    }
    // Drops the lit results so the next draw cannot reuse colours computed for this one, unless
    // the mode asks to keep them.
    if (!(c.modeFlags & kZuGxModeKeepLit)) s.lit = nullptr, s.litIndices = nullptr;
    ZuGxSelectOT();
}

}  // namespace zu
