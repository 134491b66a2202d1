/*
 * Turns a property set into drawable images, nine-patch borders and text, then measures, renders
 * and animates them. Construction reads the set, resolves the image or lays out the text, and
 * applies the colour last, because the setup step resets it to white. Render uses only the stored
 * results. When an animated value other than the colour has changed, Animate runs the same setup
 * again from the locator's current set and puts back what that setup reset.
 */
#include "engine/ui/drawable/ui_drawable.h"

#include <algorithm>
#include <cstdlib>

#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/geometry/debug_outline.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/anim/ui_anim_value.h"

namespace zu {

namespace {

// Null covers a missing set, an absent property and an object of another type, which the
// dynamic_cast rejects.
template <typename C>
C* GetPointer(CZuPropertySet* set, const char* name, bool useDefault) {
    CZuPropertyPtr<C> p;
    if (!set || !set->GetProperty(name, &p, !useDefault, true)) return nullptr;
    return dynamic_cast<C*>(p.object);
}

CZuSVec2 ReadSVec2(CZuPropertySet* set, const char* name, CZuSVec2 fallback, bool useDefault) {
    CZuSVec2 v = fallback;
    if (!set || !set->GetProperty(name, &v, !useDefault, true)) return fallback;
    return v;
}

CZuColour ReadColour(CZuPropertySet* set, const char* name, CZuColour fallback) {
    CZuColour c = fallback;
    if (!set || !set->GetProperty(name, &c, false, true)) return fallback;
    return c;
}

// The part of a texture span a cell of screen width s shows, its full width being ref.
int32_t ScaleSpan(int32_t span, int32_t s, int32_t ref, bool shrinkDontCrop) {
    // A cell at least as wide as ref shows the whole span, stretched. A narrower one is cropped in
    // proportion: span 1024 with s 8 and ref 16 gives 512, or still 1024 with shrinkDontCrop.
    if (shrinkDontCrop || std::abs(s) >= std::abs(ref)) return span;
    return ref == 0 ? 0 : span * s / ref;
}

// Edges and texture spans along one axis; answers the number of cells (2 or 3).
int32_t SplitAxis(int32_t pos, int32_t len, int32_t border, int32_t borderUV, int32_t centreSpan, int16_t uv0, int16_t uv1,
                  bool shrinkDontCrop, int32_t* edges, int16_t* u) {
    // The centre cell exists only if both borders fit with room to spare. With border 10, a length
    // of 100 gives edges 0, 10, 90, 100, while a length of 20 gives two halves, 0, 10, 20.
    int32_t n = border < len / 2 ? 3 : 2;
    if (n == 3) {
        edges[0] = pos, edges[1] = pos + border, edges[2] = pos + len - border, edges[3] = pos + len;
    } else {
        edges[0] = pos, edges[1] = pos + len / 2, edges[2] = pos + len;
    }
    // Halves of an odd length differ: 15 splits into 7 and 8, so the first and last cells are
    // measured separately.
    int32_t first = edges[1] - edges[0], last = edges[n] - edges[n - 1];
    // u holds a start and an end for each cell, so cell c uses u[2c] and u[2c + 1]. The outer
    // cells stay anchored to the image's outer edges, and cropping removes the part nearest the
    // centre.
    u[0] = uv0;
    u[1] = int16_t(uv0 + ScaleSpan(borderUV, first, border, shrinkDontCrop));
    u[2 * n - 2] = int16_t(uv1 - ScaleSpan(borderUV, last, border, shrinkDontCrop));
    u[2 * n - 1] = uv1;
    if (n == 3) {
        // A centre cell narrower than its texels shows the middle of the inner span. For uv 0 to
        // 4096, borderUV 1024, centreSpan 32 and a cell 16 wide, inner is 2048 and used is 1024,
        // so the cell runs from 1536 to 2560.
        int16_t inner = int16_t(int16_t(uv1 - borderUV) - int16_t(uv0 + borderUV));
        int32_t used = ScaleSpan(inner, edges[2] - edges[1], centreSpan, shrinkDontCrop);
        u[2] = int16_t(uv0 + borderUV + (inner - used) / 2);
        u[3] = int16_t(u[2] + used);
    }
    return n;
}

// The largest value the layout state's 16-bit width and height can take.
constexpr int32_t kUnboundedText = 32767;

}  // namespace

CZuUIDrawableImage::CZuUIDrawableImage(CZuVec2 size, CZuPropertySet* set) {
    rect = CZuUIRect({0, 0}, size);
    InitFromProperties(rect, set);
    // This must follow InitFromProperties, since SetImage sets the colour to white.
    colour = ReadColour(set, "imageColour", {255, 255, 255, 255});
}

CZuUIDrawableImage::CZuUIDrawableImage(CZuTexture* t, CZuVec2 texel0, CZuVec2 texel1, CZuVec2 size) {
    SetImage(CZuUIRect({0, 0}, size), t, nullptr, texel0, texel1);
}

IZuUIDrawable* CZuUIDrawableImage::Create(CZuUIElement*, CZuPropertySet* set) {
    CZuUIElementBucketScope scope;
    return new CZuUIDrawableImage({0, 0}, set);
}

// A material wins over a texture, which is looked up only when there is no material. With neither,
// uv1 falls back to zero unless the set gives it.
void CZuUIDrawableImage::ReadImage(CZuPropertySet* set, CZuTexture** t, CZuMaterial** m, CZuVec2* texel0,
                                   CZuVec2* texel1) {
    *m = GetPointer<CZuMaterial>(set, "material", true);
    *t = *m ? nullptr : GetPointer<CZuTexture>(set, "texture", false);
    CZuSVec2 a = ReadSVec2(set, "uv0", {0, 0}, true);
    CZuSVec2 full{0, 0};
    if (*m)
        full = ZuUIGetImageSize(*m);
    else if (*t)
        full = {int16_t((*t)->image.width), int16_t((*t)->image.height)};
    // A defined default would hide the image-size fallback.
    CZuSVec2 b = ReadSVec2(set, "uv1", full, false);
    *texel0 = {a.x, a.y};
    *texel1 = {b.x, b.y};
}

void CZuUIDrawableImage::InitFromProperties(const CZuUIRect& area, CZuPropertySet* set) {
    CZuTexture* t;
    CZuMaterial* m;
    CZuVec2 a, b;
    ReadImage(set, &t, &m, &a, &b);
    SetImage(area, t, m, a, b);
}

// Texel coordinates are relative to the image, so they are converted through its placement in the
// texture finally bound. Resolving may swap the material, and the resolved one is what gets
// stored. The colour is reset here, so callers that want another must set it afterwards.
void CZuUIDrawableImage::SetImage(const CZuUIRect& area, CZuTexture* t, CZuMaterial* m, CZuVec2 texel0, CZuVec2 texel1) {
    ZuUIImagePlacement at{0, 0, 1, 1};
    if (m) m = ZuUIResolveImage(m, &at);
    material = m;
    texture = t;
    rect = area;
    colour = {255, 255, 255, 255};
    // A plain texture is its own placement, starting at 0, 0 and covering its full size.
    if (t) at = {0, 0, int16_t(t->image.width), int16_t(t->image.height)};
    uv0 = ZuUIImageUV(texel0, at, true);
    uv1 = ZuUIImageUV(texel1, at, true);
}

void CZuUIDrawableImage::Render(ZuUIRenderContext* context) {
    if (material || texture) context->AddImage(material, texture, rect, uv0, uv1, colour, true);
}

void CZuUIDrawableImage::DebugRender(ZuUIDebugRect* renderer) { renderer->Draw(rect, false, 0); }

// The size is the share of the texture that the coordinates cover: a width of 256 with uv 0 to
// 2048 measures 256 * 2048 >> 12 = 128. Taking absolute values lets mirrored images measure the
// same. The available space plays no part.
void CZuUIDrawableImage::Measure(CZuVec2* out, CZuVec2) {
    CZuSVec2 base{0, 0};
    if (texture)
        base = {int16_t(texture->image.width), int16_t(texture->image.height)};
    else if (material)
        base = ZuUIGetTextureSize(material);
    *out = {base.x * std::abs(uv1.x - uv0.x) >> 12, base.y * std::abs(uv1.y - uv0.y) >> 12};
}

// A colour change is applied directly and needs no rebuild, so it alone still returns false. The
// other values feed the texture coordinates or the choice of image and need the full setup.
bool CZuUIDrawableImage::AnimateImage(const ZuUIPropertyApplyContext& context, bool withBorder) {
    CZuColour c;
    bool changed = false;
    if (ZuUIAnimatedValue(context, "imageColour", &c, &changed)) colour = c;
    // Every value is followed, so none may be skipped once another has changed.
    bool any = ZuUIAnimatedChange<CZuPropertyPtr<CZuTexture>>(context, "texture");
    any |= ZuUIAnimatedChange<CZuPropertyPtr<CZuMaterial>>(context, "material");
    any |= ZuUIAnimatedChange<CZuSVec2>(context, "uv0");
    any |= ZuUIAnimatedChange<CZuSVec2>(context, "uv1");
    if (withBorder) any |= ZuUIAnimatedChange<CZuSVec2>(context, "border");
    CZuPropertySet* set = context.locator ? context.locator->CurrentSet() : nullptr;
    if (!any || !set) return false;
    // Rebuilding resets the colour, which the animation may have just set.
    CZuColour keep = colour;
    // The call is virtual, so a border also rebuilds its border spans here. The present rectangle
    // is passed back in and so survives.
    InitFromProperties(rect, set);
    colour = keep;
    return true;
}

void CZuUIDrawableImage::Animate(const ZuUIPropertyApplyContext& context) { AnimateImage(context, false); }

CZuUIDrawableBorder::CZuUIDrawableBorder(CZuVec2 size, CZuPropertySet* set) {
    rect = CZuUIRect({0, 0}, size);
    // During construction this call reaches the class's own version, not an override further down.
    // That is why the border starts from the protected default constructor and does its own setup
    // instead of relying on the image constructor.
    InitFromProperties(rect, set);
    colour = ReadColour(set, "imageColour", {255, 255, 255, 255});
}

IZuUIDrawable* CZuUIDrawableBorder::Create(CZuUIElement*, CZuPropertySet* set) {
    CZuUIElementBucketScope scope;
    return new CZuUIDrawableBorder({0, 0}, set);
}

void CZuUIDrawableBorder::InitFromProperties(const CZuUIRect& area, CZuPropertySet* set) {
    CZuTexture* t;
    CZuMaterial* m;
    CZuVec2 a, b;
    ReadImage(set, &t, &m, &a, &b);
    bool shrink = false;
    if (set) set->GetProperty("shrinkDontCrop", &shrink, false, true);
    // The border falls back to zero when the set does not give one.
    SetBorderImage(area, t, m, a, b, ReadSVec2(set, "border", {0, 0}, false), shrink);
}

void CZuUIDrawableBorder::SetBorderImage(const CZuUIRect& area, CZuTexture* t, CZuMaterial* m, CZuVec2 texel0,
                                         CZuVec2 texel1, CZuSVec2 b, bool shrink) {
    SetImage(area, t, m, texel0, texel1);
    ZuUIImagePlacement at{0, 0, 1, 1};
    // SetImage keeps its placement to itself, so the original material is resolved again here to
    // convert the border width from texels.
    if (m) ZuUIResolveImage(m, &at);
    if (t) at = {0, 0, int16_t(t->image.width), int16_t(t->image.height)};
    border = b;
    shrinkDontCrop = shrink;
    // The centre is what two borders leave: 64 texels with a border of 16 leave 32. Borders that
    // overlap leave 0 rather than a negative span.
    int32_t spanX = std::abs(texel1.x - texel0.x) - 2 * b.x, spanY = std::abs(texel1.y - texel0.y) - 2 * b.y;
    centreSpan[0] = int16_t(spanX < 0 ? 0 : spanX);
    centreSpan[1] = int16_t(spanY < 0 ? 0 : spanY);
    borderUV = ZuUIImageUV({b.x, b.y}, at, false);
    // On a mirrored axis the coordinates fall from uv0 to uv1, so the border step is negated to
    // keep uv0 + borderUV moving inwards.
    if (texel1.x < texel0.x) borderUV.x = int16_t(-borderUV.x);
    if (texel1.y < texel0.y) borderUV.y = int16_t(-borderUV.y);
}

// out needs room for 9 cells. Each axis is split on its own, so a wide but low rectangle can give
// 3 columns and 2 rows, 6 cells in all. An empty rectangle gives none.
int32_t CZuUIDrawableBorder::GetCells(ZuUINinePatchCell* out) const {
    if (rect.w == 0 || rect.h == 0) return 0;
    int32_t xs[4], ys[4];
    int16_t us[6], vs[6];
    int32_t columns = SplitAxis(rect.x, rect.w, border.x, borderUV.x, centreSpan[0], uv0.x, uv1.x, shrinkDontCrop, xs, us);
    int32_t rows = SplitAxis(rect.y, rect.h, border.y, borderUV.y, centreSpan[1], uv0.y, uv1.y, shrinkDontCrop, ys, vs);
    int32_t n = 0;
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < rows; ++r)
            out[n++] = {CZuUIRect(xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r]),
                        {us[2 * c], vs[2 * r]},
                        {us[2 * c + 1], vs[2 * r + 1]}};
    return n;
}

void CZuUIDrawableBorder::Render(ZuUIRenderContext* context) {
    if (!material && !texture) return;
    ZuUINinePatchCell cells[9];
    int32_t n = GetCells(cells);
    for (int32_t i = 0; i < n; ++i)
        context->AddImage(material, texture, cells[i].rect, cells[i].uv0, cells[i].uv1, colour, true);
}

void CZuUIDrawableBorder::Animate(const ZuUIPropertyApplyContext& context) { AnimateImage(context, true); }

CZuUIDrawableText::CZuUIDrawableText(CZuVec2 area, CZuPropertySet* set) {
    InitFromProperties(area, set);
    colour = ReadColour(set, "textColour", {255, 255, 255, 255});
}

CZuUIDrawableText::CZuUIDrawableText(CZuGxFont* f, const char* text, CZuVec2 area, int32_t h, int32_t v, bool one)
    : caption(text) {
    // The caption is set in the initialiser list because SetText lays it out at once.
    SetText(area, f, h, v, one);
}

CZuUIDrawableText::~CZuUIDrawableText() {
    CZuUIElementBucketScope scope;
    // The layout is freed under the same kind of bucket scope that LayoutText opens when it fills
    // it.
    prepared.Free();
}

IZuUIDrawable* CZuUIDrawableText::Create(CZuUIElement*, CZuPropertySet* set) {
    CZuUIElementBucketScope scope;
    return new CZuUIDrawableText({0, 0}, set);
}

void CZuUIDrawableText::InitFromProperties(CZuVec2 area, CZuPropertySet* set) {
    CZuGxFont* f = GetPointer<CZuGxFont>(set, "font", false);
    // No caption hook is installed, so the caption is always the set's own.
    CZuPropertyString text;
    if (set && set->GetPropertyString("caption", &text, true, true)) caption = text;
    else caption = CZuPropertyString();
    // Without an alignH of its own the set yields code 3, not left, so the initial value of h is
    // then unused. A missing alignV does fall back to top.
    ZuUIAlignmentH h = kZuUIAlignLeft;
    bool hasH = set && set->GetPropertyAlignH("alignH", &h, true, true);
    ZuUIAlignmentV v = kZuUIAlignTop;
    if (set) set->GetPropertyAlignV("alignV", &v, false, true);
    bool one = false;
    if (set) set->GetProperty("oneLine", &one, false, true);
    SetText(area, f, hasH ? ZuUIAlignmentForText(h) : 3, ZuUIAlignmentForText(v), one);
}

// Position and colour are reset here, so callers restore or set them afterwards. The caption, by
// contrast, must already be in place, because both layouts below read it.
void CZuUIDrawableText::SetText(CZuVec2 area, CZuGxFont* f, int32_t h, int32_t v, bool one) {
    pos = {0, 0};
    colour = {255, 255, 255, 255};
    font = f;
    alignH = h;
    alignV = v;
    oneLine = one;
    size = area;
    LayoutText(&prepared, size, false);
    MeasureExtents();
}

void CZuUIDrawableText::SetSize(CZuVec2 s) {
    size = s;
    LayoutText(&prepared, size, false);
    MeasureExtents();
}

// The font layer's state is shared, so it is reset before use to drop earlier settings and again
// afterwards so that these do not carry over. Without a font the output is cleared, and its sizes
// are not computed.
void CZuUIDrawableText::LayoutText(CZuGxFontPreparedData* out, CZuVec2 area, bool narrow) {
    CZuUIElementBucketScope scope;
    if (!font) {
        out->Clear();
        return;
    }
    ZuGxFontResetState();
    ZuGxFontState& st = ZuGxFontGetState();
    st.font = font;
    st.x = st.y = 0;
    // Capping before the cast keeps a large area from wrapping in 16 bits: 40000 becomes 32767
    // instead of a negative width.
    st.width = int16_t(std::min(area.x, kUnboundedText));
    st.height = int16_t(std::min(area.y, kUnboundedText));
    st.alignH = alignH;
    st.alignV = alignV;
    if (oneLine) {
        st.flags |= kZuGxTextCutAtNewLine;
        if (narrow) st.flags |= kZuGxTextWholeWords;
    }
    ZuGxFontPrepareText(out, caption.Text(), -1);
    ZuGxFontResetState();
}

// Lays the text out twice into one scratch buffer, at width 0 and then unbounded, to get the
// limits Measure compares against. Both depend on the font, caption and flags, so they must be
// refreshed when those change. The prepared layout is left alone.
void CZuUIDrawableText::MeasureExtents() {
    CZuGxFontPreparedData scratch;
    LayoutText(&scratch, {0, kUnboundedText}, true);
    minSize = {scratch.width, scratch.height};
    LayoutText(&scratch, {kUnboundedText, kUnboundedText}, false);
    naturalSize = {scratch.width, scratch.height};
    CZuUIElementBucketScope scope;
    scratch.Free();
}

// Takes the first case that fits. With a minimum width of 40 and a natural width of 200, an
// available width of 30 gives the minimum size, 120 gives width 120 with the height of a layout at
// that width, and 300 gives the natural size. A prepared layout that already matches the space
// exactly avoids a new layout.
void CZuUIDrawableText::Measure(CZuVec2* out, CZuVec2 available) {
    if (minSize.x >= available.x) {
        *out = minSize;
    } else if (prepared.width == available.x && prepared.height == available.y) {
        *out = available;
    } else if (available.x < naturalSize.x) {
        // A separate buffer keeps this trial layout from replacing the one Render draws.
        CZuGxFontPreparedData scratch;
        LayoutText(&scratch, available, false);
        *out = {available.x, scratch.height};
        CZuUIElementBucketScope scope;
        scratch.Free();
    } else {
        *out = naturalSize;
    }
}

void CZuUIDrawableText::Render(ZuUIRenderContext* context) {
    if (font) context->AddText(&prepared, pos, colour, false);
}

void CZuUIDrawableText::DebugRender(ZuUIDebugRect* renderer) {
    renderer->Draw(CZuUIRect(pos, size), false, 0);
    CZuUIRect caret;
    // Index -1 is no character, so this yields the caret after the text.
    GetCharRect(&caret, -1);
    renderer->DrawCaret(caret);
}

void CZuUIDrawableText::GetRect(CZuUIRect* out) { *out = ZuUITextBounds(prepared, pos); }

void CZuUIDrawableText::GetCharRect(CZuUIRect* out, int32_t index) {
    if (index >= 0 && index < int32_t(prepared.chars.Size())) {
        CZuGxFontPreparedData::Rect r = prepared.GetCharRect(index);
        *out = CZuUIRect(r.x + pos.x, r.y + pos.y, r.width, r.height);
        return;
    }
    // The caret starts from the end point of the layout and is moved by the alignment slack,
    // worked out here from the size and the last line.
    int32_t lines = prepared.GetNumLines();
    int32_t lineHeight = font ? font->lineHeight : 0;
    int32_t dx = 0, dy = 0;
    if (alignH != 0) {
        dx = size.x;
        if (lines > 0) {
            const ZuGxFontChar& first = prepared.chars[uint32_t(prepared.GetLineFirstChar(lines - 1))];
            const ZuGxFontChar& last = prepared.chars[uint32_t(prepared.GetLineLastChar(lines - 1))];
            // The last line's width runs from its first character to the end of its last one's
            // advance. A size of 200 and a line of 120 leave 80: code 1 moves the caret by 40,
            // other codes except 0 by 80.
            dx -= last.x + last.advance - first.x;
        }
        if (alignH == 1) dx /= 2;
    }
    if (alignV != 0) {
        // Text without lines counts as one line high, so for height 100, line height 20 and code 1
        // the shift is 40.
        dy = size.y - (lines == 0 ? lineHeight : prepared.height);
        if (alignV == 1) dy /= 2;
    }
    *out = CZuUIRect(prepared.endX + dx + pos.x, prepared.endY + dy + pos.y, 0, lineHeight);
}

// As with images, the colour is applied directly, while a changed font, caption or alignment needs
// a new layout. An animated oneLine is not followed, but a rebuild reads its current value along
// with the rest.
void CZuUIDrawableText::Animate(const ZuUIPropertyApplyContext& context) {
    CZuColour c;
    bool changed = false;
    if (ZuUIAnimatedValue(context, "textColour", &c, &changed)) colour = c;
    bool any = ZuUIAnimatedChange<CZuPropertyPtr<CZuGxFont>>(context, "font");
    any |= ZuUIAnimatedChange<CZuPropertyString>(context, "caption");
    any |= ZuUIAnimatedChange<ZuUIAlignmentH>(context, "alignH");
    any |= ZuUIAnimatedChange<ZuUIAlignmentV>(context, "alignV");
    CZuPropertySet* set = context.locator ? context.locator->CurrentSet() : nullptr;
    if (!any || !set) return;
    // The widget placed and tinted the text: a new layout keeps both.
    CZuColour keepColour = colour;
    CZuVec2 keepPos = pos;
    // The present size is passed back in, so the text is laid out again in the same area.
    InitFromProperties(size, set);
    colour = keepColour;
    pos = keepPos;
}

}  // namespace zu
