// The tutorial's hint box: a button laid over the screen in one of six places, sized to its
// text. Its frame is drawn once through the render-to-texture queue into a surface that all
// boxes share, and a folded "?" square into a second one. A tap folds the box into its
// corner and back over three seconds; taps meanwhile are ignored.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/widget/ui_button.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/widgets/tweens.h"

namespace zu {
class CZuGxSurface;
class CZuTexture;
}  // namespace zu

namespace wymr {

enum TutorialCorner : int32_t {
    kCornerTopLeft = 0,
    kCornerTopRight = 1,
    kCornerBottomLeft = 2,
    kCornerBottomRight = 3,
    kCornerCentreRight = 4,
    kCornerBottomCentre = 5,
};

// "TL", "BL", "BR", "CR", "BC"; any other text is top right.
TutorialCorner tutorialCornerOf(const std::string& corner);
// Where a box of w x h goes on a W x H screen.
zu::CZuVec2 tutorialCornerPosition(TutorialCorner corner, int32_t w, int32_t h, int32_t W, int32_t H);
// The same corner for a box in a parent that scales its children by scale and shifts them
// by (offset, offsetY) onto the screen, as the game's root does (a scale of 0 counts as 1).
zu::CZuVec2 tutorialDesignPosition(TutorialCorner corner, int32_t w, int32_t h, int32_t W, int32_t H, float scale,
                                   float offset, float offsetY = 0);

class TutorialBox : public zu::CZuUIButton, public CRenderToTextureInterface {
public:
    static constexpr float kFoldSeconds = 3.0f;
    enum Animation : int32_t { kStill = 0, kUnfolding = 1, kFolding = 2 };

    TutorialBox(const std::string& text, const std::string& corner);
    ~TutorialBox() override;
    const char* GetClassName() const override { return "TutorialBox"; }

    void OnUpdate(int32_t delta) override;
    bool HandleClick(zu::CZuUIEventClick* event) override;
    // After a device resume: both surfaces are made again.
    void renderToTexture() override;
    const char* resumeTraceName() const override { return "TutorialBox"; }

    const std::string& text() const { return text_; }
    int32_t animating() const { return animating_; }
    bool collapsed() const { return collapsed_; }
    TutorialCorner cornerType() const { return cornerType_; }
    int32_t collapsedSize() const { return collapsedSize_; }
    zu::CZuVec2 expandedPos() const { return expandedPos_; }
    zu::CZuVec2 expandedSize() const { return expandedSize_; }
    bool renderPending() const { return renderRequest_ != nullptr; }
    // Where a box of w x h sits in a corner of the screen, in its parent's space.
    zu::CZuVec2 cornerPlace(TutorialCorner corner, int32_t w, int32_t h) const;
    // Where a box of w x h is shown: in the step's corner.
    zu::CZuVec2 cornerPlace(int32_t w, int32_t h) const { return cornerPlace(cornerType_, w, h); }
    // Places the box in its corner again once it has its parent.
    void placeInCorner();

    // The surfaces all boxes share; null until first drawn.
    static zu::CZuGxSurface* frameSurface();
    static zu::CZuGxSurface* iconSurface();
    // Deletes both (a device resume, the end of a graphics session).
    static void releaseSurfaces();

private:
    // The animators' ends: the box's position (moved without a layout pass) and size.
    static zu::CZuSVec2 positionOf(zu::CZuUIElement* box);
    static void placeAt(zu::CZuUIElement* box, zu::CZuSVec2 position);
    static zu::CZuSVec2 sizeOf(zu::CZuUIElement* box);
    static void resizeTo(zu::CZuUIElement* box, zu::CZuSVec2 size);
    void applySize(zu::CZuVec2 size);
    void queueFrame();
    void drawFrame();
    void drawIcon();
    void drawPieces(int32_t w, int32_t h);
    void setStateTexture(zu::CZuTexture* texture, zu::CZuVec2 visible);
    void setTextAlpha(uint8_t alpha);
    void setMargin(int16_t x, int16_t y);
    void setAlignment(int32_t h, int32_t v);

    PairAnimator position_;
    PairAnimator size_;
    std::string text_;
    int32_t animating_ = kStill;
    bool collapsed_ = false;
    TutorialCorner cornerType_ = kCornerTopRight;
    int32_t collapsedSize_ = 40;
    zu::CZuVec2 expandedPos_{0, 0};
    zu::CZuVec2 expandedSize_{0, 0};
    zu::CZuVec2 storedSize_{0, 0};
    zu::CZuTexture* pieces_[9] = {};
    PtrHolder* renderRequest_ = nullptr;
    const zu::CZuUIElement* placedIn_ = nullptr;  // the parent the box last found its corner in
};

}  // namespace wymr
