// The build dialog (kind 24): for the deity the magic screen picked, its name, rune and holy
// place pictures, whether a greater holy place can be built, and a button per level that
// builds the next level or reduces the current one.
#pragma once

#include "game/screens/kit/management_dialog.h"

namespace wymr {

// The text key of a build check code; any code outside -3..0 is "BuildPossible".
const char* buildCheckKey(int code);

struct LevelButton {
    bool shown;
    int tag;      // the level the button sets
    bool reduce;  // it lowers the level: captioned "Reduce"
};
// The shrine, temple and great-temple buttons at the current level and check code.
struct LevelButtons {
    LevelButton shrine, temple, great;
};
LevelButtons levelButtons(int level, int code);

class BuildController : public ManagementDialog {
public:
    BuildController();
    void refreshFromClan() override;
    void setTempleCode(zu::CZuUIElement* button);

    zu::CZuUIElement* deityName = nullptr;
    zu::CZuUIElement* shrineButton = nullptr;
    zu::CZuUIElement* templeButton = nullptr;
    zu::CZuUIElement* greatTempleButton = nullptr;
    zu::CZuUIElement* runeImage = nullptr;
    zu::CZuUIElement* shrineImage = nullptr;
    zu::CZuUIElement* templeImage = nullptr;
    zu::CZuUIElement* greatTempleImage = nullptr;
    zu::CZuUIElement* templeGroup = nullptr;
    zu::CZuUIElement* greatTempleGroup = nullptr;
    zu::CZuUIElement* sentenceLabel = nullptr;
};

}  // namespace wymr
