/*
 * Loads the sample keyboard from resource files and plays one edit on it from start to finish.
 * SetUp puts the three files under the test's rom directory and loads the top group; the test then
 * creates the keyboard by name, starts an edit, types through a key and leaves through the "Done"
 * button. Each stage needs the one before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/ui/softkey/ui_soft_key.h"
#include "engine/ui/softkey/ui_soft_keyboard.h"
#include "engine/ui/widget/ui_label.h"
#include "tests/engine/ui/text/text_input_fixture.h"

namespace zu::test {
namespace {

// The sample data set's keyboard, loaded through the game's top group as the game loads it.
class SampleKeyboard : public TextInputTest {
protected:
    // The files must be in place before LoadGroup runs. A failed assertion here keeps the test
    // body from running, while TearDown still runs.
    void SetUp() override {
        TextInputTest::SetUp();
        std::filesystem::path data = std::filesystem::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
        for (const char* name : {"WyMR_res.group.bin", "soft_keyboard_keys.bin", "soft_keyboard.bin"}) {
            std::ifstream in(data / name, std::ios::binary);
            ASSERT_TRUE(in) << name;
            Put(base_ / "rom" / name, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        ASSERT_NE(ZuResManager()->LoadGroup("WyMR_res.group", false), nullptr);
    }
    // The view comes from the base fixture, so its elements are destroyed before that fixture is
    // taken down.
    void TearDown() override {
        view_->DestroyElements();
        TextInputTest::TearDown();
    }
};

TEST_F(SampleKeyboard, TheClonedKeyboardEditsWithItsPartsAndKeyMaterials) {
    ASSERT_TRUE(input_->CreateSoftKeyboard("soft_keyboard"));
    auto* kb = dynamic_cast<CZuUISoftKeyboard*>(input_->GetKeyboard());
    ASSERT_NE(kb, nullptr);
    view_->Reactivate();
    EXPECT_FALSE(kb->IsVisible());
    EXPECT_EQ(kb->GetSlot(), 0x7ffffffe);
    EXPECT_EQ(input_->GetCursorFlashPeriod(), 1000);
    ASSERT_NE(kb->GetBalloon(), nullptr);
    // Set before the edit starts, because it decides what Enter and the close button do.
    field_->Properties().SetPropertyBool("oneLine", false);
    Edit("abc");
    EXPECT_TRUE(kb->IsVisible());
    ASSERT_NE(kb->GetTextBox(), nullptr);
    EXPECT_STREQ(kb->GetTextBox()->GetClassName(), "CZuUITextField");
    EXPECT_TRUE(kb->GetTextBox()->IsVisible());
    CZuUIElement* panel = kb->GetPanel(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_TRUE(panel->IsDescendantOf(kb->FindChild("PanelContainer", true)));
    // Sizes are needed from here on, for the key's middle point and the button's screen position.
    view_->Update(16);
    EXPECT_GT(panel->GetSize().x, 0);
    // The space bar carries its material; the keys draw faces from their styles.
    CZuUISoftKey *space = nullptr, *d = nullptr;
    for (uint32_t i = 0; i < panel->GetNumChildren(); ++i) {
        // The cast passes over children that are not keys, such as a background image.
        auto* k = dynamic_cast<CZuUISoftKey*>(panel->GetChild(i));
        if (k && std::strcmp(k->GetKeyCharacter(), " ") == 0) space = k;
        if (k && std::strcmp(k->GetKeyCharacter(), "d") == 0) d = k;
    }
    ASSERT_NE(space, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(space->GetKeyMaterial(), nullptr);
    EXPECT_TRUE(d->ContainsPoint({d->GetSize().x / 2, d->GetSize().y / 2}));
    d->SetPressed(true, false);
    EXPECT_TRUE(kb->GetBalloon()->IsVisible());
    EXPECT_EQ(kb->GetBalloon()->GetSize(), (CZuVec2{36, 44}));
    // Releasing with true as second argument types the character.
    d->SetPressed(false, true);
    EXPECT_STREQ(input_->GetText(), "abcd");
    EXPECT_STREQ(CZuUILabel::GetCaption(kb->GetTextBox()), "abcd");
    // Enter only types a new line here, so "Done" is the pointer's one way out.
    auto* done = dynamic_cast<CZuUISoftKey*>(kb->FindChild("close_button", true));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->IsVisible());
    EXPECT_EQ(done->GetNumContents(), 1u);
    CZuVec2 at = done->GetScreenPos({done->GetSize().x / 2, done->GetSize().y / 2});
    // The controller is updated after each state, so press and release are handled one after the
    // other.
    for (int32_t pressed : {1, 0}) {
        ASSERT_TRUE(FakeLauncher::Get().Pointer(0, {0, pressed, at.x, at.y}));
        controller_->Update();
    }
    EXPECT_FALSE(input_->IsEditing());
    // The leading 1 marks an accepted edit; the rest is the final text.
    EXPECT_EQ(field_->events.back(), "1 abcd");
    EXPECT_FALSE(kb->IsVisible());
}

}  // namespace
}  // namespace zu::test
