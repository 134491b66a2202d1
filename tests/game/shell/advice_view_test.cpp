// The advisor panel over a ring of seven with an away person and an empty seat: where the
// faces stand per side and layout, the ring turning one face a frame, who gets advice and
// who only a description, the strip's tap cycle, the sole-advisor rule, the faces' hit edges
// and pressed look, the slide and the corner button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/resources/res_group.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/widgets/advice_view.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_image.h"
#include "tests/game/shell/advisor_fixture.h"
#include "tests/game/shell/post_log.h"

using namespace wymr;

namespace zu::test {
namespace {

// Replaces the platform timer in the engine's API table with a clock the tests own, so that queued
// calls fall due when a test moves the time on. The fixture builds the ring, swaps the clock,
// empties the queue and registers pictures of known size. A test then makes a panel with Strip or
// Panel, acts on it, steps the queue with Frame or Drain, and checks the faces, the boxes and what
// the recording screen heard. TearDown undoes this in an order that matters, because draining
// still needs the test's clock.
int64_t g_adviceClock = 0;
int64_t AdviceClock() { return g_adviceClock; }

// Stands in for the screen that owns the panel and keeps what it is told in order. Comparing a
// whole vector, such as {3}, therefore also fails when a call comes twice.
class AdvisedScreen : public Advisable {
public:
    void setAdviceHidden(bool hidden) override { hiddenCalls.push_back(hidden); }
    void advisorTapped(CZuUIElement* face) override { tapped.push_back(tagOf(face)); }
    std::vector<bool> hiddenCalls;
    std::vector<int> tapped;
};

class AdviceViews : public AdvisorRingOver<WidgetView> {
protected:
    void SetUp() override {
        // The base must go first: it resets the clan, builds the ring and puts the first five
        // entries into pictures_.
        AdvisorRingOver<WidgetView>::SetUp();
        // The queue's clock is the test's from here on, starting where the platform's is.
        savedClock_ = g_api[kApi_k7qTimerGetMs].function;
        // The starting time is read while the table still holds the platform's function, so the
        // clock does not jump back for a queue that has already measured time.
        g_adviceClock = api::k7qTimerGetMs();
        // The table keeps pointers without their signature, so AdviceClock must have the signature
        // that callers of this entry expect. The table is global, which is why TearDown has to put
        // savedClock_ back.
        g_api[kApi_k7qTimerGetMs].function = reinterpret_cast<void (*)()>(&AdviceClock);
        // The queue is shared through instance(), so calls left in it would upset the tests that
        // expect a size of exactly 0 or 1.
        Drain();
        // The queue measures its steps from its last update.
        CDeferredCalls::instance().update();
        while (CRenderToTexture::instance().hasPending()) CRenderToTexture::instance().Render();
        // Tests find pictures by index, so the order counts. The base adds 0 to 4, with the
        // chief's torc at 1; these seven are 5 to 11, with the left background at 8 and the right
        // one at 9. A new picture belongs at the end.
        Picture("WyMr/textures/Common/Adviser_BigFace.png", 84, 101);
        Picture("WyMr/textures/Common/Adviser_SmallFace.png", 43, 48);
        Picture("WyMr/textures/Common/Advisor_background.png", 640, 103);
        Picture("WyMr/textures/Common/AdviserMenu_background.png", 390, 90);
        Picture("WyMr/textures/Common/AdvisorMenu_backgroundRight.png", 360, 90);
        Picture("WyMr/textures/Common/AdvisorClose.png", 16, 16);
        Picture("WyMr/textures/Common/Adviser_Button.png", 50, 54);
        // Once added, the group is reached through the resource manager, and TearDown ends it with
        // DestroyGroup rather than delete.
        group_ = new CZuResGroup();
        group_->SetName(resGroupName());
        ZuResManager()->AddGroup(group_);
        auto* white = new CZuTexture();
        white->image.width = white->image.height = 64;
        // The texture has a size and the uploaded flag but no pixels, which is enough for tests
        // that check layout and quads.
        white->flags |= kTexUploaded;
        white->SetName("White64x64");
        group_->AddRes("CZuTexture", white);
    }
    void TearDown() override {
        // The panel goes before the queue is drained, since its deletion also drops its own
        // pending calls. Tests that never made a panel, or have cleared the pointer, delete null
        // here, which does nothing.
        delete panel_;
        panel_ = nullptr;
        Drain();
        while (CRenderToTexture::instance().hasPending()) CRenderToTexture::instance().Render();
        ZuResManager()->DestroyGroup(group_);
        // Drain moves g_adviceClock, so the platform's timer returns only after the last drain.
        g_api[kApi_k7qTimerGetMs].function = savedClock_;
        AdvisorRingOver<WidgetView>::TearDown();
    }
    static void Drain() {
        // The limit of 64 rounds keeps a call that queues itself again from hanging the test. Ten
        // seconds a round makes short delays due at once, and one timed call runs per round.
        for (int i = 0; i < 64 && CDeferredCalls::instance().size() > 0; ++i) {
            g_adviceClock += 10000;
            CDeferredCalls::instance().update();
        }
    }
    // One frame of the queue, after ms of time.
    static void Frame(int64_t ms) {
        // A step of 0 is useful: the update still runs and takes a call that is already due.
        g_adviceClock += ms;
        CDeferredCalls::instance().update();
    }
    // Builds the wide layout with seven big faces. It overwrites panel_ without deleting, so a
    // test that wants a second panel must delete the first itself.
    AdviceView* Strip() {
        {
            CZuUIElementBucketScope bucket;
            panel_ = new AdviceView();
        }
        panel_->setAdvisable(&screen_);
        return panel_;
    }
    // Builds the small panel, at the left for side 1 or at the right for side 7. setSide also
    // makes that side's number the shown advisor, so Panel(1) starts with advisor 1. As with
    // Strip, an earlier panel must be deleted first.
    AdviceView* Panel(int side = 1) {
        {
            CZuUIElementBucketScope bucket;
            panel_ = new AdviceView(&screen_, false);
        }
        panel_->setSide(side);
        return panel_;
    }
    // The ring position standing in front of the small panel.
    int FrontTag() const {
        const auto less = [](AdviceButton* a, AdviceButton* b) { return a->GetPos().x < b->GetPos().x; };
        AdviceButton* const* faces = panel_->buttons;
        // The front face stands at the outer end of the row: at side 1 it has the smallest x (46
        // against 135 for the next), at side 7 the largest (291 against 241).
        AdviceButton* front = panel_->side == 7 ? *std::max_element(faces, faces + 7, less)
                                                : *std::min_element(faces, faces + 7, less);
        return front->tag();
    }
    // Lists the positions in array order, and buttons[k] carries tag k + 1, so entry 2 is the face
    // of ring position 3 wherever it stands.
    std::vector<CZuVec2> Positions() const {
        std::vector<CZuVec2> out;
        for (AdviceButton* b : panel_->buttons) out.push_back(b->GetPos());
        return out;
    }

    AdvisedScreen screen_;
    AdviceView* panel_ = nullptr;
    CZuResGroup* group_ = nullptr;
    void (*savedClock_)() = nullptr;
};

TEST_F(AdviceViews, FacePositionsPerSideAndLayout) {
    using P = std::vector<CZuVec2>;
    Strip();
    EXPECT_EQ(panel_->background->GetSize(), (CZuVec2{640, 103}));
    // The seven faces are 89 apart from x 11, so the last is at 11 + 6 * 89 = 545.
    EXPECT_EQ(Positions(), (P{{11, 0}, {100, 0}, {189, 0}, {278, 0}, {367, 0}, {456, 0}, {545, 0}}));
    for (AdviceButton* b : panel_->buttons) {
        EXPECT_EQ(b->handlerName, "toggleAdvice");
        ASSERT_NE(b->frame, nullptr);
        EXPECT_EQ(b->frame->GetSize(), (CZuVec2{84, 101})) << "big faces only";
    }
    delete panel_;

    // The row starts with the first advisor and wraps after 7. With side 1 and first 3 expanded,
    // tag 3 is big at x 46, tags 4 to 7 follow at 135 to 285 in steps of 50, and tags 1 and 2 end
    // the row at 335 and 385. Small faces stand at y 53, so their bottom, 53 + 48 = 101, meets
    // that of the big face. Collapsed, no face is big and the row starts at 86.
    struct Case {
        int side, first;
        bool expanded;
        P positions;  // of the buttons with tags 1..7
        int big;      // the tag of the big face, 0 for none
    } cases[] = {
        {1, 1, true, {{46, 0}, {135, 53}, {185, 53}, {235, 53}, {285, 53}, {335, 53}, {385, 53}}, 1},
        {1, 3, true, {{335, 53}, {385, 53}, {46, 0}, {135, 53}, {185, 53}, {235, 53}, {285, 53}}, 3},
        {1, 3, false, {{336, 53}, {386, 53}, {86, 53}, {136, 53}, {186, 53}, {236, 53}, {286, 53}}, 0},
        {7, 1, true, {{291, 0}, {-9, 53}, {41, 53}, {91, 53}, {141, 53}, {191, 53}, {241, 53}}, 1},
        {7, 3, true, {{191, 53}, {241, 53}, {291, 0}, {-9, 53}, {41, 53}, {91, 53}, {141, 53}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " first " + std::to_string(c.first));
        panel_ = nullptr;
        Panel(c.side);
        panel_->arrangeAdvisors(c.first, false, c.expanded);
        EXPECT_EQ(Positions(), c.positions);
        for (AdviceButton* b : panel_->buttons) {
            const bool big = b->tag() == c.big;
            EXPECT_EQ(b->frame->GetSize(), (big ? CZuVec2{84, 101} : CZuVec2{43, 48})) << b->tag();
            // The handler depends on the size: the big face turns between advice and description,
            // a small one asks for another advisor.
            EXPECT_EQ(b->handlerName, big ? "flipSides" : "switchAdvisor") << b->tag();
        }
        delete panel_;
    }
    // TearDown deletes panel_ again, so the pointer to the deleted panel must not stay.
    panel_ = nullptr;
}

TEST_F(AdviceViews, AnEmptySeatIsDisabledAndAnAwayFaceFaded) {
    Strip();
    AdviceButton* empty = panel_->buttons[kEmptyPosition - 1];
    EXPECT_FALSE(empty->enabled);
    EXPECT_EQ(empty->personImage, nullptr);
    // The point (10, 10) lies well inside the hit box of an occupied face, so it is the empty seat
    // that refuses it.
    EXPECT_FALSE(empty->ContainsPoint({10, 10}));
    CZuUIEventClick press(0, true, {10, 10});
    EXPECT_FALSE(empty->HandleClick(&press));
    AdviceButton* away = panel_->buttons[kAwayPosition - 1];
    // An absent person keeps a live button, because a description can still be shown; just the
    // picture is faded, to an alpha of 0x32, or 50 of 255.
    EXPECT_TRUE(away->enabled);
    ASSERT_NE(away->personImage, nullptr);
    ASSERT_NE(away->personImage->face, nullptr);
    EXPECT_EQ(away->personImage->face->GetColour().a, 0x32);
    EXPECT_EQ(panel_->buttons[0]->personImage->officeIcon->texture, pictures_[1]) << "the chief's torc";
}

// The queue runs one timed call a frame: the faces move one position a frame.
TEST_F(AdviceViews, TheRingTurnsOneFaceAFrameOneWayAtTheLeftTheOtherAtTheRight) {
    // The left panel turns upwards and the right one downwards, even when the other way is
    // shorter. From 3 to 2 the left passes 4, 5, 6, 7 and 1 first, while the right needs a single
    // step; from 2 to 3 the right goes the long way through 1 and 7.
    struct Case {
        int side, from, to;
        bool animated;
        std::vector<int> fronts;
    } cases[] = {
        {1, 3, 2, false, {4, 5, 6, 7, 1, 2}},
        {1, 3, 2, true, {4, 5, 6, 7, 1, 2}},
        {7, 3, 2, true, {2}},
        {7, 2, 3, true, {1, 7, 6, 5, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + (c.animated ? " animated" : ""));
        Panel(c.side);
        // The shown advisor and the arrangement are set together, so the turn starts with c.from
        // in front.
        panel_->shownAdvisor = c.from;
        panel_->arrangeAdvisors(c.from, false, true);
        panel_->selectAdvisor(c.to, "Go east.", c.animated);
        std::vector<int> fronts;
        if (!c.animated) {
            // Every step is due at once: one a frame.
            for (size_t k = 0; k < c.fronts.size(); ++k) {
                Frame(0);
                fronts.push_back(FrontTag());
            }
            EXPECT_EQ(panel_->adviceBox, nullptr) << "the advice waits for the ring";
            // The ring has arrived, but the advice has a short delay of its own, which 70 ms
            // covers.
            Frame(70);
        } else {
            // Each step waits its delay: the front face changes one position at a time.
            for (int frame = 0; frame < 400 && CDeferredCalls::instance().size() > 0; ++frame) {
                Frame(16);
                // Repeated fronts are skipped, so the list holds changes alone. The expected lists
                // do not begin with c.from, so the first step has to happen within the first 16 ms
                // frame.
                if (fronts.empty() || fronts.back() != FrontTag()) fronts.push_back(FrontTag());
            }
        }
        EXPECT_EQ(fronts, c.fronts);
        ASSERT_NE(panel_->adviceBox, nullptr);
        EXPECT_EQ(panel_->adviceBox->text, "Go east.");
        EXPECT_EQ(panel_->shownAdvisor, c.to);
        EXPECT_EQ(CDeferredCalls::instance().size(), 0u);
        delete panel_;
        panel_ = nullptr;
    }
}

TEST_F(AdviceViews, AtTheRightWithoutAnimationTheRingStandsAtOnce) {
    Panel(7);
    panel_->shownAdvisor = 3;
    panel_->selectAdvisor(1, "Stay.", false);
    // No frame has run yet, so the ring was arranged inside selectAdvisor itself, unlike at the
    // left, where the steps go through the queue.
    EXPECT_EQ(FrontTag(), 1);
    EXPECT_EQ(CDeferredCalls::instance().size(), 1u) << "only the advice is queued";
    Frame(70);
    ASSERT_NE(panel_->adviceBox, nullptr);
}

TEST_F(AdviceViews, TheAdvisorInFrontOnlyRearrangesAndSpeaksAfterAMoment) {
    Panel(1);
    panel_->selectAdvisor(1, "Feast.", true);
    EXPECT_EQ(FrontTag(), 1);
    // Together the two frames bracket the delay: nothing after 60 ms, the box after 70.
    Frame(60);
    EXPECT_EQ(panel_->adviceBox, nullptr);
    Frame(10);
    ASSERT_NE(panel_->adviceBox, nullptr);
    // The expected place comes from the same function the boxes use, with style 65 and the point
    // at x 99, so the check holds in whichever screen layout is current.
    const DescriptionBox::Placement at =
        DescriptionBox::place(65, 99, -20, 2, 0, 0, true, 0, DescriptionBox::ScreenLayout::current());
    EXPECT_EQ(panel_->adviceBox->origin.x, at.x) << "pointing at x 99";
}

TEST_F(AdviceViews, AnUnavailableAdvisorGetsOnlyADescription) {
    Strip();
    panel_->selectAdvisor(kAwayPosition, "Raid them.", false);
    EXPECT_EQ(panel_->adviceBox, nullptr);
    ASSERT_NE(panel_->descriptionBox, nullptr);
    // The two boxes differ in style: 80 for a description, 65 for advice.
    EXPECT_EQ(panel_->descriptionBox->style, 80);
    panel_->flipSides(nullptr);
    EXPECT_EQ(panel_->descriptionBox, nullptr) << "flipping toggles the description only";
    EXPECT_EQ(panel_->adviceBox, nullptr);
    panel_->flipSides(nullptr);
    EXPECT_NE(panel_->descriptionBox, nullptr);
    delete panel_;

    Panel(1);
    panel_->selectAdvisor(kAwayPosition, "Raid them.", false);
    // On the small panel advice arrives through the queue, so the queue is emptied before its
    // absence proves anything.
    Drain();
    EXPECT_EQ(panel_->adviceBox, nullptr);
}

TEST_F(AdviceViews, TappingTheShownAdvisorCyclesAdviceDescriptionClosed) {
    Strip();
    AdviceButton* face = panel_->buttons[1];
    panel_->selectAdvisor(2, "Trade with them.", false);
    ASSERT_NE(panel_->adviceBox, nullptr);
    EXPECT_EQ(panel_->adviceBox->style, 65);
    // Each tap moves one stage on: advice to description, description to closed. Once closed,
    // shownAdvisor is -1, so the next tap no longer matches a shown face and goes to the screen.
    panel_->toggleAdvice(face);
    EXPECT_EQ(panel_->adviceBox, nullptr);
    ASSERT_NE(panel_->descriptionBox, nullptr);
    EXPECT_EQ(panel_->descriptionBox->side, 0) << "opens to the right";
    EXPECT_EQ(panel_->descriptionBox->GetPos().x, face->GetPos().x + face->GetSize().x) << "at the face's right edge";
    std::string described;
    PersonAt(2).Describe(95, described);
    EXPECT_EQ(panel_->descriptionBox->text, described);
    panel_->toggleAdvice(face);
    EXPECT_EQ(panel_->descriptionBox, nullptr);
    EXPECT_EQ(panel_->adviceBox, nullptr);
    EXPECT_EQ(panel_->shownAdvisor, -1);
    panel_->toggleAdvice(face);
    EXPECT_EQ(screen_.tapped, std::vector<int>{2}) << "another tap asks the screen";
}

TEST_F(AdviceViews, TheLastFacesDescriptionOpensToTheLeft) {
    Strip();
    panel_->shownAdvisor = 7;
    panel_->selectAdvisor(7, "Wait.", false);
    panel_->flipSides(nullptr);
    ASSERT_NE(panel_->descriptionBox, nullptr);
    EXPECT_EQ(panel_->descriptionBox->side, 1);
    delete panel_;
    Panel(7);
    panel_->shownAdvisor = 7;
    // Setting the fields and calling showAdvice directly avoids the queue, so the box can be
    // flipped without stepping any frames.
    panel_->adviceText = "Wait.";
    panel_->showAdvice();
    panel_->flipSides(nullptr);
    ASSERT_NE(panel_->descriptionBox, nullptr);
    EXPECT_EQ(panel_->descriptionBox->side, 1);
    // A box that opens to the left ends 67 short of its point, its frame as wide as the wrap
    // width plus 10.
    const int32_t frame = DescriptionBox::wrapWidth(80, isLargeLayout()) + 10;
    EXPECT_EQ(panel_->descriptionBox->GetPos().x, 337 - frame - 67) << "the small panel at the right";
}

TEST_F(AdviceViews, InScenesTheEndFacesPointersShift) {
    Strip();
    // Scene mode is set before the selection because the tail's offset is checked on the box that
    // the selection makes. The ends mirror each other at -60 and 60, and the middle face has no
    // shift.
    panel_->sceneMode = true;
    for (auto [position, offset] : {std::pair{1, -60}, {4, 0}, {7, 60}}) {
        panel_->selectAdvisor(position, "Speak.", false);
        ASSERT_NE(panel_->adviceBox, nullptr) << position;
        EXPECT_EQ(panel_->adviceBox->tailOffset, offset) << position;
    }
}

TEST_F(AdviceViews, WithASoleAdvisorOnlyTheFirstFaceSpeaks) {
    // The returning leader takes position 1 whoever sits there, and the other positions answer -1.
    // Passing true as the second argument reads the ring regardless of the rule, so position 2
    // still gives person 2.
    ScriptVarSetInt(kVarSoleAdvisor, 1);
    ScriptVarSetInt(kVarReturningLeader, 3);
    EXPECT_EQ(advisorIdAt(1), 3);
    EXPECT_EQ(advisorIdAt(2), -1);
    EXPECT_EQ(advisorIdAt(2, true), 2);
    Strip();
    ASSERT_NE(panel_->buttons[0]->personImage, nullptr);
    EXPECT_EQ(panel_->buttons[0]->personImage->person, 3);
    for (int k = 1; k < 7; ++k) {
        EXPECT_FALSE(panel_->buttons[k]->enabled) << k;
        EXPECT_EQ(panel_->buttons[k]->personImage, nullptr) << k;
    }
    // A silenced seat has nobody to describe, so it gets neither box, unlike the absent person,
    // who gets a description.
    panel_->selectAdvisor(2, "Nobody says this.", false);
    EXPECT_EQ(panel_->adviceBox, nullptr);
    EXPECT_EQ(panel_->descriptionBox, nullptr);
    panel_->selectAdvisor(1, "Orm speaks.", false);
    ASSERT_NE(panel_->adviceBox, nullptr);

    ScriptVarSetInt(kVarSoleAdvisor, 0);
    // The faces are dressed again when the ring is arranged, which is how the changed script
    // variable reaches the buttons.
    panel_->arrangeAdvisors(1, false, true);
    EXPECT_EQ(panel_->buttons[0]->personImage->person, 1);
    EXPECT_TRUE(panel_->buttons[1]->enabled);
}

TEST_F(AdviceViews, TheCornerButtonTakesTheFirstOccupiedSeat) {
    // The button takes the first position that gives a person. A first seat of 0 or -1 falls
    // through to person 2 in the second seat. With a sole advisor the returning leader, 4, wins
    // over the seat; with no returning leader the ring's second seat is taken, so person 2 appears
    // although seat 1 is filled.
    struct Case {
        int sole, returning;
        int16_t firstSeat;
        int16_t person;  // 0: the button stays undressed
    } cases[] = {{0, 0, 1, 1}, {0, 0, 0, 2}, {1, 4, 1, 4}, {1, 0, 1, 2}, {0, 0, -1, 2}};
    for (const Case& c : cases) {
        ScriptVarSetInt(kVarSoleAdvisor, c.sole);
        ScriptVarSetInt(kVarReturningLeader, c.returning);
        clan_->ring[0] = c.firstSeat;
        std::unique_ptr<AdviceButton> corner;
        {
            CZuUIElementBucketScope bucket;
            corner.reset(new AdviceButton());
        }
        updateAdviserButton(corner.get());
        ASSERT_NE(corner->personImage, nullptr) << c.sole << " " << c.firstSeat;
        EXPECT_EQ(corner->personImage->person, c.person);
        ASSERT_NE(corner->personImage->face, nullptr);
        EXPECT_EQ(corner->personImage->face->GetSize(), (CZuVec2{41, 53}));
        EXPECT_EQ(corner->personImage->face->GetPos(), (CZuVec2{7, 2}));
        EXPECT_EQ(corner->frame->GetSize(), (CZuVec2{50, 54}));
        EXPECT_EQ(corner->GetSizeMax(), (CZuVec2{50, 54}));
    }
    // An empty ring, or a first seat naming nobody, leaves the button as it was.
    for (int16_t first : {int16_t(0), int16_t(40)}) {
        // The other seats must be cleared too, or the search would go on to person 2. The clan has
        // six persons, so 40 names none of them.
        for (int16_t& seat : clan_->ring) seat = 0;
        clan_->ring[0] = first;
        std::unique_ptr<AdviceButton> corner;
        {
            CZuUIElementBucketScope bucket;
            corner.reset(new AdviceButton());
        }
        updateAdviserButton(corner.get());
        EXPECT_EQ(corner->personImage, nullptr) << first;
        EXPECT_EQ(corner->frame, nullptr) << first;
    }
}

TEST_F(AdviceViews, AFacesHitBoxHasItsBottomRowButNotItsRightColumn) {
    Strip();
    // The accepted range is x 0 to 76 and y 0 to 101. The right limit, 77, is outside, while the
    // bottom limit, 101, still counts.
    AdviceButton* face = panel_->buttons[0];
    struct Case {
        CZuVec2 p;
        bool in;
    } cases[] = {{{0, 0}, true},    {{76, 101}, true},  {{77, 50}, false}, {{76, 102}, false},
                 {{-1, 50}, false}, {{40, -1}, false},  {{40, 101}, true}};
    for (const Case& c : cases) EXPECT_EQ(face->ContainsPoint(c.p), c.in) << c.p.x << "," << c.p.y;
}

TEST_F(AdviceViews, APressedFaceIsDarkenedOverItsFrame) {
    Strip();
    view_->GetRoot()->AddChild(panel_);
    view_->Reactivate();
    AdviceButton* face = panel_->buttons[2];
    const CZuColour overlay{0x1C, 0x1C, 0x1C, 0x80};
    auto overlays = [&] {
        int n = 0;
        // Quads are told apart by exact colour, so no other quad in the frame may use this one.
        for (const Quad& q : FrameQuads()) n += q.colour == overlay;
        return n;
    };
    EXPECT_EQ(overlays(), 0);
    face->SetPressed(true);
    EXPECT_EQ(overlays(), 1);
    EXPECT_EQ(face->pressOverlay->GetSize(), face->frame->GetSize());
    face->SetPressed(false);
    // TearDown deletes the panel, so it is taken out of the root first and the view keeps no child
    // that is about to go.
    view_->GetRoot()->RemoveChild(panel_);
}

TEST_F(AdviceViews, ATapOnAFaceReachesThePanel) {
    Strip();
    view_->GetRoot()->AddChild(panel_);
    view_->Reactivate();
    panel_->selectAdvisor(4, "Build a shrine.", false);
    ASSERT_NE(panel_->adviceBox, nullptr);
    const CZuVec2 at = panel_->buttons[3]->GetPos();
    // Face 4 is the one being shown, so this tap stays within the panel; face 1 below is not
    // shown, so its tap is passed to the screen.
    ClickAt({at.x + 20, at.y + 20});
    EXPECT_NE(panel_->descriptionBox, nullptr) << "toggleAdvice flipped the face";
    const CZuVec2 other = panel_->buttons[0]->GetPos();
    ClickAt({other.x + 20, other.y + 20});
    EXPECT_EQ(screen_.tapped, std::vector<int>{1});
    view_->GetRoot()->RemoveChild(panel_);
}

TEST_F(AdviceViews, ATapOnASmallFaceAsksTheScreenAndTheCloseButtonHidesThePanel) {
    Panel(1);
    panel_->arrangeAdvisors(1, false, true);
    view_->GetRoot()->AddChild(panel_);
    // At the origin, the buttons' positions inside the panel are also screen positions, which is
    // what the clicks below assume.
    panel_->SetPos({0, 0}, true);
    view_->Reactivate();
    const CZuVec2 small = panel_->buttons[2]->GetPos();
    ClickAt({small.x + 10, small.y + 10});
    EXPECT_EQ(screen_.tapped, std::vector<int>{3});
    const CZuVec2 close = panel_->closeButton->GetPos();
    ClickAt({close.x + 4, close.y + 4});
    EXPECT_EQ(screen_.hiddenCalls, std::vector<bool>{true});
    view_->GetRoot()->RemoveChild(panel_);
}

TEST_F(AdviceViews, TheCloseButtonAndTheSides) {
    Panel(1);
    ASSERT_NE(panel_->closeButton, nullptr);
    EXPECT_EQ(panel_->closeButton->GetPos(), (CZuVec2{3, 50}));
    EXPECT_EQ(panel_->background->GetTexture(), pictures_[8]);
    panel_->setSide(7);
    EXPECT_EQ(panel_->side, 7);
    EXPECT_EQ(panel_->shownAdvisor, 7);
    EXPECT_EQ(panel_->closeButton->GetPos(), (CZuVec2{372, 50}));
    EXPECT_EQ(panel_->background->GetTexture(), pictures_[9]);
    // The right background is 360 wide against 390 for the left, so starting at 30 it ends at the
    // same edge, 30 + 360 = 390.
    EXPECT_EQ(panel_->background->GetPos().x, 30);
    panel_->setSide(4);
    EXPECT_EQ(panel_->side, 7) << "only the two sides exist";
    panel_->setSide(1);
    EXPECT_EQ(panel_->background->GetPos().x, 0);
    panel_->hideAdvice(panel_->closeButton);
    EXPECT_EQ(screen_.hiddenCalls, std::vector<bool>{true});
    panel_->switchAdvisor(panel_->buttons[3]);
    EXPECT_EQ(screen_.tapped, std::vector<int>{4});
}

TEST_F(AdviceViews, ThePanelSlidesInThenAnnouncesItselfAndSlidesOutThenHides) {
    Panel(1);
    std::vector<std::string> posts;
    // Both logs write into one vector, so it also records the order in which the notifications
    // come.
    PostLog shown(&posts, notifAdviceShow);
    PostLog hidden(&posts, notifAdviceHideDescription);
    panel_->SetVisible(false);
    // False slides the panel in: it becomes visible at once, but starts at y 320 and rises 102 to
    // 218.
    panel_->slideOut(false);
    EXPECT_TRUE(panel_->IsVisible());
    EXPECT_EQ(panel_->GetPos().y, 320);
    int frames = 0;
    while (panel_->sliding && frames < 100) {
        panel_->OnUpdate(500);  // a twentieth of the second-long slide
        ++frames;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(panel_->GetPos().y, 218);
    EXPECT_EQ(posts, std::vector<std::string>{notifAdviceShow});
    posts.clear();
    panel_->slideOut(true);
    // The notification for hiding comes when the slide starts, before any update, whereas the one
    // for showing waits for the end.
    EXPECT_EQ(posts, std::vector<std::string>{notifAdviceHideDescription});
    for (frames = 0; panel_->sliding && frames < 100; ++frames) panel_->OnUpdate(500);
    // The way out covers the same 102 in half the time, 10 updates instead of 20, and the panel
    // stays visible until it is over.
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(panel_->GetPos().y, 320);
    EXPECT_FALSE(panel_->IsVisible());
    EXPECT_EQ(panel_->afterSlide, -1);
}

TEST_F(AdviceViews, APositionOutsideTheRingIsIgnored) {
    Panel(1);
    // These are the values next to the valid range of 1 to 7, and a negative one. They must change
    // nothing: no call is queued and the shown advisor stays the 1 that Panel set.
    for (int n : {0, 8, -1}) panel_->selectAdvisor(n, "Lost.", true);
    EXPECT_EQ(CDeferredCalls::instance().size(), 0u);
    EXPECT_EQ(panel_->shownAdvisor, 1);
}

TEST_F(AdviceViews, AGonePanelsTurnDoesNotRun) {
    Panel(1);
    panel_->selectAdvisor(4, "Later.", true);
    EXPECT_GT(CDeferredCalls::instance().size(), 0u);
    // The queued steps would act on the panel, so its deletion has to take them out of the queue
    // without the clock moving.
    delete panel_;
    panel_ = nullptr;
    EXPECT_EQ(CDeferredCalls::instance().size(), 0u);
}

TEST_F(AdviceViews, DeletingTheSavesDeletesThePanel) {
    {
        CZuUIElementBucketScope bucket;
        // This panel belongs to the global pointer and not to panel_, so deleteAdviceView must
        // both delete it and clear the pointer. The second call shows that a null pointer is
        // accepted.
        theAdviceView = new AdviceView(&screen_, false);
    }
    deleteAdviceView();
    EXPECT_EQ(theAdviceView, nullptr);
    deleteAdviceView();
}

}  // namespace
}  // namespace zu::test
