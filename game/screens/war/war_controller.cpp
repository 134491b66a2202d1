/*
 * Shows the clan's fighter counts, its raids made and suffered and its fortifications, and opens
 * the war dialogs from its buttons. The constructor clones the layout, looks up the views and
 * registers the button slots; refreshFromClan later fills the labels and builds the three lists
 * from the clan model's texts. Until a refresh has found a clan the lists are null, so the code
 * that uses them tests for that. A list is detached from its view before it is replaced or
 * destroyed.
 */
#include "game/screens/war/war_controller.h"

#include <algorithm>

#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

namespace {

constexpr char kWarOwner[] = "WarController";
constexpr int kWarFootmenKind = 5;

// The clan model lists its raids a line feed apart; raid rows end at CR only.
std::string raidRowsText(const char* text) {
    std::string rows = text ? text : "";
    // "A\nB" becomes "A\rB" and so gives two rows; left alone it would be read as one.
    std::replace(rows.begin(), rows.end(), '\n', '\r');
    return rows;
}

void detachList(std::unique_ptr<PickListItems>& list) {
    if (list) list->detachFromView();
}

}  // namespace

WarController::WarController(bool menuOnLoad) : ManagementController(menuOnLoad) {
    // contentElement has to be in place before the contentChild lookups below.
    contentElement = cloneTemplate("WarController");
    AddChild(contentElement);
    buildSharedParts(true);
    footmenCount = contentChild("WCFootMen");
    weaponthanesCount = contentChild("WCWeaponthanes");
    fortificationView = contentChild("WCFortificationView");
    raidsView = contentChild("WCRaidsView");
    raidedByView = contentChild("WCRaidedByView");
    // The font pointer may be null; the button then keeps the template's font.
    if (zu::CZuUIElement* button = contentChild("WCWeaponthanesBut"); button && fontLorenzo19pt)
        zu::CZuUILabel::SetFont(button, fontLorenzo19pt);
    if (zu::CZuUIElement* label = contentChild("WCFootmenLabel")) {
        zu::CZuUILabel::SetTextColour(label, colourText);
        if (fontLorenzo19pt) zu::CZuUILabel::SetFont(label, fontLorenzo19pt);
    }
    registerSlots<WarController>(kWarOwner, this,
                                 {{"showCattleRaidDialog", &WarController::showCattleRaidDialog},
                                  {"showRaidDialog", &WarController::showRaidDialog},
                                  {"showWeaponthanesDialog", &WarController::showWeaponthanesDialog},
                                  {"showFortificationsDialog", &WarController::showFortificationsDialog}});
    screenKind = kScreenWar;
    // Called last, when the content, the views and the slots are all set up.
    ManagementController::viewDidLoad();
}

WarController::~WarController() {
    // The members are destroyed after this body, so the lists still exist while they let go of
    // their views.
    detachList(raids);
    detachList(raidedBy);
    detachList(fortifications);
}

void WarController::refreshFromClan() {
    ManagementController::refreshFromClan();
    refreshAdviceButton();
    CPlayerClan* clan = ThePlayerClan();
    // Without a clan the labels and lists stay as they were.
    if (!clan) return;
    setCaption(weaponthanesCount, numberText(clan->weaponthanes.healthy));
    setCaption(footmenCount, numberText(clan->AvailableFootmen(kWarFootmenKind)));
    // Raid rows are only ever appended: each refresh starts new lists.
    struct RaidList {
        // A reference, so that assigning to r.list replaces the controller's own member.
        std::unique_ptr<PickListItems>& list;
        int variant;
        zu::CZuUIElement* view;
    } lists[] = {{raids, 0, raidsView}, {raidedBy, 1, raidedByView}};
    for (RaidList& r : lists) {
        // Variant 0 is the raids made, 1 the raids suffered. The text is copied into rows, which
        // lives until setRaidItems has run.
        const std::string rows = raidRowsText(r.variant == 0 ? clan->RaidsMadeText() : clan->RaidsSufferedText());
        detachList(r.list);
        r.list = std::make_unique<PickListItems>();
        r.list->setRowVariant(r.variant);
        r.list->setRaidItems(rows.c_str(), this);
        r.list->attachToView(r.view);
    }
    detachList(fortifications);
    fortifications = std::make_unique<PickListItems>();
    fortifications->setFortificationItems(clan->BuiltFortificationsText(), this);
    fortifications->attachToView(fortificationView);
}

std::string WarController::descriptionForItem(const void* list, int row) {
    for (const auto* own : {raids.get(), raidedBy.get(), fortifications.get()})
        if (own && list == own) return "";
    return ManagementController::descriptionForItem(list, row);
}

DescriptionRect WarController::descriptionSize(const void* list) {
    if (raids && list == raids.get()) return listViewBounds(raidsView);
    if (raidedBy && list == raidedBy.get()) return listViewBounds(raidedByView);
    if (fortifications && list == fortifications.get()) return listViewBounds(fortificationView);
    return ManagementController::descriptionSize(list);
}

}  // namespace wymr
