// Uncontended lock and semaphore round trips of the k7qThread extension against plain POSIX
// calls on the same thread; the ratios (extension / POSIX time) are printed after the runs.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <semaphore.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "bench/interleaved_rounds.h"
#include "bench/ratio_reporter.h"
#include "launcher/core/threads/locks.h"
#include "launcher/core/threads/semaphores.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"

namespace {

void PosixMutex(benchmark::State& state) {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    for (auto _ : state) {
        pthread_mutex_lock(&m);
        pthread_mutex_unlock(&m);
    }
}

void PosixRecursiveMutex(benchmark::State& state) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_t m;
    pthread_mutex_init(&m, &attr);
    for (auto _ : state) {
        pthread_mutex_lock(&m);
        pthread_mutex_unlock(&m);
    }
    pthread_mutex_destroy(&m);
}

void ExtensionLock(benchmark::State& state) {
    const int32_t lock = k7q::k7qThreadLockCreate();
    for (auto _ : state) {
        k7q::k7qThreadLockAcquire(lock, -1);
        k7q::k7qThreadLockRelease(lock);
    }
    k7q::k7qThreadLockDestroy(lock);
}

void ExtensionRecursiveLock(benchmark::State& state) {
    const int32_t lock = k7q::k7qThreadLockCreateRecursive();
    for (auto _ : state) {
        k7q::k7qThreadLockAcquire(lock, -1);
        k7q::k7qThreadLockRelease(lock);
    }
    k7q::k7qThreadLockDestroy(lock);
}

void PosixSemaphore(benchmark::State& state) {
    sem_t s;
    sem_init(&s, 0, 0);
    for (auto _ : state) {
        sem_post(&s);
        sem_wait(&s);
    }
    sem_destroy(&s);
}

void ExtensionSemaphore(benchmark::State& state) {
    const int32_t sem = k7q::k7qThreadSemCreate(0);
    for (auto _ : state) {
        k7q::k7qThreadSemPost(sem);
        k7q::k7qThreadSemWait(sem, -1);
    }
    k7q::k7qThreadSemDestroy(sem);
}


}  // namespace

BENCHMARK(PosixMutex);
BENCHMARK(ExtensionLock);
BENCHMARK(PosixRecursiveMutex);
BENCHMARK(ExtensionRecursiveLock);
BENCHMARK(PosixSemaphore);
BENCHMARK(ExtensionSemaphore);

int main(int argc, char** argv) {
    bench::InterleavedRounds rounds(argc, argv);
    benchmark::Initialize(rounds.Argc(), rounds.Argv());
    // The launcher always runs more than one thread; a single-threaded process would let the
    // C library skip the atomic operations of its mutexes altogether.
    std::mutex idleLock;
    std::condition_variable idleWake;
    bool idleEnd = false;
    std::thread idle([&] {
        std::unique_lock<std::mutex> hold(idleLock);
        idleWake.wait(hold, [&] { return idleEnd; });
    });
    // The calling thread is the main application thread, running without the system lock.
    k7q::ThreadRecordCreate();
    k7q::ThreadCoreStart();
    k7q::SystemLockRelease();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ExtensionLock", "PosixMutex");
    reporter.PrintTimeRatio("ExtensionRecursiveLock", "PosixRecursiveMutex");
    reporter.PrintTimeRatio("ExtensionSemaphore", "PosixSemaphore");
    k7q::ThreadCoreStop();
    k7q::ThreadRecordRelease();
    benchmark::Shutdown();
    {
        std::lock_guard<std::mutex> hold(idleLock);
        idleEnd = true;
    }
    idleWake.notify_one();
    idle.join();
    return 0;
}
