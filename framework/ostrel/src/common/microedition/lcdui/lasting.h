// A holder that is never destroyed: the drawing layer's caches hold framework objects whose
// memory lives in platform heaps, which are gone by the time static destructors run. Each
// cache lets its objects go itself when it empties; the end of the run forgets the rest.
#pragma once

#include <new>

#include "framework/ostrel/src/common/lang/pool.h"

namespace qmt::microedition::lcdui {

template <class T>
class Lasting final : public lang::DRunHolderBase {
public:
    Lasting() : Lasting(T()) {}
    explicit Lasting(const T& initial) : initial_(initial) { forget(); }
    T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    T* operator->() { return &**this; }

private:
    void forget() override { ::new (static_cast<void*>(storage_)) T(initial_); }

    alignas(T) unsigned char storage_[sizeof(T)];
    const T initial_;
};

}  // namespace qmt::microedition::lcdui
