// The Other Side screen: the explanation page of a main management screen, with its icon,
// label, help text from "WyMr/Help/", arch picture and the blessing list of the kind. Closing
// it, or the back key, shows the current main screen again.
#pragma once

#include <string>

#include "game/screens/kit/management_controller.h"

namespace wymr {

struct OtherSideRow {
    const char* icon;
    const char* label;
    const char* help;
    const char* arch;
};
// Kinds 1 to 10; any other kind has a row of null texts.
OtherSideRow otherSideRow(int kind);

// The help text of a kind from its file, whole; empty for a missing or empty file or a kind
// without one.
std::string otherSideHelpText(int kind);

class OtherSideController : public ManagementController {
public:
    explicit OtherSideController(int kind);

    void refreshFromClan() override;
    void viewDidDisappear(bool animated) override;
    bool onBackPressed() override;
    zu::CZuUIElement* blessingListView() override { return listView; }
    void close();

    zu::CZuUIElement* archImage = nullptr;
    zu::CZuUIElement* infoText = nullptr;
    zu::CZuUIElement* screenImage = nullptr;
    zu::CZuUIElement* screenLabel = nullptr;
    zu::CZuUIElement* scroller = nullptr;
    zu::CZuUIElement* scrollerView = nullptr;
    zu::CZuUIElement* listView = nullptr;

private:
    void closeSlot(zu::CZuUIElement*) { close(); }
};

}  // namespace wymr
