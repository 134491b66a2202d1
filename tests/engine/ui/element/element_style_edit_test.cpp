/*
 * Checks how properties and styles are edited through an element, and when the element is told of
 * a change. A probe logs the name hash of each notice. The tests edit it first while inactive,
 * where no notice may come, then activate it, empty the log and edit again. Plain setters stay
 * quiet when the value is the same, while edits inside a style are told each time, under the name
 * of the style property.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "tests/engine/ui/element/element_fixture.h"

namespace zu::test {
namespace {

class ChangeProbe : public CZuUIElement {
public:
    void OnPropertyChanged(uint32_t nameHash) override {
        // Logged before the base class acts on it, so the order is that of the notices.
        changes.push_back(nameHash);
        CZuUIElement::OnPropertyChanged(nameHash);
    }
    std::vector<uint32_t> changes;
};

TEST_F(ElementTest, TypedSettersNotifyOnlyOnChangeWhileActive) {
    auto probe = std::make_unique<ChangeProbe>();
    EXPECT_TRUE(probe->SetPropertyString("caption", "idle"));
    EXPECT_TRUE(probe->changes.empty());  // not active yet
    probe->SetActive(true);
    // Activation may send notices of its own, which are not what is tested.
    probe->changes.clear();
    // The result tells whether the value changed, so setting the same text again answers false and
    // leaves no notice.
    EXPECT_FALSE(probe->SetPropertyString("caption", "idle"));
    EXPECT_TRUE(probe->SetPropertyString("caption", "busy"));
    CZuTexture texture;
    EXPECT_TRUE(probe->SetPropertyTexture("texture", &texture));
    EXPECT_FALSE(probe->SetPropertyTexture("texture", &texture));
    // Four calls, two of them real changes, make two notices.
    EXPECT_EQ(probe->changes, (std::vector<uint32_t>{ZuStringHash("caption"), ZuStringHash("texture")}));
    CZuTexture* read = nullptr;
    EXPECT_TRUE(probe->GetPropertyTexture("texture", &read, false));
    EXPECT_EQ(read, &texture);
    CZuPropertyString caption;
    EXPECT_TRUE(probe->GetPropertyString("caption", &caption, false));
    EXPECT_STREQ(caption.Text(), "busy");
    probe->SetActive(false);
}

TEST_F(ElementTest, InlineStyleIsMadeOwnAndInlineOnce) {
    std::unique_ptr<CZuUIElement> e(Named("button"));
    CZuPropertySet* first = e->GetInlineStyle("buttonUp");
    ASSERT_NE(first, nullptr);
    // Gives the set some content, so that a second call which made a new one would lose it.
    first->SetPropertyColour("imageColour", {1, 2, 3, 4});
    CZuPropertySet* again = e->GetInlineStyle("buttonUp");
    EXPECT_EQ(again, first);
    CZuUIStyle style;
    ASSERT_TRUE(e->Properties().GetProperty("buttonUp", &style, true, false));
    // The style read back is a separate object, yet it refers to the same set, so edits through
    // first reach the stored style.
    EXPECT_EQ(style.GetInlineSet(), first);
}

TEST_F(ElementTest, StylePropertiesGoIntoTheInlineStyleAndAlwaysNotify) {
    auto probe = std::make_unique<ChangeProbe>();
    CZuTexture texture;
    SetStyleProperty(probe.get(), "buttonUp", "texture", &texture);
    EXPECT_TRUE(probe->changes.empty());  // not active yet
    probe->SetActive(true);
    probe->changes.clear();
    SetStyleProperty(probe.get(), "buttonUp", "texture", &texture);  // unchanged, still told
    SetStyleProperty(probe.get(), "buttonUp", "drawableType", ZuStringHash("image"));
    const uint32_t up = ZuStringHash("buttonUp");
    // The hash is that of the style, not of the texture or drawableType inside it.
    EXPECT_EQ(probe->changes, (std::vector<uint32_t>{up, up}));
    CZuPropertySet* inlineSet = probe->GetInlineStyle("buttonUp");
    CZuPropertyPtr<CZuTexture> read;
    uint32_t type = 0;
    ASSERT_TRUE(inlineSet->GetProperty("texture", &read, true, false));
    EXPECT_EQ(read.object, &texture);
    ASSERT_TRUE(inlineSet->GetPropertyUInt32("drawableType", &type, true, false));
    EXPECT_EQ(type, ZuStringHash("image"));
    EXPECT_FALSE(probe->Properties().GetProperty("texture", &read, true, false));  // not the element's own
    probe->SetActive(false);
}

TEST_F(ElementTest, StyleListEntriesArePaddedAndMadeInline) {
    auto probe = std::make_unique<ChangeProbe>();
    // The list does not exist yet; asking for index 2 makes it three long, with 0 and 1 as unset
    // entries.
    CZuPropertySet* third = probe->GetStyleListEntry("buttonStyles", 2, true);
    ASSERT_NE(third, nullptr);
    CZuUIStyleList list;
    ASSERT_TRUE(probe->Properties().GetProperty("buttonStyles", &list, true, false));
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_FALSE(list.Get(0)->IsSet());  // padding
    EXPECT_EQ(list.GetMutable(2)->GetInlineSet(), third);
    EXPECT_EQ(probe->GetStyleListEntry("buttonStyles", 2, true), third);  // already inline: kept

    probe->SetActive(true);
    probe->changes.clear();
    // Index 4 is two past the last entry of a list of three, so entry 3 is padding. Growing and
    // setting together make one notice.
    probe->SetStyleListEntry("buttonStyles", 4, CZuUIStyle("named"), false);
    ASSERT_TRUE(probe->Properties().GetProperty("buttonStyles", &list, true, false));
    EXPECT_EQ(list.Size(), 5u);
    EXPECT_EQ(*list.Get(4), CZuUIStyle("named"));
    EXPECT_EQ(probe->changes, (std::vector<uint32_t>{ZuStringHash("buttonStyles")}));
    probe->SetActive(false);
}

}  // namespace
}  // namespace zu::test
