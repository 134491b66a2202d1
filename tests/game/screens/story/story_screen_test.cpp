// The interactive story screen driven by assembled scenes: one choice kind each, the controls
// the page builds and the answer that goes back to the scene; the slider caps, the name
// filter, the resource-change labels, the next pending scene and the unknown kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ui/widget/ui_slider.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/scene/scene_choices.h"
#include "game/screens/kit/choose_leader.h"
#include "game/screens/map/map_controller.h"
#include "game/screens/story/interactive_controller.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/widgets/button_tap.h"
#include "game/shell/widgets/deity_list.h"
#include "game/shell/widgets/delta_label.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/ui_button.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {
namespace {


// A scene whose end is a loss, after the sample data's; one that first asks who performs a
// Mythwalk.
const char* const kEndingScene = R"(
.scene 1300
    choice_parameter #-1
    end
.scene 1301
    leader_pick #4
    choice_parameter #-1
    end
)";

// The smallest page the interactive controller can work on. It supplies the scroll view, holder
// and text label that the base class fills and clears, counts how often a page is built and how
// often a scene ends, and leaves the choice controls to the base class.
class StoryPage : public InteractiveController {
public:
    StoryPage() {
        zu::CZuUIElementBucketScope bucket;
        auto* scroll = new CCommonScrollView();
        scroll->SetSize({400, 300}, false);
        auto* holder = new zu::CZuUIElement();
        holder->SetSize({400, 300}, false);
        auto* label = new zu::CZuUILabel();
        label->SetPos({5, 5}, false);
        label->SetSize({390, 40}, false);
        holder->AddChild(label);
        scroll->AddChild(holder);
        AddChild(scroll);
        // The base class reaches the page through these three pointers. The label is the holder's
        // one child at this point, which is why the tests expect a child count of 1 after the page
        // has been cleared.
        pageScroll = scroll;
        pageHolder = holder;
        textLabel = label;
        for (const char* name : {"continueSceneWithReturnValue"})
            addStoryHandler("StoryPage", name, &InteractiveController::continueSceneWithReturnValue);
        // The handler names the base class's method, but doResponse is virtual, so a call through
        // this member pointer still lands in the override below and can be deferred.
        addStoryHandler("StoryPage", "doResponse", &InteractiveController::doResponse);
    }
    // Counts the call and offers responses if the scene has active ones. A null scene is accepted.
    // No proceed button is made here, so the ones the tests see come from the choice kinds.
    void initializeFromScene() override {
        ++pages;
        if (scene() && scene()->responses.ActiveCount() > 0) showResponses();
    }
    // Notes the end of a scene instead of acting on it. Tests that want the game to go on call
    // sceneFinished themselves, which lets them look at the state in between.
    void choiceKind0() override { ++finished; }
    // As the screens do: the pressed button goes with the page, so the answer runs later.
    void doResponse(zu::CZuUIElement* element) override {
        if (!deferResponses) return InteractiveController::doResponse(element);
        // The call waits with delay 0 until the deferred calls run in a later frame. The element
        // pointer is kept until then, so the button must still exist when respond is called.
        CDeferredCalls::instance().add(new MethodPtrHolder1<StoryPage, void, zu::CZuUIElement*>(
                                           this, &StoryPage::respond, element),
                                       0);
    }
    // Calls the base version by its qualified name. A plain doResponse call would enter the
    // override again and, with deferral on, queue itself anew in each round.
    void respond(zu::CZuUIElement* element) { InteractiveController::doResponse(element); }
    int pages = 0, finished = 0;
    bool deferResponses = true;
};

class Story : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The sample data's scenes ask for every kind of answer.
        LoadScenes(SourceText("data/scenes/scenes.txt") + kEndingScene);
        // The flag is global and set by scenes such as 1301, so it is reset before each test. A
        // leftover 1 would swallow the next scene's end.
        leaderPickRequested = 0;
        page = new StoryPage();
        view_->AddElement(page);
    }
    void TearDown() override {
        // The pointer is dropped before the base fixture takes the view down, so nothing here can
        // reach a page that may be gone.
        page = nullptr;
        ScreenTest::TearDown();
    }
    // Copies the first sliderCount entries of the page's slider array. The pointers are good until
    // the page is cleared, so each test asks again after starting a scene.
    std::vector<RingSliderController*> Sliders() const {
        return std::vector<RingSliderController*>(page->sliders, page->sliders + page->sliderCount);
    }
    std::vector<std::string> SliderCaptions() const {
        std::vector<std::string> out;
        for (RingSliderController* s : Sliders()) out.push_back(Caption(s->captionLabel));
        return out;
    }
    StoryPage* page = nullptr;
};

// The stores are chosen so that the caps show: 120 cattle allow 24, a fifth of the herd, and 500
// food allows 400, while 70 goods, 12 horses and 9 weaponthanes are offered whole. In the table
// the single sliders bind variable 1365; with several sliders each resource has a variable of its
// own.
TEST_F(Story, EachChoiceKindBuildsItsControlsAndHandsTheAnswerBack) {
    ThePlayerClan()->cows = 120;
    ThePlayerClan()->goods = 70;
    ThePlayerClan()->food = 500;
    ThePlayerClan()->horses = 12;
    ThePlayerClan()->weaponthanes.healthy = 9;
    ThePlayerClan()->thralls.healthy = 3;
    const struct {
        int scene, kind;
        std::vector<std::string> captions;  // of the sliders
        std::vector<int> minima, maxima, variables;
        std::vector<int> values;  // set before proceeding
        // With several sliders the answer is a total in which cattle and goods count 1, food a
        // half and horses 4. Scene 1208 gives 2 + 10 / 2 + 3 = 10, scene 1209 gives 1 + 2 / 2 + 3
        // = 5 and scene 1210 gives 1 + 1 + 4 = 6.
        int answer;               // variable 51 afterwards
    } cases[] = {
        {1201, 8, {"Cattle"}, {1}, {24}, {1365}, {7}, 7},
        {1202, 9, {"Goods"}, {1}, {70}, {1365}, {5}, 5},
        {1203, 11, {"Food"}, {1}, {400}, {1365}, {30}, 30},
        {1204, 14, {""}, {2}, {9}, {1365}, {4}, 4},
        {1205, 16, {"Weaponthanes"}, {1}, {9}, {1365}, {3}, 3},
        {1207, 12, {"Cattle", "Goods"}, {0, 0}, {24, 70}, {85, 88}, {2, 3}, 5},
        {1208, 13, {"Cattle", "Food", "Goods"}, {0, 0, 0}, {24, 400, 70}, {85, 127, 88}, {2, 10, 3}, 10},
        {1209, 20, {"Cattle", "Food", "Goods"}, {0, 0, 0}, {60, 90, 60}, {85, 127, 88}, {1, 2, 3}, 5},
        {1210, 24, {"Cattle", "Goods", "Horses"}, {0, 0, 0}, {24, 70, 12}, {85, 88, 128}, {1, 1, 1}, 6},
    };
    for (const auto& c : cases) {
        page->startScene(c.scene);
        ASSERT_EQ(page->scene()->ChoiceKind(), c.kind) << c.scene;
        EXPECT_EQ(SliderCaptions(), c.captions) << "kind " << c.kind;
        std::vector<int> minima, maxima, variables;
        for (RingSliderController* s : Sliders()) {
            minima.push_back(s->minimum);
            maxima.push_back(s->maximum);
            variables.push_back(s->boundVariable);
        }
        EXPECT_EQ(minima, c.minima) << "kind " << c.kind;
        EXPECT_EQ(maxima, c.maxima) << "kind " << c.kind;
        EXPECT_EQ(variables, c.variables) << "kind " << c.kind;
        ASSERT_NE(page->primaryProceedButton, nullptr) << "kind " << c.kind;
        // The values are set in the order of the sliders on the page, which is also the order of
        // the captions in the table.
        for (size_t i = 0; i < c.values.size(); ++i) page->sliders[i]->setValue(c.values[i]);
        EXPECT_TRUE(page->primaryProceedButton->IsEnabled()) << "kind " << c.kind;
        Click(page->primaryProceedButton);
        // The click does not finish the job: the answer goes to the scene and the page is cleared
        // during the frames that follow. Variable 51 is therefore read after them.
        Frames(3);
        EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorldClan51), c.answer) << "kind " << c.kind;
        EXPECT_EQ(page->sliderCount, 0) << "the page was cleared";
    }
}

TEST_F(Story, CattleSliderCapsFollowTheHerd) {
    const struct {
        int cows, maximum;
    } cases[] = {{60, 60}, {150, 30}, {2000, 200}, {99, 99}, {100, 20}};
    // Below 100 the whole herd can be given; from 100 on it is a fifth, and 200 at most. So 99
    // cattle allow 99 but 100 allow 20, 150 allow 30, and 2000 would allow 400 and are held at
    // 200.
    for (const auto& c : cases) {
        ThePlayerClan()->cows = int16_t(c.cows);
        page->startScene(1201);
        ASSERT_EQ(page->sliderCount, 1);
        EXPECT_EQ(page->sliders[0]->maximum, c.maximum) << c.cows << " cows";
        // The scene is left without an answer, so the page is cleared by hand before the next herd
        // is tried.
        page->clearPage();
    }
    ThePlayerClan()->cows = 80;
    ThePlayerClan()->goods = 20;
    ThePlayerClan()->thralls.healthy = 70;
    page->startScene(1206);
    ASSERT_EQ(SliderCaptions(), (std::vector<std::string>{"Cattle", "Goods", "Thralls"}));
    // This scene has a lower limit of its own: 80 cattle, which scene 1201 would offer whole, stop
    // at 50, and so do 70 thralls. The 20 goods lie below the limit and stay 20.
    EXPECT_EQ(page->sliders[0]->maximum, 50);
    EXPECT_EQ(page->sliders[1]->maximum, 20);
    EXPECT_EQ(page->sliders[2]->maximum, 50);
    EXPECT_EQ(page->sliders[2]->boundVariable, 90);
}

TEST_F(Story, StoreCapsAndTheEscortSliders) {
    CPlayerClan* clan = ThePlayerClan();
    clan->goods = 300;
    page->startScene(1202);
    ASSERT_EQ(page->sliderCount, 1);
    EXPECT_EQ(page->sliders[0]->maximum, 200) << "goods stop at 200";
    page->clearPage();
    // Cattle and goods are down to 0, yet their sliders keep their places, so horses are still the
    // third slider.
    clan->cows = clan->goods = 0;
    clan->horses = 500;
    page->startScene(1210);
    ASSERT_EQ(page->sliderCount, 3);
    EXPECT_EQ(page->sliders[2]->maximum, 400) << "horses stop at 400";
    page->clearPage();

    clan->weaponthanes.healthy = 9;
    // Both kinds show the same two sliders bound to the same variables. They differ in the cap for
    // footmen: kind 15 takes the number available for a raid, kind 23 the scene's choice maximum.
    for (auto [scene, kind] : {std::pair{1211, 15}, {1212, 23}}) {
        page->startScene(scene);
        ASSERT_EQ(page->scene()->ChoiceKind(), kind) << scene;
        EXPECT_EQ(SliderCaptions(), (std::vector<std::string>{"Weaponthanes", "Footmen"})) << kind;
        ASSERT_EQ(page->sliderCount, 2);
        EXPECT_EQ(page->sliders[0]->boundVariable, 89);
        EXPECT_EQ(page->sliders[1]->boundVariable, 87);
        EXPECT_EQ(page->sliders[0]->maximum, 9);
        const int footmen = kind == 15 ? clan->AvailableFootmen(wymr::kBattleRaid) : page->scene()->choiceMaximum;
        EXPECT_NE(clan->AvailableFootmen(wymr::kBattleRaid), page->scene()->choiceMaximum) << "the two kinds' caps must differ here";
        EXPECT_EQ(page->sliders[1]->maximum, footmen) << kind;
        page->clearPage();
    }
}

TEST_F(Story, TheSlidersMustReachTheChoiceMinimum) {
    ThePlayerClan()->cows = 40;
    ThePlayerClan()->goods = 40;
    page->startScene(1207);  // minimum 1, both sliders start at 0
    ASSERT_EQ(page->sliderCount, 2);
    // Both sliders stand at 0, a total below the scene's minimum of 1, so the button must be off.
    // Afterwards setValue alone is enough to switch it on, without a second call of this update.
    page->updateProceedForSliders();
    EXPECT_FALSE(page->primaryProceedButton->IsEnabled());
    page->sliders[1]->setValue(1);
    EXPECT_TRUE(page->primaryProceedButton->IsEnabled());
    int y = 0;
    // The scene has made two sliders, so two more fill the four places. The fifth call returns
    // null and leaves the count at 4, so callers have to check the result.
    for (int i = 0; i < 2; ++i) EXPECT_NE(page->addRingSlider("More", y), nullptr);
    EXPECT_EQ(page->addRingSlider("Fifth", y), nullptr) << "four sliders at most";
    EXPECT_EQ(page->sliderCount, 4);
}

TEST_F(Story, YesNoAndListsAnswerWithTheirRow) {
    page->startScene(1213);
    ASSERT_EQ(page->responseButtons.size(), 2u);
    EXPECT_EQ(Caption(page->responseButtons[0]), "No");
    EXPECT_EQ(Caption(page->responseButtons[1]), "Yes");
    EXPECT_EQ(page->primaryProceedButton, nullptr);
    // The button's index is the answer: "No" is 0 and "Yes" is 1. There is no proceed button to
    // press, since the click itself answers.
    Click(page->responseButtons[1]);
    Frames(3);
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorldClan51), 1);

    page->startScene(1215);
    ASSERT_NE(page->choiceList, nullptr);
    EXPECT_EQ(page->choiceList->rows.size(), page->scene()->choiceList.size());
    ASSERT_FALSE(page->scene()->choiceList.empty()) << "the new clan owns a treasure";
    EXPECT_FALSE(page->primaryProceedButton->IsEnabled()) << "nothing picked yet";
    // Picks a row as the list does when its description opens. Rows count from 0 here, while
    // descriptionForItem counts them from 1.
    page->descriptionShown(page->choiceList, 0);
    EXPECT_TRUE(page->primaryProceedButton->IsEnabled());
    // The answer is the treasure's number from choiceList and not the row that was picked. It is
    // copied before the click, because the scene moves on and its list may change.
    const int treasure = page->scene()->choiceList[0];
    Click(page->primaryProceedButton);
    Frames(3);
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorldClan51), treasure);
    EXPECT_EQ(page->choiceList, nullptr);

    ScriptVars[wymr::kVarFirstTribe].Clear();
    ScriptVars[wymr::kVarFirstTribe].AddClan(2);
    ScriptVars[wymr::kVarFirstTribe].AddClan(3);
    page->startScene(1217);
    ASSERT_NE(page->choiceList, nullptr);
    ASSERT_EQ(page->choiceList->rows.size(), 2u);
    // The row order follows choiceList, so the expected clan is read from there and not taken from
    // the order of the two AddClan calls.
    const int16_t second = page->scene()->choiceList[1];
    EXPECT_EQ(Caption(page->choiceList->rows[1]->label()), ClanByIndex(second)->name);
    page->descriptionShown(page->choiceList, 1);
    Click(page->primaryProceedButton);
    Frames(3);
    EXPECT_EQ(ScriptVars[wymr::kVarWorldClan51].ClanIndex(), second);

    page->startScene(1215);
    ASSERT_NE(page->choiceList, nullptr);
    // Here the list is removed without an answer. Both list pointers must become null with it, or
    // a later page would work on deleted controls.
    page->clearPage();
    EXPECT_EQ(page->choiceList, nullptr) << "a cleared page takes its list with it";
    EXPECT_EQ(page->choiceListView, nullptr);
    EXPECT_EQ(page->pageHolder->GetNumChildren(), 1u) << "only the text label stays";

    page->startScene(1222);
    ASSERT_NE(page->choiceList, nullptr);
    EXPECT_TRUE(page->choiceList->keepSelection) << "a set answer keeps its selection";
    page->descriptionShown(page->choiceList, 0);
    Click(page->primaryProceedButton);
    Frames(3);
    EXPECT_EQ(ScriptVars[wymr::kVarWorldClan51].CountMembers(), 1) << "the row comes back as a one-member set";

    page->startScene(1216);
    ASSERT_NE(page->choiceList, nullptr);
    EXPECT_NE(dynamic_cast<DeityListItem*>(page->choiceList), nullptr) << "deities come as a deity list";
}

// The fake platform hands osPromptAnswer back when the entry is clicked, so each case goes through
// the prompt, the filter and the button state in a single click.
TEST_F(Story, TheNameEntryFiltersThePromptsAnswer) {
    FakePlatform::osPromptPresent = true;
    zu::ExtStubsReset();
    page->startScene(1214);
    ASSERT_NE(page->nameEntry, nullptr);
    EXPECT_FALSE(page->primaryProceedButton->IsEnabled());
    const struct {
        const char* typed;
        const char* shown;
        bool proceed;
    } cases[] = {
        {"Ab !cd", "Abcd", true}, {"Q", "Q", false}, {"", "Q", false},
        {"abcdefghijklmnopqrs", "abcdefghijklm...", true}, {"Orlanth", "Orlanth", true},
    };
    // The cases depend on their order, as the entry keeps its name from one to the next: the empty
    // answer leaves the "Q" of the case before it. One character is too short to proceed, while a
    // name that had to be cut may still go on.
    for (const auto& c : cases) {
        FakePlatform::osPromptAnswer = c.typed;
        Click(page->nameEntry);
        EXPECT_EQ(Caption(page->nameEntry), c.shown) << c.typed;
        EXPECT_EQ(page->primaryProceedButton->IsEnabled(), c.proceed) << c.typed;
        zu::CZuColour colour;
        zu::CZuUILabel::GetTextColour(page->nameEntry, &colour);
        // Too long a name shows red (the engine's colour word 0xFF0000FF).
        if (*c.typed) {
            // The colour follows the length of the typed text: 19 letters are over 16 and show
            // red, although the shortened caption is 16 characters long.
            EXPECT_EQ(colour.r, std::strlen(c.typed) > 16 ? 0xFF : 0) << c.typed;
            EXPECT_EQ(colour.b, 0) << c.typed;
        }
    }
    EXPECT_EQ(FakePlatform::promptedTitle, "Enter");
    // The last prompt was the one for "Orlanth". It was offered the name shown at that moment,
    // which is the shortened one from the case before.
    EXPECT_EQ(FakePlatform::promptedText, "abcdefghijklm...") << "the shown name is the default";
    Click(page->primaryProceedButton);
    Frames(3);
    EXPECT_EQ(ScriptVars[wymr::kVarWorldClan51].OwnText(), "Orlanth");
    EXPECT_EQ(page->nameEntry, nullptr);
}

// Sixteen characters fit. With seventeen, the first 13 are kept and three dots bring the result
// back to 16. The last case is an accented letter on each side of a "t", two UTF-8 bytes each;
// these bytes count as neither letter nor digit and are dropped.
TEST(StoryNames, FilterNameKeepsLettersAndDigits) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"Ab !cd", "Abcd"},           {"x", "x"},
        {"", ""},                     {"0123456789abcdef", "0123456789abcdef"},
        {"0123456789abcdefg", "0123456789abc..."}, {"\xC3\xA9t\xC3\xA9", "t"},
    };
    for (const auto& c : cases) EXPECT_EQ(filterName(c.in), c.out) << c.in;
}

TEST_F(Story, ResponsesRunTheChosenCode) {
    page->startScene(1220);
    // Starting the scene does not build the response page by itself in this class, so the test
    // asks for it.
    page->initializeFromScene();
    ASSERT_EQ(page->responseButtons.size(), 2u);
    // Calls respond directly, past the deferral, so a wrong element would have its effect before
    // the next line is checked.
    page->respond(page->textLabel);
    EXPECT_EQ(page->responseButtons.size(), 2u) << "not a response button: nothing happens";
    // The caption is copied before the click, because the buttons leave with the page and the text
    // label takes over the chosen answer.
    const std::string chosen = Caption(page->responseButtons[1]);
    Click(page->responseButtons[1]);
    Frames(1);
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorldClan51), 2) << "a response runs at once";
    EXPECT_EQ(Caption(page->textLabel), chosen);
    EXPECT_EQ(page->finished, 1) << "the scene ended and said so";
}

TEST_F(Story, AResponseAnsweredInsideItsPressLeavesThePageSafely) {
    // Without deferral the answer runs inside the click, so the page is cleared while the pressed
    // button is still handling its event.
    page->deferResponses = false;
    page->startScene(1220);
    page->initializeFromScene();
    ASSERT_EQ(page->responseButtons.size(), 2u);
    zu::CZuUIElement* pressed = page->responseButtons[0];
    Click(pressed);
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorldClan51), 1);
    // The button has lost its parent but still exists, so it may be asked here. After the next
    // frame the pointer must not be used.
    EXPECT_EQ(pressed->GetParent(), nullptr) << "off the page, deleted at the next frame";
    Frames(1);
    EXPECT_EQ(page->pageHolder->GetNumChildren(), 1u);
}

TEST_F(Story, KindEighteenOffersTheResponsesUnderAShownText) {
    // The text is put in place before the scene starts, because kind 18 lays its responses out
    // during startScene, below what the label already shows.
    zu::CZuUILabel::SetCaption(page->textLabel, "The elders argue.");
    page->startScene(1226);
    ASSERT_EQ(page->scene()->ChoiceKind(), 18);
    ASSERT_EQ(page->responseButtons.size(), 1u);
    EXPECT_EQ(Caption(page->responseButtons[0]), "Hear them out");
    EXPECT_NE(page->pageHolder->FindChild("barBottom", true), nullptr);
}

TEST_F(Story, KindTwentyOneShowsTheNotImplementedAlert) {
    page->startScene(1218);
    ASSERT_NE(CMessageView::current(), nullptr);
    EXPECT_EQ(Caption(CMessageView::current()->FindChild("caption", true)), "-newChoice 21 not implemented yet");
    EXPECT_EQ(Caption(CMessageView::current()->FindChild("title", true)), "WyMR");
    EXPECT_EQ(page->sliderCount, 0);
    EXPECT_EQ(page->primaryProceedButton, nullptr);
    // The alert is reached through a shared current() and not through the page, so it is dismissed
    // before the test ends.
    CMessageView::current()->dismiss(1);
}

TEST_F(Story, ResourceChangesShowAsStackedLabels) {
    // The changes are measured against this snapshot, so it has to be taken before the stores are
    // touched.
    page->snapshotResources();
    ThePlayerClan()->cows += 12;
    ThePlayerClan()->goods -= 3;
    ThePlayerClan()->horses += 2;   // left out: a party is away
    ThePlayerClan()->mood += 1;
    QueuePendingMission(kMissionCaravan, 3, 2, 0);
    page->showResourceDeltas();
    std::vector<CDeltaLabel*> labels = All<CDeltaLabel>(page);
    std::vector<std::string> texts;
    for (CDeltaLabel* l : labels) texts.push_back(Caption(l));
    // Cows and goods show a signed amount, mood just the direction. The horses gained are left out
    // because a mission is pending.
    EXPECT_EQ(texts, (std::vector<std::string>{"Cows +12", "Goods -3", "Mood +"}));
    ASSERT_EQ(labels.size(), 3u);
    // The stack is centred on 400 with 25 for each label. For three labels the division is a
    // whole-number one, 75 / 2 = 37, so the first sits at 363 and the second at 388.
    EXPECT_EQ(labels[0]->GetPos().y, 400 - 3 * 25 / 2);
    EXPECT_EQ(labels[1]->GetPos().y - labels[0]->GetPos().y, 25);
    EXPECT_EQ(labels[0]->GetPos().x, 642);
    zu::CZuColour rise, fall;
    zu::CZuUILabel::GetTextColour(labels[0], &rise);
    zu::CZuUILabel::GetTextColour(labels[1], &fall);
    EXPECT_EQ(rise, (zu::CZuColour{0x32, 0x4F, 0x85, 0xFF}));
    EXPECT_EQ(fall, (zu::CZuColour{0x99, 0x00, 0x00, 0xFF}));
    // The story's colour words are the engine's, as the shared colours are.
    initColours();
    EXPECT_EQ(rise, colourAccent3);
    EXPECT_EQ(fall, colourAccent2);
    EXPECT_TRUE(page->deltaLabels.empty()) << "a new snapshot was taken";

    // The first call took a new snapshot, so a second finds no difference. The three labels
    // counted are the earlier ones, still on the page although deltaLabels has let go of them.
    page->showResourceDeltas();
    EXPECT_EQ(All<CDeltaLabel>(page).size(), 3u) << "nothing changed since";
    ScriptVarSetBool(wymr::kVarClearedAfterScene, true);
    ThePlayerClan()->cows += 1;
    page->showResourceDeltas();
    EXPECT_EQ(All<CDeltaLabel>(page).size(), 3u) << "variable 208 holds the labels back";
}

TEST_F(Story, TwoChangesAndAPartyAway) {
    page->snapshotResources();
    ThePlayerClan()->food += 40;
    ThePlayerClan()->magic -= 2;
    ThePlayerClan()->weaponthanes.healthy += 1;
    QueuePendingMission(kMissionEmissary, 3, 2, 0);
    // The extra weaponthane gets no label while the emissary is away, so two labels remain: the
    // first at 400 - 50 / 2 = 375, the second at 400.
    page->showResourceDeltas();
    std::vector<CDeltaLabel*> labels = All<CDeltaLabel>(page);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(Caption(labels[0]), "Food +40");
    EXPECT_EQ(Caption(labels[1]), "Magic -2");
    EXPECT_EQ(labels[0]->GetPos().y, 400 - 25);
    EXPECT_EQ(labels[1]->GetPos().y, 400);
}

TEST_F(Story, PendingMythwalkOpensTheMythwalkScreen) {
    page->startScene(1300);
    // The queue is emptied first so that the Mythwalk scene is the one entry nextPendingScene can
    // find. It is taken off the queue at once, and the screen change follows in later frames.
    ClearPendingScenes();
    QueueScene(InteractiveController::kMythwalkScene, 0);
    page->nextPendingScene();
    EXPECT_FALSE(IsScenePending(InteractiveController::kMythwalkScene));
    Frames(2);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"104:1692:0"}));
    EXPECT_EQ(page->pages, 0) << "it does not run here";

    // An ordinary scene is handled on this page instead: it becomes the current scene and its page
    // is built, responses included, without waiting for a frame.
    QueueScene(1220, 0);
    page->nextPendingScene();
    EXPECT_EQ(page->sceneId, 1220);
    EXPECT_EQ(page->pages, 1);
    EXPECT_FALSE(IsScenePending(1220));
    EXPECT_EQ(page->responseButtons.size(), 2u);
}

TEST_F(Story, NothingPendingEndsTheScene) {
    page->startScene(1300);
    ClearPendingScenes();
    page->nextPendingScene();
    Frames(3);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"106:-1:0"})) << "the scene's end, not a scene read from nowhere";
}

TEST_F(Story, TheEndOfASceneGoesToTheGame) {
    page->startScene(1300);
    page->sceneFinished();
    // The count is read after sceneFinished and still shows the old value. The call just queues
    // the end, and the loss is counted in the frames below.
    const int losses = CIniFile::instance().getInt("losses");
    Frames(3);
    EXPECT_EQ(CIniFile::instance().getInt("losses"), losses + 1) << "end code -1 is a loss";
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"106:-1:0"}));
}

// The Mythwalk's own end goes on with the game: the scene that started it ends without a turn.
TEST_F(Story, ASceneThatStartedAMythwalkEndsWithoutEndingTheTurn) {
    const int losses = CIniFile::instance().getInt("losses");
    page->startScene(1301);
    ASSERT_EQ(page->scene()->State(), 7u) << "the pick of the Mythwalk's performer";
    // Lets the scene go on past the pick without choosing anybody, so that it reaches its end with
    // leaderPickRequested still set.
    page->continueScene();
    Frames(3);
    EXPECT_EQ(page->finished, 1) << "the scene ran on to its end";
    // The first end uses up the flag and counts no loss. The second finds it at 0, so the same
    // scene with the same end code of -1 now counts one.
    page->sceneFinished();
    Frames(3);
    EXPECT_EQ(leaderPickRequested, 0) << "the flag did its work once";
    EXPECT_EQ(CIniFile::instance().getInt("losses"), losses);
    EXPECT_TRUE(zu::test::g_stubs.made.empty()) << "nothing was shown for the game's turn";
    page->sceneFinished();
    Frames(3);
    EXPECT_EQ(CIniFile::instance().getInt("losses"), losses + 1) << "a later end goes on with the game";
}

TEST_F(Story, AnAnswerOfMinusOneClearsTheMythwalkFlag) {
    page->startScene(1301);
    ASSERT_EQ(leaderPickRequested, 1);
    page->continueWithoutAnswer();
    EXPECT_EQ(leaderPickRequested, 0);
}

TEST_F(Story, ANewSceneDropsTheOldOnesQueuedContinuation) {
    page->startScene(1213);
    page->continueScene();  // the old scene's continuation is queued
    page->startScene(1201);
    // If the old continuation still ran, it would push scene 1201 past its question: the slider
    // would be gone and the scene would have ended.
    Frames(3);
    EXPECT_EQ(page->sliderCount, 1) << "the new scene waits for its answer";
    EXPECT_EQ(page->finished, 0);
}

TEST_F(Story, ThePageFadesInAfterItIsCleared) {
    page->clearPage();
    EXPECT_FALSE(page->pageHolder->IsVisible());
    EXPECT_EQ(page->pageHolder->GetColour().a, 0);
    page->OnUpdate(2500);
    EXPECT_TRUE(page->pageHolder->IsVisible());
    // A quarter of the fade: 255 * 2500 / 10000 = 63.75, and the fraction is dropped. The second
    // update brings the time to 12500, past the end, so the alpha stops at 255 and the fade is
    // over.
    EXPECT_EQ(page->pageHolder->GetColour().a, 63);
    page->OnUpdate(10000);
    EXPECT_EQ(page->pageHolder->GetColour().a, 255);
    EXPECT_FALSE(page->pageFadeRunning);
}

TEST_F(Story, TheRootTakesASavedStoryScreenBackToItsScene) {
    page->startScene(1201);
    // The page is taken off the root but not deleted, since the root is about to hold it as the
    // saved screen and bring it back.
    view_->GetRoot()->RemoveChild(page);
    root_->savedScreen = page;
    root_->returnToSavedScreen();
    EXPECT_EQ(root_->savedScreen, nullptr);
    EXPECT_EQ(page->sliderCount, 0) << "the page was cleared for the scene's next step";
    Frames(3);
    EXPECT_EQ(page->finished, 1);
}

TEST_F(Story, ContinueWithoutAnswerGivesMinusOne) {
    ScriptVarSetInt(wymr::kVarWorldClan51, 5);
    page->startScene(1201);
    // The story screen is cleared on purpose, to show that continueWithoutAnswer sets this page
    // again by itself.
    SetStoryScreen(nullptr);
    page->continueWithoutAnswer();
    EXPECT_EQ(StoryScreen(), page);
    EXPECT_EQ(page->sliderCount, 0) << "the page was cleared";
    Frames(3);
    EXPECT_EQ(page->finished, 1) << "the scene ran on to its end";
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorldClan51), 5) << "without an answer nothing is assigned";
}

}  // namespace
}  // namespace screens_test

namespace screens_test {
namespace {

class StoryPicker : public Story {
protected:
    void SetUp() override {
        Story::SetUp();
        ThePlayerClan()->CreateStartingPersons(0);
        CScriptValue living;
        ThePlayerClan()->PersonSet(living, -7);
        ids = living.PersonIdsByName();
        // The tests pick cards 0 and 1, so at least two persons are needed. Stopping here gives a
        // clearer failure than a missing card would later.
        ASSERT_GE(ids.size(), 2u);
        ScriptVars[wymr::kVarTownPartnerTribe1] = living;
    }
    // The picker as the page sets it up, with the person of card `index` picked.
    zu::CZuUIButton* Pick(size_t index) {
        // The picker appears some frames after the choice was made. The checks below use EXPECT
        // with an explicit return, because the ASSERT macros cannot be used in a function that
        // returns a value.
        Frames(2);
        EXPECT_NE(page->leaderPicker, nullptr);
        if (!page->leaderPicker) return nullptr;
        CPersonListController* list = page->leaderPicker->personList.get();
        zu::CZuUIButton* button = page->leaderPicker->chooseButton();
        EXPECT_NE(button, nullptr);
        if (!list || !button) return nullptr;
        EXPECT_FALSE(button->IsEnabled()) << "nobody picked yet";
        const std::vector<int16_t> sorted = list->sortedPersons();
        EXPECT_GT(sorted.size(), index);
        if (sorted.size() <= index) return nullptr;
        // A pick takes two steps: the list stores the selected person, then the page is told and
        // enables the button. The index refers to the sorted order, which is the order of the
        // cards.
        list->selectPerson(sorted[index]);
        page->personPicked(list, int(index));
        EXPECT_TRUE(button->IsEnabled());
        return button;
    }
    std::vector<int16_t> ids;
};

TEST_F(StoryPicker, APersonChoiceShowsTheLeaderPickerAndAnswersWithThePick) {
    page->startScene(1224);
    ASSERT_EQ(page->scene()->ChoiceKind(), 5);
    zu::CZuUIButton* button = Pick(1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Caption(page->leaderPicker->questionLabel), "Who goes?") << "the scene's question";
    EXPECT_EQ(page->leaderPicker->personList->sortedPersons().size(), page->scene()->choiceList.size());
    // Copied before the click, because the answer removes the picker together with its list.
    const int16_t picked = page->leaderPicker->personList->selectedPerson;
    Click(button);
    Frames(3);
    EXPECT_EQ(ScriptVars[wymr::kVarWorldClan51].PersonIndex(), picked);
    EXPECT_EQ(page->leaderPicker, nullptr) << "the answer takes the picker with it";
}

TEST_F(StoryPicker, TheMythwalkPerformerGoesToItsVariable) {
    page->startScene(1224);
    // Replaces the scene's own question by the choice of the performer. The answer then goes to
    // variable 75 and not to 51.
    page->newChoice(7);
    zu::CZuUIButton* button = Pick(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Caption(page->leaderPicker->questionLabel), "Who performs the mythwalk?");
    const int16_t performer = page->leaderPicker->personList->selectedPerson;
    // A value other than 0 is stored first, so that the later check can tell that the answer
    // resets it.
    ScriptVarSetInt(wymr::kVarOpponent, 5);
    Click(button);
    Frames(3);
    EXPECT_EQ(ScriptVars[75].PersonIndex(), performer);
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarOpponent), 0);
    EXPECT_EQ(page->leaderPicker, nullptr);
}

TEST_F(Story, AStoryScreenShowsTheSideBandsOfItsKind) { EXPECT_EQ(page->bandKind(), -1); }

TEST_F(Story, AnExplorationChoiceOpensTheMapWithItsDialogAsked) {
    ASSERT_FALSE(MapController::exploreDialogRequested());
    // This 9 is not the choice kind 9 from the table of sliders, which asks for goods: passed to
    // newChoice it opens the map.
    page->newChoice(9);
    // The request is already there when newChoice returns, before a frame has run. It is shared by
    // the whole class, so the test first makes sure that none was pending.
    EXPECT_TRUE(MapController::takeExploreDialogRequest());
    Frames(8);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"7:0:0"}));
}

// The story page itself describes no row: the screens over it give their own texts.
TEST_F(Story, ThePagesOwnRowsHaveNoDescriptions) {
    page->startScene(1216);
    ASSERT_NE(page->choiceList, nullptr);
    ASSERT_GT(ThePlayerClan()->DeityAtListRow(1), 0);
    // The deity does have a description, so the empty text below is the base page's own answer and
    // not a gap in the data.
    ASSERT_NE(WorldDeityDescription(ThePlayerClan()->DeityAtListRow(1)), "");
    EXPECT_EQ(page->descriptionForItem(page->choiceList, 1), "") << "a deity row";
    EXPECT_EQ(page->descriptionForItem(nullptr, 1), "");
    page->startScene(1215);
    EXPECT_EQ(page->descriptionForItem(page->choiceList, 1), "") << "a treasure row";
}

}  // namespace
}  // namespace screens_test
