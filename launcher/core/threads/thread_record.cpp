/*
 * Allocates, installs and frees the per-thread records and works their wake-up semaphores. A
 * record is either created in the calling thread's slot or allocated on its own for a thread that
 * will install it later. Allocation succeeds only with a semaphore, so a record is never handed
 * out without one.
 */
#include "launcher/core/threads/thread_record.h"

#include <new>

#include "launcher/core/memory/heap.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace thread_record_detail {
constinit thread_local ThreadRecord* t_record = nullptr;
}
using thread_record_detail::t_record;

void ThreadRecordSet(ThreadRecord* record) { t_record = record; }

ThreadRecord* ThreadRecordAllocate() {
    void* block = OsMallocChecked(sizeof(ThreadRecord), true);
    if (!block) return nullptr;
    auto* record = new (block) ThreadRecord{};
    record->semaphore = new (std::nothrow) host::Semaphore(0);
    if (!record->semaphore) {
        record->~ThreadRecord();
        OsFree(block);
        return nullptr;
    }
    return record;
}

void ThreadRecordFree(ThreadRecord* record) {
    if (!record) return;
    // Only the calling thread's slot can be cleared from here; another thread must take its record
    // out of its own slot before somebody else frees it.
    if (record == t_record) t_record = nullptr;
    if (record->semaphore) {
        // Closing comes first so that a waiter still inside wakes up.
        record->semaphore->Close();
        record->semaphore->Release();
    }
    record->~ThreadRecord();
    OsFree(record);
}

ThreadRecord* ThreadRecordCreate() {
    if (!t_record) t_record = ThreadRecordAllocate();
    return t_record;
}

void ThreadRecordRelease() { ThreadRecordFree(t_record); }

int ThreadRecordWait(ThreadRecord* record, int32_t timeoutMs) {
    if (!record || !record->semaphore) return 1;
    return record->semaphore->Wait(timeoutMs) == host::WaitResult::kTaken ? 0 : 1;
}

void ThreadRecordPost(ThreadRecord* record) {
    if (record && record->semaphore) record->semaphore->Post(1);
}

int32_t ThreadRecordSemCount(const ThreadRecord* record) {
    return record && record->semaphore ? record->semaphore->Count() : 0;
}

}  // namespace k7q
