/*
 * Checks the life of an element: naming, activation, events, animation, updates, focus, signals,
 * cloning, visiting and destruction. A recurring rule is that activation builds transforms,
 * layouts, handlers and signal connections from properties and deactivation drops them again,
 * while objects set by code stay. The recording host from the fixture stands in for the view, so
 * focus moves and sent events can be compared afterwards. Small subclasses count or log the calls
 * that reach them, and FrameLocator feeds key frames to the animation tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/element/element_binding.h"
#include "engine/ui/focus/focus_handler.h"
#include "engine/ui/geometry/ui_element_ref.h"
#include "engine/ui/layout/box_layout.h"
#include "tests/engine/ui/element/element_fixture.h"

namespace zu::test {
namespace {

// Counts what reaches its slots.
class ProbeElement : public CZuUIElement {
public:
    bool IsFocusable() const override { return focusable; }
    // Counts first and then passes the click on, as it is the base class that takes the focus.
    bool HandleClick(CZuUIEventClick* e) override {
        ++clicks;
        return CZuUIElement::HandleClick(e);
    }
    void OnUpdate(int32_t) override { ++updates; }
    bool focusable = true;
    int clicks = 0, updates = 0;
};

class ConsumingHandler : public CZuUIElementEventHandler {
public:
    using CZuUIElementEventHandler::HandleEvent;
    bool HandleEvent(CZuEvent*) override {
        ++seen;
        return true;
    }
    int seen = 0;
};

// Key-frame sets at times: the latest at or before the time backwards, the later ones forwards.
class FrameLocator : public CZuUIAnimDataLocator {
public:
    // The frames must be in ascending time, since both searches rely on the order. The sets are
    // borrowed, not owned.
    FrameLocator(std::vector<std::pair<int32_t, CZuPropertySet*>> frames, CZuPropertySet* target)
        : frames_(std::move(frames)), target_(target) {}
    int32_t time = 0;
    // Walks back from the last frame and counts just those at or before the time, because seen
    // goes up only when the first test holds. With frames at 0 and 100 and time 50 it answers
    // frame 0. When none is left it answers null and does not touch t.
    CZuPropertySet* GetPrev(int32_t* t) override {
        int32_t seen = 0;
        for (size_t i = frames_.size(); i-- > 0;)
            if (frames_[i].first <= time && seen++ == prev_) return *t = frames_[i].first, frames_[i].second;
        return nullptr;
    }
    // The mirror of GetPrev, strictly after the time, so a frame exactly at the time counts as
    // previous and never as both.
    CZuPropertySet* GetNext(int32_t* t) override {
        int32_t seen = 0;
        for (auto& f : frames_)
            if (f.first > time && seen++ == next_) return *t = f.first, f.second;
        return nullptr;
    }
    void ResetPrev() override { prev_ = 0; }
    void StepPrev() override { ++prev_; }
    void ResetNext() override { next_ = 0; }
    void StepNext() override { ++next_; }
    CZuPropertySet* CurrentSet() override { return target_; }
    CZuPropertySet* TargetSet() override { return target_; }

private:
    std::vector<std::pair<int32_t, CZuPropertySet*>> frames_;
    CZuPropertySet* target_;
    int32_t prev_ = 0, next_ = 0;
};

TEST_F(ElementTest, OneUnnamedCounterServesAllParents) {
    std::unique_ptr<CZuUIElement> a(Named("a")), b(Named("b"));
    // The counter carries on from earlier tests, so the names are worked out from its present
    // value.
    uint32_t base = CZuUIElement::UnnamedCounter();
    auto* first = new CZuUIElement();
    auto* second = new CZuUIElement();
    a->AddChild(first);
    a->AddChild(Named("named"));
    b->AddChild(second);
    char name[32];
    std::snprintf(name, sizeof(name), "unnamed_element_%u", base);
    EXPECT_EQ(first->NameHash(), ZuStringHash(name));
    // The second unnamed element gets the next number although it has another parent: with a base
    // of 7 the names end in 7 and 8.
    std::snprintf(name, sizeof(name), "unnamed_element_%u", base + 1);
    EXPECT_EQ(second->NameHash(), ZuStringHash(name));
    // The property set has to carry the same name as its element.
    EXPECT_EQ(second->Properties().NameHash(), ZuStringHash(name));
    EXPECT_EQ(a->GetChild(0), first);
    EXPECT_EQ(a->GetChild(2), nullptr);  // an index past the children answers null
    EXPECT_EQ(a->FindChild("named", false), a->GetChild(1));
    EXPECT_TRUE(first->IsDescendantOf(a.get()));
    EXPECT_FALSE(first->IsDescendantOf(nullptr));
    EXPECT_EQ(first->refCount, 1);
}

TEST_F(ElementTest, ACodeTransformSurvivesWhileAPropertyTransformComesAndGoes) {
    std::unique_ptr<CZuUIElement> coded(Named("coded"));
    // This offset competes with the transform set by code, which must win at each step below.
    coded->Properties().SetProperty("offset", CZuVec2{3, 4});
    CZuMat2D m = ZuMat2DIdentity;
    m.translation = {7, 7};
    coded->SetTransform(m);
    coded->SetActive(true);
    // Notices for no particular name, for the offset itself and then an animated offset: three
    // ways in which a property could overwrite the transform.
    coded->OnPropertyChanged(0);
    coded->OnPropertyChanged(ZuStringHash("offset"));
    CZuPropertySet* frame = PlainSet("frame");
    frame->SetProperty("offset", CZuVec2{50, 50});
    // One frame at time 0 is in force from the start, so the animation does offer the offset {50,
    // 50}.
    FrameLocator anim({{0, frame}}, PlainSet("target"));
    ZuUIPropertyApplyContext context;
    context.locator = &anim;
    coded->ApplyPropertySet(context);
    coded->SetActive(false);
    ASSERT_TRUE(coded->HasTransform());
    EXPECT_EQ(coded->GetTransform().translation, (CZuVec2{7, 7}));

    std::unique_ptr<CZuUIElement> made(Named("made"));
    // The turn is about the centre, so the size has to be known before activation makes the
    // transform.
    made->SetSize({40, 20}, false);
    made->Properties().SetProperty("rotation", ZuPropAngle{1024});
    made->SetActive(true);
    ASSERT_TRUE(made->HasStateFlags(CZuUIElement::kTransformFromProperty));
    // A quarter turn clockwise about the centre (20, 10).
    EXPECT_EQ(made->GetTransform().TransformVector({4096, 0}), (CZuVec2{0, 4096}));
    // Only a turn about the centre keeps this point; about the origin it would go to (-10, 20).
    EXPECT_EQ(made->GetTransform().TransformPoint({20, 10}), (CZuVec2{20, 10}));
    made->SetActive(false);
    EXPECT_FALSE(made->HasTransform());
    // The rotation is still in the properties, so the transform is made afresh.
    made->SetActive(true);
    EXPECT_TRUE(made->HasTransform());
    // Without any of the three properties, no transform is made.
    std::unique_ptr<CZuUIElement> plain(Named("plain"));
    plain->SetActive(true);
    EXPECT_FALSE(plain->HasTransform());
}

TEST_F(ElementTest, LayoutPropertyIsReplacedOnlyForItsOwnName) {
    auto* columns = new CZuUILayoutVertical();
    columns->SetName("columns");
    Group()->AddRes("CZuUILayout", columns);
    auto* rows = new CZuUILayoutHorizontal();
    rows->SetName("rows");
    Group()->AddRes("CZuUILayout", rows);
    std::unique_ptr<CZuUIElement> e(Named("panel"));
    e->Properties().SetProperty("layout", CZuPropertyPtr<CZuUILayout>{columns, 0});
    e->SetActive(true);
    ASSERT_NE(e->GetLayout(), nullptr);
    // The element works on a copy, as the resource in the group may serve others.
    EXPECT_NE(e->GetLayout(), columns);
    EXPECT_STREQ(e->GetLayout()->GetClassName(), "CZuUILayoutVertical");
    EXPECT_TRUE(e->HasStateFlags(CZuUIElement::kLayoutFromProperty));
    e->Properties().SetProperty("layout", CZuPropertyPtr<CZuUILayout>{rows, 0});
    // A notice without a name leaves the layout alone, even though the property already points to
    // rows.
    e->OnPropertyChanged(0);
    EXPECT_STREQ(e->GetLayout()->GetClassName(), "CZuUILayoutVertical");
    // The property's own name is what brings the new layout in, and it must be bound to this
    // element.
    e->OnPropertyChanged(ZuStringHash("layout"));
    EXPECT_STREQ(e->GetLayout()->GetClassName(), "CZuUILayoutHorizontal");
    EXPECT_EQ(e->GetLayout()->GetElement(), e.get());
    // One set by code is never replaced.
    auto* mine = new CZuUILayout();
    e->SetLayout(mine);
    e->OnPropertyChanged(ZuStringHash("layout"));
    // Deactivation drops a layout made from the property, but this one did not come from there.
    e->SetActive(false);
    EXPECT_EQ(e->GetLayout(), mine);
}

TEST_F(ElementTest, DeactivationDropsExactlyWhatPropertiesMade) {
    auto* watcher = new CZuUIElementEventHandler();
    watcher->SetName("watcher");
    Group()->AddRes("CZuUIElementEventHandler", watcher);
    auto* tabs = new CZuUIFocusHandler();
    tabs->SetName("tabs");
    Group()->AddRes("CZuUIFocusHandler", tabs);
    std::unique_ptr<CZuUIElement> e(Named("screen"));
    CZuPropertyEventHandlerList list;
    list.Append({watcher, 0});
    e->Properties().SetProperty("eventHandlers", list);
    e->Properties().SetProperty("focusHandler", CZuPropertyPtr<CZuUIFocusHandler>{tabs, 0});
    e->Properties().SetProperty("offset", CZuVec2{1, 2});
    e->SetActive(true);
    ASSERT_EQ(e->GetNumEventHandlers(), 1u);
    // As with layouts, the element gets its own copy of the handler, bound to it, and the resource
    // stays unbound.
    EXPECT_NE(e->GetEventHandler(0), watcher);
    EXPECT_EQ(e->GetEventHandler(0)->GetElement(), e.get());
    EXPECT_NE(e->GetFocusHandler(), nullptr);
    EXPECT_TRUE(e->HasTransform());
    // Three of the four bits under the mask are set, and the top one, 0x80, is clear: this element
    // has no layout property.
    EXPECT_EQ(e->GetStateFlags() & 0xf0, 0x70);
    e->SetActive(false);
    EXPECT_EQ(e->GetNumEventHandlers(), 0u);
    EXPECT_EQ(e->GetFocusHandler(), nullptr);
    EXPECT_FALSE(e->HasTransform());
    // The mask is wider than the one above by 0x8, so that bit must be clear as well.
    EXPECT_EQ(e->GetStateFlags() & 0xf8, 0);  // layout dirty (0x4) may stay
    // A focus handler set by code stays.
    auto* own = new CZuUIFocusHandler();
    e->SetFocusHandler(own);
    // A full round of activation with the focusHandler property still set: neither step may
    // replace or drop the handler set by code.
    e->SetActive(true);
    e->SetActive(false);
    EXPECT_EQ(e->GetFocusHandler(), own);
}

TEST_F(ElementTest, FocusKeysMoveOnReleaseOnly) {
    std::unique_ptr<CZuUIElement> e(Named("list"));
    struct Case {
        int32_t key;
        int32_t direction;
    } cases[] = {{204, 2}, {205, 3}, {206, 0}, {207, 1}};
    for (const Case& c : cases) {
        CZuUIEventKey press(c.key, true), release(c.key, false);
        // The press is neither consumed nor turned into a move. Acting on both halves would move
        // the focus twice for one key.
        EXPECT_FALSE(e->HandleEvent(&press)) << c.key;
        EXPECT_TRUE(host.moves.empty()) << c.key;
        // Consumed because the host's MoveFocus answers true.
        EXPECT_TRUE(e->HandleEvent(&release)) << c.key;
        ASSERT_EQ(host.moves.size(), 1u);
        EXPECT_EQ(host.moves[0], std::make_pair(e.get(), c.direction));
        // Emptied for the next key, whose press must again find no moves.
        host.moves.clear();
    }
    CZuUIEventKey other(13, false);
    EXPECT_FALSE(e->HandleEvent(&other));
    ZuUISetElementHost(nullptr);  // without a view nothing moves
    CZuUIEventKey release(204, false);
    EXPECT_FALSE(e->HandleEvent(&release));
}

TEST_F(ElementTest, AttachedHandlersRunFirstAndAConsumingOneHidesTheSlot) {
    auto* e = new ProbeElement();
    e->SetName("button");
    std::unique_ptr<CZuUIElement> owner(e);
    e->AddEventHandler(new CZuUIElementEventHandler());  // consumes nothing
    // The two halves of one click, sent several times below; both count in clicks.
    CZuUIEventClick press(0, true, {1, 1}), release(0, false, {1, 1});
    EXPECT_TRUE(e->HandleEvent(&press));  // focusable: takes the focus
    EXPECT_EQ(host.focused, e);
    // Letting go asks for no focus, so nothing consumes it, though the slot still counts it.
    EXPECT_FALSE(e->HandleEvent(&release));
    EXPECT_EQ(e->clicks, 2);
    // Without focus to take, the press reaches the slot, making three clicks, but is not consumed.
    e->focusable = false;
    EXPECT_FALSE(e->HandleEvent(&press));
    auto* first = new ConsumingHandler();
    auto* second = new ConsumingHandler();
    e->AddEventHandler(first);
    e->AddEventHandler(second);
    EXPECT_TRUE(e->HandleEvent(&press));
    // Still three: a handler consumed the press, so HandleClick was not called.
    EXPECT_EQ(e->clicks, 3);
    // The sum is compared, so the test does not depend on which of the two runs first.
    EXPECT_EQ(first->seen + second->seen, 2);  // every handler runs
    CZuUIEventLayout unknown(e);
    CZuUIEventButton none(e);
    e->DeleteEventHandlers();
    EXPECT_FALSE(e->HandleEvent(&none));
}

TEST_F(ElementTest, AnimatedBooleanSwitchesWhenTheFractionReachesTheEnd) {
    CZuPropertySet* from = PlainSet("from");
    CZuPropertySet* to = PlainSet("to");
    from->SetProperty("visible", true);
    to->SetProperty("visible", false);
    from->SetProperty("slot", int32_t(0));
    to->SetProperty("slot", int32_t(10));
    CZuPropertySet* target = PlainSet("written");
    FrameLocator anim({{0, from}, {100, to}}, target);
    std::unique_ptr<CZuUIElement> e(Named("fading"));
    e->SetActive(true);
    ZuUIPropertyApplyContext context;
    context.locator = &anim;
    struct Case {
        int32_t time;
        bool visible;
        int32_t slot;
    } cases[] = {{0, true, 0}, {50, true, 5}, {99, true, 9}, {100, false, 10}};
    // The slot goes from 0 to 10 over 100 units: 50 gives 5, and 99 gives 9.9, cut down to 9. The
    // boolean keeps its first value through 99. At 100 GetPrev already answers the second set and
    // GetNext nothing, so the end values apply whole.
    for (const Case& c : cases) {
        // The locator picks the frames and the context gives the time between them, so the two
        // must agree.
        anim.time = context.time = c.time;
        e->ApplyPropertySet(context);
        EXPECT_EQ(e->IsVisible(), c.visible) << c.time;
        EXPECT_EQ(e->GetSlot(), c.slot) << c.time;
    }
    bool written = true;
    // The animated value is also written to the locator's target set, not just to the element.
    EXPECT_TRUE(target->GetProperty("visible", &written, true, false));
    EXPECT_FALSE(written);
    // Four steps but a single event, as the visibility changes just once, at 100.
    EXPECT_EQ(host.sent, (std::vector<uint32_t>{kZuUIEventVisibility}));
}

TEST_F(ElementTest, UpdatesReachOnlyTheBranchesThatAskForThem) {
    std::unique_ptr<CZuUIElement> root(Named("root"));
    CZuUIElement* branch = Named("branch");
    auto* leaf = new ProbeElement();
    root->AddChild(branch);
    branch->AddChild(leaf);
    // Set deep in the tree, the request has to mark the ancestors up to the root, or Update would
    // not come down to the leaf.
    leaf->SetUpdatable(true);
    EXPECT_TRUE(root->HasStateFlags(CZuUIElement::kChildNeedsUpdate | CZuUIElement::kNeedsUpdate));
    root->Update(16);
    EXPECT_EQ(leaf->updates, 1);
    // With the leaf gone nothing below the root asks for updates, so the mark must go too.
    branch->RemoveChild(leaf);
    EXPECT_FALSE(root->HasStateFlags(CZuUIElement::kNeedsUpdate));
    // The leaf kept its own request while detached, so adding it marks the new parent at once.
    root->AddChild(leaf);
    EXPECT_TRUE(root->HasStateFlags(CZuUIElement::kChildNeedsUpdate));
    leaf->SetUpdatable(false);
    EXPECT_FALSE(root->HasStateFlags(CZuUIElement::kNeedsUpdate | CZuUIElement::kChildNeedsUpdate));
}

TEST_F(ElementTest, RemovingTheFocusPathHandsTheFocusToTheParent) {
    std::unique_ptr<CZuUIElement> parent(Named("parent"));
    CZuUIElement* child = Named("child");
    CZuUIElement* grandchild = Named("grandchild");
    parent->AddChild(child);
    child->AddChild(grandchild);
    // Written directly so that focusCalls holds just what the removal causes.
    host.focused = child;
    parent->SetFocusChild(child);
    // The removed child itself has the focus, so the parent takes it over through SetFocus.
    parent->RemoveChild(child);
    EXPECT_EQ(host.focusCalls, (std::vector<CZuUIElement*>{parent.get()}));
    parent->AddChild(child);
    host.focusCalls.clear();
    // Now the focus is deeper, in the removed branch but not on the removed child. Removal makes
    // no SetFocus call here and just clears the parent's focus child.
    host.focused = grandchild;
    parent->SetFocusChild(child);
    parent->RemoveChild(child);
    EXPECT_TRUE(host.focusCalls.empty());
    EXPECT_EQ(parent->GetFocusChild(), nullptr);
    host.focused = nullptr;  // the view tracks its focus in a reference that deletion clears
    // Once removed, the child no longer goes with the parent, so the test has to delete it.
    delete child;
}

// The target need not be an element; it just collects who sent the signal.
struct Menu {
    void OnPlay(CZuUIElement* sender) { senders.push_back(sender); }
    std::vector<CZuUIElement*> senders;
};

TEST_F(ElementTest, NamedSignalHandlersConnectWhileActive) {
    Menu menu;
    CZuUISlot1<Menu, CZuUIElement*> play(&menu, &Menu::OnPlay, "onPlay");
    // The handler is found by the names given here, not by pointer, so it has to be registered
    // before the button looks for it.
    host.registry.Add("CMenu", "menu", &play);
    std::unique_ptr<CZuUIElement> button(Named("play"));
    button->SetActive(true);
    // The button is already active, so the connection is made at once.
    button->AddSignalHandler("OnButtonClick", "onPlay", "menu", false);
    auto* signal = static_cast<CZuUISignalElement*>(button->FindSignalConnection(ZuStringHash("OnButtonClick")));
    ASSERT_NE(signal, nullptr);
    signal->Invoke(button.get());
    EXPECT_EQ(menu.senders.size(), 1u);
    // The reference stays in the property: activation connects it again.
    button->SetActive(false);
    EXPECT_EQ(button->GetNumSignals(), 0u);
    button->SetActive(true);
    // Deactivation dropped the signals, so the earlier pointer must not be used and the signal is
    // looked up again.
    signal = static_cast<CZuUISignalElement*>(button->FindSignalConnection(ZuStringHash("OnButtonClick")));
    ASSERT_NE(signal, nullptr);
    signal->Invoke(button.get());
    EXPECT_EQ(menu.senders.size(), 2u);
    button->RemoveSignalHandler("OnButtonClick", "onPlay", nullptr, false);
    // The signal itself is still there after the handler is removed; invoking it reaches nobody
    // and the count stays at two.
    signal->Invoke(button.get());
    EXPECT_EQ(menu.senders.size(), 2u);
    button->SetActive(false);
    button->SetActive(true);
    // The removal went into the property as well, so a new activation does not bring the
    // connection back.
    EXPECT_EQ(static_cast<CZuUISignalElement*>(button->FindSignalConnection(ZuStringHash("OnButtonClick")))->Connections().Size(), 0u);
    button->RemoveConnectionsForTarget(&menu);
}

TEST_F(ElementTest, ACloneIsEqualButInactive) {
    std::unique_ptr<CZuUIElement> root(Named("root"));
    root->SetSize({30, 40}, false);
    root->SetPos({1, 2}, false);
    root->Properties().SetProperty("slot", int32_t(4));
    root->SetClipped(true);
    CZuUIElement* child = Named("child");
    root->AddChild(child);
    child->AddChild(Named("leaf"));
    auto* layout = new CZuUILayoutVertical();
    // The layout points at a child, so a clone has to point at the copied child instead.
    layout->AddElement(child, 0, 1, 0, {2, 2});
    root->SetLayout(layout);
    root->AddEventHandler(new CZuUIElementEventHandler());
    // Cloning from an active element shows that the copy does not take over that state.
    root->SetActive(true);
    std::unique_ptr<CZuUIElement> copy(root->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsActive());
    EXPECT_FALSE(copy->GetChild(0)->IsActive());
    EXPECT_EQ(copy->GetSize(), (CZuVec2{30, 40}));
    // These bits match although one element is active and the other is not, so they do not include
    // the active state.
    EXPECT_EQ(copy->GetBoolBits(), root->GetBoolBits());
    EXPECT_EQ(copy->GetNumEventHandlers(), 1u);
    ASSERT_NE(copy->GetLayout(), nullptr);
    EXPECT_EQ(copy->GetLayout()->GetElement(), copy.get());
    // Compares the written form of both, which reaches the children and properties not checked one
    // by one above.
    EXPECT_EQ(Write(copy.get()), Write(root.get()));
    // Cloning a resource by name.
    auto* stored = Named("stored");
    Group()->AddRes("CZuUIElement", stored);
    std::unique_ptr<CZuUIElement> fromGroup(ZuUICloneElementResource("stored", Group()));
    ASSERT_NE(fromGroup, nullptr);
    EXPECT_EQ(fromGroup->NameHash(), ZuStringHash("stored"));
    // The clone keeps the name but is an object of its own; the stored one stays in the group.
    EXPECT_NE(fromGroup.get(), stored);
    // An unknown name gives null and does not need a group.
    EXPECT_EQ(ZuUICloneElementResource("absent", nullptr), nullptr);
}

// Answers "slot" itself and counts its switching.
class SlotBinding : public CZuUIElementPropertyBinding {
public:
    const char* GetClassName() const override { return "SlotBinding"; }
    void Activate(bool on) override { ++(on ? ons : offs); }
    // Writes 42 and answers true for slot, the comma operator giving the true. For other names it
    // answers false and leaves the property untouched.
    bool GetValue(CZuPropertyBase* p) override {
        return p->NameHash() == ZuStringHash("slot") && (ZuPropertyWrite(p, int32_t(42)), true);
    }
    int ons = 0, offs = 0;
};

TEST_F(ElementTest, ABindingSetByCodeAnswersFirstAndFollowsActivation) {
    // Cloning the binding makes a new object by class name, so the class has to be known to the
    // factory first.
    ZuClassFactoryAddType<SlotBinding>("SlotBinding");
    std::unique_ptr<CZuUIElement> e(Named("bound"));
    auto* binding = new SlotBinding();
    e->SetPropertyBinding(binding);
    EXPECT_EQ(binding->GetElement(), e.get());
    e->Properties().SetProperty("slot", int32_t(5));
    e->SetActive(true);
    EXPECT_EQ(binding->ons, 1);
    // The element has 5 in its own properties, but the binding is asked first.
    EXPECT_EQ(e->GetSlot(), 42);
    std::unique_ptr<CZuUIElement> copy(e->Clone());
    auto* copied = dynamic_cast<SlotBinding*>(copy->GetPropertyBinding());
    ASSERT_NE(copied, nullptr);
    // The copied binding must serve the copy, or it would answer for the original element.
    EXPECT_EQ(copied->GetElement(), copy.get());
    e->SetActive(false);
    EXPECT_EQ(binding->offs, 1);
    EXPECT_EQ(e->GetPropertyBinding(), binding);  // set by code: kept
    e->SetPropertyBinding(nullptr);
    EXPECT_EQ(e->GetPropertyBinding(), nullptr);
    // The factory is shared with other tests, so the type is taken out again.
    ZuClassFactoryRemove(ZuStringHash("SlotBinding"));
}

TEST_F(ElementTest, ScreenPositionsGoThroughTheParentsTransforms) {
    std::unique_ptr<CZuUIElement> root(Named("root"));
    root->SetPos({100, 50}, false);
    CZuMat2D quarter = {0, 4096, -4096, 0, {0, 0}};  // (x, y) -> (-y, x)
    root->SetTransform(quarter);
    CZuUIElement* child = Named("child");
    root->AddChild(child);
    child->SetPos({10, 0}, false);
    // The child's (10, 0) turns to (0, 10), and the root's position (100, 50) makes that (100,
    // 60).
    EXPECT_EQ(child->GetScreenPos({0, 0}), (CZuVec2{100, 60}));
    CZuMat2D world;
    child->GetWorldTransform(&world);
    EXPECT_EQ(world.TransformPoint({0, 0}), (CZuVec2{100, 60}));
    // Moving right on the screen is moving down in the turned parent.
    child->MoveByScreenDelta({10, 0}, {0, -5});
    EXPECT_EQ(child->GetPos(), (CZuVec2{5, 0}));
    EXPECT_EQ(child->GetScreenPos({0, 0}), (CZuVec2{100, 55}));
}

// Writes down what it is shown, in order.
class TraceVisitor : public CZuUIElementVisitor {
public:
    void VisitElement(CZuUIElement* e) override { trace.push_back("element " + Name(e)); }
    void VisitContainer(CZuUILayoutItemContainer* c) override {
        trace.push_back("container");
        // Visiting does not go deeper by itself; the visitor must pass itself on to reach the
        // items, and likewise from an item to its element.
        c->Accept(this);
    }
    void VisitLayoutItem(CZuUILayoutItem* item) override {
        trace.push_back("item");
        if (item) item->Accept(this);
    }
    void VisitLayoutElement(CZuUIElement* e) override { trace.push_back("placed " + Name(e)); }
    // Tells just a from the rest: a null or any other element is written as b.
    static std::string Name(CZuUIElement* e) { return e && e->NameHash() == ZuStringHash("a") ? "a" : "b"; }
    std::vector<std::string> trace;
};

TEST_F(ElementTest, VisitorsSeeTheLayoutBeforeTheChildren) {
    std::unique_ptr<CZuUIElement> root(Named("root"));
    CZuUIElement* a = Named("a");
    root->AddChild(a);
    root->AddChild(Named("b"));
    auto* layout = new CZuUILayout();
    layout->AddElement(a, 0, 0, {0, 0});
    root->SetLayout(layout);
    TraceVisitor v;
    root->Accept(&v);
    // The root does not show up itself. Its child a comes twice, first as placed by the layout and
    // then as a child, while b is not in the layout and comes once.
    EXPECT_EQ(v.trace, (std::vector<std::string>{"container", "item", "placed a", "element a", "element b"}));
}

TEST_F(ElementTest, DestructionClearsReferencesAndLeavesTheLayout) {
    CZuUIElement* e = Named("gone");
    CZuUIElementRef ref(e);
    std::unique_ptr<CZuUIElement> parent(Named("parent"));
    auto* layout = new CZuUILayout();
    parent->SetLayout(layout);
    parent->AddChild(e);
    layout->AddElement(e, 0, 0, {0, 0});
    // Deleted while still a child and still in the layout. The destructor has to undo all three
    // links, or the parent, the layout and the reference would keep a dangling pointer.
    delete e;
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(parent->GetNumChildren(), 0u);
    EXPECT_EQ(layout->GetNumItems(), 0u);
}

}  // namespace
}  // namespace zu::test
