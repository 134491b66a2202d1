// Named, typed values of UI objects, kept in sets sorted by name hash.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/geom/geom.h"
#include "engine/core/objects/managed.h"
#include "engine/core/serial/serialise.h"

namespace zu {

struct CZuColour {
    uint8_t r, g, b, a;
    bool operator==(const CZuColour&) const = default;
};

int32_t ZuUIGetPropertyMemBucket();
int32_t ZuUIGetElementMemBucket();

// Makes the property bucket current for the scope of one allocation.
class CZuUIPropertyBucketScope {
public:
    CZuUIPropertyBucketScope();
    ~CZuUIPropertyBucketScope();

private:
    int32_t saved_;
};

// Shared, reference-counted text; copies share the record.
class CZuPropertyString {
public:
    CZuPropertyString() = default;
    explicit CZuPropertyString(const char* text) { Assign(text); }
    CZuPropertyString(const CZuPropertyString& o) : rec_(o.rec_) { if (rec_) ++rec_->refs; }
    CZuPropertyString& operator=(const CZuPropertyString& o);
    ~CZuPropertyString() { Release(); }
    void Assign(const char* text);
    const char* Text() const { return rec_ ? rec_->text : ""; }
    bool operator==(const CZuPropertyString& o) const;
    int32_t RefCount() const { return rec_ ? rec_->refs : 0; }
    // Both directions; a malformed stored text fails the read and leaves the handle empty.
    void Serialise();

private:
    struct Record {
        char* text;
        int32_t refs;
    };
    void Release();
    Record* rec_ = nullptr;
};

template <size_t N>
struct CZuString {
    char text[N] = {};
    bool operator==(const CZuString& o) const { return std::strcmp(text, o.text) == 0; }
};
using CZuStringS = CZuString<32>;
using CZuStringL = CZuString<160>;

class CZuPropertyBase : public CZuManaged {
public:
    CZuPropertyBase(uint32_t nameHash, const char*) { nameHash_ = nameHash; }
    static void* operator new(size_t size);
    static void operator delete(void* p);

    virtual CZuPropertyBase* Clone() const = 0;
    virtual CZuPropertyBase* Duplicate() const = 0;
    virtual uint32_t GetTypeHash() const = 0;
    virtual const char* GetTypeName() const = 0;
    virtual void Reserved17(void*) {}
    virtual void Reserved18(void*) {}
    virtual bool IsType(uint32_t typeHash) const = 0;
    virtual void* GetValuePtr() = 0;
    // Byte width of an integer value, 0 for anything else: typed access across integer
    // types of one width is allowed.
    virtual uint32_t IntegerWidth() const { return 0; }

    CZuPropertyBase* previous = nullptr;
    CZuPropertyBase* next = nullptr;
};

// Per value type: name, stored form, equality, the extra accepted type name.
template <typename T>
struct CZuPropertyDataType;

#define ZU_PROPERTY_TYPE(T, NAME, WIDTH, ALSO, SER)                                   \
    template <>                                                                      \
    struct CZuPropertyDataType<T> {                                                  \
        static const char* Name() { return NAME; }                                   \
        static const char* Also() { return ALSO; }                                   \
        static constexpr uint32_t kWidth = WIDTH;                                    \
        static void Serialise(T& v) { SER; }                                         \
    };

struct ZuPropHash { uint32_t v = 0; bool operator==(const ZuPropHash&) const = default; };
struct ZuPropFixed { int32_t v = 0; bool operator==(const ZuPropFixed&) const = default; };
struct ZuPropSFixed { int16_t v = 0; bool operator==(const ZuPropSFixed&) const = default; };
struct ZuPropAngle { int32_t v = 0; bool operator==(const ZuPropAngle&) const = default; };

void ZuSerialiseEnum(uint32_t* v);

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

inline bool operator==(const CZuVec2& a, const CZuVec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const CZuSVec2& a, const CZuSVec2& b) { return a.x == b.x && a.y == b.y; }

template <typename T>
uint32_t ZuPropertyTypeHash() {
    static const uint32_t hash = ZuStringHash(CZuPropertyDataType<T>::Name());
    return hash;
}

template <typename T>
class CZuProperty : public CZuPropertyBase {
public:
    using Policy = CZuPropertyDataType<T>;
    CZuProperty(uint32_t nameHash, const char* name) : CZuPropertyBase(nameHash, name), value{} {}
    CZuProperty(uint32_t nameHash, const char* name, const T& v) : CZuPropertyBase(nameHash, name), value(v) {}

    void Serialise() override { Policy::Serialise(value); }
    const char* GetClassName() const override { return "CZuManaged"; }
    CZuPropertyBase* Clone() const override { return new CZuProperty(nameHash_, "", value); }
    CZuPropertyBase* Duplicate() const override {
        auto* p = new CZuProperty(nameHash_, "");
        p->value = value;
        return p;
    }
    uint32_t GetTypeHash() const override { return ZuPropertyTypeHash<T>(); }
    const char* GetTypeName() const override { return Policy::Name(); }
    bool IsType(uint32_t h) const override {
        if (h == ZuPropertyTypeHash<T>()) return true;
        static const uint32_t also = Policy::Also() ? ZuStringHash(Policy::Also()) : 0;
        return also && h == also;
    }
    void* GetValuePtr() override { return &value; }
    uint32_t IntegerWidth() const override { return Policy::kWidth; }

    static CZuPropertyBase* Create(uint32_t nameHash, const char* name) { return new CZuProperty(nameHash, name); }

    T value;
};

using ZuPropertyCreate = CZuPropertyBase* (*)(uint32_t nameHash, const char* name);

void ZuPropertyInit();
void ZuPropertyTerminate();
void ZuPropertyRegisterType(const char* typeName, ZuPropertyCreate create);
template <typename T>
void ZuPropertyRegister() { ZuPropertyRegisterType(CZuPropertyDataType<T>::Name(), &CZuProperty<T>::Create); }
CZuPropertyBase* ZuPropertyCreateByType(uint32_t typeHash, uint32_t nameHash, const char* name);
CZuPropertyBase* ZuPropertyCreateFromDefine(uint32_t nameHash);
CZuPropertyBase* ZuPropertyGetDefault(uint32_t nameHash);
// Whether a stored property may be read or written as T.
template <typename T>
bool ZuPropertyAccepts(const CZuPropertyBase* p) {
    return p->IsType(ZuPropertyTypeHash<T>()) ||
           (CZuPropertyDataType<T>::kWidth && p->IntegerWidth() == CZuPropertyDataType<T>::kWidth);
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
    CZuPropertyBase* CreateProperty() const { return ZuPropertyCreateByType(typeHash, nameHash_, ""); }
    CZuPropertyBase* Default() const { return default_; }
    template <typename T>
    void SetDefault(const T& v) {
        if (!default_) default_ = CreateProperty();
        if (default_ && ZuPropertyAccepts<T>(default_)) {
            T* slot = static_cast<T*>(default_->GetValuePtr());
            if (!(*slot == v)) *slot = v;
        }
    }

    uint32_t typeHash = 0;

private:
    CZuPropertyBase* default_ = nullptr;
};

class CZuPropertyBinding : public CZuManaged {
public:
    virtual void CopyTo(CZuPropertyBinding* target) const {}
    virtual bool GetValue(CZuPropertyBase* p) { return false; }
    virtual bool SetValue(CZuPropertyBase* p) { return false; }
};

class IZuDecomposable {
public:
    virtual ~IZuDecomposable() = default;
};

class CZuPropertySet : public CZuManagedRefCount, public IZuDecomposable {
public:
    CZuPropertySet() = default;
    ~CZuPropertySet() override;
    static void* operator new(size_t size);
    static void operator delete(void* p);
    const char* GetClassName() const override { return "CZuPropertySet"; }
    void Serialise() override;
    void Resolve() override;
    virtual void Reserved13() {}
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

    // Steps of the last own-list search, for the tests of the walk direction.
    uint32_t lastSteps = 0;

private:
    void Unlink(CZuPropertyBase* p);
    CZuPropertyBase* FindOwn(uint32_t h);
    void CopyWith(const CZuPropertySet& source, bool duplicate);

    CZuPropertySet* parent_ = nullptr;
    CZuPropertyBase* first_ = nullptr;
    CZuPropertyBase* last_ = nullptr;
    uint16_t count_ = 0;
    CZuPropertyBinding* binding_ = nullptr;
};

template <typename T>
bool CZuPropertySet::GetProperty(const char* name, T* out, bool explicitOnly, bool searchParents) {
    uint32_t h = ZuStringHash(name);
    if (binding_) {
        CZuProperty<T> temp(h, "");
        if (binding_->GetValue(&temp)) {
            *out = temp.value;
            return true;
        }
    }
    CZuPropertyBase* p = FindProperty(h, searchParents);
    if (!p) {
        if (explicitOnly) return false;
        p = ZuPropertyGetDefault(h);
        if (!p) return false;
    }
    if (!ZuPropertyAccepts<T>(p)) return false;
    *out = *static_cast<const T*>(p->GetValuePtr());
    return true;
}

template <typename T>
bool CZuPropertySet::SetProperty(const char* name, const T& value) {
    uint32_t h = ZuStringHash(name);
    if (binding_) {
        CZuProperty<T> temp(h, "", value);
        if (binding_->SetValue(&temp)) return true;
    }
    if (CZuPropertyBase* p = FindProperty(h, false)) {
        if (!ZuPropertyAccepts<T>(p)) return false;
        T* slot = static_cast<T*>(p->GetValuePtr());
        if (*slot == value) return false;
        *slot = value;
        return true;
    }
    CZuPropertyBase* p = ZuPropertyCreateFromDefine(h);
    if (!p) return false;
    if (!ZuPropertyAccepts<T>(p)) {
        delete p;
        return false;
    }
    *static_cast<T*>(p->GetValuePtr()) = value;
    InsertProperty(p);
    return true;
}

}  // namespace zu
