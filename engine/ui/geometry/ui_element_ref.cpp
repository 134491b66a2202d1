/*
 * Registers the address of each constructed reference in one static list and takes it out on
 * destruction, so that references can be nulled in bulk. Assignment changes only the pointer and
 * leaves the list alone.
 */
#include "engine/ui/geometry/ui_element_ref.h"

#include "engine/core/objects/zu_array.h"
#include "engine/ui/property/property_values.h"

namespace zu {

namespace {
CZuArray<CZuUIElementRef*>& Tracked() {
    static CZuArray<CZuUIElementRef*> list;
    return list;
}
}  // namespace

CZuUIElementRef::CZuUIElementRef(CZuUIElement* element) : element_(element) { Register(); }
CZuUIElementRef::CZuUIElementRef(const CZuUIElementRef& other) : element_(other.element_) { Register(); }

void CZuUIElementRef::Register() {
    CZuUIElementBucketScope scope;
    Tracked().PushBack(this);
}

CZuUIElementRef::~CZuUIElementRef() {
    CZuArray<CZuUIElementRef*>& list = Tracked();
    // Searches from the back, where the newest references are added. After ClearAll the list is
    // empty and the loop ends at once.
    for (uint32_t i = list.Size(); i-- > 0;)
        if (list[i] == this) {
            list.EraseFast(i);
            return;
        }
}

void CZuUIElementRef::ClearAll() {
    CZuArray<CZuUIElementRef*>& list = Tracked();
    for (CZuUIElementRef* r : list) r->element_ = nullptr;
    list.Clear();  // frees the storage too: the library is stopping
}

// The entries stay listed: the reference objects still live and may be assigned again.
void CZuUIElementRef::ClearFor(const CZuUIElement* element) {
    for (CZuUIElementRef* r : Tracked())
        if (r->element_ == element) r->element_ = nullptr;
}

void CZuUIElementRef::Reserve(uint32_t count) {
    CZuUIElementBucketScope scope;
    Tracked().Reserve(count);
}

uint32_t CZuUIElementRef::TrackedCount() { return Tracked().Size(); }

}  // namespace zu
