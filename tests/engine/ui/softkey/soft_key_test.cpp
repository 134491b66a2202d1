/*
 * Checks soft keys from input to what the keyboard around them sees, together with the layout of a
 * key's contents, the corner placement and the balloon shown above a key. Keys report through
 * events that climb to their parent, so a recording parent stands where the keyboard would be. The
 * device query is replaced for the length of each test, which lets the placement test choose the
 * corner. Balloon and placement both depend on the parent's size of 320 x 240, and the clock moves
 * when the parent is updated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/softkey/ui_soft_key.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {
namespace {

// Catches the SOFTKEY events that travel up from its keys.
class KeyParent : public CZuUIElement {
public:
    // Returning true ends the event's climb here. Other events go to the base class, so the parent
    // otherwise acts as a plain element.
    bool HandleEvent(void* raw) override {
        auto* e = static_cast<CZuEvent*>(raw);
        if (e->GetId() == kZuUIEventSoftKey) {
            auto* k = static_cast<CZuUIEventSoftKey*>(e);
            seen.push_back(std::string(k->pressed ? "press" : "release") + (k->activate ? " activate" : ""));
            return true;
        }
        return CZuUIElement::HandleEvent(raw);
    }
    std::vector<std::string> seen;
};

int32_t g_corner[2] = {0, 0};
// Parameter 17 reads the first corner and 18 the second, the one an advance key follows; any other
// parameter gives 0.
int32_t FakeDeviceGetInt(int32_t p) { return p == 18 ? g_corner[1] : p == 17 ? g_corner[0] : 0; }

class SoftKeyTest : public UIView {
protected:
    void SetUp() override {
        UIView::SetUp();
        // The API table outlives the test, so the real entry is kept and put back in TearDown. The
        // cast just fits the table's generic pointer type; the fake must keep the signature that
        // callers use.
        savedDevice_ = g_api[kApi_k7qDeviceGetInt].function;
        g_api[kApi_k7qDeviceGetInt].function = reinterpret_cast<void (*)()>(&FakeDeviceGetInt);
        parent_ = new KeyParent();
        view_->AddElement(parent_);
        parent_->SetSize({320, 240}, false);
    }
    void TearDown() override {
        // The elements go while the fake is still in place, before the table and the base fixture
        // are restored.
        view_->DestroyElements();
        g_api[kApi_k7qDeviceGetInt].function = savedDevice_;
        UIView::TearDown();
    }
    // Type and character are set before SetActive, so the key has them once active. The default
    // rectangle covers the point 20, 20 that the touch cases use.
    CZuUISoftKey* Key(int32_t type, const char* character, CZuUIRect r = CZuUIRect(10, 10, 40, 30)) {
        auto* k = new CZuUISoftKey();
        k->Properties().SetProperty("keyType", ZuUISoftKeyType(type));
        if (character) k->Properties().SetProperty("keyCharacter", CZuPropertyString(character));
        parent_->AddChild(k);
        k->SetPos({r.x, r.y}, false);
        k->SetSize({r.w, r.h}, false);
        k->SetActive(true);
        return k;
    }
    KeyParent* parent_ = nullptr;
    void (*savedDevice_)() = nullptr;
};

TEST_F(SoftKeyTest, PressesAndReleasesReachTheKeyboardOncePerChange) {
    struct Case {
        const char* name;
        bool enabled;
        std::vector<CZuEvent*> (*events)(CZuUISoftKey*);
        std::vector<std::string> seen;
    } cases[] = {
        {"touch down and up types", true,
         [](CZuUISoftKey*) -> std::vector<CZuEvent*> {
             // The second down finds the key already pressed and must not report again, so three
             // events give two entries.
             return {new CZuUIEventTouchPress(0, true, {20, 20}), new CZuUIEventTouchPress(0, true, {20, 20}),
                     new CZuUIEventTouchPress(0, false, {20, 20})};
         },
         {"press", "release activate"}},
        {"sliding off releases without typing", true,
         [](CZuUISoftKey* k) -> std::vector<CZuEvent*> {
             return {new CZuUIEventTouchPress(0, true, {20, 20}), new CZuUIEventTouchLeave(0, k)};
         },
         {"press", "release"}},
        {"sliding on presses", true,
         [](CZuUISoftKey* k) -> std::vector<CZuEvent*> { return {new CZuUIEventTouchEnter(0, k)}; },
         {"press"}},
        {"the OK key", true,
         [](CZuUISoftKey*) -> std::vector<CZuEvent*> {
             return {new CZuUIEventKey(208, true), new CZuUIEventKey(208, false)};
         },
         {"press", "release activate"}},
        {"a disabled key stays up", false,
         [](CZuUISoftKey* k) -> std::vector<CZuEvent*> {
             return {new CZuUIEventTouchPress(0, true, {20, 20}), new CZuUIEventTouchEnter(0, k)};
         },
         {}},
    };
    for (const Case& c : cases) {
        parent_->seen.clear();
        CZuUISoftKey* k = Key(0, "a");
        k->Properties().SetPropertyBool("enabled", c.enabled);
        // The events are built by a function because some need the key, which does not exist until
        // this point. SendEvent delivers at once and leaves the event with the caller, hence the
        // delete.
        for (CZuEvent* e : c.events(k)) {
            controller_->SendEvent(k, e);
            delete e;
        }
        EXPECT_EQ(parent_->seen, c.seen) << c.name;
        // RemoveChild only detaches the key, so it is deleted here; otherwise it would leak.
        parent_->RemoveChild(k);
        delete k;
    }
}

TEST_F(SoftKeyTest, LosingTheFocusReleasesAPressedKey) {
    CZuUISoftKey* k = Key(0, "a");
    k->SetPressed(true, false);
    CZuUIEventFocus lost(k, false);
    // The key lets go but returns false, leaving the event unconsumed. The release comes without
    // "activate", so losing the focus types nothing.
    EXPECT_FALSE(controller_->SendEvent(k, &lost));
    EXPECT_FALSE(k->IsPressed());
    EXPECT_EQ(parent_->seen, (std::vector<std::string>{"press", "release"}));
}

TEST_F(SoftKeyTest, OnlyCharacterKeysCarryTheirText) {
    auto* plain = new CZuUISoftKey();
    parent_->AddChild(plain);
    plain->SetActive(true);
    EXPECT_EQ(plain->GetKeyType(), kZuUIKeyNone);  // the registered default
    CZuUISoftKey* character = Key(0, "x");
    character->Properties().SetProperty("keyGroup", CZuPropertyString("xyz"));
    // The group is set after activation, so the key has to be told of the change before it returns
    // the new text.
    character->NotifyPropertyChanged(ZuStringHash("keyGroup"));
    EXPECT_STREQ(character->GetKeyCharacter(), "x");
    EXPECT_STREQ(character->GetKeyGroup(), "xyz");
    // Type 1 is given the text "y" and still returns none, so the text depends on the type and not
    // just on the property.
    CZuUISoftKey* handled = Key(1, "y");
    EXPECT_EQ(handled->GetKeyType(), 1);
    EXPECT_STREQ(handled->GetKeyCharacter(), "");
    // Deactivation puts the type back to none although the property is still set, so a key's type
    // should be read while it is active.
    handled->SetActive(false);
    EXPECT_EQ(handled->GetKeyType(), kZuUIKeyNone);
}

TEST(SoftKeyContents, ShareTheWidthWithEqualGapsAndOverhangEvenly) {
    struct Case {
        const char* name;
        std::vector<CZuVec2> sizes;
        CZuVec2 key;
        std::vector<std::pair<int32_t, int32_t>> at;
    } cases[] = {
        {"one content is centred", {{10, 6}}, {40, 20}, {{15, 7}}},
        {"two contents, three equal gaps", {{10, 10}, {20, 4}}, {60, 20}, {{10, 5}, {30, 8}}},
        {"gaps round toward zero", {{10, 10}, {10, 10}}, {41, 10}, {{7, 0}, {24, 0}}},
        {"too wide: no gap, centred", {{30, 10}, {30, 10}}, {40, 10}, {{-10, 0}, {20, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<ZuUIContentPlace> out(c.sizes.size());
        // The free width is split into one more gap than there are contents: (60 - 30) / 3 = 10
        // puts them at 10 and 10 + 10 + 10 = 30. When the contents are too wide the gap is 0 and
        // the excess is halved: (40 - 60) / 2 = -10, then -10 + 30 = 20. Each height is centred on
        // its own, as in (20 - 4) / 2 = 8.
        ZuUILayoutKeyContents(c.sizes.data(), uint32_t(c.sizes.size()), c.key, out.data());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].x, c.at[i].first) << c.name << " " << i;
            EXPECT_EQ(out[i].y, c.at[i].second) << c.name << " " << i;
        }
    }
}

TEST_F(SoftKeyTest, KeyPositionFollowsTheSoftKeyCorner) {
    struct Case {
        int32_t corner;
        bool advance;
        CZuVec2 at;
    } cases[] = {
        {0, false, {0, 220}}, {1, false, {290, 220}}, {2, false, {290, 0}}, {3, false, {0, 0}},
        {1, true, {290, 220}}, {3, true, {0, 0}},
    };
    for (const Case& c : cases) {
        auto* p = new CZuUISoftKeyPosition();
        p->Properties().SetPropertyBool("isAdvanceKey", c.advance);
        p->SetSize({30, 20}, false);
        parent_->AddChild(p);
        p->SetActive(true);
        g_corner[c.advance ? 1 : 0] = c.corner;
        // The other parameter names the diagonally opposite corner, so reading the wrong one would
        // put the element at the far end of both axes.
        g_corner[c.advance ? 0 : 1] = (c.corner + 2) % 4;  // the other key lies elsewhere
        // The corner is looked up on update, after activation, so a change of corner shows from
        // the next update. Corner 1 gives 320 - 30 = 290 and 240 - 20 = 220.
        parent_->Update(16);
        EXPECT_EQ(p->GetPos(), c.at) << c.corner << " " << c.advance;
        parent_->RemoveChild(p);
        delete p;
    }
}

class BalloonTest : public SoftKeyTest {
protected:
    CZuUISoftKeyBalloon* Balloon(int32_t displayLength) {
        auto* b = new CZuUISoftKeyBalloon();
        b->Properties().SetProperty("balloonSize", CZuVec2{60, 40});
        b->Properties().SetProperty("balloonPointerSize", CZuVec2{10, 8});
        b->Properties().SetProperty("displayLength", displayLength);
        auto* pointer = new CZuUIPropertySet();
        pointer->SetProperty("drawableType", ZuPropHash{ZuStringHash("image")});
        CZuUIStyle style;
        style.SetInline(pointer);
        b->Properties().SetProperty("backgroundPointer", style);
        parent_->AddChild(b);
        b->SetActive(true);
        // Starts hidden, so a test that finds it visible knows that ShowForKey did it.
        b->SetVisible(false);
        return b;
    }
};

TEST_F(BalloonTest, StandsAboveTheKeyAndStaysInsideItsParent) {
    struct Case {
        const char* name;
        CZuUIRect key;
        CZuVec2 pos;
        int32_t pointerX;
    } cases[] = {
        {"in the middle", CZuUIRect(100, 100, 40, 30), {90, 67}, 25},
        {"at the left edge the pointer moves left", CZuUIRect(0, 100, 20, 30), {0, 67}, 5},
        {"near the left edge", CZuUIRect(10, 100, 20, 30), {0, 67}, 15},
        {"the pointer stops at the balloon's side", CZuUIRect(0, 100, 4, 30), {0, 67}, 0},
        {"at the right edge", CZuUIRect(300, 50, 20, 30), {260, 17}, 45},
    };
    for (const Case& c : cases) {
        CZuUISoftKeyBalloon* b = Balloon(100);
        CZuUISoftKey* k = Key(0, "q", c.key);
        // The balloon is centred on the key and then kept within the parent. A key at 300, 20
        // wide, has its centre at 310: 310 - 30 = 280 is cut to 320 - 60 = 260, and the pointer
        // goes to 310 - 260 - 5 = 45 to stay over the key. Its y of 39 overlaps the last row of
        // the 40 high balloon.
        b->ShowForKey(k);
        EXPECT_TRUE(b->IsVisible()) << c.name;
        EXPECT_EQ(b->GetPos(), c.pos) << c.name;
        ASSERT_NE(b->GetPointer(), nullptr);
        EXPECT_EQ(b->GetPointer()->GetPos(), (CZuVec2{c.pointerX, 39})) << c.name;
        // The pointer's tip stays over the key's centre while it fits.
        int32_t tip = b->GetPos().x + b->GetPointer()->GetPos().x + 5;
        // At 0 or 50 the pointer may have been stopped by the balloon's side. For the 4 wide key
        // the centre is 2, so the pointer would need -3; it stops at 0 and the tip misses the
        // centre.
        if (c.pointerX > 0 && c.pointerX < 50) {
            EXPECT_EQ(tip, c.key.x + c.key.w / 2) << c.name;
        }
        // This destroys the parent too, so a new one of the same size is needed for the next case
        // and for TearDown.
        view_->DestroyElements();
        parent_ = new KeyParent();
        view_->AddElement(parent_);
        parent_->SetSize({320, 240}, false);
    }
}

TEST_F(BalloonTest, HidesAfterTheDisplayLengthOrAtOnce) {
    CZuUISoftKeyBalloon* b = Balloon(100);
    EXPECT_EQ(b->GetDisplayLength(), 100);
    CZuUISoftKey* k = Key(0, "q", CZuUIRect(100, 100, 40, 30));
    b->ShowForKey(k);
    parent_->Update(500);
    EXPECT_TRUE(b->IsVisible());  // shown until released
    // The countdown starts here, not when the balloon is shown, so the 500 ms before do not count:
    // 60 leave it visible and 60 + 40 = 100 hide it. Passing true skips the wait.
    b->Release(false);
    parent_->Update(60);
    EXPECT_TRUE(b->IsVisible());
    parent_->Update(40);
    EXPECT_FALSE(b->IsVisible());
    b->ShowForKey(k);
    b->Release(true);
    EXPECT_FALSE(b->IsVisible());
    // A key with no character shows nothing.
    CZuUISoftKey* blank = Key(13, nullptr);
    b->ShowForKey(blank);
    EXPECT_FALSE(b->IsVisible());
}

TEST_F(BalloonTest, ZeroDisplayLengthKeepsItShown) {
    CZuUISoftKeyBalloon* b = Balloon(0);
    b->ShowForKey(Key(0, "q"));
    b->Release(false);
    // A length of 0 means no countdown, not an immediate end, so even 10000 ms after the release
    // the balloon is there.
    parent_->Update(10000);
    EXPECT_TRUE(b->IsVisible());
}

}  // namespace
}  // namespace zu::test
