// Value types that properties hold beyond plain numbers: shared texts, shared lists with
// copy-on-write, and pointers stored as name hashes until they are resolved.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/objects/managed.h"
#include "engine/core/objects/zu_array.h"
#include "engine/core/serial/serialise.h"

namespace zu {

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

// Makes the element bucket current for a scope.
class CZuUIElementBucketScope {
public:
    CZuUIElementBucketScope();
    ~CZuUIElementBucketScope();

private:
    int32_t saved_;
};

// Reads an element count for a list; a negative one fails the read.
bool ZuSerialiseCount(int32_t* count);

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

// Looks a stored pointer's name hash up under a class: the current group and its children
// first, then every other loaded group; null when nothing has that name.
CZuManaged* ZuPropertyResolveHash(uint32_t hash, const char* className);

// A pointer to a resource of class C. Between reading and resolving it holds the stored
// name hash instead, so that writing an unresolved value back keeps it. C may be
// incomplete: the object is kept as its managed base.
template <typename C>
struct CZuPropertyPtr {
    CZuManaged* object = nullptr;
    uint32_t hash = 0;  // stored name hash, 0 once resolved

    uint32_t StoredHash() const { return object ? object->NameHash() : hash; }
    bool operator==(const CZuPropertyPtr& o) const { return object == o.object && hash == o.hash; }
};

// A list of values of T, shared between copies until one of them changes it.
template <typename T>
class CZuPropertyList {
public:
    CZuPropertyList() = default;
    CZuPropertyList(const CZuPropertyList& o) : block_(o.block_) { if (block_) ++block_->refs; }
    CZuPropertyList& operator=(const CZuPropertyList& o) {
        if (o.block_) ++o.block_->refs;
        Release();
        block_ = o.block_;
        return *this;
    }
    ~CZuPropertyList() { Release(); }

    uint32_t Size() const { return block_ ? block_->items.Size() : 0; }
    // Null past the end.
    const T* Get(uint32_t i) const { return block_ && i < block_->items.Size() ? &block_->items[i] : nullptr; }
    T* GetMutable(uint32_t i) {
        if (i >= Size()) return nullptr;
        MakeUnique();
        return &block_->items[i];
    }
    void Append(const T& v) {
        MakeUnique();
        CZuUIPropertyBucketScope scope;
        block_->items.PushBack(v);
    }
    void RemoveAt(uint32_t i) {
        if (i >= Size()) return;
        MakeUnique();
        block_->items.Erase(i, i + 1);
    }
    // A private block with the same elements (inner shared values stay shared).
    CZuPropertyList DeepCopy() const {
        CZuPropertyList copy;
        if (!block_) return copy;
        copy.block_ = NewBlock();
        CZuUIPropertyBucketScope scope;
        copy.block_->items = block_->items;
        return copy;
    }
    bool SharesWith(const CZuPropertyList& o) const { return block_ && block_ == o.block_; }
    bool operator==(const CZuPropertyList& o) const {
        if (block_ == o.block_) return true;
        if (Size() != o.Size()) return false;
        for (uint32_t i = 0; i < Size(); ++i)
            if (!(*Get(i) == *o.Get(i))) return false;
        return true;
    }

    // Stored form: int32 count, then each element; serialise(T&) stores one element.
    template <typename F>
    void Serialise(F serialiseElement);
    template <typename F>
    void ForEach(F f) {
        for (uint32_t i = 0; block_ && i < block_->items.Size(); ++i) f(block_->items[i]);
    }

private:
    struct Block {
        CZuArray<T> items;
        int32_t bucket;
        int32_t refs;
    };
    static Block* NewBlock() {
        CZuUIPropertyBucketScope scope;
        void* raw = malloc(sizeof(Block));
        return new (raw) Block{CZuArray<T>(), ZuUIGetPropertyMemBucket(), 1};
    }
    void MakeUnique() {
        if (!block_) {
            block_ = NewBlock();
        } else if (block_->refs > 1) {
            *this = DeepCopy();
        }
    }
    void Release() {
        if (block_ && --block_->refs == 0) {
            block_->~Block();
            free(block_);
        }
        block_ = nullptr;
    }

    Block* block_ = nullptr;
};

template <typename T>
template <typename F>
void CZuPropertyList<T>::Serialise(F serialiseElement) {
    if (!ZuSerialiseIsReading()) {
        int32_t count = int32_t(Size());
        ZuSerialiseInt32(&count);
        ForEach(serialiseElement);
        return;
    }
    Release();
    int32_t count = 0;
    if (!ZuSerialiseCount(&count)) return;
    // The stored count is not trusted: elements are appended as they are read, so a count
    // that the remaining bytes cannot hold ends in a failed read, not a huge allocation.
    for (int32_t i = 0; i < count; ++i) {
        T v{};
        serialiseElement(v);
        if (ZuSerialiseFailed()) {
            Release();
            return;
        }
        Append(v);
    }
}

// Numbers that carry another type name than the plain integer.
struct ZuPropHash { uint32_t v = 0; bool operator==(const ZuPropHash&) const = default; };
struct ZuPropFixed { int32_t v = 0; bool operator==(const ZuPropFixed&) const = default; };
struct ZuPropSFixed { int16_t v = 0; bool operator==(const ZuPropSFixed&) const = default; };
struct ZuPropAngle { int32_t v = 0; bool operator==(const ZuPropAngle&) const = default; };

}  // namespace zu
