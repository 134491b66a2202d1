// The label (a caption over an optional background) and the image widget (one image or
// nine-patch). Their drawables are rebuilt on activation and on every property change.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {

class IZuUIDrawable;

class CZuUILabel : public CZuUIElement {
public:
    CZuUILabel() = default;
    ~CZuUILabel() override;
    const char* GetClassName() const override { return "CZuUILabel"; }

    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    void Activate(bool on) override;
    void AcceptContents(CZuUIElementVisitor* visitor) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void MeasureContent(CZuVec2* out, CZuVec2 available) override;
    void OnSizeChanged() override;

    // These serve every captioned element (labels and buttons alike).
    static const char* GetCaption(CZuUIElement* element);
    static void SetCaption(CZuUIElement* element, const char* text);
    static CZuGxFont* GetFont(CZuUIElement* element);
    static void SetFont(CZuUIElement* element, CZuGxFont* font);
    static void GetTextColour(CZuUIElement* element, CZuColour* out);
    static void SetTextColour(CZuUIElement* element, CZuColour colour);
    const char* GetCaption() { return GetCaption(this); }
    void SetCaption(const char* text) { SetCaption(this, text); }

    IZuUIDrawable* text = nullptr;
    IZuUIDrawable* background = nullptr;

private:
    void CreateDrawables();
    void DeleteDrawables();
};

class CZuUIImage : public CZuUIElement {
public:
    CZuUIImage() = default;
    ~CZuUIImage() override;
    const char* GetClassName() const override { return "CZuUIImage"; }

    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    void Activate(bool on) override;
    void AcceptContents(CZuUIElementVisitor* visitor) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void MeasureContent(CZuVec2* out, CZuVec2 available) override;
    void OnSizeChanged() override;

    CZuMaterial* GetMaterial();
    CZuTexture* GetTexture();
    // A texture replaces the material: the drawable is rebuilt from the texture.
    void SetTexture(CZuTexture* texture);

    IZuUIDrawable* image = nullptr;

private:
    void CreateDrawable();
};

}  // namespace zu
