/*
 * Provides the storage and the class names of the counted arrays. Blocks come from frameworkAlloc
 * and go back through frameworkFree; a length below 1 allocates nothing and leaves the pointer
 * null. Primitive elements are zeroed or copied in bulk, while object slots are counted pointers
 * that must be constructed and destroyed one by one. Typed object arrays build their names on each
 * call from their first element.
 */
#include "framework/ostrel/src/common/lang/array.h"

#include <cstring>
#include <new>

#include "framework/ostrel/src/common/lang/pool.h"

namespace qmt::lang {

namespace {
// An element type needs both a name here and an instantiation below; without the name,
// getClassName returns null.
template <class T>
constexpr const char* kArrayName = nullptr;
template <> constexpr const char* kArrayName<bool> = "DboolArray";
template <> constexpr const char* kArrayName<signed char> = "DbyteArray";
template <> constexpr const char* kArrayName<char16_t> = "DcharArray";
template <> constexpr const char* kArrayName<short> = "DshortArray";
template <> constexpr const char* kArrayName<int> = "DintArray";
template <> constexpr const char* kArrayName<int64_t> = "DdlongArray";
template <> constexpr const char* kArrayName<float> = "DscalarArray";
}  // namespace

template <class T>
DprimitiveArray<T>::DprimitiveArray(int n) : length_(n) {
    if (n < 1) return;
    data_ = static_cast<T*>(frameworkAlloc(sizeof(T) * static_cast<size_t>(n)));
    std::memset(data_, 0, sizeof(T) * static_cast<size_t>(n));
}

template <class T>
DprimitiveArray<T>::DprimitiveArray(int n, const T* values) : length_(n) {
    if (n < 1) return;
    // Filled from the values straight away, without zeroing first.
    data_ = static_cast<T*>(frameworkAlloc(sizeof(T) * static_cast<size_t>(n)));
    std::memcpy(data_, values, sizeof(T) * static_cast<size_t>(n));
}

template <class T>
DprimitiveArray<T>::~DprimitiveArray() {
    frameworkFree(data_);
}

template <class T>
const char* DprimitiveArray<T>::getClassName() const {
    return kArrayName<T>;
}

template class DprimitiveArray<bool>;
template class DprimitiveArray<signed char>;
template class DprimitiveArray<char16_t>;
template class DprimitiveArray<short>;
template class DprimitiveArray<int>;
template class DprimitiveArray<int64_t>;
template class DprimitiveArray<float>;

DObjectArray::DObjectArray(int n) : length_(n) {
    if (n < 1) return;
    items_ = static_cast<DObjectPtr*>(frameworkAlloc(sizeof(DObjectPtr) * static_cast<size_t>(n)));
    // The block is raw memory, so each slot must be constructed before anything assigns to it.
    for (int i = 0; i < n; ++i) new (&items_[i]) DObjectPtr();
}

DObjectArray::~DObjectArray() {
    for (int i = 0; i < length_; ++i) items_[i].~DObjectPtr();
    frameworkFree(items_);
}

namespace {
// "<element class><suffix>" into a buffer that the next call overwrites.
const char* composeName(char* buffer, size_t size, const char* element, const char* suffix) {
    size_t n = std::strlen(element), m = std::strlen(suffix);
    // Shortens the element name, never the suffix: with 128 bytes and "Array", at most 122
    // characters of it are kept, leaving room for the terminator.
    if (n + m >= size) n = size - 1 - m;
    std::memcpy(buffer, element, n);
    std::memcpy(buffer + n, suffix, m + 1);
    return buffer;
}
}  // namespace

const char* DTypedObjectArray::getClassName() const {
    static char buffer[128];
    if (length() <= 0) return "DObjectArray";
    return composeName(buffer, sizeof(buffer), at(0).get()->getClassName(), "Array");
}

const char* DTypedObjectArray2d::getClassName() const {
    // Separate from the one-dimensional buffer, because row 0's name may itself lie in that one
    // while it is copied here.
    static char buffer[128];
    // The length is tested first because at(0) raises on an empty array.
    if (length() <= 0 || !at(0)) return "DObjectArray2d";
    return composeName(buffer, sizeof(buffer), at(0)->getClassName(), "2d");
}

}  // namespace qmt::lang
