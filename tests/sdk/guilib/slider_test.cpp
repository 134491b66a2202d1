// The slider: value rules, bounds, key and pointer handlers, the value bar.
#include "sdk/guilib/gui_slider.h"
#include "tests/sdk/gamelib/gamelib_support.h"
#include "tests/sdk/guilib/sizer_support.h"

namespace qmt::test {
namespace {

using gl::GUISlider;
using gl::GUISliderPtr;
namespace ev = gl::GUISpotEvent;

// Values reported by value-changed actions.
inline std::vector<int32_t> g_sliderChanges;
// The cast is unchecked, so bind this callback to value-changed events alone: another event's
// activation would be read as the wrong type. Returning true consumes the action, so nothing
// further runs for it.
bool NoteSliderValue(const GUIActionPtr& a) {
    g_sliderChanges.push_back(static_cast<GUISlider::SActivationValueChanged*>(a->activation.raw())->value);
    return true;
}

class SliderTest : public GuiTest {
protected:
    // Builds the slider most tests share: a track 100 pixels wide over the default range 0 to 100,
    // so a pointer x and the value it gives are nearly the same number (50 x 101 / 100 = 50). The
    // change log is global, so it is emptied here after the recording action is bound, and a test
    // starts with no reports left over from an earlier one.
    GUISliderPtr MakeSlider() {
        GUISliderPtr s(new GUISlider(7));
        s->setBounds(0, 0, 100, 20);
        s->setContentRect(0, 0, 100, 20, false);
        s->createChainedAction(ev::GUI_SPOT_SLIDER_VALUE_CHANGED, 0, 0, nullptr, NoteSliderValue);
        g_sliderChanges.clear();
        return s;
    }
    // The values reported by the value-changed actions drained so far.
    std::vector<int32_t> Changes() {
        // A value change only queues its action, so the drain has to come first; without it the
        // list would still be empty. The swap then empties the global log, so the next call
        // returns just the changes made since this one.
        Drain();
        std::vector<int32_t> out;
        out.swap(g_sliderChanges);
        return out;
    }
    // Fires a pointer event at (x, y) of the slider and runs its handlers.
    void Pointer(const GUISliderPtr& s, int32_t eventId, int32_t x, int32_t y) {
        // The event merely queues the slider's handlers. The value may be checked once the drain
        // has run them, which is why both steps sit in one helper.
        s->fireEvent(eventId, false, lang::DObjectPtr(new GUIWidget::SActivationClick(x, y)));
        Drain();
    }
};

// One row sets a value of set on a fresh slider at 0 with the given step. The fires field counts
// reports rather than sets: -20 is limited to 0, which the slider already holds, so that row wants
// 0 reports.
struct ValueCase {
    const char* name;
    int32_t step, set;
    int32_t want;
    size_t fires;
};

// Rounding goes up to the next multiple of the step: 12 with step 5 agrees with (12 + 5 - 1) / 5 *
// 5 = 15. The same sum explains the negative step: (33 - 4 - 1) / -4 * -4 = 28. The huge value is
// there because adding the step before dividing must not wrap it below the maximum.
const ValueCase kValueCases[] = {
    {"step 5 rounds 12 up to 15", 5, 12, 15, 1},
    {"step 1 stores unchanged", 1, 37, 37, 1},
    {"above the maximum stores it", 1, 500, 100, 1},
    {"below the minimum stores it", 1, -20, 0, 0},
    {"step 0 counts as 1", 0, 33, 33, 1},
    {"negative step rounds down by it", -4, 33, 28, 1},
    {"huge value clamps", 7, 2147483647, 100, 1},
};

class SliderValues : public SliderTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(SliderValues, RoundedAndClamped) {
    const ValueCase& c = GetParam();
    GUISliderPtr s = MakeSlider();
    s->step = c.step;
    s->setValue(c.set, true);
    EXPECT_EQ(s->value, c.want);
    EXPECT_EQ(Changes().size(), c.fires);
}

INSTANTIATE_TEST_SUITE_P(Slider, SliderValues, testing::ValuesIn(kValueCases), [](const auto& info) { return GuiCaseName(info.param.name); });

TEST_F(SliderTest, ConstructionBindsTheHandlers) {
    GUISliderPtr s = MakeSlider();
    EXPECT_EQ(s->id, 7);
    EXPECT_EQ(s->repeatInterval, 200);  // made as a default widget, then numbered
    EXPECT_STREQ(s->getClassName(), "GUIWidget");
    EXPECT_TRUE(s->instanceOf(u"GUIWidget"));
    EXPECT_TRUE(s->touchWhenDrag);
    EXPECT_FALSE(s->allowDrag);
    // The four events the slider answers itself are bound at construction as actions of type 0.
    // ASSERT stops at a missing one, since the next line would go through a null pointer.
    for (int32_t e : {ev::GUI_SPOT_KEY_LEFT, ev::GUI_SPOT_KEY_RIGHT, ev::GUI_SPOT_CLICK, ev::GUI_SPOT_TOUCHING}) {
        ASSERT_TRUE(s->getAction(e)) << e;
        EXPECT_EQ(s->getAction(e)->type, 0);
    }
}

TEST_F(SliderTest, SameValueAgainFiresNothingAndDisabledKeepsIt) {
    GUISliderPtr s = MakeSlider();
    // 500 is limited to 100 before it is compared and reported, so the report carries 100 and
    // setting 100 afterwards counts as no change.
    s->setValue(500, true);
    EXPECT_EQ(Changes(), (std::vector<int32_t>{100}));
    s->setValue(100, true);
    EXPECT_TRUE(Changes().empty());
    s->setState(gl::GUIStateFlags::GUI_STATE_ENABLED, false);
    s->commitState();
    Drain();
    // On a disabled slider setValue leaves the value alone, even when called directly and not
    // through a handler.
    s->setValue(10, true);
    EXPECT_EQ(s->value, 100);
}

TEST_F(SliderTest, BoundsSetters) {
    GUISliderPtr s = MakeSlider();
    // The false keeps this change out of the reports, so the single 40 checked below comes from
    // setMaximum pulling the value 60 down.
    s->setValue(60, false);
    s->setMaximum(40);
    EXPECT_EQ(s->maximum, 40);
    EXPECT_EQ(s->value, 40);
    EXPECT_EQ(Changes(), (std::vector<int32_t>{40}));
    // A bound that would cross the other one is refused and the old bound stays: -5 lies below the
    // minimum 0, and 41 lies above the maximum 40.
    s->setMaximum(-5);
    EXPECT_EQ(s->maximum, 40);
    s->setMinimum(41);
    EXPECT_EQ(s->minimum, 0);
    s->setMinimum(30);
    EXPECT_EQ(s->value, 40);
    // Writing the field goes round the setter and leaves 10 below the minimum of 30. The next
    // setMinimum must therefore lift the value to 20, though the bound itself moves down.
    s->value = 10;
    s->setMinimum(20);
    EXPECT_EQ(s->value, 20);
}

TEST_F(SliderTest, KeysStep) {
    GUISliderPtr s = MakeSlider();
    s->step = 10;
    s->fireEvent(ev::GUI_SPOT_KEY_RIGHT, false, nullptr);
    Drain();
    EXPECT_EQ(s->value, 0);  // keys reach only a focused widget
    // Focus has to be committed before the keys are fired. The three keys then go 10, 20, 10; the
    // earlier unfocused key added nothing, or the end value would be 20.
    s->setState(gl::GUIStateFlags::GUI_STATE_FOCUSED, true);
    s->commitState();
    s->fireEvent(ev::GUI_SPOT_KEY_RIGHT, false, nullptr);
    s->fireEvent(ev::GUI_SPOT_KEY_RIGHT, false, nullptr);
    s->fireEvent(ev::GUI_SPOT_KEY_LEFT, false, nullptr);
    Drain();
    EXPECT_EQ(s->value, 10);
}

// A row places the value at start, sends one event at x and wants the value afterwards. The last
// two fields have defaults, so only a row with another range names them.
struct PointerCase {
    const char* name;
    int32_t eventId, x;
    bool focused;
    int32_t start, want;
    int32_t maximum = 100, step = 5;
};

// Touching maps x onto the range, while a click acts only outside the track and only with focus,
// moving one step of 5. At the right edge the mapping gives 100 x 101 / 100 = 101, so the result
// still has to be limited to 100.
const PointerCase kPointerCases[] = {
    {"touching the left edge gives 0", ev::GUI_SPOT_TOUCHING, 0, false, 50, 0},
    {"touching the right edge gives the maximum", ev::GUI_SPOT_TOUCHING, 100, false, 0, 100},
    {"touching the middle", ev::GUI_SPOT_TOUCHING, 50, false, 0, 50},
    {"focused click left of the track steps down", ev::GUI_SPOT_CLICK, -3, true, 50, 45},
    {"unfocused click left of the track does nothing", ev::GUI_SPOT_CLICK, -3, false, 50, 50},
    {"focused click right of the track steps up", ev::GUI_SPOT_CLICK, 104, true, 50, 55},
    {"click inside the track does nothing", ev::GUI_SPOT_CLICK, 20, true, 50, 50},
    // 95 x (9 - 0 + 1) / 100 = 9: the track maps ten values, not nine.
    {"range 0 to 9, touching at 95 of 100", ev::GUI_SPOT_TOUCHING, 95, false, 0, 9, 9, 1},
};

class SliderPointer : public SliderTest, public testing::WithParamInterface<PointerCase> {};

TEST_P(SliderPointer, MapsAndSteps) {
    const PointerCase& c = GetParam();
    GUISliderPtr s = MakeSlider();
    s->step = c.step;
    // The maximum goes in before the start value, because setValue limits the value by the bounds
    // in force at that moment.
    s->setMaximum(c.maximum);
    s->setValue(c.start, false);
    if (c.focused) s->setState(gl::GUIStateFlags::GUI_STATE_FOCUSED, true), s->commitState();
    Pointer(s, c.eventId, c.x, 10);
    EXPECT_EQ(s->value, c.want);
}

INSTANTIATE_TEST_SUITE_P(Slider, SliderPointer, testing::ValuesIn(kPointerCases), [](const auto& info) { return GuiCaseName(info.param.name); });

// A track of width 0 and a range of 0 would both end up as divisors, in the pointer mapping and in
// placing the value bar. The two draw calls at the end have no expectation of their own: it is
// enough that they return.
TEST_F(SliderTest, EmptyTrackOrEqualBoundsAreSafe) {
    GUISliderPtr s = MakeSlider();
    s->setContentRect(0, 0, 0, 20, false);
    Pointer(s, ev::GUI_SPOT_TOUCHING, 0, 10);
    EXPECT_EQ(s->value, 0);
    s->maximum = 0;
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    s->addColorSkin(gl::GUISliderSkinPart::GUI_ANIM_SLIDER_VALUE_BAR, 0xFF0000, -1, 0, 0);
    s->refreshSkins();
    s->drawBackground(DGraphicsPtr(g), 0, 0, 100, 20);
    s->drawFrame(DGraphicsPtr(g), 0, 0, 100, 20);
}

TEST_F(SliderTest, ValueBarFillsFromTheValueItself) {
    GUISliderPtr s = MakeSlider();
    s->addColorSkin(gl::GUISliderSkinPart::GUI_ANIM_SLIDER_VALUE_BAR, 0xFF0000, -1, 0, 0);
    s->refreshSkins();
    // 25 of a range of 100 over a 100 pixel track clips the bar to 25 pixels, at the full height
    // of 20 and starting from the drawing origin 10,5.
    s->setValue(25, false);
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    s->drawBackground(DGraphicsPtr(g), 10, 5, 100, 20);
    EXPECT_NE(std::find(g->log.begin(), g->log.end(), "clipRect 10,5 25x20"), g->log.end());
}

TEST_F(SliderTest, MarkerAndDraggerCentredOnTheValue) {
    GUISliderPtr s = MakeSlider();
    s->addImageSkin(gl::GUISliderSkinPart::GUI_ANIM_SLIDER_MARKER, DImagePtr(new PixelImage(8, 6)), 0, 0);
    s->addImageSkin(gl::GUISliderSkinPart::GUI_ANIM_SLIDER_DRAGGER, DImagePtr(new PixelImage(12, 16)), 0, 0);
    s->refreshSkins();
    s->setValue(50, false);
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    s->drawBackground(DGraphicsPtr(g), 10, 5, 100, 20);
    s->drawFrame(DGraphicsPtr(g), 10, 5, 100, 20);
    // Matches only the start of a log entry, so the position is compared and whatever follows it
    // is left open. Counting instead of finding also catches a part drawn twice.
    auto drawnAt = [&](const std::string& at) {
        return std::count_if(g->log.begin(), g->log.end(), [&](const std::string& e) { return e.rfind(at, 0) == 0; });
    };
    EXPECT_EQ(drawnAt("image 56,12 "), 1);  // marker: 10 + 50 - 4, 5 + (20 - 6) / 2
    EXPECT_EQ(drawnAt("image 54,7 "), 1);   // dragger: 10 + 50 - 6, 5 + (20 - 16) / 2
    // Writing the bounds directly leaves the value at 50, outside the new range. The marker must
    // still land at 10 + 0 - 4 = 6, so with equal bounds its place does not depend on the value.
    s->maximum = s->minimum = 0;
    g->log.clear();
    s->drawBackground(DGraphicsPtr(g), 10, 5, 100, 20);
    EXPECT_EQ(drawnAt("image 6,12 "), 1);  // equal bounds: at the track's start
}

}  // namespace
}  // namespace qmt::test
