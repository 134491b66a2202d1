/*
 * Checks how a style name turns into a property set, and what is built on that: inheritance,
 * inline sets, the stored form, drawables and animation locators. A lookup starts in the manager's
 * current sheet, climbs its parents and ends at the sets among the resources, so the resolution
 * tests build sheets and sets through the fixture and then make one sheet current. The result
 * shows up as a set's GetParent or as a property read through it. Inline sets add a private layer
 * between a holder and the shared set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/ui/style/drawable_registry.h"
#include "engine/ui/style/style_locator.h"
#include "engine/ui/view/ui_view.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

class Style : public UITest {};

// Sheet B over sheet A, with sets among the resources as the last fallback.
TEST_F(Style, ResolutionFollowsTheSheetChainThenTheResources) {
    CZuUIStylesheet* a = Sheet("A");
    CZuUIStylesheet* b = Sheet("B", a);
    CZuUIPropertySet* aLabel = SheetSet(a, "label");
    CZuUIPropertySet* aButton = SheetSet(a, "button");
    CZuUIPropertySet* bButton = SheetSet(b, "button");
    CZuUIPropertySet* uiOnly = UISet("uionly");
    CZuPropertySet* plain = PlainSet("plain");
    CZuUIPropertySet* bothUi = UISet("both");
    PlainSet("both");
    ZuUIStyleManager()->SetStylesheet(b);
    // The name "both" belongs to a UI set and to a plain one, and the UI set wins. A name found
    // nowhere gives a null parent.
    struct Case {
        const char* style;
        CZuPropertySet* parent;
    } cases[] = {{"button", bButton}, {"label", aLabel}, {"uionly", uiOnly},
                 {"plain", plain},    {"both", bothUi},  {"nothing", nullptr}};
    for (const Case& c : cases) {
        CZuUIPropertySet set;
        set.SetStyle(CZuUIStyle(c.style));
        EXPECT_EQ(set.GetParent(), c.parent) << c.style;
    }
    EXPECT_NE(aButton, bButton);
}

TEST_F(Style, AnEntryRefiningItsOwnNameLooksOneLevelOut) {
    CZuUIStylesheet* a = Sheet("A");
    CZuUIStylesheet* b = Sheet("B", a);
    CZuUIStylesheet* lone = Sheet("lone");
    CZuUIPropertySet* aButton = SheetSet(a, "button");
    // An entry in B that styles itself as button would find itself in B, so its search begins in
    // A. The lone sheet has no parent, and its entry goes on to the resources.
    CZuUIPropertySet* bButton = SheetSet(b, "button", "button");
    CZuUIPropertySet* loneButton = SheetSet(lone, "button", "button");
    CZuUIPropertySet* resource = UISet("button");
    ZuUIStyleManager()->SetStylesheet(b);
    EXPECT_EQ(bButton->GetParent(), aButton);
    EXPECT_EQ(loneButton->GetParent(), resource);
}

TEST_F(Style, StylesNamingEachOtherLeaveOneWithoutParent) {
    CZuUIPropertySet* p = UISet("p", "q");
    CZuUIPropertySet* q = UISet("q", "p");
    // The order of the two calls matters: p is resolved first and takes q, after which q may not
    // take p back, since that would close a loop. The chain is then p, q, end, so the slot lookup
    // runs out and returns false.
    EXPECT_EQ(p->GetParent(), q);
    EXPECT_EQ(q->GetParent(), nullptr);
    int32_t v = 0;
    EXPECT_FALSE(p->GetProperty("slot", &v, true, true));
}

TEST_F(Style, ACycleAboveTheResolvedSetEndsTheWalk) {
    CZuPropertySet* y = PlainSet("y");
    CZuPropertySet* z = PlainSet("z");
    // The loop is y to z to y with x outside it, so a walk upwards from y meets neither x nor a
    // null parent and has to stop by other means.
    y->SetParent(z);
    z->SetParent(y);
    CZuUIPropertySet x;
    x.SetStyle(CZuUIStyle("y"));
    EXPECT_EQ(x.GetParent(), y);
}

TEST_F(Style, ACycleOfSheetsEndsEveryWalk) {
    CZuUIStylesheet* a = Sheet("A");
    CZuUIStylesheet* b = Sheet("B", a);
    a->SetParent(b);
    CZuUIPropertySet* label = SheetSet(a, "label");
    SheetSet(b, "button", "button");
    CZuUIPropertySet* resource = UISet("other");
    ZuUIStyleManager()->SetStylesheet(b);
    // With B under A and A under B, running out of parents can't end the search. The label is
    // found one step up, "other" only after the sheets are given up for the resources, and
    // "nothing" in neither place.
    EXPECT_EQ(b->FindPropertySet(CZuUIStyle("label")), label);
    EXPECT_EQ(b->FindPropertySet(CZuUIStyle("other")), resource);
    EXPECT_EQ(b->FindPropertySet(CZuUIStyle("nothing")), nullptr);
}

TEST_F(Style, SwitchingSheetsReResolvesEverySet) {
    CZuUIStylesheet* day = Sheet("day");
    CZuUIStylesheet* night = Sheet("night");
    CZuUIPropertySet* dayButton = SheetSet(day, "button");
    CZuUIPropertySet* nightButton = SheetSet(night, "button");
    CZuUIPropertySet* user = UISet("user", "button");
    ZuUIStyleManager()->SetStylesheet(day);
    EXPECT_EQ(user->GetParent(), dayButton);
    ZuUIStyleManager()->SetPendingStylesheet(night);
    EXPECT_EQ(user->GetParent(), dayButton);
    ZuUIStyleManager()->ApplyPending();
    EXPECT_EQ(user->GetParent(), nightButton);
    EXPECT_EQ(ZuUIStyleManager()->Pending(), nullptr);
}

TEST_F(Style, SwitchingSheetsRebuildsWhatLiveElementsCached) {
    CZuUIStylesheet* day = Sheet("day");
    CZuUIStylesheet* night = Sheet("night");
    SheetSet(day, "button")->SetPropertyInt32("slot", 3);
    SheetSet(night, "button")->SetPropertyInt32("slot", 7);
    ZuUIStyleManager()->SetStylesheet(day);
    CZuUIView view;
    auto* button = new CZuUIElement();
    button->SetStyle(CZuUIStyle("button"));
    view.AddElement(button);
    // Nothing touches the button between the two reads, so the step from 3 to 7 comes from the
    // sheet switch alone.
    EXPECT_EQ(button->GetSlot(), 3);
    ZuUIStyleManager()->SetStylesheet(night);
    EXPECT_TRUE(button->IsActive());
    EXPECT_EQ(button->GetSlot(), 7);
}

// Reads the number back from the hash by hashing candidate names until one matches. When none of
// the first 100000 does, the result is uint32_t(-1).
uint32_t InlineNumber(const CZuUIStyle& s) {
    for (uint32_t n = 0; n < 100000; ++n) {
        char name[40];
        std::snprintf(name, sizeof(name), "inline_propertyset_%u", n);
        if (ZuStringHash(name) == s.NameHash()) return n;
    }
    return uint32_t(-1);
}

TEST_F(Style, MakeInlineNamesAndInheritsOnce) {
    CZuUIPropertySet* base = UISet("base");
    base->SetPropertyInt32("slot", 3);
    base->SetPropertyInt32("selection", 7);
    CZuUIStyle first("base"), second("base");
    first.MakeInline();
    CZuUIPropertySet* set = first.GetInlineSet();
    uint32_t hash = first.NameHash();
    // A second MakeInline has to keep the same set and name; a new set here would drop the
    // properties of the old one.
    first.MakeInline();
    EXPECT_EQ(first.GetInlineSet(), set);
    EXPECT_EQ(first.NameHash(), hash);
    EXPECT_EQ(set->NameHash(), hash);
    second.MakeInline();
    // Only the difference is checked, so the test does not depend on how many inline sets were
    // made before it.
    EXPECT_EQ(InlineNumber(second), InlineNumber(first) + 1);
    // The inline set overrides for its holder and inherits the rest.
    set->SetPropertyInt32("slot", 9);
    int32_t slot = 0, selection = 0;
    EXPECT_TRUE(first.GetPropertySet()->GetProperty("slot", &slot, true, true));
    EXPECT_TRUE(first.GetPropertySet()->GetProperty("selection", &selection, true, true));
    EXPECT_EQ(slot, 9);
    EXPECT_EQ(selection, 7);
}

TEST_F(Style, AssignSharesAndAssignDeepCopies) {
    CZuUIStyle source("base");
    source.MakeInline();
    source.GetInlineSet()->SetPropertyInt32("slot", 5);
    CZuUIStyle shared, deep;
    // Assign leaves both styles on one inline set, so a change through either is seen by both.
    // AssignDeep makes a second set under the same name hash, and writing 6 to it leaves the
    // source at 5.
    shared.Assign(source);
    deep.AssignDeep(source);
    EXPECT_EQ(shared.GetInlineSet(), source.GetInlineSet());
    EXPECT_TRUE(shared == source);
    ASSERT_TRUE(deep.HasInline());
    EXPECT_NE(deep.GetInlineSet(), source.GetInlineSet());
    EXPECT_EQ(deep.NameHash(), source.NameHash());
    deep.GetInlineSet()->SetPropertyInt32("slot", 6);
    int32_t slot = 0;
    source.GetInlineSet()->GetProperty("slot", &slot, true, false);
    EXPECT_EQ(slot, 5);
    shared.Assign(shared);
    EXPECT_EQ(shared.GetInlineSet(), source.GetInlineSet());
}

TEST_F(Style, AnEmptyNameLeavesTheStyleUnset) {
    CZuUIStyle s("x");
    EXPECT_TRUE(s.IsSet());
    s.SetName("");
    EXPECT_FALSE(s.IsSet());
    EXPECT_EQ(s.NameHash(), 0u);
}

TEST_F(Style, StoredFormWithInlineSetRoundTrips) {
    CZuUIStyle s("base");
    s.MakeInline();
    s.GetInlineSet()->SetPropertyInt32("slot", 4);
    std::string bytes = Write(&s);
    // name hash, has-inline, then the inline set: set name, parent, binding, count.
    EXPECT_EQ(uint8_t(bytes[4]), 1);
    CZuUIStyle back;
    ASSERT_TRUE(Read(&back, bytes));
    ASSERT_TRUE(back.HasInline());
    EXPECT_EQ(back.NameHash(), s.NameHash());
    EXPECT_EQ(Write(&back), bytes);
    EXPECT_EQ(back.GetInlineSet()->Style().NameHash(), ZuStringHash("base"));
}

TEST_F(Style, StoredStylesheetHoldsItsSetsAndFindsItsParent) {
    CZuUIStylesheet* parent = Sheet("parent");
    CZuUIStylesheet sheet;
    sheet.SetName("child");
    sheet.SetParent(parent);
    SheetSet(&sheet, "button", "base")->SetPropertyInt32("slot", 2);
    std::string bytes = Write(&sheet);
    auto* back = new CZuUIStylesheet();
    ASSERT_TRUE(Read(back, bytes));
    Group()->AddRes("CZuUIStylesheet", back);
    back->Resolve();
    EXPECT_EQ(back->Parent(), parent);
    ASSERT_EQ(back->SetCount(), 1u);
    EXPECT_EQ(back->Set(0)->Stylesheet(), back);
    EXPECT_EQ(Write(back), bytes);
}

TEST_F(Style, CorruptStylesheetsFailTheRead) {
    std::string head;
    U32(head, ZuStringHash("s"));
    U32(head, 0);
    // All three inputs begin with the name hash and a zero word. The first goes on with 0x7fffffff
    // and nothing behind it, the second with 1 and one more word, and the third stops there. A
    // failed read must leave no sets behind.
    std::string huge = head, unknown = head;
    U32(huge, 0x7fffffff);
    U32(unknown, 1);
    U32(unknown, 0x12345678);
    int i = 0;
    for (const std::string& bytes : {huge, unknown, head}) {
        CZuUIStylesheet s;
        EXPECT_FALSE(Read(&s, bytes)) << i++;
        EXPECT_EQ(s.SetCount(), 0u);
    }
}

// Stands in for a drawable by address alone: the pointer is cast to IZuUIDrawable and cast back by
// Kind, so nothing may call through it.
struct TestDrawable {
    const char* kind;
};
IZuUIDrawable* MakeBorder(CZuUIElement*, CZuPropertySet*) {
    static TestDrawable d{"border"};
    return reinterpret_cast<IZuUIDrawable*>(&d);
}
IZuUIDrawable* MakeImage(CZuUIElement*, CZuPropertySet*) {
    static TestDrawable d{"image"};
    return reinterpret_cast<IZuUIDrawable*>(&d);
}
const char* Kind(IZuUIDrawable* d) { return d ? reinterpret_cast<TestDrawable*>(d)->kind : "none"; }

TEST_F(Style, DrawableKindComesFromTheSetElseTheDefault) {
    // A registry of stand-ins only, in place of the library's own kinds.
    ZuUIDestroyDrawableRegistry();
    ZuUICreateDrawableRegistry();
    ZuUIRegisterDrawableType("border", &MakeBorder);
    ZuUIRegisterDrawableType("image", &MakeImage);
    CZuUIPropertySet* typed = UISet("typed");
    typed->SetPropertyUInt32("drawableType", ZuStringHash("image"));
    CZuUIPropertySet* untyped = UISet("untyped");
    struct Case {
        CZuPropertySet* set;
        const char* fallback;
        const char* kind;
    } cases[] = {{typed, "border", "image"}, {untyped, "border", "border"}, {typed, nullptr, "image"},
                 {untyped, nullptr, "none"}, {untyped, "text", "none"}};
    // The set's drawableType holds the hash of a registered name and beats the default, so typed
    // gives image even with border passed in. The kind "text" isn't registered here and gives
    // none.
    for (const Case& c : cases) EXPECT_STREQ(Kind(ZuUICreateDrawable(nullptr, c.set, c.fallback)), c.kind);
    CZuUIStyle style("typed"), missing("missing");
    EXPECT_STREQ(Kind(ZuUICreateStyleDrawable(style, nullptr, "border")), "image");
    // A style that finds no set gives no drawable, although a default is passed; the default
    // serves sets that exist without a type.
    EXPECT_STREQ(Kind(ZuUICreateStyleDrawable(missing, nullptr, "border")), "none");
}

// An animation locator over a fixed row of key-frame sets.
class RowLocator : public CZuUIAnimDataLocator {
public:
    explicit RowLocator(std::vector<CZuPropertySet*> sets) : sets_(std::move(sets)) {}
    // Reading leaves the position alone; the Step and Reset calls move it, and the two directions
    // have positions of their own.
    CZuPropertySet* GetPrev(int32_t* t) override { return At(prev_, t); }
    CZuPropertySet* GetNext(int32_t* t) override { return At(next_, t); }
    void ResetPrev() override { prev_ = 0; }
    void StepPrev() override { ++prev_; }
    void ResetNext() override { next_ = 0; }
    void StepNext() override { ++next_; }
    CZuPropertySet* CurrentSet() override { return sets_.empty() ? nullptr : sets_[0]; }
    CZuPropertySet* TargetSet() override { return sets_.empty() ? nullptr : sets_[0]; }

private:
    // Past the end it gives null and still writes the index to t: with two sets, position 2 yields
    // null and t = 2.
    CZuPropertySet* At(size_t i, int32_t* t) {
        *t = int32_t(i);
        return i < sets_.size() ? sets_[i] : nullptr;
    }
    std::vector<CZuPropertySet*> sets_;
    size_t prev_ = 0, next_ = 0;
};

struct Part {
    CZuPropertySet* seen = nullptr;
    CZuUIStyle style;
    void ApplyPropertySet(const ZuUIPropertyApplyContext& c) {
        int32_t t = 0;
        seen = c.locator->GetNext(&t);
    }
    void SetStyle(const CZuUIStyle& s) { style = s; }
};

TEST_F(Style, LocatorsSeeTheSetsBehindStyles) {
    CZuUIPropertySet* up = UISet("up");
    CZuUIPropertySet* tab0 = UISet("tab0");
    CZuUIPropertySet* frameA = UISet("frameA");  // no style of that name: stepped over
    CZuUIPropertySet* frameB = UISet("frameB");
    frameB->SetProperty("buttonUp", CZuUIStyle("up"));
    CZuUIStyleList list;
    list.Append(CZuUIStyle("tab0"));
    frameB->SetProperty("radioButtonStyles", list);
    RowLocator row({frameA, frameB});
    ZuUIPropertyApplyContext context;
    context.locator = &row;
    Part part, tabs[2];
    // frameA has no buttonUp, so the forwarded locator has to pass it by and reach up through
    // frameB.
    ForwardToStyle(&part, context, "buttonUp");
    EXPECT_EQ(part.seen, up);
    Part* children[2] = {&tabs[0], &tabs[1]};
    // One list entry serves two children: the first gets tab0, the second an unset style and no
    // set.
    ForwardToStyleList(frameB, children, 2, context, "radioButtonStyles");
    EXPECT_EQ(tabs[0].seen, tab0);
    EXPECT_EQ(tabs[1].seen, nullptr);
    EXPECT_EQ(tabs[0].style.NameHash(), ZuStringHash("tab0"));
    EXPECT_FALSE(tabs[1].style.IsSet());
    // The target set gets an inline style of its own, inheriting from the shared one.
    RowLocator target({frameB});
    CZuUIStyleLocator locator(&target, "buttonUp");
    CZuPropertySet* written = locator.TargetSet();
    ASSERT_NE(written, nullptr);
    EXPECT_NE(written, up);
    EXPECT_EQ(written->GetParent(), up);
    // The second request returns the set made by the first. A new one each time would lose values
    // already written, and writing to up itself would change the other styles that share it.
    EXPECT_EQ(locator.TargetSet(), written);
}

}  // namespace
}  // namespace zu::test
