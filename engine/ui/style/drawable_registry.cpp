/*
 * Keeps a global table that maps hashed type names to factory functions, and builds drawables
 * through it. Registration appends to the table, and creation scans it from the front, so of two
 * kinds with the same hash the one registered first is used. The table has to be created before
 * kinds are registered, as earlier registrations are dropped.
 */
#include "engine/ui/style/drawable_registry.h"

#include "engine/core/objects/zu_array.h"

namespace zu {

namespace {
struct Kind {
    uint32_t hash;
    ZuUIDrawableCreate create;
};
CZuArray<Kind>* g_kinds = nullptr;
}  // namespace

void ZuUICreateDrawableRegistry() {
    if (g_kinds) return;
    CZuUIElementBucketScope scope;
    g_kinds = new CZuArray<Kind>(16);
}

void ZuUIDestroyDrawableRegistry() {
    delete g_kinds;
    g_kinds = nullptr;
}

void ZuUIRegisterDrawableType(const char* typeName, ZuUIDrawableCreate create) {
    if (!g_kinds) return;
    CZuUIElementBucketScope scope;
    g_kinds->PushBack({ZuStringHash(typeName), create});
}

IZuUIDrawable* ZuUICreateDrawable(CZuUIElement* owner, CZuPropertySet* set, const char* defaultTypeName) {
    if (!g_kinds || !set) return nullptr;
    uint32_t hash = 0;
    // The property already holds a hash, so only the default name is hashed here.
    if (!set->GetPropertyUInt32("drawableType", &hash, defaultTypeName != nullptr, true))
        hash = defaultTypeName ? ZuStringHash(defaultTypeName) : 0;
    for (const Kind& k : *g_kinds)
        if (k.hash == hash) return k.create(owner, set);
    return nullptr;
}

IZuUIDrawable* ZuUICreateStyleDrawable(CZuUIStyle& style, CZuUIElement* owner, const char* defaultTypeName) {
    CZuPropertySet* set = style.GetPropertySet(nullptr);
    return set ? ZuUICreateDrawable(owner, set, defaultTypeName) : nullptr;
}

}  // namespace zu
