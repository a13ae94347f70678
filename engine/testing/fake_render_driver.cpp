// A render-driver library for the render port's tests: it records the calls it receives, one line each,
// and answers as a test configures it. Loaded by path like the real drivers.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/ddraw_display.h"
#include "engine/testing/test_driver.h"
#include "render/gfxi.h"
#include "shim/export.h"

namespace {

// One text of newline-ended calls, always terminated. fakeDriverLog hands out this very buffer, so
// a caller's pointer sees later calls too and goes empty on a reset.
char s_log[1 << 16];
size_t s_logUsed = 0;

// Appends one line to the log. A line that does not fit is cut, and once the buffer is full
// further calls are dropped silently.
void Note(const char* format, ...) {
    if (s_logUsed + 1 >= sizeof s_log)
        return;
    va_list args;
    va_start(args, format);
    // The size is one byte short of the space left, which keeps room for the newline added below.
    int n = std::vsnprintf(s_log + s_logUsed, sizeof s_log - s_logUsed - 1, format, args);
    va_end(args);
    if (n > 0) {
        // A test that lets the process end reads the calls made on the way out from standard error.
        if (std::getenv("FAKE_GFXI_TRACE"))
            std::fprintf(stderr, "gfxi: %s\n", s_log + s_logUsed);
        // vsnprintf returns the length it wanted, not what it wrote, so a cut line would push the
        // count past the buffer. The limit of 65534 leaves the last two bytes for the newline and
        // the terminator.
        s_logUsed = std::min(s_logUsed + static_cast<size_t>(n), sizeof s_log - 2);
    }
    s_log[s_logUsed++] = '\n';
    s_log[s_logUsed] = '\0';
}

// The answers a test chooses through fakeDriverReset. They are read at different times: status
// when the main object is made, initAnswer in Init, noContext when a context is asked for, and
// kind and caps at each GetInfo.
struct Config {
    uint32_t kind = GFXI_KIND_SOFTWARE;
    uint32_t caps = 0;
    int32_t initAnswer = 1;
    int32_t status = GFXI_STATUS_OK;
    int32_t noContext = 0;
} s_config;

// GetInfo gives out the address of this one object, so a later call also changes what an earlier
// caller sees.
gfxiInfo s_info{6, 2, GFXI_KIND_SOFTWARE, 0, 0, 0, 0, 0};
gfxiStats s_stats{};

class FakeLight final : public gfxiLight {
public:
    explicit FakeLight(int n) : number(n) {}
    // Logged from the destructor, so the line marks the moment the object is really destroyed.
    ~FakeLight() override { Note("Light%d.Release", number); }
    int32_t SetType(int32_t type) override {
        Note("Light%d.SetType %d", number, type);
        return 1;
    }
    void SetDirection(const float* d) override {
        Note("Light%d.SetDirection %g %g %g", number, d[0], d[1], d[2]);
    }
    void SetPosition(const float*) override {}
    void SetColour(const uint8_t* bgr) override {
        // The three bytes are logged in reverse, so 1, 2, 3 appears as 3 2 1.
        Note("Light%d.SetColour %d %d %d", number, bgr[2], bgr[1], bgr[0]);
    }
    void SetUserData(uintptr_t) override {}
    int number;
};

// Logs the calls a test can check and leaves the others to NullContext. State bits are truly kept,
// so GetState reflects earlier SetState calls.
class FakeContext final : public testdriver::NullContext {
public:
    ~FakeContext() override { Note("Context.Release"); }
    void BeginFrame() override { Note("BeginFrame"); }
    void EndFrame() override { Note("EndFrame"); }
    void BeginView() override { Note("BeginView"); }
    void EndView() override { Note("EndView"); }
    // Claims every vertex as transformed without touching any, and leaves no line in the log.
    int32_t TransformVertices(const float*, int32_t count) override { return count; }
    void BeginBatch(float n, float f) override { Note("BeginBatch %g %g", n, f); }
    void EndBatch() override { Note("EndBatch"); }
    gfxiStateFlags GetState() override { return state; }
    void SetState(gfxiStateFlags bits, int32_t on) override {
        Note("SetState 0x%x %d", bits, on);
        // Changes only the bits named: from 0x5, switching 0x4 off leaves 0x1. The call is logged
        // even when nothing changes.
        state = on ? (state | bits) : (state & ~bits);
    }
    void GetStats(gfxiStats** stats) override { *stats = &s_stats; }
    void DisplayChange(int32_t phase) override { Note("DisplayChange %d", phase); }
    void SetClearColour(uint32_t colour) override { Note("SetClearColour 0x%x", colour); }
    void SetLight(int32_t index, gfxiLight*) override { Note("SetLight %d", index); }
    void RemoveLight(int32_t index) override { Note("RemoveLight %d", index); }
    // Indices count up from 0 for each context, and RemoveLight does not free one for reuse.
    int32_t AddLight(gfxiLight*) override {
        Note("AddLight %d", nextLight);
        return nextLight++;
    }
    void SetFog(int32_t mode, float, float, const uint8_t*) override { Note("SetFog %d", mode); }
    void LoadMatrix(const float* m) override {
        Note("LoadMatrix %g %g %g %g %g %g %g %g %g %g %g %g", m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7],
             m[8], m[9], m[10], m[11]);
    }
    void SetViewport(float x, float y, float w, float h) override {
        Note("SetViewport %g %g %g %g", x, y, w, h);
    }
    void SetProjectionScale(float sx, float sy) override { Note("SetProjectionScale %g %g", sx, sy); }
    void SetNear(float z) override { Note("SetNear %g", z); }
    void SetFar(float z) override { Note("SetFar %g", z); }
    intptr_t DriverOption(int32_t id, intptr_t value) override {
        Note("DriverOption %d %ld", id, static_cast<long>(value));
        return 0;
    }

    gfxiStateFlags state = 0;
    int32_t nextLight = 0;
};

// Makes only contexts and lights; geometry, textures, materials and palettes are answered with
// null and not logged.
class FakeDevice final : public gfxiDevice {
public:
    ~FakeDevice() override { Note("Device.Release"); }
    gfxiRenderContext* NewRenderContext() override {
        Note("NewRenderContext");
        return s_config.noContext ? nullptr : new FakeContext();
    }
    gfxiGeometry* NewGeometry() override { return nullptr; }
    gfxiTexture* NewTexture() override { return nullptr; }
    gfxiMat* NewMaterial() override { return nullptr; }
    gfxiLight* NewLight() override {
        Note("NewLight");
        // The number ties a light's later log lines to its creation; each device counts from 0.
        return new FakeLight(lights++);
    }
    gfxiPalette* NewPalette() override { return nullptr; }
    int lights = 0;
};

class FakeMain final : public gfxiMain {
public:
    // Status is copied once here, so a test must call fakeDriverReset before gfxiCreate for it to
    // count.
    FakeMain() { m_status = s_config.status; }
    ~FakeMain() override { Note("Main.Release"); }
    int32_t Init(int32_t version, tDDraw* display, gfxiDevice** device) override {
        // The display object's slots, called from this side of the boundary.
        tDDSurface* back = display->GetBackSurface();
        // Logs what the display object answers when called from inside the driver library; -1
        // stands for no back surface.
        Note("Init %d %dx%d user %u back %d", version, display->GetWidth(), display->GetHeight(),
             display->GetUserFlag(), back ? back->GetKind() : -1);
        // A refused Init clears the device pointer and returns 0, but this main object lives on
        // and still has to be released.
        if (!s_config.initAnswer) {
            *device = nullptr;
            return 0;
        }
        *device = new FakeDevice();
        return 1;
    }
    int32_t GetInfo(gfxiInfo** info) override {
        Note("GetInfo");
        s_info.kind = s_config.kind;
        s_info.caps = s_config.caps;
        *info = &s_info;
        return 1;
    }
};

} // namespace

extern "C" gfxiMain* gfxiCreate() {
    Note("gfxiCreate");
    return new FakeMain();
}

extern "C" const char* fakeDriverLog() {
    return s_log;
}

// Empties the log and replaces all the answers at once. Objects already made stay alive, and their
// later calls go into the fresh log.
extern "C" void fakeDriverReset(uint32_t kind, uint32_t caps, int32_t initAnswer, int32_t status,
                                int32_t noContext) {
    s_logUsed = 0;
    s_log[0] = '\0';
    s_config = Config{kind, caps, initAnswer, status, noContext};
    std::memset(&s_stats, 0, sizeof s_stats);
    uint32_t* words = reinterpret_cast<uint32_t*>(&s_stats);
    // Gives each 32-bit word its own value, from 100 to 120, so a test can tell which counter it
    // was handed. The count must not exceed the size of gfxiStats in words.
    for (int i = 0; i < 21; ++i)
        words[i] = 100 + i;
}

SHIM_EXPORT("gfxiCreate", gfxiCreate)
SHIM_EXPORT("fakeDriverLog", fakeDriverLog)
SHIM_EXPORT("fakeDriverReset", fakeDriverReset)
