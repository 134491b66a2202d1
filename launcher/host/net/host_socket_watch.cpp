/*
 * Runs a thread that sleeps in poll over a copy of the armed sockets plus the read end of a pipe.
 * Arm and Stop change the shared state under the lock and then write to the pipe, which makes the
 * thread look again. Activity empties the set before the wake function is called, so each wake
 * needs a new Arm. Start must succeed before Arm has an effect.
 */
#include "launcher/host/net/host_socket_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace k7q::host {

bool SocketActivityWatch::Start(WakeFn wake) {
    if (running_) return true;
    // Non-blocking at both ends: Nudge must not hang on a full pipe, and the drain loop in Run
    // ends when the pipe is empty.
    if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    wake_ = wake;
    stop_ = false;
    count_ = 0;
    if (!ThreadStart(&thread_, &SocketActivityWatch::Run, this, 0)) {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        pipe_[0] = pipe_[1] = -1;
        return false;
    }
    running_ = true;
    return true;
}

void SocketActivityWatch::Stop() {
    if (!running_) return;
    {
        PlainGuard guard(lock_);
        stop_ = true;
    }
    Nudge();
    // The pipe is closed only after the thread has ended, since its poll still uses it.
    ThreadJoin(&thread_);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    pipe_[0] = pipe_[1] = -1;
    running_ = false;
}

void SocketActivityWatch::Arm(const WatchEntry* entries, int count) {
    if (!running_) return;
    if (count > kMost) count = kMost;
    {
        PlainGuard guard(lock_);
        // The comparison goes by position, so the same sockets in another order count as a new
        // set. After a wake count_ is 0, so arming the former set again does take effect.
        bool same = count == count_;
        for (int i = 0; same && i < count; ++i)
            same = entries[i].socket == entries_[i].socket && entries[i].read == entries_[i].read &&
                   entries[i].write == entries_[i].write;
        if (same) return;
        for (int i = 0; i < count; ++i) entries_[i] = entries[i];
        count_ = count;
        ++generation_;
    }
    Nudge();
}

// A byte written between the thread's copy of the set and its poll is not lost: it stays in the
// pipe and ends that poll at once.
void SocketActivityWatch::Nudge() {
    char byte = 1;
    ssize_t ignored = ::write(pipe_[1], &byte, 1);  // a full pipe already holds a nudge
    (void)ignored;
}

void SocketActivityWatch::Run(void* argument) {
    auto* self = static_cast<SocketActivityWatch*>(argument);
    pollfd fds[kMost + 1];
    for (;;) {
        int n;
        unsigned generation;
        {
            PlainGuard guard(self->lock_);
            if (self->stop_) return;
            n = self->count_;
            generation = self->generation_;
            for (int i = 0; i < n; ++i) {
                fds[i].fd = self->entries_[i].socket;
                fds[i].events = static_cast<short>((self->entries_[i].read ? POLLIN : 0) |
                                                   (self->entries_[i].write ? POLLOUT : 0));
                fds[i].revents = 0;
            }
        }
        fds[n].fd = self->pipe_[0];
        fds[n].events = POLLIN;
        fds[n].revents = 0;
        // There is no timeout, so only a socket or the pipe ends the wait. A failure such as an
        // interrupting signal starts the round over.
        if (::poll(fds, static_cast<nfds_t>(n + 1), -1) < 0) continue;
        if (fds[n].revents) {
            char drain[64];
            while (::read(self->pipe_[0], drain, sizeof(drain)) > 0) {
            }
        }
        bool active = false;
        // Errors and hang-ups count as activity too, as poll reports them unasked.
        for (int i = 0; i < n && !active; ++i) active = fds[i].revents != 0;
        if (!active) continue;
        {
            // Disarmed until the next poll of the device says what is still wanted.
            PlainGuard guard(self->lock_);
            // If Arm brought a newer set during the poll, the generation differs and that set
            // stays armed.
            if (self->generation_ == generation) self->count_ = 0;
        }
        // Called without the lock, so the wake function may call Arm.
        self->wake_();
    }
}

}  // namespace k7q::host
