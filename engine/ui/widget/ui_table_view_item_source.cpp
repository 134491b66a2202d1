/*
 * Holds the allocation pair and the base copy step of item sources; memory comes from ZuUIAlloc
 * and goes back through free.
 */
#include "engine/ui/widget/ui_table_view_item_source.h"

#include <cstdlib>

#include "engine/ui/ui_objects.h"

namespace zu {

void* CZuUITableViewItemSource::operator new(size_t size) { return ZuUIAlloc(size); }
void CZuUITableViewItemSource::operator delete(void* p) { free(p); }

void CZuUITableViewItemSource::CopyTo(CZuUITableViewItemSource* other) const {
    other->CZuManaged::SetName("");
    // Follows SetName so that this source's hash is the one that stays.
    other->SetNameHash(nameHash_);
    other->owner_ = nullptr;
}

CZuUITableViewItemSource* CZuUITableViewItemSource::Clone() const { return ZuUICloneByClass(*this); }

}  // namespace zu
