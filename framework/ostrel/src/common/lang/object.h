// The root of every framework class: an intrusively counted object held through one-word
// smart pointers, with per-object attributes and weak references through a table of 4096
// slots. The framework runs on the game's thread only: counts are plain integers and
// nothing here locks.
//
// Objects start with a count of 0 and are made on the heap: put each into a pointer
// (DPtr<T> p(new T(...))) before using it. Operations that answer the object itself answer
// a counted pointer, and dropping that answer deletes an object that nothing else held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::util {
class DEnumeration;
class DHashtable;
}  // namespace qmt::util

namespace qmt::lang {

class DObject;
class DString;
class DStringPtr;
template <class T>
class DPtr;
using DObjectPtr = DPtr<DObject>;
template <class I>
class DInterfacePtr;

// An address folded into 32 bits (high half onto low half), for hash codes and texts
// that hold an address.
uint32_t foldAddress(const void* p) noexcept;
// Exact name test of instanceOf; false for a null name.
bool nameEquals(const char* name, const char* own) noexcept;
bool nameEquals(const char16_t* name, const char16_t* own) noexcept;

// A weak id: (generation << 12) | slot; no generation bits means no object.
class DWeakPointer {
public:
    DWeakPointer() = default;
    explicit DWeakPointer(uint32_t id) : id_(id) {}
    uint32_t id() const { return id_; }
    // The object while it lives, else null.
    DObjectPtr get() const;

private:
    uint32_t id_ = 0;
};

class DObject {
public:
    DObject() noexcept = default;
    // A copy is a new object: it shares neither count, weak id nor attributes.
    DObject(const DObject&) noexcept {}
    DObject& operator=(const DObject&) noexcept { return *this; }

    virtual void finalize();
    virtual const char* getClassName() const;
    virtual const char16_t* getClassNameWide() const;
    virtual bool instanceOf(const char* name) const;
    virtual bool instanceOf(const char16_t* name) const;
    virtual ~DObject();
    // "DObject@" and the hexadecimal hash code.
    virtual DStringPtr toString() const;
    // The object's address folded to 31 bits.
    virtual int32_t hashCode() const;
    // Identity.
    virtual bool equals(const DObject* other) const;

    void setAttribute(const DObjectPtr& key, const DObjectPtr& value);
    DObjectPtr getAttribute(const DObjectPtr& key) const;
    // Null when the object has no attributes.
    DInterfacePtr<util::DEnumeration> getAttributeKeys() const;

    // Registers the object in the weak table on first use; DIllegalStateException when
    // the table is full.
    DWeakPointer weakPointer();
    uint32_t weakId() const { return weakId_; }

    int32_t referenceCount() const { return count_; }
    void addReference() noexcept { ++count_; }
    // Drops one count; the release that takes it from 1 to 0 deletes the object. A count
    // of 0 or below is left alone, so an object that was never held is never deleted here.
    void releaseReference() {
        if (count_ > 0 && --count_ == 0) destroy();
    }

    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    struct AttributeTable;
    void destroy();
    void destroyAttributes() noexcept;

    int32_t count_ = 0;
    uint32_t weakId_ = 0;
    AttributeTable* attributes_ = nullptr;
};

// Classes that answer their own name define the four name operations with this.
#define QMT_CLASS_NAME(name)                                                                      \
    const char* getClassName() const override { return #name; }                                  \
    const char16_t* getClassNameWide() const override { return u"" #name; }                      \
    bool instanceOf(const char* n) const override { return ::qmt::lang::nameEquals(n, #name); } \
    bool instanceOf(const char16_t* n) const override {                                          \
        return ::qmt::lang::nameEquals(n, u"" #name);                                            \
    }

// The ordinary identity-or-equals comparison of two held objects.
bool sameOrEqualObjects(const DObject* a, const DObject* b);

// One-word counted pointer. It keeps the object as a DObject pointer so that holders of
// a pointer to an incomplete class can still be copied and destroyed.
template <class T>
class DPtr {
public:
    using element_type = T;

    DPtr() noexcept = default;
    DPtr(std::nullptr_t) noexcept {}
    DPtr(T* p) noexcept : p_(p) {
        if (p_) p_->addReference();
    }
    DPtr(const DPtr& other) noexcept : p_(other.p_) {
        if (p_) p_->addReference();
    }
    DPtr(DPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    DPtr(const DPtr<U>& other) noexcept : DPtr(other.raw()) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    DPtr(DPtr<U>&& other) noexcept : p_(static_cast<T*>(other.detach())) {}
    ~DPtr() { release(); }

    // The new object is counted before the old one is released: self-assignment is safe.
    DPtr& operator=(const DPtr& other) {
        assign(other.p_);
        return *this;
    }
    DPtr& operator=(DPtr&& other) {
        if (this != &other) {
            DObject* old = p_;
            p_ = other.p_;
            other.p_ = nullptr;
            if (old) old->releaseReference();
        }
        return *this;
    }
    DPtr& operator=(T* p) {
        assign(p);
        return *this;
    }
    DPtr& operator=(std::nullptr_t) {
        release();
        return *this;
    }

    // Nulls the pointer, then drops the count it held.
    void release() {
        DObject* old = p_;
        p_ = nullptr;
        if (old) old->releaseReference();
    }
    void reset() { release(); }

    // The held object; DNullPointerException when null.
    T* get() const {
        if (!p_) throwNullPointerException();
        return static_cast<T*>(p_);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    // The held object without a test.
    T* raw() const noexcept { return static_cast<T*>(p_); }
    // Gives up the held count to the caller.
    T* detach() noexcept {
        T* p = static_cast<T*>(p_);
        p_ = nullptr;
        return p;
    }

    bool isNull() const noexcept { return !p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Same object (both null included), else false when one is null, else equals.
    template <class U>
    bool sameOrEqual(const DPtr<U>& other) const {
        return sameOrEqualObjects(p_, other.raw());
    }
    template <class U>
    bool notEqual(const DPtr<U>& other) const {
        return !sameOrEqual(other);
    }

    // Identity, as for plain pointers.
    template <class U>
    bool operator==(const DPtr<U>& other) const noexcept {
        return p_ == static_cast<const DObject*>(other.raw());
    }
    bool operator==(std::nullptr_t) const noexcept { return !p_; }

private:
    void assign(DObject* p) {
        if (p) p->addReference();
        DObject* old = p_;
        p_ = p;
        if (old) old->releaseReference();
    }

    DObject* p_ = nullptr;
};

// Interfaces: an interface part inside an object knows its owning object, and pointers to
// interfaces count that owner.
class DInterface {
public:
    virtual ~DInterface() = default;
    DObject* interfaceOwner() const noexcept { return owner_; }

protected:
    explicit DInterface(DObject* owner) noexcept : owner_(owner) {}
    DInterface(const DInterface&) = delete;
    DInterface& operator=(const DInterface&) = delete;

private:
    DObject* owner_;
};

template <class I>
class DInterfacePtr {
public:
    DInterfacePtr() noexcept = default;
    DInterfacePtr(std::nullptr_t) noexcept {}
    DInterfacePtr(I* p) noexcept : p_(p) { retain(); }
    DInterfacePtr(const DInterfacePtr& other) noexcept : p_(other.p_) { retain(); }
    DInterfacePtr(DInterfacePtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~DInterfacePtr() { release(); }
    DInterfacePtr& operator=(const DInterfacePtr& other) {
        DInterface* old = p_;
        p_ = other.p_;
        retain();
        if (old) old->interfaceOwner()->releaseReference();
        return *this;
    }
    DInterfacePtr& operator=(DInterfacePtr&& other) {
        if (this != &other) {
            release();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }

    void release() {
        DInterface* old = p_;
        p_ = nullptr;
        if (old) old->interfaceOwner()->releaseReference();
    }
    I* get() const {
        if (!p_) throwNullPointerException();
        return static_cast<I*>(p_);
    }
    I* operator->() const { return get(); }
    I* raw() const noexcept { return static_cast<I*>(p_); }
    bool isNull() const noexcept { return !p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    void retain() noexcept {
        if (p_) p_->interfaceOwner()->addReference();
    }
    DInterface* p_ = nullptr;
};

// The process-wide table of weak references: 4096 slots, of which 4095 can be handed out.
class WeakReferenceTable {
public:
    static constexpr uint32_t kSlots = 4096;
    static constexpr uint32_t kIndexMask = 0xFFF;
    static constexpr uint32_t kGenerationMask = 0x3FFFF000;
    static constexpr uint32_t kInUse = 0x40000000;
    static constexpr uint32_t kEnd = 0x80000000;

    // Made on first use; lives until the process ends.
    static WeakReferenceTable& instance();

    // The new id, or 0 when no slot is free.
    uint32_t add(DObject* object);
    void release(uint32_t id);
    DObject* lookup(uint32_t id) const;
    int liveCount() const { return live_; }

private:
    WeakReferenceTable();
    struct Slot {
        uint32_t control;
        DObject* object;
    };
    Slot slots_[kSlots];
    int live_ = 0;
    uint32_t head_ = 0;
};

// The counted target of a weak id; DNullWeakPointerException when it died.
DObjectPtr lockWeakTarget(uint32_t weakId);

// Whether a delegate was bound to a weak target that has died since: a caller that keeps
// the delegate drops it instead of raising at every later call.
template <class Delegate>
bool weakTargetDied(const Delegate& delegate) {
    return delegate.weakId && !WeakReferenceTable::instance().lookup(delegate.weakId);
}

// A call with arguments bound weakly to its target: {target, function, weak id}. Without
// a weak id the call goes straight through (also with a null target, for plain functions);
// a dead target raises DNullWeakPointerException and a live one is held while it runs.
template <class Signature>
struct WeakDelegateOf;
template <class R, class... A>
struct WeakDelegateOf<R(A...)> {
    DObject* target = nullptr;
    R (*function)(DObject*, A...) = nullptr;
    uint32_t weakId = 0;

    template <auto Method, class T>
    static WeakDelegateOf bind(T* target) {
        return {target, [](DObject* o, A... a) -> R { return (static_cast<T*>(o)->*Method)(a...); },
                target ? target->weakPointer().id() : 0};
    }
    // A target or a function: an empty delegate is skipped by its callers.
    bool isSet() const noexcept { return target || function; }
    R invoke(A... a) const {
        if (!weakId) return function(target, a...);
        DObjectPtr hold = lockWeakTarget(weakId);
        return function(target, a...);
    }
};

// Two arguments, as the social back-ends report (status, value).
template <class A, class B>
using WeakDelegate2 = WeakDelegateOf<void(A, B)>;

// A plain function of two word-sized arguments, carried by a delegate as its target.
using PlainFunction2 = int32_t (*)(void*, void*);
using PlainDelegate2 = WeakDelegateOf<int32_t(void*, void*)>;

// A call bound weakly to its target: {target, function, weak id of the target}. Bind
// with a member function: WeakDelegate::bind<&Task::run>(task).
struct WeakDelegate {
    // {f, callPlainFunction, 0}; all zero for null.
    static PlainDelegate2 fromFunction(PlainFunction2 f) noexcept;
    // The method of such a delegate: calls the function its target holds.
    static int32_t callPlainFunction(DObject* target, void* a, void* b);

    DObject* target = nullptr;
    void (*function)(DObject*) = nullptr;
    uint32_t weakId = 0;

    template <auto Method, class T>
    static WeakDelegate bind(T* target) {
        return {target, [](DObject* o) { (static_cast<T*>(o)->*Method)(); },
                target ? target->weakPointer().id() : 0};
    }
    void copyFrom(const WeakDelegate& other) { *this = other; }
    // A live target is held while it runs; without a weak id the call goes straight
    // through; a dead target raises DNullWeakPointerException.
    void invoke() const {
        if (!weakId) return function(target);
        DObjectPtr hold = lockWeakTarget(weakId);
        function(target);
    }
};

template <class A>
struct WeakDelegate1 {
    DObject* target = nullptr;
    void (*function)(DObject*, A) = nullptr;
    uint32_t weakId = 0;

    template <auto Method, class T>
    static WeakDelegate1 bind(T* target) {
        return {target, [](DObject* o, A a) { (static_cast<T*>(o)->*Method)(static_cast<A>(a)); },
                target ? target->weakPointer().id() : 0};
    }
    void copyFrom(const WeakDelegate1& other) { *this = other; }
    void invoke(A argument) const {
        if (!weakId) return function(target, static_cast<A>(argument));
        DObjectPtr hold = lockWeakTarget(weakId);
        function(target, static_cast<A>(argument));
    }
};

}  // namespace qmt::lang
