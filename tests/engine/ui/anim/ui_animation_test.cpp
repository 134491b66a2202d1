/*
 * Tests keyframe animations in two settings. The UIAnimationPlay tests put a widget in a view, add
 * keys, start the animation and move the clock with Update, then look at the drawable and at the
 * properties behind it. The UIAnimationStore tests need no widget: they write, read and parse
 * animations, damage stored bytes and load a group built from text. In the playing tests the
 * widget comes first, because starting an animation takes its target.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/core/util/text_parser.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/anim/ui_anim_player.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "tests/engine/ui/uires_group.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {
namespace {

using TexturePtr = CZuPropertyPtr<CZuTexture>;

// Animations played by the view on widgets, seen in the drawables they draw from.
class UIAnimationPlay : public UIView {
protected:
    // The textures get a size but no pixels; the tests compare their pointers and do not look at
    // their content.
    void SetUp() override {
        UIView::SetUp();
        for (auto& t : textures_) {
            t = std::make_unique<CZuTexture>();
            t->image.width = t->image.height = 16;
        }
        anim_ = std::make_unique<CZuUIAnimation>();
    }
    // The order follows who points to whom: playback stops before the animation is freed, and the
    // widgets go before the textures that their properties refer to.
    void TearDown() override {
        view_->Animations().StopAll(false);
        anim_.reset();
        view_->DestroyElements();
        for (auto& t : textures_) t.reset();  // engine heaps end with the fixture
        UIView::TearDown();
    }
    // Builds a widget with a known starting texture and colour, so a test can tell an animated
    // value from an untouched one. DestroyElements in TearDown disposes of it, so tests must not
    // delete it.
    CZuUIImage* Image() {
        auto* image = new CZuUIImage();
        image->Properties().SetProperty("texture", TexturePtr{textures_[0].get(), 0});
        image->Properties().SetProperty("imageColour", CZuColour{10, 20, 30, 255});
        view_->GetRoot()->AddChild(image);
        image->SetSize({16, 16}, false);
        view_->Reactivate();
        return image;
    }
    // Gives null when the widget has no drawable or one of another kind. Call it again after an
    // Update instead of keeping the pointer, since a rebuild may replace the drawable.
    static CZuUIDrawableImage* Drawn(CZuUIImage* image) { return dynamic_cast<CZuUIDrawableImage*>(image->image); }
    std::unique_ptr<CZuTexture> textures_[2];
    std::unique_ptr<CZuUIAnimation> anim_;
};

TEST_F(UIAnimationPlay, AKeyAfterTheClockLeavesEverythingAlone) {
    CZuUIImage* image = Image();
    anim_->AddKeyFrame(500)->properties.SetProperty("imageColour", CZuColour{0, 0, 0, 255});
    anim_->AddKeyFrame(900)->properties.SetProperty("imageColour", CZuColour{255, 255, 255, 255});
    ZuUIStartAnimation(anim_.get(), image);
    // The clock stands at 100, before the first key at 500. Neither the drawable nor the stored
    // property may take that key's black early.
    view_->Update(100);
    ASSERT_NE(Drawn(image), nullptr);
    EXPECT_EQ(Drawn(image)->colour, (CZuColour{10, 20, 30, 255}));
    CZuColour held{};
    image->GetProperty("imageColour", &held, false);
    EXPECT_EQ(held, (CZuColour{10, 20, 30, 255}));
}

TEST_F(UIAnimationPlay, ColoursMixBetweenKeys) {
    CZuUIImage* image = Image();
    anim_->AddKeyFrame(0)->properties.SetProperty("imageColour", CZuColour{0, 0, 0, 255});
    anim_->AddKeyFrame(1000)->properties.SetProperty("imageColour", CZuColour{255, 255, 255, 255});
    ZuUIStartAnimation(anim_.get(), image);
    view_->Update(500);
    // Halfway between 0 and 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(Drawn(image)->colour, (CZuColour{127, 127, 127, 255}));
}

// A key that does not hold the property is walked past, although "imageColour" has a
// define default (white) that a lookup with the default would give at the middle key.
TEST_F(UIAnimationPlay, KeysWithoutThePropertyAreWalkedPastNotReadAsTheDefault) {
    CZuUIImage* image = Image();
    anim_->AddKeyFrame(0)->properties.SetProperty("imageColour", CZuColour{0, 0, 0, 255});
    anim_->AddKeyFrame(500)->properties.SetProperty("slot", int32_t(1));
    anim_->AddKeyFrame(1000)->properties.SetProperty("imageColour", CZuColour{200, 200, 200, 255});
    ZuUIStartAnimation(anim_.get(), image);
    // The mix spans the keys at 0 and 1000: 200 * 0.75 = 150. Had the middle key counted as white,
    // the result would lie halfway between 255 and 200, at about 227.
    view_->Update(750);
    EXPECT_EQ(Drawn(image)->colour, (CZuColour{150, 150, 150, 255}));
}

TEST_F(UIAnimationPlay, ATextureSwitchesWhenTheNextKeyIsReached) {
    CZuUIImage* image = Image();
    anim_->AddKeyFrame(0)->properties.SetProperty("texture", TexturePtr{textures_[0].get(), 0});
    anim_->AddKeyFrame(1000)->properties.SetProperty("texture", TexturePtr{textures_[1].get(), 0});
    // This key has no texture; it keeps the animation from ending at 1000, the moment being
    // tested.
    anim_->AddKeyFrame(2000)->properties.SetProperty("slot", int32_t(1));
    ZuUIStartAnimation(anim_.get(), image);
    // Textures cannot be mixed, so the first one holds through 999. The further step of 1 brings
    // the clock to exactly 1000, which already counts as reaching the key.
    view_->Update(999);
    EXPECT_EQ(Drawn(image)->texture, textures_[0].get());
    view_->Update(1);
    EXPECT_EQ(Drawn(image)->texture, textures_[1].get());
    EXPECT_EQ(image->GetTexture(), textures_[1].get());
}

TEST_F(UIAnimationPlay, AnUnchangedValueWritesNothingAndKeepsTheDrawable) {
    CZuUIImage* image = Image();
    anim_->AddKeyFrame(0)->properties.SetProperty("texture", TexturePtr{textures_[0].get(), 0});
    anim_->AddKeyFrame(1000)->properties.SetProperty("texture", TexturePtr{textures_[0].get(), 0});
    // Both keys hold the texture the widget already has, so the number of its properties must stay
    // the same.
    uint16_t count = image->Properties().Count();
    Drawn(image)->uv0 = {1, 1};  // a rebuild would reset it
    ZuUIStartAnimation(anim_.get(), image);
    view_->Update(500);
    EXPECT_EQ(Drawn(image)->uv0, (CZuSVec2{1, 1}));
    EXPECT_EQ(image->Properties().Count(), count);
}

TEST_F(UIAnimationPlay, ButtonVisualsFollowTheirStylesInTheKeys) {
    auto* button = new CZuUIButton();
    auto* up = new CZuUIPropertySet();
    up->SetProperty("texture", TexturePtr{textures_[0].get(), 0});
    // Names the image kind outright, because the last check casts the button's drawable to
    // CZuUIDrawableImage.
    up->SetProperty("drawableType", ZuPropHash{ZuStringHash("image")});
    CZuUIStyle upStyle;
    upStyle.SetInline(up);
    button->Properties().SetProperty("buttonUp", upStyle);
    view_->GetRoot()->AddChild(button);
    button->SetSize({40, 20}, false);
    view_->Reactivate();
    // Makes a style holding a colour and nothing else. A texture found on the button afterwards
    // therefore cannot have come from the keys.
    auto keyStyle = [](CZuColour c) {
        auto* s = new CZuUIPropertySet();
        s->SetProperty("imageColour", c);
        CZuUIStyle style;
        style.SetInline(s);
        return style;
    };
    anim_->AddKeyFrame(0)->properties.SetProperty("buttonUp", keyStyle({0, 0, 0, 255}));
    anim_->AddKeyFrame(1000)->properties.SetProperty("buttonUp", keyStyle({255, 255, 255, 255}));
    ZuUIStartAnimation(anim_.get(), button);
    view_->Update(500);
    ASSERT_NE(button->up, nullptr);
    EXPECT_EQ(button->up->GetColour(), (CZuColour{127, 127, 127, 255}));
    // The value lands in the button's own copy of its style, which keeps its texture.
    CZuPropertySet* own = button->GetInlineStyle("buttonUp");
    CZuColour written{};
    EXPECT_TRUE(own->GetProperty("imageColour", &written, true, false));
    EXPECT_EQ(written, (CZuColour{127, 127, 127, 255}));
    EXPECT_EQ(dynamic_cast<CZuUIDrawableImage*>(button->up)->texture, textures_[0].get());
}

class UIAnimationStore : public UITest {};

TEST_F(UIAnimationStore, StoredFormReadsBackTheKeys) {
    CZuUIAnimation a;
    a.SetName("fade");
    a.animationSize = {320, 240};
    a.AddKeyFrame(0)->properties.SetProperty("imageColour", CZuColour{1, 2, 3, 4});
    CZuUIAnimKeyFrame* last = a.AddKeyFrame(750);
    last->SetName("end");
    last->properties.SetProperty("caption", CZuPropertyString("done"));
    std::string bytes = Write(&a);
    CZuUIAnimation b;
    ASSERT_TRUE(Read(&b, bytes));
    EXPECT_EQ(b.NameHash(), ZuStringHash("fade"));
    EXPECT_EQ(b.animationSize, (CZuVec2{320, 240}));
    ASSERT_EQ(b.keyFrames.Size(), 2u);
    EXPECT_EQ(b.keyFrames[0]->time, 0);
    EXPECT_EQ(b.keyFrames[1]->time, 750);
    EXPECT_EQ(b.keyFrames[1]->NameHash(), ZuStringHash("end"));
    // The key's property set takes the key's name when read, although the test named the key
    // alone.
    EXPECT_EQ(b.keyFrames[1]->properties.NameHash(), ZuStringHash("end"));
    CZuColour c{};
    EXPECT_TRUE(b.keyFrames[0]->properties.GetProperty("imageColour", &c, true, false));
    EXPECT_EQ(c, (CZuColour{1, 2, 3, 4}));
    // Writing the copy again compares the whole stored form, including parts not checked one by
    // one above.
    EXPECT_EQ(Write(&b), bytes);
}

TEST_F(UIAnimationStore, ACountTheBytesCannotHoldFailsBeforeAnyKeyIsMade) {
    CZuUIAnimation one;
    one.AddKeyFrame(5);
    std::string whole = Write(&one);
    struct Case {
        const char* what;
        uint32_t count;
    } cases[] = {{"a huge count", 0x40000000u}, {"one key more than stored", 2u}};
    for (const Case& c : cases) {
        std::string bytes = whole;
        // The name hash takes 4 bytes and the two size values 8, so the key count starts at byte
        // 12.
        std::memcpy(&bytes[12], &c.count, 4);  // after the name hash and the size
        CZuUIAnimation b;
        // A key present beforehand shows that a failed read leaves the animation empty instead of
        // keeping its old keys.
        b.AddKeyFrame(1);
        EXPECT_FALSE(Read(&b, bytes)) << c.what;
        EXPECT_EQ(b.keyFrames.Size(), 0u) << c.what;
    }
}

TEST_F(UIAnimationStore, SizeAttributeIsReadWithoutRegardToCase) {
    CZuUIAnimation a;
    CZuTextParser parser;
    parser.PushMemory("64 -32");
    // The value comes from the parser and the name from the argument; the mixed case must still
    // match. An unknown name is refused with false.
    EXPECT_TRUE(a.ParseAttribute(&parser, "AnimationSIZE"));
    EXPECT_EQ(a.animationSize, (CZuVec2{64, -32}));
    EXPECT_FALSE(a.ParseAttribute(&parser, "speed"));
    parser.PopSource();
}

TEST_F(UIAnimationStore, ToolWrittenAnimationLoadsWithItsStyledKeys) {
    // Takes the whole route from text to resource: the text becomes group bytes, the bytes become
    // a file under rom, the manager loads the group, and the animation is then found by name hash
    // and class name.
    uires::Resources res;
    groupbin::Bytes bytes = UiresGroupBytes(R"(
group ui_fades
inline upFaded
prop imageColour 255 255 255 0
inline upShown
prop imageColour 255 255 255 255
animation fadeIn size 320 240
key 0
prop buttonUp inline upFaded
key 500 name shown
prop buttonUp inline upShown
)",
                                            &res);
    Put(base_ / "rom" / "ui_fades.bin", std::string(bytes.begin(), bytes.end()));
    CZuResGroup* group = ZuResManager()->LoadGroup("ui_fades", false);
    ASSERT_NE(group, nullptr);
    auto* a = dynamic_cast<CZuUIAnimation*>(ZuResManager()->GetResHashed(ZuStringHash("fadeIn"), "CZuUIAnimation", 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->animationSize, (CZuVec2{320, 240}));
    ASSERT_EQ(a->keyFrames.Size(), 2u);
    EXPECT_EQ(a->keyFrames[1]->time, 500);
    EXPECT_EQ(a->keyFrames[1]->NameHash(), ZuStringHash("shown"));
    // The key refers to an inline block by name in the text; after loading, its style must lead to
    // that block's properties.
    CZuUIStyle style;
    ASSERT_TRUE(a->keyFrames[1]->properties.GetProperty("buttonUp", &style, true, false));
    CZuColour c{};
    ASSERT_NE(style.GetPropertySet(), nullptr);
    EXPECT_TRUE(style.GetPropertySet()->GetProperty("imageColour", &c, true, false));
    EXPECT_EQ(c, (CZuColour{255, 255, 255, 255}));
    std::string error;
    uires::Resources bad;
    // Key 5 after key 10 must be refused while the text is parsed, with a message that names the
    // reason.
    EXPECT_FALSE(uires::ParseText("group g\nanimation a\nkey 10\nkey 5\n", &bad, &error));
    EXPECT_NE(error.find("time order"), std::string::npos) << error;
}

}  // namespace
}  // namespace zu::test
