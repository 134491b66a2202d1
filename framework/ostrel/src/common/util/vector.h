// DVector: the growable array of counted object references, never null.
#pragma once

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/enumeration.h"

namespace qmt::util {

class DVector final : public lang::DObject {
public:
    DVector() : DVector(16) {}
    explicit DVector(int capacity);
    ~DVector() override;

    QMT_CLASS_NAME(DVector)
    lang::DStringPtr toString() const override;

    int size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    int capacity() const { return capacity_; }

    // Null elements raise DNullPointerException; index faults
    // DArrayIndexOutOfBoundsException. The vector is unchanged by a failed call.
    void addElement(const lang::DObjectPtr& object);
    void insertElementAt(const lang::DObjectPtr& object, int index);
    // The element as a plain pointer.
    lang::DObject* elementAt(int index) const;
    // DNoSuchElementException when empty.
    lang::DObjectPtr lastElement() const;
    void removeElementAt(int index);
    // Removes the first element equal to the object; answers whether one was.
    bool removeElement(const lang::DObjectPtr& object);
    void removeAllElements();
    bool contains(const lang::DObjectPtr& object) const { return indexOf(object, 0) >= 0; }
    int indexOf(const lang::DObjectPtr& object, int start = 0) const;
    // Cuts to n elements (n at or below the size).
    void setSize(int n);
    // Copies min(size, array length) elements into the array's slots.
    void copyInto(const lang::DObjectArrayPtr& array) const;
    DEnumerationPtr elements() const;

private:
    void reserve(int n);
    void checkIndex(int index) const;

    int capacity_;
    int count_ = 0;
    lang::DObject** items_ = nullptr;
};

using DVectorPtr = lang::DPtr<DVector>;
using DVectorArray = lang::DArrayOf<DVector>;

}  // namespace qmt::util
