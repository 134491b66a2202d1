// The saga as an element that three screens embed (the saga screen, the lost screen and the
// scene screen): a column of years ("Lore" for the ancient years), the chosen year's text, and
// Restore, which asks and then puts the game back to the end of the shown year.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/element/ui_element.h"
#include "game/shell/frame/alert_view_delegate.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/widgets/description_box.h"

namespace zu {
class CZuUIImage;
}

namespace wymr {

class PickListItems;
class PickListItm;

// The label of a saga year's row.
std::string sagaYearLabel(int year);
// The rows' text of a saga from first to last year, one line each, separated by CR; one
// "Lore" row for a saga without years.
std::string sagaYearRows(int firstYear, int lastYear);
// Restore is offered for a year that is neither the ancient lore nor the saga's last year.
bool sagaRestoreOffered(bool allowed, int year, int lastYear);

class SagaView : public zu::CZuUIElement, public DescriptionGiver, public CUIAlertViewDelegate, public CTextureMngr {
public:
    static constexpr int32_t kTextHeightLimit = 10000;

    SagaView();
    ~SagaView() override;
    const char* GetClassName() const override { return "SagaView"; }

    void fillYears();
    void setRestoreAllowed(bool allowed) { restoreAllowed = allowed; }
    // x and y are the view's own position; large layouts only.
    void stretchWhiteBackground(int32_t x, int32_t y);
    // Over another screen: its place for the device class, the white page stretched behind it.
    void placeAsOverlay();
    void showYear(int year);
    // The question; Restore loads the shown year's save.
    void restoreGame();
    void closeSaga();
    void removeDelegates();
    // Restore's real step, after the question: loads the year-end save of that year.
    void restoreYear(int year);

    // DescriptionGiver.
    void descriptionShown(const void* list, int index) override;
    std::string descriptionForItem(const void*, int) override { return ""; }
    DescriptionRect descriptionSize(const void* list) override;
    // CUIAlertViewDelegate.
    void didDismissWithButtonIndex(CMessageView* alertView, int32_t buttonIndex) override;

    zu::CZuUIElement* layoutRoot = nullptr;
    zu::CZuUIElement* clanNameLabel = nullptr;
    zu::CZuUIElement* closeButton = nullptr;
    zu::CZuUIElement* emailButton = nullptr;
    zu::CZuUIElement* sagaText = nullptr;
    zu::CZuUIElement* sagaTextScroll = nullptr;
    zu::CZuUIElement* yearsView = nullptr;
    PickListItems* yearList = nullptr;
    zu::CZuUIImage* marker = nullptr;
    PickListItm* markerRow = nullptr;
    int selectedRow = -1;
    int shownYear = 0;
    bool restoreAllowed = false;
    // The year the open restore question is about.
    int askedYear = 0;

private:
    void registerDelegates();
    void closeSlot(zu::CZuUIElement*) { closeSaga(); }
    void restoreSlot(zu::CZuUIElement*) { restoreGame(); }
    void centreLabel(PickListItm* row) const;
    void dropMarker();
    int32_t yearsWidth() const;
    bool large_;
};

}  // namespace wymr
