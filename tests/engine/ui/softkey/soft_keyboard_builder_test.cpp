/*
 * Builds softkeyboard panels and special keys and compares them, flattened into short strings,
 * with literal tables. A test asks the builder for a panel; Rows finds the grid in its layout,
 * DescribeRow renders each horizontal row and Describe each key, so an expected row reads like the
 * keys from left to right. The panels are made without a parent, so the fixture collects them
 * through Keep and deletes them before the builder and the keyboard element. Keys from the static
 * Create functions belong to the test that asked for them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/layout/box_layout.h"
#include "engine/ui/layout/grid_layout.h"
#include "engine/ui/softkey/soft_keyboard_builder.h"
#include "engine/ui/softkey/ui_soft_key.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

// One key: its first content's caption, else its character ("sp" for a space), else
// "key"; then ":type" unless it types a character, and "/group" for a letter group.
std::string Describe(CZuUISoftKey* key) {
    // An empty caption or character is what the fallbacks below test for, so a property that
    // yields no text simply passes the choice on to the next source.
    CZuPropertyString caption, character, group;
    CZuUIStyleList contents;
    key->GetPropertyStyleList("keyContent", &contents, false);
    if (const CZuUIStyle* first = contents.Get(0)) {
        CZuUIStyle s = *first;
        if (CZuPropertySet* set = s.HasInline() ? s.GetPropertySet() : nullptr) set->GetProperty("caption", &caption, true, false);
    }
    key->GetPropertyString("keyCharacter", &character, false);
    key->GetPropertyString("keyGroup", &group, false);
    // Zero-initialised because the lookup's result is not checked and the value is read below
    // either way.
    ZuUISoftKeyType type{};
    key->GetProperty("keyType", &type, false);
    // The space is tested before other characters, since a bare blank would vanish among the
    // blanks DescribeRow puts between entries.
    std::string out = *caption.Text() ? caption.Text() : std::string(character.Text()) == " " ? "sp" : *character.Text() ? character.Text() : "key";
    // Type 0 gets no suffix. A key captioned ".?123" with type 10 reads ".?123:10"; one with
    // neither caption nor character and type 3 reads "key:3".
    if (int32_t(type) != 0) out += ":" + std::to_string(int32_t(type));
    if (*group.Text()) out += std::string("/") + group.Text();
    return out;
}

// Margins are written as "[width]" and keys by Describe, while the narrow gaps between keys are
// checked but not printed. A correct row therefore stays short, and a missing gap shows up as the
// word "nogap" in the comparison.
std::string DescribeRow(CZuUILayoutHorizontal* row) {
    std::string out;
    bool gapBefore = false;
    for (uint32_t i = 0; i < row->GetNumItems(); ++i) {
        CZuUILayoutItem* item = row->GetItem(i)->GetChild();
        std::string part;
        if (auto* spacer = dynamic_cast<CZuUILayoutSpacer*>(item)) {
            CZuVec2 hint = spacer->Constraints().sizeHint;
            // A spacer with both hint and minimum width 3 counts as a key gap. The loop goes on at
            // once, leaving gapBefore set for the very next item.
            if (hint.x == 3 && spacer->Constraints().sizeMin.x == 3) {
                gapBefore = true;
                continue;
            }
            part = "[" + std::to_string(hint.x) + "]";
        } else if (auto* e = dynamic_cast<CZuUIElementItem*>(item)) {
            auto* key = dynamic_cast<CZuUISoftKey*>(e->GetElement());
            part = key ? Describe(key) : "?";
            // Keys after the first of the row stand behind a gap spacer.
            if (!out.empty() && out.back() != ']' && !gapBefore) part = "nogap " + part;
        }
        // Cleared after each printed item, so one gap vouches for one key only.
        gapBefore = false;
        out += (out.empty() ? "" : " ") + part;
    }
    return out;
}

// The rows of a panel's grid; row spacers as "-height-".
std::vector<std::string> Rows(CZuUIElement* panel) {
    std::vector<std::string> out;
    CZuUILayout* layout = panel->GetLayout();
    if (!layout) return out;
    auto* grid = dynamic_cast<CZuUILayoutGrid*>(layout);
    // The grid is either the panel's own layout or the second of exactly two items in an outer
    // layout. With any other arrangement the result is empty, which no expected table matches.
    if (!grid && layout->GetNumItems() == 2) grid = dynamic_cast<CZuUILayoutGrid*>(layout->GetItem(1)->GetChild());
    if (!grid) return out;
    for (uint32_t i = 0; i < grid->GetNumItems(); ++i) {
        // Items that are neither spacers nor horizontal rows add no entry.
        CZuUILayoutItem* item = grid->GetItem(i)->GetChild();
        if (auto* spacer = dynamic_cast<CZuUILayoutSpacer*>(item))
            out.push_back("-" + std::to_string(spacer->Constraints().sizeHint.y) + "-");
        else if (auto* row = dynamic_cast<CZuUILayoutHorizontal*>(item))
            out.push_back(DescribeRow(row));
    }
    return out;
}

// Owns the three kinds of objects the tests need: the keyboard element whose properties the
// builder can read, the builder, and the panels handed to Keep.
class SoftKeyboardBuilderTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        keyboard_ = new CZuUIElement();
        builder_ = new CZuUISoftKeyboardBuilder(keyboard_);
    }
    // The builder was given the pointer to keyboard_, so the element is deleted after it, and the
    // base fixture is taken down last.
    void TearDown() override {
        for (CZuUIElement* p : made_) delete p;
        delete builder_;
        delete keyboard_;
        UITest::TearDown();
    }
    // Returns its argument so that a build call can be wrapped in place. A null panel may be
    // stored too, as deleting null does nothing.
    CZuUIElement* Keep(CZuUIElement* panel) {
        made_.push_back(panel);
        return panel;
    }
    CZuUIElement* keyboard_ = nullptr;
    CZuUISoftKeyboardBuilder* builder_ = nullptr;
    std::vector<CZuUIElement*> made_;
};

// The input type selects the name prefix and the bottom row, the kind selects lower case, upper
// case, numbers or symbols. Type 1 replaces the space bar by ".", "/" and ".com"; type 2 keeps it
// and adds "@" and ".".
TEST_F(SoftKeyboardBuilderTest, LetterPanelsOfEachInputType) {
    const std::vector<std::string> lower = {
        "-6-", "[10] q w e r t y u i o p [10]", "-6-", "[120] a s d f g h j k l [120]",
        "-6-", "[10] key:3 z x c v b n m key:2 [10]", "-9-", "[20] .?123:10 space key:7 [20]", "-2-"};
    struct Case {
        int32_t inputType, kind;
        const char* name;
        std::vector<std::string> rows;  // empty: only the name and the bottom row are checked
        const char* bottom;
    } cases[] = {
        {0, 0, "lower_alpha_panel", lower, nullptr},
        {0, 1, "upper_alpha_panel", {}, "[20] .?123:10 space key:7 [20]"},
        {0, 2, "numbers_panel",
         {"-6-", "[10] 1 2 3 4 5 6 7 8 9 0 [10]", "-6-", "[120] - / : ; ( ) $ & @ \" [120]", "-6-",
          "[10] #+=:10 . , ? ! ' key:2 [10]", "-9-", "[20] ABC:9 space key:7 [20]", "-2-"},
         nullptr},
        {0, 3, "symbols_panel",
         {"-6-", "[10] [ ] { } # % ^ * + = [10]", "-6-",
          "[120] _ \\ | ~ < > \u20ac \u00a5 \u00a3 \u2022 [120]", "-6-", "[10] 123:11 . , ? ! ' key:2 [10]", "-9-",
          "[20] ABC:9 space key:7 [20]", "-2-"},
         nullptr},
        {1, 0, "url_lower_alpha_panel", {}, "[20] .?123:10 . / .com key:7 [20]"},
        {1, 2, "url_numbers_panel", {}, "[20] ABC:9 . / .com key:7 [20]"},
        {2, 1, "email_upper_alpha_panel", {}, "[20] .?123:10 space @ . key:7 [20]"},
        {2, 3, "email_symbols_panel", {}, "[20] ABC:9 space @ . key:7 [20]"},
    };
    for (const Case& c : cases) {
        CZuUIElement* panel = Keep(builder_->BuildKeyboardPanel(c.inputType, c.kind));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->NameHash(), ZuStringHash(c.name)) << c.name;
        std::vector<std::string> rows = Rows(panel);
        if (!c.rows.empty()) {
            EXPECT_EQ(rows, c.rows) << c.name;
        }
        if (c.bottom != nullptr) {
            // Guards the unsigned subtraction in the next check, which would wrap around for fewer
            // than two rows.
            ASSERT_GE(rows.size(), 2u) << c.name;
            // The last entry is the spacer "-2-", so the bottom key row is the one before it:
            // index 7 of the 9 entries in the lower-case table.
            EXPECT_EQ(rows[rows.size() - 2], c.bottom) << c.name;
        }
        // Every key is a child of the panel, behind the background image.
        EXPECT_STREQ(panel->GetChild(0)->GetClassName(), "CZuUIImage") << c.name;
        EXPECT_TRUE(panel->GetFocusHandler() != nullptr) << c.name;
    }
    // Input types run from 0 to 2 in the table above; 3 yields no panel, so there is nothing to
    // keep.
    EXPECT_EQ(builder_->BuildKeyboardPanel(3, 0), nullptr);
}

// Lambdas without captures convert to plain function pointers, which lets one table hold calls of
// different builder methods. These panels have no side margins, and the pads differ in their
// letter groups and in the type of "#": 11 on the lower-case pad, 9 on the other two.
TEST_F(SoftKeyboardBuilderTest, ChooserAndPads) {
    struct Case {
        CZuUIElement* (*build)(CZuUISoftKeyboardBuilder&);
        const char* name;
        std::vector<std::string> rows;
    } cases[] = {
        {[](CZuUISoftKeyboardBuilder& b) { return b.BuildSymbolChooser(); }, "symbols_chooser",
         {"-2-", ": ; , . ? !", "-2-", "= + - * / \\", "-2-", "# \u00a3 $ % ^ &", "-2-", "( ) { } [ ] < >", "-2-",
          "@ _ ~ ' ` \"", "-2-"}},
        {[](CZuUISoftKeyboardBuilder& b) { return b.BuildNumpad(0); }, "lower_alpha_numpad",
         {"-2-", "1/. 2/abc 3/def sp", "-2-", "4/ghi 5/jkl 6/mno key:9", "-2-", "7/pqrs 8/tuv 9/wxyz key:2", "-2-",
          "*:10 0 #:11 key:7", "-2-"}},
        {[](CZuUISoftKeyboardBuilder& b) { return b.BuildNumpad(1); }, "upper_alpha_numpad",
         {"-2-", "1/. 2/ABC 3/DEF sp", "-2-", "4/GHI 5/JKL 6/MNO key:9", "-2-", "7/PQRS 8/TUV 9/WXYZ key:2", "-2-",
          "*:10 0 #:9 key:7", "-2-"}},
        {[](CZuUISoftKeyboardBuilder& b) { return b.BuildNumpad(2); }, "numeric_numpad",
         {"-2-", "1 2 3 sp", "-2-", "4 5 6 key:9", "-2-", "7 8 9 key:2", "-2-", "*:10 0 #:9 key:7", "-2-"}},
    };
    for (const Case& c : cases) {
        CZuUIElement* panel = Keep(c.build(*builder_));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->NameHash(), ZuStringHash(c.name)) << c.name;
        EXPECT_EQ(Rows(panel), c.rows) << c.name;
    }
}

// Replacement tables are smaller than the built-in ones, so leftovers of a built-in row would
// show. The properties are set after SetUp made the builder, which means the tables must be looked
// up when a panel is built.
TEST_F(SoftKeyboardBuilderTest, ATablePropertyReplacesTheBuiltInOneWhole) {
    ZuUIKeyTable lower;
    for (const char* row : {"ab", "cd"}) {
        CZuPropertyStringList r;
        for (const char* p = row; *p; ++p) r.Append(CZuPropertyString(std::string(1, *p).c_str()));
        lower.Append(r);
    }
    keyboard_->Properties().SetProperty("keyboardLower", lower);
    ZuUIKeyTable pad;
    CZuPropertyStringList digits;
    digits.Append(CZuPropertyString("7"));
    pad.Append(digits);
    keyboard_->Properties().SetProperty("numpad", pad);
    // Shift and delete go round the last row of the table, here "c d", while the margin follows
    // the row's position: the second row keeps 120 although it is now the last.
    EXPECT_EQ(Rows(Keep(builder_->BuildKeyboardPanel(0, 0))),
              (std::vector<std::string>{"-6-", "[10] a b [10]", "-6-", "[120] key:3 c d key:2 [120]", "-9-",
                                        "[20] .?123:10 space key:7 [20]", "-2-"}));
    // The upper-case table is still the built-in one.
    EXPECT_EQ(Rows(Keep(builder_->BuildKeyboardPanel(0, 1)))[1], "[10] Q W E R T Y U I O P [10]");
    // The group goes by position as well: "7" now stands first and gets ".", which belongs to "1"
    // on the built-in pad. The space key still ends the first row, and the bottom row is added
    // after the table's rows.
    EXPECT_EQ(Rows(Keep(builder_->BuildNumpad(0))),
              (std::vector<std::string>{"-2-", "7/. sp", "-2-", "*:10 0 #:11 key:7", "-2-"}));
}

// The number passed to CreateSpecialKey is not the resulting keyType: 15 gives a key of type 3, 2
// gives "*" of type 10, and 3 gives a "0" that simply types a character.
TEST_F(SoftKeyboardBuilderTest, SpecialKeysCarryTheirStylesAndContents) {
    struct Case {
        int32_t type;
        const char* style;
        uint32_t contents;
        const char* describe;
    } cases[] = {
        {2, "<softkeyboard_all_in_one>", 2, "*:10"},
        {3, "<softkeyboard_all_in_one>", 2, "0"},
        {16, "<softkeyboard_space>", 1, "space"},
        {21, "<softkeyboard_extra>", 1, ".com"},
        {15, "<softkeyboard_extra>", 1, "key:3"},
    };
    for (const Case& c : cases) {
        CZuUISoftKey* key = CZuUISoftKeyboardBuilder::CreateSpecialKey(c.type);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(static_cast<CZuUIPropertySet&>(key->Properties()).Style().NameHash(), ZuStringHash(c.style)) << c.type;
        CZuUIStyleList contents;
        key->GetPropertyStyleList("keyContent", &contents, false);
        EXPECT_EQ(contents.Size(), c.contents) << c.type;
        EXPECT_EQ(Describe(key), c.describe) << c.type;
        // No panel has taken this key over, so it is deleted here.
        delete key;
    }
    // A number without a special key gives null instead of a plain key.
    EXPECT_EQ(CZuUISoftKeyboardBuilder::CreateSpecialKey(23), nullptr);
    // The space bar's caption stays a text beside its material.
    CZuUISoftKey* space = CZuUISoftKeyboardBuilder::CreateSpecialKey(16);
    CZuUIStyleList contents;
    space->GetPropertyStyleList("keyContent", &contents, false);
    CZuUIStyle first = *contents.Get(0);
    ZuPropHash kind{};
    ASSERT_TRUE(first.GetPropertySet()->GetProperty("drawableType", &kind, true, false));
    EXPECT_EQ(kind.v, ZuStringHash("text"));
    delete space;
    CZuUISoftKey* letter = CZuUISoftKeyboardBuilder::CreateLetterKey("g");
    EXPECT_EQ(letter->GetSizeHint(), (CZuVec2{420, 320}));
    delete letter;
}

}  // namespace
}  // namespace zu::test
