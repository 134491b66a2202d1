// The image sequence on the fake clock: the layout along and across the strip, the shared
// placeholder, the close icon, drawing at the sequence's alpha, the appear and disappear
// slides, the touch control (drag with the rubber band, taps, the slop, a strip that fits,
// the held step), modal and non-modal stacking, pause and resume, and a sequence without
// pictures that is never stacked.
#include <string>
#include <vector>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/image_sequence_widget_controller.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

namespace bk = com::brightkeel::sdk;
using Seq = sg::ImageSequenceWidgetController;
using SeqPtr = lang::DPtr<Seq>;
using Settings = sg::ImageSequenceSettings;
using guilib::GUIRect;

// The anchor bits of the lcdui Graphics class, which can be combined: 4 | 16 is left and top.
constexpr int32_t kVCentre = 2, kHCentre = 1, kRight = 8, kBottom = 32, kTopLeft = 4 | 16;

// Keeps the states as numbers in the order they were reported (0 appearing, 1 shown, 2
// disappearing, 3 closed) and the taps as "index@x,y", with the point measured from the picture's
// own top left corner.
class SequenceListener final : public lang::DObject {
public:
    void onState(const lang::DObjectPtr&, int32_t s) { states.push_back(s); }
    void onTap(const lang::DObjectPtr&, int32_t index, sg::Point p) {
        taps.push_back(std::to_string(index) + "@" + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    std::vector<int32_t> states;
    std::vector<std::string> taps;
};

class ImageSequenceTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        listener_ = new SequenceListener;
        // The image set has to be installed before Start, which loads it; a set installed later
        // needs a new GUI controller and another Start.
        Anims(40, 16);
        Start();
        bk::AsyncImage::initStatics();
    }
    void TearDown() override {
        // Released before the base fixture is taken down, the reverse of the order in SetUp.
        bk::AsyncImage::releaseStatics();
        listener_ = nullptr;
        ScreensTest::TearDown();
    }
    // "/img/guiAnims" with a square "icon_delete" and "loader" of the given sides.
    void Anims(int32_t close, int32_t loader) {
        // Both squares share one 128 x 64 atlas and the second begins at x = 64, so neither side
        // may be larger than 64.
        const std::string source = "atlas 128 64\nregion 0 0 " + std::to_string(close) + " " + std::to_string(close) +
                                   " FFC03030\nregion 64 0 " + std::to_string(loader) + " " + std::to_string(loader) +
                                   " FFD0D8E0\nanimation icon_delete\nframe 1\nlayer 0\nanimation loader\nframe 1\n"
                                   "layer 1\n";
        sets_.Install("/img/guiAnims", sets_.Compiled(source));
    }
    // A picture that has its image from the start, so the layout uses its real size at once.
    static bk::AsyncImagePtr Held(int32_t w, int32_t h) {
        return bk::AsyncImage::fromImage(microedition::lcdui::DImage::createImage(w, h));
    }
    // A picture without an image so far. The size asked for here does not enter the layout, which
    // uses the placeholder's 144 x 64 until the image is there.
    static bk::AsyncImagePtr Loading(int32_t w, int32_t h) {
        return bk::AsyncImage::create(Str("http://ads.test/p.png"), w, h, nullptr);
    }
    // A picture whose URL opens no HTTP connection fails at once.
    static bk::AsyncImagePtr Failed() {
        bk::AsyncImagePtr p = bk::AsyncImage::create(Str("ftp://ads.test/p.png"), 30, 30, nullptr);
        p->load();
        EXPECT_TRUE(p->isFailed());
        return p;
    }
    // Null pointers stay in the array as null elements, which lets a test leave gaps.
    static lang::DObjectPtr Pictures(std::initializer_list<bk::AsyncImagePtr> pictures) {
        lang::DPtr<lang::DArrayOf<bk::AsyncImage>> array(new lang::DArrayOf<bk::AsyncImage>(int(pictures.size())));
        int i = 0;
        for (const bk::AsyncImagePtr& p : pictures) array->setElementAt(i++, p.raw());
        return lang::DObjectPtr(array.raw());
    }
    static Settings Row(int32_t spacing = -1, bool centred = true) {
        Settings s;
        s.horizontal = true;
        s.spacing = spacing;
        s.centred = centred;
        return s;
    }
    // Goes through the GUI controller, which creates the sequence, stacks it and shows it, with
    // both listener delegates bound. The returned pointer is cast without a check.
    SeqPtr Open(const lang::DObjectPtr& pictures, const Settings& settings, bool modal = false,
                sg::Point anchorPoint = {240, 160}, int32_t anchor = kVCentre) {
        const sg::WindowControllerPtr w =
            gui_->showImageSequence(pictures, settings, modal, anchorPoint, anchor,
                                    sg::ImageSequenceStateDelegate::bind<&SequenceListener::onState>(listener_.raw()),
                                    sg::ImageSequenceTapDelegate::bind<&SequenceListener::onTap>(listener_.raw()));
        return SeqPtr(static_cast<Seq*>(w.raw()));
    }
    // Creates the sequence alone: it is not stacked, not shown and has no listeners, so a test
    // that wants frames or input must add it itself.
    SeqPtr Make(const lang::DObjectPtr& pictures, const Settings& settings, int32_t anchor = kVCentre) {
        return Seq::create(gui_.raw(), pictures, sg::Point{240, 160}, anchor, settings, false, {}, {});
    }
    // Frames of ms each, with the clock moving on by as much.
    void Frames(int32_t n, int32_t ms = 20) {
        for (int32_t i = 0; i < n; ++i) {
            // The clock moves before the update, so code that reads the time and code that uses
            // the step see the same advance.
            fakeClockMs += ms;
            gui_->update(ms);
        }
    }
    // Appears with no delay and settles in state 3.
    SeqPtr Shown(const lang::DObjectPtr& pictures, Settings settings, bool modal = false) {
        // The settings are a copy, so the caller's own duration is left as it was.
        settings.appearDuration = 0;
        const SeqPtr seq = Open(pictures, settings, modal);
        Frames(2);
        EXPECT_EQ(seq->state, Seq::kShown);
        return seq;
    }
    // Paints the whole GUI and not the sequence alone, so the log also holds what other stacked
    // controllers draw.
    std::vector<std::string> Painted() {
        lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
        gui_->paint(g.raw());
        return g->log;
    }

    lang::DPtr<SequenceListener> listener_;
};

TEST_F(ImageSequenceTest, SettingsDefaults) {
    const Settings s;
    EXPECT_FALSE(s.horizontal);
    EXPECT_EQ(s.spacing, -1);
    EXPECT_EQ(s.appearDuration, 500);
    EXPECT_EQ(s.disappearDuration, 500);
    EXPECT_FALSE(s.showCloseIcon);
    EXPECT_TRUE(s.showLoader);
    EXPECT_TRUE(s.centred);
}

TEST_F(ImageSequenceTest, LayoutAlongTheStripAndAcrossByTheAnchor) {
    struct Case {
        const char* what;
        bool row;
        int32_t anchor;
        std::vector<std::pair<int32_t, int32_t>> sizes;
        std::vector<sg::Point> at;
        int32_t width, height;
    };
    // The spacing also stands before the first and after the last picture: 10 + 100 + 10 + 80 + 10
    // = 210. Across the strip the anchor decides: a height of 50 in 60 is centred at 5 and
    // bottom-aligned at 10. A single picture drops the spacing, so the width is 100 and not 120.
    const Case cases[] = {
        {"row, vertical centre", true, kVCentre, {{100, 50}, {80, 60}}, {{10, 5}, {120, 0}}, 210, 60},
        {"row, baseline centres too", true, 64, {{100, 50}, {80, 60}}, {{10, 5}, {120, 0}}, 210, 60},
        {"row, bottom", true, kBottom, {{100, 50}, {80, 60}, {20, 10}}, {{10, 10}, {120, 0}, {210, 50}}, 240, 60},
        {"row, top", true, kTopLeft, {{100, 50}, {80, 60}}, {{10, 0}, {120, 0}}, 210, 60},
        {"one picture: no spacing", true, kVCentre, {{100, 50}}, {{0, 0}}, 100, 50},
        {"column, horizontal centre", false, kHCentre, {{100, 50}, {80, 60}}, {{0, 10}, {10, 70}}, 100, 140},
        {"column, right", false, kRight, {{100, 50}, {80, 60}}, {{0, 10}, {20, 70}}, 100, 140},
    };
    for (const Case& c : cases) {
        std::vector<bk::AsyncImagePtr> held;
        lang::DPtr<lang::DArrayOf<bk::AsyncImage>> array(new lang::DArrayOf<bk::AsyncImage>(int(c.sizes.size())));
        for (size_t i = 0; i < c.sizes.size(); ++i)
            array->setElementAt(int(i), Held(c.sizes[i].first, c.sizes[i].second).raw());
        Settings s = Row(10);
        s.horizontal = c.row;
        const SeqPtr seq = Make(lang::DObjectPtr(array.raw()), s, c.anchor);
        // Stops here on a wrong count, since the loop below indexes the items.
        ASSERT_EQ(seq->items.size(), c.at.size()) << c.what;
        for (size_t i = 0; i < c.at.size(); ++i) {
            EXPECT_EQ(seq->items[i].x, c.at[i].x) << c.what << " item " << i;
            EXPECT_EQ(seq->items[i].y, c.at[i].y) << c.what << " item " << i;
        }
        EXPECT_EQ(seq->rect.width, c.width) << c.what;
        EXPECT_EQ(seq->rect.height, c.height) << c.what;
        // Ready means laid out; the state does not leave loading until the sequence is shown.
        EXPECT_TRUE(seq->ready) << c.what;
        EXPECT_EQ(seq->state, Seq::kLoading) << c.what;
    }
}

// The main extent is laid out anew; the cross extent only grows.
TEST_F(ImageSequenceTest, APictureArrivingSmallerKeepsTheStripsCrossExtent) {
    // With a spacing of 0 the strip is 144 + 20 wide, and the placeholder's 64 sets its height.
    const SeqPtr seq = Make(Pictures({Loading(50, 50), Held(20, 20)}), Row(0), kTopLeft);
    EXPECT_EQ(seq->rect, (GUIRect{0, 0, 144 + 20, 64})) << "the placeholder's size";
    // The item's picture is swapped for one that has its image; the next tick takes it up and lays
    // the strip out again.
    seq->items[0].asyncImage = Held(50, 30);
    seq->tick(20);
    EXPECT_TRUE(seq->items[0].loaded);
    EXPECT_EQ(seq->items[1].x, 50);
    // The width falls from 164 to 70, while the height stays 64 although the tallest picture is
    // now 30.
    EXPECT_EQ(seq->rect, (GUIRect{0, 0, 50 + 20, 64}));
}

TEST_F(ImageSequenceTest, NegativeSpacingIsFivePercentOfTheScreenSide) {
    // A row takes its share of the width, 480 / 20 = 24, a column of the height, 320 / 20 = 16.
    for (const auto& [row, want] : {std::pair{true, 24}, std::pair{false, 16}}) {
        Settings s = Row(-1);
        s.horizontal = row;
        const SeqPtr seq = Make(Pictures({Held(10, 10), Held(10, 10)}), s);
        // The sequence's own copy of the settings holds the resolved number in place of -1.
        EXPECT_EQ(seq->settings.spacing, want) << row;
        // The second picture follows the leading space, the first picture and one more space: 24 +
        // 10 + 24 = 58 in the row, 16 + 10 + 16 = 42 in the column.
        EXPECT_EQ(row ? seq->items[1].x : seq->items[1].y, want + 10 + want) << row;
    }
}

TEST_F(ImageSequenceTest, NullEntriesAreSkipped) {
    const SeqPtr seq = Make(Pictures({nullptr, Held(30, 20), nullptr}), Row(10));
    // The null entries are dropped before the spacing is decided, so one picture counts as alone
    // even in an array of three.
    ASSERT_EQ(seq->items.size(), 1u);
    EXPECT_EQ(seq->rect.width, 30) << "one picture: no spacing";
}

TEST_F(ImageSequenceTest, CloseIconAtItsHalfWidthMargin) {
    Settings s = Row();
    s.showCloseIcon = true;
    const SeqPtr seq = Make(Pictures({Held(10, 10)}), s);
    EXPECT_GE(seq->closeIcon, 0);
    // Half of the icon's 40 is the margin of 20 to the top and right edges, so x = 480 - 20 - 40 =
    // 420. With both edges included the icon reaches to 460, and 461 is the first x outside.
    EXPECT_EQ((GUIRect{seq->closeX, seq->closeY, seq->closeWidth, seq->closeHeight}), (GUIRect{420, 20, 40, 40}));
    EXPECT_TRUE(seq->containsPoint(440, 40));
    EXPECT_TRUE(seq->containsPoint(460, 60)) << "edges included";
    EXPECT_FALSE(seq->containsPoint(461, 40));
    s.showCloseIcon = false;
    EXPECT_EQ(Make(Pictures({Held(10, 10)}), s)->closeIcon, -1) << "not asked for";
}

TEST_F(ImageSequenceTest, AnImageSetWithoutTheEntriesOrNoneAtAll) {
    // The set exists here but has neither entry. That is no error: the icon index stays -1, the
    // loader is null and the sequence is still ready.
    sets_.Install("/img/guiAnims",
                  sets_.Compiled("atlas 8 8\nregion 0 0 8 8 FF000000\nanimation other\nframe 1\nlayer 0\n"));
    // A new controller, so that Start reads the set just installed and not the one from SetUp.
    gui_ = sg::GUIController::create();
    Start();
    Settings s = Row();
    s.showCloseIcon = true;
    const SeqPtr seq = Make(Pictures({Loading(10, 10)}), s);
    EXPECT_EQ(seq->closeIcon, -1);
    EXPECT_TRUE(seq->loader.isNull());
    EXPECT_TRUE(seq->ready);
    // Now there is no image set at all. That raises an exception as long as the icon or the loader
    // is wanted, and passes once both are switched off.
    gui_->imageManagerHash = new guilib::GUIImageManagerHash();
    EXPECT_EQ(raisedCode([&] { Make(Pictures({Held(10, 10)}), s); }), lang::DNullPointerException);
    s.showCloseIcon = s.showLoader = false;
    EXPECT_EQ(raisedCode([&] { Make(Pictures({Held(10, 10)}), s); }), 0u) << "neither asked for";
    // The missing GUI controller raises even with both options off, so it does not depend on the
    // image set.
    EXPECT_EQ(raisedCode([&] { Seq::create(nullptr, Pictures({Held(10, 10)}), {}, 0, s, false, {}, {}); }),
              lang::DNullPointerException)
        << "no GUI controller";
}

TEST_F(ImageSequenceTest, OnePlaceholderForEveryMissingPicture) {
    const SeqPtr seq = Make(Pictures({Loading(50, 50), Failed(), Held(20, 20), Loading(10, 10)}), Row(0));
    // Needed by the dereferences that follow.
    ASSERT_TRUE(seq->placeholder);
    EXPECT_EQ(seq->placeholder->getWidth(), 144);
    EXPECT_EQ(seq->placeholder->getHeight(), 64);
    const auto* pixels = static_cast<PixelImage*>(seq->placeholder.raw());
    // Fully black at alpha 0x66; the assertion stops at the first wrong pixel instead of reporting
    // thousands.
    for (const int32_t p : pixels->pixels) ASSERT_EQ(uint32_t(p), 0x66000000u);
    struct Want {
        bool placeholder, loaded;
    };
    // Loaded means that the wait is over, not that there is a picture: the failed entry has both
    // flags set, while the loading ones have the placeholder alone.
    const Want want[] = {{true, false}, {true, true}, {false, true}, {true, false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seq->items[i].placeholder, want[i].placeholder) << i;
        EXPECT_EQ(seq->items[i].loaded, want[i].loaded) << i;
        if (want[i].placeholder) {
            // The same object and not an equal copy, so the missing pictures share a single image.
            EXPECT_TRUE(seq->items[i].image.sameOrEqual(seq->placeholder)) << i;
        }
    }
    // Two placeholders of 144 come before it, with no spacing.
    EXPECT_EQ(seq->items[2].x, 288);
}

TEST_F(ImageSequenceTest, AppearSlidesFromTheRightEdgeAndFadesIn) {
    Settings s = Row();
    const SeqPtr seq = Open(Pictures({Held(200, 50)}), s);
    EXPECT_EQ(seq->state, Seq::kAppearing);
    // Showing the sequence reports the first state at once, before a frame has run.
    EXPECT_EQ(listener_->states, std::vector<int32_t>{0});
    struct Step {
        int32_t x, alpha;
    };
    // t before the step: 0, 0.2, 0.4, 0.6, 0.8, then the end.
    const Step steps[] = {{480, 0}, {445, 26}, {361, 89}, {260, 165}, {176, 228}, {140, 255}};
    // The figures fit the curve 3t² - 2t³, with the product cut to a whole number. At t = 0.2 it
    // gives 0.104: of the 340 pixels from 480 to 140 that is 35, so x = 445, and of alpha 255 it
    // is 26.
    for (const Step& step : steps) {
        Frames(1, 100);
        EXPECT_EQ(seq->rect.x, step.x);
        EXPECT_EQ(seq->alpha, step.alpha);
        EXPECT_EQ(seq->rect.y, 135) << "anchored at its vertical centre";
    }
    EXPECT_EQ(seq->state, Seq::kShown);
    EXPECT_EQ(listener_->states, (std::vector<int32_t>{0, 1}));
}

TEST_F(ImageSequenceTest, AColumnComesUpFromTheBottomEdge) {
    Settings s;
    s.appearDuration = 400;
    // The strip is centred along its length, so it ends at (320 - 100) / 2 = 110 and the anchor's
    // y of 0 has no part in it. Across, the anchor's centre gives 240 - 25 = 215. At 400 ms the
    // first frame shows the start and four more reach the end.
    const SeqPtr seq = Open(Pictures({Held(50, 100)}), s, false, {240, 0}, kHCentre);
    Frames(1, 100);
    EXPECT_EQ(seq->rect.y, 320);
    EXPECT_EQ(seq->rect.x, 215);
    Frames(4, 100);
    EXPECT_EQ(seq->rect.y, 110);
}

TEST_F(ImageSequenceTest, ZeroDurationsEndAtTheFirstTick) {
    Settings s = Row();
    s.appearDuration = s.disappearDuration = 0;
    const SeqPtr seq = Open(Pictures({Held(200, 50)}), s);
    // A duration of zero needs one frame to get from the edge to the final place, and one more for
    // the way back after close.
    Frames(1);
    EXPECT_EQ(seq->rect.x, 140);
    EXPECT_EQ(seq->alpha, 255);
    EXPECT_EQ(seq->state, Seq::kShown);
    seq->close();
    EXPECT_EQ(seq->state, Seq::kDisappearing);
    Frames(1);
    EXPECT_EQ(seq->rect.x, 480) << "back outside the right edge";
    EXPECT_EQ(seq->alpha, 0);
    EXPECT_EQ(seq->state, Seq::kClosed);
    EXPECT_EQ(listener_->states, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Stack(), "");
}

TEST_F(ImageSequenceTest, MoveBoundsOfALongCentredRow) {
    const SeqPtr seq = Shown(Pictures({Held(600, 50)}), Row(0));
    // The bounds cover the whole travel of the strip: from 480 - 600 = -120 up to 0, plus the
    // strip's own 600, which makes 720. The strip has to stay inside them, and it starts at 0, the
    // right end.
    EXPECT_EQ(seq->animation->moveBounds(), (GUIRect{-120, 135, 720, 50}));
    EXPECT_EQ(seq->rect.x, 0);
    // Not centred, the strip hangs by its right bottom corner at 240,160, which gives 140,110. It
    // fits the screen, so the bounds are its own rectangle and leave no room to move.
    const SeqPtr free = Make(Pictures({Held(100, 50)}), Row(0, false), kRight | kBottom);
    // Shown directly and not through the stack, so it is closed by hand below.
    free->show();
    EXPECT_EQ(free->animation->moveBounds(), (GUIRect{140, 110, 100, 50})) << "from the anchor";
    free->close();
}

TEST_F(ImageSequenceTest, DragPastTheEndFollowsByFifteenPercentAndSpringsBack) {
    const SeqPtr seq = Shown(Pictures({Held(600, 50)}), Row(0));
    ASSERT_EQ(seq->rect.x, 0) << "at its right limit";
    EXPECT_TRUE(gui_->pointerEvent(0, 100, 150));
    Frames(1);
    gui_->pointerEvent(2, 200, 150);
    // Leaving the slop, the drag, then the tick that places the strip.
    Frames(3);
    EXPECT_EQ(seq->rect.x, 15) << "85 of the 100 pixels of excess cancelled";
    gui_->pointerEvent(1, 200, 150);
    // Thirty frames of 20 ms give the strip 600 ms to return to its limit.
    Frames(30);
    EXPECT_EQ(seq->rect.x, 0);
    EXPECT_TRUE(listener_->taps.empty());
}

TEST_F(ImageSequenceTest, DragInsideTheBoundsMovesTheStripAndInertiaKeepsItInside) {
    const SeqPtr seq = Shown(Pictures({Held(600, 50)}), Row(0));
    gui_->pointerEvent(0, 300, 150);
    Frames(1);
    gui_->pointerEvent(2, 250, 150);
    Frames(3);
    // Inside the bounds the strip follows the finger in full, 50 pixels for 50.
    EXPECT_EQ(seq->rect.x, -50);
    gui_->pointerEvent(1, 250, 150);
    // Two seconds are left for the inertia to run out. The exact end is not checked, just that the
    // strip neither turns back nor passes its left limit of -120.
    Frames(100);
    EXPECT_LE(seq->rect.x, -50) << "inertia goes on the way of the drag";
    EXPECT_GE(seq->rect.x, -120);
}

TEST_F(ImageSequenceTest, TapsInsideTheSlopReachThePicture) {
    const SeqPtr seq = Shown(Pictures({Held(100, 50), Failed(), Held(80, 60)}), Row(10));
    const GUIRect r = seq->rect;
    // The failed picture takes up a placeholder, so the row is 10 + 100 + 10 + 144 + 10 + 80 + 10
    // = 364 wide, and 64 high.
    ASSERT_EQ(r.x, (480 - 364) / 2);
    // The slop square is 16 wide around the press: 8 to the right is still a tap.
    struct Case {
        sg::Point press, release;
        const char* want;
    };
    // The release point is reported, measured from the picture. The first picture is at 10,7 in
    // the strip, so 27,15 becomes 17,8. The third is at 274,2, so its 5,5 becomes 5,3.
    const Case cases[] = {
        {{r.x + 20, r.y + 15}, {r.x + 27, r.y + 15}, "0@17,8"},
        {{r.x + 274 + 5, r.y + 5}, {r.x + 274 + 5, r.y + 5}, "2@5,3"},
        {{r.x + 150, r.y + 20}, {r.x + 150, r.y + 20}, nullptr},  // the failed picture's placeholder
        {{r.x + 3, r.y + 20}, {r.x + 3, r.y + 20}, nullptr},      // the spacing
    };
    for (const Case& c : cases) {
        listener_->taps.clear();
        gui_->pointerEvent(0, c.press.x, c.press.y);
        Frames(1);
        gui_->pointerEvent(1, c.release.x, c.release.y);
        Frames(2);
        if (c.want) {
            EXPECT_EQ(listener_->taps, std::vector<std::string>{c.want});
        } else {
            // The message is built just when the check fails, and then there is at least one tap
            // to print.
            EXPECT_TRUE(listener_->taps.empty()) << listener_->taps[0];
        }
    }
}

TEST_F(ImageSequenceTest, AStripThatFitsDoesNotMoveButTaps) {
    const SeqPtr seq = Shown(Pictures({Held(200, 50)}), Row(0));
    gui_->pointerEvent(0, 200, 150);
    Frames(1);
    gui_->pointerEvent(2, 300, 150);
    Frames(3);
    // The move of 100 pixels has no effect on the place, as the strip of 200 fits the 480 of the
    // screen.
    EXPECT_EQ(seq->rect.x, 140);
    gui_->pointerEvent(1, 300, 150);
    Frames(3);
    EXPECT_EQ(seq->rect.x, 140);
    EXPECT_TRUE(listener_->taps.empty()) << "a drag is no tap";
    gui_->pointerEvent(0, 200, 150);
    Frames(1);
    gui_->pointerEvent(1, 200, 150);
    Frames(1);
    // The strip is at 140,135, so the press at 200,150 is 60,15 inside the picture.
    EXPECT_EQ(listener_->taps, std::vector<std::string>{"0@60,15"});
}

TEST_F(ImageSequenceTest, ASecondPressOrAnotherKindCancelsTheTap) {
    const SeqPtr seq = Shown(Pictures({Held(200, 50)}), Row(0));
    // 0 is a second press and 7 no known kind. Without either, the release at the same point would
    // count as a tap.
    for (const int32_t cancel : {0, 7}) {
        gui_->pointerEvent(0, 200, 150);
        Frames(1);
        // Handed to the animation directly, because the GUI controller throws on a pointer type it
        // does not know.
        seq->animation->pointer(cancel, 200, 150);
        gui_->pointerEvent(1, 200, 150);
        Frames(2);
        EXPECT_TRUE(listener_->taps.empty()) << cancel;
    }
}

TEST_F(ImageSequenceTest, TheStepIsHeldToOneToAHundredMilliseconds) {
    const SeqPtr seq = Shown(Pictures({Held(600, 50)}), Row(0));
    // Each call builds a new touch controller from the same start, so two results differ through
    // the step alone. The strip starts at -60, halfway between its limits of -120 and 0.
    const auto inertia = [&](int64_t dt) {
        lang::DPtr<sg::TouchController> touch(new sg::TouchController());
        sg::ImageSequenceAnimationContext ctx;
        GUIRect rect{-60, 0, 600, 50};
        int32_t alpha = 255;
        // The context points at the two locals, so they have to live until the step has been made.
        ctx.rectRef = &rect;
        ctx.alphaRef = &alpha;
        ctx.area = {0, 0, 480, 320};
        ctx.settings = seq->settings;
        touch->init(ctx);
        // The speed is set by hand in place of a drag.
        touch->speedometer->speedX = -100000;
        touch->step(dt);
        return touch->current.x;
    };
    EXPECT_EQ(inertia(0), inertia(1));
    EXPECT_EQ(inertia(5000), inertia(100));
    // Guards the two checks above: if the step had no effect on the result, they would hold
    // without any limit on it.
    EXPECT_NE(inertia(100), inertia(50));
}

TEST_F(ImageSequenceTest, TheCloseIconClosesOnATap) {
    Settings s = Row(0);
    s.showCloseIcon = true;
    const SeqPtr seq = Shown(Pictures({Held(200, 50)}), s);
    // The middle of the icon: 420 + 20 and 20 + 20.
    EXPECT_TRUE(gui_->hitTest(440, 40));
    gui_->pointerEvent(0, 440, 40);
    Frames(1);
    gui_->pointerEvent(1, 440, 40);
    Frames(1);
    // The press alone does nothing that is checked; after the release and one frame the sequence
    // is on its way out, and no picture tap has been reported.
    EXPECT_EQ(listener_->states, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(seq->state, Seq::kDisappearing);
    EXPECT_TRUE(listener_->taps.empty());
    // 600 ms, enough for the default disappear time of 500.
    Frames(30);
    EXPECT_EQ(listener_->states, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Stack(), "");
    seq->close();
    EXPECT_EQ(listener_->states.size(), 4u) << "a closed sequence stays closed";
}

TEST_F(ImageSequenceTest, WithoutATapListenerTheCloseIconIsIgnored) {
    Settings s = Row(0);
    s.showCloseIcon = true;
    s.appearDuration = 0;
    // Both delegates are empty. The same tap that closes the sequence in the test before leaves it
    // shown here, while a direct call of close still works.
    const sg::WindowControllerPtr w =
        gui_->showImageSequence(Pictures({Held(200, 50)}), s, false, {240, 160}, kVCentre, {}, {});
    Frames(2);
    gui_->pointerEvent(0, 440, 40);
    Frames(1);
    gui_->pointerEvent(1, 440, 40);
    Frames(1);
    EXPECT_EQ(static_cast<Seq*>(w.raw())->state, Seq::kShown);
    w->close();
}

TEST_F(ImageSequenceTest, DrawsAtItsAlphaWithTheLoaderOnLoadingPicturesAndTheIconWhenShown) {
    Settings s = Row(0);
    s.showCloseIcon = true;
    s.appearDuration = 0;
    const SeqPtr seq = Open(Pictures({Held(100, 50), Loading(10, 10)}), s);
    Frames(1);
    ASSERT_EQ(seq->state, Seq::kShown);
    // Set by hand, so that the log can show the pictures being drawn at this alpha and not at full
    // strength.
    seq->alpha = 128;
    // A row 244 wide from x 118; the placeholder is 144 x 64, the loader 16 x 16 centred on it.
    const std::vector<std::string> shown = Painted();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "imageAlpha 118,135 alpha128 a20 m0") << "the first picture, 7 below the top";
    EXPECT_EQ(shown[1], "imageAlpha 218,128 alpha128 a20 m0");
    // The placeholder is at 218,128, so the loader is at 218 + (144 - 16) / 2 = 282 and 128 + (64
    // - 16) / 2 = 152. The line is compared by its beginning, since a tint follows.
    EXPECT_EQ(shown[2].rfind("region 64,0 16x16 t0 at 282,152", 0), 0u) << shown[2];
    EXPECT_NE(shown[2].find("tint"), std::string::npos) << shown[2];
    EXPECT_EQ(shown[3].rfind("region 0,0 40x40 t0 at 420,20", 0), 0u) << shown[3];
    // Pictures off the screen are not drawn. The icon is placed on the screen and not on the
    // strip, so it stays.
    seq->rect.x = -1000;
    EXPECT_EQ(Painted().size(), 1u) << "outside the screen only the icon";
    seq->rect.x = 118;
    seq->close();
    // Two pictures and one loader are left.
    EXPECT_EQ(Painted().size(), 3u) << "no icon once disappearing";
}

TEST_F(ImageSequenceTest, NonModalSequenceStaysBelowTheForegroundScreens) {
    const PlainScreenPtr top = Plain("top");
    gui_->addController(sg::WidgetControllerPtr(top.raw()));
    // Opened after the plain screen, but as a background controller it is put below it.
    const SeqPtr seq = Open(Pictures({Held(200, 50)}), Row(0));
    EXPECT_EQ(Stack(), "ImageSequenceWidgetController,top");
    EXPECT_FALSE(seq->isForeground());
    EXPECT_FALSE(seq->capturesKeys());
    EXPECT_FALSE(seq->isFullScreen());
    EXPECT_TRUE(seq->stub.isNull());
    top->close();
    // 600 ms pass, so the appear time of 500 is over before the pointer checks.
    Frames(30);
    EXPECT_EQ(seq->state, Seq::kShown);
    EXPECT_FALSE(gui_->hitTest(10, 10));
    EXPECT_FALSE(gui_->pointerEvent(0, 10, 10)) << "outside the strip";
    EXPECT_FALSE(gui_->pointerEvent(1, 10, 10));
    // A press on the strip captures the pointer: until the release, moves and hits far outside
    // belong to the sequence too. The press at 10,10 before it missed the strip and captured
    // nothing.
    EXPECT_TRUE(gui_->pointerEvent(0, 200, 150));
    EXPECT_TRUE(gui_->pointerEvent(2, 10, 10)) << "captured";
    EXPECT_TRUE(gui_->hitTest(10, 10)) << "captured";
    EXPECT_TRUE(gui_->pointerEvent(1, 10, 10));
    EXPECT_FALSE(gui_->hitTest(10, 10));
}

TEST_F(ImageSequenceTest, ModalSequenceIsAnEngineWindowOnTopThatTakesEverything) {
    const PlainScreenPtr below = Plain("below");
    gui_->addController(sg::WidgetControllerPtr(below.raw()));
    Settings s = Row(0);
    s.appearDuration = 0;
    const SeqPtr seq = Open(Pictures({Held(200, 50)}), s, true);
    ASSERT_TRUE(seq->stub);
    EXPECT_TRUE(guilib::GUIEngine::getInstance()->getTopWindow().sameOrEqual(seq->stub));
    EXPECT_EQ(Stack(), "below,FaderWidgetController,ImageSequenceWidgetController");
    EXPECT_TRUE(seq->capturesKeys());
    g_screenLog.clear();
    // The last point lies off the screen and is still taken, so a modal sequence does not look at
    // its own bounds here.
    for (const sg::Point p : {sg::Point{0, 0}, sg::Point{479, 319}, sg::Point{-5, 900}}) {
        EXPECT_TRUE(seq->containsPoint(p.x, p.y));
        for (const int32_t kind : {0, 2, 1}) EXPECT_TRUE(gui_->pointerEvent(kind, p.x, p.y));
    }
    EXPECT_EQ(g_screenLog.find("below.pointer"), std::string::npos) << g_screenLog;
    // The stub's update pass and paint drive it; the controller's own paint draws nothing.
    Frames(2);
    EXPECT_EQ(seq->state, Seq::kShown);
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    // If this drew as well, the strip would appear twice, once from here and once from its window.
    seq->paint(g);
    EXPECT_TRUE(g->log.empty());
    bool drawn = false;
    // Searches the log for the strip, because the painting covers the whole GUI and not just this
    // sequence.
    for (const std::string& line : Painted()) drawn |= line.rfind("imageAlpha 140,135 alpha255", 0) == 0;
    EXPECT_TRUE(drawn);
    const int32_t windows = guilib::GUIEngine::getInstance()->getWindowCount();
    seq->close();
    Frames(40);
    EXPECT_EQ(seq->state, Seq::kClosed);
    EXPECT_TRUE(seq->stub.isNull());
    EXPECT_EQ(Stack(), "below");
    // The count was taken while both were still open, before the close.
    EXPECT_EQ(guilib::GUIEngine::getInstance()->getWindowCount(), windows - 2) << "the stub and the fader";
    below->close();
}

TEST_F(ImageSequenceTest, AModalSequencesPhysicsRunsFromItsStubWindow) {
    const SeqPtr seq = Shown(Pictures({Held(600, 50)}), Row(0), true);
    ASSERT_TRUE(seq->stub);
    gui_->pointerEvent(0, 300, 150);
    Frames(1);
    gui_->pointerEvent(2, 250, 150);
    Frames(3);
    EXPECT_EQ(seq->rect.x, -50);
    // Not on top, the stub has no update pass: the drag waits.
    const lang::DPtr<GUIWidget> cover(new GUIWidget());
    engine_->addWindow(cover, -1);
    // This move is recorded while the window is covered, but not yet acted on.
    gui_->pointerEvent(2, 200, 150);
    Frames(3);
    EXPECT_EQ(seq->rect.x, -50);
    engine_->removeWindow(cover);
    Frames(3);
    // Uncovered, the strip catches up with the latest pointer place: 200 - 300 = -100 from its
    // start at 0.
    EXPECT_EQ(seq->rect.x, -100);
    gui_->pointerEvent(1, 200, 150);
    seq->close();
    Frames(40);
    EXPECT_EQ(Stack(), "");
}

TEST_F(ImageSequenceTest, PauseDropsThePicturesAndResumeTakesThemAgain) {
    const bk::AsyncImagePtr picture = Held(200, 50);
    const SeqPtr seq = Shown(Pictures({picture, Failed()}), Row(0));
    gui_->onPauseChanged(true);
    EXPECT_TRUE(seq->items[0].image.isNull());
    // The placeholder of the failed picture is let go as well, not just real images.
    EXPECT_TRUE(seq->items[1].image.isNull());
    EXPECT_TRUE(seq->items[0].loaded) << "the flags stay";
    Frames(1);
    EXPECT_TRUE(seq->items[0].image.isNull()) << "nothing is taken while paused";
    gui_->onPauseChanged(false);
    // Clearing the flag is what makes the next tick take the picture again; without it the item
    // would stay without an image.
    EXPECT_FALSE(seq->items[0].loaded);
    Frames(1);
    EXPECT_TRUE(seq->items[0].image.sameOrEqual(picture->getImage()));
    // The failed picture is settled again in the same frame, with the shared placeholder and
    // without a second wait.
    EXPECT_TRUE(seq->items[1].image.sameOrEqual(seq->placeholder));
    EXPECT_TRUE(seq->items[1].loaded);
}

TEST_F(ImageSequenceTest, CloseBeforeShowSlidesOutAndTheLaterShowDoesNothing) {
    const SeqPtr seq = Make(Pictures({Held(200, 50)}), Row(0));
    seq->close();
    EXPECT_EQ(seq->state, Seq::kDisappearing);
    // Adding calls show, which must not turn a sequence that is already leaving back into an
    // appearing one. The frames after it finish the slide and empty the stack.
    gui_->addController(sg::WidgetControllerPtr(seq.raw()));
    EXPECT_EQ(seq->state, Seq::kDisappearing);
    Frames(40);
    EXPECT_EQ(seq->state, Seq::kClosed);
    EXPECT_EQ(Stack(), "");
}

TEST_F(ImageSequenceTest, CloseWhileAppearingStartsFromWhereTheStripIs) {
    const SeqPtr seq = Open(Pictures({Held(200, 50)}), Row(0));
    // Frames of 100 ms out of 500, so the strip is caught about a third of the way in.
    Frames(3, 100);
    const int32_t x = seq->rect.x;
    ASSERT_LT(x, 480);
    seq->close();
    Frames(1, 100);
    EXPECT_EQ(seq->rect.x, x) << "the first step shows the start";
    // The place is carried over but not the fade: the appearing strip was at a low alpha here, and
    // the way out starts from full.
    EXPECT_EQ(seq->alpha, 255);
    Frames(6, 100);
    EXPECT_EQ(seq->rect.x, 480);
    EXPECT_EQ(seq->state, Seq::kClosed);
}

TEST_F(ImageSequenceTest, ASequenceWithoutPicturesIsClosedAndNeverStacked) {
    for (const bool modal : {false, true}) {
        // Both rounds share one listener, so the state of the first must not be counted in the
        // second.
        listener_->states.clear();
        const SeqPtr seq = Open(Pictures({nullptr, nullptr}), Row(), modal);
        EXPECT_EQ(seq->state, Seq::kClosed) << modal;
        EXPECT_FALSE(seq->ready) << modal;
        // Closed is the first and last state reported; appearing is skipped, and a later close
        // adds nothing.
        EXPECT_EQ(listener_->states, std::vector<int32_t>{3}) << modal;
        EXPECT_EQ(Stack(), "") << modal;
        EXPECT_FALSE(gui_->hitTest(10, 10)) << modal;
        EXPECT_FALSE(gui_->pointerEvent(0, 10, 10)) << modal;
        EXPECT_TRUE(seq->stub.isNull()) << modal;
        seq->close();
        EXPECT_EQ(listener_->states.size(), 1u) << modal;
    }
    EXPECT_EQ(Open(nullptr, Row())->state, Seq::kClosed) << "no array at all";
}

TEST_F(ImageSequenceTest, SetPositionOnlyWhenNotCentred) {
    const SeqPtr centred = Make(Pictures({Held(20, 20)}), Row(0));
    // A centred sequence ignores the call and keeps its place.
    centred->setPosition({7, 9});
    EXPECT_EQ(centred->getPosition().x, 0);
    const SeqPtr free = Make(Pictures({Held(20, 20)}), Row(0, false));
    free->setPosition({7, 9});
    EXPECT_EQ(free->getPosition().x, 7);
    EXPECT_EQ(free->getPosition().y, 9);
    // Has no effect even on a sequence that may be moved: the bounds keep the position set above
    // and the size of the layout.
    free->setBounds({1, 2, 3, 4});
    EXPECT_EQ(free->getBounds(), (GUIRect{7, 9, 20, 20}));
}

TEST(ImageSequenceRects, InclusiveTestsAndOvershoot) {
    const GUIRect bounds{0, 0, 100, 50};
    EXPECT_TRUE(sg::containsRect(bounds, {0, 0, 100, 50}));
    // Same size but one to the right, so its right edge is at 101, past the 100 of the bounds.
    EXPECT_FALSE(sg::containsRect(bounds, {1, 0, 100, 50}));
    EXPECT_TRUE(sg::intersects(bounds, {100, 50, 5, 5})) << "touching corners";
    EXPECT_FALSE(sg::intersects(bounds, {101, 0, 5, 5}));
    EXPECT_TRUE(sg::containsPoint(bounds, 100, 50));
    struct Case {
        GUIRect r;
        int32_t ox, oy;
    };
    // Negative means past the left or top edge, positive past the right or bottom: 90 + 20 - 100 =
    // 10. When both sides are passed, as with x = -10 and a width of 200, the left one is
    // reported.
    const Case cases[] = {{{10, 10, 20, 20}, 0, 0},
                          {{-5, 10, 20, 20}, -5, 0},
                          {{90, 40, 20, 20}, 10, 10},
                          {{-10, -10, 200, 20}, -10, -10},
                          {{10, 45, 20, 20}, 0, 15}};
    for (const Case& c : cases) {
        const sg::Point o = sg::overshoot(c.r, bounds);
        EXPECT_EQ(o.x, c.ox) << c.r.x << "," << c.r.y;
        EXPECT_EQ(o.y, c.oy) << c.r.x << "," << c.r.y;
    }
}

}  // namespace
}  // namespace qmt::test
