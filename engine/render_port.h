// The render port: the engine's one connection to a render driver. It loads the driver library, makes the
// driver's main object, device and render context, sets up the display object for the requested mode, and
// from then on carries every frame and view bracket, render state, model matrix and light to the render
// context. Its state is class-wide: one static object is built before the entry function.
#pragma once

#include <cstdint>

#include "display/ddraw_display.h"
#include "engine/view.h"
#include "render/gfxi.h"

class tGeometry;

// What the start-up hands the port (filled from the settings word).
struct tPortSettings {
    HWND window;
    int32_t mode;  // 0 window; 1-6 320x200, 640x400 and 640x480 at 8 then 16 bits; 7 the fields below
    int32_t width; // mode 7 only
    int32_t height;
    int32_t depth;
    int32_t hardware;    // 1: hardware and video memory
    int32_t userFlag;    // non-zero: d3draster adds a depth buffer
    char driverPath[96]; // the render-driver library, without its extension
};

// The colour tables every material and texture colour passes through; identities, never changed in game3d.
struct tColourRemap {
    tColourRemap();
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
};
extern tColourRemap g_ColourRemap;

// Five driver lights made once and handed out again after every ClearLights.
class LightPool {
public:
    struct Entry {
        gfxiLight* light;
        int32_t index;
        int32_t next; // next free entry
    };
    static constexpr int kSize = 5;

    void Init(gfxiDevice* device, int n);
    Entry* Take();
    void Reset();
    void ReleaseAll(); // last entry first

    int32_t count = 0;
    int32_t freeHead = 0;
    Entry entries[kSize]{};
};

class tPort {
public:
    static constexpr int kStackDepth = 20;
    static constexpr int kMaxLights = 5;
    static constexpr int kSavedDirections = 20;

    struct StackEntry {
        float matrix[12];
        int32_t savedLightCount;
        int32_t firstSavedLight;
    };
    struct Light {
        gfxiLight* light;
        int32_t index; // in the render context
        float direction[3];
        LightPool::Entry* poolEntry;
    };
    struct SavedDirection {
        int32_t light;
        float direction[3];
    };

    tPort(); // the static object: makes the display object

    static int Open(tPortSettings* settings); // 1, or 0 when the port could not be opened
    static void BeginFrame();
    // Draws the queued 2D text on the back surface, then presents the frame.
    static void EndFrame();

    static void SetView(tView* view);
    static void BeginView();
    static void EndView();
    // Everything drawn before is sorted and drawn before anything after.
    static void NextSortSection();
    static void DrawObject(tGeometry* object);
    // Queues a line of text for the end of the frame, in the colour 0x00RRGGBB.
    static void DrawText(int x, int y, const char* text, uint32_t colour);

    static void SetCameraMatrix(const float m[12]);
    static void PushMatrix();
    static void PopMatrix();
    static void LoadMatrix(const float m[12]);
    static void MultMatrix(const float m[12]);
    static void ApplyMatrix();
    static void TransformPoint(const float src[3], float dst[3]);
    static void ProjectToScreen(const float p[3], float out[3]);

    // The render states SetRenderState takes by number (5, 6 and 9 pass state bits that have no name; 11
    // does nothing).
    enum RenderState : int {
        kDepthSort = 0,
        kFrontToBack = 1,
        kPerspective = 2,
        kLighting = 3,
        kFilter = 4,
        kDither = 7,
        kClearAtViewStart = 8,
        kDepthBuffer = 10,
        kNoExecute = 12,
        kNoDraw = 13,
        kSolid = 14, // the three fill modes: each is selected whatever its on/off value
        kWireframe = 15,
        kPoints = 16,
        kGouraud = 17,
        kFog = 18,
        kMipmap = 19,
        kAlphaBlend = 20,
        kSphereCull = 21,
    };
    static void SetRenderState(int n, int on);
    static void GetRenderStats(uint32_t out[21]);

    // A directional light from a view's light record: its number, or -1 while lighting is off or five
    // lights are in.
    static int AddLight(ViewLight* light);
    static void ClearLights();
    static void TransformLights(const float m[12]);
    static void SaveLights();
    static void RestoreLights(int level);

    static void Resize();
    static void WindowMoved();
    static void SetVideoMode(int width, int height);
    static tDDSurface* GetBackSurface();

    // Class-wide state.
    static tDDraw* display;
    static HMODULE library;
    static gfxiMain* (*createEntry)();
    static gfxiMain* mainObject;
    static gfxiDevice* device;
    static gfxiRenderContext* renderContext;
    static uint32_t opened;
    static tDDSurface* backSurface;
    static StackEntry stack[kStackDepth];
    static int32_t stackTop;
    static Light lights[kMaxLights];
    static int32_t lightCount;
    static uint32_t lightingOn;
    static SavedDirection saved[kSavedDirections];
    static int32_t savedCount;
    static LightPool lightPool;
    static float projection[4]; // x scale, y scale and their reciprocals
    static tView* currentView;
    static uint32_t viewChanged;
    static uint32_t clearedColour;

    // Back to the state of the static object before Open (tests open the port more than once).
    static void ResetForTests();
};

// The static teardown, once, at exit: render context, display object, device, main object.
void EngineShutdown();
