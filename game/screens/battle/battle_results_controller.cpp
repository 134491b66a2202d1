/*
 * Shows the outcome of a battle as a scene's text followed by a table of killed and wounded for
 * both sides. The constructor does all the work in order: it binds the layout, starts the scene,
 * hides the layout and lets initializeFromScene fill it and show it again. The figures and the
 * enemy's identity come from the shared script variables, so they have to be set by the time the
 * table is built. The enemy may be a clan or a tribe, which the two lookup methods tell apart.
 */
#include "game/screens/battle/battle_results_controller.h"

#include <algorithm>

#include "engine/ui/widget/ui_label.h"
#include "game/clan/combat/raid_rules.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/battle/battle_controller.h"
#include "game/screens/kit/management_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"

namespace wymr {

namespace {

constexpr int kResultsTextLimit = 10240;
constexpr zu::CZuColour kResultsValueColour{0, 0, 0, 0xFF};
constexpr zu::CZuColour kResultsRowColour{0x4E, 0x2A, 0x18, 0xFF};

// One row of the loss table: its text (filled with the troop word) and the variables of
// the player's and the enemy's column.
struct LossRow {
    const char* format;
    bool elite;
    bool bold;
    // Indices into ScriptVars. The two columns follow no common order: killed elite fighters are
    // 122 for ours and 123 for theirs, but the wounded are 125 and 124, so one cannot be computed
    // from the other.
    int ours, theirs;
};
constexpr LossRow kLossRows[] = {
    {"%s killed", true, true, 122, 123},
    {"%s wounded", true, false, 125, 124},
    {"%s killed", false, true, 118, 119},
    {"%s wounded", false, false, 121, 120},
};

zu::CZuUILabel* addResultsLabel(zu::CZuUIElement* parent, const std::string& text, zu::CZuGxFont* font,
                                zu::CZuColour colour, int32_t alignH, int x, int y, int width) {
    zu::CZuUILabel* label;
    {
        zu::CZuUIElementBucketScope bucket;
        label = new zu::CZuUILabel();
    }
    zu::CZuUILabel::SetCaption(label, text.c_str());
    if (font) zu::CZuUILabel::SetFont(label, font);
    zu::CZuUILabel::SetTextColour(label, colour);
    label->SetProperty("alignH", alignH);
    // The height is measured for the given width and font, so long text wraps within the label;
    // callers read it back through GetSize to move down a row.
    const int h = measureText(text.c_str(), font, width, kResultsTextLimit, alignH, 0).y;
    placeElement(label, x, y, width, h);
    if (parent) parent->AddChild(label);
    return label;
}

}  // namespace

BattleResultsController::BattleResultsController(int scene) {
    layoutRoot = cloneTemplate("BattleResultsController");
    contentElement = layoutRoot;
    AddChild(layoutRoot);
    auto child = [&](const char* name) { return layoutRoot->FindChild(name, true); };
    leftResult = child("leftResult");
    rightResult = child("rightResult");
    closeButton = child("closeBut");
    speakerFace = child("speakerFace");
    speakerName = child("speakerName");
    pageScroll = dynamic_cast<zu::CZuUIScrollableView*>(child("scroller"));
    pageHolder = child("scrollerView");
    textLabel = dynamic_cast<zu::CZuUILabel*>(child("introText"));
    // Comes before initializeFromScene, which reads the scene's text and the script variables.
    startScene(scene);
    layoutRoot->SetVisible(false);
    MythController::viewDidLoad();
    if (pageHolder) pageHolder->SetModulatesColour(true);
    if (textLabel) zu::CZuUILabel::GetTextColour(textLabel, &savedTextColour);
    initializeFromScene();
}

int16_t BattleResultsController::enemyClanIndex() const {
    const CScriptValue& v = ScriptVars[kEnemyVariable];
    const CClan* player = PlayerClan();
    const int16_t own = player ? player->index : 1;
    // A tribe, given by a tribe index or a negative number, has no clan index, so the player's own
    // stands in; enemyName handles the tribe itself.
    if (v.TribeIndex() != 0 || v.ToInt() < 0) return own;
    const int16_t c = ScriptClanIndex(v);
    // No clan (0) is the player's own; an index past the clans is the first clan.
    if (c == 0) return own;
    // With 20 clans, 7 stays 7, while 25 or a negative index becomes 1.
    return c >= 1 && c <= ClanCount() ? c : int16_t{1};
}

std::string BattleResultsController::enemyName() const {
    const CScriptValue& v = ScriptVars[kEnemyVariable];
    // A tribe index wins; otherwise a negative number is the tribe's id with its sign turned, so
    // -3 means tribe 3. Zero means the enemy is a clan.
    const int tribe = v.TribeIndex() != 0 ? v.TribeIndex() : v.ToInt() < 0 ? -v.ToInt() : 0;
    if (tribe != 0) {
        const CTribe* t = TribeById(tribe);
        return t ? t->name : std::string();
    }
    const CClan* clan = ClanByIndex(enemyClanIndex());
    return clan ? clan->name : std::string();
}

void BattleResultsController::showResultPicture(zu::CZuUIElement* image, const char* name) {
    if (!image) return;
    const std::string path = std::string("WyMr/textures/Battle/") + (name ? name : "");
    zu::CZuTexture* texture = dataFileExists(path.c_str()) ? loadTexture(path.c_str(), false, false) : nullptr;
    // A picture that is missing or fails to load is replaced, so the element does not keep an
    // earlier one.
    if (!texture) texture = screenGroupTexture("Clear64x64");
    applyPicture(image, texture, true);
}

void BattleResultsController::initializeFromScene() {
    stopMusic();
    playAdventureJingle("BattleSounds");
    showSpeaker();
    const CClan* player = PlayerClan();
    int d = 0, y = 0;
    if (textLabel) {
        const char* text = CScene::SceneText();
        zu::CZuUILabel::SetCaption(textLabel, text);
        d = textLabel->GetSizeMax().x;
        const int h = measureText(text, zu::CZuUILabel::GetFont(textLabel), d, kResultsTextLimit, 0, 0).y;
        placeElement(textLabel, 0, 0, d, h);
        y = h + 30;
    }
    const int16_t enemy = enemyClanIndex();
    // Both names must be non-empty before the generic words are used, so the table never mixes the
    // two vocabularies. Without a player clan the usual troop words stay.
    const bool special = player && player->EliteName(enemy)[0] && player->CommonName(enemy)[0];
    const char* eliteWord = special ? "Elite Fighters" : "Weaponthanes";
    const char* commonWord = special ? "Fighters" : "Footmen";
    const int f = largeLayout ? 63 : 50;
    // With d 400 on the large layout, f is 63, our column starts at 337 and theirs at 274. The
    // enemy's name gets the full width d but starts at -63, so it ends at 337, the right edge of
    // their column, with room for a long name.
    const int ourX = d - f, theirX = d - 2 * f;
    zu::CZuUILabel* ours = addResultsLabel(pageHolder, "Ours", fontBook24, colourText, 2, ourX, y, f);
    addResultsLabel(pageHolder, enemyName(), fontBook24, colourText, 2, -f, y, d);
    y += ours->GetSize().y;
    for (const LossRow& row : kLossRows) {
        zu::CZuGxFont* font = row.bold ? fontBookBold20 : fontBook24;
        auto value = [&](int variable, int x) {
            zu::CZuUILabel* label = addResultsLabel(pageHolder, formatString("%d", int(ScriptVars[variable].ToShort())),
                                                    font, kResultsValueColour, 2, x - 4, y, f);
            label->SetProperty("oneLine", true);
        };
        // Both values are placed before y moves, since the lambda reads y by reference; the row's
        // text label then sets the step to the next row.
        value(row.ours, ourX);
        value(row.theirs, theirX);
        const std::string text = formatString(row.format, row.elite ? eliteWord : commonWord);
        y += addResultsLabel(pageHolder, text, font, kResultsRowColour, 0, 6, y, d)->GetSize().y;
    }
    int closeHeight = 0;
    if (closeButton) {
        const zu::CZuVec2 size = closeButton->GetSizeMax();
        placeElement(closeButton, d - size.x, y + 3, size.x, size.y);
        closeHeight = size.y;
    }
    if (pageHolder) {
        // Includes the close button placed at y + 3: with y 600 and a button 40 high the page is
        // at least 643, or the scroller's height if that is greater.
        const int h = std::max(pageScroll ? pageScroll->GetSize().y : 0, y + 3 + closeHeight);
        pageHolder->SetSizeMin({pageHolder->GetSize().x, h});
    }
    showResultPicture(leftResult, player ? player->ResultPictureName() : nullptr);
    showResultPicture(rightResult, player ? player->OutcomePictureName() : nullptr);
    CNotificationCenter::instance().postNotification(notifTutorialNext);
    // Undoes the hiding in the constructor, now that the table and pictures are in place.
    if (layoutRoot) layoutRoot->SetVisible(true);
}

}  // namespace wymr
