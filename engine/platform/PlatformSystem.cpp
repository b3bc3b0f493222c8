/*
 * Holds the installed platform object and the lock factory, and converts vectors in place, one
 * component at a time.
 */
#include "engine/platform/PlatformSystem.h"

#include <atomic>
#include <cstring>

#include "engine/platform/CriticalSection.h"

PlatformSystem* gPlatformSystem = nullptr;

namespace {
std::atomic<CriticalSection::Factory> gLockFactory{nullptr};
}

CriticalSection* CriticalSection::create()
{
    // Loaded once, so the null test and the call use the same pointer even if setFactory runs in
    // between.
    Factory factory = gLockFactory.load();
    return factory ? factory() : nullptr;
}

void CriticalSection::setFactory(Factory factory) { gLockFactory.store(factory); }

void PlatformSystem::install(PlatformSystem* platform)
{
    // Installing the current object again must not delete it, or the global would point at freed
    // memory.
    if (gPlatformSystem != platform)
        delete gPlatformSystem;
    gPlatformSystem = platform;
}

void PlatformSystem::destroy()
{
    delete gPlatformSystem;
    gPlatformSystem = nullptr;
}

void PlatformSystem::convertVector3(Vector3& v)
{
    v.x = convertFloat(&v.x);
    v.y = convertFloat(&v.y);
    v.z = convertFloat(&v.z);
}

void PlatformSystem::convertVector4(Vector4& v)
{
    v.x = convertFloat(&v.x);
    v.y = convertFloat(&v.y);
    v.z = convertFloat(&v.z);
    v.w = convertFloat(&v.w);
}
