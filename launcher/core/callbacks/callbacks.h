// The callback registry and event queue: devices post events on any thread; they reach the
// callbacks that application threads registered, at once inside the poster's own yield or
// through the queue that each application thread drains in its yields.
// Calls the thread records, the fibres (to enter the application) and the timers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

struct AppThreadRecord;

// Subsystem start and stop (wired into the device table).
int CallbackDeviceStart();
void CallbackDeviceStop();
bool CallbackDeviceEnabled();

struct CallbackRegistration {
    int32_t device;           // device id or extension name hash
    int32_t id;
    const void* function;
    uintptr_t instance;       // 0, or the one event instance this registration wants
    void* userData;
    bool internal;            // launcher or extension code that belongs to no thread
    CallbackRegistration* next;
    AppThreadRecord* thread;  // null for internal registrations
};

// Runs once an event has been delivered (or dropped); result is always 0.
using CallbackCompletion = void (*)(int32_t device, int32_t id, void* data, uintptr_t instance,
                                    int32_t result, void* completionData);

constexpr uint32_t kCallbackEventOneShot = 0x4;
constexpr uint32_t kCallbackEventHeaderSize = 24;

struct CallbackEvent {
    void* data;
    uint32_t dataSize;
    uintptr_t instance;
    CallbackCompletion completion;
    void* completionData;
    uint32_t flags;
    uint32_t size;            // header size plus the data size
    int32_t device;
    int32_t id;
    int64_t time;             // ms when built or queued
    AppThreadRecord* thread;  // in the queue: the thread it is for
    int32_t group;            // -1, or the number shared by the nodes of one event

    static void Init(CallbackEvent* event, int32_t device, int32_t id);
};

// Registration: 0 on success, 1 on failure (errors on the event's device).
int CallbackRegister(const void* function, int32_t device, int32_t id, int32_t maximumId,
                     void* userData, bool single, uintptr_t instance, bool internal,
                     AppThreadRecord* thread);
// For the calling application thread.
int CallbackRegisterCurrent(const void* function, int32_t device, int32_t id, int32_t maximumId,
                            void* userData);
// The calling thread's registrations of function, id and instance; id -1 removes all of its
// registrations for the device (and instance). Their queued events are dropped.
int CallbackUnregister(int32_t device, int32_t maximumId, int32_t id, const void* function,
                       uintptr_t instance);
// The same for the registrations of thread (the UI thread acts for the caller it serves).
int CallbackUnregisterFor(AppThreadRecord* thread, int32_t device, int32_t maximumId, int32_t id,
                          const void* function, uintptr_t instance);
// The number of matching registrations, copied to copy when given. A registration without an
// instance matches any instance; a null function or thread matches any.
int32_t CallbackCollect(int32_t device, int32_t id, uintptr_t instance, const void* function,
                        AppThreadRecord* thread, CallbackRegistration* copy, int32_t copyMax);
bool CallbackIsRegistered(int32_t device, int32_t id, uintptr_t instance, AppThreadRecord* thread);

// Delivers at once or queues.
void CallbackEventPost(CallbackEvent* event);
int CallbackEnqueueData(int32_t device, int32_t id, const void* data, uint32_t size,
                        uintptr_t instance, bool oneShot, CallbackCompletion completion,
                        void* completionData);
// Runs the calling thread's matching callbacks: 0 when callbacks ran, 1 when none was
// registered or the subsystem is off.
int CallbackEventDispatch(CallbackEvent* event, int64_t* resultOut);
// Delivers the calling application thread's queued events.
void CallbackQueueDrain();
// Unlinks the first node matching device (-1 any), instance (0 any), thread and id (-1 any);
// free it with CallbackQueueNodeFree.
CallbackEvent* CallbackQueueTake(int32_t device, uintptr_t instance, AppThreadRecord* thread,
                                 int32_t id);
void CallbackQueueNodeFree(CallbackEvent* node);
// Drops every matching node, running its completion with result 0.
void CallbackQueueRun(int32_t device, uintptr_t instance, AppThreadRecord* thread, int32_t id);
int32_t CallbackQueueLength();

// The debug device's offer of an error text to the calling application thread's debug
// callbacks (device 7, callback 1, the text as data): true when at least one ran and the last
// one returned 0, which marks the error handled.
bool CallbackDebugErrorOffer(const char* text);

// The one way launcher code calls application code: global lock released, on the
// application stack, with six argument words.
uint64_t AppCallbackCall(const void* function, int32_t argumentCount, const uintptr_t* arguments);

// Thread end: the thread's registrations and queued events go.
void CallbackThreadDetach(AppThreadRecord* thread);
// Thread-core services: pause callbacks (device 0 and GL, ids 0 and 1), and the one-shot
// callback of k7qThreadEnqueueCallback.
bool CallbackThreadHasPauseCallbacks(AppThreadRecord* thread);
int CallbackThreadEnqueue(AppThreadRecord* target, void (*function)(void*, void*), void* argument,
                          uint32_t callbackNumber);

// The calling thread's in-yield flag, set by the yield while it updates the devices.
bool CallbackInYield();
void CallbackInYieldSet(bool value);

// Wakes threads that wait for an event: target, or every one for null. Installed by the thread
// core; until then only the target's own semaphore is posted.
using CallbackWakeFn = void (*)(AppThreadRecord* target);
void CallbackSetWakeHandler(CallbackWakeFn wake);
void AppThreadWake(AppThreadRecord* target);

// Public registration functions: (callback id, function, user data) / (callback id, function).
int k7qDeviceRegister(int32_t id, const void* function, void* userData);
int k7qDeviceUnRegister(int32_t id, const void* function);
int k7qSurfaceRegister(int32_t id, const void* function, void* userData);
int k7qSurfaceUnRegister(int32_t id, const void* function);
int k7qAudioRegister(int32_t id, const void* function, void* userData);
int k7qAudioUnRegister(int32_t id, const void* function);
int k7qDebugRegister(int32_t id, const void* function, void* userData);
int k7qDebugUnRegister(int32_t id, const void* function);
int k7qVideoRegister(int32_t id, const void* function, void* userData);
int k7qVideoUnRegister(int32_t id, const void* function);
int k7qKeyboardRegister(int32_t id, const void* function, void* userData);
int k7qKeyboardUnRegister(int32_t id, const void* function);
int k7qPointerRegister(int32_t id, const void* function, void* userData);
int k7qPointerUnRegister(int32_t id, const void* function);
int k7qGLRegister(int32_t id, const void* function, void* userData);
int k7qGLUnRegister(int32_t id, const void* function);

}  // namespace k7q
