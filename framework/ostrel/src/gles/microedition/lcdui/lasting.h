// A process-wide holder that is never destroyed: the drawing layer's caches hold framework
// objects whose memory lives in platform heaps, which are gone by the time static
// destructors run. Each cache lets its objects go itself when it empties.
#pragma once

#include <new>

namespace qmt::microedition::lcdui {

template <class T>
class Lasting {
public:
    Lasting() { ::new (static_cast<void*>(storage_)) T(); }
    T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    T* operator->() { return &**this; }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace qmt::microedition::lcdui
