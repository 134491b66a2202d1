/*
 * Shows the clan's saga one year at a time and offers to put the game back to the year on show.
 * fillYears turns the log's first and last year into rows; the list reports a chosen row to
 * descriptionShown, which moves the mark and passes the year on to showYear. Row and year are tied
 * by position alone, so the rows must stay consecutive and start at the first year. Restoring and
 * closing both take the view's slots away first and then go on through a deferred call.
 */
#include "game/screens/saga/saga_view.h"

#include <algorithm>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/scene/saga/saga_log.h"
#include "game/screens/kit/management_controller.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr {

namespace {

constexpr char kSagaOwner[] = "SagaView";
constexpr const char* kLargeBackground = "WyMr/textures/Common/SagaBackground.png";
constexpr const char* kSmallBackground = "WyMr/textures/Common/Saga_bg.png";
constexpr const char* kLargeMarker = "WyMr/textures/Common/SagaYearCircle.png";
constexpr const char* kChosenYear = "WyMr/textures/Common/ChosenYear_Saga.png";
constexpr zu::CZuVec2 kSmallRow{66, 41};

zu::CZuVec2 maxOf(const zu::CZuUIElement* e) { return e ? e->GetSizeMax() : zu::CZuVec2{0, 0}; }

zu::CZuVec2 textureSize(const zu::CZuTexture* t) {
    return t ? zu::CZuVec2{int32_t(t->image.width), int32_t(t->image.height)} : zu::CZuVec2{0, 0};
}

void setImage(zu::CZuUIElement* e, zu::CZuTexture* texture) {
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(e)) image->SetTexture(texture);
}

// The embedding screen hears of the close only after the tap has returned.
class PostSagaHide : public PtrHolder {
public:
    void call() override { CNotificationCenter::instance().postNotification(notifSagaHide); }
};

}  // namespace

// Years up to and including the lore year share one label, so a row's text does not identify its
// year; the row's index does.
std::string sagaYearLabel(int year) { return year <= CSagaLog::kLoreYear ? "Lore" : numberText(year); }

// Years 3 to 5, if above the lore year, give three rows: 3, 4 and 5. The first row is written
// before the loop, so a last year below the first still gives one row.
std::string sagaYearRows(int firstYear, int lastYear) {
    std::string text = sagaYearLabel(firstYear);
    for (int year = firstYear + 1; year <= lastYear; ++year) text += "\r" + sagaYearLabel(year);
    return text;
}

bool sagaRestoreOffered(bool allowed, int year, int lastYear) {
    return allowed && year != CSagaLog::kLoreYear && year != lastYear;
}

SagaView::SagaView() : large_(isLargeLayout()) {
    layoutRoot = cloneTemplate("SagaView");
    AddChild(layoutRoot);
    zu::CZuUIElement* background = layoutRoot->FindChild("CCBackGround", true);
    if (large_) {
        setImage(background, loadTexture(kLargeBackground, false, false));
        if (zu::CZuUIElement* white = layoutRoot->FindChild("whiteBg", true)) white->SetVisible(false);
    } else {
        setImage(background, loadTexture(kSmallBackground, false, false));
        SetUpdatable(true);
    }
    clanNameLabel = layoutRoot->FindChild("SVclanNameLabel", true);
    closeButton = layoutRoot->FindChild("SVcloseBut", true);
    emailButton = layoutRoot->FindChild("SVemailBut", true);
    sagaText = layoutRoot->FindChild("SVsagaText", true);
    sagaTextScroll = layoutRoot->FindChild("SVsagaTextScroll", true);
    yearsView = layoutRoot->FindChild("SVYearsView", true);
    // showYear measures the text with this same font. If the two differed, the measured height
    // would not fit the drawn text.
    if (sagaText && fontBook24) zu::CZuUILabel::SetFont(sagaText, fontBook24);
    yearList = new PickListItems();
    registerDelegates();
}

SagaView::~SagaView() {
    // Deferred calls such as restoreYear or a queued fillYears hold a bare pointer to this view
    // and must not run once it is gone.
    CDeferredCalls::instance().cancelTarget(this);
    if (yearList) {
        yearList->detachFromView();
        delete yearList;
    }
    // Attached, the marker went with its row.
    if (!markerRow) delete marker;
    removeDelegates();
    // The loop walks a copy of the list, so a release that changes the list itself does not upset
    // it.
    for (zu::CZuTexture* t : std::vector<zu::CZuTexture*>(textures())) releaseTexture(t);
}

void SagaView::registerDelegates() {
    registerSlots<SagaView>(kSagaOwner, this,
                            {{"closeSaga", &SagaView::closeSlot}, {"restoreGame", &SagaView::restoreSlot}});
}

// Also used while the view lives on, to make its buttons dead before a close or a restore is
// queued; registerDelegates brings them back.
void SagaView::removeDelegates() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

int32_t SagaView::yearsWidth() const { return maxOf(yearsView).x; }

// A column 200 wide and a label 66 wide give x = 67. The label's y goes back to 0, and a null row
// or a row without a label is ignored.
void SagaView::centreLabel(PickListItm* row) const {
    zu::CZuUILabel* label = row ? row->label() : nullptr;
    if (label) label->SetPos({(yearsWidth() - maxOf(label).x) / 2, 0}, false);
}

// Detaches the marker without freeing it. Clearing markerRow hands ownership back to the view,
// whose destructor deletes a marker that has no row.
void SagaView::dropMarker() {
    if (marker && marker->GetParent()) marker->GetParent()->RemoveChild(marker);
    markerRow = nullptr;
}

void SagaView::fillYears() {
    const CSagaLog& saga = SagaLog();
    if (CPlayerClan* clan = ThePlayerClan()) setCaption(clanNameLabel, clan->name);
    const std::string rows = sagaYearRows(saga.FirstYear(), saga.LastYear());
    // A second fill starts over: the rows go, and an attached marker with its row.
    if (!markerRow) delete marker;
    // From here the field describes the new marker made below, which belongs to the view until
    // descriptionShown attaches it to a row.
    markerRow = nullptr;
    {
        zu::CZuUIElementBucketScope bucket;
        marker = new zu::CZuUIImage();
    }
    zu::CZuTexture* markerTexture = loadTexture(large_ ? kLargeMarker : kChosenYear, false, false);
    marker->SetTexture(markerTexture);
    const zu::CZuVec2 markerSize = textureSize(markerTexture);
    marker->SetSizeMin(markerSize);
    marker->SetSizeMax(markerSize);
    marker->SetSizeToContent(true);
    yearList->setItems(rows.c_str(), this);
    if (!large_)
        for (PickListItm* row : yearList->rows) {
            setFixedSize(row, kSmallRow);
            if (zu::CZuUILabel* label = row->label()) {
                setFixedSize(label, kSmallRow);
                label->SetProperty("alignV", int32_t(1));
                label->SetProperty("alignH", int32_t(1));
            }
        }
    yearList->attachToView(yearsView);
    for (size_t i = 0; i < yearList->rows.size(); ++i) {
        PickListItm* row = yearList->rows[i];
        row->clearHighlight();
        centreLabel(row);
        // The marker is placed once, from the first row's label, and keeps this offset as it moves
        // from row to row, so the labels need equal heights. With a column 200 wide, a label 40
        // high and a marker of 50 by 50 it lands at 75, -5.
        if (large_ && i == 0) {
            const zu::CZuUILabel* label = row->label();
            marker->SetPos({yearsWidth() / 2 - markerSize.x / 2, maxOf(label).y / 2 - markerSize.y / 2}, false);
        }
    }
    // Opens on the latest year. The check keeps an empty list from asking for row -1.
    if (!yearList->rows.empty()) yearList->selectRow(int(yearList->rows.size()) - 1);
}

// With a first year of 3, row 2 shows year 5. The large layout moves one marker element between
// rows, while the small one gives the row itself the chosen picture.
void SagaView::descriptionShown(const void*, int n) {
    selectedRow = n;
    if (n >= 0 && n < int(yearList->rows.size())) {
        PickListItm* row = yearList->rows[size_t(n)];
        dropMarker();
        centreLabel(row);
        row->SetProperty("alignH", int32_t(2));
        if (large_) {
            // markerRow is set together with the attachment: while it is set, the row owns the
            // marker and the view must not delete it.
            markerRow = row;
            if (marker) row->AddChild(marker);
        } else {
            setImageLooks(row, loadTexture(kChosenYear, false, false));
            row->SetSizeMin(kSmallRow);
            row->SetSizeMax(kSmallRow);
        }
    }
    showYear(SagaLog().FirstYear() + n);
}

// The whole years column, measured from its own corner.
DescriptionRect SagaView::descriptionSize(const void*) {
    const zu::CZuVec2 size = maxOf(yearsView);
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

// Lays the page out from the text's measured height. The text gets that height, and the wrapper
// the larger of it and the scroller's height, so a short year still fills the scroller.
void SagaView::showYear(int year) {
    // restoreGame asks about this year.
    shownYear = year;
    const CSagaLog& saga = SagaLog();
    // The line break and the space after it add one more line to the text, and the measurement
    // below includes it.
    const std::string caption = formatString("%s\n ", saga.YearText(year).c_str());
    setCaption(sagaText, caption);
    int32_t measured = 0;
    if (sagaText) {
        const int32_t width = maxOf(sagaText).x;
        measured = measureText(caption.c_str(), fontBook24, width, kTextHeightLimit, 0, 0).y;
        // Room below the last line for the font's descent.
        sagaText->SetSizeMin({width, measured});
        sagaText->SetSizeMax({width, measured + 20});
        sagaText->SetSize({width, measured}, false);
    }
    if (zu::CZuUIElement* restore = layoutRoot->FindChild("butRestore", true))
        restore->SetVisible(sagaRestoreOffered(restoreAllowed, year, saga.LastYear()));
    if (zu::CZuUIElement* wrapper = layoutRoot->FindChild("sagaTextWraper", true)) {
        const zu::CZuVec2 scroller = maxOf(sagaTextScroll);
        // With a scroller 500 high, a text of 300 gives a wrapper of 500 and a text of 900 one of
        // 900. Without a text element measured is 0 and the scroller's height stands.
        setFixedSize(wrapper, {scroller.x, std::max(scroller.y, measured)});
    }
}

// Cancels the view's own position and the screen's side margins, so the white page reaches past
// both sides of the design area. With offset 60, scale 2, a design width of 1024 and the view at
// 271, 20, the page is 1086 wide and sits at -301, -20.
void SagaView::stretchWhiteBackground(int32_t x, int32_t y) {
    if (!large_) return;
    zu::CZuUIElement* white = layoutRoot->FindChild("whiteBg", true);
    if (!white) return;
    white->SetVisible(true);
    const ScreenMetrics& metrics = ScreenMetrics::instance();
    const float offset = float(metrics.horizontalOffset()), scale = metrics.scale();
    const auto [width, height] = metrics.designSize();
    white->SetSizeMin({width + int32_t(2 * offset / scale + 2), height});
    white->SetPos({int32_t(-offset / scale) - x, -y}, false);
}

void SagaView::placeAsOverlay() {
    const int32_t device = ScreenMetrics::instance().deviceClass();
    // stretchWhiteBackground has to get the same numbers as SetPos, since it subtracts them again.
    if (device == kDeviceNormal) {
        SetPos({271, 20}, false);
        stretchWhiteBackground(271, 20);
    } else if (device == kDeviceLarge) {
        SetPos({122, 10}, false);
        stretchWhiteBackground(122, 10);
    }
}

void SagaView::restoreGame() {
    // Kept apart from shownYear, so the answer applies to the year named in the question even if
    // another year is shown meanwhile.
    askedYear = shownYear;
    const std::string text = formatString(
        "Are you sure you want to restore the game to the end of %d? All subsequent progress will be discarded.",
        shownYear);
    CMessageView::show("Really Restore?", text.c_str(), this, "Cancel", "Restore");
}

void SagaView::didDismissWithButtonIndex(CMessageView*, int32_t buttonIndex) {
    // Index 1 is the Restore button; other answers change nothing.
    if (buttonIndex != 1) return;
    // Keeps a second tap from asking again while the load is queued. restoreYear registers the
    // slots again if the load fails.
    removeDelegates();
    // After the question has gone, so that a failure can say so in an alert of its own.
    CDeferredCalls::instance().add(new MethodPtrHolder1<SagaView, void, int>(this, &SagaView::restoreYear, askedYear),
                                   0);
}

void SagaView::restoreYear(int year) {
    // A save that cannot be read leaves the game and this view as they were.
    if (!Game::instance().loadGame(year)) registerDelegates();
}

// Taking the slots away first means a second tap cannot queue a second notification.
void SagaView::closeSaga() {
    removeDelegates();
    CDeferredCalls::instance().add(new PostSagaHide(), 0);
}

}  // namespace wymr
