// Wakes the application when a watched socket shows activity, so that a waiting yield ends
// early and its poll finds the socket ready. The socket state itself is never touched here:
// one thread sleeps in the OS poll over the handles it was last given, calls the wake
// function once when any of them is ready, and then waits for the next Arm.
#pragma once

#include "launcher/host/host_thread.h"
#include "launcher/host/net/host_sockets.h"

namespace k7q::host {

struct WatchEntry {
    SocketHandle socket;
    bool read, write;
};

class SocketActivityWatch {
public:
    static constexpr int kMost = 64;
    using WakeFn = void (*)();

    bool Start(WakeFn wake);
    void Stop();
    // Replaces the watched set (an empty set watches nothing); a set equal to the armed one
    // changes nothing.
    void Arm(const WatchEntry* entries, int count);

private:
    static void Run(void* self);
    void Nudge();

    PlainLock lock_;
    WatchEntry entries_[kMost] = {};
    int count_ = 0;
    unsigned generation_ = 0;
    bool stop_ = false;
    int pipe_[2] = {-1, -1};
    WakeFn wake_ = nullptr;
    ThreadHandle thread_{};
    bool running_ = false;
};

}  // namespace k7q::host
