// The processor and display-driver probe.
#include "display/system_probe.h"

#include <cstdio>
#include <cstring>

#include "shim/cpu.h"
#include "shim/winbase.h"
#include "shim/windows.h"
#include "shim/wintime.h"

namespace {

// On failure *ticks stays as it was. The measuring code ignores the result, so a failing counter
// looks to it like one that stands still.
bool DefaultCounter(int64_t* ticks) {
    LARGE_INTEGER v{};
    if (!QueryPerformanceCounter(&v))
        return false;
    *ticks = v.QuadPart;
    return true;
}

bool DefaultFrequency(int64_t* perSecond) {
    LARGE_INTEGER v{};
    if (!QueryPerformanceFrequency(&v))
        return false;
    *perSecond = v.QuadPart;
    return true;
}

uint64_t DefaultTimeStamp() {
    return shim::cpu::read_time_stamp_counter();
}

uint32_t DefaultProcessorType() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwProcessorType;
}

// Shared by the speed and class functions below; SetCpuClock replaces the whole set.
CpuClock s_clock = DefaultCpuClock();

constexpr int kThreadPriorityErrorReturn = 0x7FFFFFFF;

// A counter that stops advancing must not hold the measure for ever: past this many readings the span
// counts as not measured.
constexpr int64_t kMaxCounterReads = 20'000'000;

// The time-critical priority for the measuring span only.
class CriticalPriority {
public:
    // thread is declared before previous and so is set first, which the call for previous relies
    // on. When the old priority cannot be read, neither end changes anything, as there would be
    // nothing to restore.
    CriticalPriority() : thread(GetCurrentThread()), previous(GetThreadPriority(thread)) {
        if (previous != kThreadPriorityErrorReturn)
            SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    }
    ~CriticalPriority() {
        if (previous != kThreadPriorityErrorReturn)
            SetThreadPriority(thread, previous);
    }

private:
    HANDLE thread;
    int previous;
};

// The 386 and 486 measure: the shortest of 40 timings of 4000 bit scans.
CpuSpeedRecord SpeedByBitScan(int32_t cpuClass, int64_t frequency) {
    // -1 means no timing yet. An interruption can only lengthen a run, so the shortest span is the
    // one least disturbed.
    int64_t shortest = -1;
    for (int run = 0; run < 40; ++run) {
        int64_t start = 0, end = 0;
        s_clock.counter(&start);
        // Only the top bit is set, so the scan has to pass 31 clear bits. volatile makes each turn
        // read the word again, which keeps the compiler from working out the scan once and
        // dropping the loop.
        volatile uint32_t word = 0x80000000u;
        uint32_t sink = 0;
        for (int i = 0; i < 4000; ++i)
            sink += static_cast<uint32_t>(__builtin_ctz(word));
        (void)sink;
        s_clock.counter(&end);
        int64_t span = end - start;
        if (shortest < 0 || span < shortest)
            shortest = span;
    }
    CpuSpeedRecord r{};
    // The cycle count is assumed, not measured: 115 a turn for class 3 and 47 otherwise. For class
    // 4 that is 188000 cycles, so a shortest run of 2848 microseconds gives 66 MHz.
    r.cycles = 4000u * (cpuClass == 3 ? 115u : 47u);
    r.microseconds = static_cast<uint32_t>(static_cast<uint64_t>(shortest < 0 ? 0 : shortest) * 1000000u /
                                           static_cast<uint64_t>(frequency));
    // A counter too coarse for the span measures 0: no speed rather than a division by zero.
    r.mhz = r.microseconds ? r.cycles / r.microseconds : 0;
    return r;
}

// One time-stamp measure over at least 1000 counter ticks. False when the counter did not move.
bool MeasureOnce(int64_t frequency, uint64_t* cycles, uint64_t* microseconds) {
    // Lives to the end of the function, so both returns restore the priority.
    CriticalPriority critical;
    int64_t t0 = 0, t1 = 0, t2 = 0;
    uint64_t s1 = 0, s2 = 0;
    s_clock.counter(&t0);
    int64_t reads = 0;
    // Waits for the counter to move at least 50 ticks from t0. t1 and s1 then come from the same
    // turn and start the span together.
    do {
        s_clock.counter(&t1);
        s1 = s_clock.timeStamp();
    } while (t1 - t0 < 50 && ++reads < kMaxCounterReads);
    // Ends the span at least 1000 ticks after t1, again with both clocks read in one turn. reads
    // carries on from the first loop, so the limit covers both; if the first loop used it up, this
    // one reads once and stops.
    do {
        s_clock.counter(&t2);
        s2 = s_clock.timeStamp();
    } while (t2 - t1 < 1000 && ++reads < kMaxCounterReads);
    if (reads >= kMaxCounterReads)
        return false;
    *cycles = s2 - s1;
    *microseconds = static_cast<uint64_t>(t2 - t1) * 100000u / static_cast<uint64_t>(frequency / 10);
    return true;
}

// Cycles over microseconds to the nearest MHz.
uint32_t RoundedMhz(uint64_t cycles, uint64_t microseconds) {
    if (!microseconds)
        return 0;
    // Only a remainder above half rounds up: over 100 microseconds, 26650 cycles give 266 and
    // 26651 give 267.
    uint64_t q = cycles / microseconds;
    if (cycles % microseconds > microseconds / 2)
        ++q;
    return static_cast<uint32_t>(q);
}

// Repeats MeasureOnce up to 20 times and stops early once the last three speeds agree. The result
// comes from the totals of all the measures taken, not only of those three.
CpuSpeedRecord SpeedByTimeStamp(int64_t frequency) {
    // MeasureOnce divides by frequency / 10, which is 0 for a frequency below 10.
    if (frequency / 10 == 0)
        return CpuSpeedRecord{};
    uint64_t totalCycles = 0, totalMicroseconds = 0;
    uint32_t tries[20] = {};
    int count = 0;
    while (count < 20) {
        uint64_t cycles = 0, microseconds = 0;
        // A failed measure ends the series but keeps the earlier totals; if the first one fails,
        // the record stays zero.
        if (!MeasureOnce(frequency, &cycles, &microseconds))
            break;
        totalCycles += cycles;
        totalMicroseconds += microseconds;
        tries[count++] = RoundedMhz(cycles, microseconds);
        if (count >= 3) {
            int64_t a = tries[count - 1], b = tries[count - 2], c = tries[count - 3];
            // Comparing 3 * v with the sum tests, without a division, that each speed lies within
            // 1 MHz of the mean. 266, 267 and 268 pass (804 - 801 = 3); 266, 266 and 268 do not
            // (804 - 800 = 4).
            int64_t sum = a + b + c;
            auto close = [sum](int64_t v) { return (3 * v - sum <= 3) && (sum - 3 * v <= 3); };
            if (close(a) && close(b) && close(c))
                break;
        }
    }
    CpuSpeedRecord r{};
    r.cycles = static_cast<uint32_t>(totalCycles);
    r.microseconds = static_cast<uint32_t>(totalMicroseconds);
    if (!totalMicroseconds)
        return r;
    // Whole MHz, then up by one when the first decimal is 6 or more, that decimal having been raised by
    // one when the second decimal is 6 or more.
    uint64_t mhz = totalCycles / totalMicroseconds;
    // With 26656 cycles in 100 microseconds the decimals are 5 and 6: the 6 raises the 5 to 6, and
    // that raises 266 to 267. With 26655 the result stays 266.
    uint64_t hundredths = totalCycles * 100 / totalMicroseconds;
    uint64_t first = (hundredths / 10) % 10;
    uint64_t second = hundredths % 10;
    if (second >= 6)
        ++first;
    if (first >= 6)
        ++mhz;
    r.mhz = static_cast<uint32_t>(mhz);
    return r;
}

// --- driver enumeration ---------------------------------------------------------------------------------

BOOL CountDriver(GUID*, LPSTR, LPSTR, LPVOID context) {
    ++*static_cast<int32_t*>(context);
    return DDENUMRET_OK;
}

// Context of the second driver pass. next moves on only for a driver that was opened, so the
// filled records stay together at the front.
struct FillState {
    SystemProbe* probe;
    int32_t next; // the record the next opened driver fills
};

// Must apply the same depth test as CopyMode, since this count sizes the array CopyMode fills.
HRESULT CountMode(LPDDSURFACEDESC mode, LPVOID context) {
    if (mode->ddpfPixelFormat.dwRGBBitCount > 8)
        ++*static_cast<int32_t*>(context);
    return DDENUMRET_OK;
}

// Context of CopyMode: room is the size of the array, used the modes stored so far, which becomes
// modeCount.
struct ModeCopy {
    DDSURFACEDESC* modes;
    int32_t room;
    int32_t used;
};

HRESULT CopyMode(LPDDSURFACEDESC mode, LPVOID context) {
    auto* copy = static_cast<ModeCopy*>(context);
    if (mode->ddpfPixelFormat.dwRGBBitCount <= 8)
        return DDENUMRET_OK;
    if (copy->used >= copy->room)
        return DDENUMRET_CANCEL; // more modes than the first pass counted: keep what fits
    copy->modes[copy->used++] = *mode;
    return DDENUMRET_OK;
}

HRESULT CountDevice(LPGUID, LPSTR, LPSTR, LPD3DDEVICEDESC, LPD3DDEVICEDESC, LPVOID context) {
    ++*static_cast<int32_t*>(context);
    return D3DENUMRET_OK;
}

struct DeviceCopy {
    D3DDeviceInfo* devices;
    int32_t room;
    int32_t used;
};

// Fills one record per device that has both descriptions. A device lacking one was still counted,
// so used can end below room.
HRESULT CopyDevice(LPGUID guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware,
                   LPD3DDEVICEDESC emulation, LPVOID context) {
    auto* copy = static_cast<DeviceCopy*>(context);
    if (copy->used >= copy->room)
        return D3DENUMRET_CANCEL; // more devices than the first pass counted: keep what fits
    if (!hardware || !emulation)
        return D3DENUMRET_OK;
    D3DDeviceInfo& device = copy->devices[copy->used++];
    std::snprintf(device.name, sizeof device.name, "%s", name ? name : "");
    std::snprintf(device.description, sizeof device.description, "%s", description ? description : "");
    // A colour model of 0 in the hardware description means the device is emulated; usable and
    // deviceDesc then follow the emulation description.
    device.hardware = hardware->dcmColorModel != 0 ? 1 : 0;
    const D3DDEVICEDESC& chosen = device.hardware ? *hardware : *emulation;
    const bool rgb = (chosen.dcmColorModel & D3DCOLOR_RGB) != 0;
    const bool textures =
        (chosen.dwDevCaps & (D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY)) != 0;
    device.usable = rgb && textures ? 1 : 0;
    if (guid)
        device.guid = *guid;
    device.deviceDesc = chosen;
    return D3DENUMRET_OK;
}

// Bytes the visible desktop takes: 1024 x 768 at 16 bits gives 1572864.
uint32_t DesktopBytes() {
    HDC screen = GetDC(nullptr);
    uint64_t bytes = static_cast<uint64_t>(GetDeviceCaps(screen, HORZRES)) *
                     static_cast<uint64_t>(GetDeviceCaps(screen, VERTRES)) *
                     static_cast<uint64_t>(GetDeviceCaps(screen, BITSPIXEL)) / 8;
    ReleaseDC(nullptr, screen);
    return static_cast<uint32_t>(bytes);
}

// Opens one driver and fills the next record. A driver that cannot be opened is passed over and
// the enumeration goes on, so one bad driver does not hide the others.
BOOL FillDriver(GUID* guid, LPSTR description, LPSTR name, LPVOID context) {
    auto* state = static_cast<FillState*>(context);
    if (state->next >= state->probe->driverCount)
        return DDENUMRET_CANCEL; // a driver appeared between the two passes
    IDirectDraw* dd = nullptr;
    if (DirectDrawCreate(guid, &dd, nullptr) != DD_OK || !dd)
        return DDENUMRET_OK;
    // QueryInterface hands out a reference of its own, so from here dd and dd2 each need a Release
    // on every way out.
    IDirectDraw2* dd2 = nullptr;
    if (dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)) != DD_OK || !dd2) {
        dd->Release();
        return DDENUMRET_OK;
    }
    DriverInfo& info = state->probe->drivers[state->next++];
    std::snprintf(info.name, sizeof info.name, "%s", name ? name : "");
    std::snprintf(info.description, sizeof info.description, "%s", description ? description : "");
    info.primary = guid ? 0 : 1;
    if (guid)
        info.guid = *guid;
    // DirectDraw requires the size to be set before the call.
    info.caps.dwSize = sizeof(DDCAPS);
    // The record is already taken, so it stays with its names and GUID but without modes or
    // devices.
    if (dd2->GetCaps(&info.caps, nullptr) != DD_OK) {
        dd2->Release();
        dd->Release();
        return DDENUMRET_OK;
    }
    DDSCAPS textures{DDSCAPS_TEXTURE};
    DWORD total = 0, free = 0;
    dd2->GetAvailableVidMem(&textures, &total, &free);
    info.textureMemoryTotal = total;
    info.textureMemoryFree = free;
    dd2->Release();
    // The primary driver's free memory leaves out what the desktop occupies, so that is added
    // back: 2621440 free plus 1572864 for the desktop makes 4194304.
    info.videoMemory = info.primary ? info.caps.dwVidMemFree + DesktopBytes() : info.caps.dwVidMemTotal;

    // Two passes, one to count and one to copy. With no mode above 8 bits, modes stays null and
    // modeCount 0.
    int32_t modes = 0;
    dd->EnumDisplayModes(0, nullptr, &modes, CountMode);
    if (modes > 0) {
        ModeCopy copy{new DDSURFACEDESC[static_cast<size_t>(modes)](), modes, 0};
        dd->EnumDisplayModes(0, nullptr, &copy, CopyMode);
        // The record now owns the array; FreeDrivers deletes it.
        info.modes = copy.modes;
        info.modeCount = copy.used;
    }
    info.capable3D = (info.caps.dwCaps & DDCAPS_3D) ? 1 : 0;
    // Without Direct3D, or with no device, the record keeps a null devices and a count of 0.
    IDirect3D* d3d = nullptr;
    if (dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)) == DD_OK && d3d) {
        int32_t devices = 0;
        if (d3d->EnumDevices(CountDevice, &devices) == D3D_OK && devices > 0) {
            DeviceCopy copy{new D3DDeviceInfo[static_cast<size_t>(devices)](), devices, 0};
            d3d->EnumDevices(CopyDevice, &copy);
            info.devices = copy.devices;
            info.deviceCount = copy.used;
        }
        d3d->Release();
    }
    dd->Release();
    return DDENUMRET_OK;
}

} // namespace

CpuClock DefaultCpuClock() {
    return CpuClock{DefaultCounter, DefaultFrequency, DefaultTimeStamp, DefaultProcessorType};
}

// The four functions are called without a null test, so the caller must fill in each one.
CpuClock SetCpuClock(const CpuClock& clock) {
    CpuClock previous = s_clock;
    s_clock = clock;
    return previous;
}

SystemProbe::~SystemProbe() {
    FreeDrivers();
}

// Deletes the arrays inside the records before the records themselves. Clearing the pointer makes
// a second call, such as the destructor's, do nothing.
void SystemProbe::FreeDrivers() {
    if (drivers) {
        for (int32_t i = 0; i < driverCount; ++i) {
            delete[] drivers[i].modes;
            delete[] drivers[i].devices;
        }
        delete[] drivers;
    }
    drivers = nullptr;
}

// The caller owns the new probe and must delete it, also when the result is 0. *out is set first,
// so the processor flags are there even if the enumeration fails.
int ProbeSystem(SystemProbe** out) {
    auto* probe = new SystemProbe();
    *out = probe;
    probe->cpuid = shim::cpu::cpuid_present() ? 1 : 0;
    if (shim::cpu::cpuid_present()) {
        uint32_t features = shim::cpu::cpuid(1).edx;
        probe->cmov = (features & shim::cpu::kFeatureCmov) ? 1 : 0;
        probe->mmx = (features & shim::cpu::kFeatureMmx) ? 1 : 0;
    }
    int32_t count = 0;
    if (DirectDrawEnumerateA(CountDriver, &count) != DD_OK)
        return 0;
    probe->FreeDrivers();
    probe->driverCount = count;
    // The () clears the records, so FreeDrivers can delete the null arrays of any that were never
    // filled. driverCount is set before the second pass because FillDriver uses it as its limit.
    probe->drivers = new DriverInfo[static_cast<size_t>(count > 0 ? count : 0)]();
    FillState state{probe, 0};
    return DirectDrawEnumerateA(FillDriver, &state) == DD_OK ? 1 : 0;
}

// Asks the processor itself, not s_clock: a test clock that reports 586 still gets class 5 or 6 by
// the real machine. The presence test comes first because older processors lack the CPUID
// instruction.
int HasCmov() {
    return shim::cpu::cpuid_present() && (shim::cpu::cpuid(1).edx & shim::cpu::kFeatureCmov) ? 1 : 0;
}

int32_t CpuClass() {
    switch (s_clock.processorType()) {
    case 586:
        return HasCmov() ? 6 : 5;
    case 486:
        return 4;
    case 386:
        return 3;
    default:
        return kCpuClassUnknown;
    }
}

// Classes 3 and 4 are timed by bit scans, the rest by the time-stamp counter. kCpuClassUnknown is
// the largest int32_t, so an unknown processor takes the time-stamp way too.
CpuSpeedRecord CpuSpeed() {
    int64_t frequency = 0;
    if (!s_clock.frequency(&frequency) || frequency <= 0)
        return CpuSpeedRecord{};
    int32_t cpuClass = CpuClass();
    if (cpuClass < 5)
        return SpeedByBitScan(cpuClass, frequency);
    return SpeedByTimeStamp(frequency);
}

// Runs the whole speed measure again at each call; neither pointer may be null.
void GetCpuInfo(uint32_t* mhz, int32_t* cpuClass) {
    *mhz = CpuSpeed().mhz;
    *cpuClass = CpuClass();
}
