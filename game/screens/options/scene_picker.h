// The developer's panel over the controls screen: any scene queued by its number (four
// digits), a scene's eligibility tried, battle outcomes pushed, and numbered debug commands
// that change the game state. It closes itself before it acts.
#pragma once

#include <array>
#include <string>

#include "game/shell/frame/ui_controller.h"
#include "game/shell/widgets/description_box.h"

namespace zu {
class CZuUIElement;
}

namespace wymr {

class PickListItems;

class ScenePicker : public CUIController, public DescriptionGiver {
public:
    static constexpr int kFirstScene = 1, kLastScene = 1760;
    static constexpr int kCommandCount = 61;
    static constexpr int kDueAtOnce = -123;

    ScenePicker();
    ~ScenePicker() override;

    // The four digits live as long as the program: 1, 6, 7, 0 at start.
    static std::array<int, 4>& digits();
    static int sceneNumber();
    // The command names in row order (row n is command n).
    static const std::array<const char*, kCommandCount>& commandNames();
    // Runs command n (1..61); a number outside that sets a battle test value or nothing.
    static void runCommand(int n);

    void showDigits();
    // The player clan's morale, victory and standing line.
    void showClanInfo();
    void step(int digit, int by);
    void close();
    void queueScene(zu::CZuUIElement* = nullptr);
    void queueSceneAndGo(zu::CZuUIElement* = nullptr);
    void tryScene(zu::CZuUIElement* = nullptr);
    void cancelPicker(zu::CZuUIElement* = nullptr) { close(); }
    void pushWin(zu::CZuUIElement* = nullptr);
    void pushLose(zu::CZuUIElement* = nullptr);
    void switchToDebug(zu::CZuUIElement* = nullptr);
    void switchToScenes(zu::CZuUIElement* = nullptr);
    void doDebug(zu::CZuUIElement* = nullptr);

    // DescriptionGiver.
    std::string descriptionForItem(const void*, int) override { return ""; }
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int index) override { chosenRow = index + 1; }

    zu::CZuUIElement* layoutRoot = nullptr;
    PickListItems* commandItems = nullptr;
    zu::CZuUIElement* debugListView = nullptr;
    zu::CZuUIElement* numberField = nullptr;
    zu::CZuUIElement* switchButton = nullptr;
    zu::CZuUIElement* queueButton = nullptr;
    zu::CZuUIElement* tryButton = nullptr;
    zu::CZuUIElement* sceneName = nullptr;
    zu::CZuUIElement* clanInfo = nullptr;
    zu::CZuUIElement* digitLabels[4] = {};
    int chosenRow = 0;

private:
    template <int Digit>
    void inc(zu::CZuUIElement*) { step(Digit, 1); }
    template <int Digit>
    void dec(zu::CZuUIElement*) { step(Digit, -1); }
    void registerHandlers();
    void showSceneWidgets(bool scenes);
    void removeNow();
    zu::CZuUIElement* child(const char* name) const;
};

}  // namespace wymr
