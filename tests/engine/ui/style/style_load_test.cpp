/*
 * Builds a resource group from text, loads it through the engine's resource manager and checks
 * that styles resolve and survive being written back. The source text is encoded by the uires tool
 * code into a group file, and the parsed resources stay in hand beside the loaded objects.
 * Property lookups then walk the loaded sets. At the end the parsed sets and sheets are encoded
 * once more and compared byte for byte with what the engine writes.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"
#include "tests/engine/ui/uires_group.h"

namespace zu::test {
namespace {

class StyleLoad : public UITest {
protected:
    // The file has to be on disk under base_ before LoadGroup runs, and it carries the group's
    // name: ui_styles goes to rom/ui_styles.bin. res is filled on the way and is what the
    // write-back loops run over.
    CZuResGroup* Load(const char* name, const std::string& text, uires::Resources* res) {
        groupbin::Bytes bytes = UiresGroupBytes(text, res);
        Put(base_ / "rom" / (std::string(name) + ".bin"), std::string(bytes.begin(), bytes.end()));
        return ZuResManager()->LoadGroup(name, false);
    }
    // The engine's output is expected to start with the hash of the name, which the tool's
    // encoding in data does not carry, so it is put in front here. A failed null check returns
    // from this helper alone and the caller's loop goes on.
    void ExpectSame(CZuManaged* loaded, const std::string& name, const groupbin::Bytes& data) {
        ASSERT_NE(loaded, nullptr) << name;
        std::string want;
        U32(want, groupbin::Hash(name));
        want.append(data.begin(), data.end());
        EXPECT_EQ(Write(loaded), want) << name;
    }
};

const char* const kStyleSource = R"(
group ui_styles
sheet common
uiset button sheet common
prop slot 1
prop caption "Common"
sheet night parent common
uiset button sheet night style button
prop selection 2
inline special style button
prop slot 7
uiset panel inline special
prop background CZuUIStyle inline special
prop buttonStyles CZuPropertyList<CZuUIStyle> [ button inline special - ]
uiset plain style button
set fallback
prop slot 9
uiset user style fallback
)";

TEST_F(StyleLoad, WrittenSheetsAndSetsResolveAndWriteBackEqual) {
    uires::Resources res;
    CZuResGroup* g = Load("ui_styles", kStyleSource, &res);
    ASSERT_NE(g, nullptr) << ZuResLastLoadError();
    auto* night = static_cast<CZuUIStylesheet*>(g->GetResNamed("night", "CZuUIStylesheet", 0));
    auto* common = static_cast<CZuUIStylesheet*>(g->GetResNamed("common", "CZuUIStylesheet", 0));
    ASSERT_NE(night, nullptr);
    ASSERT_EQ(night->Parent(), common);
    auto* panel = static_cast<CZuUIPropertySet*>(g->GetResNamed("panel", "CZuUIPropertySet", 0));
    auto* plain = static_cast<CZuUIPropertySet*>(g->GetResNamed("plain", "CZuUIPropertySet", 0));
    auto* user = static_cast<CZuUIPropertySet*>(g->GetResNamed("user", "CZuUIPropertySet", 0));
    ASSERT_TRUE(panel && plain && user);
    ZuUIStyleManager()->SetStylesheet(night);
    // plain -> night's button -> common's button.
    int32_t slot = 0, selection = 0;
    ASSERT_TRUE(plain->GetProperty("slot", &slot, true, true));
    ASSERT_TRUE(plain->GetProperty("selection", &selection, true, true));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(selection, 2);
    // panel -> its inline set -> night's button.
    ASSERT_TRUE(panel->Style().HasInline());
    ASSERT_TRUE(panel->GetProperty("slot", &slot, true, true));
    ASSERT_TRUE(panel->GetProperty("selection", &selection, true, true));
    EXPECT_EQ(slot, 7);
    EXPECT_EQ(selection, 2);
    // A plain property set among the resources is the last fallback.
    ASSERT_TRUE(user->GetProperty("slot", &slot, true, true));
    EXPECT_EQ(slot, 9);
    CZuUIStyleList list;
    ASSERT_TRUE(panel->GetProperty("buttonStyles", &list, true, false));
    // Three entries: the named button, the inline set on special, and the dash, which loads as a
    // style that is not set.
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_TRUE(list.Get(1)->HasInline());
    EXPECT_FALSE(list.Get(2)->IsSet());
    // What the engine writes back is what the tool wrote.
    for (const uires::PropertySet& s : res.sets) {
        groupbin::Bytes data;
        std::string error;
        ASSERT_TRUE(uires::EncodeSet(s, res.version, &data, &error, &res)) << error;
        ExpectSame(g->GetResNamed(s.name.c_str(), s.ui ? "CZuUIPropertySet" : "CZuPropertySet", 0), s.name, data);
    }
    for (const uires::Stylesheet& s : res.sheets) {
        groupbin::Bytes data;
        std::string error;
        ASSERT_TRUE(uires::EncodeStylesheet(s, res.version, &data, &error, &res)) << error;
        ExpectSame(g->GetResNamed(s.name.c_str(), "CZuUIStylesheet", 0), s.name, data);
    }
}

}  // namespace
}  // namespace zu::test
