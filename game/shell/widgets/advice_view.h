// The advisor panel: the faces of the clan's ring, and the speech boxes with an advisor's
// counsel or with who the advisor is. One panel serves the whole game. On large layouts it
// is a strip of seven big faces in ring order; on small ones a panel that slides up from the
// bottom edge with the speaking advisor's face big and the ring turning face by face to
// bring another forward, at the left (side 1) or the right (side 7) of the screen.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/element/ui_element.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/widgets/tweens.h"
#include "game/shell/widgets/ui_button.h"

namespace zu {
class CZuTexture;
class CZuUIDrawableImage;
class CZuUIImage;
}  // namespace zu

namespace wymr {

class DescriptionBox;
class PersonImage;
class PtrHolder;

// What a screen that shows the panel answers.
class Advisable {
public:
    virtual ~Advisable() = default;
    virtual void setAdviceHidden(bool hidden) = 0;
    // face: the tapped AdviceButton.
    virtual void advisorTapped(zu::CZuUIElement* face) = 0;
};

// The person id of ring position 1..7. While variable 126 is set only position 1 speaks,
// as the person in variable 73; keepRing leaves the other positions their ring ids.
int16_t advisorIdAt(int position, bool keepRing = false);

// One face of the panel: a frame with the portrait's drawables over it.
class AdviceButton : public CUIButton {
public:
    AdviceButton();
    ~AdviceButton() override;
    const char* GetClassName() const override { return "AdviceButton"; }
    bool HandleClick(zu::CZuUIEventClick* event) override;
    void RenderContents(zu::ZuUIRenderContext* context) override;
    // The face's box, its bottom row in and its right column out.
    bool ContainsPoint(zu::CZuVec2 point) const override;

    // Each replaces (and deletes) the one before.
    void setPortrait(PersonImage* portrait);
    void setFrame(zu::CZuTexture* texture, zu::CZuVec2 size);
    void setTag(int tag);

    PersonImage* personImage = nullptr;
    zu::CZuUIDrawableImage* frame = nullptr;
    zu::CZuUIDrawableImage* pressOverlay = nullptr;
    bool enabled = true;
};

class AdviceView : public zu::CZuUIElement, public CTextureMngr {
public:
    static constexpr int kFaceCount = 7;
    // Advice shows this long after the faces settled; each animated turn step takes the next.
    static constexpr float kAdviceDelay = 0.0666f, kTurnStepDelay = 0.0766f;

    // The large strip.
    AdviceView();
    // The sliding panel; large tells the layout (the screen's by default).
    explicit AdviceView(Advisable* owner, bool large = isLargeLayout());
    ~AdviceView() override;
    const char* GetClassName() const override { return "AdviceView"; }

    // Null detaches; the strip then lays its faces out afresh.
    void setAdvisable(Advisable* advisable);
    void arrangeAdvisors(int first, bool animated, bool expanded);
    void selectAdvisor(int n, const char* text, bool animated);
    void showAdvice();
    void showAdviceOf(int n);
    void flipSides(zu::CZuUIElement* sender);
    void toggleAdvice(zu::CZuUIElement* sender);
    void switchAdvisor(zu::CZuUIElement* sender);
    void hideAdvice(zu::CZuUIElement* sender);
    // The observer of "AdviceView:HideDescription".
    void hideDescription();
    void slideOut(bool hide);
    void setSide(int side);
    void OnUpdate(int32_t deltaMs) override;

    bool large = true;
    bool sceneMode = false;
    int shownAdvisor = 0;
    Advisable* owner = nullptr;
    zu::CZuUIImage* background = nullptr;
    DescriptionBox* adviceBox = nullptr;
    std::string adviceText;
    DescriptionBox* descriptionBox = nullptr;
    AdviceButton* buttons[kFaceCount] = {};
    zu::CZuUIButton* closeButton = nullptr;
    int side = 1;
    bool sliding = false;
    int afterSlide = -1;  // 0 hide when the slide ends, 1 announce the panel
    PairAnimator slide;

private:
    void build();
    void registerHandlers();
    void connectHandler(AdviceButton* button, const char* handler);
    void queue(PtrHolder* call, float delay);

    PtrHolder* hideObserver_ = nullptr;
    zu::CZuTexture* bigFace_ = nullptr;
    zu::CZuTexture* smallFace_ = nullptr;
};

// The one panel, null until a screen first needs it.
extern AdviceView* theAdviceView;
// Detaches and deletes the panel (the saves are being deleted).
void deleteAdviceView();

// Dresses a screen's corner button with the face of the first occupied ring position.
void updateAdviserButton(AdviceButton* button);

}  // namespace wymr
