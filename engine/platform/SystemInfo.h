// The machine description and the application's state on it. The platform
// installs its subclass; the engine reaches it through gSystemInfo.
#pragma once

#include <bitset>
#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"

constexpr int kCpuFeatureCount = 30;
// Names of the processor feature flags, flag i for name i.
extern const String kCpuFeatureNames[kCpuFeatureCount];

struct CpuInfo {
    String vendor;
    String name;
    String description;
    uint32_t family = 0;
    uint32_t speed = 0;
    std::bitset<kCpuFeatureCount> features;
};

struct SoundCardInfo {
    String name;
    String driver;
    String version;
};

struct LocationInfo {
    String country;
    String language;
    String region;
    String timeZone;
    String currency;
    String codePage;
};

struct DriveInfo {
    String name;
    String type;
    String fileSystem;
};

struct DrivesInfo {
    DrivesInfo() = default;
    ~DrivesInfo() { drives.deleteMembers(); }
    DrivesInfo(const DrivesInfo&) = delete;
    DrivesInfo& operator=(const DrivesInfo&) = delete;
    Array<DriveInfo*> drives;
};

struct ComputerInfo {
    String name;
    String user;
    String system;
    String version;
};

class SystemInfo {
public:
    SystemInfo() = default;
    virtual ~SystemInfo() = default;
    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    // Deletes the installed instance, if any, and makes this one global.
    static void install(SystemInfo* info);
    // Deletes the installed instance.
    static void remove();
    // Fills the installed instance.
    static void init();

    virtual void fill() = 0;

    String description;
    CpuInfo cpu;
    SoundCardInfo soundCard;
    LocationInfo location;
    uint32_t memory = 0;
    // Seconds before a held key repeats in text entry, and between repeats.
    float keyRepeatDelay = 0.0f;
    float keyRepeatInterval = 0.0f;
    DrivesInfo drives;
    ComputerInfo computer;
    bool windowActive = true;
    bool applicationHidden = false;
};

extern SystemInfo* gSystemInfo;
