/*
 * Runs one story scene and shows it as a page of picture, text, responses and a proceed button.
 * The scene starts in the constructor, before there is a page, so choices that need one wait in
 * heldChoice until initializeFromScene has built it. The large layout keeps the advisers and clan
 * lists in the page, while the small one slides or fades them in through OnUpdate. The saga and
 * the manual lie over the page until closeOverlay frees them. Steps that may free what was tapped
 * go through CDeferredCalls, and the destructor cancels those aimed at this object.
 */
#include "game/screens/scene/scene_controller.h"

#include <algorithm>
#include <cstdio>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/kit/management_tables.h"
#include "game/screens/map/map_view.h"
#include "game/screens/saga/saga_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/tag_addition.h"
#include "game/shell/widgets/ui_button.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kSceneOwner[] = "SceneController";
constexpr char kStoryHandlers[] = "InteractiveController";
constexpr char kReaderHandlers[] = "MythController";
// Buttons find their handlers by name, so this and the other proceed event names must match the
// ones given to registerHandlers.
constexpr char kPageReturnEvent[] = "continueSceneWithReturnValue";
constexpr zu::CZuColour kButtonText{0x68, 0x38, 0x21, 0xFF};
constexpr int kMaxResponses = 21;
constexpr int kTextHeightLimit = 10240;
// Counted up from the bottom edge: with a design height of 320 the panel's top lies at 219.
constexpr int kSmallPanelTop = 101;
// The page's x once the info panel is fully open. With a design width of 480 the panel then starts
// at 280.
constexpr int kInfoPanelOpen = -200;

zu::CZuVec2 pictureSizeOf(const zu::CZuTexture* t) {
    return t ? zu::CZuVec2{int32_t(t->image.width), int32_t(t->image.height)} : zu::CZuVec2{0, 0};
}

// The limits first: a size outside the old ones would be held to them.
void fixSize(zu::CZuUIElement* e, zu::CZuVec2 size) {
    if (!e) return;
    e->SetSizeMin(size);
    e->SetSizeMax(size);
    e->SetSize(size, false);
}

void moveBy(zu::CZuUIElement* e, int32_t dx, int32_t dy) {
    if (!e) return;
    const zu::CZuVec2 at = e->GetPos();
    e->SetPos({at.x + dx, at.y + dy}, false);
}

void setX(zu::CZuUIElement* e, int32_t x) {
    if (e) e->SetPos({x, e->GetPos().y}, false);
}

// A negative amount shrinks the element. It goes through fixSize so that the size limits move
// along with the size.
void growBy(zu::CZuUIElement* e, int32_t dh) {
    if (!e) return;
    const zu::CZuVec2 size = e->GetSize();
    fixSize(e, {size.x, size.y + dh});
}

void show(zu::CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

}  // namespace

// The adviser seat that opens with the page. Seats count from 1, while the clan's ring counts from
// 0: kind 3 gives seat 7, which is ring[6]. Kinds without a case of their own, 0 among them, give
// seat 1.
int defaultAdvisorSeat(int layoutKind) {
    switch (layoutKind) {
    case 2: return 4;
    case 3: return 7;
    case 4: return 2;
    case 5: return 6;
    default: return 1;
    }
}

std::pair<int32_t, int32_t> scenicMapOrigin(int32_t width, int32_t height, int32_t px, int32_t py) {
    const int32_t t = int32_t(float(width - px - 780) * 0.5f);
    // The clamp keeps t + 780 from falling short of the view's width. At width 640, px = 100 gives
    // t = -120 and an origin of -100; px = 300 gives t = -220, which would reach only 560, so -140
    // is used and the origin is -120.
    const int32_t ox = (t + 780 < width ? width - 780 : t) + 20;
    // The factor is negative and the result is subtracted. A height of 480 with py = 200 gives 240
    // - 273 = -33.
    const int32_t oy = height / 2 - int32_t(float(height - py - 826) * -0.5f);
    return {ox, oy};
}

// The response, counted from 1, that stays enabled when the tutorial shows this scene. 0 means
// that viewDidAppear disables none.
int tutorialResponseKept(int scene) {
    switch (scene) {
    case 948: return 2;
    case 1015:
    case 1162: return 3;
    case 1131: return 1;
    default: return 0;
    }
}

// ---- Construction and lifecycle

SceneController::SceneController(int scene) {
    // The scene runs to its first wait here, before the page exists: what it asks for that
    // needs the page is held for the page build (newChoice).
    startScene(scene);
    layoutRoot = cloneTemplate("SeceneController");
    contentElement = layoutRoot;
    AddChild(layoutRoot);
    SetSizeMin(kDesignSize);
    SetSizeMax(kDesignSize);
    if (largeLayout) {
        fakeBorder = child("fakeBorder");
        sagaButton = child("sagaButton");
        manualButton = child("manualButton");
        seasonName = child("seasonName");
        clanFilter = dynamic_cast<ListFilter*>(child("filter"));
        clansView = child("clansView");
    } else {
        wideBorder = child("wideBorder");
        relationsButton = child("relationsButton");
    }
    background = child("background");
    statsHolder = child("statsHolder");
    if (statsHolder) statsHolder->SetModulatesColour(true);
    textHolder = child("textHolder");
    if (textHolder) textHolder->SetModulatesColour(true);
    pageScroll = dynamic_cast<zu::CZuUIScrollableView*>(child("scroller"));
    pageHolder = child("scrollerView");
    textLabel = dynamic_cast<zu::CZuUILabel*>(child("infoText"));
    proceedContainer = pageHolder;
    clanList = new PickListItems();
    zu::CZuUIElement* grid = cloneTemplate("SacredGridLabels");
    // Label i receives text i of statsGridTexts in fillStatistics, so both tables must keep the
    // same order.
    for (size_t i = 0; i < statsGridLabelNames.size(); ++i)
        statsLabels[i] = dynamic_cast<QuantityLabel*>(grid->FindChild(statsGridLabelNames[i], true));
    if (statsHolder) statsHolder->AddChild(grid);
    else delete grid;
}

SceneController::~SceneController() {
    // Queued calls such as selectAdvisorLater and respondNow hold a bare pointer to this
    // controller.
    CDeferredCalls::instance().cancelTarget(this);
    dropMapChild();
    if (sagaOverlay) CDeferredCalls::instance().cancelTarget(sagaOverlay);
    if (sagaHideObserver) CNotificationCenter::instance().removeObserver(sagaHideObserver);
    sagaHideObserver = nullptr;
    // The panel is shared between scenes. It is let go only while it still answers to this one, so
    // a scene that has already taken it over keeps it.
    if (advisorPanel && advisorPanel->owner == this) advisorPanel->setAdvisable(nullptr);
    // The shared panel outlives the scene, so it is taken out of this tree before the tree's
    // elements are freed.
    if (theAdviceView && theAdviceView->IsDescendantOf(this) && theAdviceView->GetParent())
        theAdviceView->GetParent()->RemoveChild(theAdviceView);
    // The lists are separate objects from the views that show them, so they are detached first and
    // then deleted.
    if (clanList) clanList->detachFromView();
    delete clanList;
    if (supportList) supportList->detachFromView();
    delete supportList;
}

// Gives null while layoutRoot is not set, which is the case when the constructor runs the scene to
// its first wait.
zu::CZuUIElement* SceneController::child(const char* name) const {
    return layoutRoot ? layoutRoot->FindChild(name, true) : nullptr;
}

// The listed kinds put something on the page, so before the page is ready they are noted and not
// passed on. Other kinds go straight to the base at any time. This also works during construction,
// since startScene is called from this class's own constructor.
void SceneController::newChoice(uint32_t kind) {
    switch (kind) {
    case 4:
    case 5:
    case 7:
    case 10:
    case 12:
        if (!pageReady) {
            // There is a single slot: another such request before the page is ready replaces this
            // one.
            heldChoice = int(kind);
            return;
        }
        break;
    default: break;
    }
    InteractiveController::newChoice(kind);
}

// The panel is created on first need and then reused by later scenes. setAdvisable makes this
// controller the one it serves.
void SceneController::attachAdvisorPanel() {
    if (!theAdviceView) {
        zu::CZuUIElementBucketScope bucket;
        theAdviceView = new AdviceView(this, largeLayout);
    }
    advisorPanel = theAdviceView;
    advisorPanel->setAdvisable(this);
}

// Ties event names to handlers under three owner names. It runs when the page is about to appear,
// and viewWillDisappear removes the lot through RemoveDelegatesFor, so the two have to stay
// paired. Without a view there is nothing to register with.
void SceneController::registerHandlers() {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    if (!view) return;
    using Slot = zu::CZuUISlot1<SceneController, zu::CZuUIElement*>;
    auto add = [&](const char* owner, const char* name, void (SceneController::*handler)(zu::CZuUIElement*)) {
        view->AddDelegate(owner, owner, new Slot(this, handler, name));
    };
    addStoryHandler(kStoryHandlers, "continueSceneWithReturnValue", &InteractiveController::continueSceneWithReturnValue);
    add(kStoryHandlers, "continueScene", &SceneController::continueSceneSlot);
    add(kStoryHandlers, "tappedDone", &SceneController::tappedDoneSlot);
    // The proceed event used when a scene has no responses but still has something to go on with;
    // initializeFromScene picks it.
    addStoryHandler(kStoryHandlers, "triggerSceneImmediate", &InteractiveController::nextPendingSceneLater);
    add(kSceneOwner, "tappedProceedToBattle", &SceneController::tappedProceedToBattle);
    // The text toggle and the info panel belong to the small layout; the large one has their
    // contents in the page.
    if (!largeLayout) {
        add(kSceneOwner, "toggleText", &SceneController::toggleText);
        add(kSceneOwner, "tappedRelations", &SceneController::toggleInfoPanel);
    }
    add(kStoryHandlers, "doResponse", &SceneController::doResponseSlot);
    add(kSceneOwner, "tappedSaga", &SceneController::tappedSaga);
    add(kReaderHandlers, "tappedManual", &SceneController::tappedManualSlot);
}

void SceneController::viewWillAppear(bool) {
    if (largeLayout) {
        attachAdvisorPanel();
        if (zu::CZuUIElement* seat = child("FCAdviceView")) {
            // The panel may still hang in another parent, so it is taken out there before it joins
            // this page's seat.
            if (advisorPanel->GetParent()) advisorPanel->GetParent()->RemoveChild(advisorPanel);
            seat->AddChild(advisorPanel);
        }
    } else {
        {
            zu::CZuUIElementBucketScope bucket;
            adviceButton = new AdviceButton();
        }
        AddChild(adviceButton);
        // This event is registered just below and not in registerHandlers, because the button
        // exists in the small layout only.
        adviceButton->ConnectOnButtonClick("tappedAdvice", kSceneOwner, true);
        if (zu::CZuUIView* view = zu::CZuUIView::Get())
            view->AddDelegate(kSceneOwner, kSceneOwner,
                              new zu::CZuUISlot1<SceneController, zu::CZuUIElement*>(
                                  this, &SceneController::tappedAdvice, "tappedAdvice"));
        // Above the page.
        if (relationsButton && relationsButton->GetParent()) {
            relationsButton->GetParent()->RemoveChild(relationsButton);
            AddChild(relationsButton);
        }
    }
    registerHandlers();
}

void SceneController::viewDidLoad() {
    if (!largeLayout) {
        // The button is made in viewWillAppear, so that call has to come first if the button is to
        // be placed here.
        if (adviceButton) {
            updateAdviserButton(adviceButton);
            if (zu::CZuUIElement* place = child("SacredAdvice")) adviceButton->SetPos(place->GetPos(), false);
        }
        if (auto* back = dynamic_cast<zu::CZuUIImage*>(child("textBackground")))
            back->SetTexture(loadTexture(lowMemoryTextures ? "WyMr/textures/TextBackgroundlmem.png"
                                                           : "WyMr/textures/TextBackground.png",
                                         false, false));
    }
    InteractiveController::viewDidLoad();
    // The flag goes to the panel attached by viewWillAppear. In the small layout there is usually
    // none yet, since tappedAdvice attaches it on the first tap.
    if (advisorPanel) advisorPanel->sceneMode = true;
    if (largeLayout) fillClanLists();
    if (zu::CZuUIElement* seat = child("FCAdviceView")) {
        if (zu::CZuUIElement* parent = seat->GetParent()) {
            // Removing the seat and adding it again makes it its parent's last child, which puts
            // it above its siblings.
            parent->RemoveChild(seat);
            parent->AddChild(seat);
        }
    }
}

void SceneController::viewDidAppear(bool) {
    // Set before the early return; initializeFromScene reads it to decide whether a new page's
    // text starts out transparent.
    appeared = true;
    if (firstAppearanceDone) return;
    firstAppearanceDone = true;
    // Undoes the zero alpha that initializeFromScene gives the text in the small layout before the
    // first appearance.
    if (textHolder) setElementAlpha(textHolder, 1.0f);
    if (!ScriptVars[kVarTutorial].IsTrue()) return;
    Tutorial::instance().onSceneShown(sceneId);
    const int kept = tutorialResponseKept(sceneId);
    if (kept == 0 || responseButtons.empty() || !scene()) return;
    // The smaller count bounds the loop, so neither a missing button nor an inactive response is
    // touched.
    const int count = std::min<int>(scene()->responses.ActiveCount(), int(responseButtons.size()));
    // n counts from 1 like the kept number, hence the n - 1 for the button. In scene 1131 with
    // three responses, 1 stays enabled and 2 and 3 are switched off.
    for (int n = 1; n <= count; ++n)
        if (n != kept)
            if (auto* button = dynamic_cast<CTextButton*>(responseButtons[size_t(n - 1)])) button->setEnabled(false);
}

// Gives the shared panel back in a neutral state: out of this page, on side 1 at the bottom left
// in the small layout, and serving nobody. After that advisorPanel is null, which the advice
// methods check, so late calls pass without effect.
void SceneController::viewWillDisappear(bool) {
    if (advisorPanel) {
        if (zu::CZuUIElement* seat = child("FCAdviceView"))
            if (advisorPanel->GetParent() == seat) seat->RemoveChild(advisorPanel);
        if (!largeLayout) {
            advisorPanel->setSide(1);
            advisorPanel->SetPos({0, getDesignSize().second - kSmallPanelTop}, false);
            if (advisorPanel->GetParent() == this) RemoveChild(advisorPanel);
        }
        advisorPanel->setAdvisable(nullptr);
        advisorPanel = nullptr;
    }
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

// ---- The page

void SceneController::initializeFromScene() {
    // Set before anything else, so a choice that arrives during the build is no longer held.
    pageReady = true;
    CScene* s = scene();
    playSceneMusic();
    showScenePicture();
    showResourceDeltas();
    proceedEventName = kPageReturnEvent;
    placeByLayoutKind();
    // y is the cursor down the page: the text, the responses and the proceed button follow one
    // another below it, and the last value sizes the page holder.
    int y = 0;
    if (textLabel) {
        const char* text = CScene::SceneText();
        zu::CZuUILabel::SetCaption(textLabel, text);
        const int w = textLabel->GetSize().x;
        // The label keeps its width and takes the height its text needs at that width. A label at
        // y 10 with 200 of text puts the cursor at 225.
        const int h = measureText(text, zu::CZuUILabel::GetFont(textLabel), w, kTextHeightLimit, 0, 0).y;
        fixSize(textLabel, {w, h});
        y = textLabel->GetPos().y + h + 15;
        addResponseButtons(y, textLabel->GetPos().x, w);
    }
    // The scene's list holds at most 21 responses; a page never shows more.
    while (int(responseButtons.size()) > kMaxResponses) {
        delete responseButtons.back();
        responseButtons.pop_back();
    }
    const int active = s ? s->responses.ActiveCount() : 0;
    if (active > 0) addBottomBar(this, y, pageHolder);
    if (largeLayout) {
        if (advisorPanel && s && s->advicePresent) {
            advisorPanel->SetVisible(true);
            const int seat = defaultAdvisorSeat(s->picturePlacement);
            CPlayerClan* clan = ThePlayerClan();
            // An adviser speaks up unasked only if the seat is filled and that person is at home.
            // Otherwise the panel is shown with nobody selected by this page.
            const CPerson* person = clan ? clan->Person(clan->ring[seat - 1]) : nullptr;
            if (person && person->IsAvailableAtHome())
                CDeferredCalls::instance().add(
                    new MethodPtrHolder1<SceneController, void, int>(this, &SceneController::selectAdvisorLater, seat),
                    kAdvisorDelay);
        } else if (advisorPanel) {
            advisorPanel->SetVisible(false);
        }
    } else {
        show(adviceButton, s && s->advicePresent);
        // The text stays transparent until viewDidAppear sets it to full alpha. A page built after
        // that is visible at once.
        if (!appeared && textHolder) setElementAlpha(textHolder, 0.0f);
        show(statsHolder, false);
    }
    fillStatistics();
    const uint32_t state = s ? s->State() : 0;
    // Without responses the scene has run to its end, unless a further choice kind is pending
    // (0 none): then the page proceeds to what the scene goes on with. A held picker, raid or
    // prompt brings its own button.
    const bool heldAnswer = heldChoice == 4 || heldChoice == 5 || heldChoice == 10;
    if (active == 0 && !heldAnswer) {
        const bool proceed = state != 0;
        // The name is chosen before the button is made, because the base wires the button to the
        // current proceedEventName.
        proceedEventName = proceed ? "triggerSceneImmediate" : "tappedDone";
        if (zu::CZuUIButton* button = addProceedButton(y, true)) {
            // createProceedButton returns the button and leaves its lower edge in buttonBottom,
            // from which the cursor goes on.
            y = buttonBottom;
            if (!proceed) zu::CZuUILabel::SetCaption(button, "Done");
        }
    }
    resizePageHolder(y);
    // What the scene asked for before the page existed.
    if (heldChoice >= 0) {
        const int kind = heldChoice;
        // Emptied before the replay, so the same request cannot be replayed by a later page build.
        heldChoice = -1;
        // The replay calls the base directly and so passes by the holding rule. A held 12 is
        // dropped without a replay.
        if (kind != 12) InteractiveController::newChoice(uint32_t(kind));
    }
}

// Kinds 3 and 5 put the text on the right, the others on the left, and the buttons and statistics
// move with it. With a design width of 480 and a text 300 wide, the right-hand text starts at 180.
// The large layout keeps its template's places.
void SceneController::placeByLayoutKind() {
    if (largeLayout) return;
    const int kind = scene() ? scene()->picturePlacement : 0;
    const int width = getDesignSize().first;
    const bool right = kind == 3 || kind == 5;
    if (textHolder) setX(textHolder, right ? width - textHolder->GetSize().x : 6);
    setX(adviceButton, right ? 44 : 324);
    setX(relationsButton, right ? 106 : 386);
    if (statsHolder) setX(statsHolder, right ? width - statsHolder->GetSize().x : 0);
}

zu::CZuUIButton* SceneController::createProceedButton(int y, bool enabled, const char* texturePath,
                                                      zu::CZuGxFont* font, bool primary) {
    // The base makes it (in the page) and wires it; placed here, centred below the cursor.
    zu::CZuUIButton* button = BaseController::createProceedButton(y, enabled, texturePath, font, primary);
    if (!button) return nullptr;
    zu::CZuUILabel::SetTextColour(button, kButtonText);
    zu::CZuTexture* texture = loadTexture(texturePath, false, false);
    applyPicture(button, texture, false);
    button->SetProperty("alignH", int32_t{1});
    button->SetProperty("alignV", int32_t{1});
    // The picture decides the button's size; 105 by 37 stands in when it cannot be loaded.
    const zu::CZuVec2 size = texture ? pictureSizeOf(texture) : zu::CZuVec2{105, 37};
    button->SetSize(size, false);
    // With y = 200, a page 305 wide and a button of 105 by 37, the button sits at 100, 226 and
    // buttonBottom becomes 266.
    const int top = y + 26;
    button->SetPos({((pageHolder ? pageHolder->GetSize().x : 0) - size.x) / 2, top}, false);
    buttonBottom = top + size.y + 3;
    return button;
}

// Puts either a live map or a picture file into the background. Without a scene or a background
// nothing changes. The two cases exclude each other, so both drop an earlier map child first.
void SceneController::showScenePicture() {
    CScene* s = scene();
    if (!s || !background) return;
    const std::string name = s->pictureName;
    if (name == "map") {
        pictureIsMap = true;
        const int32_t width = largeLayout ? 640 : getDesignSize().first;
        const int32_t height = largeLayout ? 480 : 270;
        int16_t px = 0, py = 0;
        // Without a player clan the centre stays at 0, 0 and the map is still built.
        if (CClan* clan = PlayerClan()) zonesCentre(clan->zones, px, py);
        const auto [ox, oy] = scenicMapOrigin(width, height, px, py);
        dropMapChild();
        MapView* map;
        {
            zu::CZuUIElementBucketScope bucket;
            map = new MapView(ox, oy, width, height);
        }
        fixSize(map, {width, height});
        // dropMapChild and applyMapChildRule find the map by this name.
        map->SetName("mapChild");
        map->showTribes = true;
        map->showClans = true;
        // The queued call points at the map itself and not at this controller, so cancelling this
        // controller's calls would not stop it; dropMapChild cancels it by the map's own address.
        CDeferredCalls::instance().add(new MethodPtrHolder<MapView>(map, &MapView::setNeedsDisplay), 0);
        background->AddChild(map);
        background->SetClipped(true);
        applyPicture(background, screenGroupTexture("Clear64x64"), largeLayout);
    } else {
        pictureIsMap = false;
        // The picture replaces the map; the panels come back before the picture sets the
        // area's height, which the rule reads.
        dropMapChild();
        if (largeLayout) applyMapChildRule();
        const std::string path =
            formatString(largeLayout ? "WyMr/textures/Scenes~ipad/%s.jpg" : "WyMr/textures/Scenes/%s.jpg", name.c_str());
        // A missing file or an empty name leaves the previous picture in place.
        if (!name.empty() && dataFileExists(path.c_str())) {
            zu::CZuTexture* texture = loadTexture(path.c_str(), false, false);
            const zu::CZuVec2 size = pictureSizeOf(texture);
            if (relationsButton && size.y > background->GetSize().x) relationsButton->SetVisible(false);
            applyPicture(background, texture, largeLayout);
            if (texture) fixSize(background, size);
        }
    }
    // Run once more because the new map or picture may have changed what the rule depends on. When
    // the heights already agree the call does nothing.
    if (largeLayout) applyMapChildRule();
}

void SceneController::dropMapChild() {
    zu::CZuUIElement* old = background ? background->FindChild("mapChild", true) : nullptr;
    if (!old) return;
    // Its first composition may still be queued.
    CDeferredCalls::instance().cancelTarget(old);
    delete old;
}

// Switches the large page between a background 360 high and one 480 high for a tall map, moving
// the panels below it to fit. The current height serves as the state: a map 480 high over a
// background of 360 gives direction 1, and a second call finds 480 and returns. Background heights
// other than these two are left alone.
void SceneController::applyMapChildRule() {
    if (!background) return;
    zu::CZuUIElement* map = background->FindChild("mapChild", true);
    const int32_t h = background->GetSize().y;
    const bool tall = map && map->GetSize().y > 360;
    int direction = 0;
    if (map && tall && h == 360) direction = 1;
    // Without a map child a grown area also goes back, so a later picture is not left over a
    // moved page.
    else if ((!map || !tall) && h == 480) direction = -1;
    if (direction == 0) return;
    const int32_t d = direction * kMapShift;
    fixSize(background, {background->GetSize().x, direction > 0 ? 480 : 360});
    moveBy(child("FCAdviceView"), 0, d);
    moveBy(clansView, 0, d);
    // Moved by d and grown by -d, the clan view keeps its lower edge where it was.
    growBy(clansView, -d);
    if (clanFilter) {
        moveBy(clanFilter, 0, d);
        clanFilter->moveDecorations(0, d);
    }
    // The season's name is hidden while the tall map is up and comes back with the normal height.
    show(seasonName, direction < 0);
    // 120 is the difference between the two background heights.
    growBy(fakeBorder, direction * 120);
    moveBy(statsHolder, 0, d);
}

// Adds the current choice's prompt and a proceed button below the scene's text, then resizes the
// page itself, since the page build may already have done its own resize.
void SceneController::showPromptWithProceed() {
    if (!textLabel || !scene()) return;
    int y = textLabel->GetPos().y + textLabel->GetSize().y + int(layoutGap());
    addTextLabel(currentChoicePrompt(), y, textLabel->GetPos().x, textLabel->GetSize().x);
    // Switched just while this button is made, because the button takes its event from the field;
    // afterwards the page's usual event is put back for later buttons.
    proceedEventName = "continueScene";
    if (addEnabledProceedButton(y)) y = buttonBottom;
    proceedEventName = kPageReturnEvent;
    resizePageHolder(y);
}

void SceneController::sceneFinished() {
    showResourceDeltas();
    InteractiveController::sceneFinished();
}

// Answering can replace the page and with it the tapped button, so it waits until the tap has
// returned. The element's bare pointer is kept until then.
void SceneController::doResponse(zu::CZuUIElement* element) {
    CDeferredCalls::instance().add(
        new MethodPtrHolder1<SceneController, void, zu::CZuUIElement*>(this, &SceneController::respondNow, element), 0);
}

void SceneController::respondNow(zu::CZuUIElement* element) {
    // The advice goes first, while the answered scene is still the current one.
    setAdviceHidden(true);
    InteractiveController::doResponse(element);
}

void SceneController::fillStatistics() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    const std::array<std::string, 6> texts = statsGridTexts(*clan, largeLayout);
    // Labels that the grid lacks are skipped, and without a player clan the old texts stay.
    for (size_t i = 0; i < texts.size(); ++i)
        if (statsLabels[i]) statsLabels[i]->setText(texts[i].c_str());
}

// The point from which resource changes are shown. In the large layout it is the middle of the
// statistics' right edge: a holder at 20, 500 of size 600 by 80 gives 620, 540. In the small
// layout it lies on the text's inner edge, which is the left one for kinds 3 and 5.
std::pair<zu::CZuVec2, int> SceneController::deltaAnchor() {
    if (largeLayout) {
        if (!statsHolder) return {{640, 400}, 2};
        const zu::CZuVec2 at = statsHolder->GetPos(), size = statsHolder->GetSize();
        return {{at.x + size.x, at.y + size.y / 2}, 2};
    }
    const int kind = scene() ? scene()->picturePlacement : 0;
    const int32_t left = textHolder ? textHolder->GetPos().x : 0;
    const int32_t right = textHolder ? left + textHolder->GetSize().x : 0;
    return {{kind == 3 || kind == 5 ? left : right, 400}, 2};
}

// ---- Advice

void SceneController::highlightResponsesForAdvisor(int seat) {
    if (responseButtons.empty()) return;
    // Bit i stands for response button i, so a mask of 5 marks the first and third responses. The
    // low 16 bits are used, which leaves buttons from the seventeenth on unsupported. Seat 0 gives
    // an empty mask, and no response is marked.
    const uint32_t mask = seat > 0 && scene() ? scene()->AdvisorResponseMask(seat) & 0xFFFF : 0;
    for (size_t i = 0; i < responseButtons.size(); ++i) {
        auto* button = dynamic_cast<CTextButton*>(responseButtons[i]);
        // A button of another type is passed over but keeps its bit, so the ones after it still
        // match.
        if (!button) continue;
        if (mask & (1u << i)) {
            button->setDownColour(kSupportedColour);
            button->setEnabledColour(kSupportedColour);
        } else {
            button->setDownColour(savedTextColour);
            button->setEnabledColour(kUnsupportedColour);
        }
    }
}

void SceneController::selectAdvisorLater(int seat) {
    // This runs from the queue, and viewWillDisappear may have given the panel up in the meantime.
    if (advisorPanel) advisorPanel->selectAdvisor(seat, scene() ? scene()->AdvisorAnswerText(seat) : "", false);
    highlightResponsesForAdvisor(seat);
}

void SceneController::setAdviceHidden(bool hidden) {
    // The two differ exactly when the panel is already in the wanted state: to hide (true) a panel
    // that is not visible (false) returns here.
    if (!advisorPanel || advisorPanel->IsVisible() != hidden) return;
    if (largeLayout) {
        // The large layout keeps its panel in place, so hiding means closing the open
        // descriptions.
        if (hidden) {
            CNotificationCenter::instance().postNotification(notifAdviceHideDescription);
            CNotificationCenter::instance().postNotification(notifPickListHideDescription);
        }
        return;
    }
    advisorPanel->slideOut(hidden);
    // The two buttons take turns with the panel: they show while it is away.
    show(adviceButton, hidden);
    show(relationsButton, hidden);
    zu::trace("!!!! needs to implement\n");
    if (textHolder) {
        const zu::CZuVec2 size = textHolder->GetSize();
        // The text is 320 high without the panel and 270 with it. Only a text of exactly 320 is
        // shortened, so other heights are left alone.
        if (hidden && size.y < 320) fixSize(textHolder, {size.x, 320});
        else if (!hidden && size.y == 320) fixSize(textHolder, {size.x, 270});
    }
}

void SceneController::advisorTapped(zu::CZuUIElement* face) {
    auto* tagged = dynamic_cast<CTagAddition*>(face);
    if (!tagged) return;
    // The tag on the face carries the seat number, counted from 1; faces without a tag are
    // ignored.
    const int seat = tagged->tag();
    if (advisorPanel) advisorPanel->selectAdvisor(seat, scene() ? scene()->AdvisorAnswerText(seat) : "", true);
    highlightResponsesForAdvisor(seat);
}

void SceneController::tappedAdvice(zu::CZuUIElement*) {
    postHideDescriptions();
    // Lets runScrollerGrowth fit the text area to the panel while the panel slides.
    scrollerGrowth = true;
    // The info panel and the advice are not open together, so an open one starts to close here.
    if (infoPanelOpen) toggleInfoPanel();
    // The small layout attaches the panel on the first tap and moves it from its last parent to
    // this page.
    if (!advisorPanel) {
        attachAdvisorPanel();
        if (advisorPanel->GetParent()) advisorPanel->GetParent()->RemoveChild(advisorPanel);
        AddChild(advisorPanel);
    }
    const int kind = scene() ? scene()->picturePlacement : 0;
    const auto [width, height] = getDesignSize();
    // The panel takes the side opposite to the text. With a design width of 480 the right-hand
    // place starts at 63.
    if (kind == 3 || kind == 5) {
        advisorPanel->setSide(1);
        advisorPanel->SetPos({0, height - kSmallPanelTop}, false);
    } else {
        advisorPanel->setSide(7);
        advisorPanel->SetPos({width - 417, height - kSmallPanelTop}, false);
    }
    // Hidden first so that setAdviceHidden(false) below sees a change; with a visible panel it
    // would return early and nothing would slide in.
    advisorPanel->SetVisible(false);
    highlightResponsesForAdvisor(1);
    advisorPanel->selectAdvisor(1, scene() ? scene()->AdvisorAnswerText(1) : "", false);
    setAdviceHidden(false);
}

// ---- Text toggle, info panel, overlays and the back key

void SceneController::toggleText(zu::CZuUIElement*) {
    postHideDescriptions();
    // No toggling while the info panel is open. toggleInfoPanel relies on this order: it fades the
    // text out before it sets infoPanelOpen and brings it back after clearing it.
    if (largeLayout || infoPanelOpen || !textHolder) return;
    textFadeActive = true;
    // Visibility decides the direction. A text fading in is made visible at alpha 0, while one
    // fading out stays visible until runFades reaches the end.
    const bool fadeIn = !textHolder->IsVisible();
    if (fadeIn) {
        textHolder->SetVisible(true);
        textAlpha = 0.0f;
        textFadeDirection = 1;
    } else {
        textAlpha = 1.0f;
        textFadeDirection = 0;
    }
    // The statistics fade opposite to the text, so they appear as the text goes. They are left out
    // when the picture is taller than the limit.
    if (!background || background->GetSize().y > kFadeStatisticsLimit || !statsHolder) return;
    statsFadeActive = true;
    if (!fadeIn) {
        statsHolder->SetVisible(true);
        setElementAlpha(statsHolder, 0.0f);
        statsAlpha = 0.0f;
        statsFadeDirection = 1;
    } else {
        setElementAlpha(statsHolder, 1.0f);
        statsAlpha = 1.0f;
        statsFadeDirection = 0;
    }
}

// Starts the slide in or out; runPanelSlide does the moving. Opening builds a new panel from its
// template, while closing leaves the panel alive until the slide has ended, when it is removed.
void SceneController::toggleInfoPanel(zu::CZuUIElement*) {
    const zu::CZuVec2 at = background ? background->GetPos() : zu::CZuVec2{0, 0};
    const zu::CZuVec2 size = background ? background->GetSize() : zu::CZuVec2{0, 0};
    postHideDescriptions();
    panelSlideActive = true;
    if (infoPanelOpen) {
        panelSlideDirection = 1;
        // Delayed, so it runs after infoPanelOpen has been cleared below; toggleText would
        // otherwise return without effect.
        if (textHolder && !textHolder->IsVisible())
            CDeferredCalls::instance().add(new MethodPtrHolder1<SceneController, void, zu::CZuUIElement*>(
                                               this, &SceneController::toggleText, nullptr),
                                           0.25f);
    } else {
        panelSlideDirection = 0;
        panelOffset = 0;
        infoPanel = cloneTemplate("SceneInfo");
        if (auto* back = dynamic_cast<zu::CZuUIImage*>(infoPanel->FindChild("InfoBackGround", true)))
            back->SetTexture(loadTexture(lowMemoryTextures ? "WyMr/textures/InfoBackgroundlmem.png"
                                                           : "WyMr/textures/InfoBackground.png",
                                         false, false));
        // In the small layout these four point into the info panel and are good only as long as it
        // exists; removeInfoPanel clears them.
        sagaButton = infoPanel->FindChild("sagaButton", true);
        seasonName = infoPanel->FindChild("seasonName", true);
        clanFilter = dynamic_cast<ListFilter*>(infoPanel->FindChild("filter", true));
        clansView = infoPanel->FindChild("clansView", true);
        // Starts just outside the right edge and is pulled in by the slide.
        infoPanel->SetPos({getDesignSize().first, 0}, false);
        if (layoutRoot) layoutRoot->AddChild(infoPanel);
        // Called before infoPanelOpen is set, since toggleText refuses to act while the panel
        // counts as open.
        if (textHolder && textHolder->IsVisible()) toggleText();
        fillClanLists();
    }
    infoPanelOpen = !infoPanelOpen;
    // The picture's place and size are put back as they were on entry, so the slide alone moves
    // it.
    if (background) {
        background->SetPos(at, false);
        background->SetSize(size, false);
    }
    Tutorial::instance().hideBox();
    if (sceneId == 948)
        CDeferredCalls::instance().add(new FuncPtrHolder1<void, std::string>(
                                           [](std::string name) { CNotificationCenter::instance().postNotification(name); },
                                           notifTutorialNext),
                                       0.2f);
}

void SceneController::removeInfoPanel(zu::CZuUIElement* panel) {
    if (!panel) return;
    // The fields are cleared only if they belong to this panel; a newer one keeps its pointers.
    if (panel == infoPanel) {
        infoPanel = nullptr;
        sagaButton = seasonName = clansView = nullptr;
        clanFilter = nullptr;
    }
    if (panel->GetParent()) panel->GetParent()->RemoveChild(panel);
    delete panel;
}

void SceneController::tappedSaga(zu::CZuUIElement*) {
    // The old observer and the old overlay go first, so repeated taps leave one of each.
    if (sagaHideObserver) CNotificationCenter::instance().removeObserver(sagaHideObserver);
    sagaHideObserver = nullptr;
    closeOverlay();
    {
        zu::CZuUIElementBucketScope bucket;
        sagaOverlay = new SagaView();
    }
    // The share button's event is taken off, as registerHandlers has no shareSaga among its names.
    if (auto* mail = dynamic_cast<zu::CZuUIButton*>(sagaOverlay->emailButton)) mail->DisconnectOnButtonClick("shareSaga", nullptr, false);
    sagaOverlay->placeAsOverlay();
    AddChild(sagaOverlay);
    // SagaView posts this notification from a deferred call, so the overlay is not deleted in the
    // middle of its own button's tap.
    sagaHideObserver = new MethodPtrHolder<SceneController>(this, &SceneController::closeOverlay);
    CNotificationCenter::instance().addObserver(notifSagaHide, sagaHideObserver);
    // The fill runs after this tap. If the overlay is closed before that, closeOverlay cancels the
    // call.
    CDeferredCalls::instance().add(new MethodPtrHolder<SagaView>(sagaOverlay, &SagaView::fillYears), 0);
}

void SceneController::tappedManualSlot(zu::CZuUIElement*) {
    closeOverlay();
    openManual();
}

// Frees whichever overlay is open and does nothing to one that is not, so it can be called freely
// before another is opened. The hide observer stays registered, since it may be the very caller;
// tappedSaga or the destructor removes it.
void SceneController::closeOverlay() {
    if (sagaOverlay) {
        CDeferredCalls::instance().cancelTarget(sagaOverlay);
        if (sagaOverlay->GetParent()) sagaOverlay->GetParent()->RemoveChild(sagaOverlay);
        delete sagaOverlay;
        sagaOverlay = nullptr;
    }
    if (manualRoot) {
        // The web view goes before the manual's root element.
        destroyWebView();
        currentPage.clear();
        if (manualRoot->GetParent()) manualRoot->GetParent()->RemoveChild(manualRoot);
        delete manualRoot;
        manualRoot = nullptr;
    }
    if (largeLayout) {
        show(manualButton, true);
        show(sagaButton, true);
    }
}

// The close is deferred because the call may come from inside the overlay that closeOverlay
// deletes.
void SceneController::closeReader() {
    currentPage.clear();
    Tutorial::instance().setBoxVisible(true);
    CDeferredCalls::instance().add(new MethodPtrHolder<SceneController>(this, &SceneController::closeOverlay), 0);
}

bool SceneController::onBackPressed() {
    // The saga comes first; the manual is considered when there is no saga overlay.
    zu::CZuUIElement* overlay = sagaOverlay ? static_cast<zu::CZuUIElement*>(sagaOverlay) : manualRoot;
    if (overlay && overlay->IsVisible()) closeReader();
    MythController::onBackPressed();
    // The back key counts as handled here even when no overlay was open.
    return true;
}

// ---- Animations

void SceneController::OnUpdate(int32_t delta) {
    // delta is in milliseconds. The fades work in seconds, so a full fade from 0 to 1 takes one
    // second; the panel slide takes delta as it is.
    const float s = float(delta) / 1000.0f;
    runFades(s);
    runPanelSlide(delta);
    runScrollerGrowth();
    InteractiveController::OnUpdate(delta);
}

namespace {

// One step of a fade; true when it has just ended.
bool stepFade(bool& active, float& alpha, int direction, float s) {
    if (!active) return false;
    // Rising from 0.95 with a step of 0.1 gives 1.05, which is clamped to 1 and ends the fade.
    // True is returned for that one step, since active is then off.
    alpha += direction == 1 ? s : -s;
    if (alpha > 0.0f && alpha < 1.0f) return false;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    active = false;
    return true;
}

}  // namespace

void SceneController::runFades(float s) {
    if (statsFadeActive) {
        if (stepFade(statsFadeActive, statsAlpha, statsFadeDirection, s) && statsFadeDirection != 1 && statsHolder &&
            !(textHolder && textHolder->IsVisible()))
            statsHolder->SetVisible(false);
        // Set after the step, so the last frame gets exactly 0 or 1.
        setElementAlpha(statsHolder, statsAlpha);
    }
    if (textFadeActive) {
        const bool fadedOut = stepFade(textFadeActive, textAlpha, textFadeDirection, s) && textFadeDirection != 1;
        setElementAlpha(textHolder, textAlpha);
        // Once the text is gone the advice is hidden as well, and seat 0 clears the support marks
        // on the responses.
        if (fadedOut) {
            show(textHolder, false);
            setAdviceHidden(true);
            highlightResponsesForAdvisor(0);
        }
    }
}

void SceneController::runPanelSlide(int32_t delta) {
    if (!panelSlideActive) return;
    if (panelSlideDirection == 0) {
        // A frame of 16 ms moves the page by 0.32, which is why the offset is kept as a float: a
        // whole number would lose such steps. Opening covers 20 units a second and closing 100.
        panelOffset -= float(delta) / 50.0f;
        if (panelOffset <= float(kInfoPanelOpen)) {
            panelOffset = float(kInfoPanelOpen);
            panelSlideActive = false;
        }
    } else {
        panelOffset += float(delta) / 10.0f;
        if (panelOffset >= 0.0f) {
            panelOffset = 0.0f;
            panelSlideActive = false;
            // The list lets go of the clan view before the panel that contains the view is
            // deleted.
            if (clanList) clanList->detachFromView();
            // The panel's pointer is taken now, so the later call removes this panel even if
            // another has been opened by then.
            CDeferredCalls::instance().add(new MethodPtrHolder1<SceneController, void, zu::CZuUIElement*>(
                                               this, &SceneController::removeInfoPanel, infoPanel),
                                           0);
        }
    }
    setX(background, int32_t(panelOffset));
    setX(wideBorder, int32_t(panelOffset));
    // Tied to the same offset as the picture, so panel and page move as one piece.
    if (infoPanel) setX(infoPanel, int32_t(float(getDesignSize().first) + panelOffset));
}

namespace {
// Shared by the scene controllers and not reset between scenes, so the panel's last seen place
// carries over.
bool g_panelSeen = false;
zu::CZuVec2 g_panelLastSeen{0, 0};
}  // namespace

// Makes the text area end 54 below the panel's top, up to a height of 320: a top at 219 gives 273,
// and from 266 on the height stays 320. It goes on in each update until the panel's top has
// reached 320 or lower on the screen.
void SceneController::runScrollerGrowth() {
    if (!scrollerGrowth || !advisorPanel || !pageScroll) return;
    const zu::CZuVec2 at = advisorPanel->GetPos();
    if (at.y >= 320) {
        scrollerGrowth = false;
        return;
    }
    if (!g_panelSeen) {
        g_panelSeen = true;
        g_panelLastSeen = at;
    }
    const int32_t w = pageScroll->GetSize().x;
    pageScroll->SetSizeMax({w, std::min(at.y + 54, 320)});
    pageScroll->SetSizeMin({w, std::min(at.y + 54, 320)});
    // The size is not capped here. The maximum set above holds it: a top at 300 asks for 354 and
    // gets 320.
    pageScroll->SetSize({w, at.y + 54}, false);
    if (advisorPanel->GetPos().y >= 320) scrollerGrowth = false;
    // Back to the start of the text whenever the panel has moved since the last look; a resting
    // panel leaves the reader's scroll position alone.
    if (at.y != g_panelLastSeen.y) pageScroll->SetScrollPosition({0, 0});
    g_panelLastSeen = at;
}

}  // namespace wymr
