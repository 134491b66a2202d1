/*
 * Three on-screen keyboard elements work here: the key, the corner-hugging position and the
 * balloon. A key turns touch, OK-key and focus events into calls of SetPressed(), which sends a
 * soft-key event for each change of state. Its drawables are built from named styles on
 * activation, rebuilt on a property change and released on deactivation. The position element asks
 * the device for a corner on each update and moves there. The balloon makes its frame on
 * activation; for each key shown it creates the content, places itself above the key and later
 * hides at once or when its timer runs out.
 */
#include "engine/ui/softkey/ui_soft_key.h"

#include <initializer_list>

#include "engine/core/api.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/style/drawable_registry.h"
#include "engine/ui/text/ui_text_input.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

namespace {

// Ties a drawable member to the style it was made from. The names must match those in Build(), or
// an animated property set would not reach the right drawable.
struct StateStyle {
    IZuUIDrawable* CZuUISoftKey::*slot;
    const char* style;
};

bool IsPressedEvent(CZuEvent* e, bool* pressed) {
    if (e->GetId() != kZuUIEventTouchPress) return false;
    *pressed = static_cast<CZuUIEventTouchPress*>(e)->pressed;
    return true;
}

bool ShiftActive() {
    CZuUITextInput* input = CZuUITextInput::Get();
    return input && input->IsShiftActive();
}

}  // namespace

// --- soft key

CZuUISoftKey::~CZuUISoftKey() { Release(); }

bool CZuUISoftKey::IsEnabled() const { return ZuUIIsEnabled(this); }

// Build() starts with this, so nothing of the previous look or key data survives a rebuild.
// pressed_ is left alone: a key rebuilt while held stays pressed.
void CZuUISoftKey::Release() {
    ZuUIDeleteDrawable(&up_);
    ZuUIDeleteDrawable(&down_);
    ZuUIDeleteDrawable(&focus_);
    for (IZuUIDrawable*& d : contents_) ZuUIDeleteDrawable(&d);
    {
        CZuUIElementBucketScope scope;
        contents_.SetCapacity(0);
    }
    keyCharacter_ = CZuPropertyString();
    keyGroup_ = CZuPropertyString();
    keyMaterial_ = nullptr;
    keyType_ = kZuUIKeyNone;
}

void CZuUISoftKey::Build() {
    Release();
    ZuUIReplaceStyleDrawable(&up_, this, "buttonUp", GetSize());
    ZuUIReplaceStyleDrawable(&down_, this, "buttonDown", GetSize());
    ZuUIReplaceStyleDrawable(&focus_, this, "focus", GetSize());
    ZuUISoftKeyType type{kZuUIKeyNone};
    GetProperty("keyType", &type, true);
    keyType_ = int32_t(type);
    GetPropertyMaterial("keyMaterial", &keyMaterial_, true);
    // Only character keys carry their text; a type 1 key types nothing of its own.
    if (keyType_ == kZuUIKeyCharacter) {
        GetPropertyString("keyCharacter", &keyCharacter_, true);
        GetPropertyString("keyGroup", &keyGroup_, true);
    }
    CZuUIStyleList styles;
    GetPropertyStyleList("keyContent", &styles, true);
    const char* kind = keyMaterial_ ? "image" : "text";
    for (uint32_t i = 0; i < styles.Size(); ++i) {
        CZuUIStyle style = *styles.Get(i);
        IZuUIDrawable* d = style.IsSet() ? ZuUICreateStyleDrawable(style, this, kind) : nullptr;
        // Unset styles and failed drawables are skipped, so contents_ holds no null and the layout
        // and render loops use its entries untested. The count can therefore be lower than that of
        // the style list.
        if (!d) continue;
        d->SetSize(GetSize());
        CZuUIElementBucketScope scope;
        contents_.PushBack(d);
    }
    LayoutContents();
}

// Key 100 wide with contents 20 and 30: the total is 50, the gap 50 / 3 = 16, and x starts at (100
// - 16 - 50) / 2 = 17, giving places 17 and 53 with 17 left over on the right. Contents of 120 in
// the same key start at -10 with no gap.
void ZuUILayoutKeyContents(const CZuVec2* sizes, uint32_t n, CZuVec2 key, ZuUIContentPlace* out) {
    if (n == 0) return;
    int32_t total = 0;
    for (uint32_t i = 0; i < n; ++i) total += sizes[i].x;
    int32_t gap = total > key.x ? 0 : (key.x - total) / int32_t(n + 1);
    int32_t x = (key.x - gap * int32_t(n - 1) - total) / 2;
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = {x, (key.y - sizes[i].y) / 2};
        x += sizes[i].x + gap;
    }
}

void CZuUISoftKey::LayoutContents() {
    uint32_t n = contents_.Size();
    if (n == 0) return;
    CZuArray<CZuVec2> sizes;
    CZuArray<ZuUIContentPlace> places;
    if (!sizes.SetSize(n) || !places.SetSize(n)) return;
    for (uint32_t i = 0; i < n; ++i) contents_[i]->Measure(&sizes[i], {kZuUIUnbounded, kZuUIUnbounded});
    ZuUILayoutKeyContents(&sizes[0], n, GetSize(), &places[0]);
    for (uint32_t i = 0; i < n; ++i) ZuUIPlaceDrawable(contents_[i], {places[i].x, places[i].y}, sizes[i]);
}

void CZuUISoftKey::Activate(bool on) {
    CZuUIElement::Activate(on);
    // Cleared without an event, so a key deactivated while held reports no release.
    pressed_ = false;
    if (on)
        Build();
    else
        Release();
}

void CZuUISoftKey::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    static constexpr StateStyle kStates[] = {
        {&CZuUISoftKey::up_, "buttonUp"}, {&CZuUISoftKey::down_, "buttonDown"}, {&CZuUISoftKey::focus_, "focus"}};
    for (const StateStyle& s : kStates) ZuUIAnimateAsStyle(this->*s.slot, context, s.style);
}

void CZuUISoftKey::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    Build();
}

void CZuUISoftKey::OnSizeChanged() {
    for (IZuUIDrawable* d : {up_, down_, focus_})
        if (d) d->SetSize(GetSize());
    LayoutContents();
}

// Drawing, hit testing and draw bounds all go through this choice, so they agree on one shape.
// Without a down drawable a pressed key keeps its up look; with neither, no point hits it.
IZuUIDrawable* CZuUISoftKey::Visual() const { return pressed_ && down_ ? down_ : up_; }

void CZuUISoftKey::RenderContents(ZuUIRenderContext* context) {
    // Set before the drawables are rendered. Only kZuUIKeyShift is tinted; the other two shift
    // roles keep their normal colour.
    if (keyType_ == kZuUIKeyShift && ShiftActive())
        context->SetColour(ZuUIReadOwn(this, "capsLockColour", CZuColour{122, 201, 233, 255}));
    if (!IsEnabled()) ZuUIModulateDisabled(this, context);
    ZuUIRenderDrawable(Visual(), context);
    ZuUIRenderFocus(focus_, this, context);
    for (IZuUIDrawable* d : contents_) d->Render(context);
}

bool CZuUISoftKey::ContainsPoint(CZuVec2 point) const {
    IZuUIDrawable* v = Visual();
    return v && v->ContainsPoint(point);
}

void CZuUISoftKey::GetDrawBounds(CZuUIRect* out) const {
    *out = CZuUIRect(0, 0, 0, 0);
    if (IZuUIDrawable* v = Visual()) v->GetRect(out);
}

void CZuUISoftKey::SetPressed(bool pressed, bool activate) {
    // Only the press is refused when disabled. A release still passes, so a key disabled while
    // held can come up again.
    if (pressed && !IsEnabled()) return;
    if (pressed == pressed_) return;
    // Stored before the event goes out, so that a handler asking IsPressed() gets the new state.
    pressed_ = pressed;
    CZuUIEventSoftKey event(this, pressed, activate);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

bool CZuUISoftKey::HandleEvent(void* raw) {
    auto* event = static_cast<CZuEvent*>(raw);
    bool pressed = false;
    if (event && IsPressedEvent(event, &pressed)) {
        // Lifting the finger on the key is a release that activates. If the finger had already
        // left, the key is up and SetPressed() drops this call, so nothing is typed.
        SetPressed(pressed, !pressed);
        return true;
    }
    // Sliding onto a key presses it and sliding off releases it without activating. Sliding from
    // one key to another and lifting there thus activates only the second.
    if (event && event->GetId() == kZuUIEventTouchEnter) {
        SetPressed(true, false);
        return true;
    }
    if (event && event->GetId() == kZuUIEventTouchLeave) {
        SetPressed(false, false);
        return true;
    }
    return CZuUIElement::HandleEvent(raw);
}

bool CZuUISoftKey::HandleKey(CZuUIEventKey* event) {
    if (event->key != kZuUIKeyOk) return CZuUIElement::HandleKey(event);
    SetPressed(event->pressed, !event->pressed);
    return true;
}

bool CZuUISoftKey::HandleFocus(CZuUIEventFocus* event) {
    // A key that loses focus while held would not see the OK key come up, so it is released here
    // without activating.
    if (!event->gained && pressed_) SetPressed(false, false);
    return false;
}

// --- key position

void CZuUISoftKeyPosition::Activate(bool on) {
    CZuUIElement::Activate(on);
    if (on) SetUpdatable(true);
    isAdvanceKey_ = false;
    GetPropertyBool("isAdvanceKey", &isAdvanceKey_, true);
}

void CZuUISoftKeyPosition::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    isAdvanceKey_ = false;
    GetPropertyBool("isAdvanceKey", &isAdvanceKey_, true);
}

void CZuUISoftKeyPosition::OnUpdate(int32_t) {
    // The corner: 0 bottom left, 1 bottom right, 2 top right, 3 top left.
    int32_t v = api::k7qDeviceGetInt(isAdvanceKey_ ? K7Q_DEVICE_ADVANCE_KEY_CORNER : K7Q_DEVICE_BACK_KEY_CORNER);
    bool left = v == 0 || v == 3, top = v == 2 || v == 3;
    CZuVec2 parent = GetParent() ? GetParent()->GetSize() : CZuVec2{0, 0};
    // In a parent of 480 x 800, an element of 100 x 60 goes to (380, 740) for corner 1 and to (0,
    // 0) for corner 3. A value outside 0 to 3 counts as bottom right.
    CZuVec2 own = GetSize();
    SetPos({left ? 0 : parent.x - own.x, top ? 0 : parent.y - own.y}, false);
}

// --- balloon

CZuUISoftKeyBalloon::~CZuUISoftKeyBalloon() { DeleteDrawables(); }

void CZuUISoftKeyBalloon::DeleteDrawables() {
    ZuUIDeleteDrawable(&content_);
    ZuUIDeleteDrawable(&background_);
    ZuUIDeleteDrawable(&pointer_);
}

CZuVec2 CZuUISoftKeyBalloon::PointerSize() { return ZuUIReadOwn(this, "balloonPointerSize", CZuVec2{9, 9}); }

void CZuUISoftKeyBalloon::BuildFrame() {
    ZuUIReplaceStyleDrawable(&background_, this, "background", GetSize());
    ZuUIReplaceStyleDrawable(&pointer_, this, "backgroundPointer", PointerSize());
}

void CZuUISoftKeyBalloon::Activate(bool on) {
    CZuUIElement::Activate(on);
    if (!on) {
        DeleteDrawables();
        hideTimer_ = 0;
        return;
    }
    SetUpdatable(true);  // for its hide timer
    CZuVec2 size{0, 0};
    GetPropertyVec2("balloonSize", &size, true);
    SetSize(size, false);
    // The property decides, and when it is missing the length is 0, not the member's initial 300.
    displayLength_ = 0;
    GetPropertyInt32("displayLength", &displayLength_, true);
    BuildFrame();
}

void CZuUISoftKeyBalloon::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    ZuUIAnimateAsStyle(background_, context, "background");
    ZuUIAnimateAsStyle(pointer_, context, "backgroundPointer");
}

void CZuUISoftKeyBalloon::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    BuildFrame();
}

void CZuUISoftKeyBalloon::OnSizeChanged() {
    if (background_) background_->SetSize(GetSize());
}

void CZuUISoftKeyBalloon::OnUpdate(int32_t deltaMs) {
    // Zero or less means that no hide is pending. Keys held down rely on this to keep the balloon
    // up.
    if (hideTimer_ <= 0) return;
    hideTimer_ -= deltaMs;
    if (hideTimer_ <= 0) SetVisible(false);
}

void CZuUISoftKeyBalloon::RenderContents(ZuUIRenderContext* context) {
    // The pointer goes first because PlaceAbove() lets it overlap the background by one unit,
    // which the background then covers.
    ZuUIRenderDrawable(pointer_, context);
    ZuUIRenderDrawable(background_, context);
    ZuUIRenderDrawable(content_, context);
}

void CZuUISoftKeyBalloon::ShowForKey(CZuUISoftKey* key) {
    if (!key) return;
    CZuMaterial* material = key->GetKeyMaterial();
    // A material wins over the character. A key with neither, such as a delete key without an
    // image, hides the balloon left by an earlier key.
    if (material) {
        SetPropertyMaterial("material", material);
    } else if (!*key->GetKeyCharacter()) {
        SetVisible(false);
        return;
    } else {
        SetPropertyString("caption", key->GetKeyCharacter());
    }
    CZuVec2 size = GetSize();
    if (material) {
        CZuSVec2 t = ZuUIGetTextureSize(material);
        ZuUIReplaceOwnDrawable(&content_, this, {t.x, t.y}, "image");
        if (content_) content_->SetPos({(size.x - t.x) / 2, (size.y - t.y) / 2});
    } else {
        ZuUIReplaceOwnDrawable(&content_, this, size, "text");
    }
    PlaceAbove(key);
    SetVisible(true);
    // Cancels the countdown of the key released before, which would otherwise hide the balloon
    // while this key is held.
    hideTimer_ = 0;
}

// Balloon 60 x 60, pointer 9 x 9, key centre at (20, 200), parent 480 wide at the origin: the
// wanted corner is (-10, 131) and x is clamped to 0. The pointer goes to -10 + 25 - 0 = 15 inside
// the balloon, so its middle stays near 20.
void CZuUISoftKeyBalloon::PlaceAbove(CZuUISoftKey* key) {
    CZuVec2 b = GetSize(), p = PointerSize();
    CZuVec2 half{key->GetSize().x / 2, key->GetSize().y / 2};
    CZuVec2 centre = key->GetScreenPos(half);
    CZuVec2 world{centre.x - b.x / 2, centre.y - b.y - p.y};
    CZuVec2 local = world;
    int32_t room = 0;
    if (CZuUIElement* parent = GetParent()) {
        CZuMat2D up, inverse;
        parent->GetWorldTransform(&up);
        up.GetInverse(&inverse);
        local = inverse.TransformPoint(world);
        room = parent->GetSize().x - b.x;
    }
    int32_t x = local.x;
    // A balloon wider than its parent, or one without a parent, sits at x 0.
    if (room < 0) room = 0;
    if (x > room) x = room;
    if (x < 0) x = 0;
    SetPos({x, local.y}, false);
    // The pointer moves the other way, so it still points at the key.
    int32_t px = local.x + (b.x - p.x) / 2 - x;
    int32_t most = b.x - p.x;
    if (px > most) px = most;
    if (px < 0) px = 0;
    ZuUIPlaceDrawable(pointer_, {px, b.y - 1}, p);
}

void CZuUISoftKeyBalloon::Release(bool hideNow) {
    if (hideNow)
        SetVisible(false);
    else
        hideTimer_ = displayLength_;
}

}  // namespace zu
