// Signals (lists of connected delegates, called in turn) and slots (a member function of a
// target object). A signal is itself a delegate, so signals can be connected to signals.
#pragma once

#include <cstdint>

#include "engine/core/objects/zu_array.h"
#include "engine/ui/signal/delegate.h"

namespace zu {

// The connection list of a signal, and what every signal does with it.
class ZuUISignalConnections {
public:
    // Appends d when its signature equals self's; a signal never connects to itself.
    bool Connect(const IDelegateQuery& self, IDelegateQuery* d);
    bool Disconnect(IDelegateQuery* d);
    bool DisconnectTarget(const void* target);
    bool DisconnectHandler(uint32_t handlerHash);
    uint32_t Size() const { return list_.Size(); }
    IDelegateQuery* Get(uint32_t i) const { return list_[i]; }
    bool Contains(IDelegateQuery* d) const { return list_.Find(d) >= 0; }

    // Calls f for each connection present when the call starts and still connected when
    // its turn comes, so handlers may connect or disconnect while the signal runs.
    template <typename F>
    void ForEach(F f) const {
        uint32_t n = list_.Size();
        if (n == 0) return;
        IDelegateQuery* fixed[8];
        CZuArray<IDelegateQuery*> more;
        IDelegateQuery** snapshot = fixed;
        if (n > 8) {
            more = list_;
            snapshot = more.Data();
        } else {
            for (uint32_t i = 0; i < n; ++i) fixed[i] = list_[i];
        }
        for (uint32_t i = 0; i < n; ++i)
            if (Contains(snapshot[i])) f(snapshot[i]);
    }

private:
    // Removes the connections that own accepts and asks the others descend.
    template <typename Own, typename Descend>
    bool RemoveMatching(Own own, Descend descend);
    CZuArray<IDelegateQuery*> list_;
};

template <typename D>
class CZuUISignal_ : public D {
public:
    explicit CZuUISignal_(uint32_t nameHash) : nameHash_(nameHash) {}
    bool Connect(IDelegateQuery* d) override { return connections_.Connect(*this, d); }
    bool Disconnect(IDelegateQuery* d) override { return connections_.Disconnect(d); }
    bool DisconnectTarget(const void* t) override { return connections_.DisconnectTarget(t); }
    bool DisconnectHandler(uint32_t h) override { return connections_.DisconnectHandler(h); }
    const void* GetTarget() const override { return nullptr; }
    uint32_t GetHandlerNameHash() const override { return nameHash_; }
    const ZuUISignalConnections& Connections() const { return connections_; }

protected:
    uint32_t nameHash_;
    ZuUISignalConnections connections_;
};

template <typename... A>
class CZuUISignalN : public CZuUISignal_<IDelegateN<A...>> {
public:
    using CZuUISignal_<IDelegateN<A...>>::CZuUISignal_;
    void Invoke(A... args) override {
        this->connections_.ForEach([&](IDelegateQuery* d) { static_cast<IDelegateN<A...>*>(d)->Invoke(args...); });
    }
};

template <typename A>
using CZuUISignal1 = CZuUISignalN<A>;
template <typename A, typename B>
using CZuUISignal2 = CZuUISignalN<A, B>;
template <typename A, typename B, typename C>
using CZuUISignal3 = CZuUISignalN<A, B, C>;

// A member function of C on one target; connects to nothing itself.
template <typename C, typename... A>
class CZuUISlotN : public IDelegateN<A...> {
public:
    using Method = void (C::*)(A...);
    CZuUISlotN(C* target, Method method, const char* handlerName)
        : method_(method), target_(target), handlerHash_(ZuStringHash(handlerName)) {}
    const void* GetTarget() const override { return target_; }
    uint32_t GetHandlerNameHash() const override { return handlerHash_; }
    void Invoke(A... args) override { (target_->*method_)(args...); }

private:
    Method method_;
    C* target_;
    uint32_t handlerHash_;
};

template <typename C, typename A>
using CZuUISlot1 = CZuUISlotN<C, A>;
template <typename C, typename A, typename B>
using CZuUISlot2 = CZuUISlotN<C, A, B>;

}  // namespace zu
