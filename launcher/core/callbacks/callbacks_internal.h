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

}  // namespace k7q
