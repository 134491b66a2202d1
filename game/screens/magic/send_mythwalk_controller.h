// The Mythwalk sending dialog (kind 26): the nine Mythwalks with their texts, whether the clan
// can undertake the chosen one, the clan member who takes the deity's role, and the help of
// the tribe or of an allied clan or one that owes favours; its go button opens the Mythwalk.
#pragma once

#include <memory>
#include <string>

#include "game/screens/map/map_controller.h"

namespace wymr {

class ListFilter;
class PickListItems;

// 2 when the clan's main deity and the Mythwalk are one of the pairs that play together, else 1.
int mythwalkPairValue(int16_t mainDeity, int mythwalk);

class SendMythwalkController : public MapController {
public:
    static constexpr int kOpeningMythwalk = 7;
    static constexpr int kVarHelper = 33, kVarRole = 75, kVarTribeHelps = 108, kVarPair = 226;

    SendMythwalkController();
    ~SendMythwalkController() override;

    void viewDidLoad() override;
    void refreshFromClan() override;
    int advisorIndex() override { return 7; }
    std::string leaderPickerCaption() override;
    void selectRow(int row) override;
    int16_t clanAt(int row) override;
    int rowCount() override;
    void showLeaderFace() override;

    // DescriptionGiver.
    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int index) override;

    void helperTabChanged();
    // The chosen Mythwalk's text, whether it can be undertaken, and its suggested person.
    void mythwalkRule();
    void performQuest(zu::CZuUIElement*);
    // The leader face's description, below and right of the face in the dialog's content.
    void handleLeaderTap(zu::CZuUIElement*);
    bool canUndertake() const { return available_; }

    int chosenMythwalk = 0;
    int chosenHelper = 0;
    std::unique_ptr<PickListItems> mythwalks;
    std::unique_ptr<PickListItems> helpers;
    zu::CZuUIElement* mythwalkView = nullptr;
    zu::CZuUIElement* mythwalkText = nullptr;
    zu::CZuUIElement* textScroller = nullptr;
    zu::CZuUIElement* unavailableNote = nullptr;
    zu::CZuUIElement* helperCaption = nullptr;
    ListFilter* helperFilter = nullptr;
    zu::CZuUIElement* clansView = nullptr;
    zu::CZuUIElement* tribeHelpBox = nullptr;

private:
    int helperTab() const;

    bool available_ = false;
};

}  // namespace wymr
