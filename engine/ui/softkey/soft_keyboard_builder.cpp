/*
 * Builds the panels of the on-screen keyboard: letter keyboards, a symbol chooser and number pads.
 * A panel starts empty, a row helper then adds each key both to the panel as a child and to a
 * layout row, and the finished grid becomes the panel's layout at the end. Characters come from
 * tables that the keyboard element can override by property, with the built-in ones as fallback.
 * Function keys come from a fixed list addressed by index. Every key passes through MakeKey, which
 * turns a list row plus optional text into style and properties.
 */
#include "engine/ui/softkey/soft_keyboard_builder.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_material.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/focus/focus_handler.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/layout/grid_layout.h"
#include "engine/ui/layout/size_constraints.h"
#include "engine/ui/softkey/ui_soft_key.h"
#include "engine/ui/text/ui_text_utils.h"
#include "engine/ui/widget/ui_label.h"

namespace zu {

namespace {

// --- the key look

constexpr const char* kStyleAll = "<softkeyboard_all_in_one>";
constexpr const char* kStyleExtra = "<softkeyboard_extra>";
constexpr const char* kStyleSpace = "<softkeyboard_space>";
// This and the next three name styles for what a key shows; the three before them are styles of
// the key itself.
constexpr const char* kLabel = "<softkeyboard_lower_key_label>";
constexpr const char* kNum = "<softkeyboard_numpad_num>";
constexpr const char* kTxt = "<softkeyboard_numpad_txt>";
constexpr const char* kImage = "<softkeyboard_lower_key_image>";

// One thing shown on a key. A null caption or material keeps what the style gives, and a null
// style means there is no such content.
struct Content {
    const char* style = nullptr;
    const char* caption = nullptr;
    const char* material = nullptr;
};

// The recipe for one key. The first content is built for every key, the second only when it has a
// style. The character is a default that the caller's own character replaces; when both are null,
// no keyCharacter is set.
struct Special {
    const char* style;
    int32_t keyType;
    const char* character;
    Content content0, content1;
    const char* keyMaterial;
};

// The position is the number passed to CreateSpecialKey, so a row may not be moved or inserted
// without changing the enum below and the bare numbers 2 to 5 in BuildNumpad. Rows 0, 1 and 10 are
// templates whose character and caption are filled in by the chooser, pad and letter key
// functions.
constexpr Special kSpecials[] = {
    /* 0 */ {kStyleAll, 0, nullptr, {kLabel}, {}, nullptr},
    /* 1 */ {kStyleAll, 0, nullptr, {kNum}, {}, nullptr},
    /* 2 */ {kStyleAll, 10, nullptr, {kNum, "*"}, {kTxt, "+!\\"}, nullptr},
    /* 3 */ {kStyleAll, 0, " ", {kNum, "0"}, {kTxt, nullptr, "spaceBar_symbol"}, "spaceBar_symbol"},
    /* 4 */ {kStyleAll, 11, nullptr, {kNum, "#"}, {kTxt, "aB1"}, nullptr},
    /* 5 */ {kStyleAll, 9, nullptr, {kNum, "#"}, {kTxt, "aB1"}, nullptr},
    /* 6 */ {kStyleExtra, 0, " ", {kImage, nullptr, "spaceBar_symbol"}, {}, "spaceBar_symbol"},
    /* 7 */ {kStyleExtra, 9, nullptr, {kImage, nullptr, "shiftkey_symbol"}, {}, "shiftkey_symbol"},
    /* 8 */ {kStyleExtra, 2, nullptr, {kImage, nullptr, "deleteKey_symbol"}, {}, "deleteKey_symbol"},
    /* 9 */ {kStyleExtra, 7, nullptr, {kImage, nullptr, "enterKey_symbol"}, {}, "enterKey_symbol"},
    /* 10 */ {kStyleAll, 0, nullptr, {kLabel}, {}, nullptr},
    /* 11 */ {kStyleExtra, 10, nullptr, {kLabel, ".?123"}, {}, nullptr},
    /* 12 */ {kStyleExtra, 10, nullptr, {kLabel, "#+="}, {}, nullptr},
    /* 13 */ {kStyleExtra, 11, nullptr, {kLabel, "123"}, {}, nullptr},
    /* 14 */ {kStyleExtra, 9, nullptr, {kLabel, "ABC"}, {}, nullptr},
    /* 15 */ {kStyleExtra, 3, nullptr, {kImage, nullptr, "shiftkey_symbol"}, {}, "shiftkey_symbol"},
    /* 16 */ {kStyleSpace, 0, " ", {kLabel, "space"}, {}, "spaceBar_symbol"},
    /* 17 */ {kStyleExtra, 7, nullptr, {kImage, nullptr, "enterKey_symbol"}, {}, "enterKey_symbol"},
    /* 18 */ {kStyleExtra, 2, nullptr, {kImage, nullptr, "deleteKey_symbol"}, {}, "deleteKey_symbol"},
    /* 19 */ {kStyleExtra, 0, ".", {kLabel, "."}, {}, nullptr},
    /* 20 */ {kStyleExtra, 0, "/", {kLabel, "/"}, {}, nullptr},
    /* 21 */ {kStyleExtra, 0, ".com", {kLabel, ".com"}, {}, nullptr},
    /* 22 */ {kStyleExtra, 0, "@", {kLabel, "@"}, {}, nullptr},
};

// Each value is a row index in kSpecials and must follow that table.
enum SpecialKey : int32_t {
    kSpace = 6,
    kPadShift = 7,
    kPadDelete = 8,
    kPadEnter = 9,
    kSymbolsKey = 11,
    kMoreSymbolsKey = 12,
    kNumbersKey = 13,
    kLettersKey = 14,
    kShiftKey = 15,
    kSpaceBar = 16,
    kEnterKey = 17,
    kDeleteKey = 18,
    kDotKey = 19,
    kSlashKey = 20,
    kDotComKey = 21,
    kAtKey = 22,
};

// Gives null when there is no resource manager, so both callers test the result and leave the
// property unset.
CZuMaterial* FindMaterial(const char* name) {
    CZuResManager* rm = ZuResManager();
    return rm ? static_cast<CZuMaterial*>(rm->GetResNamed(name, "CZuMaterial", 0)) : nullptr;
}

// A content style: the named style, or an inline set over it when the key overrides
// its caption, material or kind.
CZuUIStyle ContentStyle(const Content& c, bool keyHasMaterial) {
    // True for the space bar in row 16: it has the caption "space" and a key material, but its
    // content names no material. In row 3 the "0" is text for the same reason, while the second
    // content names its own material and is not.
    bool textOverMaterial = c.caption && keyHasMaterial && !c.material;
    // With nothing to override, the named style is enough and no property set is allocated.
    if (!c.caption && !c.material) return CZuUIStyle(c.style);
    auto* set = new CZuUIPropertySet();
    set->Style().SetName(c.style);
    if (c.caption) set->SetProperty("caption", CZuPropertyString(c.caption));
    if (CZuMaterial* m = c.material ? FindMaterial(c.material) : nullptr)
        set->SetProperty("material", CZuPropertyPtr<CZuMaterial>{m, 0});
    // A key with a material builds image contents; a caption beside it stays a text.
    if (textOverMaterial) set->SetProperty("drawableType", ZuPropHash{ZuStringHash("text")});
    CZuUIStyle style;
    style.SetInline(set);
    return style;
}

CZuUISoftKey* MakeKey(const Special& s, const char* character, const char* caption0) {
    CZuUISoftKey* key;
    {
        // The inner block ends the bucket scope right after the allocation, so the property work
        // below runs outside it.
        CZuUIElementBucketScope scope;
        key = new CZuUISoftKey();
    }
    key->SetStyle(CZuUIStyle(s.style));
    CZuUIPropertySet& p = key->Properties();
    p.SetProperty("keyType", ZuUISoftKeyType(s.keyType));
    if (const char* c = character ? character : s.character) p.SetProperty("keyCharacter", CZuPropertyString(c));
    CZuMaterial* material = s.keyMaterial ? FindMaterial(s.keyMaterial) : nullptr;
    if (material) p.SetProperty("keyMaterial", CZuPropertyPtr<CZuMaterial>{material, 0});
    CZuUIStyleList contents;
    // A copy, because the table row is constant and shared by all keys made from it.
    Content c0 = s.content0;
    if (caption0) c0.caption = caption0;
    // The flag follows the table, not the lookup: a caption stays text even when the key's
    // material was not found.
    contents.Append(ContentStyle(c0, s.keyMaterial != nullptr));
    if (s.content1.style) contents.Append(ContentStyle(s.content1, s.keyMaterial != nullptr));
    p.SetProperty("keyContent", contents);
    return key;
}

// --- rows

template <typename T>
T* NewItem() {
    CZuUIElementBucketScope scope;
    return new T();
}

// Gaps between rows and keys pass withMin, which makes the hint the minimum size too; the indents
// at the row ends carry only a hint.
CZuUILayoutSpacer* NewSpacer(CZuVec2 hint, bool withMin) {
    auto* s = NewItem<CZuUILayoutSpacer>();
    s->SetSizeHint(hint);
    if (withMin) s->SetSizeMin(hint);
    return s;
}

// A grid of one column whose rows are horizontal layouts of keys, with spacers between
// the rows, between the keys and at both ends of an indented row.
class CGridOfHorizontalRows : public CZuUISoftKeyboardBuilder::ILayoutBuilder {
public:
    CGridOfHorizontalRows(CZuUIElement* panel, int32_t keyGap) : panel_(panel), keyGap_(keyGap) {
        grid_ = NewItem<CZuUILayoutGrid>();
        grid_->SetSizeToSpace(true);
        grid_->AddColumn(0, kZuUIUnbounded);
    }
    // Opens a row below an optional gap. An indent counts tens of units, so 12 puts a spacer of
    // 120 at each end of the row.
    void NewRow(int32_t gap, int32_t indent) {
        if (gap != 0) AddToGrid(NewSpacer({0, gap}, true));
        // Closes the previous row. This has to happen before row_ and rowIndent_ are replaced,
        // since the closing spacer belongs to the old row and uses its indent.
        if (row_) EdgeSpacer();
        row_ = NewItem<CZuUILayoutHorizontal>();
        row_->SetSizeToSpace(true);
        AddToGrid(row_);
        rowIndent_ = indent;
        firstInRow_ = true;
        EdgeSpacer();
    }
    // A null element is ignored without leaving a gap, which covers a special key number out of
    // range. Before the first NewRow there is no row, so nothing is added then either.
    void AddKey(CZuUIElement* element) override {
        if (!element || !row_) return;
        // The gap goes before each key except the first, so ten keys get nine gaps and none
        // touches the edge spacers.
        if (!firstInRow_) row_->AddLayoutItem(NewSpacer({keyGap_, 0}, true), 0, 0, 0, {0, 0});
        firstInRow_ = false;
        panel_->AddChild(element);
        row_->AddElement(element, 0, 0, 0, {0, 0});
    }
    void AddSpecial(int32_t type) { AddKey(CZuUISoftKeyboardBuilder::CreateSpecialKey(type)); }
    // To be called once, after the last key: it closes the open row, adds the bottom gap and hands
    // over the grid, which the caller must put into the panel's layout. A second call would add
    // the closing spacers again.
    CZuUILayoutGrid* EndRows(int32_t gap) {
        if (row_) EdgeSpacer();
        if (gap != 0) AddToGrid(NewSpacer({0, gap}, true));
        return grid_;
    }

private:
    void AddToGrid(CZuUILayoutItem* item) {
        // The count before AddRow is the index of the row about to be added: with four rows
        // present the item goes into row 4, the fifth.
        int16_t r = int16_t(grid_->GetNumRows());
        grid_->AddRow(0, kZuUIUnbounded);
        grid_->AddLayoutItem(item, 0, r, 1, 1, 0, 0, {0, 0});
    }
    void EdgeSpacer() {
        if (rowIndent_ != 0) row_->AddLayoutItem(NewSpacer({rowIndent_ * 10, 0}, false), 0, 0, 0, {0, 0});
    }

    CZuUIElement* panel_;
    CZuUILayoutGrid* grid_ = nullptr;
    // Null until the first NewRow; afterwards the row that still lacks its closing spacer.
    CZuUILayoutHorizontal* row_ = nullptr;
    int32_t keyGap_;
    int32_t rowIndent_ = 0;
    bool firstInRow_ = false;
};

// Null for a row or column the table does not have. BuildNumpad depends on this when its group
// table is empty or smaller than the digit table.
const char* Cell(const ZuUIKeyTable& table, uint32_t row, uint32_t column) {
    const CZuPropertyStringList* r = table.Get(row);
    const CZuPropertyString* s = r ? r->Get(column) : nullptr;
    return s ? s->Text() : nullptr;
}

uint32_t RowSize(const ZuUIKeyTable& table, uint32_t row) {
    const CZuPropertyStringList* r = table.Get(row);
    return r ? r->Size() : 0;
}

// The panel has no layout yet; each caller sets one when its rows are complete.
CZuUIElement* NewPanel(const char* name) {
    CZuUIElement* panel;
    {
        CZuUIElementBucketScope scope;
        panel = new CZuUIElement();
        panel->SetFocusHandler(new CZuUIFocusHandler2D());
    }
    panel->SetName(name);
    panel->SetSizeToContent(true);
    panel->SetStyle(CZuUIStyle("<softkeyboard_keys_style>"));
    return panel;
}

// Lays out the table's rows and then a row of function keys. The kind is 0 for lower case, 1 for
// upper case, 2 for numbers and 3 for symbols; it must be in that range, as it indexes the array
// below. The built-in letters give four key rows and five gaps, so nine grid rows.
void BuildLetterRows(CGridOfHorizontalRows& rows, int32_t kind, int32_t inputType, const ZuUIKeyTable& table) {
    static constexpr int32_t kLastRowFirst[] = {kShiftKey, kShiftKey, kMoreSymbolsKey, kNumbersKey};
    uint32_t n = table.Size();
    for (uint32_t i = 0; i < n; ++i) {
        // The second row is indented by 120 units at each end and the others by 10, which sets the
        // nine letters of the middle row in from the ten above.
        rows.NewRow(6, i == 1 ? 12 : 1);
        // Taken from the table size, so a replaced table with more or fewer rows still has the
        // shift or switch key and the delete key on its last row. An empty table leaves just the
        // function row.
        bool last = i + 1 == n;
        if (last) rows.AddSpecial(kLastRowFirst[kind]);
        for (uint32_t k = 0; k < RowSize(table, i); ++k)
            rows.AddKey(CZuUISoftKeyboardBuilder::CreateLetterKey(Cell(table, i, k)));
        if (last) rows.AddSpecial(kDeleteKey);
    }
    rows.NewRow(9, 2);
    // Letter panels offer the ".?123" key, the other two "ABC" to go back.
    rows.AddSpecial(kind <= 1 ? kSymbolsKey : kLettersKey);
    // Type 1, the url panels, gives up the space bar for ".", "/" and ".com"; type 2, the email
    // panels, keeps it and adds "@" and ".".
    if (inputType == 1) {
        for (int32_t t : {kDotKey, kSlashKey, kDotComKey}) rows.AddSpecial(t);
    } else if (inputType == 2) {
        for (int32_t t : {kSpaceBar, kAtKey, kDotKey}) rows.AddSpecial(t);
    } else {
        rows.AddSpecial(kSpaceBar);
    }
    rows.AddSpecial(kEnterKey);
}

// --- built-in tables

struct BuiltIn {
    const char* name;
    // Rows not given are null and are skipped when the table is made; "symbols" uses all five.
    const char* rows[5];
    bool groups;  // rows of three space-separated letter groups, not of single characters
};

// Each name is also the property under which the keyboard element can supply its own table.
constexpr BuiltIn kBuiltIns[] = {
    {"keyboardLower", {"qwertyuiop", "asdfghjkl", "zxcvbnm"}, false},
    {"keyboardUpper", {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}, false},
    {"keyboardNumbers", {"1234567890", "-/:;()$&@\"", ".,?!'"}, false},
    {"keyboardSymbols", {"[]{}#%^*+=", "_\\|~<>\u20ac\u00a5\u00a3\u2022", ".,?!'"}, false},
    {"symbols", {":;,.?!", "=+-*/\\", "#\u00a3$%^&", "(){}[]<>", "@_~'`\""}, false},
    {"numpad", {"123", "456", "789"}, false},
    {"numpadLower", {". abc def", "ghi jkl mno", "pqrs tuv wxyz"}, true},
    {"numpadUpper", {". ABC DEF", "GHI JKL MNO", "PQRS TUV WXYZ"}, true},
};

CZuPropertyStringList SplitRow(const char* row, bool groups) {
    CZuPropertyStringList out;
    if (!groups) {
        // Splits by UTF-8 character and not by byte, so the euro sign, three bytes long, makes one
        // key.
        ZuUIUtf8Char c;
        for (const char* p = row; ZuUIUtf8Next(&p, c);) out.Append(CZuPropertyString(c));
        return out;
    }
    // Holds 15 bytes and the terminator; a longer group would be cut and its rest become the next
    // entry. The row ". abc def" gives ".", "abc" and "def". A row should not begin with a space,
    // as that makes an empty first entry.
    char piece[16];
    for (const char* p = row; *p;) {
        uint32_t n = 0;
        while (p[n] && p[n] != ' ' && n + 1 < sizeof(piece)) ++n;
        std::memcpy(piece, p, n);
        piece[n] = 0;
        out.Append(CZuPropertyString(piece));
        p += n;
        while (*p == ' ') ++p;
    }
    return out;
}

}  // namespace

// An unknown name gives an empty table.
ZuUIKeyTable CZuUISoftKeyboardBuilder::BuiltInTable(const char* name) {
    ZuUIKeyTable table;
    for (const BuiltIn& b : kBuiltIns) {
        if (std::strcmp(b.name, name) != 0) continue;
        for (const char* row : b.rows)
            if (row) table.Append(SplitRow(row, b.groups));
    }
    return table;
}

ZuUIKeyTable CZuUISoftKeyboardBuilder::GetTable(const char* name) const {
    ZuUIKeyTable table;
    // A table found on the keyboard is used as it is, even when empty; the built-in one serves
    // only when there is no keyboard or it lacks the property.
    if (CZuUIElement* k = keyboard_.Get(); k && k->GetProperty(name, &table, false)) return table;
    return BuiltInTable(name);
}

CZuUISoftKey* CZuUISoftKeyboardBuilder::CreateSpecialKey(int32_t type) {
    if (type < 0 || type >= int32_t(sizeof(kSpecials) / sizeof(kSpecials[0]))) return nullptr;
    return MakeKey(kSpecials[type], nullptr, nullptr);
}

CZuUISoftKey* CZuUISoftKeyboardBuilder::CreateLetterKey(const char* character) {
    // The same text is both what the key stands for and its caption.
    CZuUISoftKey* key = MakeKey(kSpecials[10], character, character);
    key->SetSizeHint({420, 320});
    return key;
}

CZuUISoftKey* CZuUISoftKeyboardBuilder::CreateChooserKey(const char* character) {
    return MakeKey(kSpecials[0], character, character);
}

// A digit key, with a letter group when one is given: "2" with "abc" has the character "2", the
// keyGroup "abc" and two contents, the digit first.
CZuUISoftKey* CZuUISoftKeyboardBuilder::CreatePadKey(const char* digit, const char* group) {
    CZuUISoftKey* key = MakeKey(kSpecials[1], digit, digit);
    if (!group) return key;
    key->Properties().SetProperty("keyGroup", CZuPropertyString(group));
    CZuUIStyleList contents;
    // MakeKey has already stored the digit's content, so the list is read back, extended and set
    // again; setting a new list alone would lose the digit.
    key->GetPropertyStyleList("keyContent", &contents, false);
    contents.Append(ContentStyle({kTxt, group}, false));
    key->Properties().SetProperty("keyContent", contents);
    return key;
}

CZuUIElement* CZuUISoftKeyboardBuilder::BuildKeyboardPanel(int32_t inputType, int32_t kind) {
    static constexpr const char* kTables[] = {"keyboardLower", "keyboardUpper", "keyboardNumbers", "keyboardSymbols"};
    static constexpr const char* kNames[3][4] = {
        {"lower_alpha_panel", "upper_alpha_panel", "numbers_panel", "symbols_panel"},
        {"url_lower_alpha_panel", "url_upper_alpha_panel", "url_numbers_panel", "url_symbols_panel"},
        {"email_lower_alpha_panel", "email_upper_alpha_panel", "email_numbers_panel", "email_symbols_panel"}};
    // Guards the array lookups below, including the one by kind in BuildLetterRows.
    if (inputType < 0 || inputType > 2 || kind < 0 || kind > 3) return nullptr;
    CZuUIElement* panel = NewPanel(kNames[inputType][kind]);
    CZuUIImage* background;
    {
        CZuUIElementBucketScope scope;
        background = new CZuUIImage();
    }
    background->SetStyle(CZuUIStyle("<img_keyboard_background>"));
    panel->AddChild(background);
    CGridOfHorizontalRows rows(panel, 3);
    BuildLetterRows(rows, kind, inputType, GetTable(kTables[kind]));
    CZuUILayoutGrid* keys = rows.EndRows(2);
    auto* layout = NewItem<CZuUILayout>();
    layout->SetSizeToSpace(true);
    // The background and the key grid are two items of one layout, so the image does not take up a
    // grid row.
    layout->AddElement(background, 1, 1, {0, 0});
    layout->AddLayoutItem(keys, 1, 1, {5, 0});
    panel->SetLayout(layout);
    return panel;
}

CZuUIElement* CZuUISoftKeyboardBuilder::BuildSymbolChooser() {
    CZuUIElement* panel = NewPanel("symbols_chooser");
    CGridOfHorizontalRows rows(panel, 3);
    ZuUIKeyTable table = GetTable("symbols");
    for (uint32_t i = 0; i < table.Size(); ++i) {
        rows.NewRow(2, 0);
        // Chooser keys get no size hint here, unlike letter keys.
        for (uint32_t k = 0; k < RowSize(table, i); ++k) rows.AddKey(CreateChooserKey(Cell(table, i, k)));
    }
    panel->SetLayout(rows.EndRows(2));
    return panel;
}

CZuUIElement* CZuUISoftKeyboardBuilder::BuildNumpad(int32_t index) {
    static constexpr const char* kNames[] = {"lower_alpha_numpad", "upper_alpha_numpad", "numeric_numpad"};
    static constexpr int32_t kRowEnd[] = {kSpace, kPadShift, kPadDelete};
    if (index < 0 || index > 2) return nullptr;
    CZuUIElement* panel = NewPanel(kNames[index]);
    ZuUIKeyTable digits = GetTable("numpad");
    ZuUIKeyTable groups;
    // The numeric pad leaves groups empty, so its digits are made without a letter group.
    if (index < 2) groups = GetTable(index == 0 ? "numpadLower" : "numpadUpper");
    CGridOfHorizontalRows rows(panel, 3);
    for (uint32_t r = 0; r < digits.Size(); ++r) {
        rows.NewRow(2, 0);
        for (uint32_t k = 0; k < RowSize(digits, r); ++k) rows.AddKey(CreatePadKey(Cell(digits, r, k), Cell(groups, r, k)));
        // The first three rows end with space, shift and delete. The test keeps a replaced table
        // with more rows inside kRowEnd; its further rows get no end key.
        if (r < 3) rows.AddSpecial(kRowEnd[r]);
    }
    rows.NewRow(2, 0);
    // The bottom row starts with the "*" key and ends with enter. The numeric pad has a plain "0"
    // between them, while the letter pads use row 3, which shows "0" but has a space as its
    // character.
    rows.AddSpecial(2);
    if (index == 2) {
        rows.AddKey(CreatePadKey("0", nullptr));
        rows.AddSpecial(5);
    } else {
        rows.AddSpecial(3);
        // Rows 4 and 5 look the same and differ in key type: the lower case pad gets type 11, the
        // upper case and numeric pads type 9.
        rows.AddSpecial(index == 1 ? 5 : 4);
    }
    rows.AddSpecial(kPadEnter);
    panel->SetLayout(rows.EndRows(2));
    return panel;
}

}  // namespace zu
