/*
 * Checks how elements are measured, arranged, drawn and hit, using boxes whose answers are known
 * in advance. Each test builds a small tree under root_, then asks the root for a layout, a
 * rendering, a hit or a list. Rendering leaves its trace in the shared Order() list and in the
 * colour each box has seen, so RenderTree empties the list first. Positions are relative to the
 * parent, so expected hits add up the offsets on the way down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/ui/render/ui_render.h"
#include "tests/engine/ui/element/element_fixture.h"

namespace zu::test {
namespace {

// One list for all boxes, as the drawing order is a matter between elements. It outlives a test,
// so it must be cleared before each rendering.
std::vector<std::string>& Order() {
    static std::vector<std::string> o;
    return o;
}

// A solid box: it is hit inside its rectangle, measures as its content size and draws
// one image in its colour.
class Box : public CZuUIElement {
public:
    explicit Box(std::string n, CZuVec2 content = {0, 0}) : label(std::move(n)), content_(content) {}
    // The point is in the box's own space, so the rectangle starts at 0, 0 whatever the position.
    bool ContainsPoint(CZuVec2 p) const override { return CZuUIRect(0, 0, GetSize().x, GetSize().y).ContainsPoint(p); }
    void MeasureContent(CZuVec2* out, CZuVec2) override { *out = content_; }
    void RenderContents(ZuUIRenderContext* c) override {
        Order().push_back(label);
        // Asking with plain white leaves just the element's own and inherited tint in the answer.
        seen = c->GetVertexColour({255, 255, 255, 255}, true);
    }
    std::string label;
    CZuColour seen{};

private:
    CZuVec2 content_;
};

class ElementGeometry : public ElementTest {
protected:
    // The tree holds the new box from here on; the tests free nothing but root_.
    Box* Add(CZuUIElement* parent, const char* label, CZuUIRect r) {
        auto* b = new Box(label);
        parent->AddChild(b);
        b->SetPos({r.x, r.y}, false);
        b->SetSize({r.w, r.h}, false);
        return b;
    }
    void RenderTree(CZuUIElement* root) {
        Order().clear();
        ZuUIRenderContext c;
        c.InitRoot(CZuUIRect(0, 0, 320, 240), nullptr, kZuUIScreenMode);
        root->Render(&c);
        // Flushed while the context is still alive, and before the frame is reset.
        c.Flush();
        ZuGxResetFrame();
    }
    void SetUp() override {
        ElementTest::SetUp();
        root_ = new CZuUIElement();
    }
    void TearDown() override {
        // The tree goes first, while the host is still installed.
        delete root_;
        ElementTest::TearDown();
    }
    CZuUIElement* root_ = nullptr;
};

TEST_F(ElementGeometry, MeasureTable) {
    constexpr int32_t U = kZuUIUnbounded;
    struct Case {
        const char* what;
        CZuVec2 content, min, hint, available;
        bool toContent;
        CZuVec2 want;
    } cases[] = {
        {"unbounded, nothing: the minimum", {0, 0}, {3, 4}, {0, 0}, {U, U}, false, {3, 4}},
        {"unbounded takes the hint", {0, 0}, {0, 0}, {30, 40}, {U, U}, false, {30, 40}},
        {"unbounded axis takes the content", {7, 9}, {0, 0}, {0, 0}, {50, U}, false, {50, 9}},
        {"size to content on a bounded space", {7, 9}, {0, 0}, {0, 0}, {50, 60}, true, {7, 9}},
        {"bounded without content: the space", {7, 9}, {0, 0}, {0, 0}, {50, 60}, false, {50, 60}},
    };
    // With {50, unbounded} and content {7, 9}, x takes the space, 50, and y the content, 9.
    for (const Case& c : cases) {
        Box b("b", c.content);
        if (c.min.x || c.min.y) b.SetSizeMin(c.min);
        if (c.hint.x || c.hint.y) b.SetSizeHint(c.hint);
        b.SetSizeToContent(c.toContent);
        // Starts at a size no case wants, so an axis left unwritten shows up.
        CZuVec2 out{-1, -1};
        b.Measure(&out, c.available);
        EXPECT_EQ(out, c.want) << c.what;
    }
}

TEST_F(ElementGeometry, ArrangeLaysOutChildrenWithoutALayout) {
    auto* fit = new Box("fit", {12, 8});
    fit->SetSizeToContent(true);
    root_->AddChild(fit);
    fit->SetPos({5, 6}, false);
    fit->InvalidateLayout();
    // Drops whatever the set-up sent, so that the count below covers the layout pass alone.
    host.sent.clear();
    root_->LayoutWithin({0, 0}, {320, 240});
    EXPECT_EQ(fit->GetSize(), (CZuVec2{12, 8}));
    EXPECT_EQ(fit->GetPos(), (CZuVec2{5, 6}));
    EXPECT_FALSE(fit->HasStateFlags(CZuUIElement::kLayoutDirty));
    EXPECT_FALSE(root_->HasStateFlags(CZuUIElement::kLayoutDirty));
    // One layout event each, the child's first.
    EXPECT_EQ(host.sent, (std::vector<uint32_t>{kZuUIEventLayout, kZuUIEventLayout}));
}

TEST_F(ElementGeometry, SlotsOrderDrawingAndReverseHitTests) {
    root_->SetSize({320, 240}, false);
    Box* a = Add(root_, "a", CZuUIRect(0, 0, 50, 50));
    Box* b = Add(root_, "b", CZuUIRect(10, 10, 50, 50));
    Box* c = Add(root_, "c", CZuUIRect(20, 20, 50, 50));
    // Covers every point tested near the others, so it would show up in both the order and the
    // hits if invisible elements counted.
    Box* hidden = Add(root_, "hidden", CZuUIRect(0, 0, 100, 100));
    hidden->SetVisible(false);
    // Slots are now a 5, b -3 and c 0, which draws b, c, a although the children were added as a,
    // b, c.
    a->SetSlot(5);
    b->SetSlot(-3);
    RenderTree(root_);
    EXPECT_EQ(Order(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(root_->GetElementAt({25, 25}), a);  // highest slot on top
    c->SetSlot(5);
    RenderTree(root_);
    EXPECT_EQ(Order(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(root_->GetElementAt({25, 25}), c);  // equal slots: the last child first
    // c starts at 20, so just a and b lie under (12, 12), and slot 5 beats slot -3.
    EXPECT_EQ(root_->GetElementAt({12, 12}), a);
    EXPECT_EQ(root_->GetElementAt({200, 200}), nullptr);  // a container without content is transparent
    // An invisible root hides its whole subtree, visible children included.
    hidden->SetVisible(true);
    root_->SetVisible(false);
    EXPECT_EQ(root_->GetElementAt({25, 25}), nullptr);
}

TEST_F(ElementGeometry, ClippingAndTransformsInHitTests) {
    root_->SetSize({320, 240}, false);
    CZuUIElement* clip = Add(root_, "clip", CZuUIRect(100, 100, 20, 20));
    // Lies at x 130..140, y 100..110 in the root, wholly outside its parent's 20 by 20 box. It can
    // be hit there until the parent clips.
    Box* out = Add(clip, "out", CZuUIRect(30, 0, 10, 10));
    EXPECT_EQ(root_->GetElementAt({135, 105}), out);
    clip->SetClipped(true);
    EXPECT_EQ(root_->GetElementAt({135, 105}), nullptr);

    Box* turned = Add(root_, "turned", CZuUIRect(0, 0, 40, 20));
    // 4096 is a scale of one and 1024 a quarter turn.
    turned->SetTransformFromProperties({0, 0}, 4096, 1024);
    // A quarter turn about the centre (20, 10): the box now spans x 10..30, y -10..30.
    EXPECT_EQ(root_->GetElementAt({15, 25}), turned);
    // Inside the box as it was before the turn, so this fails if the transform is ignored.
    EXPECT_EQ(root_->GetElementAt({35, 5}), nullptr);
    turned->SetTransformFromProperties({0, 0}, 0, 0);  // scaled to nothing: never hit
    EXPECT_EQ(root_->GetElementAt({20, 10}), nullptr);
}

TEST_F(ElementGeometry, ModulationTintsTheSubtree) {
    root_->SetSize({320, 240}, false);
    Box* tint = Add(root_, "tint", CZuUIRect(0, 0, 10, 10));
    Box* inner = Add(tint, "inner", CZuUIRect(0, 0, 5, 5));
    tint->SetColour({127, 255, 255, 255});
    // Without this the colour would stay with the box itself and not reach inner: red 255 * 127 /
    // 255 gives 127, green 0 * 255 / 255 gives 0.
    tint->SetModulatesColour(true);
    inner->SetColour({255, 0, 255, 255});
    RenderTree(root_);
    EXPECT_EQ(tint->seen, (CZuColour{127, 255, 255, 255}));
    EXPECT_EQ(inner->seen, (CZuColour{127, 0, 255, 255}));
}

TEST_F(ElementGeometry, FindElementsInRect) {
    root_->SetSize({320, 240}, false);
    Box* a = Add(root_, "a", CZuUIRect(0, 0, 50, 50));
    Box* b = Add(root_, "b", CZuUIRect(100, 100, 50, 50));
    Box* big = Add(root_, "big", CZuUIRect(0, 0, 300, 200));
    CZuArray<CZuUIElement*> list;
    root_->FindElementsInRect(&list, CZuUIRect(40, 40, 20, 20));
    std::vector<CZuUIElement*> got(list.Data(), list.Data() + list.Size());
    // The root and big contain the rectangle wholly; b does not overlap it.
    EXPECT_EQ(got, (std::vector<CZuUIElement*>{a}));
    (void)b;
    (void)big;
}

TEST_F(ElementGeometry, DrawRectsAndChildrenBounds) {
    CZuUIElement* e = Add(root_, "e", CZuUIRect(10, 20, 40, 20));
    Add(e, "k1", CZuUIRect(-5, 0, 10, 10));
    Add(e, "k2", CZuUIRect(30, 15, 20, 20));
    // Has no width, so it must add nothing; otherwise the bounds would stretch to x 100.
    Add(e, "empty", CZuUIRect(100, 100, 0, 5));
    CZuUIRect r;
    e->GetDrawRect(&r);
    EXPECT_EQ(r, CZuUIRect(10, 20, 40, 20));
    // In the element's own space, not the parent's: x runs from -5 to 30 + 20 = 50 and y from 0 to
    // 15 + 20 = 35, hence 55 by 35.
    e->GetChildrenDrawBounds(&r);
    EXPECT_EQ(r, CZuUIRect(-5, 0, 55, 35));
}

}  // namespace
}  // namespace zu::test
