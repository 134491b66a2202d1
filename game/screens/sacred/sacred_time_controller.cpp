/*
 * Shows the past year's recap, then lets the player divide the clan's magic among areas of life
 * before the turn advances. HoldmarkController::proceed leads to Sacred Time, whose own proceed
 * stores the levels and ends the year. On large layouts Sacred Time also runs the Holdmark's load
 * step, so that code must work for both screens. The check boxes hold the pending division: each
 * visible tick costs one point, and reserve_ is worked out from them while the clan's magic stays
 * untouched until proceed.
 */
#include "game/screens/sacred/sacred_time_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/screens/map/map_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/widgets/check_box.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kHoldmarkOwner[] = "HoldmarkController";
constexpr char kSacredOwner[] = "SacredTimeController";
constexpr zu::CZuColour kDateColour{0x43, 0x24, 0x01, 0xFF};
// The height limit given when text is measured, large enough for long scrolled reports.
constexpr int32_t kRecapHeightLimit = 10240;
constexpr int kTribeReputationOffset = 23;
constexpr int kIndicatorRadius = 75;

// The boxes of areas 1..12 (areas 1 and 6 have none here) and the labels that go with an
// area offered nothing.
constexpr const char* kBoxNames[SacredTimeController::kAreas][SacredTimeController::kBoxesPerArea] = {
    {nullptr, nullptr, nullptr},
    {"SacredCrops0", "SacredCrops1", "SacredCrops2"},
    {"SacredDiplomacy0", "SacredDiplomacy1", "SacredDiplomacy2"},
    {"SacredHealth0", "SacredHealth1", nullptr},
    {"SacredHerds0", "SacredHerds1", "SacredHerds2"},
    {nullptr, nullptr, nullptr},
    {"SacredMysteries0", "SacredMysteries1", "SacredMysteries2"},
    {"SacredQuests0", "SacredQuests1", "SacredQuests2"},
    {"SacredTrade0", "SacredTrade1", nullptr},
    {"SacredWar0", "SacredWar1", "SacredWar2"},
    {"SacredDestiny0", "SacredDestiny1", "SacredDestiny2"},
    {"SacredHeroism0", "SacredHeroism1", nullptr},
};

void showIf(zu::CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

// A hidden box counts as unticked whatever its stored state, so a level the clan is not offered
// costs nothing and is never saved.
bool ticked(CCheckBox* box) { return box && box->IsVisible() && box->GetChecked(); }

zu::CZuUIElement* childOf(zu::CZuUIElement* root, const char* name) {
    return root ? root->FindChild(name, true) : nullptr;
}

void setImageTexture(CTextureMngr& owner, zu::CZuUIElement* e, const char* path) {
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(e)) image->SetTexture(owner.loadTexture(path, false, false));
}

}  // namespace

// A higher reputation gives a smaller angle, which lies further right on the arc. Outside a tribe,
// 10 gives 90 - 44 = 46; in a tribe the same 10 becomes -13 and gives 147.2, cut to 147. The clamp
// holds the indicator at the ends of the arc once the adjusted value reaches 15 or -15.
int reputationAngle(int16_t reputation, bool inTribe) {
    const int r = inTribe ? reputation - kTribeReputationOffset : reputation;
    const int a = static_cast<int>(90.0 - 4.4 * r);
    return std::clamp(a, 24, 156);
}

// Screen y grows downwards, so the sine part is subtracted. For angle 60 with the arc at (100, 50)
// and size (200, 90), dx is 37.5 and dy about 64.95: x = 100 + 37.5 + 100 - 3 = 234.5 and y = 90 -
// 14.95 + 27 = 102.05, cut to (234, 102).
zu::CZuVec2 reputationIndicatorPlace(int angle, zu::CZuVec2 arcPos, zu::CZuVec2 arcSize) {
    const float theta = static_cast<float>(angle * M_PI / 180.0);
    const float dx = kIndicatorRadius * std::cos(theta), dy = kIndicatorRadius * std::sin(theta);
    const float x = float(arcPos.x) + dx + 0.5f * float(arcSize.x) - 3.0f;
    const float y = float(arcSize.y) + (float(arcPos.y) - dy) + 27.0f;
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

HoldmarkController::HoldmarkController() : ManagementController(false) {
    contentElement = cloneTemplate("HoldmarkController");
    AddChild(contentElement);
    bindHoldmark(contentElement);
    seasonNameLabel = contentChild("SacredSeason");
    yearLabel = contentChild("SacredYear");
    registerSlots<HoldmarkController>(kHoldmarkOwner, this, {{"proceed", &HoldmarkController::proceedSlot}});
}

HoldmarkController::HoldmarkController(Bare) : ManagementController(false) {}

// Sacred Time calls this only on large layouts. Elsewhere its seven references stay null, so code
// that uses them has to allow for that.
void HoldmarkController::bindHoldmark(zu::CZuUIElement* root) {
    clanTypeImage = childOf(root, "SacredTimeImage");
    recapHeading = childOf(root, "SacredrecapHeading");
    recapText = childOf(root, "SacredrecapText");
    reputationMaxLabel = childOf(root, "SacredReputationMax");
    reputationMinLabel = childOf(root, "SacredReputationMin");
    recapScroller = childOf(root, "SacredrecapScroller");
    reputationArc = childOf(root, "SacredReputationArc");
}

void HoldmarkController::viewDidLoad() { loadHoldmark(); }

// Needs the caption to be set already, because the label's height is measured from it. The font is
// set before measuring for the same reason. The wrapper is never shorter than the scroller: with
// text 300 high, a scroller 400 high and no bottom bar, the label gets 300 and the wrapper
// max(305, 400) = 400.
void HoldmarkController::sizeScrolledText(zu::CZuUIElement* label, zu::CZuUIElement* scroller,
                                          const char* wrapperName, bool bottomBar) {
    if (!label || !scroller) return;
    zu::CZuUILabel::SetFont(label, fontMediaeval21);
    const zu::CZuVec2 box = scroller->GetSizeMax();
    const char* text = zu::CZuUILabel::GetCaption(label);
    const zu::CZuVec2 measured =
        measureText(text ? text : "", zu::CZuUILabel::GetFont(label), box.x, kRecapHeightLimit, 0, 0);
    setFixedSize(label, {box.x, measured.y});
    int height = measured.y + 5;
    zu::CZuUIElement* wrapper = contentChild(wrapperName);
    if (bottomBar) addBottomBar(this, height, wrapper);
    setFixedSize(wrapper, {box.x, std::max<int32_t>(height, box.y)});
}

void HoldmarkController::loadHoldmark() {
    setImageTexture(*this, contentChild("SacredBackGround"), "WyMr/textures/M/LoreBackground.png");
    // Sacred Time sets its own kind before it calls this step; without the test the screen would
    // be relabelled as the Holdmark.
    if (screenKind != kScreenSacredTime) screenKind = kScreenHoldmark;
    for (zu::CZuUIElement* label : {seasonNameLabel, yearLabel})
        if (label) zu::CZuUILabel::SetTextColour(label, kDateColour);
    CPlayerClan* clan = ThePlayerClan();
    // Type 0 is war and 2 is peace; any other value, and a missing clan, shows the balanced
    // picture.
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(clanTypeImage)) {
        const int type = clan ? clan->clanType : 1;
        if (type == 0) image->SetTexture(loadTexture("WyMr/textures/Holdmark/clanType_War.png", false, false));
        else if (type == 2) image->SetTexture(loadTexture("WyMr/textures/Holdmark/clanType_Peace.png", false, false));
        else image->SetTexture(mapPicture("clanType_Balanced"));
    }
    if (clan) {
        setCaption(recapHeading, formatString("%s clan, Last Year", clan->name.c_str()));
        // The recap is the year's report; the forecast of the next year comes after it.
        setCaption(recapText, clan->SacredTimeReport());
    }
    sizeScrolledText(recapText, recapScroller, "RecapWraper", true);
    // Named with its class on purpose: a plain viewDidLoad() call would reach the override, which
    // calls this method again.
    ManagementController::viewDidLoad();
    placeReputationIndicator();
}

// Meant to run once per load, since each call creates another image and adds it to the clan type
// picture. Without a clan, an arc or that picture, no indicator is made.
void HoldmarkController::placeReputationIndicator() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan || !reputationArc || !clanTypeImage) return;
    const bool inTribe = clan->tribe != 0;
    // Outside a tribe both labels keep the text they already have.
    if (inTribe) {
        setCaption(reputationMaxLabel, WorldLore("reputation_scale_high"));
        setCaption(reputationMinLabel, WorldLore("reputation_scale_low"));
    }
    // The place is worked out from the arc's position but applied inside clanTypeImage, so the two
    // must share an origin.
    const zu::CZuVec2 at = reputationIndicatorPlace(reputationAngle(clan->standing, inTribe), reputationArc->GetPos(),
                                                    reputationArc->GetSizeMax());
    {
        zu::CZuUIElementBucketScope bucket;
        reputationIndicator = new zu::CZuUIImage();
    }
    static_cast<zu::CZuUIImage*>(reputationIndicator)
        ->SetTexture(loadTexture("WyMr/textures/Holdmark/ReputationIndicator.png", false, false));
    reputationIndicator->SetSizeToContent(true);
    reputationIndicator->SetPos(at, false);
    clanTypeImage->AddChild(reputationIndicator);
}

// The change of screen is handed to the deferred calls rather than made directly, so it does not
// happen inside this screen's own button handler.
void HoldmarkController::proceed() {
    removeDelegates();
    if (RootController* root = RootController::current())
        CDeferredCalls::instance().add(new MethodPtrHolder<RootController>(root, &RootController::showSacredTime), 0);
}

// The Bare base constructor makes no layout, so this one clones its own and looks up every child.
// Large layouts bind the recap parts and build the stats grid here but attach the advice in
// viewDidLoad; the others attach it here, with no view.
SacredTimeController::SacredTimeController() : HoldmarkController(Bare{}) {
    zu::CZuUIElement* layout = cloneTemplate("SacredTimeController");
    AddChild(layout);
    if (large) {
        bindHoldmark(this);
        buildStatsGrid(contentChild("SacredGridLabelsView"));
    } else {
        setImageTexture(*this, contentChild("SacredPaperMagic"), "WyMr/textures/M/PaperMagic.png");
        attachDialogAdvice(nullptr);
    }
    forecastText = contentChild("SacredForecastText");
    forecastScroller = contentChild("SacredScrollerForecast");
    reserveLabel = contentChild("SacredGridReserve");
    resultButton = contentChild("SacredButtonProceed");
    mysteriesLabel = contentChild("SacredMysteriesLabel");
    heroismLabel = contentChild("SacredHeroismLabel");
    destinyLabel = contentChild("SacredDestinyLabel");
    seasonNameLabel = contentChild("SacredSeason");
    yearLabel = contentChild("SacredYear");
    // Row a holds the boxes of area a + 1. A name that is absent from the table, or a child that
    // is no check box, leaves null, which every later loop over the boxes must expect.
    for (int a = 0; a < kAreas; ++a)
        for (int k = 0; k < kBoxesPerArea; ++k)
            boxes[a][k] = kBoxNames[a][k] ? dynamic_cast<CCheckBox*>(contentChild(kBoxNames[a][k])) : nullptr;
    registerSlots<SacredTimeController>(kSacredOwner, this, {{"proceed", &SacredTimeController::proceedSlot}});
    // The boxes' signal carries their state; the handler reads the whole row.
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(kSacredOwner, kSacredOwner,
                          new zu::CZuUISlot2<SacredTimeController, zu::CZuUIElement*, bool>(
                              this, &SacredTimeController::checkboxChanged, "checkboxTapped"));
}

void SacredTimeController::viewDidLoad() {
    for (zu::CZuUIElement* label : {seasonNameLabel, yearLabel})
        if (label) zu::CZuUILabel::SetTextColour(label, kDateColour);
    zu::trace("SacredTimeController** View did load\n");
    if (large) attachDialogAdvice(contentChild("SacredAdviceView"));
    // Must be set before loadHoldmark, which keeps this kind only if it finds it already in place.
    screenKind = kScreenSacredTime;
    if (large) {
        // The Holdmark's step ends with the base's load step, which refreshes the screen.
        loadHoldmark();
    }
    static const char* const kBackgrounds[] = {"WyMr/textures/M/PlainBackground-big.png",
                                               "WyMr/textures/M/PlainBackground-big_ipad.jpg",
                                               "WyMr/textures/M/LoreBackground.png"};
    const int device = std::clamp<int32_t>(ScreenMetrics::instance().deviceClass(), 0, 2);
    // Runs after loadHoldmark because that step puts its own picture on the same element; this one
    // has to be the last.
    setImageTexture(*this, contentChild("SacredBackGround"), kBackgrounds[device]);
    // Small layouts run the base's load step here, as they skipped loadHoldmark. On large ones the
    // button is hidden again until viewDidAppear shows it.
    showIf(resultButton, true);
    if (!large) ManagementController::viewDidLoad();
    else showIf(resultButton, false);
}

void SacredTimeController::viewDidAppear(bool animated) {
    ManagementController::viewDidAppear(animated);
    if (auto* button = dynamic_cast<zu::CZuUIButton*>(resultButton)) button->SetEnabled(true);
    showIf(resultButton, true);
    refreshAdviceButton();
}

// The reserve and the boxes' visibility are set before updateAvailability, which reads both. The
// forecast is sized after its caption is set and then scrolled back to the top.
void SacredTimeController::refreshFromClan() {
    ManagementController::refreshFromClan();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    setCaption(forecastText, clan->HarvestForecastText());
    sizeScrolledText(forecastText, forecastScroller, "ForecastWraper", !large);
    if (auto* scroll = dynamic_cast<zu::CZuUIScrollableView*>(forecastScroller)) scroll->SetScrollPosition({0, 0});
    reserve_ = clan->magic;
    showReserve();
    for (int a = 1; a <= kAreas; ++a) {
        // The offer is the number of boxes shown: 2 shows the first two and hides the third. Of
        // the labels, only those of Destiny and the twelfth area are hidden here when nothing is
        // offered.
        const int offered = clan->MagicAreaPoints(a);
        std::array<CCheckBox*, kBoxesPerArea>& row = boxes[a - 1];
        for (int k = 0; k < kBoxesPerArea; ++k) showIf(row[k], k < offered);
        const auto area = static_cast<MagicArea>(a);
        if (offered == 0 && area == MagicArea::Destiny) showIf(destinyLabel, false);
        if (offered == 0 && area == MagicArea::Twelfth) showIf(heroismLabel, false);
    }
    updateAvailability();
    if (large) setCaption(seasonNameLabel, "Sacred Time");
}

// An area outside 1..12 has level 0, which also keeps the index into boxes in range.
int SacredTimeController::areaLevel(int area) {
    if (area < 1 || area > kAreas) return 0;
    int level = 0;
    for (CCheckBox* box : boxes[area - 1])
        if (ticked(box)) ++level;
    return level;
}

void SacredTimeController::showReserve() { setCaption(reserveLabel, formatString("Reserve %d", reserve_)); }

// Ticking the third box ticks the first two as well, so the row costs 3; unticking the first
// clears the rest and the row costs 0.
void SacredTimeController::checkboxTapped(zu::CZuUIElement* tapped) {
    // A missing box's empty slot must never match.
    for (std::array<CCheckBox*, kBoxesPerArea>& row : boxes) {
        const auto at = tapped ? std::find(row.begin(), row.end(), tapped) : row.end();
        if (at == row.end()) continue;
        const bool on = (*at)->GetChecked();
        // A row is a run of ticks from its first box.
        if (on) std::for_each(row.begin(), at, [](CCheckBox* b) { if (b) b->SetChecked(true); });
        else std::for_each(at + 1, row.end(), [](CCheckBox* b) { if (b) b->SetChecked(false); });
        break;
    }
    // The reserve is counted afresh from all rows instead of being adjusted, since one tap can
    // change several boxes. With 10 magic and rows at 3 and 2 it becomes 5.
    CPlayerClan* clan = ThePlayerClan();
    int spent = 0;
    for (int a = 1; a <= kAreas; ++a) spent += areaLevel(a);
    reserve_ = static_cast<int16_t>((clan ? clan->magic : 0) - spent);
    showReserve();
    updateAvailability();
}

// An unticked box k needs k - level + 1 points, because ticking it also ticks the empty boxes
// before it. With level 1 and a reserve of 1, the second box needs 1 and is enabled, while the
// third needs 2 and is greyed. Ticked boxes are skipped, so they can still be unticked at reserve
// 0.
void SacredTimeController::updateAvailability() {
    for (std::array<CCheckBox*, kBoxesPerArea>& row : boxes) {
        int level = 0;
        for (CCheckBox* box : row)
            if (ticked(box)) ++level;
        for (int k = level; k < kBoxesPerArea; ++k)
            if (row[k] && !row[k]->GetChecked()) row[k]->setEnabled(reserve_ >= k - level + 1);
    }
    CPlayerClan* clan = ThePlayerClan();
    // In refreshFromClan this has to follow the loop that shows boxes by offer alone, or the
    // mysteries would appear again.
    if (clan && !clan->CanLearnFromDeity(0)) {
        for (CCheckBox* box : boxes[MagicAreaSlot(MagicArea::Mysteries)]) showIf(box, false);
        showIf(mysteriesLabel, false);
    }
}

// Levels are read from the boxes and stored before the turn advances. Each of the twelve areas is
// written, zeros included, so no earlier level remains. With 10 magic and levels 3 and 2, the clan
// keeps 5. Without a clan nothing is stored, but the turn still advances.
void SacredTimeController::proceed() {
    CPlayerClan* clan = ThePlayerClan();
    if (clan) {
        int left = clan->magic;
        for (int a = 1; a <= kAreas; ++a) {
            const int level = areaLevel(a);
            clan->SetClanFlag(static_cast<int16_t>(a), static_cast<uint8_t>(level));
            left -= level;
        }
        clan->SetMagic(static_cast<int16_t>(left));
    }
    removeDelegates();
    Game::instance().advanceTurn();
}

}  // namespace wymr
