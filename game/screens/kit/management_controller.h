// The base of every screen that runs the clan between story scenes and of the dialogs opened
// over them: the season bar with its wheel that ends the season, the menu of main screens
// (sliding in on small layouts), the stats grid, the blessings panel with its filter, the
// result panel of dialogs, and the descriptions of the blessing rows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/widgets/advice_view.h"
#include "game/shell/widgets/description_box.h"

namespace zu {
class CZuUILabel;
}

namespace wymr {

class ChooseLeader;
class CScriptValue;
class ListFilter;
class PairAnimator;
class PickListItems;
class PtrHolder;
class QuantityLabel;

// The owner name of the handlers every management screen and dialog inherits.
inline constexpr char kManagementOwner[] = "ManagementController";

// The deity the magic screen has chosen; the counsel of the sacrifice and build dialogs is
// about it.
extern int16_t selectedDeity;

class ManagementController : public CUIController, public Advisable, public DescriptionGiver {
public:
    static constexpr float kWheelTurn = 3600.0f;
    static constexpr float kWheelSpeed = 0.5f;

    // Dialog form: nothing but the screen base; the dialog sets up its own slots.
    ManagementController();
    // Main-screen form: the menu, wheel and switch slots and the per-frame update.
    explicit ManagementController(bool menuOnLoad);
    ~ManagementController() override;

    void OnUpdate(int32_t delta) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    virtual void refreshFromClan();
    virtual int advisorIndex() { return 1; }
    virtual void willSwitchScreen() {}
    virtual zu::CZuUIElement* blessingListView() { return blessingListView_; }
    virtual void spareHook() {}
    virtual std::string leaderPickerCaption() { return ""; }
    virtual int defaultLeaderKind() { return 20; }
    virtual int leaderSkillSegment() { return 3; }

    // Advisable.
    void setAdviceHidden(bool hidden) override;
    void advisorTapped(zu::CZuUIElement* face) override;

    // DescriptionGiver.
    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void*, int) override {}

    // For subclasses.
    void buildMenuHolder(zu::CZuUIElement* parent);
    void buildStatsGrid(zu::CZuUIElement* parent);
    void buildBlessingPanel();
    void setStatsHidden(bool hidden);
    void showResult(const char* text);
    void cancelDialog();
    void advice();
    // The player clan's persons who can lead a mission.
    void leaderCandidates(CScriptValue& set);
    // Opens a new leader picker, filled on the next turn of the deferred calls.
    void chooseLeader();
    // The picker's skill segments, the chosen leader (the default kind's when none), its
    // question and the candidates, the chosen one selected.
    void setUpLeaderPicker();
    // The picker's person becomes the chosen leader; the picker hides.
    void leaderPicked();
    void blessingFilterChanged();
    void updateSeasonDisplay();
    void layoutBlessingLabel();
    void openMenu();
    void toggleMenu();
    void switchScreen(zu::CZuUIElement* sender);
    void otherSide();
    void seasonWheel();
    // Removes every delegate of this screen from the view: no later signal reaches it.
    void removeDelegates();
    // Opens the dialog of a kind once this screen has let go of its delegates, after the
    // sound effect when one is named.
    void openDialog(int kind, const char* sound = nullptr);
    // A named child of the content element, or null.
    zu::CZuUIElement* contentChild(const char* name) const;

    int screenKind = 0;
    bool menuOnLoad = false;
    bool large;
    zu::CZuUIElement* playerNameLabel = nullptr;
    zu::CZuUIElement* seasonNameLabel = nullptr;
    zu::CZuUIElement* seasonWheelElement = nullptr;
    zu::CZuUIElement* seasonElement = nullptr;
    zu::CZuUIElement* yearLabel = nullptr;
    zu::CZuUIElement* seasonPicture = nullptr;
    zu::CZuUIElement* currentItemMarker = nullptr;
    zu::CZuUIElement* adviceAnchor = nullptr;
    zu::CZuUIElement* menuHolder = nullptr;
    zu::CZuUIElement* screenBody = nullptr;
    bool appeared = false;
    AdviceButton* adviceButton = nullptr;
    zu::CZuUIElement* bottomCover = nullptr;
    zu::CZuUIElement* statsGrid = nullptr;
    QuantityLabel* statsLabels[6] = {};
    zu::CZuUIElement* actionButton = nullptr;
    zu::CZuUIElement* closeButton = nullptr;
    ChooseLeader* leaderPicker = nullptr;
    int chosenLeader = 0;
    zu::CZuUIElement* resultButton = nullptr;
    zu::CZuUIElement* resultPanel = nullptr;
    zu::CZuUIElement* resultLabel = nullptr;
    ListFilter* blessingFilter = nullptr;
    zu::CZuUIElement* blessingCaptionLabel = nullptr;
    std::vector<PickListItems*> blessingLists;
    int shownBlessingList = 0;
    std::unique_ptr<PairAnimator> menuSlide;
    bool menuClosing = false;
    bool wheelTurning = false;
    float wheelAngle = 0;

protected:
    void seasonWheelSlot(zu::CZuUIElement*) { seasonWheel(); }
    void toggleMenuSlot(zu::CZuUIElement*) { toggleMenu(); }
    void otherSideSlot(zu::CZuUIElement*) { otherSide(); }
    void adviceSlot(zu::CZuUIElement*) { advice(); }
    void cancelDialogSlot(zu::CZuUIElement*) { cancelDialog(); }
    void chooseLeaderSlot(zu::CZuUIElement*) { chooseLeader(); }
    void switchScreenSlot(zu::CZuUIElement* sender) { switchScreen(sender); }
    // Small layouts: the stats grid on the content's CCBottomView480, the advice button and
    // the bottom cover; large layouts: the menu, the blessings panel and the grid.
    void buildSharedParts(bool blessings);
    // The small layouts' advice button on the screen, its click bound to advice.
    void addAdviceButton();
    // Small layouts: the advice button's face, at the content's SacredAdvice.
    void refreshAdviceButton();
    // Dialogs: on large layouts the shared advisor panel inside holder (none without one), on
    // small ones the advice button bound to "advice".
    void attachDialogAdvice(zu::CZuUIElement* holder);
    // Dialogs: the background picture of the device class on the content's CCBackGround, of
    // the map dialogs (0), the management dialogs (1) or the sacrifice and Mythwalk dialogs (2).
    void setDialogBackground(int variant = 2);
    // After a decision: no later signal reaches the screen, then the next step is queued (the
    // season goes on when none is given).
    void finish(PtrHolder* next = nullptr);

private:
    void clearBlessingLists();
    // Takes the shared panel out of this screen's tree, so that it never goes with the screen.
    void releaseAdviceView();
    // The segment the filter shows; 0 without a filter or before it has chosen one.
    int selectedSegment() const;

    zu::CZuUIElement* blessingListView_ = nullptr;
    std::vector<bool> listFilled_;
};

// Handlers of a screen's buttons, registered with the view under an owner name that the
// layouts' buttons name; every one goes with the screen's removal of its delegates.
template <typename T>
struct NamedSlot {
    const char* name;
    void (T::*handler)(zu::CZuUIElement*);
};
template <typename T>
void registerSlots(const char* owner, T* target, std::initializer_list<NamedSlot<T>> slots) {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    if (!view) return;
    for (const NamedSlot<T>& s : slots)
        view->AddDelegate(owner, owner, new zu::CZuUISlot1<T, zu::CZuUIElement*>(target, s.handler, s.name));
}

// Handlers of check boxes, whose signal carries the box and its new state.
template <typename T>
struct NamedBoxSlot {
    const char* name;
    void (T::*handler)(zu::CZuUIElement*, bool);
};
template <typename T>
void registerBoxSlots(const char* owner, T* target, std::initializer_list<NamedBoxSlot<T>> slots) {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    if (!view) return;
    for (const NamedBoxSlot<T>& s : slots)
        view->AddDelegate(owner, owner, new zu::CZuUISlot2<T, zu::CZuUIElement*, bool>(target, s.handler, s.name));
}

// A clone of the layout template of that name from the game's groups (an empty element when
// the template is missing), made in the UI element bucket.
zu::CZuUIElement* cloneTemplate(const char* name);
// A list view's "sizeMax" as the rectangle its rows' descriptions fit in (empty for none).
DescriptionRect listViewBounds(const zu::CZuUIElement* view);
// A number as "%d".
std::string numberText(int n);
// Sets a label's caption; nothing for a null element.
void setCaption(zu::CZuUIElement* label, const std::string& text);

// The dialogs' background picture: the map dialogs' (0), the management dialogs' (1) or the
// sacrifice and Mythwalk dialogs' (2), by device class.
std::string dialogBackgroundPath(int variant, int32_t deviceClass);

}  // namespace wymr
