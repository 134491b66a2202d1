/*
 * Expands ui_classes.def into rows of a name and a built flag, compares the names with a fixed
 * list in order, and asks the class factory for an object of each row. The fixture's library start
 * must come first, since it registers the classes with the factory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/objects/managed.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

struct Row {
    std::string name;
    bool built;
};

// The start-up list as ui_init registers it; rows still to come count as listed.
std::vector<Row> ClassList() {
    // The include expands inside the initializer list, so the rows keep the order of the .def
    // file.
    return {
#define ZU_UI_CLASS(NAME, TYPE) {NAME, true},
#define ZU_UI_CLASS_LATER(NAME) {NAME, false},
#include "engine/ui/ui_classes.def"
#undef ZU_UI_CLASS
#undef ZU_UI_CLASS_LATER
    };
}

TEST_F(UITest, TheClassListHoldsTheFortyUIClassesInOrder) {
    static const char* const kExpected[] = {
        "CZuUIAlertDialog", "CZuUIAnimation", "CZuUIAnimKeyFrame", "CZuUIButton", "CZuUICheckbox", "CZuUIElement",
        "CZuUIElementEventHandler", "CZuUIElementItem", "CZuUIFocusHandler", "CZuUIFocusHandler2D",
        "CZuUIFocusHandlerTab", "CZuUILayoutHorizontal", "CZuUILayoutHorizontal::Item", "CZuUIImage", "CZuUILabel",
        "CZuUILayout", "CZuUILayoutItemContainer", "CZuUILayoutForm", "CZuUILayoutForm::Item", "CZuUILayoutGrid",
        "CZuUILayoutGrid::File", "CZuUILayoutGrid::Item", "CZuUILayoutSpacer", "CZuUILayoutVertical",
        "CZuUILayoutVertical::Item", "CZuUIPickerView", "CZuUIProgressBar", "CZuUIPropertySet", "CZuUIRadioButton",
        "CZuUIScrollableView", "CZuUISlider", "CZuUISoftKeyboard", "CZuUISoftKey", "CZuUISoftKeyBalloon",
        "CZuUISoftKeyPosition", "CZuUIStylesheet", "CZuUITabBar", "CZuUITableView", "CZuUITableViewItem",
        "CZuUITextField"};
    std::vector<Row> rows = ClassList();
    // Stops the test on a mismatch, because the loop indexes kExpected by the row count.
    ASSERT_EQ(rows.size(), std::size(kExpected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, kExpected[i]) << i;
        CZuManaged* made = ZuClassFactoryCreateByName(rows[i].name.c_str());
        // A built row is made by name and answers its own name; a later one is not there yet.
        if (rows[i].built) {
            ASSERT_NE(made, nullptr) << rows[i].name;
            EXPECT_EQ(made->GetClassName(), rows[i].name);
        } else {
            EXPECT_EQ(made, nullptr) << rows[i].name;
        }
        // The caller owns what the factory makes; for a later row this deletes null, which does
        // nothing.
        delete made;
    }
    // The loop above accepts a row marked as later. These four must be registered whatever their
    // flag says, as the factory gives size 0 for an unknown name.
    for (const char* soft : {"CZuUISoftKeyboard", "CZuUISoftKey", "CZuUISoftKeyBalloon", "CZuUISoftKeyPosition"})
        EXPECT_NE(ZuClassFactoryGetSize(ZuStringHash(soft)), 0u) << soft;
}

}  // namespace
}  // namespace zu::test
