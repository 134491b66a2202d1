/*
 * Runs a scene's dialogue with the player on a scrolling page: it starts the scene, builds the
 * controls for the choice asked, and hands the answer back so that the scene goes on. newChoice
 * picks the page to build; a press then leads to doResponse, doYesNo or returnChoiceValue, which
 * set the answer. Work that would delete a control during its own press is put off through
 * CDeferredCalls. clearPage resets the shared page state between steps, and a snapshot of the
 * clan's resources yields the gains and losses shown later.
 */
#include "game/screens/story/interactive_controller.h"

#include <algorithm>
#include <cctype>

#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "engine/core/resources/res_group.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/mission_info.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/choose_leader.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/map/map_controller.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/deity_list.h"
#include "game/shell/widgets/delta_label.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/tag_addition.h"
#include "game/shell/widgets/ui_button.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kStoryOwner[] = "InteractiveController";
// showChoice spells this name out again for the person picker, so a rename has to change both
// places.
constexpr char kReturnEvent[] = "continueSceneWithReturnValue";
constexpr int kListWidth = 192;
// Caps the height given to a pick list: 10 rows get the height of 6, while 4 rows get the height
// of 4.
constexpr int kMaxListRows = 6;
constexpr int kSliderHeight = 80;
constexpr int kDeltaSpacing = 25;

constexpr zu::CZuColour kDisabledResponseColour{0x66, 0x66, 0x66, 0xFF};

// The result fixes the height of labels and buttons, so the font passed here must be the one that
// the element is drawn with.
int storyTextHeight(const char* text, zu::CZuGxFont* font, int width, int limit) {
    return measureText(text, font, width, limit, 0, 0).y;
}

template <typename T>
T* newStoryElement() {
    zu::CZuUIElementBucketScope bucket;
    return new T();
}

void storyImageStyles(zu::CZuUIElement* element, zu::CZuTexture* texture) { MythController::applyPicture(element, texture, false); }

// Clamps where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t storyShort(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// A mission party is away while a mission's return is still queued.
bool missionPartyAway() {
    for (const CPendingScene& e : PendingScenes())
        if (e.kind == kMissionEmissary || e.kind == kMissionCaravan || e.kind == kMissionExploration) return true;
    return false;
}

// The slot numbers are shared with kRows in showResourceDeltas, which picks values by index.
// Moving a value here without changing its index there would show it under the wrong name.
void storySnapshotOf(const CClan& c, int16_t out[InteractiveController::kSnapshotValues]) {
    CClan& clan = const_cast<CClan&>(c);
    out[0] = clan.cows;
    out[1] = clan.goods;
    out[2] = clan.food;
    out[3] = clan.horses;
    out[4] = clan.magic;
    // ChildCount is added to the population, so a change in the number of children also shows up
    // as a gain or loss.
    out[5] = storyShort(clan.TotalPopulation() + clan.ChildCount());
    out[6] = storyShort(clan.weaponthanes.Total());
    out[7] = clan.mood;
    out[8] = clan.farmersMood;
    out[9] = clan.treasures.TreasureTotal();
    out[10] = clan.weaponthanesMood;
}

void storyPost(std::string name) { CNotificationCenter::instance().postNotification(name); }

// The step after the Mythwalk's performer was picked.
void openMythwalk(int) {
    // Both variables are reset before the Mythwalk opens, so that values left by an earlier one
    // don't carry over.
    ScriptVarSetInt(kVarOpponent, 0);
    ScriptVarSetBool(kVarTribeHelpsMythwalk, false);
    // The scene id is worked out now and stored in the queued call. A later change to
    // kVarLeaderPickJob no longer affects which Mythwalk opens.
    if (RootController* root = RootController::current())
        CDeferredCalls::instance().add(new MethodPtrHolder1<RootController, void, int>(
                                           root, &RootController::showMythwalk, MythwalkSceneIfAvailable(ScriptVarGetInt(kVarLeaderPickJob))),
                                       0);
}

}  // namespace

// These functions read the font globals at each call, so they follow a font that is loaded later.
// The callers below test the result for null before they set it on an element.
zu::CZuGxFont* storyTextFont() { return fontMediaeval21; }
zu::CZuGxFont* storyResponseFont() { return fontMediaeval21A; }
zu::CZuGxFont* storyChosenFont() { return fontMediaeval21B; }
zu::CZuGxFont* storyDeltaFont() { return fontTrebuchet19B; }
zu::CZuGxFont* storyHintFont() { return fontTrebuchet19; }

// Keeps ASCII letters and digits and drops the rest, spaces included. A result of more than 16
// characters is cut to 13 plus three dots, so the returned name has at most 16: twenty letters
// come back as the first thirteen and the dots.
std::string filterName(const std::string& text) {
    std::string kept;
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold. The 0x80 test drops bytes that some locales count as letters, so no piece of a
    // multi-byte character is left over.
    for (char ch : text)
        if (std::isalnum(static_cast<unsigned char>(ch)) && static_cast<unsigned char>(ch) < 0x80) kept += ch;
    if (kept.size() > 16) kept = kept.substr(0, 13) + "...";
    return kept;
}

// The page fade runs in OnUpdate, and clearPage hides the page until the fade has begun, so the
// page depends on this element getting updates.
InteractiveController::InteractiveController() {
    SetUpdatable(true);
    addStoryHandler(kStoryOwner, "doYesNo", &InteractiveController::doYesNo);
    addStoryHandler(kStoryOwner, "startMythwalk", &InteractiveController::startMythwalk);
}

// Delegates go first, so that no press reaches an object being taken apart. The discarded controls
// are deleted here directly, because they have already left the page holder and don't go with its
// children. The global screen pointer is cleared only if it still points here, as another screen
// may have become current in the meantime.
InteractiveController::~InteractiveController() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
    removeChoiceList();
    deleteDiscarded();
    dropScene();
    if (StoryScreen() == this) SetStoryScreen(nullptr);
}

// The owner serves as both of AddDelegate's first two arguments, and the handler's name goes into
// the slot. Without a view nothing is registered. The destructor and sceneFinished remove these
// handlers again through RemoveDelegatesFor.
void InteractiveController::addStoryHandler(const char* owner, const char* name,
                                            void (InteractiveController::*handler)(zu::CZuUIElement*)) {
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(owner, owner, new zu::CZuUISlot1<InteractiveController, zu::CZuUIElement*>(this, handler, name));
}

void InteractiveController::becomeCurrent() { SetStoryScreen(this); }

void InteractiveController::playSceneMusic() {
    // An empty secondShortText leaves the music as it is.
    if (scene_ && scene_->secondShortText[0]) playAdventureMusic(scene_->secondShortText);
}

int InteractiveController::pageGap() const { return static_cast<int>(layoutGap()); }

// The qualified name reaches the free function; without it the method would call itself without
// end.
void InteractiveController::postHideDescriptions() { wymr::postHideDescriptions(); }

void InteractiveController::viewDidLoad() {
    MythController::viewDidLoad();
    if (pageHolder) pageHolder->SetModulatesColour(true);
    // Must be read before initializeFromScene, since page labels are built with this colour. It
    // also lets nextPendingScene undo the colour that showChosenResponse gives the label.
    if (textLabel) zu::CZuUILabel::GetTextColour(textLabel, &savedTextColour);
    initializeFromScene();
}

// Moves the fade that clearPage starts. A full fade takes a total delta of 10000, so a delta of
// 500 adds 0.05. The step that reaches 1 clears the flag but still goes on to set the final alpha.
void InteractiveController::OnUpdate(int32_t delta) {
    if (!pageFadeRunning) return;
    pageFade += static_cast<float>(delta) / 10000.0f;
    if (pageFade >= 1.0f) {
        pageFade = 1.0f;
        pageFadeRunning = false;
    }
    // With a fade of exactly 0 the holder stays hidden, so the new page doesn't flash up before
    // its first step.
    if (pageHolder && pageFade > 0) {
        pageHolder->SetVisible(true);
        setElementAlpha(pageHolder, pageFade);
    }
}

void InteractiveController::setElementAlpha(zu::CZuUIElement* element, float x) {
    if (!element) return;
    zu::CZuColour c = element->GetColour();
    // The clamp keeps the conversion to a byte within range. The product is cut, not rounded: 0.5
    // gives 127.
    c.a = static_cast<uint8_t>(std::clamp(x, 0.0f, 1.0f) * 255);
    element->SetColour(c);
}

// Reports the choice list's own size whichever list is asked about, and an empty rectangle when
// there is no list.
DescriptionRect InteractiveController::descriptionSize(const void*) {
    if (!choiceListView) return {0, 0, 0, 0};
    const zu::CZuVec2 size = choiceListView->GetSize();
    return {0, 0, storyShort(size.x), storyShort(size.y)};
}

void InteractiveController::descriptionShown(const void* list, int index) {
    if (!choiceList || list != choiceList) return;
    // The index counts from 0 and pickedValue from 1, with 0 for no pick. An index of -1 therefore
    // gives 0 and disables the proceed button again.
    choiceList->pickedValue = static_cast<int16_t>(index + 1);
    if (primaryProceedButton) primaryProceedButton->SetEnabled(choiceList->pickedValue != 0);
}

// The scene flow.

void InteractiveController::startScene(int id) {
    // The event name, the snapshot, the current screen and scene_ are all in place before
    // StartScene, so a choice that the scene raises during that call finds them ready. dropScene
    // comes before the new scene is made, so that a continuation queued for the old one is
    // cancelled.
    proceedEventName = kReturnEvent;
    snapshotResources();
    becomeCurrent();
    sceneId = id;
    dropScene();
    scene_ = std::make_unique<CScene>();
    scene_->StartScene(id);
}

// The queue gets a bare pointer to the scene, which is why dropScene cancels by target before it
// frees the scene.
void InteractiveController::continueScene() {
    clearPage();
    if (scene_) CDeferredCalls::instance().add(new MethodPtrHolder<CScene>(scene_.get(), &CScene::Continue), 0);
}

// Puts off even the clearing of the page, for callers that are still inside a button's press.
// continueScene then queues Continue in its turn, so the scene goes on two deferred calls later.
void InteractiveController::continueSceneAfter() {
    CDeferredCalls::instance().add(new MethodPtrHolder<InteractiveController>(this, &InteractiveController::continueScene), 0);
}

void InteractiveController::continueWithoutAnswer() {
    becomeCurrent();
    // -1 stands for no answer, as it does in returnChoiceValue for a row outside the list.
    if (scene_) scene_->ApplyChoiceAnswer(-1);
    continueScene();
}

// Deferred because returnChoiceValue deletes the name entry, the list or the picker outright, and
// the press that led here may still be running in one of them.
void InteractiveController::continueSceneWithReturnValue(zu::CZuUIElement*) {
    CDeferredCalls::instance().add(new MethodPtrHolder<InteractiveController>(this, &InteractiveController::returnChoiceValue), 0);
}

// Sets the base for the next comparison. The labels are forgotten but not deleted: they stay
// children of this screen. Without a player clan the old snapshot is kept.
void InteractiveController::snapshotResources() {
    if (const CClan* player = PlayerClan()) storySnapshotOf(*player, snapshot);
    deltaLabels.clear();
}

void InteractiveController::nextPendingSceneLater(zu::CZuUIElement*) {
    CDeferredCalls::instance().add(new MethodPtrHolder<InteractiveController>(this, &InteractiveController::nextPendingScene), 0);
}

void InteractiveController::nextPendingScene() {
    clearPage();
    if (textLabel) {
        // The label survives clearPage and may still show the last chosen answer in its own
        // colour, so both text and colour are put back.
        zu::CZuUILabel::SetCaption(textLabel, "");
        zu::CZuUILabel::SetTextColour(textLabel, savedTextColour);
    }
    // Nothing queued: the scene has nowhere to go but its end.
    if (PendingScenes().empty()) {
        sceneFinished();
        return;
    }
    // The id is copied because the queue entry is removed further down.
    const int id = PendingScenes().front().id;
    sceneId = id;
    // A Mythwalk has a screen of its own, so the root controller is asked to open it and this
    // scene object isn't started.
    if (id == kMythwalkScene) {
        if (RootController* root = RootController::current())
            CDeferredCalls::instance().add(new MethodPtrHolder1<RootController, void, int>(root, &RootController::showMythwalk, id), 0);
        RemovePendingScene(id);
        return;
    }
    if (!scene_) return;
    // Clears the last scene's response text before the new scene can show a page.
    CScene::ClearResponseText();
    scene_->StartScene(id);
    RemovePendingScene(id);
    initializeFromScene();
}

// Empties the page for the next step and starts its fade from zero. The text label stays, since
// later pages are laid out below it. Callers must run this before the next page is built, because
// it also wipes the button list and the slider count.
void InteractiveController::clearPage() {
    // The list lets go of its rows and view before the page's children go.
    removeChoiceList();
    if (pageHolder) {
        // The children are gathered first, because RemoveChild changes the list that the loop
        // walks through.
        std::vector<zu::CZuUIElement*> doomed;
        for (zu::CZuUIElement* c : pageHolder->Children())
            if (c != textLabel) doomed.push_back(c);
        // A response button is cleared inside its own press: the page's controls leave the
        // page now and are deleted at the next frame.
        for (zu::CZuUIElement* c : doomed) pageHolder->RemoveChild(c);
        discarded_.insert(discarded_.end(), doomed.begin(), doomed.end());
        if (!doomed.empty())
            CDeferredCalls::instance().add(
                new MethodPtrHolder<InteractiveController>(this, &InteractiveController::deleteDiscarded), 0);
    }
    // These pointers lead to controls that have just left the page and will soon be deleted, so
    // they must not outlive this call.
    primaryProceedButton = nullptr;
    nameEntry = nullptr;
    responseButtons.clear();
    sliderCount = 0;
    std::fill(std::begin(sliders), std::end(sliders), nullptr);
    if (pageScroll) pageScroll->SetScrollPosition({0, 0});
    pageFade = 0;
    pageFadeRunning = true;
    if (pageHolder) {
        pageHolder->SetVisible(false);
        setElementAlpha(pageHolder, 0);
    }
}

void InteractiveController::dropScene() {
    // A continuation still queued for the scene must not run once it is gone.
    if (scene_) CDeferredCalls::instance().cancelTarget(scene_.get());
    scene_.reset();
}

// The swap empties the member before the first delete, so a call that arrives during the
// deletions, or a second one still queued, finds nothing to free twice.
void InteractiveController::deleteDiscarded() {
    std::vector<zu::CZuUIElement*> doomed;
    doomed.swap(discarded_);
    for (zu::CZuUIElement* c : doomed) delete c;
}

// The items are detached before they are deleted, and the view goes last, so that it is never left
// with rows that no longer exist. All of this is harmless when there is no list.
void InteractiveController::removeChoiceList() {
    if (choiceList) choiceList->detachFromView();
    delete choiceList;
    choiceList = nullptr;
    if (choiceListView) delete choiceListView;
    choiceListView = nullptr;
}

// Makes the page at least as tall as the scroll view: content of 300 in a view of 500 gives a
// maximum height of 500 and a minimum of 498.
void InteractiveController::resizePageHolder(int y) {
    if (!pageHolder) return;
    const int view = pageScroll ? pageScroll->GetSize().y : 0;
    const int h = std::max(view, y);
    const int w = pageHolder->GetSize().x;
    pageHolder->SetSizeMin({w, h - 2});
    pageHolder->SetSizeMax({w, h});
}

// Page builders.

zu::CZuUILabel* InteractiveController::addTextLabel(const char* text, int& y, int x, int width) {
    // As in the other page builders, y is the running position: it comes in as the label's top and
    // goes out as its bottom, with no gap added. A null text or a missing page returns null and
    // leaves y alone.
    if (!text || !pageHolder) return nullptr;
    auto* label = newStoryElement<zu::CZuUILabel>();
    zu::CZuUILabel::SetCaption(label, text);
    zu::CZuUILabel::SetTextColour(label, savedTextColour);
    if (storyTextFont()) zu::CZuUILabel::SetFont(label, storyTextFont());
    label->SetProperty("alignH", int32_t{0});
    label->SetProperty("margin", zu::CZuSVec2{0, 0});
    const int h = storyTextHeight(text, storyTextFont(), width, 10240);
    setFixedSize(label, {width, h});
    label->SetPos({x, y}, false);
    pageHolder->AddChild(label);
    y += h;
    return label;
}

void InteractiveController::addQuestionLabel(int& y) {
    const int x = textLabel ? textLabel->GetPos().x : 0;
    // The question lines up with the main text; without a text label it starts at 0 and takes the
    // page's full width.
    const int w = textLabel ? textLabel->GetSize().x : (pageHolder ? pageHolder->GetSize().x : 0);
    addTextLabel(scene_ ? scene_->ChoicePrompt() : "", y, x, w);
}

zu::CZuUIElement* InteractiveController::makeTextButton(const char* text, int& y, int x, int width, int tag) {
    auto* button = newStoryElement<CTextButton>();
    button->SetProperty("alignH", int32_t{0});
    zu::CZuUILabel::SetCaption(button, text);
    button->setEnabledColour(savedTextColour);
    zu::CZuUILabel::SetTextColour(button, savedTextColour);
    // The shared accent colour.
    button->setEnabledColour(colourAccent1);
    // A response the tutorial takes away is greyed, not white on the page.
    button->setDisabledColour(kDisabledResponseColour);
    button->setDownColour(colourFromWord(0xFF0080FF));
    if (storyResponseFont()) zu::CZuUILabel::SetFont(button, storyResponseFont());
    // The tag is the answer that doYesNo reads back. For responses it is the number counted from
    // 1, though doResponse goes by the button's position.
    button->tag_ = tag;
    const int h = storyTextHeight(text, storyResponseFont(), width, 10240);
    setFixedSize(button, {width, h + static_cast<int>(layoutMargin())});
    button->SetPos({x, y}, false);
    // Moves on by the text height plus a fixed 15, whatever the margin in the button's own height:
    // text of 40 moves y by 55. The button isn't on the page yet; the caller adds it.
    y += h + 15;
    return button;
}

// Expects responseButtons to be empty, as clearPage leaves it, because doResponse turns a button's
// position in that list into the answer's number. With two old buttons left in it, the first new
// answer would count as number 3.
void InteractiveController::addResponseButtons(int& y, int x, int width) {
    y += static_cast<int>(layoutMargin());
    if (!scene_ || !pageHolder) return;
    const int count = scene_->responses.ActiveCount();
    for (int n = 1; n <= count; ++n) {
        const std::string text = scene_->ActiveResponseText(n);
        auto* button = static_cast<zu::CZuUIButton*>(makeTextButton(text.c_str(), y, x, width, n));
        button->ConnectOnButtonClick("doResponse", nullptr, false);
        pageHolder->AddChild(button);
        responseButtons.push_back(button);
    }
}

void InteractiveController::showResponses() {
    zu::trace("InteractiveController: answers shown\n");
    // Content starts one gap below the text label, so the label must already have its final size.
    int y = textLabel ? textLabel->GetPos().y + textLabel->GetSize().y + pageGap() : 0;
    const int x = textLabel ? textLabel->GetPos().x : 0;
    const int w = textLabel ? textLabel->GetSize().x : 0;
    // currentChoicePrompt has to return a string, empty when there is no prompt; the test reads
    // its first character without a null check.
    if (const char* prompt = currentChoicePrompt(); *prompt) addTextLabel(prompt, y, x, w);
    addResponseButtons(y, x, w);
    addBottomBar(this, y, pageHolder);
    resizePageHolder(y);
}

// Builds a page with a single centred button and then shows the resource changes. On a large
// layout the caption "Done" gets a narrower picture than other captions, while a small layout has
// one size for all. The caption is compared as a std::string, so it must not be null.
zu::CZuUIButton* InteractiveController::addChoiceButton(const char* caption, const char* eventName) {
    if (!pageHolder) return nullptr;
    int y = textLabel ? textLabel->GetPos().y + textLabel->GetSize().y + pageGap() : 0;
    const int holderWidth = pageHolder->GetSize().x;
    if (const char* prompt = currentChoicePrompt(); *prompt) addTextLabel(prompt, y, 6, holderWidth);
    y += 2 * pageGap();
    auto* button = newStoryElement<zu::CZuUIButton>();
    zu::CZuTexture* texture;
    zu::CZuVec2 size;
    const bool done = std::string(caption) == "Done";
    if (largeLayout && done) {
        texture = reinterpret_cast<zu::CZuTexture*>(zu::ZuResManager()->GetResNamed("Button45x91", "CZuTexture", 0));
        size = {91, 45};
    } else if (largeLayout) {
        texture = loadTexture("WyMr/textures/Controls/Button45x122.png", false, false);
        size = {122, 45};
    } else {
        texture = loadTexture(kSmallProceedTexture, false, false);
        size = {105, 37};
    }
    storyImageStyles(button, texture);
    button->SetSizeMax(size);
    button->SetSizeMin(size);
    button->SetSize(size, false);
    if (fontLorenzo19pt) zu::CZuUILabel::SetFont(button, fontLorenzo19pt);
    zu::CZuUILabel::SetTextColour(button, colourFromWord(0xFF213868));
    button->SetProperty("disabledCaptionColour", colourAccent1);
    button->SetProperty("downCaptionColour", colourFromWord(0xFFFFFFFF));
    button->SetProperty("alignH", int32_t{1});
    button->SetProperty("alignV", int32_t{1});
    zu::CZuUILabel::SetCaption(button, caption);
    button->ConnectOnButtonClick(eventName, nullptr, false);
    // Centres the button: on a page 400 wide, a button of 122 starts at 139.
    button->SetPos({(holderWidth - size.x) / 2, y + 6}, false);
    pageHolder->AddChild(button);
    y += 6 + size.y;
    resizePageHolder(y);
    showResourceDeltas();
    return button;
}

void InteractiveController::addChoiceList(const std::string& rows, int& y, int rowCount, bool deityList, bool setAnswer) {
    // A page holds one list at a time; a second request is ignored and leaves y unchanged.
    if (choiceList || !pageHolder) return;
    // The row count comes from the caller and isn't read from the text. With a text size of 20,
    // four rows give 80, and ten rows are held to 120.
    const int height = static_cast<int>(proceedButtonTextSize()) * std::min(rowCount, kMaxListRows);
    choiceListView = makePickListView({(pageHolder->GetSize().x - kListWidth) / 2, y}, {kListWidth, height});
    choiceListView->SetSizeToContent(true);
    pageHolder->AddChild(choiceListView);
    if (deityList) {
        auto* deities = new DeityListItem();
        deities->set(kDeityRuneFromText);
        deities->setItems(rows.c_str(), this);
        choiceList = deities;
    } else {
        choiceList = new PickListItems();
        choiceList->setItems(rows.c_str(), this);
    }
    choiceList->attachToView(choiceListView);
    // Only the kinds that ask for it set this flag here, and it is then true when the scene
    // demands a minimum. For the other kinds the list keeps its own default.
    if (setAnswer) choiceList->keepSelection = scene_ && scene_->choiceMinimum != 0;
    y += pageGap() + height;
}

// Adds one slider and moves y by 121 in all: from 0 the holder sits at 19, and the next control
// starts at 19 + 80 + 22. When the array is full or there is no page it returns null and leaves y
// alone.
RingSliderController* InteractiveController::addRingSlider(const char* caption, int& y) {
    if (sliderCount >= kMaxSliders || !pageHolder) return nullptr;
    y += 16;
    auto* holder = newStoryElement<zu::CZuUIElement>();
    holder->SetSizeToContent(true);
    const int w = largeLayout ? 256 : 206;
    setFixedSize(holder, {w, kSliderHeight});
    holder->SetPos({(pageHolder->GetSize().x - w) / 2, y + 3}, false);
    pageHolder->AddChild(holder);
    RingSliderController* slider;
    {
        zu::CZuUIElementBucketScope bucket;
        slider = new RingSliderController(holder);
    }
    // Blanks the caption first, so that a null caption leaves the slider without one.
    slider->setCaption("");
    if (caption) slider->setCaption(caption);
    sliders[sliderCount++] = slider;
    // Each change adds up all the sliders again, because the minimum applies to their total.
    slider->setChangeCallback(new MethodPtrHolder<InteractiveController>(this, &InteractiveController::updateProceedForSliders));
    y = (y + 3) + kSliderHeight + 19 + 3;
    return slider;
}

RingSliderController* InteractiveController::addBoundRingSlider(const char* caption, int& y, int variable, int minimum,
                                                                int maximum, int value) {
    RingSliderController* slider = addRingSlider(caption, y);
    if (!slider) return nullptr;
    // Variable 0 means unbound; the value then reaches the scene only as part of the sum in
    // returnChoiceValue.
    if (variable) slider->bindVariable(variable);
    // The range goes in before the value, so that the start value isn't measured against an
    // earlier range.
    slider->setMinimum(minimum);
    slider->setMaximum(maximum);
    slider->setValue(value);
    return slider;
}

// Enables the proceed button once the sliders together reach the scene's minimum: with a minimum
// of 10, values of 4 and 5 keep it disabled. It returns early while the button doesn't exist yet,
// and on pages without sliders, where the list or the name entry decides.
void InteractiveController::updateProceedForSliders() {
    if (sliderCount == 0 || !primaryProceedButton || !scene_) return;
    int sum = 0;
    for (int i = 0; i < sliderCount; ++i) sum += sliders[i]->value();
    primaryProceedButton->SetEnabled(sum >= scene_->choiceMinimum);
}

// The entry is a button that looks like a text field; a press runs selectName, which asks for the
// text. The button's caption is the one place where the name is kept.
void InteractiveController::addNameEntry(int& y) {
    if (!pageHolder) return;
    auto* button = newStoryElement<zu::CZuUIButton>();
    setFixedSize(button, {200, 32});
    zu::CZuUILabel::SetTextColour(button, {0, 0, 0, 255});
    if (auto* trebuchet = reinterpret_cast<zu::CZuGxFont*>(zu::ZuResManager()->GetResNamed("Trebuchet17", "CZuGxFont", 0)))
        zu::CZuUILabel::SetFont(button, trebuchet);
    auto* field = reinterpret_cast<zu::CZuTexture*>(zu::ZuResManager()->GetResNamed("textField_backgroundW", "CZuTexture", 0));
    storyImageStyles(button, field);
    button->SetProperty("alignH", int32_t{1});
    button->SetProperty("margin", zu::CZuSVec2{6, 6});
    addStoryHandler(kStoryOwner, "SelectClanName", &InteractiveController::selectName);
    button->ConnectOnButtonClick("SelectClanName", nullptr, false);
    button->SetPos({(pageHolder->GetSize().x - 200) / 2, y}, false);
    pageHolder->AddChild(button);
    nameEntry = button;
    y += 32 + pageGap() + 27;
}

void InteractiveController::selectName(zu::CZuUIElement*) {
    if (!nameEntry) return;
    const char* shown = zu::CZuUILabel::GetCaption(nameEntry);
    const char* entered = zu::k7qOSReadStringPrompt("Enter", shown ? shown : "", 0);
    // A cancelled or empty prompt keeps the name that is already shown.
    if (!entered || !*entered) return;
    const std::string raw = entered;
    const std::string name = filterName(raw);
    zu::CZuUILabel::SetCaption(nameEntry, name.c_str());
    // Judges the filtered name. filterName never returns more than 16 characters, so in practice
    // the lower bound decides: one letter leaves the button disabled.
    if (primaryProceedButton) primaryProceedButton->SetEnabled(name.size() >= 2 && name.size() <= 16);
    // The colour goes by the raw length, before filtering: nine letters with eight spaces between
    // them make 17 and are marked, although the name itself is short enough.
    zu::CZuUILabel::SetTextColour(nameEntry, raw.size() > 16 ? colourFromWord(0xFF0000FF) : colourFromWord(0xFF000000));
}

// Builds one row per candidate in the order of choiceList. That order matters, because
// returnChoiceValue uses the picked row number as an index into the same list.
std::string InteractiveController::candidateClanRows() const {
    std::string rows;
    const CClan* player = PlayerClan();
    if (!scene_) return rows;
    for (int16_t id : scene_->choiceList) {
        CClan* clan = ClanByIndex(id);
        std::string row;
        // Ids 27 to 44 stand for factions and index their names from 0, so id 30 takes entry 3. An
        // id in this range with no such entry falls back to the clan lookup.
        if (id >= 27 && id <= 44 && static_cast<size_t>(id - 27) < World().factionNames.size())
            row = World().factionNames[static_cast<size_t>(id - 27)].singular;
        else if (clan)
            row = clan->name;
        bool marked = false;
        if (player) {
            auto it = player->relations.find(id);
            marked = it != player->relations.end() && it->second.nearby;
        }
        // The tribe mark needs both clans to have the same tribe, and tribe 0 never matches. The
        // second mark depends only on the nearby flag, so a row can carry both.
        if (player && clan && player->tribe != 0 && player->tribe == clan->tribe) row += marked ? " \xCF\x84\xC9\xB4" : " \xCF\x84";
        else if (marked) row += " \xC9\xB4";
        if (!rows.empty()) rows += "\n";
        rows += row;
    }
    return rows;
}

// Lays out the controls for the scene's current choice from top to bottom, with y as the running
// position. The answer comes back through the proceed button and returnChoiceValue, except for yes
// or no and for responses, whose buttons have handlers of their own.
void InteractiveController::showChoice() {
    if (!scene_) return;
    int y = textLabel ? textLabel->GetPos().y + textLabel->GetSize().y + pageGap() : 0;
    const int x = textLabel ? textLabel->GetPos().x : 0;
    const int w = textLabel ? textLabel->GetSize().x : 0;
    if (const char* prompt = currentChoicePrompt(); *prompt) addTextLabel(prompt, y, x, w);
    sliderCount = 0;
    const int k = scene_->ChoiceKind();
    // Remembered for returnChoiceValue, which decides by it whether the answer is a row number or
    // an entry of the list.
    lastChoiceKind_ = static_cast<int16_t>(k);
    const CClan* player = PlayerClan();
    const int cows = player ? player->cows : 0, goods = player ? player->goods : 0, food = player ? player->food : 0;
    // Offers a fifth of the herd, but the whole herd when that fifth is below 20, and never more
    // than 200. So 300 cows allow 60, 80 cows allow all 80, and 1500 cows allow 200.
    const int herdMaximum = std::min(cows / 5 >= 20 ? cows / 5 : cows, 200);
    const int minimum = scene_->choiceMinimum, maximum = scene_->choiceMaximum;
    const int candidates = static_cast<int>(scene_->choiceList.size());
    if (k == kChoiceYesNo) y += 10;
    // The person picker shows the prompt as its own caption, so the question isn't repeated on the
    // page.
    if (k != kChoicePerson && k != kChoiceResponse) addQuestionLabel(y);
    if (k == kChoiceYesNo) y += 10;
    // A new kind outside this range has to be added here as well as to the switch, or it ends in
    // the message below.
    const bool known = (k >= kChoiceClan && k <= kChoiceSmallOffering) || k == kChoiceParty || k == kChoiceCattleGoodsHorses;
    if (!known) {
        CMessageView::show("WyMR", formatString("-newChoice %d not implemented yet", k).c_str(), nullptr, "OK", nullptr);
        return;
    }
    // Puts the proceed button below what has been laid out so far. Lists and the name entry pass
    // false, since nothing is chosen at first; sliders pass true and leave the check to
    // updateProceedForSliders.
    auto proceed = [&](bool enabled) {
        proceedContainer = pageHolder;
        if (zu::CZuUIButton* b = addProceedButton(0, enabled)) {
            const zu::CZuVec2 size = b->GetSize();
            b->SetPos({(pageHolder ? pageHolder->GetSize().x - size.x : 0) / 2, y + 6}, false);
            y += 6 + size.y + 3;
        }
    };
    auto slider = [&](const char* caption, int variable, int low, int high, int value) {
        addBoundRingSlider(caption, y, variable, low, high, value);
    };
    switch (k) {
    case kChoiceClan:
    case kChoiceClans: addChoiceList(candidateClanRows(), y, candidates, false, k == kChoiceClans); proceed(false); break;
    case kChoiceTribe: {
        std::string rows;
        for (int16_t id : scene_->choiceList) {
            const CTribe* tribe = TribeById(id);
            if (!rows.empty()) rows += "\n";
            rows += tribe ? tribe->name : "";
        }
        addChoiceList(rows, y, candidates, false, false);
        proceed(false);
        break;
    }
    case kChoiceDeity:
        addChoiceList(ThePlayerClan() ? ThePlayerClan()->DeityListText() : "", y, candidates, true, false);
        proceed(false);
        break;
    case kChoicePerson: pickPerson(scene_->ChoicePrompt(), "continueSceneWithReturnValue"); break;
    case kChoiceTreasure:
    case kChoiceTreasures:
        addChoiceList(player ? player->TreasureListText() : "", y, candidates, false, k == kChoiceTreasures);
        proceed(false);
        break;
    case kChoiceCattle: slider("Cattle", 0, minimum, herdMaximum, minimum); proceed(true); break;
    case kChoiceGoods: slider("Goods", 0, minimum, std::min(goods, 200), minimum); proceed(true); break;
    // Each offer is bound to a script variable of its own, because the returned answer is just the
    // sum: 10 cattle and 5 goods come back as 15, which no longer shows the split.
    case kChoiceCattleGoodsThralls:
        slider("Cattle", kVarOfferedCows, 0, std::min(cows, 50), 0);
        slider("Goods", kVarOfferedGoods, 0, std::min(goods, 50), 0);
        slider("Thralls", kVarOfferedThralls, 0, std::min(player ? player->thralls.Total() : 0, 50), 0);
        proceed(true);
        break;
    case kChoiceFood: slider("Food", 0, 1, std::min(food, 400), 1); proceed(true); break;
    case kChoiceCattleGoods:
    case kChoiceCattleGoodsHorses:
        slider("Cattle", kVarOfferedCows, 0, herdMaximum, 0);
        slider("Goods", kVarOfferedGoods, 0, std::min(goods, 200), 0);
        if (k == kChoiceCattleGoodsHorses) slider("Horses", kVarOfferedHorses, 0, std::min(player ? player->horses : 0, 400), 0);
        proceed(true);
        break;
    case kChoiceCattleFoodGoods:
        slider("Cattle", kVarOfferedCows, 0, herdMaximum, 0);
        slider("Food", kVarOfferedFood, 0, std::min(food, 400), 0);
        slider("Goods", kVarOfferedGoods, 0, std::min(goods, 200), 0);
        proceed(true);
        break;
    case kChoiceAmount: slider(nullptr, 0, minimum, maximum, minimum); proceed(true); break;
    case kChoiceRaidParty:
    case kChoiceParty: {
        CClan* clan = PlayerClan();
        slider("Weaponthanes", kVarWeaponthanes, 0, clan ? clan->weaponthanes.Total() : 0, 0);
        // For a raid the limit on footmen comes from the clan; for the other party kind it is the
        // maximum that the scene gives.
        slider("Footmen", kVarFootmen, 0, k == kChoiceRaidParty ? (clan ? clan->AvailableFootmen(kBattleRaid) : 0) : maximum, 0);
        proceed(true);
        break;
    }
    case kChoiceWeaponthanes: slider("Weaponthanes", 0, minimum, maximum, minimum); proceed(true); break;
    case kChoiceYesNo:
        // The tag doubles as the answer, 0 for no and 1 for yes, so No is listed first.
        for (int tag : {0, 1}) {
            auto* button = static_cast<zu::CZuUIButton*>(makeTextButton(tag ? "Yes" : "No", y, x, w, tag));
            button->ConnectOnButtonClick("doYesNo", nullptr, false);
            if (pageHolder) pageHolder->AddChild(button);
            responseButtons.push_back(button);
        }
        break;
    case kChoiceResponse:
        if (textLabel && zu::CZuUILabel::GetCaption(textLabel) && *zu::CZuUILabel::GetCaption(textLabel)) {
            addResponseButtons(y, x, w);
            addBottomBar(this, y, pageHolder);
        }
        break;
    case kChoiceName: addNameEntry(y); proceed(false); break;
    case kChoiceSmallOffering:
        slider("Cattle", kVarOfferedCows, 0, 60, 0);
        slider("Food", kVarOfferedFood, 0, 90, 0);
        slider("Goods", kVarOfferedGoods, 0, 60, 0);
        proceed(true);
        break;
    default: break;
    }
    // Called once more now that both sliders and button exist. A page whose sliders start at 0
    // under a minimum of 5 has its button disabled here, although proceed(true) enabled it.
    updateProceedForSliders();
    if (k == kChoiceYesNo || k == kChoiceResponse) addBottomBar(this, y, pageHolder);
    resizePageHolder(y);
}

// Maps the kind of step that the scene has reached to the page or screen that answers it. Kinds
// without a case are ignored and leave the page as it is.
void InteractiveController::newChoice(uint32_t kind) {
    switch (kind) {
    case 0: choiceKind0(); break;
    case 1:
        zu::trace("InteractiveController: outcome shown = %s\n", currentChoicePrompt());
        addChoiceButton("Done", "tappedDone");
        break;
    case 2:
        // Without a prompt there is nothing to read, so the next pending scene starts without a
        // press.
        if (!*currentChoicePrompt()) nextPendingSceneLater();
        else addChoiceButton("Proceed", "triggerSceneImmediate");
        break;
    case 3: showResponses(); break;
    case 4: showChoice(); break;
    case 5: choiceKind5(); break;
    case 6: Game::instance().startDefensiveBattle(false); break;
    case 7: pickPerson("Who performs the mythwalk?", "startMythwalk"); break;
    case 9:
        // The map screen opens its exploration dialog at its first refresh.
        MapController::requestExploreDialog();
        // The request is made before the screen change is queued, so it is already there when the
        // map first refreshes.
        if (RootController* root = RootController::current())
            CDeferredCalls::instance().add(new MethodPtrHolder2<RootController, void, int, int>(root, &RootController::showMainScreen, 7, 0), 0.01f);
        break;
    case 10: choiceKind10(); break;
    case 12: choiceKind12(); break;
    default: break;
    }
}

// Answers.

void InteractiveController::doYesNo(zu::CZuUIElement* sender) {
    // A sender without a tag counts as 0, which is the answer No.
    auto* tagged = dynamic_cast<CTagAddition*>(sender);
    if (scene_) scene_->ApplyChoiceAnswer(tagged ? tagged->tag() : 0);
    continueSceneAfter();
}

void InteractiveController::doResponse(zu::CZuUIElement* element) {
    wymr::postHideDescriptions();
    Tutorial::instance().hideBox();
    const auto it = std::find(responseButtons.begin(), responseButtons.end(), element);
    // A button that is no longer listed is ignored; this covers a second press after clearPage has
    // emptied the list.
    if (it == responseButtons.end()) return;
    const int n = static_cast<int>(it - responseButtons.begin()) + 1;
    // The caption is copied before clearPage takes the button off the page.
    const std::string caption = zu::CZuUILabel::GetCaption(element) ? zu::CZuUILabel::GetCaption(element) : "";
    // The order matters: the page is emptied and the chosen text shown before the scene gets the
    // answer, so a page that the scene builds during ChooseResponse isn't wiped and is laid out
    // below the right text.
    clearPage();
    showChosenResponse(caption.c_str());
    if (scene_) scene_->ChooseResponse(n);
    CDeferredCalls::instance().add(new FuncPtrHolder1<void, std::string>(&storyPost, notifTutorialNext), 0.1f);
}

void InteractiveController::showChosenResponse(const char* text) {
    if (!textLabel) return;
    zu::CZuUILabel::SetCaption(textLabel, text);
    if (storyChosenFont()) zu::CZuUILabel::SetFont(textLabel, storyChosenFont());
    zu::CZuUILabel::SetTextColour(textLabel, colourFromWord(0xFF000099));
    const int w = pageHolder ? pageHolder->GetSize().x : textLabel->GetSize().x;
    // The label is sized anew for the chosen font, because the next page starts at its lower edge.
    setFixedSize(textLabel, {w, storyTextHeight(text, storyChosenFont(), w, 10000)});
}

// Reads the answer from whichever control the page holds and continues the scene. The checks run
// in a fixed order: name, list, person, then the sum of the sliders.
void InteractiveController::returnChoiceValue() {
    wymr::postHideDescriptions();
    // With nothing to read it returns without continuing the scene. When two presses were queued,
    // the first call uses up the controls and the second stops here.
    if (sliderCount == 0 && !choiceList && !leaderPicker && !nameEntry) return;
    if (nameEntry) {
        // A name goes to the script as text in the accumulator and not through ApplyChoiceAnswer,
        // which is given numbers. The caption must be read before the entry is deleted.
        ScriptAccumulator.Clear();
        const char* caption = zu::CZuUILabel::GetCaption(nameEntry);
        ScriptAccumulator.SetText(caption ? caption : "");
        delete nameEntry;
        nameEntry = nullptr;
    } else if (choiceList) {
        const int row = choiceList->pickedValue;
        // These two kinds pass the row number itself; the others pass the entry behind it. Row 3
        // becomes choiceList[2], and row 0 or a row past the end becomes -1.
        if (scene_ && (lastChoiceKind_ == 2 || lastChoiceKind_ == 7)) {
            scene_->SetAccumulatorFromSelection({row});
        } else if (scene_) {
            const bool inside = row >= 1 && row <= static_cast<int>(scene_->choiceList.size());
            scene_->ApplyChoiceAnswer(inside ? scene_->choiceList[static_cast<size_t>(row - 1)] : -1);
        }
        removeChoiceList();
    } else if (leaderPicker) {
        if (scene_) scene_->ApplyChoiceAnswer(leaderPicker->personList ? leaderPicker->personList->selectedPerson : -1);
        ChooseLeader::discard(leaderPicker);
    } else {
        int sum = 0;
        for (int i = 0; i < sliderCount; ++i) sum += sliders[i]->value();
        if (scene_) scene_->ApplyChoiceAnswer(sum);
    }
    continueScene();
}

// Takes over a fresh leader picker: its button is cut off from its usual event and sends the given
// one, so the same dialog can serve a scene's choice or a Mythwalk. The caption is copied because
// the rest of the setup runs later, when the caller's string may be gone.
void InteractiveController::pickPerson(const char* caption, const char* eventName) {
    ChooseLeader::replace(leaderPicker, this);
    if (zu::CZuUIButton* button = leaderPicker->chooseButton()) {
        button->DisconnectOnButtonClick("leaderPicked", nullptr, false);
        button->ConnectOnButtonClick(eventName, nullptr, false);
    }
    if (leaderPicker->personList) leaderPicker->personList->pickListener = this;
    pickerCaption = caption ? caption : "";
    CDeferredCalls::instance().add(
        new MethodPtrHolder<InteractiveController>(this, &InteractiveController::setUpPersonPicker), 0);
}

void InteractiveController::setUpPersonPicker() {
    // The picker may have been discarded between the request and this deferred call.
    if (!leaderPicker) return;
    leaderPicker->setSkillSegments(25);
    setCaption(leaderPicker->questionLabel, pickerCaption);
    if (leaderPicker->personList && scene_) leaderPicker->personList->setPersons(scene_->choiceList, 3);
    // Disabled until personPicked reports a choice from this picker's own list.
    if (zu::CZuUIButton* button = leaderPicker->chooseButton()) button->SetEnabled(false);
    leaderPicker->showControls();
}

void InteractiveController::personPicked(CPersonListController* list, int) {
    if (leaderPicker && list && list == leaderPicker->personList.get())
        if (zu::CZuUIButton* button = leaderPicker->chooseButton()) button->SetEnabled(true);
}

// Deferred because the next step discards the picker whose button is being pressed.
void InteractiveController::startMythwalk(zu::CZuUIElement*) {
    CDeferredCalls::instance().add(
        new MethodPtrHolder<InteractiveController>(this, &InteractiveController::storePerformerAndOpenMythwalk), 0);
}

void InteractiveController::storePerformerAndOpenMythwalk() {
    // Read before the picker is discarded below. Without a picker or a list the performer is 0,
    // whereas returnChoiceValue uses -1.
    const int16_t performer = leaderPicker && leaderPicker->personList ? leaderPicker->personList->selectedPerson : 0;
    // The load and the store are a pair: the store takes what the load has left in the
    // accumulator, so nothing that changes it may come between them.
    ScriptLoadPerson(kScriptPlayerClan, performer);
    ScriptStoreAccumulator(75);
    ChooseLeader::discard(leaderPicker);
    openMythwalk(0);
}

// The story screens that show described rows give their own texts.
std::string InteractiveController::descriptionForItem(const void*, int) { return ""; }

// The end of a scene.

void InteractiveController::showResourceDeltas() {
    // This return keeps the old snapshot, so the changes so far are still reported by the next
    // call that gets past it.
    if (ScriptVars[kVarClearedAfterScene].IsTrue()) return;
    const CClan* player = PlayerClan();
    if (!player) return;
    int16_t now[kSnapshotValues];
    storySnapshotOf(*player, now);
    struct Row {
        const char* name;
        int index;
        bool textOnly;
        bool atHome;  // left out while a mission party is away
    };
    static constexpr Row kRows[] = {
        {"Cows", 0, false, false},       {"Goods", 1, false, false},        {"Food", 2, false, false},
        {"Magic", 4, false, false},      {"Population", 5, false, true},    {"Weaponthanes", 6, false, true},
        {"Horses", 3, false, true},      {"Treasures", 9, false, false},    {"Mood", 7, true, false},
        {"Farmer Morale", 8, true, false}, {"Warrior Morale", 10, true, false},
    };
    const bool away = missionPartyAway();
    for (const Row& row : kRows) {
        const int change = now[row.index] - snapshot[row.index];
        // A row skipped because a party is away isn't made up for later, since the new snapshot at
        // the end takes in its change.
        if (change == 0 || (row.atHome && away)) continue;
        std::string text;
        // Moods show only a direction. For amounts a rise needs its plus sign written out, while a
        // fall brings its own minus: "Cows +5" but "Cows -5".
        if (row.textOnly) text = formatString(change > 0 ? "%s +" : "%s -", row.name);
        else text = change > 0 ? formatString("%s +%d", row.name, change) : formatString("%s %d", row.name, change);
        auto* label = newStoryElement<CDeltaLabel>();
        zu::CZuUILabel::SetCaption(label, text.c_str());
        zu::CZuUILabel::SetTextColour(label, colourFromWord(change > 0 ? kRiseColour : kFallColour));
        if (storyDeltaFont()) zu::CZuUILabel::SetFont(label, storyDeltaFont());
        label->SetProperty("alignH", int32_t{2});
        setFixedSize(label, {200, storyTextHeight(text.c_str(), storyDeltaFont(), 200, 10000)});
        AddChild(label);
        deltaLabels.push_back(label);
    }
    if (!deltaLabels.empty()) {
        const auto [anchor, alignment] = deltaAnchor();
        const int count = static_cast<int>(deltaLabels.size());
        // Centres the block of labels on the anchor: four labels around 200 start at 150 and
        // follow at 175, 200 and 225.
        const int top = anchor.y - count * kDeltaSpacing / 2;
        const int designWidth = ScreenMetrics::instance().designSize().first;
        for (int i = 0; i < count; ++i) {
            CDeltaLabel* label = deltaLabels[static_cast<size_t>(i)];
            const int yi = top + kDeltaSpacing * i;
            label->SetProperty("alignH", int32_t{alignment});
            label->SetPos({anchor.x + 2, yi}, false);
            // Each label gets a delay 0.025 longer than the one above, so they set off one after
            // another. Start and end points share the same height, so the movement is purely
            // sideways, towards a spot 10 short of the design width.
            label->start(0.2f, deltaDelay() + 0.025f * static_cast<float>(i), 6 + 0.1f * static_cast<float>(count - 1),
                         {storyShort(anchor.x + 2), storyShort(yi)},
                         {storyShort(designWidth - label->GetSize().x - 10), storyShort(yi)});
            label->makeOutline();
        }
    }
    // The new snapshot makes the next call report only what has changed since this one.
    snapshotResources();
}

void InteractiveController::sceneFinished() {
    // The scene handed the turn to a Mythwalk: its end, not this one, goes on with the game.
    if (leaderPickRequested) {
        leaderPickRequested = 0;
        return;
    }
    // Read before FinishScene, which may change the scene's state.
    const int16_t code = scene_ ? static_cast<int16_t>(scene_->choiceParameter) : 0;
    if (scene_) scene_->FinishScene();
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
    // The queued call targets the game and carries the code by value, so it doesn't depend on this
    // screen or its scene still existing when it runs.
    CDeferredCalls::instance().add(new MethodPtrHolder1<Game, void, int16_t>(&Game::instance(), &Game::endGame, code), 0);
}

}  // namespace wymr
