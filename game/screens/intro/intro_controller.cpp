/*
 * Runs the question pages that shape a new game and the recap page that starts it. The constructor
 * finds the layout's parts, connects the slots and loads one page. An answer is applied at once to
 * the clan, a script variable or the game length, remembered in introSetupAnswers, and followed by
 * the next page, queued on the root controller. The recap turns the remembered answers into a
 * history text, takes name, difficulty and length, and play then sets up the world. Each way out
 * removes the controller's delegates before it queues the next screen.
 */
#include "game/screens/intro/intro_controller.h"

#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/kit/root_calls.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/localize.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/text/plist.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ui_button.h"
#include "engine/core/util/trace.h"

namespace wymr {

// Indexed by page number, with 0 for a page not answered. It is kept outside the controller
// because the recap reads what was stored while earlier pages were shown.
int16_t introSetupAnswers[kIntroPages] = {};

namespace {

constexpr char kIntroOwner[] = "IntroController";
constexpr int kWelcomeScene = 1703;
constexpr zu::CZuColour kAnswerColour{0xFF, 0xE2, 0xAA, 0xFF};
constexpr zu::CZuColour kTappedColour{0xFF, 0x7F, 0x00, 0xFF};
constexpr zu::CZuColour kNoteColour{0xFF, 0xFF, 0xFF, 0xFF};
// Keys that make the last typed letter a capital.
constexpr int32_t kShiftKeys[] = {114, 5, 102};
constexpr float kFadeSeconds = 0.3f;

zu::CZuGxFont* g_textFont = nullptr;
zu::CZuGxFont* g_answerFont = nullptr;

// Looked up on first use. A failed lookup leaves null and is tried again on the next call, so
// callers test the font before setting it on a widget.
zu::CZuGxFont* introFont() {
    if (!g_textFont) {
        zu::CZuResManager* res = zu::ZuResManager();
        g_textFont = res ? static_cast<zu::CZuGxFont*>(res->GetResNamed("Trebuchet27", "CZuGxFont", 0)) : nullptr;
        g_answerFont = g_textFont;
    }
    return g_textFont;
}

void setAlpha(zu::CZuUIElement* e, int alpha) {
    if (!e) return;
    zu::CZuColour c = e->GetColour();
    c.a = uint8_t(alpha);
    e->SetColour(c);
}

void show(zu::CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

// Measures with the same font that loadPage and buildResponses set on the text and buttons. If one
// of them changes font, the heights no longer fit what is drawn.
int32_t measuredHeight(const std::string& text, int32_t width) {
    return measureText(text.c_str(), introFont(), width, 10000, 0, 0).y;
}

void nameThePlayerClan(const std::string& name, const std::string& plural) {
    if (CPlayerClan* clan = ThePlayerClan()) {
        clan->SetName(name);
        clan->SetPluralName(plural);
    }
}

// The pointer leads into the world's own name list, so use it at once and don't keep it across a
// change of that list. Null when the list is empty.
const WorldNamePair* firstClanName() {
    const std::vector<WorldNamePair>& names = World().clanNames;
    return names.empty() ? nullptr : &names.front();
}

}  // namespace

// An answer of 0 or less is stored as 1 but has no other effect: page 4 with 0 is remembered as
// answer 1 while its script variable stays as it was. A page outside the array is not stored.
void applyIntroAnswer(int page, int a) {
    if (page >= 0 && page < kIntroPages) introSetupAnswers[page] = int16_t(a > 0 ? a : 1);
    if (a <= 0) return;
    CPlayerClan* clan = ThePlayerClan();
    switch (page) {
        case 1:
            if (clan) clan->mainDeity = a == 1 ? 5 : a == 3 ? 6 : 15;
            break;
        case 2:
            if (clan) clan->earliestEvent = int16_t(a);
            break;
        case 3:
            ScriptVarSetInt(kVarNewGameMark256, a == 1 ? 4 : -1030);
            if (clan) clan->keepsThralls = a == 1;
            break;
        case 4: ScriptVarSetInt(kVarWorstEnemiesAnswer, a); break;
        case 6:
            // Answers 1, 2 and 3 give stances 0, 1 and 2; an answer above 3 also takes the middle
            // one.
            if (clan) clan->SetStance(a == 1 ? 0 : a == 3 ? 2 : 1);
            break;
        case 7:
            if (clan) clan->dawnAnswer = int16_t(a);
            break;
        case 9: ScriptVarSetInt(kVarStrangersAnswer, a); break;
        case 12:
            if (clan) clan->landClaim = int16_t(a);
            break;
        case 13:
            if (clan) clan->SetStartingWealth(int16_t(a));
            break;
        case 14: SetGameLength(int16_t(a)); break;
        default: break;
    }
}

std::string recapHistoryText() {
    std::string text = "Your clan history:";
    // Stops at 12, so the starting wealth and game length of pages 13 and 14 don't appear in the
    // history.
    for (int page = 1; page <= 12; ++page) {
        const int a = introSetupAnswers[page];
        if (a <= 0) continue;
        const char* line = WorldClanHistoryLine(10 * page + a - 1);
        if (!*line) continue;
        text += '\n';
        text += line;
    }
    return text;
}

// Keeps spaces and codes 65 to 126, which are the letters and some punctuation; digits and
// non-ASCII bytes are dropped. With shift, a last character above 96 is lowered by 32, so "ab1"
// becomes "aB". Filtering the result again changes nothing.
std::string filteredClanNameInput(const std::string& text, bool shift) {
    std::string kept;
    for (unsigned char c : text)
        if ((c >= 65 && c <= 126) || c == ' ') kept += char(c);
    if (shift && !kept.empty() && static_cast<unsigned char>(kept.back()) > 96) kept.back() = char(kept.back() - 32);
    return kept;
}

// Keeps ASCII letters and digits only, so "Red Elk" becomes "RedElk". A name over 16 characters is
// cut to 13 plus three dots, which makes 16 again. The result is empty when nothing qualifies.
std::string chosenClanName(const std::string& caption) {
    std::string name;
    for (char c : caption)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) name += c;
    if (name.size() > 16) name = name.substr(0, 13) + "...";
    return name;
}

// A name ending in i or s is its own plural. An empty name gives "s", so callers must test the
// name itself before using the plural.
std::string pluralClanName(const std::string& name) {
    if (!name.empty() && (name.back() == 'i' || name.back() == 's')) return name;
    return name + "s";
}

// The layout name decides which child names are looked up, while loadPage goes by the page number,
// so the caller must pass a matching pair. Parts belonging to the other layout stay null, and the
// code that uses them tests for that.
IntroController::IntroController(const char* layoutName, int pageNumber) : page(pageNumber) {
    SetName(kIntroOwner);
    SetUpdatable(true);
    const bool recap = std::strcmp(layoutName, "RecapController") == 0;
    root = cloneTemplate(layoutName);
    auto child = [this](const char* name) { return root->FindChild(name, true); };
    auto box = [&](const char* name) {
        auto* b = dynamic_cast<CCheckBox*>(child(name));
        if (b) b->keepsChecked = true;
        return b;
    };
    picture = child(recap ? "RecapBg" : "IntroBg");
    textLabel = child(recap ? "RecapIntroText" : "IntroLabel");
    scrollView = child(recap ? "RecapSrollView" : "IntroScrollView");
    if (recap) scrollLayout = scrollView;
    if (!recap) labelWrapper = child("IntroLabelWraper");
    skipOrPlay = child(recap ? "RecapButton_Play" : "Button_skip");
    if (recap) {
        restartButton = child("RecapButton_Restart");
        nameField = child("RecapUITextField");
        lengthCaption = child("RecapLenghtCaption");
        easyBox = box("RecapEasyBox");
        mediumBox = box("RecapMediumBox");
        hardBox = box("RecapHardBox");
        shortBox = box("RecapShortGameBox");
        longBox = box("RecapLongGameBox");
    }
    // This is what toggleText fades: on large layouts the text or its scroll view itself, on small
    // ones the element named scrollView, which must modulate colour for the fade.
    if (isLargeLayout()) {
        faded = recap ? scrollView : textLabel;
    } else {
        faded = child("scrollView");
        if (faded) faded->SetModulatesColour(true);
    }
    AddChild(root);
    root->SetUpdatable(true);
    // The owner and slot names here must match those the answer buttons connect to in
    // buildResponses.
    registerSlots<IntroController>(kIntroOwner, this,
                                   {{"toggleText", &IntroController::toggleText},
                                    {"skipButton", &IntroController::skipButton},
                                    {"OnClickButton_Answer", &IntroController::answer},
                                    {"RecapButton_Play", &IntroController::play},
                                    {"RecapButton_Restart", &IntroController::restart}});
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) {
        using BoolSlot = zu::CZuUISlot2<IntroController, zu::CZuUIElement*, bool>;
        // These handlers take a second argument, unlike those in the table above, so they are
        // added to the view one by one.
        view->AddDelegate(kIntroOwner, kIntroOwner,
                          new BoolSlot(this, &IntroController::difficultyTapped, "RecapdifficultyButtonTapped"));
        view->AddDelegate(kIntroOwner, kIntroOwner,
                          new BoolSlot(this, &IntroController::lengthTapped, "RecaplengthButtonTapped"));
        if (recap) {
            view->AddDelegate(kIntroOwner, kIntroOwner,
                              new BoolSlot(this, &IntroController::selectClanName, "SelectClanName"));
            view->AddDelegate(kIntroOwner, kIntroOwner,
                              new zu::CZuUISlot2<IntroController, zu::CZuUIElement*, const char*>(
                                  this, &IntroController::updateClanName, "OnUpdateClanName"));
        }
    }
    // Comes last because it fills the picture, text and wrapper found above.
    loadPage();
}

IntroController::~IntroController() {
    // Repeats what the exits have already done, for a controller destroyed some other way: the
    // view must not keep slots that point to it.
    removeDelegates();
    // The font belongs to its resource group, which may be unloaded and loaded again (a second
    // start in one process): the next intro looks it up anew instead of keeping a stale pointer.
    g_textFont = g_answerFont = nullptr;
}

void IntroController::removeDelegates() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

void IntroController::loadPage() {
    const bool large = isLargeLayout();
    if (large)
        if (auto* background = dynamic_cast<zu::CZuUIImage*>(root->FindChild("BackGround", true)))
            if (zu::CZuTexture* t = loadTexture("WyMr/textures/plashki/tutorial_background.jpg", false, false))
                background->SetTexture(t);
    zu::CZuGxFont* font = introFont();
    PlistDocument doc("WyMr/Intro.plist");
    // Each step passes null on, so a missing file, page or image leaves the picture as the layout
    // has it, and a page without text shows an empty label.
    const CDict* top = asDict(doc.root());
    const CArray* pages = top ? asArray(top->get("pages")) : nullptr;
    const CDict* entry = pages ? asDict(pages->at(page)) : nullptr;
    const CString* image = entry ? asString(entry->get("image")) : nullptr;
    if (image && picture) {
        const std::string path =
            formatString(large ? "WyMR/textures/Intro_ipad/%s.jpg" : "WyMR/textures/Intro/%s.jpg", image->text().c_str());
        zu::CZuTexture* t = loadTexture(path.c_str(), false, false);
        // The else covers both the small layout and a picture that isn't an image widget; there
        // the look changes only if the texture was loaded.
        if (auto* img = dynamic_cast<zu::CZuUIImage*>(picture); img && large) img->SetTexture(t);
        else if (t) setImageLooks(picture, t);
    }
    std::string text;
    if (page == kRecapPage) {
        // Wealth and length start at 1 whenever the recap is loaded, whatever was set before.
        // Length 1 is what the short box gives, so the long box is unticked to agree, as are the
        // medium and hard ones.
        if (CPlayerClan* clan = ThePlayerClan()) clan->SetStartingWealth(1);
        SetGameLength(1);
        for (CCheckBox* b : {hardBox, mediumBox, longBox})
            if (b) b->SetChecked(false);
        // Prefers the name already chosen, then the player clan's own once the tutorial is
        // complete, then the world's first clan name. Only the field is filled; clanName stays as
        // it is until selectClanName runs.
        std::string shown = clanName;
        if (CIniFile::instance().getBool("tutorialComplete") && ThePlayerClan()) shown = ThePlayerClan()->name;
        if (shown.empty())
            if (const WorldNamePair* first = firstClanName()) shown = first->singular;
        if (nameField) zu::CZuUILabel::SetCaption(nameField, shown.c_str());
        text = recapHistoryText();
    } else if (const CString* t = entry ? asString(entry->get("text")) : nullptr) {
        text = t->text();
    }
    int32_t w = 0, h = 0;
    if (textLabel) {
        zu::CZuUILabel::SetCaption(textLabel, text.c_str());
        if (font) zu::CZuUILabel::SetFont(textLabel, font);
        // The width comes from the layout and the height from the text, and both are passed on so
        // that the answers can be stacked below it.
        w = textLabel->GetSizeMin().x;
        h = measuredHeight(text, w);
        setFixedSize(textLabel, {w, h});
    }
    if (scrollView) scrollView->SetUpdatable(true);
    // The wrapper is looked up only for question pages, so the recap ends here without answer
    // buttons.
    if (!labelWrapper) return;
    const CSimpleElement* responses = entry ? entry->get("responses") : nullptr;
    // The flag tells a page with no responses entry, which gets a Continue button, from one whose
    // entry isn't a list, which gets none.
    buildResponses(asArray(responses), responses != nullptr || page == kRecapPage, w, h);
}

void IntroController::buildResponses(const CArray* responses, bool hasResponses, int32_t w, int32_t h) {
    zu::CZuGxFont* font = introFont();
    // y is the running top edge of the next item. It starts 33 below the text, and each button or
    // note moves it down by its own height.
    int32_t y = h + 33;
    int answers = 0;
    auto addButton = [&](const std::string& caption, int32_t alignH) {
        CUIButton* button;
        {
            zu::CZuUIElementBucketScope bucket;
            button = new CUIButton();
        }
        zu::CZuUILabel::SetCaption(button, caption.c_str());
        zu::CZuUILabel::SetTextColour(button, kAnswerColour);
        button->SetProperty("alignH", alignH);
        if (font) zu::CZuUILabel::SetFont(button, font);
        const int32_t height = measuredHeight(caption, w) + 10;
        button->SetPos({10, y}, false);
        button->SetSizeMin({w - 20, height});
        button->SetSizeToContent(true);
        // Numbers run from 1 and count buttons only, since applyIntroAnswer reads the tag as the
        // answer. A note followed by two answers still gives tags 1 and 2.
        writeTagProperty(button, ++answers);
        button->ConnectOnButtonClick("OnClickButton_Answer", kIntroOwner, true);
        labelWrapper->AddChild(button);
        y += height;
    };
    if (responses) {
        for (int32_t i = 0; i < responses->count(); ++i) {
            const CString* r = asString(responses->at(i));
            if (!r) continue;
            const std::string& response = r->text();
            // A leading tilde marks a note: it is shown in white without the mark, can't be tapped
            // and takes no answer number.
            if (!response.empty() && response[0] == '~') {
                zu::CZuUILabel* note;
                {
                    zu::CZuUIElementBucketScope bucket;
                    note = new zu::CZuUILabel();
                }
                const std::string rest = response.substr(1);
                note->SetCaption(rest.c_str());
                zu::CZuUILabel::SetTextColour(note, kNoteColour);
                note->SetProperty("alignH", int32_t(0));
                if (font) zu::CZuUILabel::SetFont(note, font);
                const int32_t height = measuredHeight(rest, w);
                note->SetPos({0, y}, false);
                note->SetSizeMin({w, height});
                labelWrapper->AddChild(note);
                y += height + 10;
            } else {
                addButton(response, 0);
            }
        }
    } else if (!hasResponses) {
        // As the only button it gets tag 1, so continuing counts as answer 1 for the page.
        addButton("Continue", 1);
    }
    const zu::CZuVec2 area = scrollView ? scrollView->GetSizeMin() : zu::CZuVec2{w, y};
    // The wrapper is at least as tall as the scroll view: in a view of 400, content of 250 gives
    // 400 and content of 600 gives 600.
    setFixedSize(labelWrapper, {area.x, std::max(area.y, y)});
}

void IntroController::leave() {
    Tutorial::instance().hideBox();
    removeDelegates();
}

void IntroController::answer(zu::CZuUIElement* sender) {
    // The page change is only queued, so a second tap could arrive before it happens; without this
    // flag it would apply another answer and queue another page.
    if (decided) return;
    decided = true;
    if (sender) zu::CZuUILabel::SetTextColour(sender, kTappedColour);
    applyIntroAnswer(page, tagOf(sender));
    leave();
    // Queued, not called, because this still runs inside the click of a button that belongs to the
    // page being replaced.
    queueOnRoot(&RootController::showIntro, page + 1);
}

// Goes straight to the recap without applying an answer, so the current page and those after it
// keep whatever introSetupAnswers holds for them.
void IntroController::skipButton(zu::CZuUIElement*) {
    if (decided) return;
    decided = true;
    Tutorial::instance().hideBox();
    show(skipOrPlay, false);
    removeDelegates();
    queueOnRoot(&RootController::showIntro, kRecapPage);
}

void IntroController::toggleText(zu::CZuUIElement*) {
    if (!faded) return;
    // Only starts the fade; OnUpdate carries it out. To fade in, the element must be made visible
    // first, because the fade itself changes only alpha. When fading out it stays visible until
    // the end, so a tap during a fade starts a fade-out from full alpha.
    if (faded->IsVisible()) {
        show(restartButton, false);
        fadingIn = false;
    } else {
        faded->SetVisible(true);
        fadingIn = true;
    }
    show(skipOrPlay, fadingIn);
    fading = true;
    fadeProgress = 0;
}

void IntroController::OnUpdate(int32_t delta) {
    if (fading) {
        // Taken before the progress is advanced, so the first step draws the starting alpha and
        // the last draws exactly 255 or 0. Halfway, at 0.15 seconds, t is 0.5 and alpha 127.
        const float t = std::min(1.0f, fadeProgress / kFadeSeconds);
        setAlpha(faded, fadingIn ? int(t * 255) : int((1 - t) * 255));
        // The division turns delta into seconds: 160 adds 0.016, and the whole fade takes 3000
        // units.
        fadeProgress += float(delta) / 10000.0f;
        if (t >= 1.0f) {
            fading = false;
            if (!fadingIn) {
                show(faded, false);
            } else {
                show(restartButton, true);
                show(skipOrPlay, true);
                if (!tutorialStepShown) {
                    Tutorial::instance().onIntroPage(page);
                    tutorialStepShown = true;
                }
            }
        }
    }
    // Shows the tutorial step on the first update, not in the constructor. Setting
    // tutorialStepShown keeps a later fade-in from showing the same step again.
    if (firstUpdate && !CIniFile::instance().getBool("tutorialComplete")) {
        firstUpdate = false;
        Tutorial::instance().onIntroPage(page);
        Tutorial::instance().bringBoxToFront();
        tutorialStepShown = true;
    }
    CUIController::OnUpdate(delta);
}

void IntroController::updateClanName(zu::CZuUIElement* field, const char* text) {
    if (!field || !text || !*text) return;
    bool shift = false;
    for (int32_t key : kShiftKeys) shift = shift || zu::api::k7qKeyboardGetState(key) != 0;
    const std::string filtered = filteredClanNameInput(text, shift);
    // Writing the caption only when the filter changed something leaves ordinary typing alone.
    // Text made up entirely of dropped characters empties the field.
    if (filtered != text) zu::CZuUILabel::SetCaption(field, filtered.c_str());
}

void IntroController::selectClanName(zu::CZuUIElement* field, bool) {
    const char* caption = field ? zu::CZuUILabel::GetCaption(field) : nullptr;
    // An empty field keeps the earlier choice. A caption without letters or digits does clear
    // clanName, and play then treats the name as not chosen.
    if (caption && *caption) clanName = chosenClanName(caption);
}

void IntroController::difficultyTapped(zu::CZuUIElement* sender, bool checked) {
    if (checked)
        for (CCheckBox* b : {easyBox, mediumBox, hardBox})
            if (b && b != sender) b->SetChecked(false);
    // The tapped box's tag is the wealth value itself, so the tags in the layout must agree with
    // SetStartingWealth.
    if (CPlayerClan* clan = ThePlayerClan()) clan->SetStartingWealth(int16_t(tagOf(sender)));
}

void IntroController::lengthTapped(zu::CZuUIElement* sender, bool checked) {
    const int tag = tagOf(sender);
    if (checked) {
        for (CCheckBox* b : {shortBox, longBox})
            if (b && b != sender) b->SetChecked(false);
        if (lengthCaption) zu::CZuUILabel::SetCaption(lengthCaption, localizeString(tag == 0 ? "ShortGame" : "LongGame"));
    }
    // Tags count from 0 and lengths from 1: the short box's tag 0 gives length 1.
    SetGameLength(int16_t(tag + 1));
}

void IntroController::restart(zu::CZuUIElement*) {
    show(restartButton, false);
    Tutorial::instance().hideBox();
    Tutorial::instance().setStep(0);
    removeDelegates();
    queueOnRoot(&RootController::showMenu, -1, 0);
}

void IntroController::play(zu::CZuUIElement*) {
    zu::trace("IntroController::RecapButton_Play BEGIN\n");
    Tutorial::instance().hideBox();
    const std::string plural = pluralClanName(clanName);
    if (!clanName.empty()) nameThePlayerClan(clanName, plural);
    if (CIniFile::instance().getBool("tutorialComplete")) {
        SetupNewGameWorld(0);
        // A short game gets no welcome scene; a missing short box counts as not short. Marking the
        // scene as seen keeps it from being queued a second time.
        if (!(shortBox && shortBox->GetChecked())) {
            if (!isSceneSeen(kWelcomeScene)) QueueScene(kWelcomeScene, int16_t(75 + RollDice(6, 13)));
            markSceneSeen(kWelcomeScene);
        }
    } else {
        // Without a chosen name the clan takes the world's first one, so that it has a name before
        // the world is set up.
        if (clanName.empty())
            if (const WorldNamePair* first = firstClanName()) nameThePlayerClan(first->singular, first->plural);
        SetupNewGameWorld(4);
        // The chosen name is set again after the setup, so that the player's choice is the last
        // one written.
        if (!clanName.empty()) nameThePlayerClan(clanName, plural);
    }
    removeDelegates();
    queueOnRoot(&RootController::yearEnd);
}

}  // namespace wymr
