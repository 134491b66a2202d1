/*
 * Shows a scene as a news page and ends that scene when the page closes. loadLayout binds the
 * template's elements, and initializeFromScene then fills them once with the speaker, text,
 * responses and background, using a running cursor as the page length. Taps arrive through slots
 * registered with the view, and both responses and closing are passed on as deferred calls so that
 * they run outside the tap's own handler. closeNow is the common end: it either returns from a
 * requested battle or finishes the scene and queues the game's next step with the scene's code.
 */
#include "game/screens/news/news_controller.h"

#include <algorithm>
#include <string>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/scene/scene_choices.h"
#include "game/screens/kit/management_controller.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_image.h"

namespace wymr {

namespace {

constexpr char kNewsOwner[] = "NewsController";
constexpr char kNewsStoryHandlers[] = "InteractiveController";
constexpr int kNewsTextLimit = 10240;
constexpr int kSpeakerDescribeFlags = 6;
constexpr int kSpeakerBoxStyle = 80;

// Minimum and maximum are set to the same value, which pins the element at this size.
void fixNewsSize(zu::CZuUIElement* e, zu::CZuVec2 size) {
    if (!e) return;
    e->SetSizeMin(size);
    e->SetSizeMax(size);
    e->SetSize(size, false);
}

void showNewsPart(zu::CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

int textureHeight(const zu::CZuTexture* t) { return t ? int(t->image.height) : 0; }

}  // namespace

// The handlers are registered before the scene starts. This form also takes the response and done
// handlers, which the form without a scene leaves out.
NewsController::NewsController(int scene, int kind) : eventKind(kind) {
    registerHandlers(true);
    startScene(scene);
}

NewsController::NewsController() { registerHandlers(false); }

NewsController::~NewsController() {
    // Deferred calls such as closeNow and respondNow hold a plain pointer to this page, so those
    // still queued must be cancelled before it goes.
    CDeferredCalls::instance().cancelTarget(this);
    removeHideObserver();
}

// Gives null before loadLayout has run, or when the template or the child is missing, so users of
// the bound elements test them first.
zu::CZuUIElement* NewsController::child(const char* name) const {
    return layoutRoot ? layoutRoot->FindChild(name, true) : nullptr;
}

// The page answers to two owner names: its own, and the story screen's for doResponse and
// tappedDone.
void NewsController::registerHandlers(bool sceneHandlers) {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    if (!view) return;
    using Slot = zu::CZuUISlot1<NewsController, zu::CZuUIElement*>;
    auto add = [&](const char* owner, const char* name, void (NewsController::*handler)(zu::CZuUIElement*)) {
        view->AddDelegate(owner, owner, new Slot(this, handler, name));
    };
    add(kNewsOwner, "handleLeaderTap", &NewsController::handleLeaderTap);
    add(kNewsOwner, "tappedCancel", &NewsController::tappedCancel);
    if (!sceneHandlers) return;
    add(kNewsStoryHandlers, "doResponse", &NewsController::doResponseSlot);
    add(kNewsStoryHandlers, "tappedDone", &NewsController::tappedDoneSlot);
}

void NewsController::loadLayout() {
    layoutRoot = cloneTemplate("NewsController");
    if (!layoutRoot) return;
    contentElement = layoutRoot;
    AddChild(layoutRoot);
    contents = child("contents");
    backdrop = child("blackdrop");
    const ScreenMetrics& metrics = ScreenMetrics::instance();
    const float k = metrics.scale() > 0 ? metrics.scale() : 1.0f;
    const float o = float(metrics.horizontalOffset());
    const auto [w, h] = metrics.designSize();
    // Over the side margins too.
    if (backdrop) {
        // The backdrop spans the design width and both side bands, with two spare units. For o =
        // 40, k = 2 and w = 480 it is 522 wide and starts at -20, so it reaches 502 where the band
        // ends at 500.
        backdrop->SetSizeMin({int32_t(o * 2 / k + 2) + w, h});
        backdrop->SetSize({int32_t(o * 2 / k + 2) + w, h}, false);
        backdrop->SetPos({int32_t(-o / k), 0}, false);
    }
    closeButton = child("closeBut");
    showNewsPart(closeButton, true);
    speakerFace = child("speakerFace");
    speakerName = child("speakerName");
    pageScroll = dynamic_cast<zu::CZuUIScrollableView*>(child("scroller"));
    pageHolder = child("scrollerView");
    textLabel = dynamic_cast<zu::CZuUILabel*>(child("introText"));
    background = child("CCBackGround");
    proceedContainer = pageHolder;
    // The holder's alpha and pageFade both start at 0, so the fade and what is on screen agree
    // from the beginning.
    pageFadeRunning = true;
    if (pageHolder) setElementAlpha(pageHolder, 0.0f);
    pageFade = 0.0f;
}

// loadLayout has made the close button visible, so the event kind can only take it away
// afterwards.
void NewsController::viewDidLoad() {
    InteractiveController::viewDidLoad();
    if (eventKind == kSceneKindNewsBare) hideBackdropAndClose();
    else if (eventKind == kSceneKindNewsNoClose) hideCloseButton();
}

void NewsController::viewWillDisappear(bool) {
    removeHideObserver();
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

// Back works only where the close button is shown; otherwise the press is reported as not handled
// and the page stays.
bool NewsController::onBackPressed() {
    if (!closeButton || !closeButton->IsVisible()) return false;
    tappedCancel();
    return true;
}

void NewsController::hideCloseButton() { showNewsPart(closeButton, false); }

void NewsController::hideBackdropAndClose() {
    showNewsPart(backdrop, false);
    showNewsPart(closeButton, false);
}

// Builds the page once. A scene whose text is the marker "No Scene Text" is closed at once, with
// pageBuilt left false.
void NewsController::initializeFromScene() {
    if (pageBuilt) return;
    const char* text = CScene::SceneText();
    if (std::string(text) == "No Scene Text") {
        closeNow();
        return;
    }
    pageBuilt = true;
    CScene* s = scene();
    // Scenes of kind -10 and the quiet news keep the current music and show no resource changes.
    const bool summary = SceneKindOf(sceneId) != -10 && sceneId != kQuietNews;
    if (summary) {
        stopMusic();
        if (s && s->secondShortText[0]) playAdventureJingle(s->secondShortText);
    }
    showSpeaker();
    int cursor = 0;
    if (textLabel) {
        zu::CZuUILabel::SetCaption(textLabel, text);
        // The label's maximum width is fixed, and the height is measured from the wrapped text. A
        // text 200 high puts the cursor at 237.
        const int w = textLabel->GetSizeMax().x;
        const int h = measureText(text, zu::CZuUILabel::GetFont(textLabel), w, kNewsTextLimit, 0, 0).y;
        textLabel->SetSize({w, h}, false);
        fixNewsSize(textLabel, {w, h});
        cursor = h + kPageMargin;
        addResponseButtons(cursor, textLabel->GetPos().x + 6, w);
    }
    // Stored before the bottom bar is added, because fitToPageLength chooses its background from
    // this length.
    pageCursor = cursor;
    chooseBackground();
    if (pageHolder) {
        const zu::CZuVec2 limit = pageHolder->GetSizeMax();
        // The last 44 units of the holder count as full. With a maximum height of 300, a cursor of
        // 280 adds the bar but keeps the height, while a cursor of 350 also stretches the holder
        // to 350.
        if (limit.y - 44 < cursor) {
            fixNewsSize(pageHolder, {limit.x, std::max(limit.y, cursor)});
            addBottomBar(this, cursor, pageHolder);
        }
    }
    if (largeLayout && closeButton && closeButton->IsVisible()) fitToPageLength();
    if (pageHolder) {
        // The limit is read again because the step above may have raised it; the holder never
        // becomes lower than that limit.
        const zu::CZuVec2 limit = pageHolder->GetSizeMax();
        fixNewsSize(pageHolder, {limit.x, std::max(limit.y, cursor)});
    }
    pageCursor = cursor;
    if (summary) showResourceDeltas();
    // The call targets the tutorial and carries the scene number with it, so it does not need this
    // page to be alive when it runs.
    CDeferredCalls::instance().add(
        new MethodPtrHolder1<Tutorial, void, int32_t>(&Tutorial::instance(), &Tutorial::onSceneShown, sceneId),
        kTutorialDelay);
}

// In the small layout the picture depends on the element's type: an image element gets the NewsBG
// art, another type the NewsBig art. Low memory selects a separate file for either.
void NewsController::chooseBackground() {
    if (!background) return;
    if (largeLayout) {
        applyPicture(background, screenGroupTexture("NewsBig"), true);
        return;
    }
    if (dynamic_cast<zu::CZuUIImage*>(background))
        applyPicture(background,
                     loadTexture(lowMemoryTextures ? "WyMr/textures/NewsBGlmem.png" : "WyMr/textures/NewsBG.png", false,
                                 false),
                     true);
    else
        applyPicture(background,
                     loadTexture(lowMemoryTextures ? "WyMr/textures/NewsBiglmem.png" : "WyMr/textures/NewsBig.png",
                                 false, false),
                     false);
}

// Swaps in a shorter background for a short page, then moves the contents and close button to
// match. A cursor of 200 gives 375 and the short one, 300 gives 475 and the medium one, and from
// 335 on the present background stays.
void NewsController::fitToPageLength() {
    const char* path = nullptr;
    if (pageCursor + 175 < 380)
        path = lowMemoryTextures ? "WyMr/textures/NewsShortlmem.png" : "WyMr/textures/NewsShort.png";
    else if (pageCursor + 175 < 510)
        path = lowMemoryTextures ? "WyMr/textures/NewsMediumlmem.png" : "WyMr/textures/NewsMedium.png";
    zu::CZuTexture* texture = nullptr;
    if (path) {
        texture = loadTexture(path, false, false);
        if (texture) applyPicture(background, texture, true);
    }
    // With no shorter picture, or one that failed to load, the height of the present background is
    // used; if that is unknown too, nothing moves.
    if (!texture) {
        if (auto* image = dynamic_cast<zu::CZuUIImage*>(background)) texture = image->GetTexture();
    }
    const int th = textureHeight(texture);
    if (th <= 0) return;
    const int designHeight = ScreenMetrics::instance().designSize().second;
    // Centres the page: a design height of 768 and a texture 500 high give y = 134, and the close
    // button goes to 425.
    if (contents) contents->SetPos({contents->GetPos().x, int32_t(float(designHeight - th) * 0.5f)}, false);
    if (closeButton) closeButton->SetPos({closeButton->GetPos().x, th - 75}, false);
}

// The scene's value is the speaker's number. Zero or less means no speaker, so no face, name or
// observer is set up. If the clan has no such person, the name is left empty.
void NewsController::showSpeaker() {
    speaker = scene() ? scene()->sceneValue : 0;
    if (speaker <= 0) return;
    CClan* clan = PlayerClan();
    const CPerson* person = clan ? clan->Person(speaker) : nullptr;
    if (speakerFace) speakerFace->AddChild(PersonImage::create(speaker, true, true, false));
    if (speakerName) zu::CZuUILabel::SetCaption(speakerName, person ? person->name.c_str() : "");
    // Only one observer pointer is kept for removal, so a repeated call must not register a
    // second.
    if (hideObserver) return;
    hideObserver = new MethodPtrHolder<NewsController>(this, &NewsController::dropDescription);
    CNotificationCenter::instance().addObserver(notifPickListHideDescription, hideObserver);
}

// The box is detached before it is deleted, so its parent keeps no pointer to it. Clearing the
// field makes a second call harmless.
void NewsController::dropDescription() {
    if (!descriptionBox) return;
    if (descriptionBox->GetParent()) descriptionBox->GetParent()->RemoveChild(descriptionBox);
    delete descriptionBox;
    descriptionBox = nullptr;
}

void NewsController::removeHideObserver() {
    if (!hideObserver) return;
    CNotificationCenter::instance().removeObserver(hideObserver);
    hideObserver = nullptr;
}

void NewsController::handleLeaderTap(zu::CZuUIElement*) {
    // Remembered before the notification goes out, because that can run dropDescription and clear
    // the field. Tested afterwards, a tap meant to close the box would open it again.
    const bool open = descriptionBox != nullptr;
    postHideDescriptions();
    // Without an observer (no speaker) the box goes here.
    if (open) {
        dropDescription();
        return;
    }
    CClan* clan = PlayerClan();
    const CPerson* person = clan && speaker > 0 ? clan->Person(speaker) : nullptr;
    if (!person || !speakerFace) return;
    std::string text;
    person->Describe(kSpeakerDescribeFlags, text);
    {
        zu::CZuUIElementBucketScope bucket;
        descriptionBox = new DescriptionBox(text.c_str(), kSpeakerBoxStyle, speakerFace->GetSize().x, 10, 0, "", -1);
    }
    speakerFace->AddChild(descriptionBox);
}

// Resource changes start from the speaker's face when there is one. A face at (300, 100) sized 80
// by 60 gives the point (180, 130).
std::pair<zu::CZuVec2, int> NewsController::deltaAnchor() {
    if (!speakerFace) return InteractiveController::deltaAnchor();
    const zu::CZuVec2 at = speakerFace->GetScreenPos({0, 0});
    const zu::CZuVec2 size = speakerFace->GetSize();
    return {{at.x + size.x - 200, at.y + size.y / 2}, 2};
}

void NewsController::showResourceDeltas() {
    if (SceneKindOf(sceneId) == -10) return;
    InteractiveController::showResourceDeltas();
}

void NewsController::showRaidSetup() {
    if (sceneId != kRaidNews) return;
    // Cleared so that a later closeNow does not take its battle branch on account of this request.
    battleRequested = 0;
    postHideDescriptions();
    Game::instance().startOffensiveBattle(false);
}

// Queues respondNow, which names the base class version explicitly. Queuing doResponse itself
// would come back to this override and queue again without end. The element has to live until the
// call runs.
void NewsController::doResponse(zu::CZuUIElement* element) {
    CDeferredCalls::instance().add(
        new MethodPtrHolder1<NewsController, void, zu::CZuUIElement*>(this, &NewsController::respondNow, element), 0);
}

void NewsController::sceneFinished() {
    if (scene()) scene()->FinishScene();
    tappedCancel();
}

void NewsController::tappedCancel(zu::CZuUIElement*) {
    // With the slots gone, further taps cannot queue a second close.
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
    CDeferredCalls::instance().add(new MethodPtrHolder<NewsController>(this, &NewsController::closeNow), 0);
}

void NewsController::closeNow() {
    postHideDescriptions();
    Tutorial::instance().hideBox();
    CNotificationCenter::instance().postNotification(notifTutorialNext);
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
    // Returning from a battle stops here: the scene is not finished and the page is not hidden by
    // this call.
    if (battleRequested) {
        battleRequested = 0;
        Game::instance().endBattle();
        return;
    }
    SetVisible(false);
    // The end code is read before FinishScene, while the scene still holds it. Without a scene the
    // code is 0.
    const int16_t code = scene() ? int16_t(scene()->choiceParameter) : 0;
    if (scene()) scene()->FinishScene();
    // Not from inside this screen's own call: the next screen may replace it.
    CDeferredCalls::instance().add(new MethodPtrHolder1<Game, void, int16_t>(&Game::instance(), &Game::endGame, code), 0);
}

}  // namespace wymr
