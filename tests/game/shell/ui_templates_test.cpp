// The game's element templates through the writers and back: a group joined from a texture
// part, a UI part and a font part, loaded by the resource manager, each template cloned and
// compared with what the UI writer wrote (tree, properties, tags and handler bindings).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/element/ui_element.h"
#include "game/shell/widgets/check_box.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/engine/ui/uires_group.h"
#include "tools/fontwrite/font_writer.h"

namespace zu::test {
namespace {

// AdviceView names no parent, so it is a second root and is cloned on its own. The label has no
// tag, which gives the tag check below its negative case.
const char* const kTemplates = R"(
group WyMR flags 1
sheet zuui
uiset CZuUILabel sheet zuui
prop font Trebuchet19
element BuildController size 480 320
prop OnButtonClick [ class:ManagementController.cancelDialog ]
element Shrine class CZuUIButton parent BuildController size 80 40 pos 10 200 tag 1
prop OnButtonClick [ class:BuildController.buildTapped ]
element Temple class CZuUIButton parent BuildController tag 2
prop OnButtonClick [ class:BuildController.buildTapped BuildController.refresh ]
element sizeExplorationLabel class CZuUILabel parent BuildController
prop caption "-"
element Cheif_1 class CCheckBox parent BuildController tag 3
element AdviceView class CZuUIElement size 200 400
)";

class UITemplates : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // CCheckBox belongs to the game, not the UI library, so the factory must know it before
        // Cheif_1 can be cloned. It is added after the base set-up and removed before the base
        // tear-down.
        ZuClassFactoryAdd("CCheckBox", &wymr::CCheckBox::Create, sizeof(wymr::CCheckBox));
    }
    void TearDown() override {
        ZuClassFactoryRemove(ZuStringHash("CCheckBox"));
        UITest::TearDown();
    }
};

TEST_F(UITemplates, EveryTemplateClonesAsWritten) {
    std::string error;
    groupbin::Group group, textures, fonts, ui;
    // Each part is parsed apart and has its own error check, so a failure names the part that
    // caused it.
    ASSERT_TRUE(groupbin::ParseGroupText("group WyMR flags 1\ntexture White64x64 format ABGR_8888 width 64 height 64 "
                                         "fill 0xffffffff\n",
                                         &textures, &error))
        << error;
    ASSERT_TRUE(fontwrite::ParseFontText("group WyMR\nfaces /usr/share/fonts/truetype/dejavu\n"
                                         "font Trebuchet19 DejaVuSans.ttf points 9\n",
                                         &fonts, &error))
        << error;
    uires::Resources res;
    ASSERT_TRUE(uires::ParseText(kTemplates, &res, &error)) << error;
    ASSERT_TRUE(uires::BuildGroup(res, &ui, &error)) << error;
    // The parts become one group because the UI part refers to the font Trebuchet19 by name, and
    // that font is defined in the font part.
    for (const groupbin::Group* part : {&textures, &ui, &fonts}) ASSERT_TRUE(groupbin::MergeGroup(&group, *part, &error)) << error;
    groupbin::Bytes bytes = groupbin::WriteGroup(group, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    // The file name is the group's name plus ".bin", under the rom folder, which is where the
    // LoadGroup call below finds it.
    Put(base_ / "rom" / "WyMR.group.bin", std::string(bytes.begin(), bytes.end()));

    CZuResGroup* g = ZuResManager()->LoadGroup("WyMR.group", false);
    ASSERT_NE(g, nullptr) << ZuResLastLoadError();
    // Finding one resource from each part shows that the merge kept all three.
    EXPECT_NE(g->GetResNamed("zuui", "CZuUIStylesheet", 0), nullptr);
    EXPECT_NE(g->GetResNamed("Trebuchet19", "CZuGxFont", 0), nullptr);
    EXPECT_NE(g->GetResNamed("White64x64", "CZuTexture", 0), nullptr);

    for (const char* name : {"BuildController", "AdviceView"}) {
        std::unique_ptr<CZuUIElement> copy(ZuUICloneElementResource(name, g));
        ASSERT_NE(copy, nullptr) << name;
        // Writing the clone back and comparing bytes covers the whole tree at once, so a property
        // lost or changed at any depth fails here.
        EXPECT_EQ(Write(copy.get()), UiresElementBytes(res, name)) << name;
    }
    // A fresh clone is checked by name, class and tag, which gives a readable failure where the
    // byte comparison only says that something differs.
    std::unique_ptr<CZuUIElement> screen(ZuUICloneElementResource("BuildController", g));
    ASSERT_NE(screen, nullptr);
    struct Child {
        const char* name;
        const char* className;
        const char* tag;  // null: none
    } children[] = {{"Shrine", "CZuUIButton", "1"},
                    {"Temple", "CZuUIButton", "2"},
                    {"sizeExplorationLabel", "CZuUILabel", nullptr},
                    {"Cheif_1", "CCheckBox", "3"}};
    // Only the four elements with BuildController as parent count. This stops the test before the
    // loop if one is absent or extra.
    ASSERT_EQ(screen->GetNumChildren(), std::size(children));
    for (const Child& c : children) {
        CZuUIElement* e = screen->FindChild(c.name, false);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_STREQ(e->GetClassName(), c.className) << c.name;
        CZuPropertyString tag;
        // A missing tag must be reported as false, not as an empty text, because the label's row
        // expects no tag at all.
        const bool tagged = e->Properties().GetPropertyString("tag", &tag, true, false);
        EXPECT_EQ(tagged, c.tag != nullptr) << c.name;
        if (c.tag && tagged) {
            EXPECT_STREQ(tag.Text(), c.tag) << c.name;
        }
    }
}

}  // namespace
}  // namespace zu::test
