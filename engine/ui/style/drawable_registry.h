// The drawable kinds that widgets build their parts from, chosen by a property set's
// "drawableType" or by the widget's default kind.
#pragma once

#include <cstdint>

#include "engine/ui/style/style.h"

namespace zu {

class CZuUIElement;
class IZuUIDrawable;

using ZuUIDrawableCreate = IZuUIDrawable* (*)(CZuUIElement* owner, CZuPropertySet* set);

// The registry lives between ZuUIInit and ZuUITerminate; registering without it does nothing.
void ZuUICreateDrawableRegistry();
void ZuUIDestroyDrawableRegistry();
void ZuUIRegisterDrawableType(const char* typeName, ZuUIDrawableCreate create);
// The kind named by set's "drawableType", else defaultTypeName; null when none is registered.
IZuUIDrawable* ZuUICreateDrawable(CZuUIElement* owner, CZuPropertySet* set, const char* defaultTypeName);
IZuUIDrawable* ZuUICreateStyleDrawable(CZuUIStyle& style, CZuUIElement* owner, const char* defaultTypeName);

}  // namespace zu
