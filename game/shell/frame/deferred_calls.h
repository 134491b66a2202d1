// Callback holders (an object, a member function and bound arguments) and the per-frame queue
// of deferred calls: the frame loop runs at most one timed call a frame, after the swap.
#pragma once

#include <cstdint>
#include <list>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace wymr {

class PtrHolder {
public:
    virtual ~PtrHolder() = default;
    virtual void call() = 0;
    // The object the holder calls, as its complete object's address; null for none.
    virtual const void* target() const { return nullptr; }
};

template <typename T>
const void* HolderTargetAddress(const T* object) {
    if constexpr (std::is_polymorphic_v<T>) return object ? dynamic_cast<const void*>(object) : nullptr;
    else return object;
}

// One template serves every arity; the result is discarded and a null target calls nothing.
template <typename T, typename R, typename... A>
class MethodPtrHolderN : public PtrHolder {
public:
    using Method = R (T::*)(A...);
    MethodPtrHolderN(T* object, Method method, A... args)
        : object_(object), method_(method), args_(std::move(args)...) {}
    void call() override {
        if (!object_ || !method_) return;
        std::apply([this](auto&... a) { (void)(object_->*method_)(a...); }, args_);
    }
    const void* target() const override { return HolderTargetAddress(object_); }
    Method method() const { return method_; }
    const std::tuple<A...>& arguments() const { return args_; }

private:
    T* object_;
    Method method_;
    std::tuple<A...> args_;  // owned copies: a bound string lives as long as the holder
};

template <typename T, typename R = void>
using MethodPtrHolder = MethodPtrHolderN<T, R>;
template <typename T, typename R, typename A1>
using MethodPtrHolder1 = MethodPtrHolderN<T, R, A1>;
template <typename T, typename R, typename A1, typename A2>
using MethodPtrHolder2 = MethodPtrHolderN<T, R, A1, A2>;
template <typename T, typename R, typename A1, typename A2, typename A3>
using MethodPtrHolder3 = MethodPtrHolderN<T, R, A1, A2, A3>;

template <typename R, typename A1>
class FuncPtrHolder1 : public PtrHolder {
public:
    FuncPtrHolder1(R (*function)(A1), A1 arg) : function_(function), arg_(std::move(arg)) {}
    void call() override {
        if (function_) (void)function_(arg_);
    }

private:
    R (*function_)(A1);
    A1 arg_;
};

class CDeferredCalls {
public:
    using Clock = int64_t (*)();
    static constexpr float kEveryFrame = -1.0f;

    // The queue of the frame loop, on the platform's millisecond timer.
    static CDeferredCalls& instance();
    // Deletes the queue with the calls still waiting, uncalled; the next instance() starts empty.
    static void release();
    explicit CDeferredCalls(Clock clock);
    ~CDeferredCalls();
    CDeferredCalls(const CDeferredCalls&) = delete;
    CDeferredCalls& operator=(const CDeferredCalls&) = delete;

    // Takes the holder; delay in seconds, 0 for the next update, kEveryFrame until cancelled.
    void add(PtrHolder* holder, float delay);
    // destroy: the first entry of the holder goes with the holder; else every entry of it is due.
    void cancel(PtrHolder* holder, bool destroy);
    // Drops and deletes every holder that calls the object: a dying object's calls must not run.
    void cancelTarget(const void* object);
    void update();
    bool contains(const PtrHolder* holder) const;
    size_t size() const { return entries_.size(); }
    // The holders in queue order, for those that must tell what is waiting.
    std::vector<const PtrHolder*> holders() const;

private:
    struct Entry {
        PtrHolder* holder;
        float delay;
        float elapsed;
    };
    Clock clock_;
    int64_t lastUpdateTime_;
    std::list<Entry> entries_;
};

}  // namespace wymr
