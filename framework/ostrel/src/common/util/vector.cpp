/*
 * Growable array that owns one reference to each element, held as raw pointers in a block from the
 * framework allocator. Slots below count_ are never null and those above it are null. Additions
 * check their arguments before changing anything, and removals put the array in order before they
 * release, since a release can run a destructor that calls back into the vector. The enumerators
 * come from a pool shared by all vectors.
 */
#include "framework/ostrel/src/common/util/vector.h"

#include <cstring>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/lang/pool.h"
#include "framework/ostrel/src/common/lang/string_buffer.h"

namespace qmt::util {

using namespace qmt::lang;

namespace {

FixedSizePool* g_vectorEnumeratorPool;

// Reads the vector live, so changes made during the walk are seen; keeps it alive.
class VectorEnumerator final : public DObject, public DEnumeration {
public:
    // The cast is needed because the counted pointer takes a non-const vector; the enumerator
    // itself only reads.
    explicit VectorEnumerator(const DVector* vector) : DEnumeration(this), vector_(const_cast<DVector*>(vector)) {}

    bool hasMoreElements() override { return index_ < vector_.raw()->size(); }
    // Past the end it answers null instead of raising elementAt's exception. Removing an element
    // before index_ makes the walk skip one: with index_ at 2, removing element 0 moves the next
    // element to slot 1.
    DObject* nextElement() override {
        if (index_ >= vector_.raw()->size()) return nullptr;
        return vector_.raw()->elementAt(index_++);
    }

    // The class is final, so each object has the slot size the pool was given and size can be
    // ignored.
    static void* operator new(size_t size) {
        return lazyPool(g_vectorEnumeratorPool, static_cast<int>(sizeof(VectorEnumerator)), 32, 1).allocate();
    }
    static void operator delete(void* p) {
        if (g_vectorEnumeratorPool) g_vectorEnumeratorPool->free(p);
    }

private:
    DVectorPtr vector_;
    int index_ = 0;
};

DObject** zeroedSlots(int n) {
    if (n <= 0) return nullptr;
    auto** slots = static_cast<DObject**>(frameworkAlloc(sizeof(DObject*) * static_cast<size_t>(n)));
    std::memset(slots, 0, sizeof(DObject*) * static_cast<size_t>(n));
    return slots;
}

}  // namespace

// The slots of the first capacity are made with the first element: many vectors (a
// widget's layer lists) stay empty all their life.
DVector::DVector(int capacity) : capacity_(capacity < 0 ? 0 : capacity) {
    lazyPool(g_vectorEnumeratorPool, static_cast<int>(sizeof(VectorEnumerator)), 32, 1);
}

DVector::~DVector() {
    removeAllElements();
    frameworkFree(items_);
}

// Makes room for n slots without touching count_. capacity_ may be set while items_ is still null,
// so the first branch allocates the promised block. Otherwise it takes the larger of n and double
// the capacity: a full 16 asked for 17 grows to 32, and a capacity of 0 asked for 1 grows to 1.
void DVector::reserve(int n) {
    if (capacity_ >= n) {
        if (!items_ && n > 0) items_ = zeroedSlots(capacity_);
        return;
    }
    int capacity = n > 2 * capacity_ ? n : 2 * capacity_;
    DObject** items = zeroedSlots(capacity);
    // The references move with the pointers, so no counts change.
    if (count_) std::memcpy(items, items_, sizeof(DObject*) * static_cast<size_t>(count_));
    frameworkFree(items_);
    items_ = items;
    capacity_ = capacity;
}

void DVector::checkIndex(int index) const {
    if (index < 0 || index >= count_) throwException(DArrayIndexOutOfBoundsException);
}

void DVector::addElement(const DObjectPtr& object) {
    if (!object) throwNullPointerException();
    reserve(count_ + 1);
    object.raw()->addReference();
    items_[count_++] = object.raw();
}

void DVector::insertElementAt(const DObjectPtr& object, int index) {
    // An index equal to count_ is allowed and appends.
    if (index < 0 || index > count_) throwException(DArrayIndexOutOfBoundsException);
    if (!object) throwNullPointerException();
    reserve(count_ + 1);
    // The ranges overlap, hence memmove: inserting at 1 of 3 elements shifts two pointers up by
    // one.
    std::memmove(items_ + index + 1, items_ + index, sizeof(DObject*) * static_cast<size_t>(count_ - index));
    object.raw()->addReference();
    items_[index] = object.raw();
    ++count_;
}

DObject* DVector::elementAt(int index) const {
    checkIndex(index);
    return items_[index];
}

DObjectPtr DVector::lastElement() const {
    if (count_ == 0) throwException(DNoSuchElementException);
    return items_[count_ - 1];
}

void DVector::removeElementAt(int index) {
    checkIndex(index);
    DObject* removed = items_[index];
    std::memmove(items_ + index, items_ + index + 1, sizeof(DObject*) * static_cast<size_t>(count_ - index - 1));
    items_[--count_] = nullptr;
    // Released last, when the gap is closed and count_ lowered, because this may destroy the
    // object.
    removed->releaseReference();
}

bool DVector::removeElement(const DObjectPtr& object) {
    int index = indexOf(object, 0);
    if (index < 0) return false;
    removeElementAt(index);
    return true;
}

void DVector::removeAllElements() { setSize(0); }

// Compares with each element's own equals, so a null object is passed on to it. A negative start
// counts as 0, and a start past the end finds nothing.
int DVector::indexOf(const DObjectPtr& object, int start) const {
    for (int i = start < 0 ? 0 : start; i < count_; ++i)
        if (items_[i]->equals(object.raw())) return i;
    return -1;
}

void DVector::setSize(int n) {
    if (n < 0) n = 0;
    // Elements past the new end are released last to first, after the count is set, so
    // that a destructor that reaches the vector finds it consistent.
    int old = count_;
    // A larger n grows only the storage; count_ stays, since the new slots are null and no element
    // may be.
    if (n > old) {
        reserve(n);
        return;
    }
    count_ = n;
    for (int i = old - 1; i >= n; --i) {
        DObject* removed = items_[i];
        items_[i] = nullptr;
        removed->releaseReference();
    }
}

// An empty vector returns before the array is touched. Array slots past the copied elements keep
// their contents.
void DVector::copyInto(const DObjectArrayPtr& array) const {
    if (count_ == 0) return;
    DObjectArray* target = array.get();
    int n = count_ < target->length() ? count_ : target->length();
    for (int i = 0; i < n; ++i) target->at(i) = items_[i];
}

DEnumerationPtr DVector::elements() const { return DEnumerationPtr(new VectorEnumerator(this)); }

// Two elements a and b read as the class name, @, the hash in hex and then "{ ['a'], ['b'],  }",
// with the comma kept after the last one.
DStringPtr DVector::toString() const {
    DStringBufferPtr text(new DStringBuffer());
    text->append(getClassNameWide());
    text->append(u'@');
    text->append(DInteger::toHexString(hashCode()));
    text->append(u"{ ");
    for (int i = 0; i < count_; ++i) {
        text->append(u"['");
        text->append(items_[i]->toString());
        text->append(u"'], ");
    }
    text->append(u" }");
    return text->toString();
}

}  // namespace qmt::util
