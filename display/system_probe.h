// The start-up's measure of the machine: the processor (class, clock speed, MMX and CMOV) and every
// DirectDraw display driver with its memory, its display modes above 8 bits and its Direct3D devices.
#pragma once

#include <cstdint>

#include "shim/d3d.h"
#include "shim/ddraw.h"

// One Direct3D device of a driver.
struct D3DDeviceInfo {
    char name[64];
    char description[64];
    uint32_t hardware; // the hardware description has a colour model
    uint32_t usable;   // RGB colour model and textures in system or video memory
    GUID guid;
    D3DDEVICEDESC deviceDesc; // the hardware description of a hardware device, else the emulation one
};

// One DirectDraw driver.
struct DriverInfo {
    char name[64];
    char description[64];
    uint32_t primary;   // enumerated without a GUID: the primary display driver
    uint32_t capable3D; // DDCAPS_3D
    GUID guid;
    uint32_t videoMemory; // usable video memory in bytes
    uint32_t textureMemoryTotal;
    uint32_t textureMemoryFree;
    DDCAPS caps;
    int32_t modeCount;
    DDSURFACEDESC* modes; // every display mode above 8 bits per pixel
    int32_t deviceCount;
    D3DDeviceInfo* devices;
};

struct SystemProbe {
    SystemProbe() = default;
    ~SystemProbe();
    SystemProbe(const SystemProbe&) = delete;
    SystemProbe& operator=(const SystemProbe&) = delete;
    void FreeDrivers();

    uint32_t cpuid = 0;
    uint32_t mmx = 0;
    uint32_t cmov = 0;
    int32_t driverCount = 0;
    DriverInfo* drivers = nullptr; // driverCount records; a driver that could not be opened leaves its record
                                   // empty at the end
};

// Cycles counted, microseconds elapsed, clock in MHz; all zero without a performance counter.
struct CpuSpeedRecord {
    uint32_t cycles;
    uint32_t microseconds;
    uint32_t mhz;
};

constexpr int32_t kCpuClassUnknown = 0x7FFFFFFF;

// 1 when the second driver enumeration succeeded; *probe gets a new record in any case.
int ProbeSystem(SystemProbe** probe);
void GetCpuInfo(uint32_t* mhz, int32_t* cpuClass);
int32_t CpuClass(); // 3 386, 4 486, 5 Pentium, 6 Pentium with CMOV, kCpuClassUnknown otherwise
int HasCmov();
CpuSpeedRecord CpuSpeed();

// The clocks the speed measure reads; tests put counters of their own here. Each setter answers the
// previous set.
struct CpuClock {
    bool (*counter)(int64_t* ticks);       // the performance counter
    bool (*frequency)(int64_t* perSecond); // its frequency
    uint64_t (*timeStamp)();               // RDTSC
    uint32_t (*processorType)();           // 386, 486, 586 or another
};
CpuClock SetCpuClock(const CpuClock& clock);
CpuClock DefaultCpuClock();
