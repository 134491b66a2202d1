// The game's small widgets over the UI library's headless view: tags, text-button colours,
// touch areas, the quantity split, the tweens and the delta label, the check box and the
// segment holder (cloned from a template bound to its handler).
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/ui/layout/layout.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/delta_label.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/segment_holder.h"
#include "game/shell/widgets/touchable_image.h"
#include "game/shell/widgets/tweens.h"
#include "game/shell/widgets/ui_button.h"
#include "tests/engine/ui/uires_group.h"
#include "tests/engine/ui/widget/widget_fixture.h"
#include "tests/game/shell/post_log.h"

using namespace wymr;

namespace zu::test {
namespace {

// Base for the widget tests. It places widgets under the view's root, loads templates from text
// and counts clicks through Clicked, which is public so that a slot can be bound to it from the
// tests.
class Widgets : public WidgetView {
protected:
    // This overload hides the base Put that writes files, so LoadTemplates has to name UITest::Put
    // in full.
    template <typename W>
    W* Put(W* w, CZuUIRect r, const char* name = nullptr) {
        return WidgetView::Place(view_->GetRoot(), w, r, name);
    }
    static CZuColour TextColour(CZuUIElement* e) {
        // The odd starting colour makes a lookup that stores nothing fail the comparison, where
        // zeros could pass for a real colour.
        CZuColour c{1, 2, 3, 4};
        CZuUILabel::GetTextColour(e, &c);
        return c;
    }
    // A group "WyMR" from the UI writer's text, loaded as the game loads its own.
    void LoadTemplates(const char* text) {
        uires::Resources res;
        const groupbin::Bytes bytes = UiresGroupBytes(text, &res);
        UITest::Put(base_ / "rom" / "WyMR.group.bin", std::string(bytes.begin(), bytes.end()));
        // A failed load ends only this helper, not the calling test, so callers still check what
        // they clone or build.
        ASSERT_NE(ZuResManager()->LoadGroup("WyMR.group", false), nullptr) << ZuResLastLoadError();
    }

public:
    void Clicked(CZuUIElement*) { ++clicks_; }

protected:
    // A segment takes clicks where it draws: the test texture.
    SegmentHolder* Segments() {
        auto* holder = Put(new SegmentHolder(), CZuUIRect(0, 0, 300, 40));
        // The segments exist only if the template was found, hence the null check. The look is set
        // before Reactivate so that the buttons are active with something to draw and to hit.
        for (CZuUIElement* s : {holder->left, holder->middle, holder->right})
            if (s) s->Properties().SetProperty("buttonUp", Look(kUp));
        view_->Reactivate();
        return holder;
    }
    static void Tag(CZuUIElement* e, const char* text) {
        e->Properties().InsertProperty(new CZuProperty<CZuPropertyString>(ZuStringHash("tag"), "tag", CZuPropertyString(text)));
    }
    int clicks_ = 0;
};

// The tag is the number at the start of the text: "7 goats" gives 7, and text without a leading
// number gives 0. Values beyond int stop at INT_MAX or INT_MIN instead of wrapping.
TEST_F(Widgets, ButtonTagsComeFromTheTagText) {
    struct Case {
        const char* tag;  // null: no property
        int want;
    } cases[] = {{nullptr, 0}, {"12", 12}, {"-3", -3}, {"7 goats", 7}, {"goats", 0}, {"", 0},
                 {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const Case& c : cases) {
        std::unique_ptr<CUIButton> b(new CUIButton());
        if (c.tag) Tag(b.get(), c.tag);
        EXPECT_EQ(b->tag(), c.want) << (c.tag ? c.tag : "(none)");
        EXPECT_EQ(tagOf(b.get()), c.want);
        EXPECT_TRUE(b->GetBoolFlag(CZuUIElement::kModulatesColour));
    }
    // tagOf takes any element, so a button of the library's own class and a null pointer both have
    // to give 0.
    std::unique_ptr<CZuUIButton> plain(new CZuUIButton());
    EXPECT_EQ(tagOf(plain.get()), 0);
    EXPECT_EQ(tagOf(nullptr), 0);
}

TEST_F(Widgets, TheClassesCloneFromTemplatesByName) {
    const struct Row {
        const char* name;
        ZuCreateFunction create;
    } rows[] = {{"CUIButton", &CUIButton::Create},
                {"QuantityLabel", &QuantityLabel::Create},
                {"CTouchableImage", &CTouchableImage::Create},
                {"CScrollDescription", &CScrollDescription::Create},
                {"CCheckBox", &CCheckBox::Create},
                {"ListFilter", &ListFilter::Create},
                {"CPersonListView", &CPersonListView::Create}};
    // Clones are made by class name, so every class in the template must be registered before the
    // clone below.
    for (const Row& r : rows) ZuClassFactoryAdd(r.name, r.create, 64);
    LoadTemplates(R"(
group WyMR flags 1
element Panel size 200 100
element Ok class CUIButton parent Panel tag 4
element Count class QuantityLabel parent Panel
element Face class CTouchableImage parent Panel
prop sizeMin 40 40
element Rows class CScrollDescription parent Panel
element Goods class CCheckBox parent Panel tag 9
element Skills class ListFilter parent Panel
element People class CPersonListView parent Panel
)");
    std::unique_ptr<CZuUIElement> panel(ZuUICloneElementResource("Panel", nullptr));
    ASSERT_NE(panel, nullptr);
    // The factory entries are needed only while cloning. The checks that follow work on the
    // finished objects.
    for (const Row& r : rows) ZuClassFactoryRemove(ZuStringHash(r.name));
    EXPECT_EQ(dynamic_cast<CUIButton*>(panel->FindChild("Ok", false))->tag(), 4);
    EXPECT_NE(dynamic_cast<QuantityLabel*>(panel->FindChild("Count", false)), nullptr);
    auto* face = dynamic_cast<CTouchableImage*>(panel->FindChild("Face", false));
    ASSERT_NE(face, nullptr);
    // The area comes from the template's sizeMin of 40 by 40, so this also shows that the property
    // reached the clone.
    EXPECT_TRUE(face->ContainsPoint({39, 39}));
    EXPECT_NE(dynamic_cast<CScrollDescription*>(panel->FindChild("Rows", false)), nullptr);
    auto* goods = dynamic_cast<CCheckBox*>(panel->FindChild("Goods", false));
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->tag(), 9);
    EXPECT_STREQ(goods->GetClassName(), "CCheckBox");
    auto* skills = dynamic_cast<ListFilter*>(panel->FindChild("Skills", false));
    ASSERT_NE(skills, nullptr);
    // A new filter has no segment selected, and -1 stands for that.
    EXPECT_EQ(skills->selectedSegment, -1);
    EXPECT_STREQ(panel->FindChild("People", false)->GetClassName(), "CPersonListView");
}

// The button keeps both colours and shows the one for its current state. Setting the enabled
// colour while it is disabled only stores it.
TEST_F(Widgets, ADisabledTextButtonSwallowsClicksAndKeepsItsColours) {
    const CZuColour on{10, 20, 30, 255}, off{90, 90, 90, 255}, later{1, 200, 1, 255}, down{255, 0, 0, 255};
    auto* b = Put(new CTextButton(), CZuUIRect(10, 10, 40, 20));
    b->Properties().SetProperty("buttonUp", Look(kUp));
    // The slot is added under the delegate name "clicks", the same name ConnectOnButtonClick uses,
    // and both come before Reactivate.
    view_->AddDelegate("Clicks", "clicks", new CZuUISlot1<Widgets, CZuUIElement*>(this, &Widgets::Clicked, "clicked"));
    b->ConnectOnButtonClick("clicked", "clicks", false);
    view_->Reactivate();
    b->setEnabledColour(on);
    b->setDisabledColour(off);
    EXPECT_EQ(TextColour(b), on);
    b->setEnabled(false);
    EXPECT_EQ(TextColour(b), off);
    b->setEnabledColour(later);
    EXPECT_EQ(TextColour(b), off) << "the enabled colour waits";
    ClickAt({20, 15});
    EXPECT_EQ(clicks_, 0);
    CZuUIEventClick press(0, true, {20, 15});
    // A disabled button still reports the press as handled, so it goes no further, but it does not
    // become pressed and sends no click.
    EXPECT_TRUE(b->HandleClick(&press));
    EXPECT_FALSE(b->IsPressed());
    b->setEnabled(true);
    // Enabling again shows the colour set in the meantime, not the one in use when the button was
    // disabled.
    EXPECT_EQ(TextColour(b), later);
    ClickAt({20, 15});
    EXPECT_EQ(clicks_, 1);
    b->setDownColour(down);
    CZuColour stored{};
    // The down colour is kept as a property, so it can be read by name as well as through
    // downColour.
    EXPECT_TRUE(b->GetProperty("downCaptionColour", &stored, false));
    EXPECT_EQ(stored, down);
    EXPECT_EQ(b->downColour(), down);
    // This button was given no tag property, so tagOf must read the member here.
    b->tag_ = 5;
    EXPECT_EQ(tagOf(b), 5);
}

// The edges are outside: with a size of 40, a coordinate must be above 0 and below 40. Without
// sizeMin no point is inside.
TEST_F(Widgets, ATouchableImageTakesTouchesStrictlyInsideItsArea) {
    std::unique_ptr<CTouchableImage> image(new CTouchableImage());
    EXPECT_FALSE(image->ContainsPoint({1, 1})) << "no area";
    image->Properties().SetProperty("sizeMin", CZuVec2{40, 40});
    const struct {
        CZuVec2 at;
        bool in;
    } cases[] = {{{39, 39}, true}, {{1, 1}, true}, {{0, 10}, false}, {{40, 5}, false},
                 {{10, 0}, false}, {{10, 40}, false}, {{-5, 10}, false}};
    for (const auto& c : cases) EXPECT_EQ(image->ContainsPoint(c.at), c.in) << c.at.x << "," << c.at.y;
}

TEST_F(Widgets, AScrollingDescriptionViewClosesTheListDescriptions) {
    // The counter must exist before the scroll call so that it sees the notification, and one
    // scroll change must post exactly one.
    PostCounter hides(notifPickListHideDescription);
    CScrollDescription view;
    view.OnScrollPositionChanged();
    EXPECT_EQ(hides.count, 1);
}

// The colon stays with the name and everything after it, leading space included, becomes the
// value. Only the first colon splits, so "Time: 10:30" gives "Time:" and " 10:30".
TEST_F(Widgets, AQuantityLineSplitsAtItsFirstColon) {
    std::unique_ptr<QuantityLabel> q(new QuantityLabel());
    // The two labels exist from construction but are not children yet. They join when text is set.
    EXPECT_EQ(q->GetNumChildren(), 0u);
    EXPECT_EQ(TextColour(q->nameLabel), (CZuColour{0x75, 0x4C, 0x23, 255}));
    EXPECT_EQ(TextColour(q->valueLabel), (CZuColour{0, 0, 0, 255}));
    EXPECT_TRUE(q->nameLabel->GetBoolFlag(CZuUIElement::kSizeToContent));
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {
        {"no colon", "", ""},
        {"Cattle: 120", "Cattle:", " 120"},
        {"Goods", "Cattle:", " 120"},
        {"Time: 10:30", "Time:", " 10:30"},
        {":", ":", ""},
        {nullptr, ":", ""},
    };
    for (const Case& c : cases) {
        q->setText(c.text);
        EXPECT_STREQ(q->nameLabel->GetCaption(), c.name) << (c.text ? c.text : "(null)");
        EXPECT_STREQ(q->valueLabel->GetCaption(), c.value) << (c.text ? c.text : "(null)");
    }
    // Six setText calls must still leave two children and two layout items. Adding the parts on
    // each call would show up here.
    ASSERT_EQ(q->GetNumChildren(), 2u) << "the parts join once";
    EXPECT_EQ(q->GetChild(0), q->nameLabel);
    EXPECT_EQ(q->GetChild(1), q->valueLabel);
    ASSERT_NE(q->GetLayout(), nullptr);
    EXPECT_EQ(q->GetLayout()->GetNumItems(), 2u);
    // One that never had a text takes its parts with it (the leak checker's build sees it).
    std::unique_ptr<QuantityLabel>(new QuantityLabel()).reset();
}

// Steps of 0.25 first use up the delay of 0.5, and those two calls set nothing. The next three set
// 0, 25 and 50. The sixth reaches the end and sets 100 directly, so 75 is not set. A further step
// sets 100 again and still returns true.
TEST_F(Widgets, AValueTweenWaitsItsDelayAndStaysAtItsTarget) {
    std::vector<int> set;
    ValueTween t;
    t.setter = [&](int v) { set.push_back(v); };
    EXPECT_FALSE(t.step(0.25f)) << "not running";
    // Quarters and halves are exact in binary, so the values and the final delay can be compared
    // without a tolerance.
    t.from = 0, t.to = 100, t.duration = 1, t.delay = 0.5f, t.running = true;
    const bool want[] = {false, false, false, false, false, true, true};
    for (bool w : want) EXPECT_EQ(t.step(0.25f), w);
    EXPECT_EQ(set, (std::vector<int>{0, 25, 50, 100, 100}));
    EXPECT_EQ(t.delay, 0);
    EXPECT_EQ(t.progress, 1);
}

TEST_F(Widgets, APairAnimatorMovesBothAxesFromWhereItStarts) {
    auto* e = Put(new CZuUIElement(), CZuUIRect(10, 20, 5, 5));
    // With no element bound, start has nothing to read or move, so the animator stays inactive and
    // advance returns false.
    PairAnimator idle;
    idle.start({1, 1}, 1);
    EXPECT_FALSE(idle.active()) << "no element";
    EXPECT_FALSE(idle.advance(0.5f));
    PairAnimator a;
    // The animator reaches the element through this getter and setter. start takes its origin from
    // the getter, so the element must be in place before it is called.
    a.bind(e, &PairAnimator::positionOf, &PairAnimator::placeAt);
    a.start({60, -30}, 1);
    EXPECT_EQ(a.startValue(), (CZuSVec2{10, 20}));
    struct Step {
        CZuVec2 pos;
        // The first advance shows the start itself. The second shows 0.4 of the way: 10 + 0.4 * 50
        // = 30 and 20 - 0.4 * 50 = 0. The third passes the duration and lands exactly on the
        // target instead of beyond it.
        bool done;
    } steps[] = {{{10, 20}, false}, {{30, 0}, false}, {{60, -30}, true}, {{60, -30}, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(a.advance(0.4f), s.done);
        EXPECT_EQ(e->GetPos(), s.pos);
    }
}

// Steps the label through its phases: delay, fade in, move, fade out, finished. Only the order and
// the end states are checked, not exact frame numbers.
TEST_F(Widgets, ADeltaLabelFadesInMovesAndFadesOut) {
    auto* label = Put(new CDeltaLabel(), CZuUIRect(0, 0, 60, 20));
    label->SetCaption("+5");
    EXPECT_EQ(label->alpha(), 0);
    EXPECT_TRUE(label->GetBoolFlag(CZuUIElement::kUpdatable));
    // The caption is set before this call, and each outline part then carries the same text and
    // the label's size, shifted by one unit.
    label->makeOutline();
    const CZuSVec2 offsets[] = {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};
    for (int i = 0; i < CDeltaLabel::kOutlineCount; ++i) {
        ASSERT_NE(label->outline[i], nullptr);
        EXPECT_EQ(label->outline[i]->GetPos(), (CZuVec2{offsets[i].x, offsets[i].y})) << i;
        EXPECT_STREQ(label->outline[i]->caption.Text(), "+5");
        EXPECT_EQ(label->outline[i]->GetSize(), (CZuVec2{60, 20}));
    }
    // The label jumps to the start position at once, while it is still transparent.
    label->start(0.5f, 0.2f, 0.5f, {100, 100}, {100, 40});
    EXPECT_EQ(label->GetPos(), (CZuVec2{100, 100}));
    EXPECT_TRUE(label->appearing);
    int frames = 0, firstVisible = -1, firstMoved = -1;
    // The loop stops on the call that starts the fade-out, so the checks after it see the label at
    // its target and still fully opaque.
    while (!label->fadingOut && frames < 1000) {
        label->OnUpdate(1000);  // a 20th of the unit step
        ++frames;
        if (firstVisible < 0 && label->alpha() > 0) firstVisible = frames;
        if (firstMoved < 0 && label->GetPos().y != 100) firstMoved = frames;
    }
    ASSERT_TRUE(label->fadingOut);
    // A call advances 0.05, so the label stays invisible for at least the first 0.15.
    EXPECT_GT(firstVisible, 3) << "the delay passes first";
    EXPECT_GT(firstMoved, firstVisible) << "it moves once it is shown";
    EXPECT_EQ(label->GetPos(), (CZuVec2{100, 40}));
    EXPECT_EQ(label->alpha(), 255);
    EXPECT_EQ(label->outline[0]->GetColour(), (CZuColour{255, 255, 255, 255}));
    EXPECT_GT(label->speedUp, 0);
    // The frame count goes on from the first loop, so 2000 limits both loops together.
    while (!label->finished && frames < 2000) {
        label->OnUpdate(1000);
        ++frames;
    }
    EXPECT_TRUE(label->finished);
    EXPECT_FALSE(label->fadingOut);
    EXPECT_EQ(label->alpha(), 0);
    // The outline has its own colour, so it has to fade along with the label or it would stay
    // behind.
    EXPECT_EQ(label->outline[5]->GetColour().a, 0);
    EXPECT_EQ(label->GetPos(), (CZuVec2{100, 40})) << "it fades out where it stopped";
}

// Records what the screens' check-box handler sees.
struct BoxListener {
    void onChecked(CZuUIElement* e, bool on) {
        // fromClick is read inside the handler because it holds only during the call. Click tests
        // find it false again afterwards.
        seen.push_back(std::string(on ? "on" : "off") + (dynamic_cast<CCheckBox*>(e)->fromClick ? " click" : " code"));
    }
    std::vector<std::string> seen;
};

class CheckBoxes : public Widgets {
protected:
    void SetUp() override {
        Widgets::SetUp();
        // The delegate is registered before any box is made, under the name "boxes" that Box
        // connects to.
        view_->AddDelegate("Boxes", "boxes",
                           new CZuUISlotN<BoxListener, CZuUIElement*, bool>(&listener_, &BoxListener::onChecked, "onChecked"));
    }
    CCheckBox* Box(CZuUIRect r) {
        auto* b = Put(new CCheckBox(), r);
        b->Properties().SetProperty("boxStyle", Look(kUp));
        b->Properties().SetProperty("crossStyle", Look(kDown));
        // The box size is fixed at 24 by 24, and the layout test relies on it for the text
        // position.
        b->Properties().SetProperty("boxSize", CZuVec2{24, 24});
        b->Properties().SetProperty("caption", CZuPropertyString("Horses"));
        b->ConnectOnCheckboxChecked("onChecked", "boxes", false);
        return b;
    }
    static bool Click(CCheckBox* b) {
        CZuUIEventClick press(0, true, {2, 2}), release(0, false, {2, 2});
        const bool first = b->HandleClick(&press);
        // The release is sent before first is looked at, so the box gets a full click even if it
        // refused the press. The result is true only if both were consumed.
        return b->HandleClick(&release) && first;
    }
    BoxListener listener_;
};

// A plain box toggles. A box with keepsChecked can be switched on by a click but not off, and then
// the handler is not called. A disabled box changes nothing yet still consumes the click.
TEST_F(CheckBoxes, ClicksByState) {
    struct Case {
        const char* name;
        bool enabled, keepsChecked, checked;
        bool after;
        std::vector<std::string> seen;
    } cases[] = {
        {"plain, unchecked", true, false, false, true, {"on click"}},
        {"plain, checked", true, false, true, false, {"off click"}},
        {"disabled", false, false, false, false, {}},
        {"disabled, checked", false, false, true, true, {}},
        {"radio, checked", true, true, true, true, {}},
        {"radio, unchecked", true, true, false, true, {"on click"}},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty view, so no earlier box can take the click or add to the
        // log.
        view_->DestroyElements();
        CCheckBox* b = Box(CZuUIRect(0, 0, 120, 30));
        b->SetChecked(c.checked);
        view_->Reactivate();
        b->setEnabled(c.enabled);
        b->keepsChecked = c.keepsChecked;
        // SetChecked above may already have called the handler. Clearing here leaves only what the
        // click causes.
        listener_.seen.clear();
        EXPECT_TRUE(Click(b)) << c.name << ": the click is consumed";
        EXPECT_EQ(b->GetChecked(), c.after) << c.name;
        EXPECT_EQ(listener_.seen, c.seen) << c.name;
        EXPECT_FALSE(b->fromClick) << c.name;
    }
}

TEST_F(CheckBoxes, TheHandlerTellsTheScreensOwnChangesFromClicks) {
    CCheckBox* b = Box(CZuUIRect(0, 0, 120, 30));
    view_->Reactivate();
    b->SetChecked(true);
    Click(b);
    // Both ways of changing the box reach the same handler, and only fromClick tells them apart.
    EXPECT_EQ(listener_.seen, (std::vector<std::string>{"on code", "off click"}));
}

TEST_F(CheckBoxes, TheTextFollowsTheBoxAtTheMargin) {
    CCheckBox* b = Box(CZuUIRect(0, 0, 120, 30));
    b->Properties().SetProperty("margin", CZuSVec2{6, 2});
    view_->Reactivate();
    ASSERT_NE(b->box, nullptr);
    // Activation uses the engine's layout. The game's own placement comes with the next drawn
    // frame, so positions are checked before and after one.
    EXPECT_NE(b->box->GetPos().x, 0) << "the engine box puts its box on the right";
    FrameDraws();
    EXPECT_EQ(b->box->GetPos(), (CZuVec2{0, 0}));
    EXPECT_EQ(b->cross->GetPos(), (CZuVec2{0, 0}));
    // The text starts after the box plus the margin: 24 + 6 = 30 across, and 2 down from the
    // margin's second value.
    EXPECT_EQ(b->text->GetPos(), (CZuVec2{30, 2}));
    // A change that rebuilds the parts puts them back on the engine's places: laid out again.
    b->SetProperty("caption", CZuPropertyString("Cattle"));
    // The new caption has undone the placement, so it cannot be a one-time step: the next frame
    // has to repeat it.
    EXPECT_NE(b->box->GetPos().x, 0);
    FrameDraws();
    EXPECT_EQ(b->box->GetPos(), (CZuVec2{0, 0}));
    EXPECT_EQ(b->text->GetPos(), (CZuVec2{30, 2}));
}

// Being disabled is remembered before the parts exist and applied once they do. Greyed means an
// alpha of 150 on both box and text.
TEST_F(CheckBoxes, ADisabledBoxIsDrawnGreyed) {
    CCheckBox* b = Box(CZuUIRect(0, 0, 120, 30));
    b->setEnabled(false);  // before its parts exist
    EXPECT_FALSE(b->isEnabled());
    view_->Reactivate();
    const std::vector<CZuColour> greyed = FrameColours();
    ASSERT_FALSE(greyed.empty());
    EXPECT_EQ(greyed[0].a, 150);
    EXPECT_EQ(b->box->GetColour().a, 150);
    EXPECT_EQ(b->text->GetColour().a, 150);
    b->setEnabled(true);
    // Enabling restores the parts at once, before another frame is drawn.
    EXPECT_EQ(b->box->GetColour().a, 255);
    EXPECT_EQ(b->text->GetColour().a, 255);
    EXPECT_EQ(FrameColours()[0].a, 255);
}

// The three buttons are 100 wide and side by side, so x = 150 falls on the middle one and x = 250
// on the right one. Their handler names SegmentHolder, which supplies segmentTapped itself.
const char* const kSegmentTemplates = R"(
group WyMR flags 1
element ExpSpeedSeg size 300 40
element SpdSegBg class CZuUIImage parent ExpSpeedSeg size 300 40
element SpdSegLeft class CZuUIButton parent ExpSpeedSeg size 100 40 pos 0 0
prop OnButtonClick [ class:SegmentHolder.segmentTapped ]
element SpdSegMiddle class CZuUIButton parent ExpSpeedSeg size 100 40 pos 100 0
prop OnButtonClick [ class:SegmentHolder.segmentTapped ]
element SpdSegRight class CZuUIButton parent ExpSpeedSeg size 100 40 pos 200 0
prop OnButtonClick [ class:SegmentHolder.segmentTapped ]
)";

// The highlight is the alpha: 255 on the selected segment and 0 on the others. Index 0 is left, 1
// middle and 2 right.
TEST_F(Widgets, TheSegmentHolderHighlightsOneSegment) {
    LoadTemplates(kSegmentTemplates);
    SegmentHolder* holder = Segments();
    ASSERT_NE(holder->left, nullptr);
    ASSERT_NE(holder->middle, nullptr);
    ASSERT_NE(holder->right, nullptr);
    ASSERT_NE(holder->background, nullptr);
    auto alphas = [&] {
        return std::vector<int>{holder->left->GetColour().a, holder->middle->GetColour().a, holder->right->GetColour().a};
    };
    EXPECT_EQ(holder->selected(), 0);
    EXPECT_EQ(alphas(), (std::vector<int>{255, 0, 0}));
    ClickAt({250, 20});
    EXPECT_EQ(holder->selected(), 2);
    EXPECT_EQ(alphas(), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(holder->right->GetColour(), (CZuColour{255, 255, 255, 255}));
    // A direct call with the segment as sender must act just as a click does.
    holder->segmentTapped(holder->middle);
    EXPECT_EQ(holder->selected(), 1);
    EXPECT_EQ(alphas(), (std::vector<int>{0, 255, 0}));
    // The background is not one of the segments, so no index matches. All highlights go out while
    // the selection stays at 1.
    holder->segmentTapped(holder->background);
    EXPECT_EQ(holder->selected(), 1) << "another sender changes only the colours";
    EXPECT_EQ(alphas(), (std::vector<int>{0, 0, 0}));
    holder->setSelected(0);
    EXPECT_EQ(alphas(), (std::vector<int>{255, 0, 0}));
    // An index past the last segment is ignored, and both selection and highlight stay. -1 is
    // accepted and means none selected.
    holder->setSelected(3);
    EXPECT_EQ(holder->selected(), 0);
    EXPECT_EQ(alphas(), (std::vector<int>{255, 0, 0}));
    holder->setSelected(-1);
    EXPECT_EQ(holder->selected(), -1);
    EXPECT_EQ(alphas(), (std::vector<int>{0, 0, 0}));
    holder->setSelected(2);
    EXPECT_EQ(alphas(), (std::vector<int>{0, 0, 255}));
}

TEST_F(Widgets, AGoneSegmentHolderTakesItsHandlerWithIt) {
    LoadTemplates(kSegmentTemplates);
    delete Segments();
    const uint32_t handler = ZuStringHash("segmentTapped");
    // The lookup must find nothing once the holder is deleted, or a later click could call into a
    // destroyed object.
    EXPECT_EQ(view_->FindDelegate(view_->GetRoot(), true, ZuStringHash("SegmentHolder"), handler), nullptr);
    // A second holder must be able to register the same handler name again and receive the click
    // on its middle segment.
    SegmentHolder* next = Segments();
    ClickAt({150, 20});
    EXPECT_EQ(next->selected(), 1);
}

}  // namespace
}  // namespace zu::test
