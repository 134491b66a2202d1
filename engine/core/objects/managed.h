// Names as hashes, the class factory, and the engine's managed objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/objects/zu_array.h"
#include "engine/core/serial/serialise.h"

namespace zu {

// djb2 with A-Z folded to lower case.
uint32_t ZuStringHash(const char* text);
uint32_t ZuStringHashContinue(const char* text, uint32_t seed);

class CZuManaged;
class CZuTextParser;
class CZuMenu;

using ZuCreateFunction = CZuManaged* (*)();
struct ZuClassRecord {
    uint32_t hash;
    ZuCreateFunction create;
    uint32_t size;
};

void ZuClassFactoryInit(uint32_t capacity);
void ZuClassFactoryTerminate();
void ZuClassFactoryAdd(const char* className, ZuCreateFunction create, uint32_t size);
CZuManaged* ZuClassFactoryCreate(uint32_t hash);
CZuManaged* ZuClassFactoryCreateByName(const char* className);
uint32_t ZuClassFactoryGetSize(uint32_t hash);
void ZuClassFactoryRemove(uint32_t hash);

// Registers T under its class name with a create function that default-constructs it.
template <typename T>
void ZuClassFactoryAddType(const char* className) {
    ZuClassFactoryAdd(className, []() -> CZuManaged* { return new T(); }, uint32_t(sizeof(T)));
}

// Every engine object's memory comes from the module's C library, so the memory buckets see it.
class CZuParseable {
public:
    virtual ~CZuParseable() = default;
    virtual void ParseOpen(CZuTextParser* parser) {}
    virtual void ParseClose(CZuTextParser* parser) {}
    virtual bool ParseAttribute(CZuTextParser* parser, const char* attribute) { return false; }

    static void* operator new(size_t size);
    static void operator delete(void* p);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*, void*) {}
};

class CZuManaged : public CZuParseable {
public:
    CZuManaged() = default;
    CZuManaged(const CZuManaged& other);
    CZuManaged& operator=(const CZuManaged& other);
    ~CZuManaged() override;

    virtual void Serialise();
    virtual void Resolve() {}
    virtual void ParseCloseChild(CZuTextParser* parser, CZuManaged* child) {}
    virtual bool HandleEvent(void* event) { return false; }
    virtual uint32_t SetName(const char* name);
    virtual const char* GetClassName() const { return "CZuManaged"; }
    virtual void Unnamed() {}
    virtual void AddMenuItems(CZuMenu* menu);
    virtual void Replace(CZuManaged* other);

    // The name hash and the name text (in a 160-byte block, or none).
    void CopyFrom(const CZuManaged& source);
    uint32_t NameHash() const { return nameHash_; }
    void SetNameHash(uint32_t hash) { nameHash_ = hash; }
    void* Aux() const { return aux_; }
    // Takes ownership of a block from malloc; the previous one is freed.
    void SetAux(void* block, uint32_t size);

protected:
    static constexpr uint32_t kNameTextSize = 160;
    uint32_t nameHash_ = 0;
    void* aux_ = nullptr;
    uint32_t auxSize_ = 0;
};

class CZuManagedRefCount : public CZuManaged {
public:
    const char* GetClassName() const override { return "CZuManagedRefCount"; }
    void AddMenuItems(CZuMenu* menu) override {}
    void Replace(CZuManaged* other) override;

    uint16_t refCount = 0;
    static constexpr uint16_t kResResolved = 0x1;  // resFlags: Resolve has run
    uint16_t resFlags = 0;
};

class CZuResource : public CZuManagedRefCount {
public:
    const char* GetClassName() const override { return "CZuResource"; }
    virtual void SetBuildScale(int32_t scale) {}
};

// An owned object of kind T in the stored form: writing, `stored` goes out (null: none) and
// comes back; reading, the object its stored class makes, or null. A stored class of another
// kind is dropped and fails the read, so that no object is ever used as a kind it is not.
template <typename T>
T* ZuSerialiseOwned(T* stored) {
    CZuManaged* m = stored;
    ZuSerialiseManagedObject(&m);
    if (!ZuSerialiseIsReading()) return stored;
    T* object = dynamic_cast<T*>(m);
    if (m && !object) {
        delete m;
        ZuSerialiseSetFailed();
    }
    return object;
}

// Second base of objects that can be taken apart; it has nothing of its own to release.
class IZuDecomposable {
public:
    virtual ~IZuDecomposable() = default;
};

// Owns its objects.
class CZuManagedList : public CZuArray<CZuManaged*> {
public:
    CZuManaged* GetObjHashed(uint32_t hash) const;
    CZuManaged* GetObjNamed(const char* name) const { return GetObjHashed(ZuStringHash(name)); }
    void Add(CZuManaged* object) { PushBack(object); }
    void Delete();
    void Resolve();
    // Answers false when an entry's class is unknown (the rest is then not read).
    bool Serialise();
};

}  // namespace zu
