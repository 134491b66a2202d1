// Named, typed values of UI objects, kept in sets sorted by name hash.
#pragma once

#include <cstdint>
#include <cstring>

#include <type_traits>

#include "engine/core/geom/geom.h"
#include "engine/core/objects/managed.h"
#include "engine/core/serial/serialise.h"
#include "engine/ui/property/property_values.h"

namespace zu {

// Keeps typed values behind one type-erased base, so that code can store, copy, serialise and look
// up properties without knowing their value types. CZuProperty<T> holds the value and leaves
// type-specific work to a compile-time policy, CZuPropertyDataType<T>, whose name hash serves as
// the run-time type identity. ZuPropertyRead and ZuPropertyWrite check that identity before they
// touch the raw value pointer. A set answers a read from its binding first, then from stored
// properties, then from the default for that name; a write goes to the binding or to the set's own
// property, created when absent.
class CZuPropertyBase : public CZuManaged {
public:
    CZuPropertyBase(uint32_t nameHash, const char*) { nameHash_ = nameHash; }
    // Derived property classes inherit this pair, so size is that of the whole CZuProperty<T>, not
    // of the base.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Both return a new, unlinked property with the same name hash. They differ for lists: a clone
    // shares the list block until one side changes it, a duplicate gets its own block at once.
    virtual CZuPropertyBase* Clone() const = 0;
    virtual CZuPropertyBase* Duplicate() const = 0;
    virtual uint32_t GetTypeHash() const = 0;
    virtual const char* GetTypeName() const = 0;
    // Empty, but virtual: each takes a place in the virtual table, so removing or moving one
    // shifts the functions declared after it.
    virtual void Reserved17(void*) {}
    virtual void Reserved18(void*) {}
    virtual bool IsType(uint32_t typeHash) const = 0;
    virtual void* GetValuePtr() = 0;
    // Byte width of an integer value, 0 for anything else: typed access across integer
    // types of one width is allowed.
    virtual uint32_t IntegerWidth() const { return 0; }

    // The links live inside the property itself, so it can be in one list at a time.
    CZuPropertyBase* previous = nullptr;
    CZuPropertyBase* next = nullptr;
};

// Per value type: name, stored form, resolving, the copy that Duplicate makes, and the
// other type names it answers to. Policies start from these defaults.
struct ZuPropertyPolicyBase {
    // Policies replace these by declaring the same name, which hides the default. Nothing here is
    // virtual: the choice is made at compile time through CZuPropertyDataType<T>.
    static const char* Also() { return nullptr; }
    static constexpr uint32_t kWidth = 0;  // byte width of a number, 0 for anything else
    template <typename T>
    static void Resolve(T&) {}
    // Plain assignment is enough for values without shared storage. Lists replace it, because
    // assigning a list only shares the block.
    template <typename T>
    static void Copy(T& to, const T& from) { to = from; }
    static bool AcceptsMore(uint32_t) { return false; }
};

// Left undefined on purpose of the language rule: a value type without a specialisation fails to
// compile instead of silently getting defaults.
template <typename T>
struct CZuPropertyDataType;

// SER is pasted as statements that refer to the parameter v. It may hold several separated by
// semicolons, as CZuVec2 does for x and y, but a comma outside parentheses would split the macro
// argument.
#define ZU_PROPERTY_TYPE(T, NAME, WIDTH, ALSO, SER)                                   \
    template <>                                                                      \
    struct CZuPropertyDataType<T> : ZuPropertyPolicyBase {                           \
        static const char* Name() { return NAME; }                                   \
        static const char* Also() { return ALSO; }                                   \
        static constexpr uint32_t kWidth = WIDTH;                                    \
        static void Serialise(T& v) { SER; }                                         \
    };

// Enumerations: 32-bit numbers, stored narrow in old binaries.
void ZuSerialiseEnum(uint32_t* v);
// The value travels through a uint32_t so that one function serves enumerations of different
// types. Converting back through int32_t restores negative values: -1 becomes 0xFFFFFFFF and then
// -1 again.
#define ZU_PROPERTY_ENUM(T, NAME)                                                     \
    template <>                                                                      \
    struct CZuPropertyDataType<T> : ZuPropertyPolicyBase {                           \
        static const char* Name() { return NAME; }                                   \
        static constexpr uint32_t kWidth = 4;                                        \
        static void Serialise(T& v) {                                                \
            uint32_t u = uint32_t(v);                                                \
            ZuSerialiseEnum(&u);                                                     \
            v = T(int32_t(u));                                                       \
        }                                                                            \
    };

// Types with the same nonzero width can be read and written as each other bit for bit: int32,
// uint32, hash, zufixed and zuangle all have 4. float and bool keep 0, so a float is never
// reinterpreted as an int32 although both take four bytes.
ZU_PROPERTY_TYPE(bool, "bool", 0, nullptr, ZuSerialiseBool(&v))
ZU_PROPERTY_TYPE(int8_t, "int8", 1, nullptr, ZuSerialiseInt8(&v))
ZU_PROPERTY_TYPE(int16_t, "int16", 2, nullptr, ZuSerialiseInt16(&v))
ZU_PROPERTY_TYPE(int32_t, "int32", 4, nullptr, ZuSerialiseInt32(&v))
ZU_PROPERTY_TYPE(uint8_t, "uint8", 1, nullptr, ZuSerialiseUInt8(&v))
ZU_PROPERTY_TYPE(uint16_t, "uint16", 2, nullptr, ZuSerialiseUInt16(&v))
ZU_PROPERTY_TYPE(uint32_t, "uint32", 4, nullptr, ZuSerialiseUInt32(&v))
ZU_PROPERTY_TYPE(float, "float", 0, nullptr, ZuSerialiseFloat(&v))
ZU_PROPERTY_TYPE(ZuPropHash, "hash", 4, "uint32", ZuSerialiseUInt32(&v.v))
ZU_PROPERTY_TYPE(ZuPropFixed, "zufixed", 4, "int32", ZuSerialiseInt32(&v.v))
ZU_PROPERTY_TYPE(ZuPropSFixed, "zusfixed", 2, "int16", ZuSerialiseInt16(&v.v))
ZU_PROPERTY_TYPE(ZuPropAngle, "zuangle", 4, "int32", ZuSerialiseInt32(&v.v))
ZU_PROPERTY_TYPE(CZuColour, "CZuColour", 0, nullptr, ZuSerialiseUInt8(&v.r, 4))
ZU_PROPERTY_TYPE(CZuStringS, "CZuStringS", 0, nullptr, ZuSerialiseString(v.text, sizeof(v.text)))
ZU_PROPERTY_TYPE(CZuStringL, "CZuStringL", 0, nullptr, ZuSerialiseString(v.text, sizeof(v.text)))
ZU_PROPERTY_TYPE(CZuVec2, "CZuVec2", 0, nullptr, ZuSerialiseInt32(&v.x); ZuSerialiseInt32(&v.y))
ZU_PROPERTY_TYPE(CZuSVec2, "CZuSVec2", 0, nullptr, ZuSerialiseInt16(&v.x); ZuSerialiseInt16(&v.y))
ZU_PROPERTY_TYPE(CZuPropertyString, "CZuPropertyString", 0, nullptr, v.Serialise())

// Pointer targets: the type name, the class the hash is looked up under, and the more
// general pointer type the policy also answers to (or none).
template <typename C>
struct ZuPointerClass;
#define ZU_PROPERTY_POINTER(C, CLASS, BASE)                                           \
    template <>                                                                      \
    struct ZuPointerClass<C> {                                                       \
        static const char* Name() { return #C "*"; }                                 \
        static const char* Class() { return CLASS; }                                 \
        static const char* Base() { return BASE; }                                   \
    };

// Forward declarations suffice for pointer properties, since CZuPropertyPtr keeps the object as a
// CZuManaged pointer and never needs the full class.
class CZuPropertySet;
class CZuPropertyBinding;
// The fixed underlying type makes these usable by value here, before their enumerators are
// declared; the definitions must name the same type.
enum ZuUIAlignmentH : int32_t;
enum ZuUIAlignmentV : int32_t;
class CZuTexture;
ZU_PROPERTY_POINTER(CZuManaged, "CZuManaged", nullptr)
ZU_PROPERTY_POINTER(CZuResource, "CZuResource", nullptr)
ZU_PROPERTY_POINTER(CZuPropertySet, "CZuPropertySet", nullptr)
ZU_PROPERTY_POINTER(CZuPropertyBinding, "CZuPropertyBinding", nullptr)

void ZuSerialisePointer(CZuManaged** object, uint32_t* hash);
// Asked by every pointer policy after its own base type, so a hash accepted here is accepted by
// pointer properties of all targets.
bool ZuPropertyIsGeneralPointer(uint32_t typeHash);

template <typename C>
struct CZuPropertyDataType<CZuPropertyPtr<C>> : ZuPropertyPolicyBase {
    using Target = ZuPointerClass<C>;
    static const char* Name() { return Target::Name(); }
    static void Serialise(CZuPropertyPtr<C>& v) { ZuSerialisePointer(&v.object, &v.hash); }
    static void Resolve(CZuPropertyPtr<C>& v) {
        // A zero hash means there is nothing to look up. Returning early keeps an object that was
        // assigned directly or resolved before.
        if (!v.hash) return;
        v.object = ZuPropertyResolveHash(v.hash, Target::Class());
        // Cleared whatever the lookup returned, so a second Resolve does nothing.
        v.hash = 0;
    }
    static bool AcceptsMore(uint32_t h) {
        // Computed once per target class. Zero stands for no base, and the test below skips it so
        // that a type hash of 0 cannot match by accident.
        static const uint32_t base = Target::Base() ? ZuStringHash(Target::Base()) : 0;
        return (base && h == base) || ZuPropertyIsGeneralPointer(h);
    }
};

// "CZuPropertyList<" + the element's type name + ">", built once per list type.
const char* ZuPropertyListName(char* buffer, size_t size, const char* element);

template <typename T>
struct CZuPropertyDataType<CZuPropertyList<T>> : ZuPropertyPolicyBase {
    using Element = CZuPropertyDataType<T>;
    static const char* Name() {
        // One buffer per list type; its first character stays zero until the name has been built.
        // An element named "int32" gives "CZuPropertyList<int32>", and a list of lists nests the
        // same way.
        static char name[128];
        return name[0] ? name : ZuPropertyListName(name, sizeof(name), Element::Name());
    }
    static void Serialise(CZuPropertyList<T>& v) { v.Serialise([](T& e) { Element::Serialise(e); }); }
    // Resolves the elements in place without making the block unique, so lists that share the
    // block see the result too. Resolving it again through another of them finds the hashes
    // already 0.
    static void Resolve(CZuPropertyList<T>& v) { v.ForEach([](T& e) { Element::Resolve(e); }); }
    static void Copy(CZuPropertyList<T>& to, const CZuPropertyList<T>& from) { to = from.DeepCopy(); }
};

using CZuPropertySetPtr = CZuPropertyPtr<CZuPropertySet>;
using CZuPropertyBindingPtr = CZuPropertyPtr<CZuPropertyBinding>;
using CZuPropertyStringList = CZuPropertyList<CZuPropertyString>;

template <typename T>
uint32_t ZuPropertyTypeHash() {
    // The name is the identity of the type: ZuPropertyRead casts the value pointer when these
    // hashes are equal, so two value types must not share a name.
    static const uint32_t hash = ZuStringHash(CZuPropertyDataType<T>::Name());
    return hash;
}

template <typename T>
class CZuProperty : public CZuPropertyBase {
public:
    using Policy = CZuPropertyDataType<T>;
    // value{} gives a defined start: numbers are 0 and pointers null. The base constructor ignores
    // the name text, so the hash alone identifies the property.
    CZuProperty(uint32_t nameHash, const char* name) : CZuPropertyBase(nameHash, name), value{} {}
    CZuProperty(uint32_t nameHash, const char* name, const T& v) : CZuPropertyBase(nameHash, name), value(v) {}

    void Serialise() override { Policy::Serialise(value); }
    void Resolve() override { Policy::Resolve(value); }
    const char* GetClassName() const override { return "CZuManaged"; }
    CZuPropertyBase* Clone() const override { return new CZuProperty(nameHash_, "", value); }
    CZuPropertyBase* Duplicate() const override {
        auto* p = new CZuProperty(nameHash_, "");
        Policy::Copy(p->value, value);
        return p;
    }
    uint32_t GetTypeHash() const override { return ZuPropertyTypeHash<T>(); }
    const char* GetTypeName() const override { return Policy::Name(); }
    bool IsType(uint32_t h) const override {
        // Tests the exact type, then the policy's one alternative name, then its own rule. A
        // zuangle property thus answers to "zuangle" and to "int32".
        if (h == ZuPropertyTypeHash<T>()) return true;
        static const uint32_t also = Policy::Also() ? ZuStringHash(Policy::Also()) : 0;
        return (also && h == also) || Policy::AcceptsMore(h);
    }
    // Untyped, and valid only while the property lives. Check the type before casting, as
    // ZuPropertyRead and ZuPropertyWrite do.
    void* GetValuePtr() override { return &value; }
    uint32_t IntegerWidth() const override { return Policy::kWidth; }

    static CZuPropertyBase* Create(uint32_t nameHash, const char* name) { return new CZuProperty(nameHash, name); }

    T value;
};

using ZuPropertyCreate = CZuPropertyBase* (*)(uint32_t nameHash, const char* name);

void ZuPropertyInit();
void ZuPropertyTerminate();
void ZuPropertyRegisterType(const char* typeName, ZuPropertyCreate create);
// Registers under the same policy name that GetTypeHash hashes, which keeps the creator and the
// properties it makes in agreement.
template <typename T>
void ZuPropertyRegister() { ZuPropertyRegisterType(CZuPropertyDataType<T>::Name(), &CZuProperty<T>::Create); }
CZuPropertyBase* ZuPropertyCreateByType(uint32_t typeHash, uint32_t nameHash, const char* name);
// The caller owns the result and must expect null: SetProperty either deletes it or hands it to
// InsertProperty.
CZuPropertyBase* ZuPropertyCreateFromDefine(uint32_t nameHash);
// Borrowed, unlike the two above: GetProperty reads from it and does not delete it.
CZuPropertyBase* ZuPropertyGetDefault(uint32_t nameHash);
// Whether a stored property may be read or written as T: its own type, a type it answers
// to (a more general pointer), or a number of the same width.
template <typename T>
bool ZuPropertyAccepts(const CZuPropertyBase* p) {
    // The nonzero test matters: without it all types of width 0, such as bool, float and texts,
    // would accept each other. An int16 property refuses int32, since the names differ and 2 is
    // not 4.
    return p->IsType(ZuPropertyTypeHash<T>()) ||
           (CZuPropertyDataType<T>::kWidth && p->IntegerWidth() == CZuPropertyDataType<T>::kWidth);
}
// Reads p's value as T; false when p's type does not accept T.
template <typename T>
bool ZuPropertyRead(CZuPropertyBase* p, T* out) {
    // With equal hashes the value really is a T, so its own assignment runs and shared texts and
    // lists keep their reference counts right.
    if (p->GetTypeHash() == ZuPropertyTypeHash<T>()) {
        *out = *static_cast<const T*>(p->GetValuePtr());
        return true;
    }
    // A byte copy is allowed only for trivially copyable types; copying a shared text or list this
    // way would add a handle without counting it. Those need the exact type. An int16 of -1 read
    // as uint16 comes out as 65535.
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (ZuPropertyAccepts<T>(p)) {
            std::memcpy(static_cast<void*>(out), p->GetValuePtr(), sizeof(T));
            return true;
        }
    }
    return false;
}
// Stores v into p; answers whether the value changed (false also when p refuses T).
template <typename T>
bool ZuPropertyWrite(CZuPropertyBase* p, const T& v) {
    if (p->GetTypeHash() == ZuPropertyTypeHash<T>()) {
        T* slot = static_cast<T*>(p->GetValuePtr());
        // Comparing first lets the caller tell a real change from a repeated value; T therefore
        // needs an operator==.
        if (*slot == v) return false;
        *slot = v;
        return true;
    }
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (ZuPropertyAccepts<T>(p)) {
            // Here p holds another type than T, so the comparison is made on the bytes rather than
            // with operator==.
            if (std::memcmp(p->GetValuePtr(), &v, sizeof(T)) == 0) return false;
            std::memcpy(p->GetValuePtr(), static_cast<const void*>(&v), sizeof(T));
            return true;
        }
    }
    return false;
}

class CZuPropertyDefine : public CZuResource {
public:
    CZuPropertyDefine() = default;
    CZuPropertyDefine(const char* typeName, const char* propertyName);
    ~CZuPropertyDefine() override { delete default_; }
    static void* operator new(size_t size);
    static void operator delete(void* p);
    const char* GetClassName() const override { return "CZuPropertyDefine"; }
    void Serialise() override;
    void Resolve() override { if (default_) default_->Resolve(); }
    // The new property takes its type from typeHash and its name hash from this define, so both
    // must be set before the call.
    CZuPropertyBase* CreateProperty() const { return ZuPropertyCreateByType(typeHash, nameHash_, ""); }
    CZuPropertyBase* Default() const { return default_; }
    template <typename T>
    void SetDefault(const T& v) {
        // Created on first use with the define's type, not with T. If creation gives null the call
        // does nothing; if the type refuses T, the default keeps the value it had.
        if (!default_) default_ = CreateProperty();
        if (default_) ZuPropertyWrite(default_, v);
    }

    uint32_t typeHash = 0;

private:
    CZuPropertyBase* default_ = nullptr;
};

class CZuPropertyBinding : public CZuManaged {
public:
    // The base binding handles nothing: both functions below answer false, which makes the set
    // fall back to its stored properties. An override that returns true ends the call, so GetValue
    // must have filled the property by then.
    virtual void CopyTo(CZuPropertyBinding* target) const {}
    virtual bool GetValue(CZuPropertyBase* p) { return false; }
    virtual bool SetValue(CZuPropertyBase* p) { return false; }
};

// A resource, so that groups hold sets like any other resource (its empty slot 13 is the
// resource's).
class CZuPropertySet : public CZuResource, public IZuDecomposable {
public:
    CZuPropertySet() = default;
    ~CZuPropertySet() override;
    static void* operator new(size_t size);
    static void operator delete(void* p);
    const char* GetClassName() const override { return "CZuPropertySet"; }
    void Serialise() override;
    void Resolve() override;
    // Only stores the pointer; the set does not take ownership here.
    virtual void SetParent(CZuPropertySet* set) { parent_ = set; }
    virtual CZuPropertySet* GetParent() { return parent_; }

    CZuPropertyBase* FindProperty(uint32_t nameHash, bool searchParents);
    void InsertProperty(CZuPropertyBase* p);
    void AddProperty(CZuPropertyBase* p);
    void RemoveProperty(CZuPropertyBase* p);
    void Clear();
    void SetBinding(CZuPropertyBinding* binding);
    CZuPropertyBinding* Binding() const { return binding_; }
    void CopyFrom(const CZuPropertySet& source) { CopyWith(source, false); }
    void DuplicateFrom(const CZuPropertySet& source) { CopyWith(source, true); }
    CZuPropertyBase* First() const { return first_; }
    uint16_t Count() const { return count_; }

    template <typename T>
    bool GetProperty(const char* name, T* out, bool explicitOnly, bool searchParents);
    template <typename T>
    bool SetProperty(const char* name, const T& value);

    // The instances that element and game code call by name.
    bool GetPropertyUInt32(const char* name, uint32_t* out, bool explicitOnly, bool searchParents);
    bool GetPropertyString(const char* name, CZuPropertyString* out, bool explicitOnly, bool searchParents);
    bool GetPropertyVec2(const char* name, CZuVec2* out, bool explicitOnly, bool searchParents);
    bool GetPropertySVec2(const char* name, CZuSVec2* out, bool explicitOnly, bool searchParents);
    bool GetPropertyInt16(const char* name, int16_t* out, bool explicitOnly, bool searchParents);
    bool GetPropertyAlignH(const char* name, ZuUIAlignmentH* out, bool explicitOnly, bool searchParents);
    bool GetPropertyAlignV(const char* name, ZuUIAlignmentV* out, bool explicitOnly, bool searchParents);
    bool SetPropertyUInt32(const char* name, uint32_t value);
    bool SetPropertyInt32(const char* name, int32_t value);
    bool SetPropertyInt16(const char* name, int16_t value);
    bool SetPropertyBool(const char* name, bool value);
    bool SetPropertyColour(const char* name, CZuColour value);
    bool SetPropertyTexture(const char* name, CZuTexture* value);
    bool SetPropertyVec2(const char* name, CZuVec2 value);
    bool SetPropertySVec2(const char* name, CZuSVec2 value);
    bool SetPropertyAlignH(const char* name, ZuUIAlignmentH value);
    bool SetPropertyAlignV(const char* name, ZuUIAlignmentV value);

    // Steps of the last own-list search, for the tests of the walk direction.
    uint32_t lastSteps = 0;

private:
    void Unlink(CZuPropertyBase* p);
    CZuPropertyBase* FindOwn(uint32_t h);
    void CopyWith(const CZuPropertySet& source, bool duplicate);

    CZuPropertySet* parent_ = nullptr;
    uint32_t parentHash_ = 0;  // the stored parent until Resolve
    CZuPropertyBase* first_ = nullptr;
    CZuPropertyBase* last_ = nullptr;
    uint16_t count_ = 0;
    CZuPropertyBinding* binding_ = nullptr;
};

template <typename T>
bool CZuPropertySet::GetProperty(const char* name, T* out, bool explicitOnly, bool searchParents) {
    uint32_t h = ZuStringHash(name);
    if (binding_) {
        // A temporary of the caller's type lets the binding fill any T through the base interface;
        // *out is touched only on success.
        CZuProperty<T> temp(h, "");
        if (binding_->GetValue(&temp)) {
            *out = temp.value;
            return true;
        }
    }
    CZuPropertyBase* p = FindProperty(h, searchParents);
    if (!p) {
        // Nothing is stored for the name. explicitOnly asks for values that were really set, so
        // the default is not consulted and *out stays as it was.
        if (explicitOnly) return false;
        p = ZuPropertyGetDefault(h);
        if (!p) return false;
    }
    // May still fail when the property found does not accept T; the search does not go on to the
    // default in that case.
    return ZuPropertyRead(p, out);
}

template <typename T>
bool CZuPropertySet::SetProperty(const char* name, const T& value) {
    uint32_t h = ZuStringHash(name);
    if (binding_) {
        CZuProperty<T> temp(h, "", value);
        // A binding that takes the value ends the write: the stored property, if there is one,
        // keeps its old value.
        if (binding_->SetValue(&temp)) return true;
    }
    // Parents are left out, so setting an inherited name gives this set its own property and
    // leaves the parent's value alone. For an existing property, false means either an unchanged
    // value or a refused type.
    if (CZuPropertyBase* p = FindProperty(h, false)) return ZuPropertyWrite(p, value);
    CZuPropertyBase* p = ZuPropertyCreateFromDefine(h);
    if (!p) return false;
    // The type comes from the define, not from T, so it is checked before insertion. The set does
    // not own the property yet, hence the delete.
    if (!ZuPropertyAccepts<T>(p)) {
        delete p;
        return false;
    }
    // The result is ignored because writing the value the property already starts with reports no
    // change; the insertion itself is the change, so the call still answers true.
    ZuPropertyWrite(p, value);
    InsertProperty(p);
    return true;
}

}  // namespace zu
