/*
 * Runs plain functions on detached POSIX threads and wraps a recursive mutex. startThread packs
 * the function and its argument into a heap block, which threadMain takes over on the new thread.
 */
#include "platform/host/Thread.h"

#include <new>
#include <unistd.h>

namespace host {

namespace {

struct ThreadStart {
    ThreadFunction entry;
    void* argument;
};

void* threadMain(void* raw)
{
    // Copied and freed before the call, so the block is gone even when the entry ends through
    // exitThread and never returns here.
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    start.entry(start.argument);
    return nullptr;
}

} // namespace

bool startThread(ThreadFunction entry, void* argument)
{
    if (!entry)
        return false;
    auto* start = new (std::nothrow) ThreadStart{entry, argument};
    if (!start)
        return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete start;
        return false;
    }
    // Nobody joins the thread, so it frees itself when it ends.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, threadMain, start);
    pthread_attr_destroy(&attr);
    // No thread took the block over, so it is still owned here.
    if (rc != 0) {
        delete start;
        return false;
    }
    return true;
}

void exitThread() { pthread_exit(nullptr); }

uint32_t currentThreadId()
{
    // Asked on every hold of the renderer's lock: the system call once per thread.
    thread_local const uint32_t id = static_cast<uint32_t>(gettid());
    return id;
}

RecursiveLock::RecursiveLock()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // With a default mutex, a holder that enters again could wait for itself forever.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

RecursiveLock::~RecursiveLock() { pthread_mutex_destroy(&mutex_); }

void RecursiveLock::enter() { pthread_mutex_lock(&mutex_); }

void RecursiveLock::leave() { pthread_mutex_unlock(&mutex_); }

} // namespace host
