/*
 * Builds small forms out of probe items and checks where attachments put them, how a dropped item
 * picks its attachments, and what happens with cycles, removal and copies. An item's edge is
 * described by an offset in fractions of a form unit, the name hash of a target item (0 for the
 * form itself) and an edge of that target. SetAttachments takes the edges in the order left, top,
 * right, bottom, and targets are found by name hash. Arrange scales form units to the area it is
 * given, and the probes record the positions and sizes that reach them.
 */
#include <gtest/gtest.h>

#include "engine/ui/layout/form_layout.h"
#include "tests/engine/ui/layout/layout_probe.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

using Dim = CZuUILayoutForm::Dimension;
// One form unit as an attachment offset, which is a fixed-point number with 12 fractional bits: 25
// * kUnit is a quarter of a form 100 units wide.
constexpr int32_t kUnit = 4096;

class Form : public UITest {
protected:
    // A probe of natural size in the form, named so that others can attach to it.
    CZuUILayoutForm::Item* Add(CZuUILayoutForm* form, const char* name, CZuVec2 natural, ProbeItem** probe = nullptr) {
        // The form holds the probe once it is added, so tests keep the raw pointer just to read
        // its records. The removal test clears the owner before it deletes one.
        auto* p = new ProbeItem(natural);
        p->SetName(name);
        form->AddLayoutItem(p, 0, 0, {0, 0});
        if (probe) *probe = p;
        // FindItem gives the container made around the probe. Attachments belong to the form's own
        // container type, hence the cast.
        return dynamic_cast<CZuUILayoutForm::Item*>(form->FindItem(p));
    }
};

// Both functions scale a by b / c, one rounding down and the other up: 7 * 16 / 32 is 3.5, which
// gives 3 and 4. In the last row 40000 * 1000 * 4096 is about 1.6e11, far beyond 32 bits. A
// divisor as small as 15 gives 0 from both, although 100 / 15 is more than 6.
TEST_F(Form, ScaleKeepsTheProductsIn64Bits) {
    struct {
        int32_t a, b, c, scale, ceil;
    } cases[] = {{100, 50 * kUnit, 100 * kUnit, 50, 50},
                 {100, 1, 15, 0, 0},
                 {7, 16, 32, 3, 4},
                 {40000, 1000 * kUnit, 2000 * kUnit, 20000, 20000}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZuUIFormScale(c.a, c.b, c.c), c.scale) << c.a;
        EXPECT_EQ(ZuUIFormCeilScale(c.a, c.b, c.c), c.ceil) << c.a;
    }
}

TEST_F(Form, AQuarterToThreeQuartersOfAnyWidth) {
    for (int32_t width : {100, 400, 1000}) {
        CZuUILayoutForm form;
        form.SetFormSize({100, 100});
        ProbeItem* p;
        // An unbounded natural size makes the probe take whatever it is offered, so its placed
        // size is the whole attached box. At width 400 the edges fall at 100 and 300, which leaves
        // 200, half the width.
        CZuUILayoutForm::Item* item = Add(&form, "box", {U, U}, &p);
        item->SetAttachments({25 * kUnit, 0, 0}, {0, 0, 0}, {75 * kUnit, 0, 0}, {100 * kUnit, 0, 0}, &form);
        form.Arrange({0, 0}, {width, 50});
        ASSERT_FALSE(p->placedPos.empty());
        EXPECT_EQ(p->placedPos.back().x, width / 4) << width;
        EXPECT_EQ(p->placedSize.back().x, width / 2) << width;
        EXPECT_EQ(p->placedSize.back().y, 50) << width;
    }
}

TEST_F(Form, AZeroFormSizePutsEveryItemAtTheOriginWithAnEmptyBox) {
    // No form size is set, so it is still 0 and there is nothing to scale the offsets by.
    CZuUILayoutForm form;
    ProbeItem* p;
    CZuUILayoutForm::Item* item = Add(&form, "box", {30, 30}, &p);
    item->SetAttachments({10 * kUnit, 0, 0}, {10 * kUnit, 0, 0}, {50 * kUnit, 0, 0}, {50 * kUnit, 0, 0}, &form);
    form.Arrange({5, 6}, {200, 200});
    // The box is relative to the form: x is 0 although the form is arranged at 5.
    EXPECT_EQ(item->GetPlaced().x, 0);
    EXPECT_EQ(item->GetPlaced().w, 0);
    EXPECT_EQ(item->GetPlaced().h, 0);
    CZuVec2 out;
    form.Measure(&out, {200, 200});
    EXPECT_EQ(out, (CZuVec2{0, 0}));
}

// What counts is the box a was given, not its attachment. Its right edge is attached at 50 but it
// is 20 wide, so if it sits at 0, b starts at 20 and not at 50.
TEST_F(Form, AnItemStartsWhereItsTargetEndsWhateverTheTargetsAlignment) {
    for (int32_t align : {0, 1, 2}) {
        CZuUILayoutForm form;
        form.SetFormSize({100, 100});
        CZuUILayoutForm::Item* a = Add(&form, "a", {20, 10});
        a->SetAttachments({0, 0, 0}, {0, 0, 0}, {50 * kUnit, 0, 0}, {10 * kUnit, 0, 0}, &form);
        a->SetAlignment(align, 0);
        ProbeItem* p;
        CZuUILayoutForm::Item* b = Add(&form, "b", {10, 10}, &p);
        uint32_t hashA = ZuStringHash("a");
        b->SetAttachments({0, hashA, CZuUILayoutForm::kRight}, {0, 0, 0}, {100 * kUnit, 0, 0}, {10 * kUnit, 0, 0}, &form);
        EXPECT_EQ(b->GetTarget(CZuUILayoutForm::kLeft), a);
        EXPECT_TRUE(b->IsAttachedTo(a));
        form.Arrange({0, 0}, {100, 100});
        EXPECT_EQ(p->placedPos.back().x, a->GetPlaced().x + 20) << align;
    }
}

// The left edge of a is at 40. A drop at 48 or 50 is within reach, 10 being included, while 51 is
// too far and keeps its own position.
TEST_F(Form, ADropSnapsToAnEdgeWithinTenUnits) {
    struct {
        int32_t dx;
        bool snaps;
    } cases[] = {{8, true}, {11, false}, {10, true}};
    for (const auto& c : cases) {
        CZuUILayoutForm form;
        form.SetFormSize({100, 100});
        CZuUILayoutForm::Item* a = Add(&form, "a", {40, 20});
        a->SetAttachments({40 * kUnit, 0, 0}, {40 * kUnit, 0, 0}, {80 * kUnit, 0, 0}, {60 * kUnit, 0, 0}, &form);
        // The area and the form size are both 100, so one pixel of the drop point is one form
        // unit.
        form.Arrange({0, 0}, {100, 100});
        ASSERT_EQ(a->GetPlaced().x, 40);
        auto* dropped = new ProbeItem({5, 5});
        dropped->SetName("d");
        // Below a, and narrow: only the dropped item's left edge can meet one of a's.
        auto* made = dynamic_cast<CZuUILayoutForm::Item*>(form.DropInArea(dropped, {40 + c.dx, 90}, {0, 0}, {100, 100}));
        ASSERT_NE(made, nullptr);
        const Dim& left = made->GetDimension(CZuUILayoutForm::kLeft);
        // A snapped edge keeps no distance, so the item moves to 40 and its right edge to 40 + 5.
        // It is aligned to the edge it met; without a snap it is centred between its own edges.
        if (c.snaps) {
            EXPECT_EQ(left.target, ZuStringHash("a")) << c.dx;
            EXPECT_EQ(left.edge, CZuUILayoutForm::kLeft) << c.dx;
            EXPECT_EQ(left.offset, 0) << c.dx;
            EXPECT_EQ(made->GetDimension(CZuUILayoutForm::kRight).offset, 45 * kUnit) << c.dx;
            EXPECT_EQ(made->GetAlignH(), 0) << c.dx;
        } else {
            EXPECT_EQ(left.target, 0u) << c.dx;
            EXPECT_EQ(left.offset, (40 + c.dx) * kUnit) << c.dx;
            EXPECT_EQ(made->GetDimension(CZuUILayoutForm::kRight).offset, (45 + c.dx) * kUnit) << c.dx;
            EXPECT_EQ(made->GetAlignH(), 1) << c.dx;
        }
        EXPECT_EQ(made->GetDimension(CZuUILayoutForm::kTop).offset, 90 * kUnit);
    }
}

TEST_F(Form, ACycleGoesToTheOriginWithoutEndlessRecursion) {
    CZuUILayoutForm form;
    form.SetFormSize({100, 100});
    ProbeItem *pa, *pb, *pc;
    CZuUILayoutForm::Item* a = Add(&form, "a", {10, 10}, &pa);
    CZuUILayoutForm::Item* b = Add(&form, "b", {10, 10}, &pb);
    CZuUILayoutForm::Item* c = Add(&form, "c", {10, 10}, &pc);
    // Left edges measured from each other's left edges: following them never ends.
    a->SetAttachments({5 * kUnit, ZuStringHash("b"), 1}, {0, 0, 0}, {20 * kUnit, 0, 0}, {20 * kUnit, 0, 0}, &form);
    b->SetAttachments({5 * kUnit, ZuStringHash("a"), 1}, {0, 0, 0}, {20 * kUnit, 0, 0}, {20 * kUnit, 0, 0}, &form);
    // Outside the cycle, but attached to it.
    c->SetAttachments({0, ZuStringHash("a"), 1}, {50 * kUnit, 0, 0}, {100 * kUnit, 0, 0}, {100 * kUnit, 0, 0}, &form);
    EXPECT_TRUE(a->IsOnCycle());
    EXPECT_TRUE(b->IsOnCycle());
    EXPECT_FALSE(c->IsOnCycle());
    // An item on a cycle has no edge to start from, so its size is given as empty.
    EXPECT_EQ(a->DesignSize(), (CZuVec2{0, 0}));
    // The walk stops when it comes back to a, which then counts as 0: a is 5 from b, and b is 5
    // from a, so 10.
    EXPECT_EQ(c->DesignEdge(CZuUILayoutForm::kLeft), 10 * kUnit);  // once round the cycle
    CZuVec2 out;
    form.Measure(&out, {100, 100});
    form.Arrange({7, 8}, {100, 100});
    for (ProbeItem* p : {pa, pb}) {
        ASSERT_FALSE(p->placedPos.empty());
        EXPECT_EQ(p->placedPos.back(), (CZuVec2{7, 8}));
        EXPECT_EQ(p->placedSize.back(), (CZuVec2{0, 0}));
    }
    // The arranged position does not use those 10 units. Since a was placed at the form's origin,
    // c gets x 7 + 0, and its own top attachment still holds: 8 + 50.
    EXPECT_EQ(pc->placedPos.back(), (CZuVec2{7, 58}));
}

TEST_F(Form, RemovingAnItemForgetsItAsATarget) {
    CZuUILayoutForm form;
    form.SetFormSize({100, 100});
    ProbeItem* pa;
    CZuUILayoutForm::Item* a = Add(&form, "a", {10, 10}, &pa);
    CZuUILayoutForm::Item* b = Add(&form, "b", {10, 10});
    b->SetAttachments({0, ZuStringHash("a"), 3}, {0, 0, 0}, {50 * kUnit, 0, 0}, {50 * kUnit, 0, 0}, &form);
    ASSERT_EQ(b->GetTarget(CZuUILayoutForm::kLeft), a);
    // The probe must let go of its owner before it is deleted. From here on the test touches
    // neither pa nor a.
    pa->SetOwner(nullptr);
    delete pa;
    EXPECT_EQ(form.GetNumItems(), 1u);
    EXPECT_EQ(b->GetTarget(CZuUILayoutForm::kLeft), nullptr);
    // Nothing is checked afterwards: arranging simply has to get through with b's target gone.
    form.Arrange({0, 0}, {100, 100});
}

TEST_F(Form, StoredAttachmentsComeBackOnActivation) {
    CZuUILayoutForm form;
    form.SetFormSize({64, 32});
    Add(&form, "a", {10, 10});
    CZuUILayoutForm::Item* b = Add(&form, "b", {10, 10});
    // The bottom edge has no target but still carries edge number 4, to show that the three values
    // are kept independently of each other.
    b->SetAttachments({3 * kUnit, ZuStringHash("a"), 3}, {0, 0, 0}, {50 * kUnit, 0, 0}, {9, 0, 4}, &form);
    std::unique_ptr<CZuUILayoutItem> copy(form.Clone());
    auto* f = dynamic_cast<CZuUILayoutForm*>(copy.get());
    ASSERT_NE(f, nullptr);
    f->Activate();
    EXPECT_EQ(f->GetFormSize(), (CZuVec2{64, 32}));
    CZuUILayoutForm::Item* cb = f->GetFormItem(1);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->GetDimension(CZuUILayoutForm::kLeft), (Dim{3 * kUnit, ZuStringHash("a"), 3}));
    EXPECT_EQ(cb->GetDimension(CZuUILayoutForm::kBottom), (Dim{9, 0, 4}));
    // Targets are stored as name hashes, so the copy finds its own item a and does not point into
    // the original form.
    EXPECT_EQ(cb->GetTarget(CZuUILayoutForm::kLeft), f->GetFormItem(0));
}

}  // namespace
}  // namespace zu::test
