/*
 * Keeps one record pointer per thread: creation fills only an empty slot, release destroys the
 * record, frees it and clears the slot, and the setter replaces the pointer without freeing the
 * previous record.
 */
#include "launcher/core/thread_record.h"

#include <new>

#include "launcher/core/heap.h"

namespace k7q {
namespace {
thread_local ThreadRecord* t_record = nullptr;
}

ThreadRecord* ThreadRecordGet() { return t_record; }
void ThreadRecordSet(ThreadRecord* record) { t_record = record; }

ThreadRecord* ThreadRecordCreate() {
    if (!t_record) {
        void* block = OsMallocChecked(sizeof(ThreadRecord), true);
        if (!block) return nullptr;
        t_record = new (block) ThreadRecord{};
    }
    return t_record;
}

void ThreadRecordRelease() {
    if (!t_record) return;
    t_record->~ThreadRecord();
    OsFree(t_record);
    t_record = nullptr;
}

}  // namespace k7q
