// The per-thread record: allocated zeroed when a thread first enters the system, kept in
// the device core's thread-local slot, freed when the thread leaves.
#pragma once

#include "launcher/core/errors.h"

namespace k7q {

struct ThreadRecord {
    ThreadErrorState errors;
    // Call-bracket state.
    bool directCall;          // launcher worker threads: brackets do nothing
    bool cancelPending;       // a cancellation to act on at the next locked call
    bool cancelActed;
    // Yield flags of the device API and the callback code.
    bool wake;
    bool inYieldUntilEvent;
    bool inPauseHandler;
    bool inPauseLoop;
    bool savedInYield;
    void* semaphore;          // the thread's wake-up semaphore (thread core)
};

ThreadRecord* ThreadRecordGet();
void ThreadRecordSet(ThreadRecord* record);

// Allocates and installs a zeroed record for the calling thread (no-op when it has one);
// ThreadRecordRelease frees it and clears the slot.
ThreadRecord* ThreadRecordCreate();
void ThreadRecordRelease();

}  // namespace k7q
