// Memory and copies of UI objects. Elements and what they own live in the element bucket;
// a copy is a new object of the source's class through the class factory, filled by the
// source's CopyTo (null when the class is unknown or of another kind).
#pragma once

#include <cstddef>

#include "engine/core/objects/managed.h"
#include "engine/ui/property/property_values.h"

namespace zu {

// Allocates in the element bucket (also for game code).
void* ZuUIAlloc(size_t size);

template <typename T>
T* ZuUICloneByClass(const T& source) {
    CZuManaged* made;
    {
        CZuUIElementBucketScope scope;
        made = ZuClassFactoryCreateByName(source.GetClassName());
    }
    T* copy = dynamic_cast<T*>(made);
    if (!copy) {
        delete made;
        return nullptr;
    }
    source.CopyTo(copy);
    return copy;
}

}  // namespace zu
