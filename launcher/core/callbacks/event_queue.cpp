// Posting, dispatch and the queue of events waiting for their application threads.
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/callbacks/callbacks_internal.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"

namespace k7q {
namespace {

// One heap block holds the node and, directly behind it, the copied event data. Freeing the node
// therefore frees the data as well.
struct QueueNode {
    CallbackEvent event;  // first: nodes are handed out as their event
    QueueNode* next;
};

// Guards the list, its two ends and the length. Completions and callbacks run without it, because
// they may post and so need it themselves.
std::mutex g_queueLock;
QueueNode* g_head = nullptr;
QueueNode* g_tail = nullptr;
int32_t g_length = 0;
std::atomic<uint32_t> g_groupCounter{0};

int64_t NowMs() { return k7qTimerGetMs(); }

// Yields 1 to 0x7FFFFFFF and then starts again at 1. The result is never negative, so it cannot be
// mistaken for -1, the mark for an event without a group.
int32_t NextGroup() {
    uint32_t n = g_groupCounter.fetch_add(1) % 0x7FFFFFFFu;
    return static_cast<int32_t>(n + 1);
}

// A node that still carries a group number is skipped here. TakeLocked and CallbackQueueDiscardAll
// set the number to -1 when they find no other node of the group.
void RunCompletion(const CallbackEvent& event) {
    if (event.completion && event.group == -1)
        event.completion(event.device, event.id, event.data, event.instance, 0, event.completionData);
}

// The thread is always compared exactly, while -1, 0 and -1 are wildcards for device, instance and
// id.
bool NodeMatches(const QueueNode* node, int32_t device, uintptr_t instance, AppThreadRecord* thread,
                 int32_t id) {
    const CallbackEvent& e = node->event;
    return e.thread == thread && (device == -1 || e.device == device) &&
           (instance == 0 || e.instance == instance) && (id == -1 || e.id == id);
}

// Under the queue lock: unlinks the first match; the last node of a group gets group -1, so
// that the group's completion runs exactly once.
QueueNode* TakeLocked(int32_t device, uintptr_t instance, AppThreadRecord* thread, int32_t id) {
    QueueNode* previous = nullptr;
    // The search starts at the oldest node, so a thread receives its events in the order in which
    // they were queued.
    for (QueueNode* node = g_head; node; previous = node, node = node->next) {
        if (!NodeMatches(node, device, instance, thread, id)) continue;
        (previous ? previous->next : g_head) = node->next;
        // When the last node leaves, the tail falls back to its predecessor, or to null if the
        // list is now empty. CallbackQueueAppend relies on a null tail to know that it must set
        // the head.
        if (g_tail == node) g_tail = previous;
        node->next = nullptr;
        --g_length;
        if (node->event.completion && node->event.group != -1) {
            bool others = false;
            // The node is already unlinked, so only the others are searched. If three nodes of
            // group 5 are queued, the first two taken keep 5 and the third leaves with -1.
            for (QueueNode* other = g_head; other && !others; other = other->next)
                others = other->event.group == node->event.group;
            if (!others) node->event.group = -1;
        }
        return node;
    }
    return nullptr;
}

void NodeFree(QueueNode* node) {
    // Fills the node and its data with 0xDD before the release. The length is computed before the
    // fill begins, and no field may be read afterwards.
    std::memset(node, 0xDD, sizeof(QueueNode) + node->event.dataSize);
    LoaderHeapFree(node);
}

}  // namespace

void CallbackEvent::Init(CallbackEvent* event, int32_t device, int32_t id) {
    *event = {};
    // Covers an event without data; whoever attaches data adds its size.
    event->size = kCallbackEventHeaderSize;
    event->device = device;
    event->id = id;
    event->time = NowMs();
    // Marks the event as ungrouped, which lets its completion run if it is never queued.
    event->group = -1;
}

bool CallbackQueueAppend(const CallbackEvent& event, AppThreadRecord* thread, int32_t group) {
    // A null data pointer forces the size to 0. The value is stored in the node too, so NodeFree
    // overwrites exactly what was allocated here.
    uint32_t dataSize = event.data ? event.dataSize : 0;
    auto* node = static_cast<QueueNode*>(LoaderHeapAlloc(sizeof(QueueNode) + dataSize));
    if (!node) return false;
    node->event = event;
    node->event.time = NowMs();
    node->event.group = group;
    node->event.thread = thread;
    node->event.dataSize = dataSize;
    if (dataSize) {
        // After the copy the node no longer depends on the caller's buffer. With size 0 the
        // pointer itself is kept, which is how CallbackThreadEnqueue hands over its argument.
        std::memcpy(node + 1, event.data, dataSize);
        node->event.data = node + 1;
    }
    // Taken only now, so allocation and copying do not hold up other threads.
    std::lock_guard<std::mutex> guard(g_queueLock);
    (g_tail ? g_tail->next : g_head) = node;
    g_tail = node;
    ++g_length;
    return true;
}

// Chooses between three ways: finish at once when nobody listens, dispatch directly when the
// poster is in its yield and all registrations are its own, or queue one node for each thread
// concerned.
void CallbackEventPost(CallbackEvent* event) {
    if (!CallbackDeviceEnabled() || !DeviceCore().applicationRunning) {
        RunCompletion(*event);
        return;
    }
    CallbackRegistration local[kCallbackStackCopies];
    CallbackRegistration* copies;
    // Has to exist before the collection, since from then on the copies contain thread pointers
    // that a detach must wait for.
    std::optional<CallbackPostHold> hold(std::in_place);
    int32_t count = CallbackCollectCopies(event->device, event->id, event->instance, nullptr, local,
                                          &copies);
    if (count == 0) {
        // Given up before the completion runs: if that code detached a thread while this post was
        // still counted, the drain could wait for its own caller.
        hold.reset();
        RunCompletion(*event);
        AppThreadWake(nullptr);
        return;
    }
    ThreadRecord* record = ThreadRecordGet();
    AppThreadRecord* poster = record ? record->appThread : nullptr;
    if (record && CallbackInYield()) {
        // An application thread takes its own registrations at once; a thread that is no
        // application thread runs internal callbacks only: anything else has to go through
        // the queue or it would be lost.
        int32_t mine = 0;
        // On a thread without an application record poster is null, which equals the thread of
        // internal registrations.
        for (int32_t i = 0; i < count; ++i) mine += copies[i].thread == poster ? 1 : 0;
        if (mine == count) {
            // The copies served only for the decision; CallbackEventDispatch collects again and
            // also runs the completion.
            if (copies != local) LoaderHeapFree(copies);
            hold.reset();
            CallbackEventDispatch(event, nullptr);
            return;
        }
    }
    // A number is needed only when there is a completion and the event may be spread over several
    // nodes.
    int32_t group = event->completion && count > 1 ? NextGroup() : -1;
    bool queued = false;
    for (int32_t i = 0; i < count; ++i) {
        AppThreadRecord* thread = copies[i].thread;
        // Internal registrations belong to no thread, so there is no queue to put them in.
        if (!thread) continue;
        bool seen = false;
        int32_t held = 0;
        // Finds out whether an earlier copy already served this thread and how many copies it has.
        // One node per thread is enough, because its dispatch calls all matching registrations of
        // that thread.
        for (int32_t j = 0; j < count; ++j) {
            if (copies[j].thread != thread) continue;
            if (j < i) seen = true;
            ++held;
        }
        if (seen) continue;
        // If all copies belong to this thread there is only one node, and it needs no group. With
        // two registrations on one thread and one on another, held is 2 and then 1 against a count
        // of 3, so both nodes get the group.
        if (CallbackQueueAppend(*event, thread, held == count ? -1 : group)) {
            queued = true;
            AppThreadWake(thread);
        }
    }
    if (copies != local) LoaderHeapFree(copies);
    // Held until after the last wake, which still uses a thread pointer from the copies.
    hold.reset();
    // Nothing went to a thread: the completion would otherwise never run.
    if (!queued) {
        CallbackEvent once = *event;
        once.group = -1;
        RunCompletion(once);
    }
}

// Builds the event on the stack and posts it. A completion receives the caller's own data pointer
// if the event is delivered or dropped at once, but the node's copy if it went through the queue.
int CallbackEnqueueData(int32_t device, int32_t id, const void* data, uint32_t size,
                        uintptr_t instance, bool oneShot, CallbackCompletion completion,
                        void* completionData) {
    CallbackEvent event;
    CallbackEvent::Init(&event, device, id);
    event.data = const_cast<void*>(data);
    event.dataSize = data ? size : 0;
    // With 16 bytes of data the size is 24 + 16 = 40.
    event.size = kCallbackEventHeaderSize + event.dataSize;
    event.instance = instance;
    event.flags = oneShot ? kCallbackEventOneShot : 0;
    event.completion = completion;
    event.completionData = completionData;
    CallbackEventPost(&event);
    return 0;
}

int CallbackEventDispatch(CallbackEvent* event, int64_t* resultOut) {
    if (!CallbackDeviceEnabled()) return 1;
    AppThreadRecord* caller = AppThreadCurrent();
    CallbackRegistration local[kCallbackStackCopies];
    CallbackRegistration* copies;
    // Callbacks work from copies, so they may register and unregister freely. One that is removed
    // by an earlier callback in this round is still called.
    int32_t count = CallbackCollectCopies(event->device, event->id, event->instance, caller, local,
                                          &copies);
    if (count == 0) {
        RunCompletion(*event);
        AppThreadWake(caller);
        return 1;
    }
    // A thread that is no application thread calls only the internal registrations: the
    // applications' one-shot registrations stay for their own threads.
    auto called = [caller](const CallbackRegistration& reg) { return reg.internal || caller; };
    // Removed before the calls, so that a one-shot callback can register itself again from inside
    // without being refused as a duplicate or removed afterwards.
    if (event->flags & kCallbackEventOneShot)
        for (int32_t i = 0; i < count; ++i)
            if (called(copies[i])) CallbackRemoveExact(copies[i]);
    // Each call overwrites this, so the last callback decides the result.
    int64_t result = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CallbackRegistration& reg = copies[i];
        if (!called(reg)) continue;
        uintptr_t args[3];
        int32_t argc;
        // The argument list depends on the registration and not on the event: one bound to an
        // instance gets instance, data and user data, any other just data and user data.
        if (reg.instance) {
            args[0] = event->instance;
            args[1] = reinterpret_cast<uintptr_t>(event->data);
            args[2] = reinterpret_cast<uintptr_t>(reg.userData);
            argc = 3;
        } else {
            args[0] = reinterpret_cast<uintptr_t>(event->data);
            args[1] = reinterpret_cast<uintptr_t>(reg.userData);
            argc = 2;
        }
        // Internal code is called directly with a fixed three-word signature, the third being 0
        // when unused. Application code goes through AppCallbackCall, which looks after the
        // thread's state.
        if (reg.internal) {
            using Internal = uint64_t (*)(uintptr_t, uintptr_t, uintptr_t);
            auto fn = reinterpret_cast<Internal>(const_cast<void*>(reg.function));
            result = static_cast<int64_t>(fn(args[0], args[1], argc == 3 ? args[2] : 0));
        } else {
            result = static_cast<int64_t>(AppCallbackCall(reg.function, argc, args));
        }
    }
    if (copies != local) LoaderHeapFree(copies);
    AppThreadWake(caller);
    if (resultOut) *resultOut = result;
    // Runs after all callbacks, because the completion may release what they were using.
    RunCompletion(*event);
    return 0;
}

bool CallbackDebugErrorOffer(const char* text) {
    // With no application thread the null caller would match the registrations of every thread in
    // the collection.
    if (!AppThreadCurrent()) return false;
    CallbackEvent event;
    CallbackEvent::Init(&event, K7Q_DEVICE_DEBUG, 1);
    event.data = const_cast<char*>(text);
    // The size includes the terminating zero byte.
    event.dataSize = text ? static_cast<uint32_t>(std::strlen(text) + 1) : 0;
    event.size = kCallbackEventHeaderSize + event.dataSize;
    // Only a callback that answers 0 marks the error as handled. A result word of 0x100000000 also
    // counts, because its lower 32 bits are 0.
    int64_t result = 1;
    // Debug callbacks answer a 32-bit int: the upper half of the result word is not theirs.
    return CallbackEventDispatch(&event, &result) == 0 && static_cast<int32_t>(result) == 0;
}

void CallbackQueueDrain() {
    AppThreadRecord* thread = AppThreadCurrent();
    if (!thread) return;
    // Takes one node at a time and drops the lock before the dispatch, since a callback may post.
    // Events it queues for this thread are delivered by the same loop, which ends when no node is
    // left for the thread.
    for (;;) {
        QueueNode* node;
        {
            std::lock_guard<std::mutex> guard(g_queueLock);
            node = TakeLocked(-1, 0, thread, -1);
        }
        if (!node) return;
        CallbackEventDispatch(&node->event, nullptr);
        NodeFree(node);
    }
}

// The returned event is off the list and belongs to the caller. Its completion has not run yet.
CallbackEvent* CallbackQueueTake(int32_t device, uintptr_t instance, AppThreadRecord* thread,
                                 int32_t id) {
    std::lock_guard<std::mutex> guard(g_queueLock);
    QueueNode* node = TakeLocked(device, instance, thread, id);
    return node ? &node->event : nullptr;
}

void CallbackQueueNodeFree(CallbackEvent* event) {
    // The cast works because the event is the first member of its node. Only pointers obtained
    // from CallbackQueueTake may be passed; null is ignored.
    if (event) NodeFree(reinterpret_cast<QueueNode*>(event));
}

void CallbackQueueRun(int32_t device, uintptr_t instance, AppThreadRecord* thread, int32_t id) {
    // Searches from the head again for each node, as the queue can change while a completion runs
    // without the lock.
    while (CallbackEvent* event = CallbackQueueTake(device, instance, thread, id)) {
        RunCompletion(*event);
        CallbackQueueNodeFree(event);
    }
}

// Counts nodes, not events: one event queued for two threads counts as two.
int32_t CallbackQueueLength() {
    std::lock_guard<std::mutex> guard(g_queueLock);
    return g_length;
}

void CallbackQueueDiscardAll() {
    QueueNode* list;
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        // Moves the whole chain to a local pointer, so the walk below needs no lock and events
        // queued meanwhile start a new list.
        list = g_head;
        g_head = g_tail = nullptr;
        g_length = 0;
    }
    // Completions run after the whole list is off the queue; a group completes on its last node.
    while (QueueNode* node = list) {
        list = node->next;
        // Applies the rule of TakeLocked to the detached list. Of two nodes in group 4, the first
        // still sees the second and skips the completion; the second finds no other and runs it.
        if (node->event.completion && node->event.group != -1) {
            bool others = false;
            for (QueueNode* other = list; other && !others; other = other->next)
                others = other->event.group == node->event.group;
            if (!others) node->event.group = -1;
        }
        RunCompletion(node->event);
        NodeFree(node);
    }
}

}  // namespace k7q
