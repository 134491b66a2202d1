/*
 * Shows the player clan's numbers and moods and opens the clan dialogs. The constructor clones the
 * layout, looks up its elements and runs the base's loading; after that each refresh goes through
 * updateStats, which takes fresh texts from clanLabelTexts and clanSentences and puts them into
 * the labels. The first function pairs texts with element names, the second relies on a fixed
 * order shared with updateStats. The screen keeps no copy of the clan's numbers, only pointers to
 * its elements.
 */
#include "game/screens/clan/clan_controller.h"

#include <cstdio>

#include "engine/ui/widget/ui_button.h"
#include "game/clan/record/clan.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/format_string.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kClanOwner[] = "ClanController";

// Sick and wounded cells stay empty at 0.
std::string countOrEmpty(int n) { return n == 0 ? std::string() : numberText(n); }

}  // namespace

std::vector<std::pair<const char*, std::string>> clanLabelTexts(CPlayerClan& c) {
    // Taken once for both uses: their own cells in the last row, and the healthy total. With a
    // population of 200, 60 children, 12 sick and 8 wounded, the healthy label shows 200 + 60 - 12
    // - 8 = 240.
    const int sick = c.SickCount(true), wounded = c.WoundedCount(true);
    // Nobles come from two sources: NobleCount (0 for the healthy cell, 2 for sick, 3 for wounded)
    // and the nobles group's own numbers. Both must be added, or part of them is missing from the
    // row.
    return {
        {"CCFarmersLabel", numberText(c.farmers.healthy)},
        {"CCFarmersSick", countOrEmpty(c.farmers.sick)},
        {"CCFarmersWounded", countOrEmpty(c.farmers.wounded)},
        {"CCChildrenLabel", numberText(c.ChildCount())},
        {"CCWeaponthanesLabel", numberText(c.weaponthanes.healthy)},
        {"CCWeaponthanesSick", countOrEmpty(c.weaponthanes.sick)},
        {"CCWeaponthanesWounded", countOrEmpty(c.weaponthanes.wounded)},
        {"CCNoblesLabel", numberText(c.NobleCount(0) + c.nobles.healthy)},
        {"CCNoblesSick", countOrEmpty(c.NobleCount(2) + c.nobles.sick)},
        {"CCNoblesWounded", countOrEmpty(c.NobleCount(3) + c.nobles.wounded)},
        {"CCCraftersLabel", numberText(c.crafters.healthy)},
        {"CCCraftersSick", countOrEmpty(c.crafters.sick)},
        {"CCCraftersWounded", countOrEmpty(c.crafters.wounded)},
        {"CCHuntersLabel", numberText(c.hunters.healthy)},
        {"CCHuntersSick", countOrEmpty(c.hunters.sick)},
        {"CCHuntersWounded", countOrEmpty(c.hunters.wounded)},
        {"CCThrallsLabel", numberText(c.thralls.healthy)},
        {"CCThrallsSick", countOrEmpty(c.thralls.sick)},
        {"CCThrallsWounded", countOrEmpty(c.thralls.wounded)},
        {"CCHealthyLabel", numberText(c.TotalPopulation() + c.ChildCount() - sick - wounded)},
        {"CCHealthySick", countOrEmpty(sick)},
        {"CCHealthyWounded", countOrEmpty(wounded)},
    };
}

// updateStats matches these to labels by position, so a change of order or number must be made in
// both places.
std::vector<std::string> clanSentences(CPlayerClan& c) {
    return {c.ClanTypeText(), formatString("The clan mood is %s.", c.MoodWord()),
            formatString("The farmers %s.", c.FarmersMoraleWord()),
            formatString("The weaponthanes %s.", c.WeaponthanesMoraleWord())};
}

ClanController::ClanController(bool openMenuOnLoad) : ManagementController(openMenuOnLoad) {
    // The content must be in place before the lookups below, since contentChild searches for the
    // elements by name.
    contentElement = cloneTemplate("ClanController");
    AddChild(contentElement);
    buildSharedParts(true);
    registerSlots<ClanController>(kClanOwner, this,
                                  {{"showFarmersDialog", &ClanController::showFarmersDialog},
                                   {"showFeastDialog", &ClanController::showFeastDialog},
                                   {"showGiftsDialog", &ClanController::showGiftsDialog},
                                   {"showHuntersDialog", &ClanController::showHuntersDialog},
                                   {"showReorganizeDialog", &ClanController::showReorganizeDialog},
                                   {"showThrallsDialog", &ClanController::showThrallsDialog},
                                   {"showWeaponthanesDialog", &ClanController::showWeaponthanesDialog}});
    // The elements are kept because updateStats needs them on each refresh; it tests the thralls
    // button, its label and the feast button before using them.
    thrallsButton = contentChild("CCThrallsBut");
    thrallsButtonLabel = contentChild("CCThrallsButLabel");
    typeText = contentChild("CCtypeText");
    moodText = contentChild("CCmoodText");
    farmerAttitudeText = contentChild("CCfarmerAttitudeText");
    weaponthaneAttitudeText = contentChild("CCweaponthaneAttitudeText");
    feastButton = contentChild("CCFeast");
    screenBody = contentChild("CCScreen");
    screenKind = kScreenClan;
    // Called with the base's name because this class's own viewDidLoad is empty: loading belongs
    // to the constructor, and a later call from outside does nothing.
    ManagementController::viewDidLoad();
}

ClanController::~ClanController() = default;

void ClanController::updateStats() {
    zu::trace("ClanController::updateStats\n");
    // The qualified name is essential: this class overrides refreshFromClan to call updateStats,
    // so a plain call would recurse without end.
    ManagementController::refreshFromClan();
    refreshAdviceButton();
    CPlayerClan* clan = ThePlayerClan();
    // Without a player clan the labels keep the texts they had.
    if (!clan) return;
    for (const auto& [name, text] : clanLabelTexts(*clan)) setCaption(contentChild(name), text);
    // The button and the plain label stand for the same thing, and one of them is hidden: with
    // thralls the label goes, without them the button. The test uses the group's total, not its
    // healthy count.
    const bool hasThralls = clan->thralls.Total() != 0;
    if (hasThralls) {
        if (thrallsButtonLabel) thrallsButtonLabel->SetVisible(false);
    } else if (thrallsButton) {
        thrallsButton->SetVisible(false);
    }
    const std::vector<std::string> sentences = clanSentences(*clan);
    // Same order as clanSentences. The loop below runs over the sentences, so a fifth sentence
    // without a fifth label here would read past the array.
    zu::CZuUIElement* sentenceLabels[] = {typeText, moodText, farmerAttitudeText, weaponthaneAttitudeText};
    for (size_t i = 0; i < sentences.size(); ++i) setCaption(sentenceLabels[i], sentences[i]);
    // Strictly above the limit: 24 food leaves the button disabled, 25 enables it.
    if (auto* feast = dynamic_cast<zu::CZuUIButton*>(feastButton)) feast->SetEnabled(clan->food > kFeastFoodAbove);
    zu::trace("ClanController::updateStats END\n");
}

// The sender is ignored in all of these slots: each button has a slot of its own, so the slot
// alone decides which dialog opens.
void ClanController::showFarmersDialog(zu::CZuUIElement*) { openDialog(kScreenFarmer); }
void ClanController::showFeastDialog(zu::CZuUIElement*) { openDialog(kScreenFeast, "FeastUp"); }
void ClanController::showGiftsDialog(zu::CZuUIElement*) { openDialog(kScreenGifts, "DistributeGiftsUp"); }
void ClanController::showHuntersDialog(zu::CZuUIElement*) { openDialog(kScreenHunter); }
void ClanController::showReorganizeDialog(zu::CZuUIElement*) { openDialog(kScreenReorganize, "PickLeaderUp"); }
void ClanController::showThrallsDialog(zu::CZuUIElement*) { openDialog(kScreenThrall); }
void ClanController::showWeaponthanesDialog(zu::CZuUIElement*) { openDialog(kScreenWeaponthane); }

}  // namespace wymr
