// The scene screen's list panels: the tabbed lists of known clans, the raid set-up a scene
// asks for (forces by ring slider, a supporting clan, then the raid battle) and the
// descriptions of every list on the page.
#include <algorithm>

#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/clan_tabs.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/kit/management_tables.h"
#include "game/screens/scene/scene_controller.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

namespace {

constexpr int kSupportListWidth = 192;
// The tutorial's step for the raid's magic, which also gives a clan without magic a point.
constexpr int32_t kRaidTutorialEvent = 77;
constexpr const char* kRaidPicture = "%sscene042s.jpg";

void postTutorialNext(std::string name) { CNotificationCenter::instance().postNotification(name); }

// A missing filter or a segment of zero or below counts as tab 0, so the tab lookups below never
// receive a negative tab.
int tabOf(const ListFilter* filter) { return filter && filter->selectedSegment > 0 ? filter->selectedSegment : 0; }

// With no player clan loaded the answer is false, and the tab labels are then built as for a clan
// outside a tribe.
bool playerInTribe() {
    const CClan* clan = PlayerClan();
    return clan && clan->tribe != 0;
}

// Script variable 98 holds the supporter as a clan reference, or 0 for none.
void setSupporter(int16_t clan) {
    // Only positive ids become a clan reference; zero and negative ids store the plain integer 0.
    if (clan > 0) ScriptVars[SceneController::kSupportVar] = ClanReference(clan);
    else ScriptVarSetInt(SceneController::kSupportVar, 0);
}

}  // namespace

// The cast to 16 bits comes before the test, so the sum can wrap: 0 and 1 pass, 0 and 0 fail, and
// 32767 and 1 become -32768 and fail. Auxiliaries have no part in the rule.
bool raidForcesEnough(int weaponthanes, int footmen) { return int16_t(weaponthanes + footmen) > 0; }

std::vector<std::string> sceneClanTabLabels(bool inTribe) {
    std::vector<std::string> labels = clanTabLabels(inTribe);
    // Only the wording changes here. The label order has to stay that of the shared list, because
    // the selected segment is passed on as the tab number to clanTabText and clanTabClan. The
    // index is unchecked, so the shared list must hold at least four labels.
    labels[3] = "Favors due";
    return labels;
}

namespace {

// A list's rows made again from text; a text without rows leaves none.
void refillList(PickListItems*& list, const std::string& text, zu::CZuUIElement* view, DescriptionGiver* giver) {
    // The flag is carried from the old list to its replacement, so a caller sets it once and it
    // survives every tab change. A list built for the first time gets true.
    const bool keep = list ? list->keepSelection : true;
    // The view must let go of the old rows before they are deleted. The pointer is taken by
    // reference, so the caller's member ends up on the new list.
    if (list) list->detachFromView();
    delete list;
    list = new PickListItems();
    list->keepSelection = keep;
    list->setItems(text.c_str(), giver);
    if (view) list->attachToView(view);
}

}  // namespace

// ---- Clan lists

void SceneController::fillClanLists() {
    if (clanFilter) {
        clanFilter->setListener(new MethodPtrHolder<SceneController>(this, &SceneController::clanTabChanged));
        const zu::CZuVec2 size = clanFilter->GetSizeMax();
        ListFilterSegments* strip;
        {
            zu::CZuUIElementBucketScope bucket;
            strip = new ListFilterSegments(sceneClanTabLabels(playerInTribe()), size.x, size.y);
        }
        clanFilter->setSegments(strip);
    }
    // Called directly so the rows are there before any tab is tapped; with no filter it fills the
    // list for tab 0.
    clanTabChanged();
    setCaption(seasonName, seasonRow(seasonIndex(ScriptGameDate)).caption);
}

void SceneController::clanTabChanged() {
    // A tab without rows shows none, rather than the last tab's rows under its heading.
    refillList(clanList, clanTabText(tabOf(clanFilter)), clansView, this);
    // Rows count from 1 here, and 0 means that none is chosen.
    clanRow = 0;
    postHideDescriptions();
}

// ---- Raid set-up

void SceneController::clearRaidSetup() {
    // The list is owned by this controller and deleted here, while the filter and the list view
    // were added to the page holder as children and are only forgotten.
    if (supportList) supportList->detachFromView();
    delete supportList;
    supportList = nullptr;
    supportListView = nullptr;
    supportFilter = nullptr;
    supportRow = 0;
}

void SceneController::showRaidSetup() {
    if (adviceButton) adviceButton->SetVisible(false);
    if (relationsButton) relationsButton->SetVisible(false);
    // Runs ahead of clearPage so that the old list detaches while its view is still on the page.
    clearRaidSetup();
    clearPage();
    // On a large layout this gives "WyMr/textures/Scenes~ipad/scene042s.jpg".
    const std::string path =
        formatString(kRaidPicture, largeLayout ? "WyMr/textures/Scenes~ipad/" : "WyMr/textures/Scenes/");
    zu::CZuTexture* picture = loadTexture(path.c_str(), false, false);
    if (background) {
        if (largeLayout) {
            applyPicture(background, picture, true);
            applyMapChildRule();
        } else {
            const zu::CZuVec2 size = background->GetSize();
            background->SetSize({size.x, 320}, false);
            applyPicture(background, picture, false);
        }
    }
    const int x = textLabel ? textLabel->GetPos().x : 0;
    const int width = textLabel ? textLabel->GetSize().x : 0;
    int y = (textLabel ? textLabel->GetPos().y + textLabel->GetSize().y : 0) + int(layoutMargin());
    if (const CClan* target = ClanByIndex(ScriptVars[kTargetVar].ClanIndex())) {
        const std::string title = formatString("Raid the %s with:", target->pluralName.c_str());
        addTextLabel(title.c_str(), y, x, width);
    }
    y += int(layoutMargin());
    // Both the count and the slots start empty, because raidForcesChanged relies on this set-up's
    // sliders filling the slots from 0.
    sliderCount = 0;
    std::fill(std::begin(sliders), std::end(sliders), nullptr);
    CPlayerClan* clan = ThePlayerClan();
    // Only healthy weaponthanes can be sent, so the wounded do not raise the slider's maximum.
    const int thanes = clan ? clan->weaponthanes.healthy : 0;
    struct SliderRow {
        const char* caption;
        int variable, maximum, value;
    };
    // The order matters: raidForcesChanged reads slider 0 as weaponthanes and slider 1 as footmen.
    // Each row gives the script variable, the maximum and the starting value; without a player
    // clan the last two are all 0.
    const SliderRow rows[] = {
        {"Weaponthanes", kWeaponthanesVar, thanes, clan ? clan->SuggestedWeaponthanes(kMissionRaid) : 0},
        {"Footmen", kFootmenVar, clan ? clan->AvailableFootmen(kBattleRaid) : 0, clan ? clan->SuggestedFootmen(kMissionRaid) : 0},
        {"Auxiliaries", kAuxiliariesVar, clan ? clan->MaxAuxiliaries() : 0,
         clan ? clan->RaidStrengthShare(kMissionRaid) : 0},
    };
    for (const SliderRow& row : rows)
        if (RingSliderController* slider = addBoundRingSlider(row.caption, y, row.variable, 0, row.maximum, row.value))
            slider->setChangeCallback(new MethodPtrHolder<SceneController>(this, &SceneController::raidForcesChanged));
    const int holderWidth = pageHolder ? pageHolder->GetSize().x : 0;
    // Centres the list in the holder: a holder 480 wide puts it at (480 - 192) / 2 = 144.
    const int listX = (holderWidth - kSupportListWidth) / 2;
    {
        zu::CZuUIElementBucketScope bucket;
        supportFilter = new ListFilter();
    }
    supportFilter->SetPos({listX, y}, false);
    if (pageHolder) pageHolder->AddChild(supportFilter);
    supportFilter->SetSizeMax({width, 25});
    supportFilter->SetSizeMin({width, 25});
    supportFilter->setListener(new MethodPtrHolder<SceneController>(this, &SceneController::supportTabChanged));
    {
        ListFilterSegments* strip;
        {
            zu::CZuUIElementBucketScope bucket;
            strip = new ListFilterSegments(supportTabLabels(playerInTribe()), width, 25);
        }
        supportFilter->setSegments(strip);
    }
    // The strip is 25 high, which leaves a gap of 4 above the list.
    y += 29;
    // A proceed text size of 16 would give a list 32 high, or 64 on a large layout.
    const int h = 2 * int(proceedButtonTextSize()) * (largeLayout ? 2 : 1);
    supportListView = makePickListView({listX, y}, {kSupportListWidth, h});
    if (pageHolder) pageHolder->AddChild(supportListView);
    supportList = new PickListItems();
    // This empty list exists to hand the flag on: supportTabChanged replaces it at once, and
    // refillList copies the false to each later list.
    supportList->keepSelection = false;
    // Besides filling the rows this resets the supporter variable, so a clan chosen in an earlier
    // set-up does not carry over.
    supportTabChanged();
    y += int(layoutGap()) + h - 20;
    proceedEventName = "tappedProceedToBattle";
    if (addEnabledProceedButton(y)) y = buttonBottom;
    // The button was added enabled, so the rule is applied once to the starting values;
    // suggestions of 0 weaponthanes and 0 footmen leave it disabled until a slider moves.
    raidForcesChanged();
    resizePageHolder(y);
    playAdventureMusic("WeGoRaiding");
    CDeferredCalls::instance().add(
        new MethodPtrHolder1<Tutorial, void, int32_t>(&Tutorial::instance(), &Tutorial::onSceneShown,
                                                      kRaidTutorialEvent),
        0.25f);
}

void SceneController::supportTabChanged() {
    if (!supportList) return;
    refillList(supportList, supportTabText(tabOf(supportFilter)), supportListView, this);
    supportRow = 0;
    // The chosen row belonged to the old tab's list, so the supporter is dropped with it.
    setSupporter(0);
    postHideDescriptions();
}

void SceneController::raidForcesChanged() {
    // The rule needs the button and the first two sliders; until they exist the call does nothing.
    if (!primaryProceedButton || sliderCount < 2 || !sliders[0] || !sliders[1]) return;
    primaryProceedButton->SetEnabled(raidForcesEnough(sliders[0]->value(), sliders[1]->value()));
}

void SceneController::tappedProceedToBattle(zu::CZuUIElement*) {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
    Tutorial::instance().hideBox();
    // The delayed call holds a free function and a string, not this controller, so it does not
    // depend on the scene page still existing when it fires.
    CDeferredCalls::instance().add(new FuncPtrHolder1<void, std::string>(&postTutorialNext, notifTutorialNext), 0.2f);
    // No forces are passed along: the supporter is already in its script variable, and the sliders
    // were bound to theirs.
    Game::instance().startOffensiveBattle(false);
}

// ---- Descriptions

std::string SceneController::descriptionForItem(const void* list, int n) {
    CPlayerClan* player = ThePlayerClan();
    if (!player) return "";
    if (list == clanList) {
        const int tab = tabOf(clanFilter);
        const int16_t id = clanTabClan(tab, n);
        if (id == 0) return "";
        // On this tab the id names a tribe, not a clan, so it must not reach DescribeClan.
        if (tab == kAllTribesTab) {
            const CTribe* tribe = TribeById(id);
            return tribe ? tribe->TribeDescription() : "";
        }
        const char* text = player->DescribeClan(id, 2);
        // Null is turned into an empty string because a std::string cannot be built from a null
        // pointer.
        return text ? text : "";
    }
    if (supportList && list == supportList) {
        const int16_t id = supportTabClan(tabOf(supportFilter), n);
        const char* text = id ? player->DescribeClan(id, 2) : nullptr;
        return text ? text : "";
    }
    CScene* s = scene();
    if (!s) return "";
    const int selected = choiceList ? choiceList->selectedRow : -1;
    // Maps a row counted from 1 to the scene's choices: with three choices, row 3 reads index 2,
    // while rows 0 and 4 give 0.
    auto candidate = [&](int row) -> int16_t {
        return row >= 1 && row <= int(s->choiceList.size()) ? s->choiceList[size_t(row - 1)] : 0;
    };
    switch (s->ChoiceKind()) {
    case 1:
    case 2: {
        const int16_t id = candidate(n);
        const char* text = id > 0 ? player->DescribeClan(id, 2) : nullptr;
        return text ? text : "";
    }
    case 3: {
        // Goes by the list's selected row instead of n. That row counts from 0, hence the + 1:
        // selected row 0 reads the first choice.
        const CTribe* tribe = TribeById(candidate(selected + 1));
        return tribe ? tribe->TribeDescription() : "";
    }
    case 4: {
        return WorldDeityDescription(player->DeityAtListRow(selected + 1));
    }
    case 6:
    case 7: {
        const char* name = player->NthTreasureName(n);
        return name ? name : "";
    }
    default: return "";
    }
}

DescriptionRect SceneController::descriptionSize(const void* list) {
    // A view that does not exist gives an empty rectangle.
    auto rect = [](const zu::CZuUIElement* view) -> DescriptionRect {
        const zu::CZuVec2 size = view ? view->GetSize() : zu::CZuVec2{0, 0};
        return {0, 0, int16_t(size.x), int16_t(size.y)};
    };
    if (list == clanList) return rect(clansView);
    if (supportList && list == supportList) return rect(supportListView);
    return InteractiveController::descriptionSize(list);
}

void SceneController::descriptionShown(const void* list, int index) {
    if (list == clanList) {
        // The index counts from 0 and the rows from 1, so an index of -1 becomes row 0, none
        // chosen.
        clanRow = index + 1;
        if (clanRow != 0 && clanTabClan(tabOf(clanFilter), clanRow) == 23 && Tutorial::instance().step() == 31)
            CNotificationCenter::instance().postNotification(notifTutorialNext);
        return;
    }
    if (supportList && list == supportList) {
        // Showing a row's description is also what picks the supporter; there is no separate
        // confirmation.
        supportRow = index + 1;
        // A row that names no clan (none chosen, a heading) leaves no supporter: a reference
        // with index 0 would read as the player's own clan.
        setSupporter(supportRow > 0 ? supportTabClan(tabOf(supportFilter), supportRow) : 0);
        return;
    }
    InteractiveController::descriptionShown(list, index);
}

}  // namespace wymr
