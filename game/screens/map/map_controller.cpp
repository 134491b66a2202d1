/*
 * Drives a zoomable clan map, either as the full map screen or inside a dialog, together with the
 * leader, the escort sliders and the exploration panel. The full screen is set up by init and a
 * dialog by buildMapDialog; both go through attachMap, which creates the map view. Zooming and
 * centring work by rewriting that view's transform. The exploration panel puts its own controls
 * into the same leader and slider members that dialogs use, so one set of methods serves both. Its
 * choices reach the mission through script variables.
 */
#include "game/screens/map/map_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/ui/widget/ui_checkbox.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/map/map_transform.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/segment_holder.h"
#include "game/shell/widgets/ui_button.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kMapOwner[] = "MapController";
// The scroll area's frame strips, and the frame on which the map asks for its first picture.
constexpr int32_t kStrip = 3;
// Counted from viewDidLoad; RenderContents asks for the redraw on the third frame.
constexpr int kFirstPictureFrame = 3;
constexpr float kCursorTutorialDelay = 0.2f;
constexpr int kLeaderDescriptionFlags = 7;
// The leader's description box: the dark frame at the widest wrap.
constexpr int kLeaderDescriptionStyle = 80;
// Opening a leader's description moves the tutorial on only while its step is below this number.
constexpr int kTutorialStepsWithLeaderHint = 18;
// The number of available footmen is asked for with this kind, whatever mission is being prepared.
constexpr int kFootmenMissionKind = 5;

// Kept outside the controller so that a request can be made while no map screen exists; the next
// refreshFromClan takes it.
bool g_exploreDialogRequested = false;

void showElement(zu::CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

// A null pointer or an element that is not a checkbox counts as unchecked.
bool checked(zu::CZuUIElement* box) {
    auto* c = dynamic_cast<zu::CZuUICheckbox*>(box);
    return c && c->GetChecked();
}

// The element must not be null; callers test mapView first.
Mat4 worldOf(const zu::CZuUIElement* e) {
    zu::CZuMat2D w;
    e->GetWorldTransform(&w);
    return Mat4::fromMat2D(w);
}

// The result is used as a divisor, so a scale of zero or less is replaced by 1.
float uiScale() {
    const float s = ScreenMetrics::instance().scale();
    return s > 0 ? s : 1.0f;
}

zu::CZuUIElement* child(zu::CZuUIElement* root, const char* name) { return root ? root->FindChild(name, true) : nullptr; }

}  // namespace

// Narrow screens may zoom further: 1280 pixels give 2560 / 1280 * 1.55 = 3.1, and 2560 pixels give
// 1.55. From 3968 pixels up the formula falls to 1 or less and the limit stays at 1, so it cannot
// drop below zoomMin.
float mapZoomMax(int32_t screenWidth) {
    if (screenWidth <= 0) return 1.0f;
    const float z = 2560.0f / float(screenWidth) * 1.55f;
    return z < 1.0f ? 1.0f : z;
}

// The distance that the scale bar stands for shrinks as the map grows. Adding 0.5 before the cut
// to int rounds to the nearest whole number: zoom 1.5 gives 10.67, shown as 11 km, and 6.67, shown
// as 7 mi. The zoom must not be 0.
std::string kilometresText(float z) { return formatString("%d km", int(16.0f / z + 0.5f)); }
std::string milesText(float z) { return formatString("%d mi", int(10.0f / z + 0.5f)); }

// Without a graphics context the width is passed as 0, which makes mapZoomMax return 1 and leaves
// no room to zoom.
MapController::MapController(bool menuOnLoad) : ManagementController(menuOnLoad) {
    zoomMin = 1.0f;
    zoomMax = mapZoomMax(zu::g_zuGx ? int32_t(zu::g_zuGx->screenWidth) : 0);
}

// The zoom limits of a dialog are not set here but in setUpMap, which buildMapDialog calls.
MapController::MapController(DialogForm) : ManagementController() { dialogForm = true; }

// The observer holds a pointer to this controller, so it is removed before the object goes; a
// later notification would otherwise call into a destroyed controller.
MapController::~MapController() {
    if (descriptionObserver_) CNotificationCenter::instance().removeObserver(descriptionObserver_);
    descriptionObserver_ = nullptr;
    removeLeaderDescription();
}

// The half sizes are the middle of the visible window, which centreOnClan aims at. They are taken
// from the scroll area only when it is alive and has a real size; otherwise they keep their
// earlier values. Without a scroll area the map view goes straight into the content, so the map
// still exists.
void MapController::attachMap(const char* scrollName, const char* windowName) {
    mapScroll = dynamic_cast<ZoomingScroll*>(contentChild(scrollName));
    if (mapScroll && mapScroll->HasStateFlags(zu::CZuUIElement::kAlive)) {
        const zu::CZuVec2 size = mapScroll->GetSizeMax();
        if (size.x > 0 && size.y > 0) halfWidth = size.x / 2, halfHeight = size.y / 2;
    }
    if (mapScroll) mapScroll->setDelegate(this);
    {
        zu::CZuUIElementBucketScope bucket;
        mapView = new MapView();
    }
    mapView->controller = this;
    if (mapScroll) mapScroll->AddChild(mapView);
    else contentElement->AddChild(mapView);
    mapScreen = contentChild(windowName);
    zoom = 1.0f;
}

void MapController::init() {
    contentElement = cloneTemplate("MapController");
    AddChild(contentElement);
    attachMap("MapCScroll", "MapCScreen");
    clanCheckBox = contentChild("MapCClanCheckBox");
    tribeCheckBox = contentChild("MapCTribeCheckBox");
    scaleKm = contentChild("MapCscaleInKM");
    scaleMiles = contentChild("MapCscaleInMiles");
    exploreButton = contentChild("MapCExploreBut");
    missionsLabel = contentChild("MapCmissions");
    buildSharedParts(true);
    if (!large)
        if (auto* cover = dynamic_cast<zu::CZuUIImage*>(contentChild("horizBottomCover")))
            cover->SetTexture(loadTexture("WyMr/textures/M/Border_horiz.png", false, false));
    // The boxes' signal carries their state; the handler reads both boxes.
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(kMapOwner, kMapOwner,
                          new zu::CZuUISlot2<MapController, zu::CZuUIElement*, bool>(this, &MapController::checkboxChanged,
                                                                                     "checkboxTapped"));
    // Only the explore button and the leader picker are connected here. The slots for the
    // exploration panel's own buttons are registered when that panel is first built.
    registerSlots<MapController>(kMapOwner, this,
                                 {{"showExploreDialog", &MapController::showExploreDialog},
                                  {"leaderPicked", &MapController::leaderPicked}});
    screenKind = kScreenMap;
    updateScaleLabels(zoom);
}

// The template is cloned and added before anything is looked up in it. mapImage is filled in here
// because mapOrigin uses it to tell a dialog's map window from the full screen. Only small layouts
// get the toggleMap slot, which shows and hides the map over the rest of the dialog.
void MapController::buildMapDialog(const char* templateName, const char* mapWindow) {
    contentElement = cloneTemplate(templateName);
    AddChild(contentElement);
    if (large) buildStatsGrid(contentElement);
    attachDialogAdvice(large ? contentChild("FCAdviceView") : nullptr);
    if (!large) registerSlots<MapController>(kMapOwner, this, {{"toggleMap", &MapController::toggleMapView}});
    actionButton = contentChild("FoodCrecruitBut");
    registerSlots<ManagementController>(kManagementOwner, this, {{"cancelDialog", &MapController::cancelDialogSlot}});
    mapImage = contentChild("mapView");
    setUpMap("MapScroll", mapWindow);
}

// The limits are set before setZoom, which clamps to them. Dialogs zoom from 1 to 2 whatever the
// screen width.
void MapController::setUpMap(const char* scrollName, const char* mapWindow) {
    zoomMax = 2.0f;
    zoomMin = 1.0f;
    attachMap(scrollName, mapWindow);
    zoom = zoomMin;
    setZoom(zoomMin, 0, 0);
}

void MapController::bindLeader(const char* faceButton, const char* nameLabel) {
    leaderImage = contentChild(faceButton);
    leaderName = contentChild(nameLabel);
    registerSlots<ManagementController>(kManagementOwner, this, {{"chooseLeader", &MapController::chooseLeaderSlot}});
    registerSlots<MapController>(kMapOwner, this,
                                 {{"leaderPicked", &MapController::leaderPicked},
                                  {"handleLeaderTap", &MapController::handleLeaderTap}});
}

// A holder missing from the template leaves its slider pointer as it was, so users of the sliders
// test for null.
void MapController::makeEscortSliders(zu::CZuUIElement* weaponthanesHolder, zu::CZuUIElement* footmenHolder) {
    zu::CZuUIElementBucketScope bucket;
    if (weaponthanesHolder) weaponthanesSlider = new RingSliderController(weaponthanesHolder);
    if (footmenHolder) footmenSlider = new RingSliderController(footmenHolder);
}

// The maximum for weaponthanes is the healthy ones; for footmen it is the smaller of kFootmenCap
// and the number available. Only the suggested values depend on missionKind. Binding each slider
// to its script variable is what carries the escort to the mission, so goExploring does not write
// these numbers itself. Without a player clan the sliders are left untouched.
void MapController::setUpEscortSliders(int32_t missionKind) {
    CClan* player = PlayerClan();
    if (!player) return;
    if (weaponthanesSlider) {
        weaponthanesSlider->setCaption(large ? "Weaponthanes" : "Wpnthanes");
        weaponthanesSlider->setMaximum(player->weaponthanes.healthy);
        weaponthanesSlider->setValue(player->SuggestedWeaponthanes(int(missionKind)));
        weaponthanesSlider->bindVariable(kVarWeaponthanes);
    }
    if (footmenSlider) {
        footmenSlider->setCaption("Footmen");
        footmenSlider->setMaximum(std::min<int>(kFootmenCap, player->AvailableFootmen(kFootmenMissionKind)));
        footmenSlider->setValue(player->SuggestedFootmen(int(missionKind)));
        footmenSlider->bindVariable(kVarFootmen);
    }
}

void MapController::viewDidLoad() {
    if (mapView) {
        firstDisplayPending = true;
        frameCount = 0;
    }
    // Four strips frame the scroll area from outside. For an area of 300 by 200 the side strips
    // are 3 by 206 at x -3 and 300, and the top and bottom ones are 300 by 3 at y -3 and 200, so
    // the side strips cover the corners. They are added to the scroll area's parent, which is why
    // its own position is added to each.
    if (mapScroll && mapScroll->GetParent()) {
        const zu::CZuVec2 s = mapScroll->GetSizeMax();
        struct Strip {
            const char* texture;
            zu::CZuVec2 pos, size;
        } strips[] = {{"leftMap", {-kStrip, -kStrip}, {kStrip, s.y + 2 * kStrip}},
                      {"leftMap", {s.x, -kStrip}, {kStrip, s.y + 2 * kStrip}},
                      {"topMap", {0, -kStrip}, {s.x, kStrip}},
                      {"topMap", {0, s.y}, {s.x, kStrip}}};
        const zu::CZuVec2 at = mapScroll->GetPos();
        for (const Strip& strip : strips) {
            zu::CZuUIImage* image;
            {
                zu::CZuUIElementBucketScope bucket;
                image = new zu::CZuUIImage();
            }
            image->SetTexture(mapPicture(strip.texture));
            image->SetPos({at.x + strip.pos.x, at.y + strip.pos.y}, false);
            image->SetSize(strip.size, false);
            mapScroll->GetParent()->AddChild(image);
        }
    }
    ManagementController::viewDidLoad();
}

// The counter starts at 0 in viewDidLoad, the third rendered frame triggers the redraw, and
// clearing the flag makes it happen once per load.
void MapController::RenderContents(zu::ZuUIRenderContext* context) {
    ManagementController::RenderContents(context);
    if (!firstDisplayPending) return;
    if (++frameCount >= kFirstPictureFrame) {
        firstDisplayPending = false;
        if (mapView) mapView->setNeedsDisplay();
    }
}

void MapController::viewWillDisappear(bool animated) {
    removeDelegates();
    ManagementController::viewWillDisappear(animated);
}

// The map starts centred on the player's clan with clans shown, and the clan box is checked to
// agree with that. On the full map leaderImage is still null until the exploration panel is built,
// so the first call to registerDescriptionObserver does nothing and showExploreDialog calls it
// again. The pending explore request is handled last, once the map is in place.
void MapController::refreshFromClan() {
    if (screenKind == 0) screenKind = kScreenMap;
    ManagementController::refreshFromClan();
    if (!large) setStatsHidden(false);
    if (CClan* player = PlayerClan()) centreOnClan(player->index);
    if (mapView) mapView->showClans = true;
    if (auto* box = dynamic_cast<zu::CZuUICheckbox*>(clanCheckBox)) box->SetChecked(true);
    registerDescriptionObserver();
    if (mapView) showElement(mapView->cursor, false);
    refreshMissions();
    if (takeExploreDialogRequest()) showExploreDialog(nullptr);
}

// The second test keeps repeated refreshes from adding the observer twice. It must follow the
// binding of leaderImage, or nothing is registered.
void MapController::registerDescriptionObserver() {
    if (!leaderImage || descriptionObserver_) return;
    descriptionObserver_ = new MethodPtrHolder<MapController>(this, &MapController::removeLeaderDescription);
    CNotificationCenter::instance().addObserver(notifPickListHideDescription, descriptionObserver_);
}

void MapController::checkboxTapped(zu::CZuUIElement*) {
    if (!mapView) return;
    mapView->showClans = checked(clanCheckBox);
    mapView->showTribes = checked(tribeCheckBox);
    mapView->setNeedsDisplay();
}

// The amount is in hundredths of a zoom step: 25 raises zoom 1.0 to 1.25. setZoom keeps the result
// within the limits.
void MapController::zoomBy(float amount, int32_t x, int32_t y) { setZoom(zoom + amount / 100.0f, x, y); }

// The tap arrives in screen coordinates. The inverse of the map view's world transform turns it
// into a point on the map itself, so the result holds at whatever zoom and position the map has.
void MapController::mapTapped(int32_t x, int32_t y) {
    if (!mapView) return;
    Mat4 inverse;
    worldOf(mapView).inverse(inverse);
    float p[4];
    inverse.apply(float(x), float(y), 0, 1, p);
    mapView->tapAt(int32_t(p[0]), int32_t(p[1]));
}

void MapController::zoomIn(float step, int32_t x, int32_t y) { setZoom(std::min(zoomMax, zoom + step), x, y); }
void MapController::zoomOut(float step, int32_t x, int32_t y) { setZoom(std::max(zoomMin, zoom - step), x, y); }
void MapController::resetZoom(int32_t x, int32_t y) { setZoom(zoomMin, x, y); }

// Zooms while keeping the map point under x, y in place. That point, q, is found with the old
// transform, the new scale is applied around it, and its drift on screen is then taken off the
// translation. This second step is needed because the new transform drops the old panning. With
// the map moved by -50 and a touch at 100, q is 150; zoom 2 around it leaves it at 150, so 50 is
// subtracted and it lies at 100 again (UI scale 1, parent at the origin).
void MapController::setZoom(float z, int32_t x, int32_t y, int32_t tx, int32_t ty) {
    if (!mapView) return;
    Mat4 inverse;
    worldOf(mapView).inverse(inverse);
    float q[4];
    inverse.apply(float(x), float(y), 0, 1, q);
    zoom = std::clamp(z, zoomMin, zoomMax);
    zu::trace("--- map zoom: %.2f\n", double(zoom));
    const Mat4 own = Mat4::translation(q[0], q[1]) * Mat4::scaling(zoom) * Mat4::translation(-q[0], -q[1]);
    mapView->SetTransform(own.toMat2D());
    float r[4];
    worldOf(mapView).apply(q[0], q[1], 0, 1, r);
    const float s = uiScale();
    zu::CZuMat2D t = mapView->GetTransform();
    // With a target given, q is moved to tx, ty instead, which are already in UI units and so are
    // not divided by the scale. Both must be nonzero: a target with either coordinate 0 is treated
    // as no target.
    if (tx != 0 && ty != 0) {
        t.translation.x -= int32_t(r[0] / s - float(tx));
        t.translation.y -= int32_t(r[1] / s - float(ty));
    } else {
        t.translation.x -= int32_t((r[0] - float(x)) / s);
        t.translation.y -= int32_t((r[1] - float(y)) / s);
    }
    mapView->SetTransform(t);
    updateScaleLabels(zoom);
}

// Clan numbers run from 1 to ClanCount; others leave the map as it is. The shift is the window's
// middle minus the clan's present place, added to the translation so the zoom stays. With half
// width 200, origin 10, the clan at screen x 500, scale 2 and no horizontal offset, it is 210 -
// 250 = -40.
void MapController::centreOnClan(int16_t clan) {
    if (!mapView || clan < 1 || clan > ClanCount()) return;
    int16_t cx = 0, cy = 0;
    zonesCentre(ClanByIndex(clan)->zones, cx, cy);
    float p[4];
    worldOf(mapView).apply(cx, cy, 0, 1, p);
    const zu::CZuVec2 o = mapOrigin();
    const float s = uiScale(), m = float(ScreenMetrics::instance().horizontalOffset());
    zu::CZuMat2D t = mapView->GetTransform();
    t.translation.x += int32_t(float(halfWidth + o.x) - p[0] / s + m);
    t.translation.y += int32_t(float(halfHeight + o.y) - p[1] / s);
    mapView->SetTransform(t);
}

// The full screen has no mapImage, so there the origin comes from the window's world transform
// plus the map view's own position.
zu::CZuVec2 MapController::mapOrigin() {
    // A dialog's map window sits in its map element.
    if (mapImage && mapScreen)
        return {mapImage->GetPos().x + mapScreen->GetPos().x, mapImage->GetPos().y + mapScreen->GetPos().y};
    zu::CZuVec2 o{0, 0};
    if (mapScreen) {
        zu::CZuMat2D w;
        mapScreen->GetWorldTransform(&w);
        o = w.translation;
    }
    if (mapView) o = {o.x + mapView->GetPos().x, o.y + mapView->GetPos().y};
    return o;
}

void MapController::updateScaleLabels(float z) {
    setCaption(scaleKm, kilometresText(z));
    setCaption(scaleMiles, milesText(z));
}

// The target is stored even without a map view, because goExploring sends target_ and not the
// cursor's position.
void MapController::placeCursor(int32_t x, int32_t y) {
    target_ = {x, y};
    if (!mapView) return;
    mapView->placeCursorAt(x, y);
    showElement(mapView->cursor, true);
}

void MapController::requestExploreDialog() { g_exploreDialogRequested = true; }
bool MapController::exploreDialogRequested() { return g_exploreDialogRequested; }
// Reading the request also clears it, so one request opens the panel once.
bool MapController::takeExploreDialogRequest() { return std::exchange(g_exploreDialogRequested, false); }

// The leader's description is removed when the map is hidden, so the box does not stay behind.
void MapController::toggleMapView(zu::CZuUIElement*) {
    zu::CZuUIElement* view = contentChild("mapView");
    if (!view) return;
    if (view->IsVisible()) {
        removeLeaderDescription();
        view->SetVisible(false);
    } else {
        view->SetVisible(true);
    }
}

// clanAt is asked with positions from 1 while selectRow takes rows from 0, so a match at position
// 3 selects row 2. A clan that is not in the list changes nothing.
void MapController::clanPicked(int16_t clan) {
    for (int i = 1; i <= rowCount(); ++i)
        if (clanAt(i) == clan) {
            selectRow(i - 1);
            return;
        }
}

void MapController::refreshMissions() {
    if (CPlayerClan* player = ThePlayerClan()) setCaption(missionsLabel, player->ExplorersText());
}

// The normal colour is set first, so the accent colour of an earlier call does not stay once
// candidates exist again. With no candidates the name turns to the accent colour and the old face
// and name remain. Without a name label the face is not updated either.
void MapController::showLeaderFace() {
    if (!leaderName) return;
    zu::CZuUILabel::SetTextColour(leaderName, colourText);
    CClan* clan = PlayerClan();
    if (!clan) return;
    CScriptValue candidates;
    leaderCandidates(candidates);
    if (candidates.CountMembers() == 0) {
        zu::CZuUILabel::SetTextColour(leaderName, colourAccent1);
        return;
    }
    const CPerson* person = clan->Person(chosenLeader);
    if (!person) return;
    if (leaderImage) {
        const std::string path = formatString("WyMr/textures/Faces/%s.png", person->PortraitKey().c_str());
        setImageLooks(leaderImage, loadTexture(path.c_str(), false, false));
    }
    setCaption(leaderName, person->name);
}

// The base handler runs first, so the face is drawn from the chosenLeader it leaves behind.
void MapController::leaderPicked(zu::CZuUIElement*) {
    ManagementController::leaderPicked();
    showLeaderFace();
}

// Runs once, on the first opening; afterwards the panel is only hidden and shown. Pointing
// leaderImage, leaderName and both sliders at the panel's elements lets showLeaderFace,
// handleLeaderTap and setUpEscortSliders work on it unchanged.
void MapController::buildExploreDialog() {
    exploreDialog = cloneTemplate("ExploreController");
    if (zu::CZuUIElement* holder = child(exploreDialog, "ExpSpeedSegP")) {
        {
            zu::CZuUIElementBucketScope bucket;
            speedControl = new SegmentHolder();
        }
        holder->AddChild(speedControl);
    }
    if (auto* background = dynamic_cast<zu::CZuUIImage*>(child(exploreDialog, "CCBackGround")))
        background->SetTexture(loadTexture(large ? "WyMr/textures/M/ExplorationBackground~iPad.png"
                                                 : "WyMr/textures/M/ExplorationBackground.png",
                                           false, false));
    leaderImage = child(exploreDialog, "ExpleaderImg");
    leaderName = child(exploreDialog, "ExpleaderName");
    makeEscortSliders(child(exploreDialog, "Expweaponthanes"), child(exploreDialog, "Expfootmen"));
    registerSlots<MapController>(kMapOwner, this,
                                 {{"cancelExploreDialog", &MapController::cancelExploreDialog},
                                  {"goExploring", &MapController::goExploring},
                                  {"chooseLeader", &MapController::chooseLeaderSlot},
                                  {"handleLeaderTap", &MapController::handleLeaderTap}});
    const auto [w, h] = ScreenMetrics::instance().designSize();
    // Large layouts measure from the right and bottom edges: a design size of 1024 by 768 puts the
    // panel at 464, 508.
    exploreDialog->SetPos(large ? zu::CZuVec2{w - 560, h - 260} : zu::CZuVec2{334, 0}, true);
    contentElement->AddChild(exploreDialog);
}

// Starts from the label of the clan's first zone, or of zone 0 when the clan has none; if that
// zone is not found, from 0, 0. The two shifts add up: a label at 200, 150 moves to 300, 250 with
// shifted labels and then to 350, 150 in the tutorial. The tutorial case also posts its next step
// after a short delay, so this method does more than compute a point.
zu::CZuVec2 MapController::cursorStart() {
    zu::CZuVec2 at{0, 0};
    CClan* player = PlayerClan();
    const int16_t home = player && !player->zones.Empty() ? player->zones[0] : 0;
    if (const CMapZone* z = MapZone(home)) at = {z->labelX, z->labelY};
    if (ScriptVars[kVarLabelsShifted].IsTrue()) at = {at.x + 100, at.y + 100};
    if (ScriptVars[kVarTutorial].IsTrue()) {
        at = {at.x + 50, at.y - 100};
        CDeferredCalls::instance().add(new MethodPtrHolder1<CNotificationCenter, void, const std::string&>(
                                           &CNotificationCenter::instance(), &CNotificationCenter::postNotification,
                                           notifTutorialNext),
                                       kCursorTutorialDelay);
    }
    return at;
}

// The panel is built before the sliders, face and observer are set up, because those steps use
// members that building fills in. Every opening starts afresh with the first speed, the suggested
// escort and leader, and the cursor at its start.
void MapController::showExploreDialog(zu::CZuUIElement*) {
    playSoundEffect("ExplorationUp");
    showElement(exploreButton, false);
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
    if (!exploreDialog) buildExploreDialog();
    if (speedControl) speedControl->setSelected(0);
    setUpEscortSliders(kMissionExploration);
    CClan* player = PlayerClan();
    if (player) chosenLeader = player->ChooseLeaderFor(defaultLeaderKind());
    showLeaderFace();
    registerDescriptionObserver();
    const zu::CZuVec2 start = cursorStart();
    placeCursor(start.x, start.y);
    showElement(exploreDialog, true);
    if (mapView) mapView->setExploring(true);
}

// The leader, speed and target are written before StartMission, which is given nothing but the
// mission kind. Speed segments count from 0 and the variable from 1, so the first segment is
// stored as 1; without a speed control it is 1 as well. The missions caption is refreshed after
// the start so that it can include the new party.
void MapController::goExploring(zu::CZuUIElement*) {
    playSoundEffect("Exploration");
    ScriptVarSetInt(kVarLeader, chosenLeader);
    ScriptVarSetInt(kVarSpeed, (speedControl ? speedControl->selected() : 0) + 1);
    ScriptVarSetInt(kVarTargetX, target_.x);
    ScriptVarSetInt(kVarTargetY, target_.y);
    if (CScene* scene = CurrentScene()) scene->StartMission(kMissionExploration);
    refreshMissions();
    closeExploreDialog();
    CDeferredCalls::instance().add(new MethodPtrHolder<Game>(&Game::instance(), &Game::continueAfterDecision), 0);
}

// Shared by going, cancelling and the back key. The panel is hidden and not deleted, so its
// element pointers remain valid for the next opening.
void MapController::closeExploreDialog() {
    if (mapView) {
        showElement(mapView->cursor, false);
        mapView->setExploring(false);
    }
    showElement(exploreButton, true);
    postHideDescriptions();
    showElement(exploreDialog, false);
}

void MapController::cancelExploreDialog(zu::CZuUIElement*) { closeExploreDialog(); }

// A dialog takes the back key in every case. The full map takes it only to close an open
// exploration panel and otherwise returns false, leaving the key to the caller.
bool MapController::onBackPressed() {
    if (dialogForm) {
        cancelDialog();
        return true;
    }
    if (!exploreDialogShown()) return false;
    closeExploreDialog();
    return true;
}

// The box is detached from its parent before it is deleted, so the parent keeps no pointer to it.
// Clearing the member lets the observer, the map toggle and the destructor all call this in any
// order.
void MapController::removeLeaderDescription() {
    if (!leaderDescription) return;
    if (leaderDescription->GetParent()) leaderDescription->GetParent()->RemoveChild(leaderDescription);
    delete leaderDescription;
    leaderDescription = nullptr;
}

// On large layouts the box is a child of the face and lies to its left: a 200 by 100 box on a 60
// by 80 face goes to x -220, y 40 - 50 - 10 = -20. On small ones it joins the content, offset from
// the face's position. The lambda may use leaderImage freely because toggleLeaderDescription tests
// it before calling.
void MapController::handleLeaderTap(zu::CZuUIElement*) {
    toggleLeaderDescription([this](const char* text) -> DescriptionBox* {
        if (large) {
            DescriptionBox* box = newLeaderDescription(text, 0, 0);
            const zu::CZuVec2 size = box->GetSize(), image = leaderImage->GetSize();
            box->SetPos({-size.x - 20, image.y / 2 - size.y / 2 - 10}, true);
            leaderImage->AddChild(box);
            return box;
        }
        const zu::CZuVec2 at = leaderImage->GetPos();
        DescriptionBox* box = newLeaderDescription(text, at.x + 45, at.y + 50);
        contentElement->AddChild(box);
        return box;
    });
}

// A tap while the box is open only closes it. Otherwise other descriptions are hidden first,
// before the new box is stored; in the reverse order the hide notification could remove the box
// just opened. The caller's function creates, places and attaches the box, and this controller
// deletes it later through leaderDescription.
void MapController::toggleLeaderDescription(const LeaderBoxPlace& place) {
    if (leaderDescription) {
        postHideDescriptions();
        return;
    }
    postHideDescriptions();
    CClan* clan = PlayerClan();
    const CPerson* person = clan ? clan->Person(chosenLeader) : nullptr;
    if (!person || !leaderImage) return;
    std::string text;
    person->Describe(kLeaderDescriptionFlags, text);
    leaderDescription = place(text.c_str());
    if (Tutorial::instance().step() < kTutorialStepsWithLeaderHint)
        CNotificationCenter::instance().postNotification(notifTutorialNext);
}

DescriptionBox* MapController::newLeaderDescription(const char* text, int32_t x, int32_t y) {
    zu::CZuUIElementBucketScope bucket;
    return new DescriptionBox(text, kLeaderDescriptionStyle, x, y, -1);
}

}  // namespace wymr
