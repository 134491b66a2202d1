// Pick lists: a scrollable column of text rows from which the player picks one. The screen
// owns the list (PickListItems), which makes the rows (PickListItm), keeps the selection and
// puts the rows into the layout's PickListView. A tap selects a row and toggles its
// description box beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/widget/ui_button.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/widgets/description_box.h"

namespace zu {
class CZuGxFont;
class CZuUIImage;
class CZuUILabel;
}  // namespace zu

namespace wymr {

class PickListItems;
class PtrHolder;

class PickListItm : public zu::CZuUIButton, public CTextureMngr {
public:
    // The rows that cannot be picked (headings of the rows under them).
    static constexpr zu::CZuColour kGrey{128, 128, 128, 255};
    static constexpr const char* kLabelName = "PickListItmLabel";

    explicit PickListItm(int index);
    ~PickListItm() override;
    const char* GetClassName() const override { return "PickListItm"; }
    bool HandleClick(zu::CZuUIEventClick* event) override;

    virtual void setText(const char* text, DescriptionRect bounds);
    virtual void setOwner(PickListItems* list) { owner = list; }
    virtual void toggleDescription(int shownIndex, int32_t x, int32_t y);
    virtual void showDescription(const char* text, int32_t x, int32_t y);

    void select();
    void deselect();
    void setHighlightOnSelect(bool on);
    void hideDescription();
    // Both styles back to the transparent picture.
    void clearHighlight();
    zu::CZuUILabel* label() const;

    int index;
    PickListItems* owner = nullptr;
    DescriptionGiver* delegate = nullptr;
    zu::CZuGxFont* font = nullptr;
    int shownDescription = -1;
    DescriptionBox* descriptionBox = nullptr;
    PtrHolder* hideObserver = nullptr;
    bool selected = false;
    bool highlightOnSelect = true;
    // Subclasses that draw through the render-to-texture queue keep their requests here.
    PtrHolder* renderRequests[2] = {nullptr, nullptr};
    bool selectable = true;
    zu::CZuColour selectedTextColour{0, 0, 0, 255};
    zu::CZuColour normalTextColour{0, 0, 0, 255};

private:
    void setStyleTexture(zu::CZuTexture* texture);
    int shownAtPress_ = -1;
};

// The lore screen's rows: the knowledge mark at the end of a myth's title becomes an icon
// beside it, and a typographic apostrophe shows as a plain one (lore_list.h).
class LoreListItm : public PickListItm {
public:
    explicit LoreListItm(int rowIndex) : PickListItm(rowIndex) {}
    const char* GetClassName() const override { return "LoreListItm"; }
    void setText(const char* text, DescriptionRect bounds) override;

    zu::CZuUIImage* markImage = nullptr;
    std::string markIcon;
};

// The war screen's raid rows: variant 0 the clan's own raids, 1 raids on the clan. A row
// shows the outcome icon of its raid beside the other side's name (war_rows.cpp).
class RaidListItm : public PickListItm {
public:
    RaidListItm(int rowIndex, int rowVariant) : PickListItm(rowIndex), variant(rowVariant) {}
    const char* GetClassName() const override { return "RaidListItm"; }
    void setText(const char* text, DescriptionRect bounds) override;

    int variant;
    zu::CZuUIImage* icon = nullptr;
};

// A fortification's row: its icon beside its name; a "-" line is a grey note without one
// (war_rows.cpp).
class FortificationListItm : public PickListItm {
public:
    explicit FortificationListItm(int rowIndex) : PickListItm(rowIndex) {}
    const char* GetClassName() const override { return "FortificationListItm"; }
    void setText(const char* text, DescriptionRect bounds) override;

    zu::CZuUIImage* icon = nullptr;
};

// The outcome icon of a raid's result code (1 victory, -1 defeat, 100 and 200 a cattle raid
// that succeeded or failed); null for any other code.
const char* raidOutcomeIcon(int code);
// A fortification's icon from its name as the row shows it, blanks kept.
std::string fortificationIconPath(const std::string& name);

class PickListView : public zu::CZuUIScrollableView {
public:
    static constexpr int kScrollRetries = 10;
    static constexpr int32_t kWheelStep = 18;

    const char* GetClassName() const override { return "PickListView"; }
    void OnUpdate(int32_t deltaMs) override;
    bool HandleClick(zu::CZuUIEventClick* event) override;
    void OnScrollPositionChanged() override;
    static zu::CZuManaged* Create();

    PickListItems* owner = nullptr;
    zu::CZuVec2 target{0, 0};
    bool scrollPending = false;
    int scrollAttempts = 0;
};

class PickListItems {
public:
    PickListItems() = default;
    virtual ~PickListItems();
    PickListItems(const PickListItems&) = delete;
    PickListItems& operator=(const PickListItems&) = delete;

    void setItems(const char* text, DescriptionGiver* delegate);
    void setLoreItems(const char* text, DescriptionGiver* delegate);
    // Lines end at CR only; the rows are appended to those there, attached or not.
    void setRaidItems(const char* text, DescriptionGiver* delegate);
    // Fortification rows, a row a CR- or LF-separated line, rebuilt like setItems.
    void setFortificationItems(const char* text, DescriptionGiver* delegate);
    void setRowVariant(int variant) { rowVariant = variant; }
    void attachToView(zu::CZuUIElement* view);
    void detachFromView();
    void selectRow(int n);
    void markSelected(PickListItm* row);
    void clearSelection();
    void setVisible(bool visible);

    std::vector<PickListItm*> rows;
    int selectedRow = -1;
    zu::CZuUIElement* view = nullptr;
    bool filled = false;
    int16_t pickedValue = -1;
    zu::CZuUIElement* container = nullptr;
    bool keepSelection = true;
    int rowVariant = 0;

protected:
    using MakeRow = std::function<PickListItm*(int index)>;
    enum class OldRows { kRebuild, kKeep };
    // The fill operations' common body: with kRebuild the old rows of an attached list go and
    // an empty text leaves filled alone; then rows made by make, split at the first of
    // terminators.
    void fillRows(const char* text, DescriptionGiver* delegate, const char* terminators, const MakeRow& make,
                  OldRows old = OldRows::kRebuild);
    void destroyRows();
};

// The screen scale that rows place their boxes by: the metrics' own, or 1 while the metrics
// come from a screen without a size (their scale is then 0, and a box would go to infinity).
float rowPlacementScale(const ScreenMetrics& metrics = ScreenMetrics::instance());

// The lines of a fill: text with one CR appended, cut before the first of terminators
// each time; the empty text makes none.
std::vector<std::string> splitPickListRows(const char* text, const char* terminators);

}  // namespace wymr
