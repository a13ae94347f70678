/*
 * Sets up a full match in one process, steps it by hand and turns its drawn frames into RGB
 * pictures that can be compared, shrunk and kept as BMP files. The constructor builds in order of
 * need: render port, services, game data, animation tables, world, then the match, and an early
 * return leaves `ok` false. Frame moves the match clock and ticks once, and RunUntil and RunToDrop
 * are loops over it. Look places the world camera for the next drawn frame, and Capture reads the
 * back surface afterwards.
 */
#include "present/testing/match_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/block_reader.h"
#include "base/file_access.h"
#include "base/timer_wheel.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "engine/inventory.h"
#include "engine/render_port.h"
#include "match/game_data.h"
#include "match/lineup.h"
#include "match/match_profile.h"
#include "match/motion_index_tables.h"
#include "match/motion_tables.h"
#include "match/testing/match_harness.h"
#include "match/testing/stand_in_teams.h"
#include "present/camera_director.h"
#include "present/frame_render.h"
#include "present/match_loop.h"
#include "present/world.h"
#include "shim/machine/ddraw.h"
#include "shim/winuser.h"

namespace {

constexpr double kPi = 3.14159265358979;

HWND ViewWindow() {
    // Made on the first call and shared by later views in the process. A popup has no border, so
    // its client area is the full 640 x 480.
    static HWND window = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "match view";
        RegisterClassA(&wc);
        return CreateWindowExA(0, wc.lpszClassName, "match view", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                               nullptr, nullptr, nullptr, nullptr);
    }();
    return window;
}

} // namespace

class MatchView::Clock {
public:
    // The manual clock the match ticks by; the frame's millisecond clock runs on by itself, so the pacing
    // never waits.
    class ManualMatchClock : public MatchClockSource {
    public:
        int64_t Counter() override { return now; }
        // One count is a sixtieth of a second, so a frame of 2 ticks stands for 1/30 s of play.
        int64_t Frequency() override { return 60; }
        int64_t now = 0;
    };

    class FastFrameClock : public FrameClock {
    public:
        // Time passes by being read, 1 ms a call here and 10 ms in Milliseconds, so it depends on
        // the number of calls and not on the speed of the machine.
        int64_t Counter() override { return counter += 1000; }
        int64_t Frequency() override { return 1000000; }
        uint32_t Milliseconds() override { return ms += 10; }
        void Idle() override {}
        int64_t counter = 0;
        uint32_t ms = 0;
    };

    ManualMatchClock match;
    FastFrameClock frame;
};

// ---------------------------------------------------------------------------------------------------------
// Pictures

double Picture::DifferentPixels(const Picture& other, int threshold) const {
    // Two empty pictures also count as fully different, so a failed Capture cannot pass as a
    // match, and the division below never meets zero pixels.
    if (width != other.width || height != other.height || rgb.size() != other.rgb.size() || rgb.empty())
        return 1.0;
    size_t different = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(rgb[i + c]) - int(other.rgb[i + c])) > threshold) {
                ++different;
                // A pixel counts once even if all three channels differ; a difference equal to the
                // threshold does not count.
                break;
            }
    return static_cast<double>(different) / static_cast<double>(rgb.size() / 3);
}

Picture Picture::Quartered() const {
    Picture q;
    // Integer division drops up to three columns and rows at the right and bottom: a width of 642
    // gives 160.
    q.width = width / 4;
    q.height = height / 4;
    q.rgb.assign(static_cast<size_t>(q.width) * q.height * 3, 0);
    for (int y = 0; y < q.height; ++y)
        for (int x = 0; x < q.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += rgb[(static_cast<size_t>(y * 4 + dy) * width + (x * 4 + dx)) * 3 + c];
                q.rgb[(static_cast<size_t>(y) * q.width + x) * 3 + c] = static_cast<uint8_t>(sum / 16);
            }
    return q;
}

bool WriteBmp(const Picture& p, const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    if (!f)
        return false;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const uint32_t stride = (static_cast<uint32_t>(p.width) * 3 + 3) & ~3u;
    const uint32_t size = 54 + stride * static_cast<uint32_t>(p.height);
    auto u16 = [&f](uint16_t v) { f.put(char(v & 0xFF)).put(char(v >> 8)); };
    auto u32 = [&](uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    };
    u16(0x4D42);
    u32(size);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(p.width));
    u32(static_cast<uint32_t>(p.height));
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i)
        u32(0);
    // A positive height in the header means the rows are stored bottom first, and each pixel goes
    // out as blue, green, red.
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            f.put(char(c[2])).put(char(c[1])).put(char(c[0]));
        }
        for (uint32_t k = static_cast<uint32_t>(p.width) * 3; k < stride; ++k)
            f.put(0);
    }
    return bool(f);
}

bool ReadBmp(const std::string& path, Picture* p) {
    std::ifstream f(path, std::ios::binary);
    // A file that does not open gives an empty buffer, which the size check turns down. The
    // picture is not touched until the last check has passed.
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u32 = [&b](size_t at) {
        return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                        uint32_t(b[at + 3]) << 24
                                  : 0u;
    };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | b[29] << 8) != 24)
        return false;
    const uint32_t offset = u32(10);
    const int width = static_cast<int>(u32(18)), height = static_cast<int>(u32(22));
    // A negative height, which marks a file stored top row first, is refused here too.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    // Summed in 64 bits, so a huge offset cannot wrap round and pass the check; after it the pixel
    // loop needs no bounds tests.
    if (offset + static_cast<uint64_t>(stride) * height > b.size())
        return false;
    p->width = width;
    p->height = height;
    p->rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s =
                &b[offset + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3];
            uint8_t* d = &p->rgb[(static_cast<size_t>(y) * width + x) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return true;
}

// ---------------------------------------------------------------------------------------------------------

MatchView::MatchView(uint32_t seed, int periodMinutes, bool directed, const char* driverPath, bool hardware)
    : crt(seed), clock(new Clock) {
    SetFatalBox([](const char* text) {
        std::fprintf(stderr, "check: %s\n", text);
        return true;
    });
    SetDebugOutput([](const char*) {});
    if (hardware) {
        shim::ddraw::DriverSpec board;
        board.has3d = true;
        shim::ddraw::set_drivers(&board, 1);
    }
    tPort::ResetForTests();
    tPortSettings settings{};
    settings.window = ViewWindow();
    settings.hardware = hardware ? 1 : 0;
    settings.userFlag = hardware ? 1 : 0;
    settings.mode = 0;
    settings.width = 640;
    settings.height = 480;
    settings.depth = 16;
    std::snprintf(settings.driverPath, sizeof settings.driverPath, "%s",
                  driverPath ? driverPath : SOFTRASTER_PATH);
    InitInventorySections();
    // From here on a failure leaves `match` null, so callers must test `ok` before Frame, which
    // uses it unchecked. The destructor copes with either early return.
    if (tPort::Open(&settings) != 1)
        return;
    DisplayReadPixelFormat();
    InitSystemServices(31, "");
    InitFileDevice();
    FileAccess::LocateCd();
    // The port code only borrows this clock; the destructor takes it back before the member is
    // destroyed.
    SetFrameClock(&clock->frame);

    data = AllocGameData();
    data->setup.SetMatchDefaults();
    data->setup.SetPeriodMinutes(static_cast<uint8_t>(periodMinutes));
    // Everything drawn: crowd, boards, benches, glass, ice, shadows, perspective correction.
    for (int option = 0; option < kDrawingOptions; ++option)
        data->setup.SetDrawingOption(DrawingOption(option), 1);
    FillStandInLineup(data);
    AnimTables::Init();
    BuildRefereeAnimTables();
    BuildGoalieAnimTables();
    SetMatchProfile(&kGame3dProfile);

    // The world comes after the port is open, because its rig makes its view the port's current
    // one while being constructed.
    world = new World;
    g_World = world;
    world->Activate(kActivateMatch);
    if (!world->ArtLoaded())
        return;

    MatchEnvironment env;
    env.scene = world;
    // Only the directed camera is given PlaceWorldCamera to call; the other gets no such function,
    // which leaves the world camera to Look.
    if (directed)
        env.makeCamera = [] {
            return std::unique_ptr<CameraDirectorInterface>(
                new CameraDirector(&g_LastFrameElapsedSeconds, PlaceWorldCamera));
        };
    else
        env.makeCamera = [] { return std::unique_ptr<CameraDirectorInterface>(new CameraDirector); };
    env.clock = &clock->match;
    // The match draws its random numbers from this object's generator through `this`, so the view
    // must stay at one address while the match lives.
    env.rand15 = [this] { return crt.Next(); };
    match = std::make_unique<Match>(periodMinutes * 60 * kClockSecond, env);
    g_Match = match.get();
    ok = true;
}

MatchView::~MatchView() {
    g_Match = nullptr;
    // The match goes first, by hand: it holds the world as its scene, and `crt` and `clock`, which
    // it also uses, are declared after it and would otherwise be destroyed before it. The art is
    // then unloaded while the port is still open.
    match.reset();
    if (world)
        world->UnloadArt();
    delete world;
    g_World = nullptr;
    if (data)
        FreeGameData();
    SetMatchProfile(nullptr);
    SetFrameClock(nullptr);
    tPort::ResetForTests();
    SetFatalBox(nullptr);
    SetDebugOutput(nullptr);
}

MatchPhase MatchView::Frame(int ticks) {
    // The clock moves before the tick, so this very tick sees the new time.
    clock->match.now += ticks;
    return match->Tick();
}

bool MatchView::RunUntil(const std::function<bool()>& done, int maxFrames, int ticks) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        // At least one frame runs even if the predicate already holds, unless the limit is 0,
        // which gives false at once.
        Frame(ticks);
        if (done())
            return true;
    }
    return false;
}

bool MatchView::RunToDrop(int maxFrames) {
    return RunUntil([this] { return PuckDropped(*match); }, maxFrames);
}

void MatchView::Look(int eyeX, int eyeY, int height, int targetX, int targetY, int fov) {
    // The rink's y is the engine's z, and the target lies at height 0, so the drop is the whole
    // eye height.
    const double dx = (targetX - eyeX) / 10.0, dz = (targetY - eyeY) / 10.0, dy = -height / 10.0;
    const double heading = std::atan2(dx, dz);
    const double pitch = std::atan2(-dy, std::sqrt(dx * dx + dz * dz));
    // Half a turn is 32768. An eye 100 up and 100 away looks down 45 degrees, 8192; it is passed
    // as -8192 and SetCamera's 0x10000 - pitch brings it back to 8192 in 16 bits. A heading of
    // -16384 is masked to 49152.
    const auto toAngle = [](double radians) {
        return static_cast<int32_t>(std::lround(radians * 32768.0 / kPi));
    };
    world->SetCamera(eyeX, eyeY, height, -toAngle(pitch), toAngle(heading) & 0xFFFF, 0, fov);
}

Picture MatchView::Capture() {
    Picture p;
    tDDSurface* back = tPort::display ? tPort::display->GetBackSurface() : nullptr;
    // No surface gives an empty picture, while a failed lock below gives a black one of full size.
    if (!back)
        return p;
    DDSURFACEDESC desc{};
    back->GetSurfaceDesc(&desc);
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    p.width = static_cast<int>(desc.dwWidth);
    p.height = static_cast<int>(desc.dwHeight);
    p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
    auto* pixels = static_cast<uint8_t*>(back->Lock(0));
    if (!pixels)
        return p;
    const int pitch = back->GetPitch();
    // Scales a masked field to 0-255: with a red mask of 0xF800 the shift is 11 and the maximum
    // 31, so 16 becomes 16 * 255 / 31 = 131. A zero mask must leave early, as it has no lowest bit
    // and would divide by zero.
    auto channel = [](uint32_t v, uint32_t mask) {
        if (!mask)
            return uint8_t(0);
        const int shift = __builtin_ctz(mask);
        const uint32_t max = mask >> shift;
        return static_cast<uint8_t>(((v & mask) >> shift) * 255 / max);
    };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint16_t v;
            // Rows are stepped by the surface's pitch, which may be more than width * 2; the
            // 2-byte pixel fits the 16-bit depth the port was opened with.
            std::memcpy(&v, pixels + static_cast<size_t>(y) * pitch + x * 2, 2);
            uint8_t* d = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            d[0] = channel(v, f.dwRBitMask);
            d[1] = channel(v, f.dwGBitMask);
            d[2] = channel(v, f.dwBBitMask);
        }
    back->Unlock();
    return p;
}
