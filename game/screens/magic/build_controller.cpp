/*
 * Fills the build dialog for the deity in selectedDeity and applies the level the player chooses.
 * A refresh asks the clan for the deity's current level and a build check code, and levelButtons
 * turns the two into three button states. Each button carries its target level as its tag, so a
 * single slot serves them all: it reads the tag back, sets the level and finishes the dialog.
 */
#include "game/screens/magic/build_controller.h"

#include "engine/ui/widget/ui_label.h"
#include "game/clan/magic/blessing_tables.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/text/format_string.h"
#include "game/shell/widgets/tag_addition.h"

namespace wymr {

namespace {

// The tag is stored as text on the element and is the only link between the button and the level
// setTempleCode will set.
void place(zu::CZuUIElement* button, const LevelButton& b) {
    if (!button) return;
    button->SetVisible(b.shown);
    button->SetPropertyString("tag", numberText(b.tag).c_str());
    if (b.reduce) setCaption(button, "Reduce");
}

void hide(zu::CZuUIElement* e) {
    if (e) e->SetVisible(false);
}

}  // namespace

const char* buildCheckKey(int code) {
    switch (code) {
    case 0: return "BuildImpossible";
    case -1: return "CantAfford";
    case -2: return "CantWorship";
    case -3: return "CantRitual";
    default: return "BuildPossible";
    }
}

// The code governs only the button that builds upward; reducing is offered whatever the code is.
// At level 1 with code 1, the shrine button reduces to 0 and the temple button builds 2. With code
// -1 the temple button disappears and "Reduce" stays.
LevelButtons levelButtons(int level, int code) {
    const bool can = code == 1;
    switch (level) {
    case 0: return {{can, 1, false}, {false, 0, false}, {false, 0, false}};
    case 1: return {{true, 0, true}, {can, 2, false}, {false, 0, false}};
    case 2: return {{false, 0, false}, {true, 1, true}, {can, 3, false}};
    default: return {{false, 0, false}, {false, 0, false}, {true, 2, true}};
    }
}

BuildController::BuildController() : ManagementDialog("BuildController", kScreenBuild) {
    registerSlots<BuildController>("BuildController", this, {{"setTempleCode", &BuildController::setTempleCode}});
    deityName = contentChild("dietyName");
    shrineButton = contentChild("buildShrineBut");
    templeButton = contentChild("buildTempleBut");
    greatTempleButton = contentChild("buildGreatTempleBut");
    runeImage = contentChild("runeImage");
    shrineImage = contentChild("shrineImg");
    templeImage = contentChild("templeImg");
    greatTempleImage = contentChild("greatTempleImg");
    templeGroup = contentChild("templeGroup");
    greatTempleGroup = contentChild("templeGreat");
    sentenceLabel = contentChild("sizeExplorationLabel");
}

void BuildController::refreshFromClan() {
    ManagementDialog::refreshFromClan();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    const int d = selectedDeity;
    const std::string name = WorldDeityName(d);
    const int code = clan->BuildCheck(d);
    // The sentence is the data's text used as a format for the deity's name.
    setCaption(sentenceLabel, formatLocalized(buildCheckKey(code), name));
    setCaption(deityName, name);
    const LevelButtons buttons = levelButtons(clan->TempleLevel(d), code);
    place(shrineButton, buttons.shrine);
    place(templeButton, buttons.temple);
    place(greatTempleButton, buttons.great);
    // Must come after the buttons are placed, since place would show them again. A deity whose
    // highest level is 1 loses both the temple and great temple parts; one with 2 loses only the
    // great temple.
    const int highest = blessings::MaxLevel(d);
    if (highest < 3) {
        hide(greatTempleButton);
        hide(greatTempleGroup);
    }
    if (highest < 2) {
        hide(templeButton);
        hide(templeGroup);
    }
    // The rune is loaded without a check, while each holy place picture is loaded only if its file
    // exists.
    const struct {
        zu::CZuUIElement* image;
        const char* format;
        bool always;
    } pictures[] = {{runeImage, "WyMr/textures/T/%s-rune.png", true},
                    {shrineImage, "WyMr/textures/T/%s-shrine.png", false},
                    {templeImage, "WyMr/textures/T/%s-temple.png", false},
                    {greatTempleImage, "WyMr/textures/T/%s-great.png", false}};
    for (const auto& p : pictures) {
        auto* image = dynamic_cast<zu::CZuUIImage*>(p.image);
        const std::string path = formatString(p.format, name.c_str());
        // A missing holy-place picture leaves the image as laid out.
        if (image && (p.always || dataFileExists(path.c_str()))) image->SetTexture(loadTexture(path.c_str(), false, false));
    }
}

// The tag is the level to end up at, not a step up or down: from a shrine, 2 enlarges it and 0
// removes it.
void BuildController::setTempleCode(zu::CZuUIElement* button) {
    playSoundEffect("BuildTemple");
    // Building takes what the clan model's level change takes; the dialog charges nothing.
    if (CPlayerClan* clan = ThePlayerClan()) clan->SetTempleLevel(selectedDeity, tagOf(button));
    finish();
}

}  // namespace wymr
