// Shared by the registry and the event queue.
#pragma once

#include "launcher/core/callbacks/callbacks.h"

namespace k7q {

// Removes the registration equal to reg in device, id, function, instance and thread; no
// error when there is none.
void CallbackRemoveExact(const CallbackRegistration& reg);
// Subsystem stop: every node is dropped with its completion.
void CallbackQueueDiscardAll();
// Appends a copy of event (and of its data) for thread; false when out of memory.
bool CallbackQueueAppend(const CallbackEvent& event, AppThreadRecord* thread, int32_t group);
// Registrations copied on the stack before the heap is used.
constexpr int32_t kCallbackStackCopies = 10;

// Copies the registrations that CallbackCollect matches into local (kCallbackStackCopies of
// them) or, when more match, into a block from the loader heap that *copies then points to
// (free it with LoaderHeapFree when it is not local). The count and the copies always come
// from one pass under the registry lock, so registrations added or removed meanwhile by
// other threads never make the count exceed the copies. Out of memory: the first
// kCallbackStackCopies only.
int32_t CallbackCollectCopies(int32_t device, int32_t id, uintptr_t instance, AppThreadRecord* thread,
                              CallbackRegistration* local, CallbackRegistration** copies);

// Marks a post that holds copied registrations (and so pointers to their threads) from
// before its collect until its last wake. A thread's detach waits for the posts that may
// have copied its registrations before they were unlinked; later posts cannot see them.
class CallbackPostHold {
public:
    CallbackPostHold();
    ~CallbackPostHold();
    CallbackPostHold(const CallbackPostHold&) = delete;
    CallbackPostHold& operator=(const CallbackPostHold&) = delete;

private:
    int slot_;
};

}  // namespace k7q
