// Signals bound by name: an element's signal property holds references {match class, owner,
// handler}; when the element activates, each signal property becomes a live signal whose
// references are looked up among the live signals of the element and its ancestors, then
// in the delegate registry, and connected.
#pragma once

#include <cstdint>

#include "engine/ui/property/property.h"
#include "engine/ui/signal/signal.h"

namespace zu {

struct ZuUISlotReference {
    bool matchClass = false;
    uint32_t owner = 0;  // 0: any owner
    uint32_t handler = 0;

    // Without an owner name the flag and the owner are 0; a null or empty name hashes to 0.
    static ZuUISlotReference Make(bool matchClass, const char* ownerName, const char* handlerName);
    // Equal handlers, and either owner 0 or both flags and owners equal.
    bool operator==(const ZuUISlotReference& o) const {
        return handler == o.handler && (owner == 0 || o.owner == 0 || (matchClass == o.matchClass && owner == o.owner));
    }
    // Whether an object of the given class and name hashes is the owner this reference names.
    bool OwnerIs(uint32_t classHash, uint32_t nameHash) const {
        return owner == 0 || (matchClass && owner == classHash) || owner == nameHash;
    }
};

class CZuUIDelegateRegistry;

class CZuUIElementSignalBase {
public:
    using SlotReference = ZuUISlotReference;

    virtual ~CZuUIElementSignalBase() = default;
    // A new live signal of this property's kind, named nameHash.
    virtual IDelegateQuery* CreateSignal(uint32_t nameHash) const = 0;

    void AddSlot(bool matchClass, const char* ownerName, const char* handlerName);
    // Removes every equal reference; true when any was removed.
    bool RemoveSlot(bool matchClass, const char* ownerName, const char* handlerName);
    // Connects to signal the delegate that each reference finds from element (references
    // that find nothing or do not fit the signature are skipped).
    template <typename E>
    void ConnectAll(E* element, IDelegateQuery* signal, const CZuUIDelegateRegistry* registry) const;

    // Stored form: int32 count, then per reference a flag byte and the two hashes.
    void Serialise();
    bool operator==(const CZuUIElementSignalBase& o) const { return slots == o.slots; }

    CZuPropertyList<ZuUISlotReference> slots;
};

template <typename S>
class CZuUIElementSignal : public CZuUIElementSignalBase {
public:
    IDelegateQuery* CreateSignal(uint32_t nameHash) const override { return new S(nameHash); }
};

// The delegates that the game registers under a class name and an object name; the view
// owns one.
class CZuUIDelegateRegistry {
public:
    struct Entry {
        uint32_t classHash;
        uint32_t objectHash;
        IDelegateQuery* delegate;
    };
    void Add(const char* className, const char* objectName, IDelegateQuery* delegate);
    // Removes every entry of the delegate.
    bool Remove(IDelegateQuery* delegate);
    // The first entry in registration order whose owner and handler fit.
    IDelegateQuery* Find(const ZuUISlotReference& ref) const;
    uint32_t Size() const { return entries_.Size(); }
    IDelegateQuery* At(uint32_t i) const { return i < entries_.Size() ? entries_[i].delegate : nullptr; }

private:
    CZuArray<Entry> entries_;
};

// The delegate a reference finds seen from element: the first live signal of that handler
// name on the element or its nearest ancestor that is the named owner, else the registry's.
// E offers GetParent(), GetClassName(), NameHash() and FindSignalConnection(handlerHash).
template <typename E>
IDelegateQuery* ZuUIFindDelegate(E* element, const ZuUISlotReference& ref, const CZuUIDelegateRegistry* registry) {
    for (E* e = element; e; e = e->GetParent())
        if (ref.OwnerIs(ZuStringHash(e->GetClassName()), e->NameHash()))
            if (IDelegateQuery* d = e->FindSignalConnection(ref.handler)) return d;
    return registry ? registry->Find(ref) : nullptr;
}

template <typename E>
void CZuUIElementSignalBase::ConnectAll(E* element, IDelegateQuery* signal, const CZuUIDelegateRegistry* registry) const {
    for (uint32_t i = 0; i < slots.Size(); ++i)
        if (IDelegateQuery* d = ZuUIFindDelegate(element, *slots.Get(i), registry)) signal->Connect(d);
}

// The eight signal property types.
using CZuUISignalElement = CZuUISignal1<CZuUIElement*>;
using CZuUISignalElementBool = CZuUISignal2<CZuUIElement*, bool>;
using CZuUISignalElementInt16 = CZuUISignal2<CZuUIElement*, int16_t>;
using CZuUISignalElementInt32 = CZuUISignal2<CZuUIElement*, int32_t>;
using CZuUISignalElementInt32Int32 = CZuUISignal3<CZuUIElement*, int32_t, int32_t>;
using CZuUISignalElementString = CZuUISignal2<CZuUIElement*, const char*>;
using CZuUISignalString = CZuUISignal1<const char*>;
using CZuUISignalBool = CZuUISignal1<bool>;

bool ZuUIIsElementSignalBase(uint32_t typeHash);

#define ZU_PROPERTY_SIGNAL(S, NAME)                                                   \
    template <>                                                                      \
    struct CZuPropertyDataType<CZuUIElementSignal<S>> : ZuPropertyPolicyBase {       \
        static const char* Name() { return NAME; }                                   \
        static void Serialise(CZuUIElementSignal<S>& v) { v.Serialise(); }           \
        static bool AcceptsMore(uint32_t h) { return ZuUIIsElementSignalBase(h); }   \
    };
ZU_PROPERTY_SIGNAL(CZuUISignalElement, "Signal_Element")
ZU_PROPERTY_SIGNAL(CZuUISignalElementBool, "Signal_Element_Bool")
ZU_PROPERTY_SIGNAL(CZuUISignalElementInt16, "Signal_Element_Int16")
ZU_PROPERTY_SIGNAL(CZuUISignalElementInt32, "Signal_Element_Int32")
ZU_PROPERTY_SIGNAL(CZuUISignalElementInt32Int32, "Signal_Element_Int32_Int32")
ZU_PROPERTY_SIGNAL(CZuUISignalElementString, "Signal_Element_String")
ZU_PROPERTY_SIGNAL(CZuUISignalString, "Signal_String")
ZU_PROPERTY_SIGNAL(CZuUISignalBool, "Signal_Bool")
#undef ZU_PROPERTY_SIGNAL

// Registers the eight types in their order.
void ZuUIRegisterSignalTypes();

}  // namespace zu
