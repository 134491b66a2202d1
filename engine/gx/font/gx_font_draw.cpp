// Drawing prepared text: sprites when the glyphs map one texel to one pixel, else scaled or
// slanted quads; runs per font page, clipped to the viewport, and the underline.
#include <cstring>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/font/gx_font_text.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu {

namespace {

// Right and bottom lie just outside the box, so two boxes that merely touch count as missing each
// other.
struct Box {
    int32_t left, top, right, bottom;
    bool Contains(const Box& b) const { return b.left >= left && b.top >= top && b.right <= right && b.bottom <= bottom; }
    bool Misses(const Box& b) const { return b.right <= left || b.left >= right || b.bottom <= top || b.top >= bottom; }
};

// The current viewport in screen pixels; the whole screen until one is set.
Box Viewport() {
    // The stored centre is in eighths of a pixel: a 640 wide viewport at the left edge has 2560,
    // and (2560 / 4 - 640) / 2 gives left 0.
    const CZuGxContext& c = *g_zuGx;
    const ZuGxTransformState& x = c.xf;
    if (!x.viewportSet) return {0, 0, c.screenWidth, c.screenHeight};
    int32_t left = (x.vpCentreX / 4 - x.vpWidth) / 2, top = (x.vpCentreY / 4 - x.vpHeight) / 2;
    return {left, top, left + x.vpWidth, top + x.vpHeight};
}

// Multiplies by a fixed-point scale where 4096 is 1.0, so 10 at 6144 gives 15. The 64-bit product
// avoids overflow, and the shift rounds down, also below zero.
int32_t Scale(int32_t v, int32_t scale) { return int32_t((int64_t(v) * scale) >> 12); }

CZuTexture* FirstTexture(const CZuGxFont& font) {
    if (font.glyphCache) return font.cacheTexture;
    return font.pages.Size() > 0 ? font.pages[0].texture : nullptr;
}

bool IsGrey(uint32_t colour) {
    uint8_t r = uint8_t(colour), g = uint8_t(colour >> 8), b = uint8_t(colour >> 16);
    return r == g && g == b;
}

struct Placed {
    int16_t x, y;  // screen pixels of the character's top left
    int32_t index;
};

// Draws one prepared text. The constructor picks sprites or quads for the whole text, Draw gathers
// the characters to show into runs, and DrawRun splits a run by page. The text, its font and the
// state are held by pointer or reference, so they must not change meanwhile.
class TextDrawer {
public:
    TextDrawer(CZuGxFontPreparedData* d, const ZuGxFontState& s) : d_(d), font_(*d->font), s_(s) {
        uint32_t colour = s.colour;
        // Sprites need all four colour bytes at 0xFE or 0xFF, no slant and a scale of exactly 1.0:
        // DrawRun gives a sprite a single position, which leaves no corners to stretch or slant.
        sprites_ = (colour & 0xFEFEFEFE) == 0xFEFEFEFE && !(s.flags & kZuGxTextItalic) && s.scaleX == 4096 &&
                   s.scaleY == 4096;
        CZuTexture* t = FirstTexture(font_);
        sprites_ = sprites_ && t && t->swFormat == PALETTE4_ABGR_1555;
        lineH_ = Scale(font_.lineHeight, s.scaleY);
    }

    void Draw(int32_t first, int32_t count) {
        Box view = Viewport();
        Box box{s_.x, s_.y, s_.x + s_.width, s_.y + s_.height};
        bool clip = !view.Contains(box);
        // A glyph takes up to four vertices, so a quarter of sequentialCount bounds a run: 1000
        // would give 250 characters.
        int32_t run = g_zuGx->sequentialCount / 4;
        if (run <= 0) return;
        CZuArray<Placed> placed;
        placed.Reserve(uint32_t(run));
        for (int32_t i = first; i < first + count; ++i) {
            const ZuGxFontChar& ch = d_->chars[uint32_t(i)];
            int32_t x = Scale(ch.x, s_.scaleX) + s_.x, y = Scale(ch.y, s_.scaleY) + s_.y;
            if (clip) {
                if (y >= view.bottom) break;  // every later line lies lower still
                if (view.Misses({x, y, x + Scale(ch.advance, s_.scaleX), y + lineH_})) continue;
            }
            // Invisible characters were laid out as the blank glyph without advance. A blankGlyph
            // of -1 becomes 0xFFFF in the cast, the no-glyph value such characters then carry.
            if (ch.advance == 0 && ch.glyph == uint16_t(font_.blankGlyph)) continue;
            placed.PushBack({int16_t(x), int16_t(y), i});
            if (int32_t(placed.Size()) == run) {
                DrawRun(placed);
                placed.SetSize(0);
            }
        }
        DrawRun(placed);
    }

    // Builds one segment per text line, cut to the characters being drawn. Lines left without a
    // character are skipped, so the vertices stay packed and n, not lines, gives the number to
    // draw.
    void Underline(int32_t first, int32_t count) {
        int32_t lines = d_->GetNumLines();
        auto* v = static_cast<CZuSVec2*>(ZuGxDrawAlloc(uint32_t(lines) * 2 * sizeof(CZuSVec2)));
        CZuMaterial* m = ZuGxAllocFrameMaterial();
        if (!v || !m) return;
        bool rtl = s_.flags & kZuGxTextRightToLeft;
        int32_t n = 0;
        for (int32_t line = 0; line < lines; ++line) {
            int32_t a = d_->GetLineFirstChar(line), b = d_->GetLineLastChar(line);
            if (a < first) a = first;
            if (b >= first + count) b = first + count - 1;
            if (a > b) continue;
            const ZuGxFontChar& lead = d_->chars[uint32_t(a)];
            const ZuGxFontChar& tail = d_->chars[uint32_t(b)];
            int32_t x0 = lead.x, x1 = tail.x + tail.advance;
            // Right-to-left layout mirrors a line, so its first character stands rightmost and the
            // segment runs from the tail's left edge to the lead's right edge.
            if (rtl) x0 = tail.x, x1 = lead.x + lead.advance;
            // The row just above the descent: line height 20 and descent 4 put it 15 below the
            // character's top, before scaling.
            int32_t y = Scale(lead.y + font_.lineHeight - font_.descent - 1, s_.scaleY) + s_.y;
            v[n * 2] = {int16_t(Scale(x0, s_.scaleX) + s_.x), int16_t(y)};
            v[n * 2 + 1] = {int16_t(Scale(x1, s_.scaleX) + s_.x), int16_t(y)};
            ++n;
        }
        if (n == 0) return;
        m->emissive = s_.colour;
        m->ambient = m->diffuse = 0;
        ZuGxSetMaterial(m);
        g_zuGx->emissive = s_.colour;
        ZuGxSetVertStreamScreenSpace(v, n * 2, 3);
        ZuGxSetUVStream(nullptr, 0);
        ZuGxSetColStream(nullptr, 0);
        if (!(g_zuGx->flags2 & kZuGxFlag2NoDraw)) ZuGxDrawPrims(kZuGxLineList, nullptr, n * 2);
    }

private:
    // Makes one pass over the run per page, since each page has its own material. A page without a
    // material is passed over, but a failed allocation gives up the rest of the run.
    void DrawRun(const CZuArray<Placed>& placed) {
        if (placed.Size() == 0) return;
        int32_t pages = font_.GetNumMaterials();
        for (int32_t page = 0; page < pages; ++page) {
            int32_t n = 0;
            // This count sizes the two streams below, so the filling loop must pick characters by
            // the same PageOf test or it would write past their end.
            for (const Placed& p : placed)
                if (font_.PageOf(d_->chars[uint32_t(p.index)].glyph) == page) ++n;
            if (n == 0) continue;
            CZuMaterial* m = font_.GetMaterial(page);
            if (!m) continue;
            ZuGxSetMaterial(m);
            g_zuGx->emissive = s_.colour;
            if (g_zuGx->flags2 & kZuGxFlag2NoDraw) continue;  // a page texture is not uploaded
            CZuTexture* t = m->textures[0];
            int32_t glyphH = font_.glyphCache ? font_.glyphCache->vStep : font_.pages[uint32_t(page)].glyphHeight;
            int32_t corners = sprites_ ? 1 : 4, uvs = sprites_ ? 2 : 4;
            auto* v = static_cast<CZuSVec2*>(ZuGxDrawAlloc(uint32_t(n * corners) * sizeof(CZuSVec2)));
            auto* uv = static_cast<CZuSVec2*>(ZuGxDrawAlloc(uint32_t(n * uvs) * sizeof(CZuSVec2)));
            if (!v || !uv) return;
            int32_t k = 0;
            for (const Placed& p : placed) {
                uint16_t glyph = d_->chars[uint32_t(p.index)].glyph;
                if (font_.PageOf(glyph) != page) continue;
                CZuGxFont::GlyphRect r = font_.GetGlyphRect(glyph);
                int16_t u0 = int16_t(r.u), v0 = int16_t(r.v), u1 = int16_t(r.u + r.width), v1 = int16_t(r.v + glyphH);
                if (sprites_) {
                    v[k] = {p.x, p.y};
                    uv[k * 2] = {u0, v0}, uv[k * 2 + 1] = {u1, v1};
                } else {
                    // The glyph's width is in 1/4096 of the texture: 128 on a texture 256 wide is
                    // 8 texels, then scaled. Without a texture the advance is used.
                    int32_t w = Scale(t ? (r.width * int32_t(t->image.width)) >> 12 : r.advance, s_.scaleX);
                    int32_t slant = (s_.flags & kZuGxTextItalic) ? lineH_ / 2 : 0;
                    CZuSVec2* q = v + k * 4;
                    // The slant shifts just the top corners, by 8 for a 16 pixel line. Positions
                    // and texture corners must keep the same order: top left, bottom left, bottom
                    // right, top right.
                    q[0] = {int16_t(p.x + slant), p.y}, q[1] = {p.x, int16_t(p.y + lineH_)};
                    q[2] = {int16_t(p.x + w), int16_t(p.y + lineH_)}, q[3] = {int16_t(p.x + w + slant), p.y};
                    CZuSVec2* c = uv + k * 4;
                    c[0] = {u0, v0}, c[1] = {u0, v1}, c[2] = {u1, v1}, c[3] = {u1, v0};
                }
                ++k;
            }
            ZuGxSetVertStreamScreenSpace(v, n * corners, 3);
            ZuGxSetUVStream(uv, 0);
            ZuGxSetColStream(nullptr, 0);
            if (sprites_)
                ZuGxDrawPrims(kZuGxSpriteList, nullptr, n);
            else
                ZuGxDrawPrims(kZuGxQuadList, nullptr, n * 4);
        }
    }

    CZuGxFontPreparedData* d_;
    CZuGxFont& font_;
    const ZuGxFontState& s_;
    bool sprites_ = false;
    int32_t lineH_ = 0;
};

}  // namespace

// A negative count means up to the end of the text. The state must have a font set, yet the glyphs
// come from the font the text was prepared with.
void ZuGxFontDrawPrepared(CZuGxFontPreparedData* d, int32_t first, int32_t count) {
    const ZuGxFontState& s = ZuGxFontGetState();
    if (!g_zuGx || !s.font || !d || !d->font) return;
    int32_t total = int32_t(d->chars.Size());
    if (first < 0) first = 0;
    // Of 10 characters, first 4 and count 20 leave 6. A first beyond the end makes the difference
    // negative, which ends the call below.
    if (count < 0 || count > total - first) count = total - first;
    if (count <= 0) return;
    CZuGxContext& c = *g_zuGx;
    int32_t lighting = c.useRgbLighting;
    uint32_t mode = c.modeFlags;
    if (!IsGrey(s.colour) || (s.colour >> 24) < 0xFF) c.useRgbLighting = 1;
    // Page materials carry no colour of their own: the text colour reaches the glyphs only
    // through the emissive register.
    c.modeFlags |= kZuGxModeEmissive;
    TextDrawer drawer(d, s);
    drawer.Draw(first, count);
    if (s.flags & kZuGxTextUnderline) drawer.Underline(first, count);
    c.useRgbLighting = lighting;
    c.modeFlags = mode;
}

}  // namespace zu
