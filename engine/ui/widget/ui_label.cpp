/*
 * Draws static content from properties: a caption over a background for the label, and a single
 * picture for the image widget. Both create their drawables on activation, replace them when a
 * property changes and delete them on deactivation, so every use in between first allows for a
 * null drawable. A resize keeps the drawables and only places them again. The static accessors
 * work on the property set of whatever element they are given, not on label members.
 */
#include "engine/ui/widget/ui_label.h"

#include "engine/gx/font/gx_font.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

// --- label

CZuUILabel::~CZuUILabel() { DeleteDrawables(); }

void CZuUILabel::DeleteDrawables() {
    ZuUIDeleteDrawable(&background);
    ZuUIDeleteDrawable(&text);
}

void CZuUILabel::CreateDrawables() {
    // The text is confined to the area inside the margin, while the background takes the full
    // size.
    CZuVec2 content = ZuUIContentSize(GetSize(), ZuUIGetMargin(this));
    ZuUIReplaceOwnDrawable(&text, this, content, "text");
    if (text) text->SetPos(ZuUIContentOffset(GetSize(), content));
    ZuUIReplaceStyleDrawable(&background, this, "background", GetSize());
}

void CZuUILabel::Activate(bool on) {
    CZuUIElement::Activate(on);
    if (on)
        CreateDrawables();
    else
        DeleteDrawables();
}

void CZuUILabel::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    if (text) text->Animate(context);
    ZuUIAnimateAsStyle(background, context, "background");
}

void CZuUILabel::AcceptContents(CZuUIElementVisitor* visitor) {
    if (text) visitor->VisitContents(this, text);
}

void CZuUILabel::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    CreateDrawables();
}

void CZuUILabel::RenderContents(ZuUIRenderContext* context) {
    // The background goes first so that the text is drawn over it.
    ZuUIRenderDrawable(background, context);
    ZuUIRenderDrawable(text, context);
}

void CZuUILabel::GetDrawBounds(CZuUIRect* out) const {
    // The bounds join text and background, so a text that reaches beyond the background is still
    // covered.
    IZuUIDrawable* parts[] = {text, background};
    *out = ZuUIJoinDrawableRects(parts, 2);
}

void CZuUILabel::MeasureContent(CZuVec2* out, CZuVec2 available) {
    ZuUIMeasureCaption(text, ZuUIGetMargin(this), available, out);
}

void CZuUILabel::OnSizeChanged() {
    if (background) background->SetSize(GetSize());
    // The content area depends on the size, so both the position and the size of the text are
    // worked out again.
    CZuVec2 content = ZuUIContentSize(GetSize(), ZuUIGetMargin(this));
    ZuUIPlaceDrawable(text, ZuUIContentOffset(GetSize(), content), content);
}

const char* CZuUILabel::GetCaption(CZuUIElement* element) {
    CZuPropertyString caption;
    // A missing caption gives an empty string and not null, so callers can use the result without
    // a check. The returned text belongs to the property set: copy it if it must outlast a change
    // of the caption.
    if (!element->GetPropertyString("caption", &caption, true)) return "";
    // The set keeps its own reference to the text.
    return caption.Text();
}

void CZuUILabel::SetCaption(CZuUIElement* element, const char* caption) { element->SetPropertyString("caption", caption); }

CZuGxFont* CZuUILabel::GetFont(CZuUIElement* element) {
    CZuGxFont* font = nullptr;
    // Null stands for a font that is not set.
    return element->GetPropertyFont("font", &font, true) ? font : nullptr;
}

void CZuUILabel::SetFont(CZuUIElement* element, CZuGxFont* font) { element->SetPropertyFont("font", font); }

// The lookup's result is dropped, so a caller cannot tell a found colour from a missing one and
// should fill out with a fallback first.
void CZuUILabel::GetTextColour(CZuUIElement* element, CZuColour* out) { element->GetProperty("textColour", out, true); }

void CZuUILabel::SetTextColour(CZuUIElement* element, CZuColour colour) {
    element->SetProperty("textColour", colour);
}

// --- image

CZuUIImage::~CZuUIImage() { ZuUIDeleteDrawable(&image); }

void CZuUIImage::CreateDrawable() {
    CZuSVec2 border;
    // Only the presence of "border" matters here: it selects the drawable kind, and the value read
    // is not used further.
    const char* kind = GetProperty("border", &border, false) ? "border" : "image";
    ZuUIReplaceOwnDrawable(&image, this, GetSize(), kind);
}

void CZuUIImage::Activate(bool on) {
    CZuUIElement::Activate(on);
    if (on)
        CreateDrawable();
    else
        ZuUIDeleteDrawable(&image);
}

void CZuUIImage::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    if (image) image->Animate(context);
}

void CZuUIImage::AcceptContents(CZuUIElementVisitor* visitor) {
    if (image) visitor->VisitContents(this, image);
}

void CZuUIImage::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    CreateDrawable();
}

void CZuUIImage::RenderContents(ZuUIRenderContext* context) { ZuUIRenderDrawable(image, context); }

void CZuUIImage::GetDrawBounds(CZuUIRect* out) const {
    *out = CZuUIRect(0, 0, 0, 0);
    if (image) image->GetRect(out);
}

void CZuUIImage::MeasureContent(CZuVec2* out, CZuVec2 available) {
    *out = {0, 0};
    // No margin is taken off: the picture is measured against the whole space on offer.
    if (image) image->Measure(out, available);
}

void CZuUIImage::OnSizeChanged() {
    if (image) image->SetSize(GetSize());
}

CZuMaterial* CZuUIImage::GetMaterial() {
    CZuMaterial* m = nullptr;
    // A property that is found but holds null also gives null, so SetTexture treats a cleared
    // material like a missing one.
    return GetPropertyMaterial("material", &m, true) ? m : nullptr;
}

CZuTexture* CZuUIImage::GetTexture() {
    CZuTexture* t = nullptr;
    return GetPropertyTexture("texture", &t, true) ? t : nullptr;
}

void CZuUIImage::SetTexture(CZuTexture* texture) {
    // The material is cleared before the texture is set, and only if there is one, which spares a
    // needless property write when textures are swapped repeatedly.
    if (GetMaterial()) SetPropertyMaterial("material", nullptr);
    SetPropertyTexture("texture", texture);
}

}  // namespace zu
