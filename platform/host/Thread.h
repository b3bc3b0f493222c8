// Threads and the re-entrant lock.
#pragma once

#include <cstdint>
#include <pthread.h>

namespace host {

using ThreadFunction = void (*)(void* argument);

// Starts a detached thread running entry(argument); false when it cannot be started.
bool startThread(ThreadFunction entry, void* argument);
// Ends the calling thread.
[[noreturn]] void exitThread();
// The kernel's id of the calling thread: unique among live threads and never 0.
uint32_t currentThreadId();

// A lock that its holder may take again; it is free once left as often as entered.
class RecursiveLock {
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void enter();
    void leave();

private:
    pthread_mutex_t mutex_;
};

} // namespace host
