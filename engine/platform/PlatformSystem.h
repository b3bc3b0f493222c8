// The engine's view of the operating system. The platform layer installs its
// subclass first of all services; the engine reaches it through gPlatformSystem.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/String.h"
#include "engine/core/Vector.h"

using ThreadEntry = void (*)(void* argument);

class PlatformSystem {
public:
    virtual ~PlatformSystem() = default;

    // Deletes a previous platform object and makes this one global.
    static void install(PlatformSystem* platform);
    static void destroy();

    // 0 gives up the rest of the time slice.
    virtual void sleep(unsigned ms) = 0;
    // Tells the user and ends the program with exit status 1.
    [[noreturn]] virtual void criticalError(const String& message) = 0;
    virtual bool keepRunning() = 0;
    // The application event loop returns and shutdown runs.
    virtual void quit() = 0;
    virtual void minimize() = 0;
    virtual bool hasRegistry() = 0;

    // The second value is unused on this platform.
    virtual bool createThread(ThreadEntry entry, int unused, void* argument) = 0;
    [[noreturn]] virtual void exitThread() = 0;
    virtual unsigned getCurrentThreadId() = 0;
    virtual bool copyToClipboard(void* window, const String& text, bool flag) = 0;

    // Between the program's file and network byte order (little-endian) and the host's.
    virtual bool isBigEndian() = 0;
    virtual int convertIntIn(int value) = 0;
    virtual unsigned convertUIntIn(unsigned value) = 0;
    virtual short convertShortIn(short value) = 0;
    virtual unsigned short convertUShortIn(unsigned short value) = 0;
    virtual int convertIntOut(int value) = 0;
    virtual unsigned convertUIntOut(unsigned value) = 0;
    virtual short convertShortOut(short value) = 0;
    virtual unsigned short convertUShortOut(unsigned short value) = 0;
    virtual float convertFloat(const void* bytes) = 0;
    virtual int convertInt32(int value) = 0;
    virtual double convertDouble(const void* bytes) = 0;
    virtual int64_t convertInt64(int64_t value) = 0;

    virtual bool isWindows() = 0;
    virtual bool isMac() = 0;

    void convertVector3(Vector3& v);
    void convertVector4(Vector4& v);

    // The resource loader records itself; the file system gives it its own archive handles.
    void recordWorkerThread() { workerThread_.store(getCurrentThreadId()); }
    bool isWorkerThread() { return workerThread_.load() != 0 && workerThread_.load() == getCurrentThreadId(); }

private:
    std::atomic<unsigned> workerThread_{0};
};

extern PlatformSystem* gPlatformSystem;
