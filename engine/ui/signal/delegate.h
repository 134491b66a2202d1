// Delegates: what a signal calls. Every delegate tells its target, its handler-name hash
// and its argument signature, so that connections are made only between equal signatures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/objects/managed.h"

namespace zu {

class CZuUIElement;

class IDelegateQuery {
public:
    virtual ~IDelegateQuery() = default;
    virtual bool Connect(IDelegateQuery* delegate) { return false; }
    virtual bool Disconnect(IDelegateQuery* delegate) { return false; }
    virtual bool DisconnectTarget(const void* target) { return false; }
    virtual bool DisconnectHandler(uint32_t handlerHash) { return false; }
    virtual const void* GetTarget() const = 0;
    virtual uint32_t GetHandlerNameHash() const = 0;
    virtual int32_t GetNumArgs() const = 0;
    virtual uint32_t GetArgTypeHash(int32_t index) const = 0;
    virtual const char* GetArgTypeName(int32_t index) const = 0;

    // Signals and slots live in the UI's element bucket.
    static void* operator new(size_t size);
    static void operator delete(void* p);
};

// The type names of delegate arguments.
template <typename T>
struct ZuDelegateArgName;
template <> struct ZuDelegateArgName<CZuUIElement*> { static constexpr const char* kName = "class CZuUIElement*"; };
template <> struct ZuDelegateArgName<bool> { static constexpr const char* kName = "bool"; };
template <> struct ZuDelegateArgName<int16_t> { static constexpr const char* kName = "int16"; };
template <> struct ZuDelegateArgName<int32_t> { static constexpr const char* kName = "int32"; };
template <> struct ZuDelegateArgName<const char*> { static constexpr const char* kName = "const char*"; };

// The argument type hash of a name, computed once per name.
uint32_t ZuDelegateArgHash(const char* name);

template <typename... A>
class IDelegateN : public IDelegateQuery {
public:
    int32_t GetNumArgs() const override { return int32_t(sizeof...(A)); }
    uint32_t GetArgTypeHash(int32_t i) const override {
        const char* name = GetArgTypeName(i);
        return name ? ZuDelegateArgHash(name) : 0;
    }
    const char* GetArgTypeName(int32_t i) const override {
        static constexpr const char* kNames[] = {ZuDelegateArgName<A>::kName...};
        return i >= 0 && i < int32_t(sizeof...(A)) ? kNames[i] : nullptr;
    }
    virtual void Invoke(A... args) = 0;
};

template <typename A>
using IDelegate1 = IDelegateN<A>;
template <typename A, typename B>
using IDelegate2 = IDelegateN<A, B>;
template <typename A, typename B, typename C>
using IDelegate3 = IDelegateN<A, B, C>;

}  // namespace zu
