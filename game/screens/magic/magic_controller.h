// The magic screen (kind 6): the deities the clan worships; for the one picked its name and
// description, its holy place with picture and what it supports, and up to four blessings as
// boxes, as many of them permanent as the holy place supports. Its buttons open the build,
// sacrifice and Mythwalk dialogs.
#pragma once

#include <memory>
#include <string>

#include "game/screens/kit/management_controller.h"

namespace wymr {

class CCheckBox;
class DeityListItem;
class MagicController;

// The deity row the magic screen picked last (from 0), kept for the run.
extern int selectedDeityRow;

class CMagicDescriptionGiver : public DescriptionGiver {
public:
    CMagicDescriptionGiver(zu::CZuUIElement* view, MagicController* screen) : deityView(view), owner(screen) {}
    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int row) override;

    zu::CZuUIElement* deityView;
    MagicController* owner;
};

// The line under the holy place: what the deity's holy place supports or what stands in the
// way of building one; code is the build check's.
std::string holyPlaceLine(int deity, int level, int code);
// The holy place's picture for the line, empty for none.
std::string holyPlacePicture(int deity, int level);
// The result panel's text when more blessings are checked than the holy place supports.
std::string tooManyBlessingsText(int level, int code);

class MagicController : public ManagementController {
public:
    static constexpr int kRows = 4;
    // The box's blink after a refusal: visible, hidden, visible and unchecked.
    static constexpr float kBlinkSeconds[3] = {0.2f, 0.4f, 0.6f};

    explicit MagicController(bool menuOnLoad = false);
    ~MagicController() override;

    void refreshFromClan() override;
    int advisorIndex() override { return 4; }
    void willSwitchScreen() override { commitBlessings(); }

    // The deity of list row r (from 0) shown, after the deity shown so far is committed.
    void showDeity(int row);
    // Holy-place blessings left unchosen are chosen, in slot order, up to the level.
    void commitBlessings();
    void checkboxChanged(zu::CZuUIElement* box, bool);
    void closeResults(zu::CZuUIElement*);
    void build(zu::CZuUIElement*);
    void sacrifice(zu::CZuUIElement*);
    void showQuestDialog(zu::CZuUIElement*);
    // One step of a refused box's blink.
    void setBoxState(CCheckBox* box, bool visible, bool checked);
    int checkedCount() const;
    // The deity at the picked row, 0 before a pick.
    int pickedDeity() const;

    zu::CZuUIElement* deityView = nullptr;
    zu::CZuUIElement* buildButton = nullptr;
    std::unique_ptr<DeityListItem> deityList;
    zu::CZuUIElement* deityDescription = nullptr;
    zu::CZuUIElement* deityName = nullptr;
    CCheckBox* boxes[kRows] = {};
    zu::CZuUIElement* labels[kRows] = {};
    int16_t pickedRow = -1;
    zu::CZuUIElement* sacrificeButton = nullptr;
    zu::CZuUIElement* templeImage = nullptr;
    zu::CZuUIElement* templeSizeInfo = nullptr;
    bool settingBoxes = false;
    std::unique_ptr<CMagicDescriptionGiver> giver;

private:
    void showBlessingRow(int deity, int slot);
    void restyle(CCheckBox* box);
    bool sacrificeMarks_[kRows] = {};
};

}  // namespace wymr
