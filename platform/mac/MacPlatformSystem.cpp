#include "platform/mac/MacPlatformSystem.h"

#include <cstring>

#include "engine/core/Report.h"
#include "engine/platform/SystemInfo.h"
#include "platform/host/Alert.h"
#include "platform/host/Clock.h"
#include "platform/host/Display.h"
#include "render/GraphicsSystem.h"

namespace {

CriticalSection* makeLock() { return new MacCriticalSection; }

template <class T>
T reversed(T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = t;
    }
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <class T>
T fromBytes(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

} // namespace

MacPlatformSystem::MacPlatformSystem() { CriticalSection::setFactory(makeLock); }

void MacPlatformSystem::sleep(unsigned ms) { host::sleep(ms); }

void MacPlatformSystem::criticalError(const String& message)
{
    // stderr always, the log too once the console has taken over the reports.
    if (getReportSink())
        reportError("%s\n", message.c_str());
    // Over a captured display the alert could not be seen: give the display back first.
    if (gGraphicsSystem && gGraphicsSystem->isFullscreen() && host::isVideoThread())
        host::releaseDisplay();
    host::fatalAlert("Critical Error", message.c_str());
    host::exitProcess(1);
}

void MacPlatformSystem::quit() { host::requestQuit(); }

void MacPlatformSystem::minimize()
{
    if (!gSystemInfo || gSystemInfo->applicationHidden)
        return;
    gSystemInfo->windowActive = false;
    gSystemInfo->applicationHidden = true;
    if (gGraphicsSystem)
        gGraphicsSystem->onApplicationActivated();
}

bool MacPlatformSystem::createThread(ThreadEntry entry, int, void* argument)
{
    return host::startThread(entry, argument);
}

void MacPlatformSystem::exitThread() { host::exitThread(); }

unsigned MacPlatformSystem::getCurrentThreadId() { return host::currentThreadId(); }

bool MacPlatformSystem::isBigEndian()
{
    const uint16_t word = 1;
    unsigned char first;
    std::memcpy(&first, &word, 1);
    return first == 0;
}

int MacPlatformSystem::convertIntIn(int value) { return isBigEndian() ? reversed(value) : value; }
unsigned MacPlatformSystem::convertUIntIn(unsigned value) { return isBigEndian() ? reversed(value) : value; }
short MacPlatformSystem::convertShortIn(short value) { return isBigEndian() ? reversed(value) : value; }
unsigned short MacPlatformSystem::convertUShortIn(unsigned short value)
{
    return isBigEndian() ? reversed(value) : value;
}
int MacPlatformSystem::convertIntOut(int value) { return convertIntIn(value); }
unsigned MacPlatformSystem::convertUIntOut(unsigned value) { return convertUIntIn(value); }
short MacPlatformSystem::convertShortOut(short value) { return convertShortIn(value); }
unsigned short MacPlatformSystem::convertUShortOut(unsigned short value) { return convertUShortIn(value); }
int MacPlatformSystem::convertInt32(int value) { return convertIntIn(value); }
int64_t MacPlatformSystem::convertInt64(int64_t value) { return isBigEndian() ? reversed(value) : value; }

float MacPlatformSystem::convertFloat(const void* bytes)
{
    // Through the bits, so a NaN keeps its pattern.
    const uint32_t raw = fromBytes<uint32_t>(bytes);
    const uint32_t bits = isBigEndian() ? reversed(raw) : raw;
    return fromBytes<float>(&bits);
}

double MacPlatformSystem::convertDouble(const void* bytes)
{
    const uint64_t raw = fromBytes<uint64_t>(bytes);
    const uint64_t bits = isBigEndian() ? reversed(raw) : raw;
    return fromBytes<double>(&bits);
}
