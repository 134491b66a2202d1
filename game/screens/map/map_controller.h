// The map screen of the season (screen kind 7) and the base of every screen and dialog that
// shows the region map beside its list of clans: the zoomable map in its scroll area, the clan
// and tribe check boxes, the distance scale and the exploration party dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/screens/kit/choose_leader.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/map/map_view.h"
#include "game/screens/map/zooming_scroll.h"

namespace wymr {

class DescriptionBox;
class RingSliderController;
class SegmentHolder;

// Largest zoom of the map screen on a screen of that many pixels across.
float mapZoomMax(int32_t screenWidth);
// "%d km" and "%d mi" at a zoom.
std::string kilometresText(float zoom);
std::string milesText(float zoom);

class MapController : public ManagementController, public CZoomingDelegate, public MapViewController {
public:
    static constexpr int32_t kDefaultWidth = 390, kDefaultHeight = 262;
    static constexpr int kFootmenCap = 30;
    // Script variables of an exploration.
    static constexpr int kVarLeader = 12, kVarSpeed = 20, kVarTargetX = 24, kVarTargetY = 25;
    static constexpr int kVarWeaponthanes = 89, kVarFootmen = 87;
    static constexpr int kVarLabelsShifted = 386, kVarTutorial = 257;

    // The map screen: its zoom limits and the default size of the scroll area.
    explicit MapController(bool menuOnLoad = false);
    // The dialogs' base: no handlers of the main screen; limits and size are the dialog's. The
    // back key closes such a dialog.
    struct DialogForm {};
    explicit MapController(DialogForm);
    ~MapController() override;

    // Builds the map screen's layout.
    void init();

    // ManagementController.
    void refreshFromClan() override;
    std::string leaderPickerCaption() override { return "Who leads the exploration party?"; }
    int defaultLeaderKind() override { return 21; }

    // What the dialogs replace, in their order. A tapped clan selects its row (selectClan).
    void clanPicked(int16_t clan) override;
    virtual void selectRow(int row) {}
    virtual int16_t clanAt(int row) { return -1; }
    virtual int rowCount() { return 0; }
    virtual void refreshMissions();
    virtual zu::CZuVec2 mapOrigin();
    virtual void showLeaderFace();

    void RenderContents(zu::ZuUIRenderContext* context) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool onBackPressed() override;

    // CZoomingDelegate.
    void zoomBy(float amount, int32_t x, int32_t y) override;
    void mapTapped(int32_t x, int32_t y) override;
    void zoomIn(float step, int32_t x, int32_t y) override;
    void zoomOut(float step, int32_t x, int32_t y) override;
    void resetZoom(int32_t x, int32_t y) override;
    // MapViewController.
    void moveExplorationTarget(int32_t x, int32_t y) override { placeCursor(x, y); }

    void setZoom(float z, int32_t x, int32_t y, int32_t tx = 0, int32_t ty = 0);
    void centreOnClan(int16_t clan);
    void updateScaleLabels(float z);
    void placeCursor(int32_t x, int32_t y);
    // Asked by the scene engine's exploration choice; the next refresh opens the dialog.
    static void requestExploreDialog();
    static bool exploreDialogRequested();
    // Reads and clears the request.
    static bool takeExploreDialogRequest();
    void toggleMapView(zu::CZuUIElement*);

    // Layout handlers.
    void checkboxTapped(zu::CZuUIElement*);
    void checkboxChanged(zu::CZuUIElement* box, bool) { checkboxTapped(box); }
    void showExploreDialog(zu::CZuUIElement*);
    void leaderPicked(zu::CZuUIElement*);
    void cancelExploreDialog(zu::CZuUIElement*);
    void goExploring(zu::CZuUIElement*);
    void handleLeaderTap(zu::CZuUIElement*);

    bool exploreDialogShown() const { return exploreDialog && exploreDialog->IsVisible(); }
    zu::CZuVec2 explorationTarget() const { return target_; }

    MapView* mapView = nullptr;
    ZoomingScroll* mapScroll = nullptr;
    float zoom = 1.0f;
    zu::CZuUIElement* mapScreen = nullptr;
    float zoomMax = 1.0f;
    float zoomMin = 1.0f;
    int32_t halfWidth = kDefaultWidth / 2, halfHeight = kDefaultHeight / 2;
    zu::CZuUIElement* missionsLabel = nullptr;
    RingSliderController* weaponthanesSlider = nullptr;
    RingSliderController* footmenSlider = nullptr;
    zu::CZuUIElement* leaderImage = nullptr;
    zu::CZuUIElement* leaderName = nullptr;
    DescriptionBox* leaderDescription = nullptr;
    zu::CZuUIElement* clanCheckBox = nullptr;
    zu::CZuUIElement* tribeCheckBox = nullptr;
    zu::CZuUIElement* scaleKm = nullptr;
    zu::CZuUIElement* scaleMiles = nullptr;
    zu::CZuUIElement* exploreButton = nullptr;
    zu::CZuUIElement* exploreDialog = nullptr;
    bool firstDisplayPending = false;
    SegmentHolder* speedControl = nullptr;
    int frameCount = 0;
    bool dialogForm = false;
    // The dialogs' element that holds the map window ("mapView"); small layouts toggle it.
    zu::CZuUIElement* mapImage = nullptr;

protected:
    // The leader description box goes with the hide-description notifications.
    void registerDescriptionObserver();
    // The leader tap of every dialog: an open description closes; otherwise place makes the
    // chosen leader's description (its text given) in the dialog's own spot and holder.
    using LeaderBoxPlace = std::function<DescriptionBox*(const char* text)>;
    void toggleLeaderDescription(const LeaderBoxPlace& place);
    static DescriptionBox* newLeaderDescription(const char* text, int32_t x, int32_t y);
    // The mission dialogs' shape: the template as content, on large layouts the stats grid and
    // the shared advisor panel in FCAdviceView, on small ones the advice button and the map
    // toggle; FoodCrecruitBut as the send button, cancelDialog; the map in MapScroll inside
    // the named window at zoom 1 of 1 to 2.
    void buildMapDialog(const char* templateName, const char* mapWindow);
    // The map of such a screen: in the named scroll area inside its window, zoom 1 of 1 to 2.
    void setUpMap(const char* scrollName, const char* mapWindow);
    // The chosen leader's face button and name label with their handlers: the picker, the
    // picked leader and the description box.
    void bindLeader(const char* faceButton, const char* nameLabel);
    // The weaponthanes and footmen sliders in their holders (none for a missing holder).
    void makeEscortSliders(zu::CZuUIElement* weaponthanesHolder, zu::CZuUIElement* footmenHolder);
    // Both at the mission kind's suggestion, footmen at most 30, bound to 89 and 87.
    void setUpEscortSliders(int32_t missionKind);

private:
    // The map view in the named scroll area (half its "sizeMax" as the visible size) inside the
    // named window, this screen its zooming delegate.
    void attachMap(const char* scrollName, const char* windowName);
    void buildExploreDialog();
    void removeLeaderDescription();
    void closeExploreDialog();
    zu::CZuVec2 cursorStart();

    PtrHolder* descriptionObserver_ = nullptr;
    zu::CZuVec2 target_{0, 0};
};

}  // namespace wymr
