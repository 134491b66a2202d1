// The progress bar: a background and a bar inside "margin" whose visible width follows
// "progress" (4096 full), either by scaling the bar or, with "scaleDontCrop" false, by
// cutting a full-width bar off through a narrowed clip.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {

class IZuUIDrawable;

class CZuUIProgressBar : public CZuUIElement {
public:
    CZuUIProgressBar() = default;
    ~CZuUIProgressBar() override;
    const char* GetClassName() const override { return "CZuUIProgressBar"; }

    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    void Activate(bool on) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void MeasureContent(CZuVec2* out, CZuVec2 available) override;
    void OnSizeChanged() override;

    void Build();
    int32_t GetProgress();
    bool ScalesBar();
    // Where the bar sits and how large it is drawn.
    void GetBarGeometry(CZuVec2* pos, CZuVec2* size);

    IZuUIDrawable* barDrawable = nullptr;
    IZuUIDrawable* backgroundDrawable = nullptr;
};

}  // namespace zu
