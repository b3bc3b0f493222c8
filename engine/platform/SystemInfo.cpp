/*
 * Holds the one global machine description: install takes ownership of a heap instance, init lets
 * its subclass fill it, and remove deletes it.
 */
#include "engine/platform/SystemInfo.h"

SystemInfo* gSystemInfo = nullptr;

const String kCpuFeatureNames[kCpuFeatureCount] = {
    "FPU", "MMX", "SSE",   "SSE2", "CLFL", "3DNOW", "3DNOW+", "TSC", "CX8",  "CMOV",
    "VME", "DE",  "PSE",   "MSR",  "PAE",  "MCE",   "APIC",   "SEP", "MTRR", "PGE",
    "MCA", "PAT", "PSE36", "FXSR", "DTES", "SS",    "HTT",    "TM1", "MP",   "SSE3",
};

void SystemInfo::install(SystemInfo* info)
{
    // Installing the current instance again must not delete it, or the global would dangle.
    if (gSystemInfo != info)
        delete gSystemInfo;
    gSystemInfo = info;
}

void SystemInfo::remove()
{
    delete gSystemInfo;
    gSystemInfo = nullptr;
}

void SystemInfo::init()
{
    if (gSystemInfo)
        gSystemInfo->fill();
}
