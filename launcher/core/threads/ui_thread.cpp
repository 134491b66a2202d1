/*
 * Runs one background thread that takes messages from a shared mailbox and acts on them in turn:
 * queued OS calls, tasks, semaphore posts, and whatever else the installed handler wants. Start
 * opens the mailbox and launches the thread, posts feed it from other threads, and stop queues a
 * quit message and waits briefly for the end. The running flag gates posting.
 */
#include "launcher/core/threads/ui_thread.h"

#include <atomic>
#include <new>

#include "launcher/core/threads/os_thread_call.h"
#include "launcher/core/threads/semaphores.h"
#include "launcher/host/host_signal_stack.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace {

constexpr int32_t kStopWaitMs = 200;

host::Mailbox g_mailbox;
host::ThreadHandle g_thread;
host::Semaphore* g_ended = nullptr;
std::atomic<bool> g_running{false};
std::atomic<uint32_t> g_osId{0};
std::atomic<UiMessageHandler> g_handler{nullptr};

void UiThreadMain(void* parameter) {
    auto* ended = static_cast<host::Semaphore*>(parameter);
    g_osId = host::OsThreadId();
    host::SignalStackInstall();
    host::MailMessage message;
    while (g_mailbox.Wait(&message, -1) == host::WaitResult::kTaken) {
        if (message.message == host::kMailQuit) break;
        if (message.message == kUiMessageOsCall) {
            ThreadRunOnOSServe();
            continue;
        }
        if (message.message == kUiMessageTask) {
            reinterpret_cast<void (*)(void*)>(message.a)(reinterpret_cast<void*>(message.b));
            continue;
        }
        // Unlike the two cases above, this one does not skip the rest, so the handler sees the
        // message too.
        if (message.message == kUiMessageSemPost)
            SemPostById(static_cast<int32_t>(message.a), static_cast<int32_t>(message.b));
        if (UiMessageHandler handler = g_handler.load()) handler(message);
    }
    g_mailbox.Close();
    g_running = false;
    // A call whose message was dropped by the close is still served.
    ThreadRunOnOSServe();
    g_osId = 0;
    host::SignalStackRemove();
    ended->Post(1);
    ended->Release();
}

}  // namespace

int UiThreadStart() {
    if (g_running) return 0;
    auto* ended = new (std::nothrow) host::Semaphore(0);
    if (!ended) return 1;
    g_mailbox.Reopen();
    // Set before the launch, so a thread that ends at once cannot have its own clearing of the
    // flag overwritten.
    g_running = true;
    // The stop may give up after 200 ms while the thread still has to post, so whichever side
    // releases last frees the semaphore.
    ended->Retain();  // one reference for the thread, one for the stop
    if (!host::ThreadStart(&g_thread, UiThreadMain, ended, 0)) {
        g_running = false;
        g_mailbox.Close();
        ended->Release();
        ended->Release();
        return 1;
    }
    g_ended = ended;
    return 0;
}

void UiThreadStop() {
    host::Semaphore* ended = g_ended;
    if (!ended) return;
    g_ended = nullptr;
    g_mailbox.PostQuit();
    if (ended->Wait(kStopWaitMs) == host::WaitResult::kTaken)
        host::ThreadJoin(&g_thread);
    else
        host::ThreadForget(&g_thread);  // it ends on its own; nobody waits longer
    ended->Release();
}

bool UiThreadRunning() { return g_running; }
// False even on the thread itself once its loop has ended, because the flag drops before the last
// OS calls are served.
bool UiThreadIsCurrent() { return g_running && g_osId == host::OsThreadId(); }
uint32_t UiThreadOsId() { return g_osId; }

bool UiThreadPost(uint32_t message, uintptr_t a, uintptr_t b) {
    return g_running && g_mailbox.Post({message, a, b});
}

// True means queued, not run; the argument must stay valid until the task has used it.
bool UiThreadPostTask(void (*task)(void*), void* argument) {
    return UiThreadPost(kUiMessageTask, reinterpret_cast<uintptr_t>(task), reinterpret_cast<uintptr_t>(argument));
}

void UiThreadSetMessageHandler(UiMessageHandler handler) { g_handler = handler; }

}  // namespace k7q
