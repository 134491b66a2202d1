/*
 * Holds the one style manager and switches the UI between stylesheets. A switch stores the new
 * sheet, re-resolves the parents of the UI property sets in the resource groups, then the sheet
 * itself, and ends with the callback handed in at creation. A sheet can also wait as pending until
 * ApplyPending.
 */
#include "engine/ui/style/style_manager.h"

#include <cstdlib>

#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"

namespace zu {

namespace {
CZuUIStyleManager* g_manager = nullptr;
}  // namespace

void* CZuUIStyleManager::operator new(size_t size) {
    CZuUIElementBucketScope scope;
    return malloc(size);
}
void CZuUIStyleManager::operator delete(void* p) { free(p); }

CZuUIStyleManager* ZuUIStyleManager() { return g_manager; }
// A second call keeps the manager and its sheets and only replaces the callback.
void ZuUICreateStyleManager(void (*sheetChanged)()) {
    if (!g_manager) g_manager = new CZuUIStyleManager();
    g_manager->sheetChanged_ = sheetChanged;
}
void ZuUIDestroyStyleManager() {
    delete g_manager;
    g_manager = nullptr;
}

void CZuUIStyleManager::SetStylesheet(CZuUIStylesheet* sheet) {
    if (sheet == current_) return;
    pending_ = nullptr;
    current_ = sheet;
    if (CZuResManager* rm = ZuResManager()) {
        static const uint32_t kClass = ZuStringHash("CZuUIPropertySet");
        for (uint32_t g = 0; g < rm->GetNumGroups(); ++g) {
            CZuResList* list = rm->GetGroup(g)->GetListHashed(kClass);
            for (uint32_t i = 0; list && i < list->resources.Size(); ++i)
                if (auto* set = static_cast<CZuUIPropertySet*>(list->resources[i])) set->ResolveParent();
        }
    }
    if (current_) current_->ResolveAll();
    // Live elements keep their sets' old parents and cached values until they activate again.
    if (sheetChanged_) sheetChanged_();
}

void CZuUIStyleManager::ApplyPending() {
    if (!pending_) return;
    CZuUIStylesheet* sheet = pending_;
    SetStylesheet(sheet);
    // SetStylesheet returns before clearing pending_ when the sheet is already current, so it is
    // cleared here too.
    pending_ = nullptr;
}

// Without a current sheet, the style's name hash is looked up among the resources instead.
CZuPropertySet* CZuUIStyleManager::FindPropertySet(const CZuUIStyle& style) {
    return current_ ? current_->FindPropertySet(style) : ZuUIFindStyleResource(style.NameHash());
}

}  // namespace zu
