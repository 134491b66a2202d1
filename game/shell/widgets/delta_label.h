// The floating label that shows a change of a resource: it fades in after a delay, moves in
// steps that grow a little each time, then fades out where it stopped. Six outline copies of
// its text may be drawn under it.
#pragma once

#include "engine/ui/widget/ui_label.h"
#include "game/shell/widgets/tweens.h"

namespace zu {
class CZuUIDrawableText;
}

namespace wymr {

class CDeltaLabel : public zu::CZuUILabel {
public:
    static constexpr int kOutlineCount = 6;

    CDeltaLabel();
    ~CDeltaLabel() override;
    void start(float fadeDuration, float delay, float moveDuration, zu::CZuSVec2 startPos, zu::CZuSVec2 endPos);
    void makeOutline();
    void OnUpdate(int32_t delta) override;
    void RenderContents(zu::ZuUIRenderContext* context) override;

    // The text's alpha, and the outline's with it.
    void setAlpha(int alpha);
    int alpha();

    PairAnimator move;
    ValueTween fade;
    float speedUp = 0;
    bool appearing = false, fadingOut = false, finished = false;
    zu::CZuUIDrawableText* outline[kOutlineCount] = {};
};

}  // namespace wymr
