// The engine's growable array. Storage moves with realloc, so elements must not point into
// themselves; new elements are value-initialised and cut ones destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine/core/crt/crt.h"

namespace zu {

// Elements 0 to size_ - 1 are alive and the slots above them are raw storage, which is why
// additions use placement new and removals call destructors by hand.
template <typename T>
class CZuArray {
public:
    // Set while the storage belongs to someone else. The first change to another non-zero capacity
    // moves the elements to a block of the array's own and clears it.
    enum : uint32_t { kNotOwned = 1 };

    CZuArray() = default;
    explicit CZuArray(uint32_t capacity) { SetCapacity(capacity); }
    // A view over storage that the array never frees.
    CZuArray(T* data, uint32_t size, uint32_t capacity)
        : data_(data), size_(size), capacity_(capacity), flags_(kNotOwned) {}
    // The members start from their initialisers and assignment does not copy flags_, so a copy of
    // a view owns its storage.
    CZuArray(const CZuArray& other) { *this = other; }
    CZuArray& operator=(const CZuArray& other) {
        if (this == &other) return *this;
        SetSize(0);
        Reserve(other.size_);
        for (uint32_t i = 0; i < other.size_; ++i) new (&data_[i]) T(other.data_[i]);
        size_ = other.size_;
        return *this;
    }
    ~CZuArray() { Clear(); }

    T* Data() { return data_; }
    const T* Data() const { return data_; }
    uint32_t Size() const { return size_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t Flags() const { return flags_; }
    T& operator[](uint32_t i) { return data_[i]; }
    const T& operator[](uint32_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // Answers false when the storage could not be had; the array is then unchanged.
    bool SetCapacity(uint32_t n) {
        if (n == capacity_) return true;
        // Elements past the new end must be destroyed while their storage is still there.
        if (n < size_) Cut(n);
        if (n == 0) {
            if (!(flags_ & kNotOwned)) ZuMallocRouterFree(data_, sizeof(T));
            data_ = nullptr;
            capacity_ = 0;
            flags_ &= ~uint32_t(kNotOwned);
            return true;
        }
        T* data;
        if (flags_ & kNotOwned) {
            data = static_cast<T*>(ZuMallocRouterRealloc(nullptr, size_t(n) * sizeof(T), sizeof(T)));
            // Realloc must not be handed storage that the array does not own, so a view gets a new
            // block and its bytes are copied; the viewed block is left in place.
            if (data && size_) std::memcpy(static_cast<void*>(data), static_cast<const void*>(data_), size_t(size_) * sizeof(T));
        } else {
            data = static_cast<T*>(ZuMallocRouterRealloc(data_, size_t(n) * sizeof(T), sizeof(T)));
        }
        if (!data) return false;
        data_ = data;
        capacity_ = n;
        flags_ &= ~uint32_t(kNotOwned);
        return true;
    }
    bool Reserve(uint32_t n) {
        if (capacity_ >= n) return true;
        // Spare room keeps repeated PushBack calls from moving the storage each time: from
        // capacity 0 a request for 1 gives 3, from 16 a request for 17 gives 19, from 80 a request
        // for 81 gives 91.
        uint32_t extra = capacity_ > 15 ? capacity_ / 8 : 2;
        return SetCapacity(n + extra);
    }
    bool GrowBy(uint32_t k) {
        if (!Reserve(size_ + k)) return false;
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>) {
            // What T() gives; never memset on no storage (null with nothing to clear).
            if (k) std::memset(static_cast<void*>(data_ + size_), 0, size_t(k) * sizeof(T));
        } else
            for (uint32_t i = 0; i < k; ++i) new (&data_[size_ + i]) T();
        size_ += k;
        return true;
    }
    bool SetSize(uint32_t n) {
        // Shrinking keeps the capacity, so a later growth up to it needs no new storage.
        if (n > size_) return GrowBy(n - size_);
        Cut(n);
        return true;
    }
    // Answers the index of the new element.
    uint32_t PushBack(const T& value) {
        T copy(value);  // value may live inside the storage that moves
        if (!Reserve(size_ + 1)) return uint32_t(-1);
        new (&data_[size_]) T(static_cast<T&&>(copy));
        return size_++;
    }
    int32_t Find(const T& value) const {
        for (uint32_t i = 0; i < size_; ++i)
            if (data_[i] == value) return int32_t(i);
        return -1;
    }
    // Removes [first, last) keeping the order of the rest.
    void Erase(uint32_t first, uint32_t last) {
        if (first >= last || last > size_) return;
        for (uint32_t i = first; i < last; ++i) data_[i].~T();
        // The rest move as plain bytes without move constructors, and their old slots are not
        // destroyed, since the objects now live in the new ones. With 5 elements, Erase(1, 3)
        // moves elements 3 and 4 to 1 and 2 and leaves size 3.
        std::memmove(static_cast<void*>(data_ + first), static_cast<const void*>(data_ + last),
                     size_t(size_ - last) * sizeof(T));
        size_ -= last - first;
    }
    // Removes element i by moving the last one into its place.
    void EraseFast(uint32_t i) {
        if (i >= size_) return;
        data_[i].~T();
        if (i != size_ - 1) std::memcpy(static_cast<void*>(data_ + i), static_cast<const void*>(data_ + size_ - 1), sizeof(T));
        --size_;
    }
    bool RemoveValue(const T& value) {
        int32_t i = Find(value);
        if (i < 0) return false;
        Erase(uint32_t(i), uint32_t(i) + 1);
        return true;
    }
    bool Insert(uint32_t index, const T& value) {
        if (index > size_) return false;
        // Taken before Reserve and memmove, since either can shift what value refers to. An index
        // equal to the size appends.
        T copy(value);
        if (!Reserve(size_ + 1)) return false;
        std::memmove(static_cast<void*>(data_ + index + 1), static_cast<const void*>(data_ + index),
                     size_t(size_ - index) * sizeof(T));
        new (&data_[index]) T(static_cast<T&&>(copy));
        ++size_;
        return true;
    }
    // Destroys the elements, then frees an owned block or merely forgets a viewed one.
    void Clear() {
        Cut(0);
        SetCapacity(0);
    }

private:
    // Lowers the size and leaves the capacity alone; n at or above the size does nothing.
    void Cut(uint32_t n) {
        if (!std::is_trivially_destructible_v<T>)
            for (uint32_t i = n; i < size_; ++i) data_[i].~T();
        if (n < size_) size_ = n;
    }

    T* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint32_t flags_ = 0;
};

}  // namespace zu
