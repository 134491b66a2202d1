/*
 * Checks the exact bytes and the error messages of the UI resource writer. Single values go
 * straight from a type name and its tokens to EncodeValue, while whole sources go through
 * ParseText into a Resources, which EncodeElement or BuildGroup then turns into stored form.
 * Results are compared as hex, and error texts as substrings. The order matters for errors: some
 * mistakes are refused while the text is read, others when the group is built.
 */
#include <gtest/gtest.h>

#include "tools/uires/uires.h"

namespace {

// Gives two lower-case digits a byte, so a failed comparison prints readable bytes. The buffer
// holds the two digits and the terminating zero.
std::string Hex(const groupbin::Bytes& b) {
    std::string s;
    char t[4];
    for (uint8_t v : b) {
        std::snprintf(t, sizeof(t), "%02x", v);
        s += t;
    }
    return s;
}

TEST(UiRes, ValuesInTheirStoredForm) {
    struct Case {
        const char* type;
        std::vector<std::string> tokens;
        uint32_t version;
        const char* hex;
    };
    // Numbers are stored low byte first: zufixed 1.5 is 1.5 * 4096 = 0x1800, so 00180000, and
    // zusfixed -0.5 is -2048 in two bytes, 00f8. The version picks the form: a float has an extra
    // zero byte at 0x30604, and the alignment grows from two bytes to four at 0x30405. A string's
    // count includes its terminator, so "abc" counts 4, and a list is its count and then its
    // items.
    const Case cases[] = {
        {"zufixed", {"1.5"}, 0x30702, "00180000"},
        {"zusfixed", {"-0.5"}, 0x30702, "00f8"},
        {"float", {"1"}, 0x30702, "0000803f"},
        {"float", {"1"}, 0x30604, "0000803f00"},
        {"ZuUIAlignmentV", {"2"}, 0x30404, "0200"},
        {"ZuUIAlignmentV", {"2"}, 0x30405, "02000000"},
        {"CZuPropertyString", {"abc"}, 0x30702, "0400000061626300"},
        {"CZuPropertyList<int32>", {"[", "7", "9", "]"}, 0x30702, "020000000700000009000000"},
        {"CZuPropertyList<int32>", {"[", "]"}, 0x30702, "00000000"},
        {"CZuTexture*", {"-"}, 0x30702, "00000000"},
        {"CZuUILayoutForm::Dimension", {"1", "-", "4"}, 0x30702, "001000000000000004000000"},
    };
    for (const Case& c : cases) {
        groupbin::Bytes out;
        std::string error;
        ASSERT_TRUE(uires::EncodeValue(c.type, c.tokens, c.version, &out, &error)) << c.type << ": " << error;
        EXPECT_EQ(Hex(out), c.hex) << c.type;
    }
}

TEST(UiRes, BadSourcesNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"set a\n", "line 2: no group statement"},
        {"group g\nprop a int32 1\n", "line 2: prop comes after a set"},
        {"group g\nset s\nprop a int8 200\n", "line 3: '200' is no number in range"},
        {"group g\nset s\nprop a CZuStringS 0123456789012345678901234567890123\n", "line 3: text too long"},
        {"group g\nset s\nprop a Unknown 1\n", "line 3: unknown property type 'Unknown'"},
        {"group g\nset s\nprop a CZuVec2 1 2 3\n", "line 3: too many values"},
        {"group g\nset s\nprop a CZuPropertyList<int32> [ 1\n", "line 3: a list ends with ']'"},
        {"group g\ndefine a bool maybe\n", "line 2: a bool is true or false"},
        {"version 3\n", "line 1: version wants"},
        {"group g\nuiset s inline nowhere\n", "line 2: no inline set 'nowhere'"},
        {"group g\nelement b class CZuUIButton tag one\n", "line 2: tag wants a number"},
        {"group g\nelement b class CZuUIButton tag\n", "line 2: option tag wants a value"},
        {"group g\ninline a inline a\n", "line 2: no inline set 'a'"},
        {"group g\nuiset s sheet later\n", "line 2: no sheet 'later'"},
        {"group g\nset s style x\n", "line 2: unknown option 'style'"},
        {"group g\nset s\nprop slot two\n", "line 3: 'two' is no number"},
        {"group g\nelement a parent b\n", "line 2: no element 'b'"},
        {"group g\ncontainer c CZuUILayoutItemContainer\n", "line 2: container wants 'in'"},
        {"group g\nlayout l CZuUILayoutSpacer\n", "line 2: 'CZuUILayoutSpacer' is no layout class"},
        {"group g\nlayout l CZuUILayout\nspacer s in l\n", "line 3: no container 'l'"},
        {"group g\nelement a size 1\n", "line 2: option size wants a value"},
        {"group g\nelement a\nprop OnButtonClick [ class:.x ]\n", "line 3: '.x' is no handler reference"},
    };
    for (const Case& c : cases) {
        uires::Resources res;
        std::string error;
        EXPECT_FALSE(uires::ParseText(c.text, &res, &error)) << c.text;
        // The table may hold just the start of a message, as in "version wants", so the error is
        // searched for it and not compared whole.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A name given twice in one set is refused when the group is built.
    uires::Resources res;
    groupbin::Group g;
    std::string error;
    // The names differ only in case and still count as the same one. Parsing has to succeed here,
    // to show that the check belongs to BuildGroup.
    ASSERT_TRUE(uires::ParseText("group g\nset s\nprop a int32 1\nprop A int32 2\n", &res, &error)) << error;
    EXPECT_FALSE(uires::BuildGroup(res, &g, &error));
    EXPECT_NE(error.find("given twice"), std::string::npos) << error;
}

TEST(UiRes, StylesInlineSetsAndDefinedTypes) {
    uires::Resources res;
    std::string error;
    ASSERT_TRUE(uires::ParseText("group g\ninline a style base\nprop slot 7\n"
                                 "uiset s inline a\nprop selection 2\nprop background CZuUIStyle -\n",
                                 &res, &error))
        << error;
    // The inline set is kept apart in res.inlines, so only the uiset counts here.
    ASSERT_EQ(res.sets.size(), 1u);
    EXPECT_EQ(res.sets[0].properties[0].type, "int32");  // from the UI's defines
    groupbin::Bytes out;
    ASSERT_TRUE(uires::EncodeValue("CZuUIStyle", {"base"}, 0x30702, &out, &error));
    // The first four bytes are taken from the output itself, so this line holds the length at five
    // and the last byte, the has-inline flag, at 0.
    EXPECT_EQ(Hex(out), Hex(groupbin::Bytes{out.begin(), out.begin() + 4}) + "00");
    out.clear();
    ASSERT_TRUE(uires::EncodeValue("CZuUIStyle", {"inline", "a"}, 0x30702, &out, &error, &res)) << error;
    // name, has-inline, then the inline set: its name, no parent, no binding, one property, its style.
    groupbin::Bytes want;
    groupbin::PutU32(want, groupbin::Hash("a"));
    want.push_back(1);
    // The name's hash comes twice: first as the style's reference, then as the name of the set
    // stored inside it.
    groupbin::PutU32(want, groupbin::Hash("a"));
    groupbin::PutU32(want, 0);
    groupbin::PutU32(want, 0);
    groupbin::PutU16(want, 1);
    groupbin::PutU32(want, groupbin::Hash("slot"));
    groupbin::PutU32(want, groupbin::Hash("int32"));
    groupbin::PutU32(want, 7);
    groupbin::PutU32(want, groupbin::Hash("base"));
    // The set's own style has the same form as the outer one, a name and a flag. As base is not
    // inline, the nesting ends with this 0.
    want.push_back(0);
    EXPECT_EQ(Hex(out), Hex(want));
    // An inline set that holds itself is refused.
    res.inlines[0].properties.push_back({"focus", "CZuUIStyle", {"inline", "a"}});
    groupbin::Group g;
    // The cycle was put into the parsed data directly, so BuildGroup itself has to stop it: a
    // holds focus, which holds a again.
    EXPECT_FALSE(uires::BuildGroup(res, &g, &error));
    EXPECT_NE(error.find("too deep"), std::string::npos) << error;
}

TEST(UiRes, TableAndPickerViewsStoreTheirSourceObject) {
    // What follows the element's handler count, for each case.
    struct Case {
        const char* line;
        std::vector<uint32_t> tail;
    };
    // A source is stored as two hashes, its class and then the element's own name. A table view
    // without a source, or a source of "-", stores a single 0, and an element without a class has
    // none of these fields.
    const Case cases[] = {
        {"element v class CZuUITableView source CRows", {groupbin::Hash("CRows"), groupbin::Hash("v")}},
        {"element v class CZuUIPickerView source CWheels", {groupbin::Hash("CWheels"), groupbin::Hash("v")}},
        {"element v class CZuUITableView", {0}},
        {"element v class CGameList source -", {0}},
        {"element v class CGameList source CRows", {groupbin::Hash("CRows"), groupbin::Hash("v")}},
        {"element v", {}},
    };
    for (const Case& c : cases) {
        uires::Resources res;
        std::string error;
        ASSERT_TRUE(uires::ParseText(std::string("group g\n") + c.line + "\n", &res, &error)) << error;
        groupbin::Bytes out;
        ASSERT_TRUE(uires::EncodeElement(res, 0, &out, &error)) << error;
        groupbin::Bytes tail;
        groupbin::PutU32(tail, 0);  // no event handlers
        for (uint32_t v : c.tail) groupbin::PutU32(tail, v);
        // The tail is cut from the end of the output below, so the output must be at least that
        // long for the iterators to be valid.
        ASSERT_GE(out.size(), tail.size()) << c.line;
        EXPECT_EQ(Hex({out.end() - long(tail.size()), out.end()}), Hex(tail)) << c.line;
    }
}

}  // namespace
