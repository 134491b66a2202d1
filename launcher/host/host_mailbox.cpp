/*
 * Passes messages between threads through a linked list guarded by one mutex, with a condition
 * variable to wake the receiver. Post appends at the tail and Wait unlinks from the head, so
 * messages leave in posting order. Close empties the list and wakes the waiters; posts then fail
 * until Reopen.
 */
#include "launcher/host/host_mailbox.h"

#include <time.h>

#include <new>

namespace k7q::host {

struct Mailbox::Node {
    MailMessage message;
    Node* next;
};

Mailbox::Mailbox() {
    pthread_mutex_init(&mutex_, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Wait computes its deadline on the monotonic clock, so the condition must measure by it too.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&wake_, &attr);
    pthread_condattr_destroy(&attr);
}

Mailbox::~Mailbox() {
    Close();
    pthread_cond_destroy(&wake_);
    pthread_mutex_destroy(&mutex_);
}

bool Mailbox::Post(const MailMessage& message) {
    Node* node = new (std::nothrow) Node{message, nullptr};
    if (!node) return false;
    pthread_mutex_lock(&mutex_);
    if (closed_) {
        pthread_mutex_unlock(&mutex_);
        delete node;
        return false;
    }
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    pthread_cond_signal(&wake_);
    pthread_mutex_unlock(&mutex_);
    return true;
}

WaitResult Mailbox::Wait(MailMessage* out, int32_t timeoutMs) {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (timeoutMs > 0) {
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        // Carries into seconds, as tv_nsec must stay below one billion: 1500 ms added to 0.7 s
        // gives 1 s and 1.2 billion ns, stored as 2 s and 0.2 billion.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    pthread_mutex_lock(&mutex_);
    WaitResult result = WaitResult::kTimedOut;
    for (;;) {
        if (head_) {
            Node* node = head_;
            head_ = node->next;
            // Without this, the next Post would link its node to the freed one.
            if (!head_) tail_ = nullptr;
            *out = node->message;
            delete node;
            result = WaitResult::kTaken;
            break;
        }
        if (closed_) {
            result = WaitResult::kClosed;
            break;
        }
        if (timeoutMs == 0) break;
        if (timeoutMs < 0)
            pthread_cond_wait(&wake_, &mutex_);
        else if (pthread_cond_timedwait(&wake_, &mutex_, &deadline) != 0 && !head_)
            break;
    }
    pthread_mutex_unlock(&mutex_);
    return result;
}

void Mailbox::Close() {
    pthread_mutex_lock(&mutex_);
    closed_ = true;
    Node* node = head_;
    head_ = tail_ = nullptr;
    pthread_cond_broadcast(&wake_);
    pthread_mutex_unlock(&mutex_);
    // The list is already detached, so it can be freed without the lock.
    while (node) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

void Mailbox::Reopen() {
    pthread_mutex_lock(&mutex_);
    closed_ = false;
    pthread_mutex_unlock(&mutex_);
}

}  // namespace k7q::host
