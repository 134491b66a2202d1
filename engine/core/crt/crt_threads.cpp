// Thread-specific keys, mutexes and signals of the C library layer over the k7qThread and
// k7qTest extensions and the device quit callback.
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"

namespace zu {

// Used both for the slots in g_keySlots and for the heap copy that callers hold as their key. The
// copy does not follow later changes to the slot.
struct KeyRecord {
    bool used;
    int index;
    void (*destructor)(void*);
};

// count is the depth of the hold, and owner means something only while count is above 0. lock is
// the handle from the thread extension.
struct MutexRecord {
    int type;
    int count;
    int32_t owner;
    int32_t lock;
};

namespace {

constexpr int kKeySlots = 128;
constexpr int kThreadFirst = 4000;
constexpr int kThreadSlots = 129;  // ids 4000 to 4128

KeyRecord g_keySlots[kKeySlots];
// One table of 128 values per thread, indexed by thread id minus 4000 and allocated on the first
// pthread_setspecific of that thread.
void** g_values[kThreadSlots];
PthreadMutex g_keyMutex;
int g_threadExtension = -1;  // unknown until asked once

SignalHandler g_interruptHandler;

// Asks for the extension once and keeps the answer until ThreadsReset sets it back to -1.
bool ThreadExtension() {
    if (g_threadExtension < 0) g_threadExtension = ExtLoadSilently(kExtThread) ? 1 : 0;
    return g_threadExtension == 1;
}

// Reads the handler at the time of the call, so a null handler is simply skipped.
int QuitCallback(void*, void*) {
    if (g_interruptHandler) g_interruptHandler(2);
    return 0;
}

// The k7qTest extension's signal codes, in code order.
constexpr int kTestSignals[] = {4, 5, 6, 7, 8, 11, 13};
// Indexed by the same code as kTestSignals: the handler for signal 11 is at index 5.
void* g_testHandlers[7];

// Turns the extension's code into a signal number and calls the stored handler with three
// arguments. Code 0 arrives as signal 4; codes outside 0 to 6 are ignored.
void TestSignalCallback(int32_t code, const int32_t* event) {
    int signal = code >= 0 && code < 7 ? kTestSignals[code] : -1;
    if (signal < 0 || !g_testHandlers[code]) return;
    // The handler finds the signal in the first word and the event's second word, or 0 without an
    // event, in the last.
    int32_t info[4] = {signal, 0, 0, event ? event[1] : 0};
    uint8_t context[256] = {};
    reinterpret_cast<void (*)(int, void*, void*)>(g_testHandlers[code])(signal, info, context);
}

}  // namespace

// Without the extension every caller counts as thread 4000 and shares value table 0.
int32_t CurrentThreadId() { return ThreadExtension() ? k7qThreadGetCurrent() : kThreadFirst; }

// Drops the pointers without freeing them; ThreadsEnd does the freeing and has to come first.
void ThreadsReset() {
    for (KeyRecord& k : g_keySlots) k = KeyRecord{};
    for (void**& v : g_values) v = nullptr;
    g_keyMutex = nullptr;
    g_threadExtension = -1;
    g_interruptHandler = nullptr;
}

// Runs the destructor of the given key on each thread's value, all on the calling thread, before
// the tables are freed. The key itself is freed too and must not be used afterwards.
void ThreadsEnd(PthreadKey ownKey) {
    if (ownKey && ownKey->index >= 0 && ownKey->index < kKeySlots) {
        for (void** values : g_values)
            if (values && values[ownKey->index] && ownKey->destructor) ownKey->destructor(values[ownKey->index]);
        g_keySlots[ownKey->index] = KeyRecord{};
        CrtInternalFree(ownKey);
    }
    for (void**& values : g_values) {
        CrtInternalFree(values);
        values = nullptr;
    }
    if (g_keyMutex) pthread_mutex_destroy(&g_keyMutex);
}

// Takes the preferred slot if it is free, otherwise the first free one. With slots 0, 1 and 5
// used, a preference for 5 gives slot 2. The record is allocated first, so running out of memory
// leaves no slot claimed.
int pthread_key_create(PthreadKey* key, void (*destructor)(void*), int preferredSlot) {
    auto* record = static_cast<KeyRecord*>(CrtInternalAlloc(sizeof(KeyRecord)));
    if (!record) return kENOMEM;
    pthread_mutex_lock(&g_keyMutex);
    int slot = -1;
    if (preferredSlot >= 0 && preferredSlot < kKeySlots && !g_keySlots[preferredSlot].used) slot = preferredSlot;
    for (int i = 0; i < kKeySlots && slot < 0; ++i)
        if (!g_keySlots[i].used) slot = i;
    if (slot >= 0) g_keySlots[slot] = {true, slot, destructor};
    pthread_mutex_unlock(&g_keyMutex);
    if (slot < 0) {
        CrtInternalFree(record);
        return kEAGAIN;
    }
    *record = g_keySlots[slot];
    *key = record;
    return 0;
}

// A bad key, an unused slot and a value that was never set all give null.
void* pthread_getspecific(PthreadKey key) {
    int t = CurrentThreadId() - kThreadFirst;
    if (!key || t < 0 || t >= kThreadSlots || key->index < 0 || key->index >= kKeySlots) return nullptr;
    if (!g_keySlots[key->index].used || !g_values[t]) return nullptr;
    return g_values[t][key->index];
}

int pthread_setspecific(PthreadKey key, const void* value) {
    if (!key || key->index < 0 || key->index >= kKeySlots || !g_keySlots[key->index].used) return kEINVAL;
    int t = CurrentThreadId() - kThreadFirst;
    if (t < 0 || t >= kThreadSlots) return -1;
    if (!g_values[t]) {
        pthread_mutex_lock(&g_keyMutex);
        // Checked again under the mutex. The table is stored only after it is zeroed, because
        // pthread_getspecific returns its entries as they are.
        if (!g_values[t]) {
            auto* table = static_cast<void**>(CrtInternalAlloc(kKeySlots * sizeof(void*)));
            if (!table) {
                pthread_mutex_unlock(&g_keyMutex);
                return kENOMEM;
            }
            std::memset(table, 0, kKeySlots * sizeof(void*));
            g_values[t] = table;
        }
        pthread_mutex_unlock(&g_keyMutex);
    }
    g_values[t][key->index] = const_cast<void*>(value);
    return 0;
}

int pthread_mutex_init(PthreadMutex* mutex, const PthreadMutexAttr* attributes) {
    if (!ThreadExtension()) return -1;
    int type = attributes ? attributes->type : kMutexDefault;
    if (attributes && type != kMutexNormal && type != kMutexRecursive && type != kMutexErrorCheck) return kEINVAL;
    auto* record = static_cast<MutexRecord*>(CrtInternalAlloc(sizeof(MutexRecord)));
    if (!record) return kENOMEM;
    *record = {type, 0, 0, k7qThreadLockCreate()};
    *mutex = record;
    return 0;
}

// A mutex that is still null is created on first use. CrtLock 0 keeps two threads from creating
// two records for it.
int pthread_mutex_lock(PthreadMutex* mutex) {
    if (!ThreadExtension()) return -1;
    if (!*mutex) {
        CrtLock(0);
        int r = *mutex ? 0 : pthread_mutex_init(mutex, nullptr);
        CrtUnlock(0);
        if (r != 0) return kEINVAL;
    }
    MutexRecord* m = *mutex;
    int32_t self = CurrentThreadId();
    // The owner equals this thread only if this thread wrote it. A second lock deepens a recursive
    // mutex and gives kEBUSY for the other types instead of blocking.
    if (m->count > 0 && m->owner == self) {
        if (m->type != kMutexRecursive) return kEBUSY;
        ++m->count;
        return 0;
    }
    if (k7qThreadLockAcquire(m->lock, -1) != 0) return kEBUSY;
    m->owner = self;
    m->count = 1;
    return 0;
}

// Only the owner may unlock; others get 1. A recursive mutex at count 2 drops to 1 and stays held,
// and the next call releases it.
int pthread_mutex_unlock(PthreadMutex* mutex) {
    if (!ThreadExtension()) return -1;
    MutexRecord* m = *mutex;
    if (!m) return kEINVAL;
    if (m->owner != CurrentThreadId() || m->count == 0) return 1;
    if (m->type == kMutexRecursive && --m->count > 0) return 0;
    // Cleared while the lock is still held, since the next owner writes these fields right after
    // the release.
    m->owner = 0;
    m->count = 0;
    return k7qThreadLockRelease(m->lock) == 0 ? 0 : 1;
}

int pthread_mutex_destroy(PthreadMutex* mutex) {
    if (!*mutex) return 0;
    if ((*mutex)->lock) k7qThreadLockDestroy((*mutex)->lock);
    CrtInternalFree(*mutex);
    *mutex = nullptr;
    return 0;
}

// Signal 2 goes through the device quit callback and seven others through the k7qTest extension.
// Numbers from 32 up, and a few listed below, are accepted without effect.
int sigaction(int signal, const SigAction* action, SigAction* old) {
    if (signal >= 32) return 0;
    // Null and 1 both count as having no handler.
    auto isHandler = [](void* h) { return h && h != reinterpret_cast<void*>(1); };
    switch (signal) {
        case 2:
            if (old) {
                std::memset(old, 0, sizeof(*old));
                old->handler = reinterpret_cast<void*>(g_interruptHandler);
            }
            if (action) {
                if (!isHandler(action->handler)) {
                    g_interruptHandler = nullptr;
                    api::k7qDeviceUnRegister(2, reinterpret_cast<const void*>(&QuitCallback));
                } else {
                    g_interruptHandler = reinterpret_cast<SignalHandler>(action->handler);
                    api::k7qDeviceRegister(2, reinterpret_cast<const void*>(&QuitCallback),
                                           reinterpret_cast<void*>(g_interruptHandler));
                }
            }
            return 0;
        case 3: case 10: case 12: case 18: case 24:
            return 0;
        case 4: case 5: case 6: case 7: case 8: case 11: case 13: {
            if (!ExtLoadSilently(kExtTest)) break;
            // The search below ends because the case labels are the same seven values as the
            // table.
            int code = 0;
            while (kTestSignals[code] != signal) ++code;
            if (old) std::memset(old, 0, sizeof(*old));
            void* handler = action && action->handler != reinterpret_cast<void*>(-1) && isHandler(action->handler)
                                ? action->handler
                                : nullptr;
            // Stored before the callback is registered, so TestSignalCallback finds it from the
            // first event on.
            g_testHandlers[code] = handler;
            return ExtCall<int>(kExtTest, 31, code,
                                handler ? reinterpret_cast<void*>(&TestSignalCallback) : nullptr);
        }
        default:
            break;
    }
    Errno() = kEINVAL;
    return -1;
}

SignalHandler signal(int number, SignalHandler handler) {
    SigAction action{reinterpret_cast<void*>(handler), 0, 0};
    SigAction old{};
    if (sigaction(number, &action, &old) != 0) return reinterpret_cast<SignalHandler>(-1);
    return reinterpret_cast<SignalHandler>(old.handler);
}

// Calls the handler directly, and only for signal 2. Without a handler it still reports success.
int raise(int number) {
    if (number != 2) return -1;
    if (g_interruptHandler) g_interruptHandler(2);
    return 0;
}

}  // namespace zu
