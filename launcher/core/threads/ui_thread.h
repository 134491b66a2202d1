// The UI thread: the launcher's own thread with a mailbox standing in for the platform's
// thread messages. It serves run-on-OS-thread calls (0x8400) and semaphore posts (0x8401);
// other messages go to the handler that the window code installs.
#pragma once

#include <cstdint>

#include "launcher/host/host_mailbox.h"

namespace k7q {

constexpr uint32_t kUiMessageOsCall = 0x8400;
constexpr uint32_t kUiMessageSemPost = 0x8401;  // a: semaphore id, b: count
constexpr uint32_t kUiMessageTask = 0x8402;     // a: void (*)(void*), b: its argument

// Start: 0 on success, 1 when the thread cannot be created. Stop posts quit and waits at
// most 200 ms for the thread to end.
int UiThreadStart();
void UiThreadStop();
bool UiThreadRunning();
bool UiThreadIsCurrent();
uint32_t UiThreadOsId();

// False when the UI thread is not running.
bool UiThreadPost(uint32_t message, uintptr_t a, uintptr_t b);
// Has task(argument) run on the UI thread in turn with its messages, without waiting.
bool UiThreadPostTask(void (*task)(void*), void* argument);

// Messages other than the thread core's own; the handler runs on the UI thread.
using UiMessageHandler = void (*)(const host::MailMessage& message);
void UiThreadSetMessageHandler(UiMessageHandler handler);

}  // namespace k7q
