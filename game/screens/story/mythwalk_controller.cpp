/*
 * Plays a scene as a page: a picture behind, the scene's text, and below it either the responses
 * or a single button to go on. The constructor clones the layout, keeps pointers to its parts,
 * starts the scene and registers the handlers; initializeFromScene then fills the page from top to
 * bottom. A running y passes from step to step, and createProceedButton leaves the lower edge of
 * its button in buttonBottom_ for the caller to read. Clicks come back by event name, so the
 * string a button connects has to match one registered in the constructor.
 */
#include "game/screens/story/mythwalk_controller.h"

#include <algorithm>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/game/game.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/ui_button.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kMythwalkOwner[] = "MythwalkController";

// Searches the whole tree under the layout. A missing layout or part gives null, which is why
// later code tests these pointers before use.
zu::CZuUIElement* walkPart(zu::CZuUIElement* layout, const char* name) { return layout ? layout->FindChild(name, true) : nullptr; }

}  // namespace

MythwalkController::MythwalkController(int sceneNumber) {
    zu::CZuUIElement* layout = zu::ZuUICloneElementResource("MythwalkController", nullptr);
    contentElement = layout;
    if (layout) AddChild(layout);
    scroller = walkPart(layout, "scroller");
    whiteImg = walkPart(layout, "whiteImg");
    pageScroll = dynamic_cast<zu::CZuUIScrollableView*>(scroller);
    pageHolder = walkPart(layout, "scrollView");
    textLabel = dynamic_cast<zu::CZuUILabel*>(walkPart(layout, "infoText"));
    startScene(sceneNumber);
    parchment = walkPart(layout, "CCBackGround");
    if (auto* paper = dynamic_cast<zu::CZuUIImage*>(parchment)) {
        if (largeLayout) {
            const ScreenMetrics& metrics = ScreenMetrics::instance();
            // The offset is divided by the scale to bring it into design units, then added on both
            // sides so the paper also fills the margins. With an offset of 64 and a scale of 2, o
            // is 32: the paper is dw + 64 wide and starts at x = -32.
            const int o = static_cast<int>(static_cast<float>(metrics.horizontalOffset()) / metrics.scale());
            const auto [dw, dh] = metrics.designSize();
            paper->SetTexture(loadTexture("WyMr/textures/Common/Parchment768.jpg", false, false));
            const zu::CZuVec2 size{dw + 2 * o, dh};
            paper->SetSizeMin(size);
            paper->SetSizeMax(size);
            paper->SetSize(size, false);
            paper->SetPos({-o, 0}, false);
        } else {
            paper->SetTexture(loadTexture("WyMr/textures/ParchmentBackground.jpg", false, false));
        }
    }
    // Only the small layout lets the player hide the text to see the picture; the large one
    // registers no such event.
    if (!largeLayout) addMythwalkHandler("toggleText", &MythwalkController::toggleText);
    background = walkPart(layout, "backgroundImg");
    addMythwalkHandler("doResponse", &MythwalkController::doResponse);
    addStoryHandler(kMythwalkOwner, "continueSceneWithReturnValue", &InteractiveController::continueSceneWithReturnValue);
    addMythwalkHandler("showMythicHint", &MythwalkController::showMythicHint);
    addMythwalkHandler("tappedDone", &MythwalkController::tappedDone);
    // Despite the event's name, it runs nextPendingSceneLater.
    addStoryHandler(kMythwalkOwner, "triggerSceneImmediate", &InteractiveController::nextPendingSceneLater);
    // The page covers the whole screen: the hint of the screen before would lie hidden under
    // it. Put away as the readers put it, it comes back when the page goes.
    Tutorial::instance().setBoxVisible(false);
}

MythwalkController::~MythwalkController() = default;

// The slot binds this screen to the event name. Without a view nothing is registered.
void MythwalkController::addMythwalkHandler(const char* name, void (MythwalkController::*handler)(zu::CZuUIElement*)) {
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(kMythwalkOwner, kMythwalkOwner,
                          new zu::CZuUISlot1<MythwalkController, zu::CZuUIElement*>(this, handler, name));
}

void MythwalkController::initializeFromScene() {
    playSceneMusic();
    showPicture();
    showResourceDeltas();
    // The default event, set before any early return and before a button is made, because
    // createProceedButton connects whatever name is held at that moment.
    proceedEventName = "continueSceneWithReturnValue";
    if (!textLabel) return;
    const char* text = CScene::SceneText();
    zu::trace("initializeFromScene = %s\n", text);
    zu::CZuUILabel::SetCaption(textLabel, text);
    // Shown in the font it is measured in.
    if (storyTextFont()) zu::CZuUILabel::SetFont(textLabel, storyTextFont());
    // The label keeps its width and takes the measured height of the text. What follows starts 20
    // below it: a label at y = 100 with 240 of text puts the first response at 360.
    const int w = textLabel->GetSize().x;
    const int h = measureText(text, storyTextFont(), w, 10240, 0, 0).y;
    textLabel->SetSizeMin({w, h});
    textLabel->SetSizeMax({w, h});
    textLabel->SetSize({w, h}, false);
    int y = textLabel->GetPos().y + h + 20;
    const bool responses = addResponses(y, textLabel->GetPos().x, w);
    CScene* s = scene();
    // No answers left and no choice kind pending: the scene has run to its end, as the scene
    // screen reads it.
    const bool ended = !responses && (!s || s->State() == 0);
    // Responses are themselves the way on, so the button appears only without them. An ended scene
    // gets "Done" and tappedDone; one still in progress keeps the "Proceed" caption and moves to
    // the pending scene.
    if (ended || !responses) {
        proceedEventName = ended ? "tappedDone" : "triggerSceneImmediate";
        if (zu::CZuUIButton* button = addProceedButton(y, true)) {
            y = buttonBottom_;
            if (ended) {
                zu::CZuUILabel::SetCaption(button, "Done");
                y += 30;
            }
        }
    }
    // Sets the height again because the hint or proceed button may have moved y since addResponses
    // sized the page. The page is at least as tall as the scroll view: with a view of 600, y = 480
    // gives 600 and y = 700 gives 710.
    if (pageHolder) {
        const int view = pageScroll ? pageScroll->GetSize().y : 0;
        const int height = std::max(view, y + 10);
        const int width = pageHolder->GetSize().x;
        pageHolder->SetSizeMin({width, height});
        pageHolder->SetSizeMax({width, height});
    }
}

// Moves y past what it adds. The result tells whether the scene has active responses, whatever
// happens with the hint button.
bool MythwalkController::addResponses(int& y, int x, int width) {
    addResponseButtons(y, x, width);
    const bool any = scene() && scene()->responses.ActiveCount() > 0;
    if (any) {
        addBottomBar(this, y, pageHolder);
        resizePageHolder(y);
    }
    addHintButton(y);
    return any;
}

// Offers a hint only while hints are left and the hinted response is among the active ones; an
// ordinal of 0 means it is not.
void MythwalkController::addHintButton(int& y) {
    CScene* s = scene();
    const int hinted = ScriptVarGetInt(kHintResponseVar), left = ScriptVarGetInt(kHintsLeftVar);
    if (!s || hinted == 0 || left <= 0 || s->responses.ActiveOrdinalOf(hinted) == 0) return;
    // Passing false for primary keeps the proceed event off this button and leaves
    // primaryProceedButton alone.
    hintButton = createProceedButton(y, true, kHintTexture, storyHintFont(), false);
    if (!hintButton) return;
    hintButton->SetSizeMin({125, 40});
    hintButton->SetSizeMax({125, 40});
    y = buttonBottom_ + 20;
    // The data's text is a format for one number; anything else is shown as it stands.
    zu::CZuUILabel::SetCaption(hintButton, formatLocalized("HintButton", left).c_str());
    hintButton->ConnectOnButtonClick("showMythicHint", nullptr, false);
}

// The ordinal counts active responses from 1 and responseButtons must hold them in the same order,
// so ordinal 2 marks responseButtons[1]. The early return comes before the counter is lowered, so
// a hint that marks nothing costs nothing. Hiding the button keeps a second tap from spending
// another hint on the same answer.
void MythwalkController::showMythicHint(zu::CZuUIElement*) {
    CScene* s = scene();
    const int p = s ? s->responses.ActiveOrdinalOf(ScriptVarGetInt(kHintResponseVar)) : 0;
    if (p < 1 || p > static_cast<int>(responseButtons.size()) || !responseButtons[static_cast<size_t>(p - 1)]) return;
    zu::CZuUIElement* marked = responseButtons[static_cast<size_t>(p - 1)];
    zu::CZuUILabel::SetTextColour(marked, colourFromWord(kRiseColour));
    if (auto* text = dynamic_cast<CTextButton*>(marked)) text->setEnabledColour(colourFromWord(kRiseColour));
    ScriptVarSetInt(kHintsLeftVar, ScriptVarGetInt(kHintsLeftVar) - 1);
    if (hintButton) hintButton->SetVisible(false);
}

// Returns null for a primary button when no event is set, and buttonBottom_ then keeps its old
// value, so callers test the result before reading it.
zu::CZuUIButton* MythwalkController::createProceedButton(int y, bool enabled, const char* texturePath,
                                                         zu::CZuGxFont* font, bool primary) {
    if (primary && proceedEventName.empty()) return nullptr;
    zu::CZuUIButton* button;
    {
        zu::CZuUIElementBucketScope bucket;
        button = new zu::CZuUIButton();
    }
    if (font) zu::CZuUILabel::SetFont(button, font);
    zu::CZuUILabel::SetTextColour(button, colourFromWord(0xFF213868));
    button->SetProperty("downCaptionColour", zu::CZuColour{0xff, 0xff, 0xff, 0xff});
    zu::CZuUILabel::SetCaption(button, "Proceed");
    zu::CZuTexture* texture = loadTexture(texturePath, false, false);
    applyPicture(button, texture, false);
    if (primary) button->ConnectOnButtonClick(proceedEventName.c_str(), nullptr, false);
    button->SetSizeToContent(true);
    button->SetEnabled(enabled);
    button->SetProperty("alignH", int32_t{1});
    button->SetProperty("alignV", int32_t{1});
    // The button takes the size of its texture, or 105 by 37 when none was loaded.
    const zu::CZuVec2 size = texture ? zu::CZuVec2{int32_t(texture->image.width), int32_t(texture->image.height)}
                                     : zu::CZuVec2{105, 37};
    button->SetSize(size, false);
    // A non-zero anchor y fixes the button on the screen, centred on the anchor's x: an anchor of
    // 320 and a width of 105 give x = 268.
    if (buttonAnchor.y != 0) {
        // On the screen itself, the page's running y unchanged.
        button->SetSizeMin(size);
        button->SetSizeMax(size);
        button->SetPos({buttonAnchor.x - size.x / 2, buttonAnchor.y}, false);
        AddChild(button);
        buttonBottom_ = y;
    } else {
        const int top = y + 6;
        if (pageHolder) {
            button->SetPos({(pageHolder->GetSize().x - size.x) / 2, top}, false);
            pageHolder->AddChild(button);
        }
        // Counts 6 above the button and 3 below: y = 400 with a height of 37 gives a top of 406
        // and a bottom of 446.
        buttonBottom_ = top + size.y + 3;
    }
    if (primary) primaryProceedButton = button;
    return button;
}

void MythwalkController::showPicture() {
    CScene* s = scene();
    const std::string name = s ? s->pictureName : "";
    std::string path = std::string(largeLayout ? "WyMr/textures/Mythwalks~ipad/" : "WyMr/textures/Mythwalks/") + name + ".jpg";
    // Falls back to the Lore picture, shared by both layouts, when the layout's own folder has
    // none of that name.
    if (!dataFileExists(path.c_str())) path = "WyMr/textures/Lore/" + name + ".jpg";
    applyPicture(background, loadTexture(path.c_str(), false, false), largeLayout);
    lastPicture = path;
}

// Adds the outcome text under the scene's text, which stays in place, then the button, the bar and
// the new page height, each placed from the y the step before left.
void MythwalkController::showTextOnly() {
    CScene* s = scene();
    const char* text = s ? currentChoicePrompt() : "";
    zu::trace("ShowTextOnly = %s\n", text);
    const int x = textLabel ? textLabel->GetPos().x : 0, w = textLabel ? textLabel->GetSize().x : 0;
    int y = textLabel ? textLabel->GetPos().y + textLabel->GetSize().y + pageGap() : 0;
    addTextLabel(text, y, x, w);
    if (addEnabledProceedButton(y)) y = buttonBottom_;
    addBottomBar(this, y, pageHolder);
    resizePageHolder(y);
}

void MythwalkController::finishNow() {
    showResourceDeltas();
    // Read before FinishScene, so the code passed to endGame does not depend on what finishing
    // leaves in the scene. Without a scene it is 0.
    const int16_t code = scene() ? static_cast<int16_t>(scene()->choiceParameter) : 0;
    if (scene()) scene()->FinishScene();
    Game::instance().endGame(code);
}

std::pair<zu::CZuVec2, int> MythwalkController::deltaAnchor() {
    if (largeLayout) return {{320, 500}, 2};
    return InteractiveController::deltaAnchor();
}

// Queues the answer instead of handling it inside the button's own click. The queued call holds
// plain pointers, so this screen and the element must still exist when it runs.
void MythwalkController::doResponse(zu::CZuUIElement* element) {
    CDeferredCalls::instance().add(new MethodPtrHolder1<MythwalkController, void, zu::CZuUIElement*>(
                                       this, &MythwalkController::respond, element),
                                   0);
}

void MythwalkController::toggleText(zu::CZuUIElement*) {
    if (!scroller) return;
    // Both parts take their state from the scroller, so the white backing follows the text even if
    // the two differed before.
    const bool show = !scroller->IsVisible();
    scroller->SetVisible(show);
    if (whiteImg) whiteImg->SetVisible(show);
}

// Rows count from 1, so n = 3 reads choiceList[2]. Another list, a row out of range or a choice
// kind not handled here gives an empty description.
std::string MythwalkController::descriptionForItem(const void* list, int n) {
    CScene* s = scene();
    if (!s || !choiceList || list != choiceList || n < 1 || n > static_cast<int>(s->choiceList.size())) return "";
    const int16_t item = s->choiceList[static_cast<size_t>(n - 1)];
    const WorldContent& world = World();
    switch (s->ChoiceKind()) {
    case 1:
    case 2:
        if (CClan* clan = ClanByIndex(item)) return clan->name;
        return "";
    case 4: {
        // The deity is looked up by row in the player clan; the item's value is not used.
        const CPlayerClan* clan = ThePlayerClan();
        return clan ? WorldDeityDescription(clan->DeityAtListRow(n)) : "";
    }
    case 6:
    case 7:
        // Treasure numbers also start at 1, so item 5 reads entry 4. Without the lower bound, item
        // 0 would pass the size test and read before the first entry.
        if (item >= 1 && static_cast<size_t>(item) <= world.treasureDescriptions.size())
            return world.treasureDescriptions[static_cast<size_t>(item - 1)];
        return "";
    default: return "";
    }
}

}  // namespace wymr
