/*
 * Checks how the tab and the geometric focus handlers pick the next element for a direction. A
 * small tree of focusable buttons is built under one root, a handler is attached to their
 * container and the tree is activated before any query. The handlers read their wrap modes from
 * the container's properties at query time, so a test can change the mode between calls.
 * Directions here are 0 for left, 1 for right and 3 for down.
 */
#include <gtest/gtest.h>

#include "engine/ui/focus/focus_handler.h"
#include "tests/engine/ui/element/element_fixture.h"

namespace zu::test {
namespace {

class Button : public CZuUIElement {
public:
    // Makes the buttons candidates for focus.
    bool IsFocusable() const override { return true; }
};

class FocusHandlers : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        root_ = new CZuUIElement();
        root_->SetSize({300, 300}, false);
    }
    void TearDown() override {
        delete root_;
        ElementTest::TearDown();
    }
    // Leaves activation to the caller: activate the root once the tree is built, or the button
    // itself if it is added later.
    Button* Add(CZuUIElement* parent, CZuUIRect r) {
        auto* b = new Button();
        parent->AddChild(b);
        b->SetPos({r.x, r.y}, false);
        b->SetSize({r.w, r.h}, false);
        return b;
    }
    // A container of three buttons in a row.
    void Row(CZuUIFocusHandler* handler) {
        row_ = new CZuUIElement();
        root_->AddChild(row_);
        row_->SetSize({300, 100}, false);
        row_->SetFocusHandler(handler);
        // The buttons start at x 10, 110 and 210 and are 80 wide, so gaps of 20 separate them and
        // the last ends at 290, inside the row's 300.
        for (int i = 0; i < 3; ++i) b_[i] = Add(row_, CZuUIRect(10 + 100 * i, 10, 80, 80));
        root_->SetActive(true);
    }
    CZuUIElement* root_ = nullptr;
    CZuUIElement* row_ = nullptr;
    Button* b_[3] = {};
};

TEST_F(FocusHandlers, TabOrderByWrapMode) {
    Row(new CZuUIFocusHandlerTab());
    CZuUIFocusHandler* h = row_->GetFocusHandler();
    Button *A = b_[0], *B = b_[1], *C = b_[2];
    // One query and its expected result. A null want means the handler gives no target, while a
    // want equal to from means the focus stays put.
    struct Case {
        const char* what;
        const char* prop;
        int32_t mode;  // -1: no property
        Button* from;
        int32_t direction;
        CZuUIElement* want;
    } cases[] = {
        {"right from C wraps to A", nullptr, -1, C, 1, A},
        {"left from A wraps to C", nullptr, -1, A, 0, C},
        {"down from A is B", nullptr, -1, A, 3, B},
        {"stop keeps C", "wrapRight", 2, C, 1, C},
        {"none leaves the key", "wrapRight", 0, C, 1, nullptr},
        {"jump never moves", "wrapRight", 3, A, 1, nullptr},
        {"stop on the left keeps A", "wrapLeft", 2, A, 0, A},
        {"the other side still moves", "wrapLeft", 2, A, 1, B},
        {"no direction", nullptr, -1, A, 4, nullptr},
    };
    for (const Case& c : cases) {
        // Clears both modes so that cases don't affect each other. Otherwise the wrapRight 3 of
        // "jump never moves" would still be set in "the other side still moves", and that would
        // give null instead of B.
        for (const char* n : {"wrapLeft", "wrapRight"})
            if (CZuPropertyBase* p = row_->Properties().FindProperty(ZuStringHash(n), false)) row_->Properties().RemoveProperty(p);
        if (c.prop) row_->Properties().SetPropertyInt32(c.prop, c.mode);
        EXPECT_EQ(h->GetNextFocus(row_, c.from, c.direction), c.want) << c.what;
    }
}

TEST_F(FocusHandlers, TargetsSkipHiddenAndKeepTheFocused) {
    Row(new CZuUIFocusHandlerTab());
    b_[0]->SetVisible(false);
    EXPECT_EQ(row_->GetFocusTarget(), b_[1]);
    // An element of the row that already has the focus is preferred to the first visible one.
    host.focused = b_[2];
    EXPECT_EQ(row_->GetFocusTarget(), b_[2]);
    EXPECT_EQ(row_->GetFocusHandler()->GetNextFocus(row_, b_[1], 0), b_[2]);  // wraps past the hidden A
}

TEST_F(FocusHandlers, GeometricScoring) {
    Row(new CZuUIFocusHandler2D());
    CZuUIFocusHandler* h = row_->GetFocusHandler();
    EXPECT_EQ(h->GetNextFocus(row_, b_[0], 1), b_[1]);  // nearest to the right
    EXPECT_EQ(h->GetNextFocus(row_, b_[1], 0), b_[0]);
    EXPECT_EQ(h->GetNextFocus(row_, b_[2], 1), b_[0]);  // wraps to the row's far side
    row_->Properties().SetPropertyInt32("wrapDown", 0);
    EXPECT_EQ(h->GetNextFocus(row_, b_[0], 3), nullptr);  // nothing within 60 degrees below
    row_->Properties().SetPropertyInt32("wrapRight", 2);
    EXPECT_EQ(h->GetNextFocus(row_, b_[2], 1), b_[2]);
    // Mode 3 gives no target even though b_[1] lies directly to the right, unlike mode 2, which
    // matters just when nothing is left on that side.
    row_->Properties().SetPropertyInt32("wrapRight", 3);
    EXPECT_EQ(h->GetNextFocus(row_, b_[0], 1), nullptr);
}

TEST_F(FocusHandlers, GeometricGapBeatsOffAxis) {
    auto* box = new CZuUIElement();
    root_->AddChild(box);
    box->SetSize({300, 300}, false);
    box->SetFocusHandler(new CZuUIFocusHandler2D());
    // Its right edge is at 20 and its centre at y 110; the gaps and offsets below are measured
    // from these.
    Button* from = Add(box, CZuUIRect(0, 100, 20, 20));
    // Same gap, centres 5 and 15 off the line: the nearer one wins.
    Button* far = Add(box, CZuUIRect(60, 115, 20, 20));
    Button* near = Add(box, CZuUIRect(60, 95, 20, 20));
    root_->SetActive(true);
    box->Properties().SetPropertyInt32("wrapRight", 0);
    EXPECT_EQ(box->GetFocusHandler()->GetNextFocus(box, from, 1), near);
    // 10 pixels less gap beats 5 pixels nearer the line.
    Button* close = Add(box, CZuUIRect(50, 110, 20, 20));
    // The root is already active, so the late button needs its own activation. Its gap is 50 - 20
    // = 30 against 40 for near, and its centre at y 120 is 10 off the line against 5.
    close->SetActive(true);
    EXPECT_EQ(box->GetFocusHandler()->GetNextFocus(box, from, 1), close);
    (void)far;
}

TEST_F(FocusHandlers, GeometricOffsetsAcrossTheDirectionGoThroughTheRootTable) {
    auto* box = new CZuUIElement();
    root_->AddChild(box);
    box->SetSize({1000, 1000}, false);
    box->SetFocusHandler(new CZuUIFocusHandler2D());
    Button* from = Add(box, CZuUIRect(0, 100, 20, 20));
    // Gap 80 + 27, centre 47 off the line: the root table makes 47 into 46, so 153.
    Button* across = Add(box, CZuUIRect(100, 147, 20, 20));
    // On the line with gap 153: the same score, and the earlier candidate keeps it.
    Add(box, CZuUIRect(173, 100, 20, 20));
    // Turns wrapping to the right off, so the result can come from the scoring alone.
    box->Properties().SetPropertyInt32("wrapRight", 0);
    root_->SetActive(true);
    // The candidate on the line scores 173 - 20 = 153. With an exact root of 47 the other would
    // score 154 and lose, so this fails if the table is replaced by precise arithmetic.
    EXPECT_EQ(box->GetFocusHandler()->GetNextFocus(box, from, 1), across);
}

}  // namespace
}  // namespace zu::test
