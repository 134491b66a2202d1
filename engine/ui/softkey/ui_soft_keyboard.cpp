/*
 * Turns the soft-key events of its child keys into edits of the shared text input, and decides
 * which of up to four panels is shown. Configure() picks a panel set for the editor mode and
 * builds it, and Show() then reveals a panel, or only the inline editor when typing comes from
 * hardware keys. Events arrive in HandleEvent(), pass through OnSoftKey() by key role, and
 * characters end in OnCharacterKey(), which may switch panels before inserting. OnUpdate() times
 * the double space and the delete repeat. Each change of visibility is announced with the panel's
 * rectangle, again after layout if the panel had no size yet.
 */
#include "engine/ui/softkey/ui_soft_keyboard.h"

#include <cstring>
#include <initializer_list>

#include "engine/ui/layout/layout.h"
#include "engine/ui/softkey/soft_keyboard_builder.h"
#include "engine/ui/softkey/ui_soft_key.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"

namespace zu {

namespace {

// Shared by every keyboard: a shift tapped on one stays latched for the next letter.
bool g_shiftLatched = false;

constexpr int32_t kDoubleSpaceMs = 500;
constexpr int32_t kRepeatDelayMs = 500;
constexpr int32_t kRepeatPeriodMs = 75;

CZuUITextInput* Input() { return CZuUITextInput::Get(); }

void SetShown(CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

bool Is(const char* text, const char* what) { return std::strcmp(text, what) == 0; }

bool IsQuote(const char* text) { return Is(text, "`") || Is(text, "'"); }

CZuVec2 Centre(const CZuUIElement* e) { return e->GetScreenPos({e->GetSize().x / 2, e->GetSize().y / 2}); }

}  // namespace

// The latch is set by a shift press on the lower-case panel and cleared by the matching release.
// After a tap, upper case is kept by the panel that stays shown, not by the latch.
bool CZuUISoftKeyboard::IsShiftLatched() { return g_shiftLatched; }

CZuUISoftKeyboard::CZuUISoftKeyboard() {
    CZuUIElementBucketScope scope;
    builder_ = new CZuUISoftKeyboardBuilder(this);
}

CZuUISoftKeyboard::~CZuUISoftKeyboard() {
    CZuUIElementBucketScope scope;
    delete builder_;
}

// Clears only the typing state. The panels, panelSet_ and the shared shift latch are not touched.
void CZuUISoftKeyboard::ResetTyping() {
    currentPanel_ = previousPanel_ = kNoPanel;
    shiftHeld_ = doubleSpaceArmed_ = typedOnSymbols_ = shiftUsed_ = typedOnNumbers_ = deleteHeld_ = false;
    sinceLastCharacter_ = repeatTimer_ = 0;
}

// Any part may be missing from the resource and is then null, which SetShown() and the other users
// of these pointers allow for.
void CZuUISoftKeyboard::FindParts() {
    textBox_ = FindChild("text_box", true);
    inlineEditor_ = FindChild("inline_editor", true);
    inputModeLabel_ = FindChild("input_mode_label", true);
    closeButton_ = FindChild("close_button", true);
    background_ = FindChild("background", true);
    backgroundFade_ = FindChild("backgroundfade", true);
}

void CZuUISoftKeyboard::Activate(bool on) {
    ResetTyping();
    if (on) {
        int32_t slot = 0;
        // Above its siblings unless the resource says otherwise.
        if (!GetPropertyInt32("slot", &slot, false)) SetSlot(0x7ffffffe);
        int32_t ms = 0;
        if (CZuUITextInput* input = Input()) {
            if (GetPropertyInt32("cursorDelay", &ms, false)) input->SetCursorDelay(ms);
            if (GetPropertyInt32("cursorFlashPeriod", &ms, false)) input->SetCursorFlashPeriod(ms);
        }
        FindParts();
        keyBalloon_ = new CZuUISoftKeyBalloon();
        keyBalloon_->SetName("key_balloon");
        keyBalloon_->SetStyle(CZuUIStyle("<balloon_style>"));
        AddChild(keyBalloon_);
        HideAll();
    } else {
        if (CZuUISoftKeyBalloon* b = keyBalloon_) {
            // The member is cleared before the child is removed and deleted, so nothing reached
            // from those calls can find a dying balloon through it.
            keyBalloon_ = nullptr;
            RemoveChild(b);
            delete b;
        }
        DestroyPanels();
    }
    CZuUIElement::Activate(on);
    if (on) {
        SetUpdatable(true);  // for the delete repeat
        // Back on screen during an edit: the text box keeps its text.
        if (shown_) {
            // Deactivation destroyed the panels but kept shown_, the editor mode and the input
            // type, so the set is built again first. As shown_ is still true, Show() does not
            // apply its null text, which would blank the box.
            Configure(editorMode_, inputType_);
            Show(nullptr);
        }
    }
}

// For the soft keyboard, input types 0 to 2 serve directly as the set number. An unknown mode or
// type gives no set and leaves the present panels standing.
void CZuUISoftKeyboard::Configure(int32_t editorMode, int32_t inputType) {
    editorMode_ = editorMode;
    int32_t set = -1;
    if (editorMode == CZuUITextInput::kSoftKeyboard) {
        inputType_ = inputType;
        if (inputType >= 0 && inputType <= 2) set = inputType;
    } else if (editorMode == CZuUITextInput::kSoftNumpad) {
        set = kSetPads;
    } else if (editorMode == CZuUITextInput::kHardwareKeyboard || editorMode == CZuUITextInput::kHardwareNumpad) {
        set = kSetChooser;
    }
    if (set < 0) return;
    BuildPanels(set);
    // Placed again so that the new panels are laid out.
    SetPos(GetPos(), true);
    SetSize(GetSize(), true);
    InvalidateLayout();
}

void CZuUISoftKeyboard::BuildPanels(int32_t set) {
    if (set == panelSet_) return;
    // Must come before the new set is stored: DestroyPanels() reads panelSet_ to learn how the old
    // panels were attached, and resets it at the end.
    DestroyPanels();
    panelSet_ = set;
    CZuUIElement* container = FindChild("PanelContainer", true);
    if (set <= kSetEmail) {
        CZuUILayout* layout = container ? container->GetLayout() : nullptr;
        // Without a container or its layout no panel is built and the slots stay null. The code
        // that shows panels copes with that.
        for (int32_t i = 0; layout && i < 4; ++i) {
            CZuUIElement* panel = builder_->BuildKeyboardPanel(set, i);
            panels_[i] = panel;
            container->AddChild(panel);
            // A container left by an earlier panel of this name takes it back.
            if (!layout->FindItemForElement(panel)) layout->AddElement(panel, 1, 2, {0, 0});
        }
    } else {
        // The pads fill slots 0 to 2 and the chooser always takes slot 3. For hardware keys only
        // the chooser is built, so slots 0 to 2 stay null.
        if (set == kSetPads)
            for (int32_t i = 0; i < 3; ++i) panels_[i] = builder_->BuildNumpad(i);
        panels_[3] = builder_->BuildSymbolChooser();
        for (CZuUIElement* p : panels_)
            if (p) AddChild(p);
    }
    for (CZuUIElement* p : panels_) SetShown(p, false);
}

void CZuUISoftKeyboard::DestroyPanels() {
    for (CZuUIElement*& panel : panels_) {
        CZuUIElement* p = panel;
        // The slot is emptied before the panel is taken apart, so GetPanel() cannot return one
        // that is being deleted.
        panel = nullptr;
        if (!p) continue;
        if (panelSet_ >= kSetPads) {
            if (CZuUIElementItem* item = p->GetLayoutItem()) {
                // The container must let go of the item before the item is deleted, or it would
                // keep a dangling child.
                if (auto* c = dynamic_cast<CZuUILayoutItemContainer*>(item->GetOwner())) c->SetChild(nullptr);
                CZuUIElementBucketScope scope;
                delete item;
            }
        }
        if (CZuUIElement* parent = p->GetParent()) parent->RemoveChild(p);
        delete p;
    }
    panelSet_ = kSetNone;
}

void CZuUISoftKeyboard::HideAll() {
    for (CZuUIElement* p : panels_) SetShown(p, false);
    for (CZuUIElement* part : {textBox_, static_cast<CZuUIElement*>(keyBalloon_), inlineEditor_, inputModeLabel_,
                               closeButton_, background_, backgroundFade_})
        SetShown(part, false);
}

// Display for hardware typing: no panel is current, the inline editor appears, and the mode label
// is added for a hardware numpad only. The keyboard reports itself active only if there is an
// inline editor.
void CZuUISoftKeyboard::ShowMinimal() {
    currentPanel_ = previousPanel_ = kNoPanel;
    SetShown(inlineEditor_, true);
    if (editorMode_ == CZuUITextInput::kHardwareNumpad) SetShown(inputModeLabel_, true);
    ReportActive(inlineEditor_ != nullptr);
    if (CZuUITextInput* input = Input()) input->FocusTarget();
}

void CZuUISoftKeyboard::Show(const char* text) {
    if (!shown_) {
        shown_ = true;
        // Only the first Show() of an edit sets the text, so a repeated call does not overwrite
        // what has been typed.
        SetText(text);
    }
    CZuUITextInput* input = Input();
    if (input && input->IsHardwareMode())
        ShowMinimal();
    else
        ShowPanel(input && input->AtSentenceStart() ? 1 : 0);
    SetVisible(true);
    if (shown_) NotifyLayout();
}

void CZuUISoftKeyboard::Hide() {
    // Hidden before the notice, so that NotifyLayout() reports not visible with an empty
    // rectangle. The panels are kept, and BuildPanels() reuses them when the same set is asked for
    // again.
    SetVisible(false);
    if (shown_) NotifyLayout();
    HideAll();
    if (!shown_) return;
    shown_ = false;
    inputType_ = 0;
    editorMode_ = 0;
    ResetTyping();
    ReportActive(false);
}

void CZuUISoftKeyboard::SetText(const char* text) {
    if (textBox_) textBox_->SetPropertyString("caption", text ? text : "");
}

void CZuUISoftKeyboard::SetModeLabel(int32_t caseMode) {
    static constexpr const char* kLabels[] = {"abc", "ABC", "123", "Abc"};
    if (inputModeLabel_ && caseMode >= 0 && caseMode < 4) inputModeLabel_->SetPropertyString("caption", kLabels[caseMode]);
}

// Slot 3 alone is not enough to tell: in the keyboard sets it holds the symbols panel, which stays
// up while typing.
bool CZuUISoftKeyboard::IsChooserShowing() const {
    return (panelSet_ == kSetPads || panelSet_ == kSetChooser) && currentPanel_ == 3;
}

bool CZuUISoftKeyboard::PanelHolds(CZuUIElement* element) const {
    CZuUIElement* panel = GetPanel(currentPanel_);
    return panel && element && (element == panel || element->IsDescendantOf(panel));
}

// Returns whether the focus was placed; the panel switch itself happens even when this is false.
// With no panel to go to, such as Back() without a previous one, the upper-case panel is used.
bool CZuUISoftKeyboard::ShowPanel(int32_t index) {
    if (index == kNoPanel) index = 1;
    if (index < 0 || index > 3) return false;
    CZuUIView* view = CZuUIView::Get();
    CZuUIElement* focused = view ? view->GetFocus() : nullptr;
    // Taken before the switch, because PanelHolds() tests against the panel that is still current
    // and the old key's position is needed afterwards.
    bool remembered = PanelHolds(focused);
    CZuVec2 at = remembered ? Centre(focused) : CZuVec2{0, 0};
    // Showing the current panel again leaves previousPanel_ alone. Otherwise it would name the
    // current panel and Back() would lead nowhere.
    if (index != currentPanel_) {
        previousPanel_ = currentPanel_;
        currentPanel_ = index;
        SetShown(GetPanel(previousPanel_), false);
        SetShown(GetPanel(currentPanel_), true);
    }
    SetShown(inlineEditor_, false);
    SetShown(inputModeLabel_, false);
    SetShown(closeButton_, true);
    bool chooser = IsChooserShowing();
    SetShown(textBox_, !chooser);
    SetShown(background_, !chooser);
    SetShown(backgroundFade_, chooser);
    // The chooser does not inherit the key position; the focus goes to the close button, or into
    // the panel if there is none.
    if (chooser) remembered = false;
    ReportActive(textBox_ != nullptr || chooser);
    CZuUIElement* panel = GetPanel(currentPanel_);
    if (!view) return false;
    if (remembered && panel) {
        // The key of the new panel nearest to where the focus was, first found on a tie.
        CZuUIElement* best = nullptr;
        // Squared distances are enough for comparing. They are 64 bits wide because a square of
        // anything above 46340 no longer fits in 32.
        int64_t bestDistance = 0;
        CZuArray<CZuUIElement*> stack;
        stack.PushBack(panel);
        while (stack.Size() > 0) {
            CZuUIElement* e = stack[stack.Size() - 1];
            stack.SetSize(stack.Size() - 1);
            if (e->IsFocusable() && view->IsReachable(e)) {
                CZuVec2 c = Centre(e);
                int64_t dx = c.x - at.x, dy = c.y - at.y, d = dx * dx + dy * dy;
                if (!best || d < bestDistance) best = e, bestDistance = d;
            }
            // Pushed last to first, so the stack hands children out in their own order. The strict
            // comparison above then keeps the first of two equally near keys.
            for (uint32_t i = e->GetNumChildren(); i-- > 0;) stack.PushBack(e->GetChild(i));
        }
        if (!best) return false;
        view->SetFocus(best);
        return true;
    }
    if (closeButton_) {
        view->SetFocus(closeButton_);
        return true;
    }
    return panel && view->FocusInto(panel);
}

// Under hardware typing there is no panel to return to, so the chooser gives way to the minimal
// display. Otherwise the previous panel returns and the one left becomes the previous, so a second
// call swaps them back.
void CZuUISoftKeyboard::Back() {
    CZuUITextInput* input = Input();
    if (input && input->IsHardwareMode()) {
        HideAll();
        ShowMinimal();
    } else {
        ShowPanel(previousPanel_);
    }
}

void CZuUISoftKeyboard::ReportActive(bool active) {
    // The text input hears only of changes, so ShowPanel() can report on every call without
    // setting the modal keyboard again.
    if (active == reportedActive_) return;
    reportedActive_ = active;
    if (CZuUITextInput* input = Input()) input->SetModalKeyboard(active ? this : nullptr);
}

void CZuUISoftKeyboard::NotifyLayout() {
    layoutDirty_ = false;
    bool visible = IsVisible();
    CZuUIRect rect(0, 0, 0, 0);
    if (CZuUIElement* panel = GetPanel(currentPanel_); visible && panel) rect = CZuUIRect(panel->GetScreenPos({0, 0}), panel->GetSize());
    // A shown panel not laid out yet has no size: the layout that gives it one tells where it is.
    rectPending_ = visible && (rect.w <= 0 || rect.h <= 0) && GetPanel(currentPanel_);
    CZuUIEventSoftKeyboard event(this, visible, rect);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

void CZuUISoftKeyboard::Arrange(CZuVec2 pos, CZuVec2 size) {
    // The base class goes first, so that the sizes tested below come from this layout pass. Once a
    // real size has been reported, rectPending_ is false and further passes send nothing unless
    // the layout is marked dirty.
    CZuUIElement::Arrange(pos, size);
    const CZuUIElement* panel = rectPending_ ? GetPanel(currentPanel_) : nullptr;
    const bool sized = panel && panel->GetSize().x > 0 && panel->GetSize().y > 0;
    if (shown_ && (layoutDirty_ || sized)) NotifyLayout();
}

bool CZuUISoftKeyboard::HandleEvent(void* raw) {
    auto* event = static_cast<CZuEvent*>(raw);
    if (shown_ && event && event->GetId() == kZuUIEventSoftKey) return OnSoftKey(static_cast<CZuUIEventSoftKey*>(event));
    return CZuUIElement::HandleEvent(raw);
}

void CZuUISoftKeyboard::Backspace() {
    if (CZuUITextInput* input = Input()) input->Delete(true);
}

// Tap on lower case: the press shows upper case, the release clears the latch, and the next letter
// returns to lower case. Tap on upper case: the press does nothing and the release shows lower
// case. Shift held while typing: letters stay upper case, shiftUsed_ becomes true, and the release
// goes back to lower case. Sliding off after a press on lower case also goes back.
void CZuUISoftKeyboard::OnShiftKey(CZuUISoftKey* key, bool pressed, bool activate) {
    // The release comes from the key that was pressed even when its panel has since been
    // swapped out (shift itself swaps it); only presses must come from the panel shown.
    if (pressed == shiftHeld_ || (pressed && !PanelHolds(key))) return;
    shiftHeld_ = pressed;
    if (pressed) {
        // Shift from another panel changes nothing more, and leaves shiftUsed as it was.
        if (currentPanel_ != 0) return;
        g_shiftLatched = true;
        ShowPanel(1);
    } else if (activate && !shiftUsed_) {
        if (g_shiftLatched)
            g_shiftLatched = false;  // one-shot: upper case for the next letter
        else if (currentPanel_ == 1)
            ShowPanel(0);
    } else if (g_shiftLatched) {
        g_shiftLatched = false;
        ShowPanel(0);
    }
    shiftUsed_ = false;
}

bool CZuUISoftKeyboard::OnSoftKey(CZuUIEventSoftKey* event) {
    auto* key = dynamic_cast<CZuUISoftKey*>(event->GetElement());
    if (!key) return false;
    bool pressed = event->pressed, activate = event->activate;
    if (editorMode_ == CZuUITextInput::kSoftKeyboard && keyBalloon_) {
        if (pressed)
            keyBalloon_->ShowForKey(key);
        else
            keyBalloon_->Release(!activate);
    }
    CZuUITextInput* input = Input();
    switch (key->GetKeyType()) {
        case kZuUIKeyCharacter:
        case kZuUIKeyCharacterPlain:
            if (activate) OnCharacterKey(key->GetKeyCharacter(), key->GetKeyGroup());
            return true;
        case kZuUIKeyDelete:
            // Delete acts on the press, not the release. While it is held, OnUpdate() repeats it,
            // and any release, activating or not, stops that.
            deleteHeld_ = pressed;
            repeatTimer_ = 0;
            if (pressed) Backspace();
            return true;
        case kZuUIKeyShift:
        case kZuUIKeyShiftAlt:
        case kZuUIKeyShiftLast:
            OnShiftKey(key, pressed, activate);
            return true;
        case kZuUIKeyNumbersToggle:
            // From lower or upper case this opens the numbers; from numbers or symbols it returns
            // to the panel shown before.
            if (activate) ShowPanel(currentPanel_ <= 1 ? 2 : previousPanel_);
            return true;
        case kZuUIKeyEnter:
            if (activate && input) input->Enter();
            return true;
        case kZuUIKeyClose:
            if (!activate) return true;
            // The same key closes the chooser first, and ends the edit only when the chooser is
            // not showing.
            if (IsChooserShowing())
                Back();
            else if (input)
                input->EndEdit(!input->IsOneLine());
            return true;
        case kZuUIKeyCaseToggle:
            if (activate) ShowPanel(currentPanel_ == 1 ? 0 : 1);
            return true;
        case kZuUIKeySymbols:
            if (activate) ShowPanel(3);
            return true;
        case kZuUIKeyNumbers:
            if (activate) ShowPanel(2);
            return true;
        case kZuUIKeyDone:
            if (activate && input) input->EndEdit(true);
            return true;
        case kZuUIKeyNone:
            return false;
        default:
            return true;
    }
}

// Settles the panel for the next key first and inserts last. c keeps the panel on which the key
// was typed, while the later tests read currentPanel_ afresh because the steps before them may
// have switched it.
void CZuUISoftKeyboard::OnCharacterKey(const char* text, const char* group) {
    int32_t c = currentPanel_;
    const char* typed = text ? text : "";
    if (c == 2 || c == 3 || inputType_ != 0) {
        doubleSpaceArmed_ = false;
    } else {
        bool dotted = false;
        if (Is(typed, " ")) {
            // A space arms the check. A second one 300 ms later removes the first, inserts ". "
            // and shows upper case, so "end " becomes "end. ". After 700 ms it is a plain space
            // that arms again. Any other character disarms, and so does the replacement itself, so
            // a quick third space stays a space.
            if (doubleSpaceArmed_ && sinceLastCharacter_ < kDoubleSpaceMs) {
                Backspace();
                doubleSpaceArmed_ = false;
                ShowPanel(1);
                shiftUsed_ = false;
                typed = ". ";
                dotted = true;
            } else {
                doubleSpaceArmed_ = true;
            }
        } else {
            doubleSpaceArmed_ = false;
        }
        if (!dotted) {
            if (Is(typed, ".") || Is(typed, "!") || Is(typed, "?")) {
                ShowPanel(1);
                // Upper case lasts one letter on the soft keyboard unless shift is held. On the
                // pads it stays until switched.
                shiftUsed_ = false;
            } else if (editorMode_ == CZuUITextInput::kSoftKeyboard && c == 1 && !shiftHeld_) {
                ShowPanel(0);  // one-shot upper case
                shiftUsed_ = false;
            }
        }
    }
    if (currentPanel_ == 3) {
        if (IsChooserShowing()) {
            Back();
        } else if (inputType_ == 0) {
            // For plain text, a quote returns to the previous panel at once, but a space does so
            // only after another character was typed on the symbols. Symbol panels for URL and
            // e-mail stay up.
            if (IsQuote(typed) || (Is(typed, " ") && typedOnSymbols_)) Back();
            typedOnSymbols_ = true;
        }
    } else {
        typedOnSymbols_ = false;
    }
    if (currentPanel_ == 2) {
        // Same rule on the numbers, except that it leads to lower case whatever came before: "1",
        // "2", space ends there, while a leading space stays.
        if (IsQuote(typed) || (Is(typed, " ") && typedOnNumbers_)) ShowPanel(0);
        typedOnNumbers_ = true;
    } else {
        typedOnNumbers_ = false;
    }
    // Tells OnShiftKey() that shift was held for a character, so its release is not taken for a
    // tap.
    shiftUsed_ = shiftHeld_;
    sinceLastCharacter_ = 0;
    repeatTimer_ = 0;
    CZuUITextInput* input = Input();
    if (!input) return;
    if (group && *group)
        input->TypeGroup(group);
    else
        input->Insert(typed);
}

void CZuUISoftKeyboard::OnUpdate(int32_t deltaMs) {
    sinceLastCharacter_ += deltaMs;
    if (!deleteHeld_) return;
    repeatTimer_ += deltaMs;
    if (repeatTimer_ < kRepeatDelayMs) return;
    Backspace();
    // Held delete fires on the press, after 500 ms, then about every 75 ms, since the timer
    // restarts at 425. At most one deletion happens per update, however long that update was.
    repeatTimer_ = kRepeatDelayMs - kRepeatPeriodMs;
}

bool CZuUISoftKeyboard::HandleKey(CZuUIEventKey* event) {
    // Only presses in soft numpad mode are handled here; releases go to the base class.
    if (!shown_ || editorMode_ != CZuUITextInput::kSoftNumpad || !event->pressed) return CZuUIElement::HandleKey(event);
    int32_t key = event->key;
    if (key == CZuUITextInput::kKeyDigit0) {
        OnCharacterKey(" ", nullptr);
    } else if (key >= CZuUITextInput::kKeyDigit1 && key <= CZuUITextInput::kKeyDigit9) {
        // Relies on the digit codes 1 to 9 being consecutive: kKeyDigit1 + 4 gives "5". A digit
        // with no matching key on the panel types nothing but still counts as handled.
        char digit[2] = {char('1' + key - CZuUITextInput::kKeyDigit1), 0};
        CZuUIElement* panel = GetPanel(currentPanel_);
        for (uint32_t i = 0; panel && i < panel->GetNumChildren(); ++i) {
            auto* k = dynamic_cast<CZuUISoftKey*>(panel->GetChild(i));
            CZuPropertyString character;
            // Matched on the property itself, because GetKeyCharacter() is filled only when a key
            // of type 0 is built. Only direct children of the panel are searched.
            if (!k || !k->GetPropertyString("keyCharacter", &character, true) || !Is(character.Text(), digit)) continue;
            OnCharacterKey(k->GetKeyCharacter(), k->GetKeyGroup());
            break;
        }
    } else if (key == CZuUITextInput::kKeyClear) {
        // On the chooser the clear key leaves it without deleting anything.
        if (currentPanel_ == 3)
            Back();
        else
            Backspace();
    } else if (key == CZuUITextInput::kKeyStar) {
        ShowPanel(3);
    } else if (key == CZuUITextInput::kKeyHash) {
        // Steps through the pads in a ring: lower case 0, digits 2, upper case 1, then lower case
        // again. From the chooser it goes to upper case.
        ShowPanel(currentPanel_ == 1 ? 0 : currentPanel_ == 0 ? 2 : 1);
    } else {
        return CZuUIElement::HandleKey(event);
    }
    return true;
}

}  // namespace zu
