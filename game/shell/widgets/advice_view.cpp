/*
 * Lays out the faces of the clan's ring and opens a box by one of them, holding either its counsel
 * or a description of the person. A screen hands its text to selectAdvisor; the strip answers at
 * once, while the small panel goes through arrangeAdvisors and a queued showAdvice. Taps arrive by
 * handler name, and a tap on a face that is not in front goes to the owner, which decides what
 * follows. These steps share shownAdvisor, side and large. Queued calls and registered handlers
 * point at the panel, so its destructor has to withdraw them first.
 */
#include "game/shell/widgets/advice_view.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/widget_parts.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_image.h"

namespace wymr {

AdviceView* theAdviceView = nullptr;

namespace {

constexpr char kPanelName[] = "AdviceView";
constexpr const char* kStripBackground = "WyMr/textures/Common/Advisor_background.png";
constexpr const char* kPanelBackground = "WyMr/textures/Common/AdviserMenu_background.png";
constexpr const char* kPanelBackgroundRight = "WyMr/textures/Common/AdvisorMenu_backgroundRight.png";
constexpr const char* kCloseTexture = "WyMr/textures/Common/AdvisorClose.png";
constexpr const char* kBigFace = "WyMr/textures/Common/Adviser_BigFace.png";
constexpr const char* kSmallFace = "WyMr/textures/Common/Adviser_SmallFace.png";
constexpr const char* kCornerButton = "WyMr/textures/Common/Adviser_Button.png";
constexpr int32_t kStripWidth = 640, kStripHeight = 103, kPanelWidth = 390, kPanelHeight = 101;
// On the strip the seventh face starts at 11 + 6 x 89 = 545 and, 84 wide, ends at 629, inside the
// 640 of the background. Small faces stand at 53 and are 48 high, so they end at 101 like the big
// ones.
constexpr int32_t kBigFaceStep = 89, kSmallFaceStep = 50, kSmallFaceY = 53;
constexpr zu::CZuVec2 kBigButton{84, 101}, kSmallButton{43, 48};
constexpr int32_t kSlidOutY = 320, kSlidInY = 218;
constexpr int kDescriptionFlags = 95;
constexpr int kDarkBoxStyle = 80;

// A texture that is null counts as 0 x 0, so callers can do their layout sums without a check.
zu::CZuVec2 pictureSize(const zu::CZuTexture* t) {
    return t ? zu::CZuVec2{int32_t(t->image.width), int32_t(t->image.height)} : zu::CZuVec2{0, 0};
}

// Null stands for a position outside 1..7, an empty seat (id 0 or -1) or an id that playerPerson
// does not resolve.
CPerson* advisorAt(int position) {
    if (position < 1 || position > AdviceView::kFaceCount) return nullptr;
    const int16_t id = advisorIdAt(position);
    return id >= 1 ? playerPerson(id) : nullptr;
}

// Positions run 1..7 and wrap: 7 % 7 + 1 gives 1, and 6 % 7 + 1 gives 7.
int nextPosition(int p) { return p % AdviceView::kFaceCount + 1; }
int previousPosition(int p) { return p == 1 ? AdviceView::kFaceCount : p - 1; }

template <typename T>
T* newElement() {
    zu::CZuUIElementBucketScope bucket;
    return new T();
}

}  // namespace

int16_t advisorIdAt(int position, bool keepRing) {
    // With the variable set, position 1 is answered before the clan is looked at, so it needs no
    // clan. The other positions give -1 unless keepRing lets them fall through to their seats.
    if (ScriptVarGetInt(kVarSoleAdvisor) != 0) {
        if (position == 1) return int16_t(ScriptVarGetInt(kVarReturningLeader));
        if (!keepRing) return -1;
    }
    const CClan* clan = PlayerClan();
    if (!clan || position < 1 || position > kRingSeats) return -1;
    return clan->ring[position - 1];
}

// --- AdviceButton ---

AdviceButton::AdviceButton() {
    Properties().SetProperty("colourDisabled", zu::CZuColour{0xFF, 0xFF, 0xFF, 0xFF});
    zu::CZuTexture* white = screenGroupTexture("White64x64");
    pressOverlay = new zu::CZuUIDrawableImage(white, {0, 0}, pictureSize(white), pictureSize(white));
    pressOverlay->SetColour({0x1C, 0x1C, 0x1C, 0x80});
}

AdviceButton::~AdviceButton() {
    setPortrait(nullptr);
    delete frame;
    delete pressOverlay;
}

// Takes ownership and deletes the old portrait first, so the one already held must not be passed
// in again. Null empties the button, which also stops it from being hit.
void AdviceButton::setPortrait(PersonImage* portrait) {
    delete personImage;
    personImage = portrait;
}

// The drawn size is given apart from the picture's own, as the corner button needs a frame of 50 x
// 54 whatever the picture measures.
void AdviceButton::setFrame(zu::CZuTexture* texture, zu::CZuVec2 size) {
    delete frame;
    frame = new zu::CZuUIDrawableImage(texture, {0, 0}, pictureSize(texture), size);
}

void AdviceButton::setTag(int tag) { writeTagProperty(this, tag); }

bool AdviceButton::HandleClick(zu::CZuUIEventClick* event) {
    // A disabled face returns false without the base class seeing the click, so no handler runs
    // for an empty seat.
    return enabled && zu::CZuUIButton::HandleClick(event);
}

bool AdviceButton::ContainsPoint(zu::CZuVec2 p) const {
    // The hit area is the portrait's face and not the button's own size, so a button without a
    // portrait cannot be tapped.
    if (!personImage || !personImage->face) return false;
    const zu::CZuVec2 s = personImage->face->GetSize();
    return p.x >= 0 && p.x < s.x && p.y >= 0 && p.y <= s.y;
}

void AdviceButton::RenderContents(zu::ZuUIRenderContext* context) {
    if (frame) zu::ZuUIRenderDrawable(frame, context);
    if (personImage)
        for (zu::IZuUIDrawable* d : std::initializer_list<zu::IZuUIDrawable*>{
                 personImage->face, personImage->officeIcon, personImage->deityIcon, personImage->nameText})
            if (d) zu::ZuUIRenderDrawable(d, context);
    // Drawn last so that it darkens the portrait as well as the frame. Size and place are copied
    // at each draw because arrangeAdvisors swaps big and small frames while the overlay stays the
    // same object.
    if (IsPressed() && frame && pressOverlay) {
        pressOverlay->SetSize(frame->GetSize());
        pressOverlay->SetPos(frame->GetPos());
        zu::ZuUIRenderDrawable(pressOverlay, context);
    }
}

// --- AdviceView ---

AdviceView::AdviceView() : large(true) {
    build();
    background = newElement<zu::CZuUIImage>();
    background->SetTexture(loadTexture(kStripBackground, false, false));
    background->SetSize({kStripWidth, kStripHeight}, true);
    background->SetSizeMin({kStripWidth, kStripHeight});
    background->SetSizeMax({kStripWidth, kStripHeight});
    AddChild(background);
    zu::CZuTexture* face = loadTexture(kBigFace, false, false);
    for (int k = 0; k < kFaceCount; ++k) {
        auto* b = newElement<AdviceButton>();
        b->setTag(k + 1);
        b->SetSizeMin(kBigButton);
        b->SetSize(kBigButton, true);
        setImageLooks(b, face);
        connectHandler(b, "flipSides");
        b->SetSizeToContent(true);
        buttons[k] = b;
        AddChild(b);
    }
    // Fills the seats with portraits and frames and replaces the handler connected in the loop
    // with toggleAdvice. There is no owner yet, so until setAdvisable runs a tap on another face
    // does nothing.
    arrangeAdvisors(1, false, true);
    registerHandlers();
}

AdviceView::AdviceView(Advisable* advisable, bool largeLayout) : large(largeLayout) {
    build();
    SetPos({0, ScreenMetrics::instance().designSize().second - kPanelHeight}, true);
    SetSize({kPanelWidth, kPanelHeight}, true);
    // OnUpdate moves the slide, so the small panel has to receive updates.
    if (!large) SetUpdatable(true);
    owner = advisable;
    shownAdvisor = 1;
    side = 1;
    background = newElement<zu::CZuUIImage>();
    background->SetSizeToContent(true);
    zu::CZuTexture* back = loadTexture(kPanelBackground, false, false);
    background->SetTexture(back);
    // Stands the picture on the panel's bottom edge whatever its height: one 120 high would start
    // at 101 - 120 = -19 and rise above the panel.
    background->SetPos({0, kPanelHeight - pictureSize(back).y}, true);
    AddChild(background);
    closeButton = newElement<zu::CZuUIButton>();
    zu::CZuTexture* close = loadTexture(kCloseTexture, false, false);
    setImageLooks(closeButton, close);
    closeButton->SetSizeToContent(true);
    closeButton->SetPos({3, pictureSize(close).y + 2}, true);
    closeButton->SetSize(pictureSize(close), true);
    closeButton->SetSizeMin(pictureSize(close));
    closeButton->ConnectOnButtonClick("hideAdvice", nullptr, false);
    // The buttons get no portrait or frame here, so nothing is drawn on them and they take no taps
    // until arrangeAdvisors has run.
    for (int k = 0; k < kFaceCount; ++k) {
        auto* b = newElement<AdviceButton>();
        b->setTag(k + 1);
        if (k == 0 || large) {
            b->SetSize(kBigButton, true);
            connectHandler(b, "flipSides");
        } else {
            b->SetSize(kSmallButton, true);
            b->SetSizeMin(kSmallButton);
            b->SetSizeMax(kSmallButton);
            connectHandler(b, "switchAdvisor");
        }
        buttons[k] = b;
        AddChild(b);
    }
    registerHandlers();
    // Above the faces.
    AddChild(closeButton);
}

void AdviceView::build() {
    SetName(kPanelName);
    sceneMode = false;
    side = 1;
    shownAdvisor = 0;
    sliding = false;
    afterSlide = -1;
    slide.bind(this, &PairAnimator::positionOf, &PairAnimator::placeAt);
}

void AdviceView::registerHandlers() {
    // Buttons connect to these handlers by name, so each string here must match the one given to
    // connectHandler or ConnectOnButtonClick.
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) {
        using Slot = zu::CZuUISlot1<AdviceView, zu::CZuUIElement*>;
        view->AddDelegate(kPanelName, kPanelName, new Slot(this, &AdviceView::hideAdvice, "hideAdvice"));
        view->AddDelegate(kPanelName, kPanelName, new Slot(this, &AdviceView::switchAdvisor, "switchAdvisor"));
        view->AddDelegate(kPanelName, kPanelName, new Slot(this, &AdviceView::flipSides, "flipSides"));
        view->AddDelegate(kPanelName, kPanelName, new Slot(this, &AdviceView::toggleAdvice, "toggleAdvice"));
    }
    hideObserver_ = new MethodPtrHolder<AdviceView>(this, &AdviceView::hideDescription);
    CNotificationCenter::instance().addObserver(notifAdviceHideDescription, hideObserver_);
}

AdviceView::~AdviceView() {
    // From here on a posted hide no longer reaches this panel, which is why the boxes are removed
    // below by a direct call.
    CNotificationCenter::instance().removeObserver(hideObserver_);
    hideObserver_ = nullptr;
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
    // A turn still under way must not reach a panel that is gone.
    CDeferredCalls::instance().cancelTarget(HolderTargetAddress(this));
    hideDescription();
    // The faces and background go before the textures they show.
    DestroyChildren();
}

void AdviceView::connectHandler(AdviceButton* b, const char* handler) {
    // A button has one click handler at a time. Its name is remembered because disconnecting needs
    // it; without this step a face would answer one tap with both its old and its new role.
    if (!b->handlerName.empty()) b->DisconnectOnButtonClick(b->handlerName.c_str(), nullptr, false);
    b->ConnectOnButtonClick(handler, nullptr, false);
    b->handlerName = handler;
}

void AdviceView::queue(PtrHolder* call, float delay) { CDeferredCalls::instance().add(call, delay); }

void AdviceView::setAdvisable(Advisable* advisable) {
    owner = advisable;
    if (large) arrangeAdvisors(1, false, true);
}

void AdviceView::arrangeAdvisors(int first, bool animated, bool expanded) {
    (void)animated;
    // The start of the row depends on which slot is big. At the left the big face takes 46 to 135,
    // while a row of small ones starts at 86 and has its second face at 136, so the others hardly
    // move when the front face grows or shrinks.
    int32_t x = 46;
    if (side == 7) x = -9;
    if (!expanded && side == 1) x = 86;
    if (large) x = 11;
    if (!bigFace_) bigFace_ = loadTexture(kBigFace, false, false);
    if (!smallFace_) smallFace_ = loadTexture(kSmallFace, false, false);
    for (int i = 0; i < kFaceCount; ++i) {
        // Maps slot i to a button so that the one tagged first lands in slot side. With side 7 and
        // first 3, the last slot (i = 6) gives (6 + 3 - 7 + 14) % 7 = 2, the button tagged 3.
        // Adding twice the count keeps the sum from going negative before the remainder.
        AdviceButton* b = buttons[(i + first - side + 2 * kFaceCount) % kFaceCount];
        if (!b) continue;
        if (!b->handlerName.empty()) b->DisconnectOnButtonClick(b->handlerName.c_str(), nullptr, false);
        // The person follows the button's tag, not the slot, so a button keeps its ring position
        // while the row turns.
        const int16_t id = advisorIdAt(b->tag());
        const bool front = large || (i + 1 == side && expanded);
        PersonImage* portrait = nullptr;
        if (id != 0 && id != -1) {
            portrait = newElement<PersonImage>();
            portrait->setPerson(id, true, i + 1 == side || large, false, true);
            portrait->SetPos({3, 0}, true);
            b->enabled = true;
        } else {
            b->enabled = false;
        }
        const zu::CZuVec2 at{x, front ? 0 : kSmallFaceY};
        b->setPortrait(portrait);
        zu::CZuTexture* frameTexture = front ? bigFace_ : smallFace_;
        b->setFrame(frameTexture, pictureSize(frameTexture));
        // The old handler was disconnected above; clearing the name keeps connectHandler from
        // disconnecting it a second time.
        b->handlerName.clear();
        connectHandler(b, front ? (large ? "toggleAdvice" : "flipSides") : "switchAdvisor");
        x += front ? kBigFaceStep : kSmallFaceStep;
        b->SetPos(at, true);
    }
}

void AdviceView::selectAdvisor(int n, const char* text, bool animated) {
    // No turn of the ring ever reaches a position outside it.
    if (n < 1 || n > kFaceCount) return;
    const CPerson* person = advisorAt(n);
    // For an empty seat the earlier text stays.
    if (person) adviceText = text ? text : "";
    postHideDescriptions();
    if (large) {
        shownAdvisor = n;
        // Someone who is away gives no counsel, so flipSides opens the description instead. For an
        // empty seat it returns without a box.
        if (person && person->IsAvailableAtHome()) showAdvice();
        else flipSides(nullptr);
        return;
    }
    const int current = shownAdvisor;
    if (n == current) {
        arrangeAdvisors(n, false, true);
        if (person) queue(new MethodPtrHolder<AdviceView>(this, &AdviceView::showAdvice), kAdviceDelay);
        return;
    }
    float delay = 0;
    if (side == 7 && !animated) {
        arrangeAdvisors(n, false, true);
    } else {
        // The ring turns one way at the left and the other way at the right.
        int step = current < 1 || current > kFaceCount ? n : current;
        for (int turned = 0; turned < kFaceCount; ++turned) {
            step = side == 7 ? previousPosition(step) : nextPosition(step);
            // Each step is queued later than the one before, and just the last is expanded. At the
            // left, from 2 to 5 animated, the rows for 3, 4 and 5 come at 0, 0.0766 and 0.1532 and
            // the advice at 0.2298. At the right, from 2 to 6, the steps are 1, 7, 6.
            queue(new MethodPtrHolder3<AdviceView, void, int, bool, bool>(this, &AdviceView::arrangeAdvisors, step,
                                                                          animated, step == n),
                  delay);
            if (animated) delay += kTurnStepDelay;
            if (step == n) break;
        }
    }
    if (animated) {
        // shownAdvisor changes when this call runs, after the last turn, so until then the panel
        // still counts the former face as the one shown.
        queue(new MethodPtrHolder1<AdviceView, void, int>(this, &AdviceView::showAdviceOf, n), delay);
        return;
    }
    shownAdvisor = n;
    if (person) queue(new MethodPtrHolder<AdviceView>(this, &AdviceView::showAdvice), kAdviceDelay);
}

void AdviceView::showAdviceOf(int n) {
    shownAdvisor = n;
    showAdvice();
}

void AdviceView::showAdvice() {
    const CPerson* person = advisorAt(shownAdvisor);
    if (!person || !person->IsAvailableAtHome()) return;
    postHideDescriptions();
    int32_t x;
    if (large) {
        const AdviceButton* b = buttons[shownAdvisor - 1];
        // The strip points the box at the middle of the face. The small panel has its big face at
        // one end, so a fixed distance from that edge does: 99 at the left, 390 - 100 = 290 at the
        // right.
        x = b->GetPos().x + b->GetSize().x / 2;
    } else {
        x = side == 1 ? 99 : GetSize().x - 100;
    }
    const int32_t pointer = !sceneMode ? 0 : shownAdvisor == 1 ? -60 : shownAdvisor == 7 ? 60 : 0;
    {
        zu::CZuUIElementBucketScope bucket;
        adviceBox = new DescriptionBox(adviceText.c_str(), DescriptionBox::kLightStyle, x, -20, 2,
                                       person->name.c_str(), pointer);
    }
    AddChild(adviceBox);
}

void AdviceView::flipSides(zu::CZuUIElement* sender) {
    (void)sender;
    const CPerson* person = advisorAt(shownAdvisor);
    if (!person) return;
    const bool atHome = person->IsAvailableAtHome();
    // Someone at home alternates: with no box or with the description up comes the counsel, with
    // the counsel up comes the description. Someone away has just the description, which a further
    // tap closes.
    if ((descriptionBox || !adviceBox) && atHome) {
        showAdvice();
        return;
    }
    // Read before the notification, because hideDescription sets the pointer to null.
    const bool hadDescription = descriptionBox != nullptr;
    CNotificationCenter::instance().postNotification(notifAdviceHideDescription);
    if (hadDescription) return;
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
    std::string text;
    person->Describe(kDescriptionFlags, text);
    int32_t x;
    bool toLeft;
    if (large) {
        const AdviceButton* b = buttons[shownAdvisor - 1];
        // Position 7 is the last face of the strip, so its box opens to the left; the others open
        // from the face's right edge.
        toLeft = shownAdvisor == 7;
        x = toLeft ? b->GetPos().x + b->GetSize().x / 2 + 10 : b->GetPos().x + b->GetSize().x;
    } else {
        toLeft = side == 7;
        x = toLeft ? 337 : 123;
    }
    {
        zu::CZuUIElementBucketScope bucket;
        descriptionBox = new DescriptionBox(text.c_str(), kDarkBoxStyle, x, 0, toLeft ? 1 : 0);
    }
    AddChild(descriptionBox);
}

void AdviceView::toggleAdvice(zu::CZuUIElement* sender) {
    if (tagOf(sender) == shownAdvisor) {
        if (!descriptionBox) {
            flipSides(nullptr);
        } else {
            postHideDescriptions();
            // No face counts as shown now, so the next tap on this one goes to the owner as a new
            // choice.
            shownAdvisor = -1;
        }
        return;
    }
    if (owner) owner->advisorTapped(sender);
}

void AdviceView::switchAdvisor(zu::CZuUIElement* sender) {
    if (owner) owner->advisorTapped(sender);
}

void AdviceView::hideAdvice(zu::CZuUIElement* sender) {
    (void)sender;
    if (owner) owner->setAdviceHidden(true);
}

void AdviceView::hideDescription() {
    // Each box leaves the tree before it is deleted, and its pointer goes back to null because
    // flipSides and toggleAdvice read the pointers to tell which box is up.
    for (DescriptionBox** box : {&adviceBox, &descriptionBox}) {
        if (!*box) continue;
        RemoveChild(*box);
        delete *box;
        *box = nullptr;
    }
}

void AdviceView::slideOut(bool hide) {
    const int32_t x = GetPos().x;
    if (hide) {
        postHideDescriptions();
        afterSlide = 0;
        slide.start({int16_t(x), int16_t(kSlidOutY)}, 0.5f);
    } else {
        // The panel is made visible and put at its low position first, so that it rises from there
        // wherever it stood before.
        SetVisible(true);
        SetPos({x, kSlidOutY}, true);
        afterSlide = 1;
        slide.start({int16_t(x), int16_t(kSlidInY)}, 1.0f);
    }
    sliding = true;
}

void AdviceView::OnUpdate(int32_t deltaMs) {
    // A delta of 320 advances the slide by 0.032. The flag is tested first, so a resting panel
    // does not touch the animator.
    if (!sliding || !slide.advance(float(deltaMs) / 10000.0f)) return;
    sliding = false;
    if (afterSlide == 0) SetVisible(false);
    else if (afterSlide == 1) CNotificationCenter::instance().postNotification(notifAdviceShow);
    afterSlide = -1;
}

void AdviceView::setSide(int newSide) {
    // Other values are ignored, since arrangeAdvisors puts the big face in the slot numbered side
    // and the dressing exists for the two ends alone. The faces stay where they are until
    // arrangeAdvisors runs again.
    if (newSide != 1 && newSide != 7) return;
    side = shownAdvisor = newSide;
    if (background) {
        // The old texture is released after the new one is in place, so the background does not
        // point at a released picture in between.
        zu::CZuTexture* old = background->GetTexture();
        background->SetTexture(loadTexture(newSide == 1 ? kPanelBackground : kPanelBackgroundRight, false, false));
        if (old) releaseTexture(old);
        // The right-hand dressing stands 30 further right; back at the left it returns.
        background->SetPos({newSide == 1 ? 0 : 30, background->GetPos().y}, true);
    }
    if (closeButton) closeButton->SetPos({newSide == 1 ? 3 : 372, 50}, true);
}

void deleteAdviceView() {
    if (!theAdviceView) return;
    theAdviceView->setAdvisable(nullptr);
    delete theAdviceView;
    theAdviceView = nullptr;
}

void updateAdviserButton(AdviceButton* button) {
    if (!button) return;
    int16_t id = -1;
    for (int k = 1; k <= AdviceView::kFaceCount; ++k) {
        // With keepRing the search goes on through the ring when a sole advisor is set but the
        // person id for position 1 is 0 or -1.
        const int16_t seat = advisorIdAt(k, true);
        if (seat != -1 && seat != 0) {
            id = seat;
            break;
        }
    }
    // With no usable person the button keeps the look it had.
    if (id == -1 || !playerPerson(id)) return;
    zu::CZuTexture* frameTexture = button->loadTexture(kCornerButton, false, false);
    button->setFrame(frameTexture, {50, 54});
    PersonImage* portrait = newElement<PersonImage>();
    portrait->setPerson(id, false, false, false, true);
    if (portrait->face) {
        portrait->face->SetSize({41, 53});
        portrait->face->SetPos({7, 2});
    }
    button->setPortrait(portrait);
    button->SetSizeMin({50, 54});
    button->SetSizeMax({50, 54});
}

}  // namespace wymr
