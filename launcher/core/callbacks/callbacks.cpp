/*
 * Keeps the table of callback registrations, hashed by device and id into chains, and makes the
 * calls into application code. Registering and removing change the chains under one lock. Delivery
 * works on copies taken by CallbackCollect, so that no callback runs with the lock held.
 * Registrations that are removed are first unlinked into a private list and then freed outside the
 * lock, together with queued events that no longer have a taker. A thread's end follows a fixed
 * order: unlink its registrations, wait for posts in flight, then empty its queue.
 */
#include "launcher/core/callbacks/callbacks.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "launcher/core/callbacks/callbacks_internal.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"

namespace k7q {
namespace {

// Must stay a power of two, because ChainOf reduces the hash with the mask kChains - 1.
constexpr uint32_t kChains = 128;
// CallbackThreadEnqueue reduces its callback number modulo this value and also passes it as the id
// limit, so the reduced id is always in range.
constexpr int32_t kThreadCallbackMaximum = 16777216;

// Chains are singly linked through CallbackRegistration::next and own their heap-allocated
// entries. New entries go at the end of a chain, so matching callbacks are collected in the order
// in which they were registered.
struct Registry {
    CallbackRegistration* chains[kChains];
    bool enabled;
};
Registry g_registry;
// Posting happens on any thread while application threads register: the chains are only
// walked under this lock, and no callback runs while it is held.
std::mutex g_registryLock;
// While this is null, AppThreadWake falls back to the semaphore of the target thread.
std::atomic<CallbackWakeFn> g_wake{nullptr};
// Per thread, because CallbackEventPost uses it to decide whether the posting thread may deliver
// an event itself instead of queueing it.
thread_local bool t_inYield = false;
// Two generations of posts in flight: a detach moves new posts to the other slot and waits
// for the old one to empty, so a stream of posts cannot keep it waiting.
std::atomic<int32_t> g_postsInFlight[2];
// Index of the slot that new CallbackPostHold objects count themselves in, either 0 or 1.
std::atomic<int32_t> g_postPhase{0};
std::mutex g_postDrainLock;

// With phase 0, for example, new holds are sent to slot 1 and the loop yields until the count in
// slot 0 reaches zero. A thread must not call this while it has a CallbackPostHold of its own in
// the old slot, since the count could then never fall to zero.
void CallbackPostsDrain() {
    // One drain at a time: a second flip during the wait would send new posts back to the slot
    // that is being emptied.
    std::lock_guard<std::mutex> guard(g_postDrainLock);
    int32_t old = g_postPhase.load();
    g_postPhase.store(1 - old);
    while (g_postsInFlight[old].load() != 0) std::this_thread::yield();
}

// Mixes both keys in unsigned arithmetic, where overflow wraps. Device 7 with id 1 gives 152884 ^
// 32422 = 142226, shifted right by 10 that is 138, and masked with 127 it is chain 10. Equal
// device and id values cancel out to chain 0. Different pairs can share a chain, so every walk
// still has to compare device and id.
uint32_t ChainOf(int32_t device, int32_t id) {
    uint32_t d = static_cast<uint32_t>(device) * 20077u + 12345u;
    uint32_t i = static_cast<uint32_t>(id) * 20077u + 12345u;
    return ((d ^ i) >> 10) & (kChains - 1);
}

// The instance test has one direction: a registration with instance 0 takes any event, but an
// event with instance 0 reaches only registrations with instance 0. A null function or thread
// leaves that field unchecked, so a null thread matches registrations of all threads as well as
// internal ones.
bool Matches(const CallbackRegistration& reg, int32_t device, int32_t id, uintptr_t instance,
             const void* function, AppThreadRecord* thread) {
    return reg.device == device && reg.id == id && (reg.instance == 0 || reg.instance == instance) &&
           (!function || reg.function == function) && (!thread || reg.thread == thread);
}

// Unlinks every registration for which remove() holds and returns them as a list.
template <typename Pred>
CallbackRegistration* UnlinkIf(CallbackRegistration** chain, Pred remove) {
    CallbackRegistration* removed = nullptr;
    // Points at the null pointer that ends the removed list, so entries are appended and keep
    // their chain order.
    CallbackRegistration** tail = &removed;
    for (CallbackRegistration** link = chain; *link;) {
        CallbackRegistration* reg = *link;
        // On removal link stays where it is, because the pointer it addresses already leads to the
        // next entry. Advancing it as well would skip that entry.
        if (remove(*reg)) {
            *link = reg->next;
            reg->next = nullptr;
            *tail = reg;
            tail = &reg->next;
        } else {
            link = &reg->next;
        }
    }
    return removed;
}

// Needs g_registryLock held. Unlike in Matches, instance 0 on either side counts as a match here,
// because the question is whether any registration could still take some of the events concerned.
bool ThreadHasRegistration(int32_t device, int32_t id, uintptr_t instance, AppThreadRecord* thread) {
    for (CallbackRegistration* reg = g_registry.chains[ChainOf(device, id)]; reg; reg = reg->next)
        if (reg->device == device && reg->id == id && reg->thread == thread &&
            (instance == 0 || reg->instance == 0 || reg->instance == instance))
            return true;
    return false;
}

// Frees removed registrations; queued events of (device, id) are dropped once the thread has
// no registration left that would take them.
void FreeRemoved(CallbackRegistration* list) {
    while (list) {
        CallbackRegistration* reg = list;
        list = reg->next;
        bool keepEvents;
        {
            std::lock_guard<std::mutex> guard(g_registryLock);
            keepEvents = ThreadHasRegistration(reg->device, reg->id, reg->instance, reg->thread);
        }
        // A registration with an instance drops only the events of that instance; with instance 0
        // it drops those of every instance. Internal registrations have no thread and therefore no
        // queued events to drop.
        if (!keepEvents && reg->thread) CallbackQueueRun(reg->device, reg->instance, reg->thread, reg->id);
        LoaderHeapFree(reg);
    }
}

}  // namespace

int CallbackDeviceStart() {
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        // Zeroing comes before the flag is raised and under the same lock, so a registration that
        // waits for the lock finds the table ready.
        StaticsZeroOnce(kStaticsCallbacks, &g_registry, sizeof(g_registry));
        g_registry.enabled = true;
    }
    return 0;
}

void CallbackDeviceStop() {
    CallbackRegistration* all = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        // Cleared before the chains are emptied: a CallbackRegister that gets the lock afterwards
        // returns 1 and cannot add an entry that nobody would free.
        g_registry.enabled = false;
        for (auto& chain : g_registry.chains) {
            while (CallbackRegistration* reg = chain) {
                chain = reg->next;
                // Moves each entry to the front of a private list, so the heap calls can follow
                // once the lock is released. The order is reversed, which does not matter for
                // freeing.
                reg->next = all;
                all = reg;
            }
        }
    }
    while (all) {
        CallbackRegistration* next = all->next;
        LoaderHeapFree(all);
        all = next;
    }
    // Empties the whole queue at once, so the entries above need no separate pass over their
    // events. It runs completions and is therefore called without the registry lock.
    CallbackQueueDiscardAll();
    std::lock_guard<std::mutex> guard(g_registryLock);
    StaticsRelease(kStaticsCallbacks, &g_registry, sizeof(g_registry));
}

bool CallbackDeviceEnabled() { return g_registry.enabled; }

// Returns 0 on success and 1 on refusal. The same function may be registered again under another
// id, instance or thread, but a repeat that differs only in userData counts as a duplicate.
int CallbackRegister(const void* function, int32_t device, int32_t id, int32_t maximumId,
                     void* userData, bool single, uintptr_t instance, bool internal,
                     AppThreadRecord* thread) {
    if (!function) {
        ErrorSetDetail("Null callback");
        ErrorSet(device, K7Q_ERR_PARAM, 2);
        return 1;
    }
    // Negative ids are refused too: -1 means "all" to the unregistration.
    if (id >= maximumId || id < 0) {
        ErrorSetDetail("Invalid callback ID: %d", id);
        ErrorSet(device, K7Q_ERR_PARAM, 2);
        return 1;
    }
    std::unique_lock<std::mutex> guard(g_registryLock);
    if (!g_registry.enabled) return 1;
    // Walks by the address of the link rather than by entry, so that after the loop it addresses
    // the null pointer at the chain's end, where the new entry is hung.
    CallbackRegistration** link = &g_registry.chains[ChainOf(device, id)];
    for (; *link; link = &(*link)->next) {
        const CallbackRegistration& reg = **link;
        if (reg.device != device || reg.id != id) continue;
        if (reg.function == function && reg.instance == instance && reg.thread == thread) {
            // Released before the error is reported: debug callbacks are offered error texts
            // through CallbackDebugErrorOffer, which collects registrations under this same
            // non-recursive lock.
            guard.unlock();
            ErrorSetDetail("callback %p is already registered on device %d callback %d", function,
                           device, id);
            ErrorSet(device, K7Q_ERR_ALREADY_REG, 0);
            return 1;
        }
        // The limit holds across threads, since reg.thread is not compared. Existing registrations
        // that are bound to an instance do not count against it.
        if (single && reg.instance == 0) {
            guard.unlock();
            ErrorSetDetail("A callback %p is already registered for device %d callback %d. Only "
                           "one function can be registered for this callback.",
                           function, device, id);
            ErrorSet(device, K7Q_ERR_ALREADY_REG, 1);
            return 1;
        }
    }
    auto* reg = static_cast<CallbackRegistration*>(LoaderHeapAlloc(sizeof(CallbackRegistration)));
    if (!reg) return 1;
    *reg = {device, id, function, instance, userData, internal, nullptr, internal ? nullptr : thread};
    *link = reg;
    return 0;
}

int CallbackRegisterCurrent(const void* function, int32_t device, int32_t id, int32_t maximumId,
                            void* userData) {
    return CallbackRegister(function, device, id, maximumId, userData, false, 0, false,
                            AppThreadCurrent());
}

int CallbackUnregister(int32_t device, int32_t maximumId, int32_t id, const void* function,
                       uintptr_t instance) {
    return CallbackUnregisterFor(AppThreadCurrent(), device, maximumId, id, function, instance);
}

// The id selects between two kinds of removal. With -1, function is ignored and instance 0 stands
// for any instance; with a real id, function and instance must both be equal, so instance 0 then
// finds only registrations made without one.
int CallbackUnregisterFor(AppThreadRecord* thread, int32_t device, int32_t maximumId, int32_t id,
                          const void* function, uintptr_t instance) {
    if (!g_registry.enabled) return 1;
    if (id >= maximumId || id < -1) {
        ErrorSetDetail("Invalid callback ID: %d", id);
        ErrorSet(device, K7Q_ERR_PARAM, 2);
        return 1;
    }
    CallbackRegistration* removed = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        if (id == -1) {
            // Collects the removals of all chains in one list: each chain's result is hung on the
            // end, and tail then moves past it to the new end.
            CallbackRegistration** tail = &removed;
            for (auto& chain : g_registry.chains) {
                *tail = UnlinkIf(&chain, [&](const CallbackRegistration& reg) {
                    return reg.device == device && reg.thread == thread &&
                           (instance == 0 || reg.instance == instance);
                });
                while (*tail) tail = &(*tail)->next;
            }
        } else {
            removed = UnlinkIf(&g_registry.chains[ChainOf(device, id)],
                               [&](const CallbackRegistration& reg) {
                                   return reg.device == device && reg.id == id &&
                                          reg.function == function && reg.instance == instance &&
                                          reg.thread == thread;
                               });
        }
    }
    // Tested after the lock is released, so the error report cannot meet it. Nothing has been
    // changed in this case.
    if (!removed) {
        ErrorSetDetail("Callback 0x%p not found for unregistering for notification %d on device %d ",
                       function, id, device);
        ErrorSet(device, K7Q_ERR_NOT_FOUND, 0);
        return 1;
    }
    FreeRemoved(removed);
    return 0;
}

// Used to take back a registration whose event could not be queued, and to retire one-shot
// registrations before they are called. If the same thread has nothing else registered for the
// event, its queued events go too.
void CallbackRemoveExact(const CallbackRegistration& match) {
    CallbackRegistration* removed;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        removed = UnlinkIf(&g_registry.chains[ChainOf(match.device, match.id)],
                           [&](const CallbackRegistration& reg) {
                               return reg.device == match.device && reg.id == match.id &&
                                      reg.function == match.function &&
                                      reg.instance == match.instance && reg.thread == match.thread;
                           });
    }
    FreeRemoved(removed);
}

int32_t CallbackCollect(int32_t device, int32_t id, uintptr_t instance, const void* function,
                        AppThreadRecord* thread, CallbackRegistration* copy, int32_t copyMax) {
    // Counting and copying share one hold of the lock, so the copies and the count describe the
    // same moment.
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (!g_registry.enabled) return 0;
    int32_t count = 0;
    for (CallbackRegistration* reg = g_registry.chains[ChainOf(device, id)]; reg; reg = reg->next) {
        if (!Matches(*reg, device, id, instance, function, thread)) continue;
        // Counting goes on after the buffer is full. With 14 matches and room for 10, ten are
        // copied and 14 is returned, which tells the caller how much room it needs. The next
        // pointer in a copy must not be followed, because the chain may change once the lock is
        // gone.
        if (copy && count < copyMax) copy[count] = *reg;
        ++count;
    }
    return count;
}

// Tries the caller's array first and repeats the whole pass with a larger block until everything
// fits, since the number of matches can grow between two passes.
int32_t CallbackCollectCopies(int32_t device, int32_t id, uintptr_t instance, AppThreadRecord* thread,
                              CallbackRegistration* local, CallbackRegistration** copies) {
    CallbackRegistration* block = local;
    int32_t capacity = kCallbackStackCopies;
    for (;;) {
        int32_t count = CallbackCollect(device, id, instance, nullptr, thread, block, capacity);
        if (count <= capacity) {
            *copies = block;
            return count;
        }
        // More than fit: the block is allocated outside the lock (an out-of-memory report
        // may itself post), with room for a few registrations added meanwhile.
        if (block != local) LoaderHeapFree(block);
        // For 14 matches this makes room for 14 + 3 + 4 = 21.
        capacity = count + count / 4 + 4;
        block = static_cast<CallbackRegistration*>(
            LoaderHeapAlloc(sizeof(CallbackRegistration) * static_cast<size_t>(capacity)));
        if (!block) {
            // The block that held the last copies is already freed, so the array is filled again.
            // The count is cut to its size because CallbackCollect reports all matches, including
            // those it did not copy.
            count = CallbackCollect(device, id, instance, nullptr, thread, local, kCallbackStackCopies);
            *copies = local;
            return count < kCallbackStackCopies ? count : kCallbackStackCopies;
        }
    }
}

// Passing no buffer turns the collection into a pure count. With instance 0 it finds only
// registrations that are not bound to an instance.
bool CallbackIsRegistered(int32_t device, int32_t id, uintptr_t instance, AppThreadRecord* thread) {
    return CallbackCollect(device, id, instance, nullptr, thread, nullptr, 0) > 0;
}

void CallbackThreadDetach(AppThreadRecord* thread) {
    // Internal registrations carry a null thread, so going on with null would unlink all of them.
    if (!thread) return;
    CallbackRegistration* removed = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        CallbackRegistration** tail = &removed;
        for (auto& chain : g_registry.chains) {
            *tail = UnlinkIf(&chain, [&](const CallbackRegistration& reg) { return reg.thread == thread; });
            while (*tail) tail = &(*tail)->next;
        }
    }
    // Freed directly and not through FreeRemoved, because the whole queue of the thread is emptied
    // below anyway.
    while (removed) {
        CallbackRegistration* next = removed->next;
        LoaderHeapFree(removed);
        removed = next;
    }
    // A post that copied these registrations may still be queueing for the thread.
    CallbackPostsDrain();
    // Comes last, since a post may add nodes for the thread during the wait above. The arguments
    // -1, 0 and -1 match any device, instance and id.
    CallbackQueueRun(-1, 0, thread, -1);
}

// Remembers the slot, so that the destructor lowers the same counter even when a drain has changed
// the phase in between.
CallbackPostHold::CallbackPostHold() : slot_(g_postPhase.load()) { ++g_postsInFlight[slot_]; }
CallbackPostHold::~CallbackPostHold() { --g_postsInFlight[slot_]; }

bool CallbackThreadHasPauseCallbacks(AppThreadRecord* thread) {
    for (int32_t device : {int32_t{K7Q_DEVICE_DEVICE}, int32_t{K7Q_DEVICE_GL}})
        for (int32_t id : {0, 1})
            if (CallbackIsRegistered(device, id, 0, thread)) return true;
    return false;
}

// Registers the function for the target thread and then queues one event for it. The function
// receives argument first and a null user data pointer second. While the same function is still
// registered under the same reduced number for that thread, a further call returns 1.
int CallbackThreadEnqueue(AppThreadRecord* target, void (*function)(void*, void*), void* argument,
                          uint32_t callbackNumber) {
    if (!target) return 1;
    // The number wraps: 16777217 becomes id 1.
    auto id = static_cast<int32_t>(callbackNumber % kThreadCallbackMaximum);
    const void* fn = reinterpret_cast<const void*>(function);
    // Registration precedes queueing, because a target that drained the event first would find no
    // callback for it.
    if (CallbackRegister(fn, kThreadErrorDevice, id, kThreadCallbackMaximum, nullptr, false, 0,
                         false, target) != 0)
        return 1;
    CallbackEvent event;
    CallbackEvent::Init(&event, kThreadErrorDevice, id);
    event.data = argument;  // handed over as it is: no payload to copy
    event.flags = kCallbackEventOneShot;
    if (!CallbackQueueAppend(event, target, -1)) {
        // Undoes the registration, which would otherwise stay behind without an event to fire it
        // and block later calls as a duplicate.
        CallbackRemoveExact({kThreadErrorDevice, id, fn, 0, nullptr, false, nullptr, target});
        return 1;
    }
    AppThreadWake(target);
    return 0;
}

bool CallbackInYield() { return t_inYield; }
void CallbackInYieldSet(bool value) { t_inYield = value; }

void CallbackSetWakeHandler(CallbackWakeFn wake) { g_wake = wake; }

void AppThreadWake(AppThreadRecord* target) {
    // Loaded once into a local, so the handler tested is also the one called, even if it is
    // replaced meanwhile.
    if (CallbackWakeFn wake = g_wake.load()) {
        wake(target);
        return;
    }
    ThreadRecord* record = target ? target->perThread : nullptr;
    // Posts only when the count is below one, so repeated wakes do not pile up. A null target
    // without a handler does nothing.
    if (record && record->semaphore && ThreadRecordSemCount(record) < 1) ThreadRecordPost(record);
}

// Saves the thread's state, runs the function and puts the state back, so callbacks can nest: an
// inner call restores inCallback to true for the outer one instead of clearing it.
uint64_t AppCallbackCall(const void* function, int32_t argumentCount, const uintptr_t* arguments) {
    // Unused words are passed as zero, and arguments beyond the sixth are ignored.
    uintptr_t words[6] = {};
    for (int32_t i = 0; i < argumentCount && i < 6; ++i) words[i] = arguments[i];
    ThreadRecord* record = ThreadRecordGet();
    bool savedInYield = t_inYield;
    const void* savedApi = record ? record->errors.currentApi : nullptr;
    bool savedInCallback = record ? record->inCallback : false;
    // Events that the callback posts now take the queue in CallbackEventPost instead of being
    // dispatched from inside the running callback.
    t_inYield = false;
    if (record) record->inCallback = true;
    CallbackBracketBegin();
    uint64_t result = AppStackCall(function, words[0], words[1], words[2], words[3], words[4],
                                   words[5]);
    CallbackBracketEnd();
    t_inYield = savedInYield;
    if (record) {
        record->errors.currentApi = savedApi;
        record->inCallback = savedInCallback;
    }
    return result;
}

// Public registration functions, one pair per device.
#define K7Q_CALLBACK_DEVICE(Family, device, maximum)                                          \
    int k7q##Family##Register(int32_t id, const void* function, void* userData) {             \
        return CallbackRegisterCurrent(function, device, id, maximum, userData);               \
    }                                                                                         \
    int k7q##Family##UnRegister(int32_t id, const void* function) {                           \
        return CallbackUnregister(device, maximum, id, function, 0);                          \
    }
// The number is the exclusive id limit, so this device accepts ids 0 to 33. The UnRegister
// functions also accept -1, which removes all of the calling thread's registrations for the
// device, whatever function is passed.
K7Q_CALLBACK_DEVICE(Device, K7Q_DEVICE_DEVICE, 34)
K7Q_CALLBACK_DEVICE(Surface, K7Q_DEVICE_SURFACE, 3)
K7Q_CALLBACK_DEVICE(Audio, K7Q_DEVICE_AUDIO, 3)
K7Q_CALLBACK_DEVICE(Debug, K7Q_DEVICE_DEBUG, 2)
K7Q_CALLBACK_DEVICE(Video, K7Q_DEVICE_VIDEO, 3)
K7Q_CALLBACK_DEVICE(Keyboard, K7Q_DEVICE_KEYBOARD, 2)
K7Q_CALLBACK_DEVICE(Pointer, K7Q_DEVICE_POINTER, 5)
K7Q_CALLBACK_DEVICE(GL, K7Q_DEVICE_GL, 2)
#undef K7Q_CALLBACK_DEVICE

}  // namespace k7q
