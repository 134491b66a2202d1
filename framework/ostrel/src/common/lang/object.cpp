/*
 * Supplies the out-of-line behaviour of the root object: default naming, hashing and equality,
 * attributes kept in a table made on demand, and weak references. An object enters the
 * process-wide weak table when a weak pointer to it is first asked for, and its destructor takes
 * it out again. Delegates and weak pointers hold only the numeric id and turn it back into an
 * object through lookup, which answers null once the slot has been freed or reused.
 */
#include "framework/ostrel/src/common/lang/object.h"

#include <cstring>
#include <new>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/lang/pool.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::lang {

uint32_t foldAddress(const void* p) noexcept {
    auto a = reinterpret_cast<uintptr_t>(p);
    // Widening to 64 bits first keeps the shift by 32 defined where addresses have 32 bits; the
    // high half is then 0. For example, 0x00007FF612345678 folds to 0x12345678 ^ 0x00007FF6 =
    // 0x1234298E.
    return static_cast<uint32_t>(a) ^ static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32);
}

bool nameEquals(const char* name, const char* own) noexcept { return name && std::strcmp(name, own) == 0; }

bool nameEquals(const char16_t* name, const char16_t* own) noexcept {
    if (!name) return false;
    while (*name && *name == *own) ++name, ++own;
    // The loop stops at the first difference or at the end of name, so the units match here only
    // if both strings ended together; a mere prefix fails.
    return *name == *own;
}

// {owner, table}: the owner is cleared before the table goes, so that nothing reached
// from the table's destruction finds a half-destroyed owner.
struct DObject::AttributeTable {
    DObject* owner;
    DPtr<util::DHashtable> table;
};

void DObject::finalize() {}
const char* DObject::getClassName() const { return "DObject"; }
const char16_t* DObject::getClassNameWide() const { return u"DObject"; }
bool DObject::instanceOf(const char* name) const { return nameEquals(name, "DObject"); }
bool DObject::instanceOf(const char16_t* name) const { return nameEquals(name, u"DObject"); }

DObject::~DObject() {
    // The weak id goes before the attributes, so code run by dying attribute values can no longer
    // reach this object through it.
    if (weakId_ & WeakReferenceTable::kGenerationMask) WeakReferenceTable::instance().release(weakId_);
    weakId_ = 0;
    destroyAttributes();
}

DStringPtr DObject::toString() const {
    return DString::concat(u"DObject@", DInteger::toHexString(hashCode()).raw());
}

// Masking off the top bit keeps the default hash non-negative.
int32_t DObject::hashCode() const { return static_cast<int32_t>(foldAddress(this) & 0x7FFFFFFF); }

bool DObject::equals(const DObject* other) const { return other == this; }

void* DObject::operator new(size_t size) { return frameworkAlloc(size); }
void DObject::operator delete(void* p) { frameworkFree(p); }

void DObject::destroy() { delete this; }

void DObject::setAttribute(const DObjectPtr& key, const DObjectPtr& value) {
    if (!attributes_) {
        DPtr<util::DHashtable> table(new util::DHashtable(11, 75));
        void* memory = frameworkAlloc(sizeof(AttributeTable));
        // The struct takes its own count on the table, which therefore outlives the local pointer.
        // Placement new is why destroyAttributes calls the destructor and frees the memory itself.
        attributes_ = new (memory) AttributeTable{this, table};
    }
    attributes_->table->put(key, value);
}

DObjectPtr DObject::getAttribute(const DObjectPtr& key) const {
    if (!attributes_) return nullptr;
    return attributes_->table->get(key);
}

DInterfacePtr<util::DEnumeration> DObject::getAttributeKeys() const {
    if (!attributes_) return nullptr;
    return attributes_->table->keys();
}

void DObject::destroyAttributes() noexcept {
    AttributeTable* attributes = attributes_;
    if (!attributes) return;
    // Detached before destruction, so a nested call finds no attributes instead of a table being
    // torn down.
    attributes_ = nullptr;
    attributes->owner = nullptr;
    attributes->~AttributeTable();
    frameworkFree(attributes);
}

bool sameOrEqualObjects(const DObject* a, const DObject* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // The left operand's override decides, and it never receives null from here.
    return a->equals(b);
}

DObjectPtr DWeakPointer::get() const { return WeakReferenceTable::instance().lookup(id_); }

DWeakPointer DObject::weakPointer() {
    // An object keeps one id for life, so repeated calls use up no further slots.
    if (!(weakId_ & WeakReferenceTable::kGenerationMask)) {
        uint32_t id = WeakReferenceTable::instance().add(this);
        if (!id) throwException(DIllegalStateException);
        weakId_ = id;
    }
    return DWeakPointer(weakId_);
}

WeakReferenceTable& WeakReferenceTable::instance() {
    // Static storage, never destroyed: objects may die after every other static.
    alignas(WeakReferenceTable) static unsigned char storage[sizeof(WeakReferenceTable)];
    static WeakReferenceTable* table = new (storage) WeakReferenceTable();
    return *table;
}

WeakReferenceTable::WeakReferenceTable() {
    // Chains the free slots through their index bits, each starting at generation 1. The last slot
    // carries kEnd and is never handed out.
    for (uint32_t i = 0; i < kSlots; ++i) slots_[i] = {(1u << 12) | ((i + 1) & kIndexMask), nullptr};
    slots_[kSlots - 1].control = (1u << 12) | kEnd;
}

uint32_t WeakReferenceTable::add(DObject* object) {
    if (live_ >= static_cast<int>(kSlots - 1)) return 0;
    uint32_t slot = head_;
    Slot& s = slots_[slot];
    if (s.control & (kInUse | kEnd)) return 0;
    head_ = s.control & kIndexMask;
    uint32_t generation = (s.control & kGenerationMask) >> 12;
    // Generation 0 is skipped on wrap-around because an id without generation bits means no
    // object. The first add answers 0x2000 (generation 2, slot 0); after its release the next add
    // answers 0x3000, and 0x2000 no longer resolves.
    generation = generation == 0x3FFFF ? 1 : generation + 1;
    s.control = (s.control & kEnd) | kInUse | (generation << 12);
    s.object = object;
    ++live_;
    return (generation << 12) | slot;
}

void WeakReferenceTable::release(uint32_t id) {
    if (!(id & kGenerationMask)) return;
    uint32_t slot = id & kIndexMask;
    Slot& s = slots_[slot];
    // A stale id (slot already free or reused) must not free the slot a second time.
    if (!(s.control & kInUse) || (s.control & kGenerationMask) != (id & kGenerationMask)) return;
    // Clears kInUse and links the slot ahead of the old head, keeping the generation for the next
    // add to advance. The object pointer stays behind, so it must not be read without testing
    // kInUse.
    s.control = (s.control & (kGenerationMask | kEnd)) | head_;
    --live_;
    head_ = slot;
}

DObject* WeakReferenceTable::lookup(uint32_t id) const {
    if (!(id & kGenerationMask)) return nullptr;
    const Slot& s = slots_[id & kIndexMask];
    if (!(s.control & kInUse) || (s.control & kGenerationMask) != (id & kGenerationMask)) return nullptr;
    return s.object;
}

PlainDelegate2 WeakDelegate::fromFunction(PlainFunction2 f) noexcept {
    if (!f) return {};
    // The target is really a function address, never an object. Weak id 0 makes invoke pass it
    // straight through without counting it.
    return {reinterpret_cast<DObject*>(reinterpret_cast<void*>(f)), &callPlainFunction, 0};
}

int32_t WeakDelegate::callPlainFunction(DObject* target, void* a, void* b) {
    return reinterpret_cast<PlainFunction2>(reinterpret_cast<void*>(target))(a, b);
}

DObjectPtr lockWeakTarget(uint32_t weakId) {
    DObject* target = WeakReferenceTable::instance().lookup(weakId);
    if (!target) throwException(DNullWeakPointerException);
    // Converting to the counted pointer adds a reference, which keeps the target alive while the
    // caller holds the result.
    return target;
}

}  // namespace qmt::lang
