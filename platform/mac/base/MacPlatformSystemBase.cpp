/*
 * Forwards sleep, thread and quit requests to the host layer and converts numbers between
 * little-endian data and the machine's own byte order. Constructing the object registers the lock
 * factory, so it has to exist before locks are created through it. A critical error passes through
 * the report sink, the host's alert and the overridable display alert before the process exits.
 */
#include "platform/mac/base/MacPlatformSystemBase.h"

#include <cstring>

#include "engine/core/Report.h"
#include "platform/host/Alert.h"
#include "platform/host/Clock.h"

namespace {

CriticalSection* makeLock() { return new MacCriticalSection; }

// Swaps bytes from both ends inward: a 32-bit 0x12345678 becomes 0x78563412. Applying it twice
// gives the value back.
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

// Copies instead of casting the pointer, so the data may lie at any alignment.
template <class T>
T fromBytes(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

} // namespace

MacPlatformSystemBase::MacPlatformSystemBase() { CriticalSection::setFactory(makeLock); }

void MacPlatformSystemBase::sleep(unsigned ms) { host::sleep(ms); }

void MacPlatformSystemBase::criticalError(const String& message)
{
    // stderr always, the log too once the console has taken over the reports.
    if (getReportSink())
        reportError("%s\n", message.c_str());
    // The text goes out before the display is touched, so it is not lost if showing the box fails.
    host::fatalAlert("Critical Error", message.c_str());
    showAlertOnDisplay("Critical Error", message.c_str());
    host::exitProcess(1);
}

void MacPlatformSystemBase::quit() { host::requestQuit(); }

bool MacPlatformSystemBase::createThread(ThreadEntry entry, int, void* argument)
{
    return host::startThread(entry, argument);
}

void MacPlatformSystemBase::exitThread() { host::exitThread(); }

unsigned MacPlatformSystemBase::getCurrentThreadId() { return host::currentThreadId(); }

bool MacPlatformSystemBase::isBigEndian()
{
    // The number 1 is stored with its low byte first on a little-endian machine, so a first byte
    // of 0 means big-endian.
    const uint16_t word = 1;
    unsigned char first;
    std::memcpy(&first, &word, 1);
    return first == 0;
}

int MacPlatformSystemBase::convertIntIn(int value) { return isBigEndian() ? reversed(value) : value; }
unsigned MacPlatformSystemBase::convertUIntIn(unsigned value) { return isBigEndian() ? reversed(value) : value; }
short MacPlatformSystemBase::convertShortIn(short value) { return isBigEndian() ? reversed(value) : value; }
unsigned short MacPlatformSystemBase::convertUShortIn(unsigned short value)
{
    return isBigEndian() ? reversed(value) : value;
}
// Reversal is its own inverse, so the outward conversions reuse the inward ones.
int MacPlatformSystemBase::convertIntOut(int value) { return convertIntIn(value); }
unsigned MacPlatformSystemBase::convertUIntOut(unsigned value) { return convertUIntIn(value); }
short MacPlatformSystemBase::convertShortOut(short value) { return convertShortIn(value); }
unsigned short MacPlatformSystemBase::convertUShortOut(unsigned short value) { return convertUShortIn(value); }
int MacPlatformSystemBase::convertInt32(int value) { return convertIntIn(value); }
int64_t MacPlatformSystemBase::convertInt64(int64_t value) { return isBigEndian() ? reversed(value) : value; }

float MacPlatformSystemBase::convertFloat(const void* bytes)
{
    // Through the bits, so a NaN keeps its pattern.
    const uint32_t raw = fromBytes<uint32_t>(bytes);
    const uint32_t bits = isBigEndian() ? reversed(raw) : raw;
    return fromBytes<float>(&bits);
}

double MacPlatformSystemBase::convertDouble(const void* bytes)
{
    // As for floats, the bytes are swapped as an integer and only then read as a double.
    const uint64_t raw = fromBytes<uint64_t>(bytes);
    const uint64_t bits = isBigEndian() ? reversed(raw) : raw;
    return fromBytes<double>(&bits);
}
