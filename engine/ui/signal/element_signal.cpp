/*
 * Turns owner and handler names into hashes and does the matching on those hashes, so no name text
 * is kept. References sit in an element's signal property, while the registry is the list searched
 * after the live signals. The registry stores plain pointers and deletes none of them, so a
 * delegate must be removed before it is destroyed: Find calls into the stored delegates.
 */
#include "engine/ui/signal/element_signal.h"

namespace zu {

ZuUISlotReference ZuUISlotReference::Make(bool matchClass, const char* ownerName, const char* handlerName) {
    ZuUISlotReference r;
    r.handler = handlerName && *handlerName ? ZuStringHash(handlerName) : 0;
    if (ownerName && *ownerName) {
        r.matchClass = matchClass;
        r.owner = ZuStringHash(ownerName);
    }
    return r;
}

void CZuUIElementSignalBase::AddSlot(bool matchClass, const char* ownerName, const char* handlerName) {
    slots.Append(ZuUISlotReference::Make(matchClass, ownerName, handlerName));
}

// Equality treats owner 0 as a wildcard on either side. Removing a handler without an owner name
// drops that handler's slots for every owner, and a slot stored without an owner also goes when an
// owner is named.
bool CZuUIElementSignalBase::RemoveSlot(bool matchClass, const char* ownerName, const char* handlerName) {
    ZuUISlotReference ref = ZuUISlotReference::Make(matchClass, ownerName, handlerName);
    bool any = false;
    // After a removal the next reference has moved into place i, so the index advances only when
    // nothing was removed.
    for (uint32_t i = 0; i < slots.Size();) {
        if (*slots.Get(i) == ref) {
            slots.RemoveAt(i);
            any = true;
        } else {
            ++i;
        }
    }
    return any;
}

void CZuUIElementSignalBase::Serialise() {
    slots.Serialise([](ZuUISlotReference& r) {
        ZuSerialiseBool(&r.matchClass);
        ZuSerialiseUInt32(&r.owner);
        ZuSerialiseUInt32(&r.handler);
    });
}

// Adding the same delegate twice makes two entries; one Remove clears both.
void CZuUIDelegateRegistry::Add(const char* className, const char* objectName, IDelegateQuery* delegate) {
    CZuUIElementBucketScope scope;
    entries_.PushBack({className ? ZuStringHash(className) : 0, objectName ? ZuStringHash(objectName) : 0, delegate});
}

bool CZuUIDelegateRegistry::Remove(IDelegateQuery* delegate) {
    bool any = false;
    for (uint32_t i = 0; i < entries_.Size();) {
        if (entries_[i].delegate == delegate) {
            entries_.Erase(i, i + 1);
            any = true;
        } else {
            ++i;
        }
    }
    return any;
}

IDelegateQuery* CZuUIDelegateRegistry::Find(const ZuUISlotReference& ref) const {
    for (const Entry& e : entries_)
        if (ref.OwnerIs(e.classHash, e.objectHash) && e.delegate->GetHandlerNameHash() == ref.handler) return e.delegate;
    return nullptr;
}

bool ZuUIIsElementSignalBase(uint32_t typeHash) {
    static const uint32_t kBase = ZuStringHash("CZuUIElementSignalBase");
    return typeHash == kBase;
}

void ZuUIRegisterSignalTypes() {
    ZuPropertyRegister<CZuUIElementSignal<CZuUISignalElement>>();
    ZuPropertyRegister<CZuUIElementSignal<CZuUISignalElementBool>>();
    ZuPropertyRegister<CZuUIElementSignal<CZuUISignalElementInt16>>();
    ZuPropertyRegister<CZuUIElementSignal<CZuUISignalElementInt32>>();
    ZuPropertyRegister<CZuUIElementSignal<CZuUISignalElementInt32Int32>>();
    ZuPropertyRegister<CZuUIElementSignal<CZuUISignalElementString>>();
    ZuPropertyRegister<CZuUIElementSignal<CZuUISignalString>>();
    ZuPropertyRegister<CZuUIElementSignal<CZuUISignalBool>>();
}

}  // namespace zu
