/*
 * Offers two lists, myths and topics, and turns a picked row into a chapter number for the reader.
 * The constructor creates both lists and registers the buttons before the base's viewDidLoad; each
 * refresh then rebuilds the row texts and attaches the lists to their views. A pick comes in
 * through descriptionShown, which records the chapter, and openChapter detaches this screen and
 * queues the reader. The help and topic buttons set a chapter and take the same way out.
 */
#include "game/screens/lore/lore_controller.h"

#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/screens/reader/myth_controller.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/lore_list.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

namespace {

constexpr char kLoreOwner[] = "LoreController";
constexpr int kMyths = 16;

// A name from the world content's lore, or the plain word when the content has none.
std::string loreWorldName(const char* key, const char* fallback) {
    const std::string& name = WorldLore(key);
    return name.empty() ? fallback : name;
}

void loreTexture(ManagementController* screen, zu::CZuUIElement* element, const char* path) {
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(element)) image->SetTexture(screen->loadTexture(path, false, false));
}

}  // namespace

// Chapter 28 is skipped: topic 4 opens 27 and topic 5 opens 29. The thirteen topics thus cover 24
// to 27 and 29 to 37.
int loreTopicChapter(int n) { return n <= 4 ? n + 23 : n + 24; }

// Rows are joined with carriage returns, and row i stands for mystery i, so the order is also the
// chapter order. State 2 adds the full mark, 4 the secret mark, and any other state none. Without
// a player clan only the sixteenth row is marked.
std::string loreMythRows() {
    std::string rows;
    const CPlayerClan* player = ThePlayerClan();
    for (int i = 1; i <= kMyths; ++i) {
        if (i > 1) rows += "\r";
        rows += WorldMysteryName(i);
        // The myth of the sixteenth chapter is always known in full.
        const int state = i == kMyths ? 2 : (player ? player->mysteryLevel[i] : 0);
        if (state == 2) rows += kLoreFullMark;
        else if (state == 4) rows += kLoreSecretMark;
    }
    return rows;
}

std::string loreTopicRows() {
    // The order is tied to loreTopicChapter, which works from the position alone: Calendar is
    // fifth and so opens chapter 29. A line inserted here would shift every topic after it.
    const std::string lines[] = {"History", loreWorldName("past_war", "The Great War"), loreWorldName("past_ruler", "The Emperor"),
                                 "Early Settlements", "Calendar", "Chaos", "Deities", "Foreigners", "Glossary",
                                 loreWorldName("home_region", "The Homeland"), "Law", "Map", "Runes"};
    std::string rows;
    // The separator goes before each line but the first, so no empty row appears at the end.
    for (const std::string& line : lines) rows += (rows.empty() ? "" : "\r") + line;
    return rows;
}

LoreController::LoreController(bool openMenuOnLoad) : ManagementController(openMenuOnLoad) {
    contentElement = cloneTemplate("LoreController");
    AddChild(contentElement);
    if (large) {
        buildMenuHolder(contentElement);
        buildStatsGrid(contentChild("LCStatsView"));
    } else {
        buildStatsGrid(contentChild("CCBottomView480"));
        loreTexture(this, contentChild("horizBottomCover"), "WyMr/textures/M/Border_horiz.png");
        loreTexture(this, contentChild("CCBackGround"), "WyMr/textures/M/LoreBackground.png");
    }
    keyLabel = contentChild("LCKeyLabel");
    topicView = contentChild("LCHistoryView");
    mythView = contentChild("LCMythView");
    // The lists must exist before the first refresh, which uses both without a null test.
    topicRows = std::make_unique<PickListItems>();
    mythRows = std::make_unique<PickListItems>();
    registerSlots<LoreController>(kLoreOwner, this,
                                  {{"showHelp", &LoreController::showHelp},
                                   {"showSaga", &LoreController::showSaga},
                                   {"viewTopic", &LoreController::viewTopic}});
    // The kind is set before viewDidLoad so that the base loads this screen under its own kind.
    screenKind = kScreenLore;
    ManagementController::viewDidLoad();
}

LoreController::~LoreController() {
    // Delegates go first, so that no button can call into the screen while its lists are being
    // released.
    removeDelegates();
    // The rows go with their views; the lists only let go of them.
    if (mythRows) mythRows->detachFromView();
    if (topicRows) topicRows->detachFromView();
}

void LoreController::refreshFromClan() {
    ManagementController::refreshFromClan();
    setStatsHidden(false);
    // Items are set anew on each refresh, so marks follow the clan's present knowledge.
    mythRows->setLoreItems(loreMythRows().c_str(), this);
    mythRows->attachToView(mythView);
    topicRows->setLoreItems(loreTopicRows().c_str(), this);
    topicRows->attachToView(topicView);
}

DescriptionRect LoreController::descriptionSize(const void* list) {
    // The list is recognised by its address; each of the two gets the full size of its own view,
    // and any other list is left to the base.
    zu::CZuUIElement* view = list == mythRows.get() ? mythView : list == topicRows.get() ? topicView : nullptr;
    if (!view) return ManagementController::descriptionSize(list);
    const zu::CZuVec2 size = view->GetSizeMax();
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

void LoreController::descriptionShown(const void* list, int row) {
    // The first pick wins: once chosen is set, further reports are ignored, so only one reader is
    // queued by a pick. A negative row names no row.
    if (chosen || row < 0) return;
    if (list == mythRows.get()) {
        // Rows count from 0 but picked values and chapters from 1: the third myth arrives as row 2
        // and opens chapter 3. The other list's selection is cleared so that only one row stays
        // marked.
        mythRows->pickedValue = int16_t(row + 1);
        chosen = true;
        topicRows->clearSelection();
        chapter = row + 1;
        openChapter();
    } else if (list == topicRows.get()) {
        topicRows->pickedValue = int16_t(row + 1);
        mythRows->clearSelection();
        // Topics need the mapping because their chapters lie after the myths.
        chapter = loreTopicChapter(row + 1);
        openChapter();
        chosen = true;
    }
}

void LoreController::openChapter() {
    // Detaching before anything is queued stops further taps from this screen during the wait for
    // the reader.
    removeDelegates();
    if (RootController* root = RootController::current())
        CDeferredCalls::instance().add(
            new MethodPtrHolder1<RootController, void, int>(root, &RootController::showMythReader, chapter), 0);
    // The tutorial is told with a delay of 0.2, after the undelayed reader call, so that it acts
    // on the reader and not on this screen.
    CDeferredCalls::instance().add(
        new MethodPtrHolder1<Tutorial, void, int32_t>(&Tutorial::instance(), &Tutorial::onScreenShown, kScreenMythReader),
        0.2f);
}

void LoreController::showHelp(zu::CZuUIElement*) {
    chapter = kHelpChapter;
    openChapter();
}

// Before any row was chosen there is no chapter to show: the topic button opens the contents.
void LoreController::viewTopic(zu::CZuUIElement*) {
    // A chapter set earlier by a row or the help button is kept; only 0 is replaced.
    if (chapter == 0) chapter = MythController::kContentsChapter;
    openChapter();
}

}  // namespace wymr
