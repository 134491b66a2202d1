/*
 * Enters the UI value types in the property registry, supplies the serialiser for the form-layout
 * attachment, and gives CZuPropertySet typed accessors that forward to its generic GetProperty and
 * SetProperty.
 */
#include "engine/ui/property/ui_property_types.h"

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/signal/element_signal.h"
#include "engine/ui/style/style.h"

namespace zu {

void ZuSerialiseFormDimension(CZuUILayoutFormDimension* d) {
    ZuSerialiseInt32(&d->offset);
    ZuSerialiseUInt32(&d->target);
    // ZuSerialiseEnum works on a uint32_t, so the signed edge passes through a copy; the
    // assignment after the call brings back whatever was stored there, without which a loaded edge
    // would be lost.
    uint32_t edge = uint32_t(d->edge);
    ZuSerialiseEnum(&edge);
    d->edge = int32_t(edge);
}

// The calls fix the order in the registry, so a new type in the middle shifts those after it. The
// style comes before the style list, the event handler pointer before the list of them, and the
// signal types last.
void ZuUIRegisterPropertyTypes() {
    ZuPropertyRegister<ZuUIAlignmentH>();
    ZuPropertyRegister<ZuUIAlignmentV>();
    ZuPropertyRegister<ZuUIFocusWrapMode>();
    ZuPropertyRegister<CZuUIRect>();
    ZuPropertyRegister<CZuUIStyle>();
    ZuPropertyRegister<CZuPropertyPtr<CZuTexture>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuMaterial>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuGxFont>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUIElement>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUIStylesheet>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUIPropertySet>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUILayout>>();
    ZuPropertyRegister<CZuUILayoutFormDimension>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUIFocusHandler>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUIAnimation>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUIElementEventHandler>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUIElementPropertyBinding>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUIPickerViewItemSource>>();
    ZuPropertyRegister<CZuPropertyPtr<CZuUITableViewItemSource>>();
    ZuPropertyRegister<CZuPropertyEventHandlerList>();
    ZuPropertyRegister<CZuUIStyleList>();
    ZuPropertyRegister<CZuPropertyInt32List>();
    ZuPropertyRegister<ZuUISoftKeyType>();
    ZuPropertyRegister<ZuUIKeyboardLayout>();
    ZuUIRegisterSignalTypes();
}

bool CZuPropertySet::GetPropertyAlignH(const char* n, ZuUIAlignmentH* out, bool e, bool s) { return GetProperty(n, out, e, s); }
bool CZuPropertySet::GetPropertyAlignV(const char* n, ZuUIAlignmentV* out, bool e, bool s) { return GetProperty(n, out, e, s); }
bool CZuPropertySet::SetPropertyAlignH(const char* n, ZuUIAlignmentH v) { return SetProperty(n, v); }
bool CZuPropertySet::SetPropertyAlignV(const char* n, ZuUIAlignmentV v) { return SetProperty(n, v); }
// The property holds a CZuPropertyPtr rather than a bare pointer, so the texture is wrapped with
// the second member at 0.
bool CZuPropertySet::SetPropertyTexture(const char* n, CZuTexture* v) { return SetProperty(n, CZuPropertyPtr<CZuTexture>{v, 0}); }

// Both -1 and 7 become 2, for example.
int32_t ZuUIAlignmentForText(int32_t alignment) { return alignment == 0 || alignment == 1 ? alignment : 2; }

}  // namespace zu
