/*
 * Fills the moot dialog from the player clan and writes the chosen policy back when it is
 * confirmed. refreshDialog turns the stored policy number into one ticked box, boxTapped keeps the
 * ticks exclusive, and setPolicy turns the ticks back into a number. Ticking alone changes only
 * the screen; the clan changes in setPolicy. Without a player clan, refreshing and setting both do
 * nothing.
 */
#include "game/screens/relations/moot_controller.h"

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/text/localize.h"
#include "game/shell/widgets/check_box.h"

namespace wymr {

// The tests run from the outermost band inwards on each side, so their order decides the word. The
// lowest band starts below -65: -66 is "grim", while -65 falls through to "ugly". Values from -5
// to 5 match no test and give "reserved".
const char* tribalMoodWord(int32_t v) {
    if (v >= 66) return "jubilant";
    if (v >= 51) return "splendid";
    if (v >= 36) return "happy";
    if (v >= 21) return "contented";
    if (v >= 6) return "optimistic";
    if (v < -65) return "grim";
    if (v <= -51) return "ugly";
    if (v <= -36) return "gloomy";
    if (v <= -21) return "dissatisfied";
    if (v <= -6) return "worried";
    return "reserved";
}

// The first true flag wins, in the order merits, generous, ill.
int16_t mootPolicy(bool merits, bool generous, bool ill) { return merits ? 1 : generous ? 2 : ill ? 4 : 3; }

std::string tribalMoodCaption(const char* format, const std::string& ruler, const std::string& mood) {
    return formatText("TribalMood", format, ruler, mood);
}

MootController::MootController() : ManagementDialog("MootController", kScreenMoot, 6) {
    tribeName = contentChild("tribeName");
    tribalMood = contentChild("tribalMood");
    merits = box("merits");
    generous = box("generous");
    ill = box("ill");
    friends = box("friends");
    boxSlots<MootController>({{"radioButtonTapped", &MootController::boxTapped}});
    slots<MootController>({{"setPolicy", &MootController::setPolicy}});
}

void MootController::refreshDialog() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    if (const CTribe* tribe = clan->tribe >= 1 ? TribeById(clan->tribe) : nullptr; tribe && tribeName)
        setCaption(tribeName, tribe->name);
    const std::string ruler = clan->KingText();
    const char* word = tribalMoodWord(ScriptVarGetInt(kVarTribalMood));
    setCaption(tribalMood, tribalMoodCaption(localizeString("TribalMood"), ruler, word));
    radioMode({merits, generous, ill, friends});
    // The index is the stored policy number, not the order of the boxes on screen: friends is 3
    // and ill is 4, matching mootPolicy. A stored value outside 1..4 leaves all four unticked.
    CCheckBox* const byPolicy[] = {nullptr, merits, generous, friends, ill};
    const int p = clan->moodPolicy;
    for (int i = 1; i <= 4; ++i)
        if (byPolicy[i]) byPolicy[i]->SetChecked(i == p);
}

void MootController::boxTapped(zu::CZuUIElement* tapped, bool) { checkExclusively(tapped, {merits, generous, ill, friends}); }

void MootController::setPolicy(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    playSoundEffect("Moot");
    clan->moodPolicy = mootPolicy(isChecked(merits), isChecked(generous), isChecked(ill));
    finish();
}

}  // namespace wymr
