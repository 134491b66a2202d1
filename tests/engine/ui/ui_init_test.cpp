/*
 * Checks what starting and stopping the UI library sets up and takes down: the counted starts, the
 * property defines in the "<zuui>" group with their defaults, the services, and the choice to show
 * focus. UITest has already started the library once when a test body begins, so a further start
 * there makes the count two. A body may also stop the library completely, since the fixture's
 * TearDown only stops it while the count is above zero.
 */
#include <gtest/gtest.h>

#include "engine/core/objects/managed.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/ui/geometry/ui_element_ref.h"
#include "engine/ui/layout/size_constraints.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/signal/element_signal.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

class UIInit : public UITest {
protected:
    // A missing group or list counts as 0, so a comparison fails cleanly instead of following a
    // null pointer.
    static uint32_t DefineCount() {
        CZuResGroup* g = ZuResManager()->GetGroupNamed("<zuui>");
        CZuResList* l = g ? g->GetListNamed("CZuPropertyDefine") : nullptr;
        return l ? l->resources.Size() : 0;
    }
};

TEST_F(UIInit, StartsAreCountedAndOnlyTheLastStopActs) {
    CZuResGroup* group = ZuResManager()->GetGroupNamed("<zuui>");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(DefineCount(), 132u);
    // The second start must only raise the count: same group, no define added twice, and the
    // graphics library still started once.
    ZuUIInit();
    EXPECT_EQ(ZuResManager()->GetGroupNamed("<zuui>"), group);
    EXPECT_EQ(DefineCount(), 132u);
    EXPECT_EQ(ZuGxInitCount(), 1);
    // The count drops from two to one, so the style manager, the classes and the defines must all
    // still be there.
    ZuUITerminate();
    EXPECT_NE(ZuUIStyleManager(), nullptr);
    EXPECT_NE(ZuClassFactoryGetSize(ZuStringHash("CZuUIPropertySet")), 0u);
    EXPECT_EQ(DefineCount(), 132u);
    // 0x10 is no real element. The test never follows the pointer; it only checks that the last
    // stop resets the reference to null.
    CZuUIElementRef ref(reinterpret_cast<CZuUIElement*>(0x10));
    ZuUITerminate();
    EXPECT_EQ(ZuUIStyleManager(), nullptr);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(ZuClassFactoryGetSize(ZuStringHash("CZuUIPropertySet")), 0u);
    EXPECT_EQ(ZuGxInitCount(), 0);
    EXPECT_EQ(ZuGxFontInitCount(), 0);
}

TEST_F(UIInit, DefinesCarryTheirDefaults) {
    // The type of out selects what is read; a name without a default property gives false.
    auto read = [](const char* name, auto* out) {
        CZuPropertyBase* p = ZuPropertyGetDefault(ZuStringHash(name));
        return p && ZuPropertyRead(p, out);
    };
    ZuPropFixed scale;
    int32_t selection = 0;
    ZuUISoftKeyType keyType{};
    // Each flag starts as the opposite of its expected default, so a read that reports success but
    // writes nothing is caught.
    bool visible = false, clipped = true, enabled = false;
    CZuColour disabled{};
    ASSERT_TRUE(read("scale", &scale));
    ASSERT_TRUE(read("selection", &selection));
    ASSERT_TRUE(read("keyType", &keyType));
    ASSERT_TRUE(read("visible", &visible));
    ASSERT_TRUE(read("clipped", &clipped));
    ASSERT_TRUE(read("enabled", &enabled));
    ASSERT_TRUE(read("colourDisabled", &disabled));
    EXPECT_EQ(scale.v, 4096);
    EXPECT_EQ(selection, -1);
    EXPECT_EQ(int32_t(keyType), 13);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(clipped);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(disabled, (CZuColour{255, 255, 255, 64}));
    // Every define's type is registered: each got its default property.
    CZuResList* l = ZuResManager()->GetGroupNamed("<zuui>")->GetListNamed("CZuPropertyDefine");
    for (uint32_t i = 0; i < l->resources.Size(); ++i)
        EXPECT_NE(static_cast<CZuPropertyDefine*>(l->resources[i])->Default(), nullptr) << i;
    // The first and last of the 132 defines pin the ends of the list, so adding or reordering
    // defines there means changing these lines.
    EXPECT_EQ(l->resources[0]->NameHash(), ZuStringHash("material"));
    EXPECT_EQ(l->resources[131]->NameHash(), ZuStringHash("keyboardNumbers"));
}

// Read through their defines, the size limits of a set that names none leave a size as it
// is: "sizeMax", "sizeHint" and "aspectRatio" default to unbounded (-1), not to (0, 0).
TEST_F(UIInit, SizeLimitsWithoutValuesLeaveTheSizeAlone) {
    for (const char* name : {"sizeMax", "sizeHint", "aspectRatio"}) {
        // Starts at (0, 0), so the check for (-1, -1) also proves that the read wrote a value.
        CZuVec2 v{};
        CZuPropertyBase* p = ZuPropertyGetDefault(ZuStringHash(name));
        ASSERT_TRUE(p && ZuPropertyRead(p, &v)) << name;
        EXPECT_EQ(v, (CZuVec2{-1, -1})) << name;
    }
    CZuPropertySet empty;
    ZuUISizeConstraints s;
    s.ReadAll(&empty);
    EXPECT_FALSE(s.HasAspect());
    CZuVec2 out{};
    s.Apply(&out, {50, 60}, true, true);
    EXPECT_EQ(out, (CZuVec2{50, 60}));
    // An unbounded width has to pass through unchanged while the height stays 60.
    s.Apply(&out, {kZuUIUnbounded, 60}, true, true);
    EXPECT_EQ(out, (CZuVec2{kZuUIUnbounded, 60}));
}

TEST_F(UIInit, SetPropertyCreatesOnlyFromADefine) {
    CZuPropertySet set;
    EXPECT_TRUE(set.SetProperty("caption", CZuPropertyString("hello")));
    CZuPropertyBase* p = set.FindProperty(ZuStringHash("caption"), false);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetTypeName(), "CZuPropertyString");
    // No define has this name, so the set refuses it instead of deriving a property from the
    // value.
    EXPECT_FALSE(set.SetPropertyInt32("noSuchProperty", 1));
    EXPECT_TRUE(set.SetProperty("OnButtonClick", CZuUIElementSignal<CZuUISignalElement>()));
}

TEST_F(UIInit, ServicesOfTheStartedLibrary) {
    EXPECT_EQ(ZuUIGetDragThreshold(), 10);
    ASSERT_NE(ZuUIGetTextLayoutArrays(), nullptr);
    // Checked as minimums, so a larger reserve passes too.
    EXPECT_GE(ZuUIGetTextLayoutArrays()->chars.Capacity(), 512u);
    EXPECT_GE(ZuUIGetTextLayoutArrays()->lineStarts.Capacity(), 32u);
    CZuManaged* set = ZuClassFactoryCreateByName("CZuUIPropertySet");
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->GetClassName(), "CZuUIPropertySet");
    delete set;
    CZuManaged* sheet = ZuClassFactoryCreateByName("CZuUIStylesheet");
    ASSERT_NE(sheet, nullptr);
    delete sheet;
    // Nested classes are looked up by their full name, with the colons as part of the string.
    for (const char* name : {"CZuUIButton", "CZuUILabel", "CZuUIImage", "CZuUICheckbox", "CZuUISlider", "CZuUIAnimation",
                             "CZuUIAnimKeyFrame", "CZuUIRadioButton", "CZuUIProgressBar", "CZuUIAlertDialog", "CZuUILayoutGrid",
                             "CZuUILayoutGrid::File", "CZuUILayoutGrid::Item", "CZuUILayoutForm", "CZuUILayoutForm::Item",
                             "CZuUITextField"}) {
        CZuManaged* made = ZuClassFactoryCreateByName(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->GetClassName(), name);
        delete made;
    }
}

// The fakes are called through plain function pointers, which can carry no state, so their answers
// sit in globals.
int32_t g_pointer = 0, g_keyboard = 0;
int32_t FakePointer(int32_t) { return g_pointer; }
// Only a query with parameter 2 gets the configured answer; the others get 0.
int32_t FakeKeyboard(int32_t p) { return p == 2 ? g_keyboard : 0; }

TEST_F(UIInit, FocusShowsWithoutPointerOrWhenTheKeyboardAsks) {
    // The choice is made at start, and the fixture has already started the library, so it must be
    // fully stopped before the fakes can have an effect.
    ZuUITerminate();
    auto savedPointer = g_api[kApi_k7qPointerGetInt].function;
    auto savedKeyboard = g_api[kApi_k7qKeyboardGetInt].function;
    // The table stores a generic function type. The fakes must keep the signature that callers
    // cast back to, or the call is undefined.
    g_api[kApi_k7qPointerGetInt].function = reinterpret_cast<void (*)()>(&FakePointer);
    g_api[kApi_k7qKeyboardGetInt].function = reinterpret_cast<void (*)()>(&FakeKeyboard);
    struct Case {
        // Focus is hidden in just one case, when the pointer query gives 1 and the keyboard query
        // 0.
        int32_t pointer, keyboard;
        bool show;
    } cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, true}};
    for (const Case& c : cases) {
        g_pointer = c.pointer;
        g_keyboard = c.keyboard;
        // Each case needs a full start and stop, since a start on a running library would only be
        // counted.
        ZuUIInit();
        EXPECT_EQ(ZuUIGetShowFocus(), c.show) << c.pointer << c.keyboard;
        ZuUITerminate();
    }
    // The table outlives this test, so later tests would call the fakes without this. The loop
    // uses EXPECT, which lets a failed case still reach these lines.
    g_api[kApi_k7qPointerGetInt].function = savedPointer;
    g_api[kApi_k7qKeyboardGetInt].function = savedKeyboard;
}

}  // namespace
}  // namespace zu::test
