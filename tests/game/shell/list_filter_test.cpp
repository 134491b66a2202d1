// The filter bar: the strip's spacers and word sizes, which segment lies under the marker and
// where each is centred, the listener called once for a change (after both hides), taps, the
// rest checks before and after the first pointer event, the hit box and the decorations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/layout/layout.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/widgets/list_filter.h"
#include "tests/game/shell/post_log.h"
#include "tests/game/shell/strip_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// The bar's middle, where the marker points, is x = 150. The spacer, hit box and decoration
// numbers below all follow from these two sizes.
constexpr int32_t kBarWidth = 300, kBarHeight = 30;
const std::vector<std::string> kSkills = {"Animals", "Bargaining", "Combat", "Custom", "Leadership"};

// Counts the listener's calls and what was posted before each.
struct Calls {
    // The log's length at each call shows the order of events: a value of 2 means that two posts
    // had already been logged when the listener ran. The log fills only while a test has PostLog
    // objects writing to it.
    void called() {
        ++count;
        postsAtCall.push_back(log.size());
    }
    int count = 0;
    std::vector<std::string> log;
    std::vector<size_t> postsAtCall;
};

// Puts an empty filter on a 480 by 320 screen element at (20, 40); a test then calls Install to
// give it a strip. Check and Tap drive the filter directly, without the view's own updates or
// event routing, so a test decides exactly when a rest check happens.
class ListFilters : public StripView {
protected:
    void SetUp() override {
        StripView::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns only from that function, so this one
        // has to stop by itself before it uses the view.
        if (IsSkipped() || HasFatalFailure()) return;
        {
            CZuUIElementBucketScope bucket;
            screen_ = new CZuUIElement();
            filter_ = new ListFilter();
        }
        view_->GetRoot()->AddChild(screen_);
        screen_->SetSize({480, 320}, false);
        screen_->AddChild(filter_);
        filter_->SetPos({20, 40}, false);
    }
    // A strip of labels in the filter, laid out as the view would, with a counting listener.
    void Install(const std::vector<std::string>& labels, bool listen = true) {
        // The listener goes in before the strip, so the call for the first selection is counted
        // too: with a listener, calls_.count is already 1 when the first Install returns.
        if (listen) filter_->setListener(new MethodPtrHolder<Calls>(&calls_, &Calls::called));
        strip_ = new ListFilterSegments(labels, kBarWidth, kBarHeight);
        filter_->setSegments(strip_);
        // Segment frames, and the scroll offsets that centre them, are read by the tests right
        // after this, so the layout has to be done here.
        view_->Layout();
    }
    // The rest check of one interval.
    void Check() { filter_->OnUpdate(ListFilter::kCheckInterval + 1); }
    // Hands press and release first to the filter and then to the word, without a hit test. This
    // also works for words that lie outside the visible 300 units, which a real click could not
    // reach.
    void Tap(int segment) {
        CZuUIEventClick press(0, true, {2, 2}), release(0, false, {2, 2});
        filter_->FilterEvent(&press);
        strip_->segments[size_t(segment)]->HandleClick(&press);
        filter_->FilterEvent(&release);
        strip_->segments[size_t(segment)]->HandleClick(&release);
    }
    CZuUIElement* screen_ = nullptr;
    ListFilter* filter_ = nullptr;
    ListFilterSegments* strip_ = nullptr;
    Calls calls_;
};

// Words are measured in Lorenzo19pt, the font of the highlighted word, although the others are
// drawn in Lorenzo17. With minimum and maximum size equal, a word keeps its width when the
// highlight moves, and the offsets stay valid.
TEST_F(ListFilters, SegmentsAreSizedForTheHighlightedFont) {
    Install(kSkills, false);
    ASSERT_EQ(strip_->segments.size(), kSkills.size());
    for (size_t i = 0; i < kSkills.size(); ++i) {
        const CZuVec2 m = measureText(kSkills[i].c_str(), Font("Lorenzo19pt"), 300, 10000, 0, 4);
        ListFilterSegment* s = strip_->segments[i];
        EXPECT_GT(m.x, 0);
        EXPECT_EQ(s->textWidth, m.x) << kSkills[i];
        EXPECT_EQ(s->GetSizeMin(), m) << kSkills[i];
        EXPECT_EQ(s->GetSizeMax(), m) << kSkills[i];
        EXPECT_STREQ(CZuUILabel::GetCaption(s), kSkills[i].c_str());
    }
    const int32_t w0 = strip_->segments[0]->textWidth, wLast = strip_->segments.back()->textWidth;
    // The leading spacer and the gap of 10 after it put the first word's centre in the bar's
    // middle at scroll 0. For a word 60 wide: 150 - 30 - 10 = 110, so the word runs from 120 to
    // 180 with its centre at 150.
    EXPECT_EQ(strip_->leadingSpace, kBarWidth / 2 - w0 / 2 - 10);
    EXPECT_EQ(strip_->leadingSpacer->Constraints().sizeMin, (CZuVec2{kBarWidth / 2 - w0 / 2 - 10, 0}));
    EXPECT_EQ(strip_->trailingSpacer->Constraints().sizeMin, (CZuVec2{kBarWidth / 2 - wLast / 2 + 10, 0}));
    // With words 60, 80, 60, 60 and 80 wide this is 110 + 50 + 120 + 340 = 620. The bar can then
    // scroll by 620 - 300 = 320, and the last word, centred at 460, needs 310 to reach the middle.
    int32_t width = strip_->leadingSpace + 10 * int32_t(kSkills.size()) + (kBarWidth / 2 - wLast / 2 + 10);
    for (ListFilterSegment* s : strip_->segments) width += s->textWidth;
    EXPECT_EQ(strip_->GetSizeMax(), (CZuVec2{width, strip_->segments[0]->GetSize().y}));
    EXPECT_EQ(filter_->GetSizeMax(), (CZuVec2{kBarWidth, kBarHeight}));
}

TEST_F(ListFilters, OneLabelSizesOnlyTheLeadingSpacerAndCallsTheListenerOnce) {
    Install({"Magic"});
    // A single word is already centred at scroll 0, so the trailing spacer keeps a plain 10
    // instead of a size worked out from the last word.
    EXPECT_EQ(strip_->trailingSpacer->Constraints().sizeMin, (CZuVec2{10, 0}));
    EXPECT_EQ(strip_->leadingSpacer->Constraints().sizeMin.x, kBarWidth / 2 - strip_->segments[0]->textWidth / 2 - 10);
    EXPECT_EQ(calls_.count, 1);
    EXPECT_EQ(filter_->selectedSegment, 0);
    for (int i = 0; i < 3; ++i) Check();
    EXPECT_EQ(calls_.count, 1);
}

TEST_F(ListFilters, TheFirstWordStartsHighlightedAndTheChosenOneTakesOver) {
    Install(kSkills);
    auto look = [](ListFilterSegment* s) {
        CZuColour c{};
        CZuUILabel::GetTextColour(s, &c);
        return std::make_pair(c, CZuUILabel::GetFont(s));
    };
    EXPECT_EQ(look(strip_->segments[0]), std::make_pair(colourText, Font("Lorenzo19pt")));
    EXPECT_EQ(look(strip_->segments[1]), std::make_pair(colourAccent1, Font("Lorenzo17")));
    filter_->SetScrollPosition({strip_->scrollOffsetFor(3), 0});
    // snap() is called directly, so the highlight moves without waiting for a rest check.
    filter_->snap();
    for (size_t i = 0; i < kSkills.size(); ++i)
        EXPECT_EQ(look(strip_->segments[i]).first, i == 3 ? colourText : colourAccent1) << i;
}

TEST_F(ListFilters, EveryMarkerPositionBetweenTheEndsNamesTheSegmentUnderIt) {
    Install(kSkills, false);
    EXPECT_EQ(strip_->scrollOffsetFor(0), 0);
    // An index outside the strip gives 0, the same offset as the first word.
    EXPECT_EQ(strip_->scrollOffsetFor(-1), 0);
    EXPECT_EQ(strip_->scrollOffsetFor(int(kSkills.size())), 0);
    for (int i = 0; i < int(kSkills.size()); ++i) EXPECT_EQ(strip_->segmentAt(strip_->scrollOffsetFor(i), 0), i);
    const int32_t last = strip_->scrollOffsetFor(int(kSkills.size()) - 1);
    const int32_t w0Half = strip_->segments[0]->GetFrame().w / 2;
    for (int32_t x = 0; x <= last; ++x) {
        const int i = strip_->segmentAt(x, 0);
        const CZuUIRect f = strip_->segments[size_t(i)]->GetFrame();
        // The marker's place in the strip's own coordinates. The leading space, the gap and half
        // the first word add up to 150, so this is x + 150.
        const int32_t a = x + strip_->leadingSpace + 10 + w0Half;
        // Each word also owns 5 units of the gap on either side, so no position falls between two
        // words. With frames 120 to 180 and 190 to 270 the border is 185, where either word is
        // accepted.
        EXPECT_TRUE(f.x - 5 <= a && a <= f.x + f.w + 5) << "offset " << x << " named " << i;
        EXPECT_EQ(strip_->highlighted, i);
    }
    // Outside the strip segmentAt returns 0, which is also the first word's index. Highlighting
    // word 2 beforehand shows the difference: a hit on word 0 would move the highlight, a miss
    // leaves it alone.
    strip_->highlight(2);
    EXPECT_EQ(strip_->segmentAt(last + 5000, 0), 0) << "past the last";
    EXPECT_EQ(strip_->segmentAt(-5000, 0), 0) << "before the first";
    EXPECT_EQ(strip_->highlighted, 2) << "nothing highlighted outside";
}

TEST_F(ListFilters, ATapJumpsAtOnceAndTheSnapDoesNotCallAgain) {
    Install(kSkills);
    ASSERT_EQ(calls_.count, 1);
    // Created after Install, so that posts made by the first selection are not in the log.
    PostLog lists(&calls_.log, notifPickListHideDescription), advice(&calls_.log, notifAdviceHideDescription);
    Tap(2);
    EXPECT_EQ(calls_.count, 2);
    EXPECT_EQ(filter_->selectedSegment, 2);
    EXPECT_EQ(filter_->GetScrollPosition().x, strip_->scrollOffsetFor(2));
    EXPECT_EQ(calls_.log, (std::vector<std::string>{notifPickListHideDescription, notifAdviceHideDescription}));
    EXPECT_EQ(calls_.postsAtCall.back(), 2u) << "both hides come before the listener";
    // The tap has already selected the word, but the release still waits for a rest check. That
    // check finds the same word under the marker, clears the flag and calls nobody.
    EXPECT_TRUE(filter_->releasePending);
    Check();
    EXPECT_FALSE(filter_->releasePending);
    for (int i = 0; i < 3; ++i) Check();
    EXPECT_EQ(calls_.count, 2);
    EXPECT_EQ(filter_->selectedSegment, 2);
    EXPECT_EQ(calls_.log.size(), 2u);
}

TEST_F(ListFilters, APlayersTapReachesTheWordThroughTheBar) {
    Install(kSkills);
    const CZuUIRect f = strip_->segments[1]->GetFrame();
    // Unlike Tap, this click goes through the view, so the word's centre has to lie inside the bar
    // at scroll 0. The click point adds the bar's own position of (20, 40).
    ASSERT_LT(f.x + f.w / 2, kBarWidth);
    ClickAt({20 + f.x + f.w / 2, 40 + f.y + f.h / 2});
    EXPECT_EQ(filter_->selectedSegment, 1);
    EXPECT_EQ(calls_.count, 2);
    EXPECT_FALSE(filter_->trackScrollChanges);
    EXPECT_TRUE(filter_->releasePending);
}

TEST_F(ListFilters, ChecksComeAfterMoreThanTheInterval) {
    Install(kSkills);
    filter_->SetScrollPosition({strip_->scrollOffsetFor(1), 0});
    filter_->OnUpdate(ListFilter::kCheckInterval);
    EXPECT_EQ(filter_->selectedSegment, 0) << "not yet";
    // Time adds up over updates: the exact interval is not enough, one more unit is. The sum then
    // starts again from 0 and carries no remainder over.
    filter_->OnUpdate(1);
    EXPECT_EQ(filter_->selectedSegment, 1);
    EXPECT_EQ(filter_->updateTime, 0);
}

TEST_F(ListFilters, BeforeThePlayerTouchesTheBarAnyScrollSnapsAfterwardsOnlyAReleaseDoes) {
    Install(kSkills);
    ASSERT_EQ(calls_.count, 1);
    // Three units off centre is still under word 1, so the check selects it. No pointer event has
    // come yet, and trackScrollChanges lets a plain scroll count.
    filter_->SetScrollPosition({strip_->scrollOffsetFor(1) + 3, 0});
    Check();
    EXPECT_EQ(filter_->selectedSegment, 1);
    EXPECT_EQ(calls_.count, 2);
    CZuUIEventClick press(0, true, {2, 2}), release(0, false, {2, 2});
    filter_->FilterEvent(&press);
    EXPECT_TRUE(filter_->pointerDown);
    EXPECT_FALSE(filter_->trackScrollChanges);
    filter_->FilterEvent(&release);
    Check();  // the release: the bar rests where it is
    EXPECT_EQ(calls_.count, 2);
    filter_->SetScrollPosition({strip_->scrollOffsetFor(3), 0});
    for (int i = 0; i < 3; ++i) Check();
    EXPECT_EQ(filter_->selectedSegment, 1) << "a scroll alone no longer snaps";
    EXPECT_EQ(calls_.count, 2);
    // A release sets the pending check even without a press before it, and the next check picks up
    // the scroll made earlier.
    filter_->FilterEvent(&release);
    Check();
    EXPECT_EQ(filter_->selectedSegment, 3);
    EXPECT_EQ(calls_.count, 3);
}

TEST_F(ListFilters, ATouchPressCountsAsAPointerEvent) {
    Install(kSkills);
    CZuUIEventTouchPress touch(0, true, {2, 2});
    filter_->FilterEvent(&touch);
    EXPECT_FALSE(filter_->trackScrollChanges);
    EXPECT_TRUE(filter_->pointerDown);
    EXPECT_FALSE(filter_->releasePending);
}

TEST_F(ListFilters, SelectSegmentCallsOnlyForAChange) {
    Install(kSkills);
    filter_->selectSegment(0);
    EXPECT_EQ(calls_.count, 1);
    filter_->selectSegment(4);
    EXPECT_EQ(calls_.count, 2);
    EXPECT_EQ(filter_->GetScrollPosition().x, strip_->scrollOffsetFor(4));
    filter_->selectSegment(4);
    EXPECT_EQ(calls_.count, 2);
    ListFilter bare;
    // selectedSegment starts at -1, and without a strip the call leaves it there.
    bare.selectSegment(2);
    EXPECT_EQ(bare.selectedSegment, -1) << "no strip, nothing";
}

TEST_F(ListFilters, WithoutAListenerTheSelectionStillMoves) {
    Install(kSkills, false);
    EXPECT_EQ(filter_->selectedSegment, 0);
    Tap(3);
    EXPECT_EQ(filter_->selectedSegment, 3);
}

TEST_F(ListFilters, TheHitBoxIsTheBar) {
    EXPECT_FALSE(filter_->ContainsPoint({5, 5})) << "no strip";
    Install(kSkills);
    // Points are relative to the bar. The left edge and both far edges count as inside, but (0, 0)
    // does not: y has to be above 0.
    const struct {
        CZuVec2 p;
        bool in;
    } cases[] = {{{0, 1}, true},           {{0, 0}, false},          {{kBarWidth, kBarHeight}, true},
                 {{kBarWidth + 1, 5}, false}, {{-1, 5}, false},       {{5, kBarHeight + 1}, false}};
    for (const auto& c : cases) EXPECT_EQ(filter_->ContainsPoint(c.p), c.in) << c.p.x << "," << c.p.y;
}

TEST_F(ListFilters, TheUnderlineAndTheMarkerStandBesideTheBar) {
    Install(kSkills);
    ASSERT_NE(filter_->underline, nullptr);
    ASSERT_NE(filter_->marker, nullptr);
    // Both are children of the screen, not of the filter, so scrolling does not carry them along
    // and moveDecorations has to shift them.
    EXPECT_EQ(filter_->underline->GetParent(), screen_);
    EXPECT_EQ(filter_->marker->GetParent(), screen_);
    EXPECT_EQ(filter_->underline->GetTexture(), group_->GetResNamed("line1x64", "CZuTexture", 0));
    EXPECT_EQ(filter_->marker->GetTexture(), group_->GetResNamed("triangle10x6", "CZuTexture", 0));
    EXPECT_EQ(filter_->underline->GetPos(), (CZuVec2{20, 40 + kBarHeight}));
    // Never thinner than 5 screen pixels; without a screen (scale 0) 5.
    const float scale = ScreenMetrics::instance().scale();
    // At scale 0.5 this is ceil(5 / 0.5) = 10 units; at scale 1 or more it stays 5.
    const int32_t thickness = scale > 0 && scale < 1 ? int32_t(std::ceil(5 / scale)) : 5;
    EXPECT_EQ(filter_->underline->GetSizeMax(), (CZuVec2{kBarWidth, thickness}));
    // The marker is 10 wide, so starting 5 left of the middle centres it at x = 170. Its top is at
    // 66, 4 above the bar's lower edge.
    EXPECT_EQ(filter_->marker->GetPos(), (CZuVec2{20 + kBarWidth / 2 - 5, 40 + kBarHeight - 4}));
    EXPECT_EQ(filter_->marker->GetSizeMax(), (CZuVec2{10, 6}));
    filter_->moveDecorations(0, -101);
    EXPECT_EQ(filter_->underline->GetPos(), (CZuVec2{20, 40 + kBarHeight - 101}));
    EXPECT_EQ(filter_->marker->GetPos(), (CZuVec2{20 + kBarWidth / 2 - 5, 40 + kBarHeight - 4 - 101}));
}

TEST_F(ListFilters, ANewStripReplacesTheOldAndKeepsOneUnderlineAndMarker) {
    Install(kSkills);
    // Counted after the first strip, so the underline and marker are included; a second pair would
    // raise the number.
    const uint32_t children = screen_->GetNumChildren();
    CZuUIImage* underline = filter_->underline;
    Install({"Plants", "Magic"});
    EXPECT_EQ(filter_->GetNumChildren(), 1u);
    EXPECT_EQ(filter_->GetChild(0), strip_);
    EXPECT_EQ(screen_->GetNumChildren(), children);
    EXPECT_EQ(filter_->underline, underline);
    EXPECT_EQ(filter_->selectedSegment, 0);
}

TEST_F(ListFilters, TheWheelGlidesAndIsNotTaken) {
    Install(kSkills);
    // The wheel arrives as a click event with button 4, and the filter answers false even with a
    // strip installed.
    CZuUIEventClick wheel(4, true, {2, 2});
    EXPECT_FALSE(filter_->HandleClick(&wheel));
    EXPECT_STREQ(filter_->GetClassName(), "ListFilter");
}

}  // namespace
}  // namespace zu::test
