// Drawables: the visuals widgets are made of (an image, a nine-patch border, a text), built
// from a style's property set and sized to the widget's content area. Texture coordinates
// are 12-bit: 4096 spans the texture finally bound (for an atlas image, the atlas page).
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/gx/font/gx_font_text.h"
#include "engine/ui/geometry/ui_rect.h"
#include "engine/ui/property/property_values.h"

namespace zu {

class CZuGxFont;
class CZuMaterial;
class CZuPropertySet;
class CZuTexture;
class CZuUIElement;
class ZuUIRenderContext;
struct ZuUIDebugRect;
struct ZuUIPropertyApplyContext;

class IZuUIDrawable {
public:
    virtual ~IZuUIDrawable() = default;
    virtual void Render(ZuUIRenderContext* context) = 0;
    virtual void DebugRender(ZuUIDebugRect* renderer) = 0;
    virtual void Measure(CZuVec2* out, CZuVec2 available) = 0;
    virtual void Animate(const ZuUIPropertyApplyContext& context) = 0;
    virtual void SetPos(CZuVec2 pos) = 0;
    virtual void SetSize(CZuVec2 size) = 0;
    virtual void SetColour(CZuColour colour) = 0;
    virtual CZuVec2 GetPos() = 0;
    virtual CZuVec2 GetSize() = 0;
    virtual CZuColour GetColour() = 0;
    virtual void GetRect(CZuUIRect* out) = 0;
    virtual bool ContainsPoint(CZuVec2 p) {
        CZuUIRect r;
        GetRect(&r);
        return r.x <= p.x && p.x < r.x + r.w && r.y <= p.y && p.y < r.y + r.h;
    }
};

class CZuUIDrawableImage : public IZuUIDrawable {
public:
    CZuUIDrawableImage(CZuVec2 size, CZuPropertySet* set);
    // uv0 and uv1 in texels of texture.
    CZuUIDrawableImage(CZuTexture* texture, CZuVec2 uv0, CZuVec2 uv1, CZuVec2 size);
    static IZuUIDrawable* Create(CZuUIElement* owner, CZuPropertySet* set);

    void Render(ZuUIRenderContext* context) override;
    void DebugRender(ZuUIDebugRect* renderer) override;
    void Measure(CZuVec2* out, CZuVec2 available) override;
    void Animate(const ZuUIPropertyApplyContext& context) override;
    void SetPos(CZuVec2 pos) override { rect.x = pos.x, rect.y = pos.y; }
    void SetSize(CZuVec2 size) override { rect.w = size.x, rect.h = size.y; }
    void SetColour(CZuColour c) override { colour = c; }
    CZuVec2 GetPos() override { return {rect.x, rect.y}; }
    CZuVec2 GetSize() override { return {rect.w, rect.h}; }
    CZuColour GetColour() override { return colour; }
    void GetRect(CZuUIRect* out) override { *out = rect; }

    virtual void InitFromProperties(const CZuUIRect& area, CZuPropertySet* set);
    // uv0 and uv1 in texels of the image (of its atlas region for an atlas image).
    void SetImage(const CZuUIRect& area, CZuTexture* texture, CZuMaterial* material, CZuVec2 uv0, CZuVec2 uv1);

    CZuMaterial* material = nullptr;
    CZuTexture* texture = nullptr;
    CZuSVec2 uv0{0, 0}, uv1{0, 0};
    CZuUIRect rect;
    CZuColour colour{255, 255, 255, 255};

protected:
    CZuUIDrawableImage() = default;
    // Reads "material", "texture", "uv0" and "uv1" (texels; uv1 defaults to the image size).
    void ReadImage(CZuPropertySet* set, CZuTexture** texture, CZuMaterial** material, CZuVec2* uv0, CZuVec2* uv1);
    // Follows the animated image values (and the border's); a changed image, texture
    // coordinate or border rebuilds from the locator's current set. True when rebuilt.
    bool AnimateImage(const ZuUIPropertyApplyContext& context, bool withBorder);
};

// One cell of a nine-patch: its screen rectangle and 12-bit texture span.
struct ZuUINinePatchCell {
    CZuUIRect rect;
    CZuSVec2 uv0, uv1;
};

class CZuUIDrawableBorder : public CZuUIDrawableImage {
public:
    CZuUIDrawableBorder(CZuVec2 size, CZuPropertySet* set);
    static IZuUIDrawable* Create(CZuUIElement* owner, CZuPropertySet* set);

    void Render(ZuUIRenderContext* context) override;
    void Animate(const ZuUIPropertyApplyContext& context) override;
    void InitFromProperties(const CZuUIRect& area, CZuPropertySet* set) override;
    void SetBorderImage(const CZuUIRect& area, CZuTexture* texture, CZuMaterial* material, CZuVec2 uv0, CZuVec2 uv1,
                        CZuSVec2 border, bool shrinkDontCrop);
    // The cells, columns outer and rows inner; answers their count (at most 9).
    int32_t GetCells(ZuUINinePatchCell* out) const;

    CZuSVec2 border{0, 0};
    int16_t centreSpan[2] = {0, 0};
    CZuSVec2 borderUV{0, 0};
    bool shrinkDontCrop = false;
};

class CZuUIDrawableText : public IZuUIDrawable {
public:
    CZuUIDrawableText(CZuVec2 size, CZuPropertySet* set);
    CZuUIDrawableText(CZuGxFont* font, const char* caption, CZuVec2 size, int32_t alignH, int32_t alignV, bool oneLine);
    ~CZuUIDrawableText() override;
    static IZuUIDrawable* Create(CZuUIElement* owner, CZuPropertySet* set);

    void Render(ZuUIRenderContext* context) override;
    void DebugRender(ZuUIDebugRect* renderer) override;
    void Measure(CZuVec2* out, CZuVec2 available) override;
    void Animate(const ZuUIPropertyApplyContext& context) override;
    void SetPos(CZuVec2 p) override { pos = p; }
    void SetSize(CZuVec2 s) override;
    void SetColour(CZuColour c) override { colour = c; }
    CZuVec2 GetPos() override { return pos; }
    CZuVec2 GetSize() override { return size; }
    CZuColour GetColour() override { return colour; }
    void GetRect(CZuUIRect* out) override;
    // A character's rectangle; past the text (or before it) the caret after the text.
    virtual void GetCharRect(CZuUIRect* out, int32_t index);

    void InitFromProperties(CZuVec2 area, CZuPropertySet* set);
    // alignH and alignV are the text layer's codes.
    void SetText(CZuVec2 area, CZuGxFont* font, int32_t alignH, int32_t alignV, bool oneLine);

    CZuPropertyString caption;
    CZuGxFont* font = nullptr;
    int32_t alignH = 3, alignV = 0;
    bool oneLine = false;
    CZuVec2 pos{0, 0};
    CZuColour colour{255, 255, 255, 255};
    CZuGxFontPreparedData prepared;
    CZuVec2 size{0, 0};
    CZuVec2 minSize{0, 0};      // laid out at width 0
    CZuVec2 naturalSize{0, 0};  // laid out without a width limit

private:
    void LayoutText(CZuGxFontPreparedData* out, CZuVec2 area, bool narrow);
    void MeasureExtents();
};

}  // namespace zu
