/*
 * Sends one text through the resource tool's writer and the engine's loader, then compares what
 * the engine writes back with what the tool encodes. Load parses the text into res, stores the
 * group as a binary and loads it; ExpectSame then checks each define and set against the encoding
 * of its entry in res. Running it for two format versions keeps the tool and the engine agreed on
 * both layouts.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/property/property_fixture.h"
#include "tests/engine/ui/uires_group.h"

namespace zu::test {
namespace {

class UiResRoundTrip : public PropertyTest {
protected:
    // Writes the text's group as NAME.bin and loads it.
    CZuResGroup* Load(const char* name, const std::string& text, uires::Resources* res) {
        // Fills res as well as the bytes, so the caller can encode the same parsed entries again
        // for the comparison.
        groupbin::Bytes bytes = UiresGroupBytes(text, res);
        PutBytes(std::string(name) + ".bin", bytes);
        return M().LoadGroup(name, false);
    }
    // The engine's stored form of a loaded object against the tool's.
    void ExpectSame(CZuManaged* loaded, const std::string& name, const groupbin::Bytes& data, uint32_t version) {
        ASSERT_NE(loaded, nullptr) << name;
        std::string want;
        // An object's stored form begins with its name hash, which the tool's encoded data leaves
        // out, so it is put in front.
        U32(want, groupbin::Hash(name));
        want.append(data.begin(), data.end());
        EXPECT_EQ(Write(loaded, version), want) << name;
    }
};

// Takes two strings through snprintf: the version, and a last line that may be empty. A percent
// sign added to the text would have to be doubled.
const char* const kSource = R"(
version %s
group ui_fixture
define caption CZuPropertyString ""
define scale zufixed 1.0
define selection int32 -1
define layout CZuUILayout*
define alignH ZuUIAlignmentH 0
set base
prop colour CZuColour 255 255 255 64
prop sizeMin CZuVec2 10 -20
set button parent base
prop caption CZuPropertyString "Press me"
prop enabled bool true
prop spacing int16 -3
prop scale zufixed 1.5
prop rotation zuangle 1024
prop margin CZuSVec2 2 3
prop name CZuStringS ok
prop alignH ZuUIAlignmentH 2
prop keyboardLayout CZuUITextInput::EKeyboardLayout 1
prop area CZuUIRect 1 2 3 4
prop left CZuUILayoutForm::Dimension 0.5 base 3
prop selectionSet CZuPropertyList<int32> [ 7 9 ]
prop others CZuPropertyList<CZuPropertySet*> [ base button ]
prop symbols CZuPropertyList<CZuPropertyList<CZuPropertyString>> [ [ a b ] [ ] [ "c d" ] ]
prop style CZuPropertySet* base
prop drawableType hash border
%s)";

TEST_F(UiResRoundTrip, WriterLoadWriteBackGivesEqualBytes) {
    // Old binaries read floats in 5 bytes, which the engine does not write back.
    for (const char* version : {"3.7.2", "3.4.4"}) {
        // The filled-in text has to fit; snprintf would cut a longer one short.
        char text[2048];
        bool old = std::strcmp(version, "3.7.2") != 0;
        std::snprintf(text, sizeof(text), kSource, version, old ? "" : "prop alpha float 0.25\n");
        uires::Resources res;
        CZuResGroup* g = Load("ui_fixture", text, &res);
        if (!g) for (auto& e : EngineErrors()) ADD_FAILURE() << e;
        ASSERT_NE(g, nullptr) << version << ": " << ZuResLastLoadError();
        for (const uires::Define& d : res.defines) {
            groupbin::Bytes data;
            ASSERT_TRUE(uires::EncodeDefine(d, res.version, &data, nullptr));
            ExpectSame(g->GetResNamed(d.name.c_str(), "CZuPropertyDefine", 0), d.name, data, res.version);
        }
        for (const uires::PropertySet& s : res.sets) {
            groupbin::Bytes data;
            ASSERT_TRUE(uires::EncodeSet(s, res.version, &data, nullptr));
            ExpectSame(g->GetResNamed(s.name.c_str(), "CZuPropertySet", 0), s.name, data, res.version);
        }
        // Loaded values answer through the accessors, defaults and parents included.
        auto* button = static_cast<CZuPropertySet*>(g->GetResNamed("button", "CZuPropertySet", 0));
        CZuColour colour{};
        // The button does not set a colour, so this comes from its parent, base.
        EXPECT_TRUE(button->GetProperty("colour", &colour, false, true));
        EXPECT_EQ(colour, (CZuColour{255, 255, 255, 64}));
        int32_t selection = 0;
        // Neither set holds a selection; the -1 is the define's default.
        EXPECT_TRUE(button->GetProperty("selection", &selection, false, true));
        EXPECT_EQ(selection, -1);
        ZuUIAlignmentH align{};
        EXPECT_TRUE(button->GetPropertyAlignH("alignH", &align, false, true));
        EXPECT_EQ(align, kZuUIAlignRight);
        CZuPropertyString caption;
        EXPECT_TRUE(button->GetPropertyString("caption", &caption, false, true));
        EXPECT_STREQ(caption.Text(), "Press me");
        // The next version loads a group of the same name, so this one has to go first.
        M().DestroyGroup(g);
    }
}

}  // namespace
}  // namespace zu::test
