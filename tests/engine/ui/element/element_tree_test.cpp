/*
 * Loads a UI tree from group text and checks it through load, activation, cloning and
 * deactivation. The text in kTree is turned into group bytes, put under the fixture's rom folder
 * and loaded by name; the same step fills the resources from which the menu's stored bytes are
 * taken. Those bytes are the yardstick: the menu is written back at each stage and must match them
 * exactly. The test's own screen class has to be in the class factory before the load and is
 * removed afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/focus/focus_handler.h"
#include "engine/ui/layout/box_layout.h"
#include "tests/engine/ui/element/element_fixture.h"
#include "tests/engine/ui/uires_group.h"

namespace zu::test {
namespace {

// A game screen: its own class, the element's stored form.
class GameScreen : public CZuUIElement {
public:
    // Must equal both the class given for menu in kTree and the name registered in SetUp.
    const char* GetClassName() const override { return "CGameScreen"; }
};

// The container title is declared before gap but has order 2, so sorting moves it from index 0 to
// index 1. The test relies on that, and on the spacing, slot and alignment values here, so change
// both together.
const char* const kTree = R"(
group ui_tree
layout rows CZuUILayoutVertical
prop spacing 3
prop sizeToSpace true
container title CZuUILayoutVertical::Item in rows
prop order 2
prop alignH 1
container gap CZuUILayoutVertical::Item in rows style gapStyle
spacer gapSpacer in gap
prop sizeHint 4 4
eventhandler clicks
focushandler tabs
element menu class CGameScreen size 320 200
prop slot 3
prop layout rows
prop eventHandlers [ clicks ]
prop OnButtonClick [ menu.onPlay class:CMenu.onQuit onAny ]
element title parent menu size 100 20 pos 10 10
prop caption "Wy"
element body parent menu style panel
prop visible false
element left parent body
layout columns CZuUILayoutHorizontal of body
container left CZuUILayoutHorizontal::Item in columns
prop border 2 2
container nested CZuUILayoutItemContainer in columns
layout inner CZuUILayout in nested
focushandler bodyTabs of body
eventhandler bodyClicks of body
)";

class ElementTree : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        ZuClassFactoryAddType<GameScreen>("CGameScreen");
    }
    void TearDown() override {
        // Undoes the registration before the base class shuts down; the factory is keyed by the
        // hash of the name here.
        ZuClassFactoryRemove(ZuStringHash("CGameScreen"));
        ElementTest::TearDown();
    }
    CZuResGroup* Load(uires::Resources* out) {
        groupbin::Bytes bytes = UiresGroupBytes(kTree, out);
        Put(base_ / "rom" / "ui_tree.bin", std::string(bytes.begin(), bytes.end()));
        return ZuResManager()->LoadGroup("ui_tree", false);
    }
    static std::string ToolBytes(const uires::Resources& res, const char* name) { return UiresElementBytes(res, name); }
};

TEST_F(ElementTree, LoadedResolvedActivatedAndWrittenBackUnchanged) {
    uires::Resources res;
    CZuResGroup* g = Load(&res);
    // Reports the engine's errors first, because the assertion that follows ends the test.
    if (!g) for (auto& e : EngineErrors()) ADD_FAILURE() << e;
    ASSERT_NE(g, nullptr) << ZuResLastLoadError();
    auto* menu = dynamic_cast<CZuUIElement*>(g->GetResNamed("menu", "CZuUIElement", 0));
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->GetClassName(), "CGameScreen");
    ASSERT_EQ(menu->GetNumChildren(), 2u);
    CZuUIElement* title = menu->FindChild("title", false);
    CZuUIElement* body = menu->FindChild("body", false);
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->GetParent(), menu);
    EXPECT_EQ(title->GetSize(), (CZuVec2{100, 20}));
    EXPECT_EQ(title->GetPos(), (CZuVec2{10, 10}));
    EXPECT_EQ(body->Properties().Style().NameHash(), ZuStringHash("panel"));
    ASSERT_NE(body->GetLayout(), nullptr);
    EXPECT_EQ(body->GetLayout()->GetElement(), body);
    // The layout columns holds two containers, left and nested.
    EXPECT_EQ(body->GetLayout()->GetNumItems(), 2u);
    EXPECT_NE(body->GetFocusHandler(), nullptr);
    EXPECT_EQ(body->GetNumEventHandlers(), 1u);
    EXPECT_EQ(body->GetEventHandler(0)->GetElement(), body);
    // Reference for the four write-back comparisons in this test.
    std::string stored = ToolBytes(res, "menu");
    EXPECT_EQ(Write(menu), stored);

    menu->SetActive(true);
    // The "layout" property made a copy of the stored layout, sorted and holding the title.
    ASSERT_NE(menu->GetLayout(), nullptr);
    EXPECT_TRUE(menu->HasStateFlags(CZuUIElement::kLayoutFromProperty));
    auto* rows = static_cast<CZuUILayoutVertical*>(menu->GetLayout());
    EXPECT_EQ(rows->GetSpacing(), 3);
    EXPECT_TRUE(rows->GetSizeToSpace());
    EXPECT_EQ(rows->GetItem(1)->NameHash(), ZuStringHash("title"));
    EXPECT_TRUE(rows->GetItem(1)->HoldsElement(title));
    EXPECT_EQ(rows->GetItem(1)->GetAlignH(), 1);
    EXPECT_EQ(menu->GetNumEventHandlers(), 1u);
    EXPECT_EQ(menu->GetSlot(), 3);
    EXPECT_FALSE(body->IsVisible());
    EXPECT_TRUE(body->GetLayout()->GetItem(0)->HoldsElement(body->FindChild("left", false)));
    ASSERT_NE(menu->FindSignalConnection(ZuStringHash("OnButtonClick")), nullptr);
    // Activation has built a layout and handlers from properties, yet none of that may leak into
    // the written form.
    EXPECT_EQ(Write(menu), stored);

    // A clone is equal and inactive.
    std::unique_ptr<CZuUIElement> copy(ZuUICloneElementResource("menu", g));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetClassName(), "CGameScreen");
    EXPECT_FALSE(copy->IsActive());
    EXPECT_EQ(Write(copy.get()), stored);
    // Deactivation drops the layout and handler that came from properties, while the properties
    // themselves stay, so the bytes still match.
    menu->SetActive(false);
    EXPECT_EQ(menu->GetLayout(), nullptr);
    EXPECT_EQ(menu->GetNumEventHandlers(), 0u);
    EXPECT_EQ(Write(menu), stored);
}

}  // namespace
}  // namespace zu::test
