// A thread's message queue: any thread posts, one thread takes the messages in order.
#pragma once

#include <cstdint>

#include "launcher/host/host_thread.h"

namespace k7q::host {

struct MailMessage {
    uint32_t message;
    uintptr_t a;
    uintptr_t b;
};

// Ends the receiving loop when taken.
constexpr uint32_t kMailQuit = 0x0012;

class Mailbox {
public:
    Mailbox();
    ~Mailbox();
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // False once the mailbox is closed or when no memory is left.
    bool Post(const MailMessage& message);
    bool PostQuit() { return Post({kMailQuit, 0, 0}); }
    // Takes the next message, waiting at most timeoutMs (negative: no limit).
    WaitResult Wait(MailMessage* out, int32_t timeoutMs);
    // Later posts fail; queued messages are dropped.
    void Close();
    void Reopen();

private:
    struct Node;
    pthread_mutex_t mutex_;
    pthread_cond_t wake_;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    bool closed_ = false;
};

}  // namespace k7q::host
