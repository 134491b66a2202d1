/*
 * Wraps another locator and answers with the sets that styles stored in its sets lead to, not with
 * those sets themselves. The subclasses read and write the style either as a property of its own
 * or as one entry of a style list. Walking passes over sets whose style is missing or leads
 * nowhere, while asking for the target set may change the stored style.
 */
#include "engine/ui/style/style_locator.h"

namespace zu {

CZuPropertySet* CZuUIStyleLocatorBase::Walk(int32_t* time, bool backwards) {
    while (CZuPropertySet* set = backwards ? inner_->GetPrev(time) : inner_->GetNext(time)) {
        CZuUIStyle style;
        if (ReadStyle(set, &style))
            if (CZuPropertySet* found = style.GetPropertySet(nullptr)) return found;
        backwards ? inner_->StepPrev() : inner_->StepNext();
    }
    return nullptr;
}

CZuPropertySet* CZuUIStyleLocatorBase::CurrentSet() {
    CZuPropertySet* set = inner_->CurrentSet();
    CZuUIStyle style;
    return set && ReadStyle(set, &style) ? style.GetPropertySet(nullptr) : nullptr;
}

CZuPropertySet* CZuUIStyleLocatorBase::TargetSet() {
    CZuPropertySet* set = inner_->TargetSet();
    CZuUIStyle style;
    if (!set || !ReadStyle(set, &style)) return nullptr;
    if (!style.HasInline()) {
        // The new inline set inherits from the set named before, so values not overridden still
        // come from there. The style is a local copy and has to be written back.
        style.MakeInline();
        WriteStyle(set, style);
    }
    return style.GetInlineSet();
}

bool CZuUIStyleLocator::ReadStyle(CZuPropertySet* set, CZuUIStyle* out) {
    return set->GetProperty(name_, out, false, true) && out->IsSet();
}

void CZuUIStyleLocator::WriteStyle(CZuPropertySet* set, const CZuUIStyle& style) { set->SetProperty(name_, style); }

bool CZuUIStyleListLocator::ReadStyle(CZuPropertySet* set, CZuUIStyle* out) {
    CZuUIStyleList list;
    if (!set->GetProperty(name_, &list, false, true) || !list.Get(index_)) return false;
    *out = *list.Get(index_);
    return out->IsSet();
}

void CZuUIStyleListLocator::WriteStyle(CZuPropertySet* set, const CZuUIStyle& style) {
    CZuUIStyleList list;
    if (!set->GetProperty(name_, &list, false, true)) return;
    // An index outside the list changes no entry.
    if (CZuUIStyle* entry = list.GetMutable(index_)) *entry = style;
    set->SetProperty(name_, list);
}

}  // namespace zu
