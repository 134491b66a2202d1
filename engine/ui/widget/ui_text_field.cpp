/*
 * Starts an edit through the shared text input and, while it runs, scrolls the text and draws the
 * caret. Key and click meet in HandlePress, which hands over the caption; text events return
 * through HandleEvent to OnTextInput, which stores the caption and emits the signals. Each update
 * compares the caret with textArea, the rectangle read from the inherited text drawable, to get
 * textOffset, and RenderContents applies that offset by moving the drawable.
 */
#include "engine/ui/widget/ui_text_field.h"

#include "engine/ui/text/ui_text_input.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

CZuUITextField::CZuUITextField() { SetUpdatable(true); }

CZuUITextField::~CZuUITextField() { DeleteOwnDrawables(); }

void CZuUITextField::DeleteOwnDrawables() {
    ZuUIDeleteDrawable(&cursorDrawable);
    ZuUIDeleteDrawable(&focusDrawable);
}

void CZuUITextField::RefreshTextArea() {
    textArea = text ? CZuUIRect(text->GetPos().x, text->GetPos().y, text->GetSize().x, text->GetSize().y)
                    : CZuUIRect(0, 0, 0, 0);
}

void CZuUITextField::BuildDrawables() {
    ZuUIReplaceStyleDrawable(&cursorDrawable, this, "cursor", ZuUIReadOwn(this, "cursorSize", CZuVec2{32, 32}));
    ZuUIReplaceStyleDrawable(&focusDrawable, this, "focus", GetSize());
    RefreshTextArea();
}

bool CZuUITextField::IsEnabled() const { return ZuUIIsEnabled(this); }

bool CZuUITextField::IsFocusable() const {
    CZuUITextInput* input = CZuUITextInput::Get();
    // A field that the input reports as its keyboard's text box cannot take focus, nor can any
    // field while there is no text input.
    return input && IsEnabled() && !input->IsKeyboardTextBox(this);
}

bool CZuUITextField::HandleEvent(void* event) {
    bool consumed = CZuUILabel::HandleEvent(event);
    auto* e = static_cast<CZuEvent*>(event);
    if (e && e->GetId() == kZuUIEventTextInput) consumed |= OnTextInput(static_cast<CZuUIEventTextInput*>(e));
    return consumed;
}

void CZuUITextField::Activate(bool on) {
    CZuUILabel::Activate(on);
    pressed = false;
    if (on) {
        textOffset = {0, 0};
        BuildDrawables();
    } else {
        DeleteOwnDrawables();
    }
}

void CZuUITextField::OnUpdate(int32_t) {
    CZuUITextInput* input = CZuUITextInput::Get();
    // Outside an edit the offset falls back to zero, so the text is shown from its start again.
    if (!input || !input->IsEditing(this) || !text) {
        textOffset = {0, 0};
        return;
    }
    const CZuUIRect& a = textArea;
    CZuVec2 o = textOffset, p = text->GetPos(), s = text->GetSize();
    CZuVec2 c = GetCaretPosition(input->GetCursorIndex());
    CZuVec2 k = ZuUIReadOwn(this, "cursorSize", CZuVec2{0, 0});
    // The caret's place within the text, free of the current scroll because the drawable's own
    // position is subtracted. The next line turns it into a place on the field.
    int32_t dx = c.x - p.x, dy = c.y - p.y;
    int32_t x = a.x + dx - o.x, y = a.y + dy - o.y;
    // With area x 10, area and text width 100, cursor width 4, dx 120 and no offset, x is 130,
    // past the limit of 106. The offset becomes 120 + 4 - 100 = 24, which puts the caret exactly
    // at 106.
    if (x > a.x + a.w - k.x) {
        o.x = dx + k.x - s.x;
    } else if (x < a.x) {
        o.x = dx - s.x / 4;  // the caret lands a quarter width in from the left
    }
    if (y > a.y + a.h) {
        o.y = dy - s.y;
    } else if (y < a.y) {
        o.y = dy;
    }
    // The quarter-width step can overshoot near the start: dx 10 with width 100 gives -15, held at
    // 0 so the text never moves right of its area.
    textOffset = {o.x < 0 ? 0 : o.x, o.y < 0 ? 0 : o.y};
}

void CZuUITextField::HandlePress(bool pressedNow) {
    bool enabled = IsEnabled();
    if (enabled && pressed && !pressedNow)
        if (CZuUITextInput* input = CZuUITextInput::Get())
            input->StartEdit(this, GetCaption(), ZuUIReadOwn(this, "keyboardLayout", kZuUIKeyboardText));
    // A disabled field ignores a press but accepts the release, so pressed does not stay set when
    // the field is disabled in between; no edit starts then.
    if (!pressedNow || enabled) pressed = pressedNow;
}

bool CZuUITextField::HandleKey(CZuUIEventKey* event) {
    if (event->key != kZuUIKeyOk) return CZuUILabel::HandleKey(event);
    HandlePress(event->pressed);
    return true;
}

bool CZuUITextField::HandleClick(CZuUIEventClick* event) {
    CZuUILabel::HandleClick(event);
    if (event->button == 0) HandlePress(event->pressed);
    return true;
}

bool CZuUITextField::HandlePointerLeave(CZuUIEventPointerLeave*) {
    // Cancels the press, so a release that follows starts no edit.
    pressed = false;
    return true;
}

void CZuUITextField::OnPropertyChanged(uint32_t nameHash) {
    CZuUITextInput* input = CZuUITextInput::Get();
    // A caption changed during an edit is passed to the text input, which owns the text being
    // edited.
    if (nameHash == ZuStringHash("caption") && input && input->IsEditing(this)) input->SetText(GetCaption());
    CZuUILabel::OnPropertyChanged(nameHash);
    // Runs after the label has dealt with the change, because RefreshTextArea reads the text
    // drawable as the label leaves it.
    BuildDrawables();
}

bool CZuUITextField::OnTextInput(CZuUIEventTextInput* event) {
    // A copy: the caption's set takes its own reference.
    CZuPropertyString value = event->text;
    // Stored before the signals, so a handler that reads the caption finds the new text. This
    // holds for a cancelled edit too: the event's text becomes the caption whatever the kind.
    SetCaption(value.Text());
    auto* self = static_cast<CZuUIElement*>(this);
    switch (event->kind) {
        case CZuUITextInput::kChanged: EmitSignal("OnTextFieldChanged", self, value.Text()); break;
        case CZuUITextInput::kCompleted: EmitSignal("OnTextFieldComplete", self, true); break;
        case CZuUITextInput::kCancelled: EmitSignal("OnTextFieldComplete", self, false); break;
        default: break;
    }
    return true;
}

CZuVec2 CZuUITextField::GetCaretPosition(int32_t index) {
    auto* t = dynamic_cast<CZuUIDrawableText*>(text);
    if (!t) return {0, 0};
    CZuUIRect r;
    t->GetCharRect(&r, index);
    return {r.x, r.y};
}

void CZuUITextField::RenderContents(ZuUIRenderContext* context) {
    CZuUITextInput* input = CZuUITextInput::Get();
    if (!input) return;
    // Moved before the caret is placed, since GetCaretPosition asks this drawable. Area x 10 with
    // offset 24 puts the text at -14.
    if (text) text->SetPos({textArea.x - textOffset.x, textArea.y - textOffset.y});
    CZuUILabel::RenderContents(context);
    if (cursorDrawable && input->IsCursorVisible(this)) {
        cursorDrawable->SetPos(GetCaretPosition(input->GetCursorIndex()));
        cursorDrawable->Render(context);
    }
    ZuUIRenderFocus(focusDrawable, this, context);
}

bool CZuUITextField::ContainsPoint(CZuVec2 point) const {
    CZuUIRect r;
    GetDrawBounds(&r);
    return r.ContainsPoint(point);
}

void CZuUITextField::OnSizeChanged() {
    CZuUILabel::OnSizeChanged();
    if (focusDrawable) focusDrawable->SetSize(GetSize());
    RefreshTextArea();
}

}  // namespace zu
