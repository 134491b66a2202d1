/*
 * Turns the state of the check boxes, the treasure list and three picture segments into the script
 * variables of a caravan mission, then starts that mission. A tapped box or a chosen row or clan
 * first changes ticks and enabled states; goodsBoxRule follows where a treasure or the route is
 * involved, and sendRule comes last to decide whether the action button works. Both rules read the
 * boxes as they stand, so they have to run after the changes. sendCaravan reads the same state
 * once more, writes the variables and closes the dialog.
 */
#include "game/screens/trade/caravan_controller.h"

#include "engine/core/crt/crt.h"
#include "game/clan/record/clan.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/management_dialog.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kCaravanOwner[] = "CaravanController";
constexpr int kCaravanLeaderJob = 22;
constexpr const char* kSegmentNames[3] = {"CravanSegLeft", "CravanSegMiddle", "CravanSegRight"};
constexpr uint8_t kDimmedLabel = 128;

void setLabelAlpha(zu::CZuUIElement* label, uint8_t alpha) {
    if (label) label->SetColour({255, 255, 255, alpha});
}

void uncheck(CCheckBox* box) {
    if (box) box->SetChecked(false);
}

}  // namespace

// Sell boxes stand at even indices and the matching buy box right after each. checkboxTapped (i ^
// 1), sendRule (i % 2) and kTradeBits rely on this order, so a new pair has to keep it.
const char* const CaravanController::kTradeBoxNames[kTradeBoxes] = {"sellCattle", "buyCattle", "sellFood",   "buyFood",
                                                                    "sellGoods",  "buyGoods",  "sellHorses", "buyHorses"};
// Parallel to kTradeBoxNames: sellCattle at index 0 is 4 and buyCattle at index 1 is 2. Bit 1 is
// left out here because it is kRouteBit.
const int CaravanController::kTradeBits[kTradeBoxes] = {4, 2, 16, 8, 64, 32, 256, 128};

CaravanController::CaravanController()
    : ClanMissionDialog("CaravanController", "CaravanScreen", "missions", kScreenCaravan, kMissionCaravan,
                        kCaravanLeaderJob) {
    registerSlots<CaravanController>(kCaravanOwner, this,
                                     {{"sendCaravan", &CaravanController::sendCaravan},
                                      {"SegmentTapped", &CaravanController::segmentTapped}});
    registerBoxSlots<CaravanController>(kCaravanOwner, this,
                                        {{"checkboxTapped", &CaravanController::checkboxTapped},
                                         {"radioButtonTapped", &CaravanController::radioButtonTapped}});
    // The cast gives null when the child is missing or is no CCheckBox, which is why the uses of
    // these pointers check them first.
    auto box = [this](const char* name) { return dynamic_cast<CCheckBox*>(contentChild(name)); };
    establishRoute = box("esteblishRoute");
    sellBuy = box("sellBuy");
    for (int i = 0; i < kTradeBoxes; ++i) tradeBoxes[i] = box(kTradeBoxNames[i]);
    sellTreasure = box("sellTreasure");
    buyTreasure = box("buyTreasure");
    treasureLabel = contentChild("TreasureLabel");
    for (int i = 0; i < 3; ++i) segments[i] = contentChild(kSegmentNames[i]);
    showSegment(kMiddleSegment);
}

void CaravanController::refreshMissions() {
    if (CPlayerClan* player = ThePlayerClan()) setCaption(missionsLabel, player->CaravansText());
}

void CaravanController::refreshFromClan() {
    refreshLists();
    if (!PlayerClan()) return;
    // The rows counted here are those left by refreshLists above, so the lists have to be
    // refreshed before this test.
    if (treasures->rows.empty()) {
        if (sellTreasure) sellTreasure->setEnabled(false);
        setLabelAlpha(treasureLabel, kDimmedLabel);
    }
    showSegment(kMiddleSegment);
    radioMode({establishRoute, sellBuy});
    if (sellBuy) sellBuy->SetChecked(true);
    refreshEscort();
    if (mapView) mapView->showClans = mapView->showRoutes = true;
    sendRule();
    registerDescriptionObserver();
}

// Picks by alpha alone: the chosen segment gets 255 and the other two 0. The index is 0 to 2 and
// is kept for sendCaravan.
void CaravanController::showSegment(int chosen) {
    segment = chosen;
    for (int i = 0; i < 3; ++i)
        if (segments[i]) segments[i]->SetColour({255, 255, 255, uint8_t(i == chosen ? 255 : 0)});
}

void CaravanController::segmentTapped(zu::CZuUIElement* sender) {
    // The test for a null sender matters because a segment not found in the layout is null too and
    // would otherwise compare equal to it.
    for (int i = 0; i < 3; ++i)
        if (sender && sender == segments[i]) showSegment(i);
}

bool CaravanController::treasureRowChosen() const { return treasures->pickedValue != -1; }

// Fits the deal to the new target. A clan without a trade route opens the route box and leaves the
// current choice alone. With a route already there, the box is closed and the dialog falls back to
// sell and buy. With target 0, meaning no clan, the same fallback runs but the route box keeps its
// enabled state.
void CaravanController::clanChosen() {
    const int16_t target = int16_t(ScriptVars[kVarTarget].ClanIndex());
    CClan* player = PlayerClan();
    if (target != 0 && player && !player->Relation(target).tradeRoute) {
        if (establishRoute) establishRoute->setEnabled(true);
        sendRule();
        return;
    }
    if (target != 0 && establishRoute) establishRoute->setEnabled(false);
    uncheck(establishRoute);
    if (sellBuy) sellBuy->SetChecked(true);
    // The boxes a chosen route had closed open again with buy-and-sell.
    chooseSellBuy();
    goodsBoxRule();
    sendRule();
}

// Row -1 means the choice was taken away, so the sell tick follows the list both ways: row 0 ticks
// the box, -1 clears it. Other lists go to the base dialog.
void CaravanController::descriptionShown(const void* list, int row) {
    if (list != treasures.get()) {
        ClanMissionDialog::descriptionShown(list, row);
        return;
    }
    treasures->pickedValue = int16_t(row);
    if (sellTreasure) sellTreasure->SetChecked(treasureRowChosen());
    goodsBoxRule();
    sendRule();
}

// Changes only whether the eight boxes can be used. Their ticks stay, so boxes that open again
// show what was chosen before.
void CaravanController::goodsBoxRule() {
    const bool open = !isChecked(sellTreasure) && !isChecked(buyTreasure) && !isChecked(establishRoute);
    for (CCheckBox* b : tradeBoxes)
        if (b) b->setEnabled(open);
}

void CaravanController::chooseSellBuy() {
    const bool canSell = !treasures->rows.empty();
    if (sellTreasure) sellTreasure->setEnabled(canSell);
    setLabelAlpha(treasureLabel, canSell ? 255 : kDimmedLabel);
    if (buyTreasure) buyTreasure->setEnabled(true);
}

// Changes without fromClick are skipped, so only a box marked as clicked by the player runs the
// rules below.
void CaravanController::checkboxTapped(zu::CZuUIElement* sender, bool) {
    auto* box = dynamic_cast<CCheckBox*>(sender);
    if (!box || !box->fromClick) return;
    // One kind of goods is either sold or bought. Flipping the lowest index bit finds the partner:
    // ticking sellGoods (4) clears buyGoods (5), and ticking 5 clears 4. Clearing a box leaves its
    // partner as it is.
    for (int i = 0; i < kTradeBoxes; ++i)
        if (box == tradeBoxes[i] && box->GetChecked()) uncheck(tradeBoxes[i ^ 1]);
    if (box == sellTreasure || box == buyTreasure) goodsBoxRule();
    // The sell tick and the list row are kept in step. Unticking drops the highlight and the
    // picked value, which treasureRowChosen reads; ticking with no row picked selects the first
    // one, since sendRule counts a treasure sale only with a row.
    if (box == sellTreasure) {
        if (!box->GetChecked()) {
            treasures->clearSelection();
            treasures->pickedValue = -1;
        } else if (!treasures->rows.empty() && !treasureRowChosen()) {
            treasures->selectRow(0);
        }
    }
    sendRule();
}

void CaravanController::radioButtonTapped(zu::CZuUIElement* sender, bool) {
    auto* box = dynamic_cast<CCheckBox*>(sender);
    if (!box || !box->fromClick) return;
    // The two radio boxes exclude each other by hand: the one just ticked clears the other. A box
    // other than sellBuy is taken for the route.
    if (box->GetChecked()) {
        if (box == sellBuy) {
            uncheck(establishRoute);
            chooseSellBuy();
        } else {
            uncheck(sellBuy);
            if (sellTreasure) sellTreasure->setEnabled(true);
            setLabelAlpha(treasureLabel, 255);
            if (buyTreasure) buyTreasure->setEnabled(true);
        }
    }
    goodsBoxRule();
    sendRule();
}

// A route stands alone and hides whatever else is ticked. Otherwise the bits add up: selling
// cattle (4) and buying food (8) gives 12, and buying a treasure as well (512) gives 524.
int CaravanController::tradeBits() const {
    if (isChecked(establishRoute)) return kRouteBit;
    int bits = 0;
    for (int i = 0; i < kTradeBoxes; ++i)
        if (isChecked(tradeBoxes[i])) bits |= kTradeBits[i];
    if (isChecked(buyTreasure)) bits |= kBuyTreasureBit;
    if (isChecked(sellTreasure)) bits |= kSellTreasureBit;
    return bits;
}

// Goods make a deal only when something is sold and something is bought: selling cattle and buying
// food will do, selling cattle alone will not. A treasure bought, a treasure sold with its row
// picked, or a new route is enough by itself. canSendAtAll has to agree in each case.
void CaravanController::sendRule() {
    bool sells = false, buys = false;
    for (int i = 0; i < kTradeBoxes; ++i)
        if (isChecked(tradeBoxes[i])) (i % 2 == 0 ? sells : buys) = true;
    const bool treasureDeal = (isChecked(sellTreasure) && treasureRowChosen()) || isChecked(buyTreasure);
    const bool deal = (sells && buys) || treasureDeal || isChecked(establishRoute);
    setButtonEnabled(actionButton, canSendAtAll() && deal);
}

void CaravanController::sendCaravan(zu::CZuUIElement*) {
    playSoundEffect("Caravan");
    const int bits = tradeBits();
    // The variables are written before StartMission so that the mission finds them already set.
    ScriptVarSetInt(kVarGoal, bits);
    ScriptVarSetInt(kVarLeader, chosenLeader);
    // Counted from 1, with 0 for no treasure: row 0 is written as 1. The row counts only in
    // sell-and-buy mode. The segment below is shifted the same way, so the middle one (1) is
    // written as 2.
    ScriptVarSetInt(kVarTreasure, isChecked(sellBuy) && treasureRowChosen() ? treasures->pickedValue + 1 : 0);
    ScriptVarSetInt(kVarSegment, segment + 1);
    if (CScene* scene = CurrentScene()) scene->StartMission(kMissionCaravan);
    zu::trace("CaravanController: caravan sent, trade bits %d\n", bits);
    finish();
}

}  // namespace wymr
