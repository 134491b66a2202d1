// Counted arrays: primitive arrays of plain values and object arrays of counted pointers.
// Element access through the pointers is checked: DNullPointerException for a null
// pointer, then DArrayIndexOutOfBoundsException (primitive arrays) or
// DIndexOutOfBoundsException (object arrays) for an index outside [0, length).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::lang {

template <class T>
class DprimitiveArray final : public DObject {
public:
    // n zeroed elements; no storage below 1 (the length is still n).
    explicit DprimitiveArray(int n);
    DprimitiveArray(int n, const T* values);
    DprimitiveArray(std::initializer_list<T> values) : DprimitiveArray(static_cast<int>(values.size()), values.begin()) {}
    ~DprimitiveArray() override;

    const char* getClassName() const override;

    int length() const { return length_; }
    T* data() const { return data_; }
    // Checked element access.
    T& at(int index) const {
        if (index < 0 || index >= length_) throwException(DArrayIndexOutOfBoundsException);
        return data_[index];
    }

private:
    T* data_ = nullptr;
    int length_;
};

using DboolArray = DprimitiveArray<bool>;
using DbyteArray = DprimitiveArray<signed char>;
using DcharArray = DprimitiveArray<char16_t>;
using DshortArray = DprimitiveArray<short>;
using DintArray = DprimitiveArray<int>;
using DdlongArray = DprimitiveArray<int64_t>;
using DscalarArray = DprimitiveArray<float>;

extern template class DprimitiveArray<bool>;
extern template class DprimitiveArray<signed char>;
extern template class DprimitiveArray<char16_t>;
extern template class DprimitiveArray<short>;
extern template class DprimitiveArray<int>;
extern template class DprimitiveArray<int64_t>;
extern template class DprimitiveArray<float>;

template <class T>
class DprimitiveArrayPtr : public DPtr<DprimitiveArray<T>> {
public:
    using DPtr<DprimitiveArray<T>>::DPtr;
    DprimitiveArrayPtr(const DPtr<DprimitiveArray<T>>& p) : DPtr<DprimitiveArray<T>>(p) {}
    DprimitiveArrayPtr(DPtr<DprimitiveArray<T>>&& p) : DPtr<DprimitiveArray<T>>(static_cast<DPtr<DprimitiveArray<T>>&&>(p)) {}

    T& operator[](int index) const { return this->get()->at(index); }
    T& checkedAt(int index) const { return this->get()->at(index); }
};

using DboolArrayPtr = DprimitiveArrayPtr<bool>;
using DbyteArrayPtr = DprimitiveArrayPtr<signed char>;
using DcharArrayPtr = DprimitiveArrayPtr<char16_t>;
using DshortArrayPtr = DprimitiveArrayPtr<short>;
using DintArrayPtr = DprimitiveArrayPtr<int>;
using DdlongArrayPtr = DprimitiveArrayPtr<int64_t>;
using DscalarArrayPtr = DprimitiveArrayPtr<float>;

// n counted object pointers, all null at first; no storage for n of 0 or less.
class DObjectArray : public DObject {
public:
    explicit DObjectArray(int n);
    ~DObjectArray() override;

    int length() const { return length_; }
    // The slot; DIndexOutOfBoundsException outside [0, length).
    DObjectPtr& at(int index) const {
        if (index < 0 || index >= length_) throwException(DIndexOutOfBoundsException);
        return items_[index];
    }

private:
    DObjectPtr* items_ = nullptr;
    int length_;
};

class DObjectArrayPtr : public DPtr<DObjectArray> {
public:
    using DPtr<DObjectArray>::DPtr;
    DObjectArrayPtr(const DPtr<DObjectArray>& p) : DPtr<DObjectArray>(p) {}
    DObjectArrayPtr(DPtr<DObjectArray>&& p) : DPtr<DObjectArray>(static_cast<DPtr<DObjectArray>&&>(p)) {}
    DObjectPtr& operator[](int index) const { return get()->at(index); }
};

// Rows that are themselves arrays.
class DObjectArray2d : public DObjectArray {
public:
    using DObjectArray::DObjectArray;
};

// Arrays of one element class: their name is element 0's class name followed by "Array"
// ("DObjectArray" when empty), written into one buffer that the next call overwrites.
class DTypedObjectArray : public DObjectArray {
public:
    using DObjectArray::DObjectArray;
    const char* getClassName() const override;
};

// Two-dimensional typed arrays: row 0's class name followed by "2d" ("DObjectArray2d"
// when empty or when row 0 is null), in a buffer of their own.
class DTypedObjectArray2d : public DObjectArray2d {
public:
    using DObjectArray2d::DObjectArray2d;
    const char* getClassName() const override;
};

// Typed view of a typed array's elements.
template <class T>
class DArrayOf final : public DTypedObjectArray {
public:
    using DTypedObjectArray::DTypedObjectArray;
    // The element; null when the slot is empty.
    T* elementAt(int index) const { return static_cast<T*>(at(index).raw()); }
    void setElementAt(int index, T* value) const { at(index) = value; }
};

template <class T>
class DArrayOfPtr : public DPtr<DArrayOf<T>> {
public:
    using DPtr<DArrayOf<T>>::DPtr;
    DArrayOfPtr(const DPtr<DArrayOf<T>>& p) : DPtr<DArrayOf<T>>(p) {}
    DObjectPtr& operator[](int index) const { return this->get()->at(index); }
};

// A two-dimensional byte array: an object array of byte-array rows, all null at first.
template <class T>
class DprimitiveArray2d;
template <>
class DprimitiveArray2d<signed char> final : public DObjectArray {
public:
    using DObjectArray::DObjectArray;
    const char* getClassName() const override { return "DbyteArray2d"; }
    DbyteArray* row(int index) const { return static_cast<DbyteArray*>(at(index).raw()); }
};

}  // namespace qmt::lang
