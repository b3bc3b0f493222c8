// The platform services on the host layer that need no window: sleep, threads
// and the lock, byte order, quit and the fatal alert's text. MacPlatformSystem
// adds the display's part (minimising, the alert's box over a display given
// back); the tests of the libraries that need no window and the headless
// server and client run on this one, which links no video.
#pragma once

#include "engine/platform/CriticalSection.h"
#include "engine/platform/PlatformSystem.h"
#include "platform/host/Thread.h"

// Re-entrant: its holder may enter again and leaves as often as it entered.
class MacCriticalSection : public CriticalSection {
public:
    void enter() override { lock_.enter(); }
    void leave() override { lock_.leave(); }

private:
    host::RecursiveLock lock_;
};

class MacPlatformSystemBase : public PlatformSystem {
public:
    // Registers the platform's lock as the one CriticalSection::create makes.
    MacPlatformSystemBase();

    void sleep(unsigned ms) override;
    [[noreturn]] void criticalError(const String& message) override;
    bool keepRunning() override { return true; }
    void quit() override;
    bool hasRegistry() override { return false; }

    bool createThread(ThreadEntry entry, int unused, void* argument) override;
    [[noreturn]] void exitThread() override;
    unsigned getCurrentThreadId() override;
    bool copyToClipboard(void*, const String&, bool) override { return false; }

    bool isBigEndian() override;
    int convertIntIn(int value) override;
    unsigned convertUIntIn(unsigned value) override;
    short convertShortIn(short value) override;
    unsigned short convertUShortIn(unsigned short value) override;
    int convertIntOut(int value) override;
    unsigned convertUIntOut(unsigned value) override;
    short convertShortOut(short value) override;
    unsigned short convertUShortOut(unsigned short value) override;
    float convertFloat(const void* bytes) override;
    int convertInt32(int value) override;
    double convertDouble(const void* bytes) override;
    int64_t convertInt64(int64_t value) override;

    bool isWindows() override { return false; }
    bool isMac() override { return true; }

protected:
    // The alert on the display, once its text went to stderr; there is no display here.
    virtual void showAlertOnDisplay(const char* title, const char* message)
    {
        (void)title;
        (void)message;
    }
};
