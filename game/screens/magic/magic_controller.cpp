/*
 * Runs the magic screen, where the player picks a deity, sees its holy place and ticks the
 * permanent blessings it should give. The list reports a shown row to the description giver, which
 * passes it to showDeity; that first settles the previous deity's blessings and then redraws
 * everything for the new one. Ticks are written straight into the clan's templeBlessing bytes, and
 * the temple level limits how many may be set. Rows are counted from 0 in the list but from 1 in
 * pickedRow, and deities from 1, with 0 for none. The build and sacrifice buttons only open
 * dialogs, and the build dialog reads its deity from selectedDeity.
 */
#include "game/screens/magic/magic_controller.h"

#include <cstdio>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/property/property.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/magic/blessing_tables.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/screens/kit/management_dialog.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/format_string.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/deity_list.h"
#include "game/shell/widgets/tag_addition.h"
#include "engine/core/util/trace.h"

namespace wymr {

// Kept outside the controller so that a newly made screen opens on the deity last viewed. Counts
// from 0, unlike pickedRow.
int selectedDeityRow = 0;

namespace {

constexpr char kMagicOwner[] = "MagicController";

// The deities the clan may sacrifice to but never build for.
bool sacrificeOnly(int d) { return d == kDeityTrickster || d == kDeityChaos || d == 20; }

// Holy-place position 1..4 of a deity: its blessing's state (-1 none), name and description.
int positionState(CClan& clan, int d, int slot) { return clan.KnowledgeAtPosition(uint32_t(d), int16_t(slot)); }
// Translates a position on the screen into the deity's blessing slot, which indexes names and
// countdowns. Deities count from 1 and the table from 0, hence d - 1.
int positionSlot(int d, int slot) {
    return blessings::ValidDeity(d) && slot >= 0 && slot < 5 ? blessings::kPositionSlot[d - 1][slot] : blessings::kNone;
}
// Points into the clan's own record, so writing through it changes the clan at once. Null for a
// deity or position out of range, which callers must check.
uint8_t* activeByte(CClan& clan, int d, int slot) {
    return blessings::ValidDeity(d) && slot >= 1 && slot <= 4 ? &clan.templeBlessing[d - 1][slot] : nullptr;
}
// Granted by the holy place or running from a sacrifice.
bool positionSet(CClan& clan, int d, int slot) {
    // Indexes the clan's tables directly, unlike activeByte, so the deity and position must
    // already be valid.
    const int s = positionSlot(d, slot);
    return clan.templeBlessing[d - 1][slot] != 0 || (s != blessings::kNone && clan.blessingCountdown[d - 1][s] != 0);
}

}  // namespace

// The check code matters only at level 0, where it tells why a shrine can't be built yet. From
// level 1 on the line states what the holy place gives.
std::string holyPlaceLine(int d, int level, int code) {
    if (sacrificeOnly(d)) return formatString("You can sacrifice to %s but not build.", WorldDeityName(d));
    switch (level) {
    case 0:
        return code == -3   ? "Learn mysteries before building a shrine."
               : code == -2 ? "Not enough worshippers to support another shrine"
                            : "Build a shrine for a permanent blessing.";
    case 1: return "Shrines give 1 permanent blessing.";
    case 2: return "Temples give 2 permanent blessings.";
    default: return "Great temples give 3 permanent blessings.";
    }
}

// An empty result means there is nothing to show, and showDeity then leaves the image hidden.
// Deity 20 has a shrine picture although the clan can't build for it.
std::string holyPlacePicture(int d, int level) {
    const char* name = WorldDeityName(d);
    if (sacrificeOnly(d)) return d == 20 ? std::string("WyMr/textures/T/") + name + "-shrine.png" : "";
    switch (level) {
    case 0: return "";
    case 1: return formatString("WyMr/textures/T/%s-shrine.png", name);
    case 2: return formatString("WyMr/textures/T/%s-temple.png", name);
    default: return formatString("WyMr/textures/T/%s-great.png", name);
    }
}

std::string tooManyBlessingsText(int level, int code) {
    static constexpr const char* kGreat =
        "A great temple supports 3 permanent blessings. Uncheck an active one to pick a different blessing.";
    std::string text = "Too many blessings, uncheck one first.";
    // Code 0 means building is impossible, so for a shrine or temple the text offers only
    // unchecking. Any other code still suggests enlarging, even when the clan can't do so right
    // now. At level 1, code 0 gives "A shrine supports 1..." and code -1 gives "Enlarge your
    // shrine...".
    if (code != 0) {
        text += level <= 0   ? "Build a shrine to get a permanent blessing."
                : level == 1 ? "Enlarge your shrine to get another permanent blessing. Or uncheck the current one to "
                               "pick a different blessing."
                : level == 2 ? "Enlarge your temple to get another permanent blessing. Or uncheck an active one to "
                               "pick a different blessing."
                             : kGreat;
    } else {
        text += level == 1   ? "A shrine supports 1 permanent blessing. Uncheck the current one to pick a different "
                               "blessing."
                : level == 2 ? "A temple supports 2 permanent blessings. Uncheck an active one to pick a different "
                               "blessing."
                             : kGreat;
    }
    return text + "\n\nOr sacrifice for a blessing.";
}

std::string CMagicDescriptionGiver::descriptionForItem(const void*, int) {
    // Large layouts show the description in a label of their own, which showDeity fills, so the
    // list gets no text there.
    if (owner->large) return "";
    CPlayerClan* clan = ThePlayerClan();
    const int picked = owner->deityList ? owner->deityList->pickedValue : -1;
    return clan ? WorldDeityDescription(clan->DeityAtListRow(picked)) : "";
}

DescriptionRect CMagicDescriptionGiver::descriptionSize(const void*) {
    zu::CZuVec2 size{0, 0};
    // A view that is missing or no longer alive gives a zero size.
    if (deityView && deityView->HasStateFlags(zu::CZuUIElement::kAlive)) size = deityView->GetSizeMax();
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

void CMagicDescriptionGiver::descriptionShown(const void*, int row) { owner->showDeity(row); }

MagicController::MagicController(bool openMenuOnLoad) : ManagementController(openMenuOnLoad) {
    contentElement = cloneTemplate("MagicController");
    AddChild(contentElement);
    buildSharedParts(true);
    buildButton = contentChild("MCbuildButton");
    // On small layouts these three stay null, so later uses have to allow for that.
    if (large) {
        deityDescription = contentChild("MCdietyDesc");
        deityName = contentChild("MCdietyName");
        templeImage = contentChild("MCtempleImage");
    }
    for (int i = 0; i < kRows; ++i) {
        // Element names count from 1 and the arrays from 0: boxes[0] is MCeffect1CheckBox.
        boxes[i] = dynamic_cast<CCheckBox*>(contentChild(formatString("MCeffect%dCheckBox", i + 1).c_str()));
        labels[i] = contentChild(formatString("MCeffect%dLabel", i + 1).c_str());
    }
    sacrificeButton = contentChild("MCsacrificeButton");
    templeSizeInfo = contentChild("MCtempleSizeInfo");
    deityView = contentChild("MCDietyView");
    resultPanel = contentChild("MCresultImage");
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(resultPanel))
        image->SetTexture(loadTexture(large ? "WyMr/textures/M/MagicResults~ipad.png" : "WyMr/textures/M/SacrificeResults.png",
                                      false, false));
    resultLabel = contentChild("MCresultLabel");
    resultButton = contentChild("MCresultBut");
    deityList = std::make_unique<DeityListItem>();
    deityList->set(kDeityMagic);
    giver = std::make_unique<CMagicDescriptionGiver>(deityView, this);
    // This slot takes the new checked state as a second argument, so it is added by itself instead
    // of with the single-argument slots below.
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(kMagicOwner, kMagicOwner,
                          new zu::CZuUISlot2<MagicController, zu::CZuUIElement*, bool>(
                              this, &MagicController::checkboxChanged, "checkboxChanged"));
    registerSlots<MagicController>(kMagicOwner, this,
                                   {{"closeResults", &MagicController::closeResults},
                                    {"build", &MagicController::build},
                                    {"sacrifice", &MagicController::sacrifice},
                                    {"showQuestDialog", &MagicController::showQuestDialog}});
    screenKind = kScreenMagic;
    ManagementController::viewDidLoad();
}

MagicController::~MagicController() {
    // A refused box's blink must not reach the boxes once the screen goes.
    CDeferredCalls::instance().cancelTarget(this);
    // The list was handed the giver as a raw pointer, so it is detached and destroyed here, before
    // the members, the giver among them, are torn down.
    if (deityList) deityList->detachFromView();
    deityList.reset();
}

void MagicController::refreshFromClan() {
    ManagementController::refreshFromClan();
    refreshAdviceButton();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan || !deityList) return;
    deityList->setItems(clan->DeityListText(), giver.get());
    deityList->attachToView(deityView);
    const int rows = int(deityList->rows.size());
    if (rows == 0) return;
    // The remembered row may lie past the end if the list has become shorter, so it falls back to
    // the first row.
    if (selectedDeityRow < 0 || selectedDeityRow >= rows) selectedDeityRow = 0;
    deityList->selectRow(selectedDeityRow);
}

// Gives 0 when there is no clan or nothing has been picked yet; callers treat that as nothing to
// do.
int MagicController::pickedDeity() const {
    CPlayerClan* clan = ThePlayerClan();
    return clan && pickedRow > 0 ? clan->DeityAtListRow(pickedRow) : 0;
}

// Counts what the boxes show, not what the clan has stored. checkboxChanged depends on this,
// because it tests the new tick before storing it.
int MagicController::checkedCount() const {
    int n = 0;
    for (CCheckBox* b : boxes) n += isChecked(b);
    return n;
}

void MagicController::showDeity(int r) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan || r < 0) return;
    // Must run before pickedRow changes, because it works on the deity still picked and on the
    // boxes still showing that deity's blessings.
    commitBlessings();
    if (deityList) deityList->pickedValue = int16_t(r + 1);
    pickedRow = int16_t(r + 1);
    const int d = clan->DeityAtListRow(r + 1);
    selectedDeityRow = r;
    // The build dialog takes its deity from here.
    selectedDeity = int16_t(d);
    // A shrine gives one permanent blessing, so if deity 8 has positions 1 and 4 both set at level
    // 1, the permanent byte of position 4 is cleared. Row 7 of the table is deity 8.
    if (d == 8 && positionSet(*clan, 8, 4) && positionSet(*clan, 8, 1) && clan->TempleLevel(8) == 1) {
        zu::trace("ERROR ERROR ERRROE BLESS\n");
        clan->templeBlessing[7][4] = 0;
    }
    const int step = Tutorial::instance().step();
    // In each of these tutorial steps, picking the matching deity is what moves the tutorial on.
    if ((d == 8 && step == 26) || (d == kDeityHealing && step == 52))
        CNotificationCenter::instance().postNotification(notifTutorialNext);
    if (large) {
        setCaption(deityName, WorldDeityName(d));
        setCaption(deityDescription, WorldDeityDescription(d));
    }
    const int code = clan->BuildCheck(d);
    const int level = clan->TempleLevel(d);
    // An existing holy place can always be reduced, so at level 2 the button works even when code
    // -1 rules out enlarging.
    setButtonEnabled(buildButton, code == 1 || level > 0);
    // Hidden first, so that a deity without a picture doesn't keep the one shown for the previous
    // deity.
    if (templeImage) templeImage->SetVisible(false);
    setCaption(templeSizeInfo, holyPlaceLine(d, level, code));
    const std::string picture = holyPlacePicture(d, level);
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(templeImage); image && !picture.empty()) {
        image->SetTexture(loadTexture(picture.c_str(), false, false));
        image->SetVisible(true);
    }
    for (int i = 1; i <= kRows; ++i) showBlessingRow(d, i);
}

void MagicController::showBlessingRow(int d, int i) {
    CPlayerClan* clan = ThePlayerClan();
    CCheckBox* b = boxes[i - 1];
    zu::CZuUIElement* l = labels[i - 1];
    if (!clan || !b) return;
    // State -1 hides the row, 1 shows a box the player can change, and other states show it
    // disabled.
    const int s = positionState(*clan, d, i);
    if (s == -1) {
        b->SetVisible(false);
        if (l) l->SetVisible(false);
    } else {
        // State and permanent byte are looked up by position, but name and description by slot.
        const int slot = positionSlot(d, i);
        b->SetVisible(true);
        setCaption(b, WorldBlessingName(d, slot));
        setBoxEnabled(b, s == 1);
        if (l) {
            l->SetVisible(true);
            setCaption(l, WorldBlessingDescription(d, slot));
        }
    }
    // While the flag is up, checkboxChanged only restyles the box, so redrawing can't be taken for
    // a player's tick and written to the clan. Hidden rows are set too, because checkedCount goes
    // through all the boxes.
    settingBoxes = true;
    const uint8_t* active = activeByte(*clan, d, i);
    b->SetChecked(active && *active != 0);
    settingBoxes = false;
    // Has to be stored before restyle, which reads it to choose the texture.
    sacrificeMarks_[i - 1] = clan->BlessingFromSacrifice(d, i);
    restyle(b);
}

void MagicController::restyle(CCheckBox* b) {
    bool marked = false;
    for (int i = 0; i < kRows; ++i)
        if (boxes[i] == b) marked = sacrificeMarks_[i];
    // The sacrifice texture appears only on a box that is marked and unchecked; once ticked as a
    // permanent blessing, it looks like any other.
    zu::CZuTexture* texture = screenGroupTexture(!marked || b->GetChecked() ? "Checkbox" : "CheckboxSacrifice");
    if (!texture) return;
    zu::SetStyleProperty(b, "boxStyle", "texture", texture);
}

void MagicController::checkboxChanged(zu::CZuUIElement* element, bool) {
    auto* b = dynamic_cast<CCheckBox*>(element);
    // Comes before the early return because the look must follow the box even when the change came
    // from the screen itself.
    if (b) restyle(b);
    if (settingBoxes || !b) return;
    postHideDescriptions();
    CPlayerClan* clan = ThePlayerClan();
    const int d = pickedDeity();
    if (!clan || d == 0) return;
    const int level = clan->TempleLevel(d);
    // The new tick is already counted here. With a shrine, level 1, ticking a second box makes 2 >
    // 1 and is refused; the return below keeps it from reaching the clan's record.
    if (checkedCount() > level) {
        setAdviceHidden(true);
        showResult(tooManyBlessingsText(level, clan->BuildCheck(d)).c_str());
        const bool checked = b->GetChecked();
        b->SetVisible(false);
        // Each pair is visible, checked. The box is hidden at once, then shown still ticked,
        // hidden again, and finally shown unticked, so the player sees it blink and lose its tick.
        const bool steps[3][2] = {{true, checked}, {false, checked}, {true, false}};
        for (int k = 0; k < 3; ++k)
            CDeferredCalls::instance().add(new MethodPtrHolder3<MagicController, void, CCheckBox*, bool, bool>(
                                               this, &MagicController::setBoxState, b, steps[k][0], steps[k][1]),
                                           kBlinkSeconds[k]);
        return;
    }
    // The box's tag is its position, counted from 1, as activeByte expects.
    if (uint8_t* active = activeByte(*clan, d, b->tag())) *active = b->GetChecked() ? 1 : 0;
}

void MagicController::setBoxState(CCheckBox* b, bool visible, bool checked) {
    b->SetVisible(visible);
    b->SetProperty("checked", checked);
    restyle(b);
}

// Uses up permanent blessings the player left unpicked. At level 2 with only position 1 ticked, if
// position 2 is not in state 1 but position 3 is, the byte of position 3 is set and the loop stops
// at two. The boxes are not redrawn here; showDeity does that next.
void MagicController::commitBlessings() {
    CPlayerClan* clan = ThePlayerClan();
    const int d = pickedDeity();
    if (!clan || d == 0) return;
    int n = checkedCount();
    const int level = clan->TempleLevel(d);
    // Nothing to fill when the ticks already reach the level, which includes a deity without a
    // holy place, since 0 >= 0.
    if (n >= level) return;
    zu::trace("Too few checkboxes for %d\n", pickedRow);
    for (int i = 1; i <= kRows && n < level; ++i) {
        uint8_t* active = activeByte(*clan, d, i);
        if (positionState(*clan, d, i) == 1 && active && *active == 0) {
            *active = 1;
            ++n;
        }
    }
}

void MagicController::closeResults(zu::CZuUIElement*) {
    for (zu::CZuUIElement* e : {resultPanel, resultLabel, resultButton})
        if (e) e->SetVisible(false);
}

void MagicController::build(zu::CZuUIElement*) { openDialog(kScreenBuild, "BuildTempleUp"); }

void MagicController::sacrifice(zu::CZuUIElement*) {
    postHideDescriptions();
    openDialog(kScreenSacrifice, "SacrificeUp");
}

void MagicController::showQuestDialog(zu::CZuUIElement*) { openDialog(kScreenSendMythwalk); }

}  // namespace wymr
