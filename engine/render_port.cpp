// The render port: driver loading, display set-up, frames, render states, the matrix stack and lights.
#include "engine/render_port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "engine/camera.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/matrix.h"
#include "engine/prim2d.h"
#include "shim/winbase.h"

// Every table starts as the identity, so colours pass unchanged until an entry is rewritten.
tColourRemap::tColourRemap() {
    for (int i = 0; i < 256; ++i)
        red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
}
tColourRemap g_ColourRemap;

// ---------------------------------------------------------------------------------------------------------

void LightPool::Init(gfxiDevice* device, int n) {
    if (count > 0 || !device)
        return; // made once
    if (n > kSize)
        n = kSize;
    // The free list is kept as indices: each entry names its successor, and the last one names
    // count, which Take reads as the end. With n = 4 the links are 1, 2, 3, 4.
    for (int i = 0; i < n; ++i)
        entries[i] = Entry{device->NewLight(), i, i + 1};
    count = n;
    freeHead = 0;
}

// Hands out the head of the free list, or null when the list is used up. Entries go back all at
// once, through Reset.
LightPool::Entry* LightPool::Take() {
    if (freeHead >= count)
        return nullptr;
    Entry* e = &entries[freeHead];
    freeHead = e->next;
    return e;
}

// Relinks every entry but keeps the driver lights, so they are reused rather than made again.
// Entries handed out earlier must be dropped first, as Take will give them out once more.
void LightPool::Reset() {
    for (int i = 0; i < count; ++i)
        entries[i].next = i + 1;
    freeHead = 0;
}

void LightPool::ReleaseAll() {
    for (int i = count - 1; i >= 0; --i) {
        if (entries[i].light)
            entries[i].light->Release();
        entries[i] = Entry{};
    }
    count = 0;
    freeHead = 0;
}

// ---------------------------------------------------------------------------------------------------------

tDDraw* tPort::display = nullptr;
HMODULE tPort::library = nullptr;
gfxiMain* (*tPort::createEntry)() = nullptr;
gfxiMain* tPort::mainObject = nullptr;
gfxiDevice* tPort::device = nullptr;
gfxiRenderContext* tPort::renderContext = nullptr;
uint32_t tPort::opened = 0;
tDDSurface* tPort::backSurface = nullptr;
tPort::StackEntry tPort::stack[kStackDepth];
int32_t tPort::stackTop = 0;
tPort::Light tPort::lights[kMaxLights];
int32_t tPort::lightCount = 0;
uint32_t tPort::lightingOn = 0;
tPort::SavedDirection tPort::saved[kSavedDirections];
int32_t tPort::savedCount = 0;
LightPool tPort::lightPool;
float tPort::projection[4] = {1, 1, 1, 1};
tView* tPort::currentView = nullptr;
uint32_t tPort::viewChanged = 0;
uint32_t tPort::clearedColour = 0;

namespace {

bool s_shutDown = false;

tPort s_thePort; // built with the other static objects, before the entry function

// The display modes of the settings' mode index 1-6: width, height, depth.
constexpr int kFixedModes[6][3] = {{320, 200, 8},  {320, 200, 16}, {640, 400, 8},
                                   {640, 400, 16}, {640, 480, 8},  {640, 480, 16}};

} // namespace

// What a view's bracket calls in the port.
const tViewPortCalls kViewCalls = {tPort::SetView,     tPort::BeginView, tPort::SetCameraMatrix,
                                   tPort::ClearLights, tPort::AddLight,  tPort::EndView};

// Runs for the static instance and again from ResetForTests. It works on class-wide members: the
// view calls are registered and a display exists before Open is called.
tPort::tPort() {
    SetViewPortCalls(&kViewCalls);
    opened = 0;
    display = new tDDraw();
    FatalCheck(display != nullptr, "Could not initialize DirectDraw!");
}

// Readies the class-wide state for another Open. EngineShutdown releases nothing unless Open
// succeeded, so the objects of an opening that failed halfway are released here; after a full
// shutdown those pointers are null and are skipped.
void tPort::ResetForTests() {
    EngineShutdown();
    DisplayForgetSurfaces();
    // What a failed opening left behind.
    lightPool.ReleaseAll();
    if (renderContext)
        renderContext->Release();
    delete display;
    display = nullptr;
    if (device)
        device->Release();
    if (mainObject)
        mainObject->Release();
    library = nullptr;
    createEntry = nullptr;
    mainObject = nullptr;
    device = nullptr;
    renderContext = nullptr;
    backSurface = nullptr;
    stackTop = 0;
    lightCount = 0;
    lightingOn = 0;
    savedCount = 0;
    lightPool = LightPool{};
    clearedColour = 0;
    currentView = nullptr;
    viewChanged = 0;
    s_shutDown = false;
    tPort fresh; // the constructor's work on the class-wide state
}

// Works through steps that depend on each other: library, entry function, main object, display,
// device, render context, back surface. The first failure returns 0, leaving what was already made
// in place and opened unset. mode is 0 for a window, 1 to 6 for a fixed mode and 7 for the size
// and depth in settings; other values fail.
int tPort::Open(tPortSettings* settings) {
    // Each check that fails stops here even when the user chose to go on: what follows would use the
    // missing library or object.
    library = LoadLibraryA(settings->driverPath);
    if (!FatalCheck(library != nullptr, "Can't load GFXI library"))
        return 0;
    createEntry = reinterpret_cast<gfxiMain* (*)()>(GetProcAddress(library, "gfxiCreate"));
    if (!FatalCheck(createEntry != nullptr, "Can't find DLL export function: gfxiCreate()"))
        return 0;
    mainObject = createEntry();
    if (!FatalCheck(mainObject != nullptr, "Could not create GFXI main object"))
        return 0;

    gfxiInfo* info = nullptr;
    mainObject->GetInfo(&info);
    // A driver that gives no info is treated as one whose fields are all zero, so it reports no
    // video memory capability and only settings can ask for hardware.
    gfxiInfo none{};
    if (!info)
        info = &none;
    char line[64];
    std::snprintf(line, sizeof line, "tPort: GFXI v%u.%u\n", info->majorVersion, info->minorVersion);
    DebugPrint(line);

    if (settings->userFlag != 0)
        display->SetUserFlag(1);
    if (info->kind == GFXI_KIND_DIRECT3D)
        display->SetDirect3DAware(1);
    if ((info->caps & GFXI_CAP_VIDEO_MEMORY) || settings->hardware == 1) {
        DebugPrint("tPort: Attempting hardware - videomem initialization.\n");
        display->SetUseHardware(1);
        display->SetVideoMemory(1);
    } else {
        DebugPrint("tPort: Attempting software - systemmem initialization.\n");
        display->SetUseHardware(0);
        display->SetVideoMemory(0);
    }
    display->Init(settings->window);

    int mode = settings->mode;
    if (mode == 0) {
        display->SetWindowedMode();
    } else if (mode >= 1 && mode <= 6) {
        const int* m = kFixedModes[mode - 1];
        display->SetVideoMode(m[0], m[1], m[2]);
    } else if (mode == 7) {
        display->SetVideoMode(settings->width, settings->height, settings->depth);
    } else {
        return 0;
    }

    // The driver receives the display after its mode is set. A null device counts as failure even
    // when Init reports success.
    if (!mainObject->Init(GFXI_INTERFACE_VERSION, display, &device) || !device) {
        FatalCheck(false, mainObject->GetStatus() == GFXI_STATUS_WRONG_VERSION
                              ? "Cannot initialize GFXI library due to an incorrect version"
                              : "Cannot initialize GFXI library, unknown error.");
        return 0;
    }
    renderContext = device->NewRenderContext();
    if (!FatalCheck(renderContext != nullptr, "NewRenderContext() failed"))
        return 0;
    clearedColour = 0;
    renderContext->SetClearColour(0);

    backSurface = display->GetBackSurface();
    // Zeroed, so that a missing back surface leaves a bit count of 0 and fails the check below.
    DDSURFACEDESC desc{};
    if (backSurface)
        backSurface->GetSurfaceDesc(&desc);
    // Drivers write 16-bit pixels: any other surface must not reach them.
    if (!FatalCheck(desc.ddpfPixelFormat.dwRGBBitCount == 16, "Nimbo3D requires a 16 bit display mode!"))
        return 0;

    SetRenderState(kSolid, 1);
    for (StackEntry& e : stack) {
        MatrixIdentity(e.matrix);
        e.savedLightCount = 0;
        e.firstSavedLight = 0;
    }
    stackTop = 0;
    // Using the list and the pool before the atexit call makes their static objects older than the
    // handler. Exit then runs EngineShutdown before destroying them, and its FreeAll works on a
    // live pool.
    PrimitiveList().Reserve(tPrimitiveList::kListCapacity);
    PrimitivePool().Init(tPrimitivePool::kFirstBlockSize);
    // The program may end anywhere (its teardown, a closed window, a fatal check): every ending goes
    // through exit, which releases the driver's objects in their order.
    static const bool shutdownAtExit = std::atexit(EngineShutdown) == 0;
    (void)shutdownAtExit;
    // Set last, because EngineShutdown, Resize, WindowMoved and SetVideoMode take it to mean that
    // the objects they use exist.
    opened = 1;
    return 1;
}

void tPort::BeginFrame() {
    if (renderContext)
        renderContext->BeginFrame();
}

void tPort::EndFrame() {
    if (!display || !backSurface)
        return;
    // The text goes on the back surface before that is presented, and the pool is rewound only
    // after DrawAll has emptied the list pointing into it.
    PrimitiveList().DrawAll(backSurface->GetSurface());
    PrimitivePool().Rewind();
    if (tPrimarySurface* primary = display->GetPrimarySurface())
        primary->Present(backSurface);
}

void tPort::DrawText(int x, int y, const char* text, uint32_t colour) {
    QueueText(x, y, text, colour);
}

void tPort::DrawObject(tGeometry* object) {
    if (object)
        object->Render();
}

// ---------------------------------------------------------------------------------------------------------
// Views.

void tPort::SetView(tView* view) {
    tView* previous = currentView;
    currentView = view;
    // BeginView uses this to resend camera and view settings when another view takes over, even if
    // neither was edited, since one render context serves all views. Setting the same view again
    // clears it.
    viewChanged = view != previous ? 1 : 0;
    if (!view)
        return;
    if (tCamera* camera = view->GetCamera())
        camera->GetProjection(&projection[0], &projection[1], &projection[2], &projection[3]);
    // The ambient colour word lies in memory blue first, as the driver reads it.
    if (renderContext)
        renderContext->SetAmbient(reinterpret_cast<const uint8_t*>(&view->GetViewRecord()->ambient));
}

void tPort::BeginView() {
    if (!renderContext || !currentView)
        return;
    tViewRecord* record = currentView->GetViewRecord();
    tCamera* camera = record->camera;
    if (!camera)
        return;
    // The camera's own flag is cleared once sent, so a second view sharing that camera depends on
    // viewChanged to get its projection across.
    if (camera->changed || viewChanged) {
        float halfWidth = 0, halfHeight = 0;
        camera->GetFieldOfView(&halfWidth, &halfHeight);
        renderContext->SetProjectionScale(halfWidth, halfHeight);
        renderContext->SetNear(camera->GetNear());
        renderContext->SetFar(camera->GetFar());
        camera->changed = 0;
    }
    if (currentView->changed || viewChanged) {
        renderContext->SetViewport(record->x, record->y, record->width, record->height);
        if (ViewFog* fog = record->fog) {
            renderContext->SetFog(1, fog->start, fog->end, reinterpret_cast<const uint8_t*>(&fog->colour));
            renderContext->SetState(GFXI_STATE_FOG, 1);
        } else {
            renderContext->SetFog(0, 0, 0, nullptr);
            renderContext->SetState(GFXI_STATE_FOG, 0);
        }
        // The cache holds the record's raw word, while the driver gets it with the top byte forced
        // to FF: 0x00102030 is sent as 0xFF102030.
        if (record->clearColour != clearedColour) {
            clearedColour = record->clearColour;
            renderContext->SetClearColour(0xFF000000u | (record->clearColour & 0xFFFFFFu));
        }
        currentView->changed = 0;
    }
    renderContext->BeginView();
    // The batch reaches 100 units past the far plane: far = 1000 gives 1100. NextSortSection has
    // to use the same range.
    renderContext->BeginBatch(camera->GetNear(), camera->GetFar() + 100.0f);
}

void tPort::EndView() {
    if (!renderContext)
        return;
    renderContext->EndBatch();
    renderContext->EndView();
}

// Splits a view into several batches by ending the open one and starting another over the same
// depth range. It belongs between BeginView, which opens the first batch, and EndView, which
// closes the last.
void tPort::NextSortSection() {
    if (!renderContext || !currentView || !currentView->GetCamera())
        return;
    tCamera* camera = currentView->GetCamera();
    renderContext->EndBatch();
    renderContext->BeginBatch(camera->GetNear(), camera->GetFar() + 100.0f);
}

// ---------------------------------------------------------------------------------------------------------
// The matrix stack. Every change ends with the render context loading the top matrix.

void tPort::ApplyMatrix() {
    if (renderContext)
        renderContext->LoadMatrix(stack[stackTop].matrix);
}

// Starts the stack afresh at level 0, dropping pushed levels. Elements 1, 4, 7 and 10 form the
// column that yields y, so negating them turns a resulting y of 5 into -5; matrices multiplied on
// later inherit the flip.
void tPort::SetCameraMatrix(const float m[12]) {
    stackTop = 0;
    float work[12];
    MatrixCopy(m, work);
    // The engine's y grows upwards, the drivers' downwards.
    for (int i : {1, 4, 7, 10})
        work[i] = -work[i];
    MatrixCopy(work, stack[0].matrix);
    ApplyMatrix();
}

void tPort::PushMatrix() {
    // The stack is bounded: a push beyond its depth is refused rather than written past the end.
    if (stackTop + 1 >= kStackDepth) {
        DebugPrint("tPort: matrix stack is full\n");
        return;
    }
    ++stackTop;
    stack[stackTop] = stack[stackTop - 1];
    if (lightingOn)
        SaveLights();
    ApplyMatrix();
}

// The lights are restored before stepping down because their saved range is stored in the level
// being left. Level 0 cannot be popped.
void tPort::PopMatrix() {
    if (stackTop <= 0)
        return;
    if (lightingOn)
        RestoreLights(stackTop);
    --stackTop;
    ApplyMatrix();
}

// Replaces the top matrix without SetCameraMatrix's y flip and, unlike MultMatrix, without turning
// the lights.
void tPort::LoadMatrix(const float m[12]) {
    MatrixCopy(m, stack[stackTop].matrix);
    ApplyMatrix();
}

// m is applied before the present top, so it works in the current model space. The light
// directions are kept in that space too and turn by the inverse: after a quarter turn about x,
// which takes y to z, a light along (0, 0, 1) becomes (0, 1, 0). m must be rigid, since
// MatrixInverse transposes the rotation instead of solving for it.
void tPort::MultMatrix(const float m[12]) {
    float* top = stack[stackTop].matrix;
    MatrixMultiply(m, top, top);
    if (lightingOn) {
        float inverse[12];
        MatrixInverse(m, inverse);
        TransformLights(inverse);
    }
    ApplyMatrix();
}

// The stack carries the camera's y flip, and the minus sign here undoes it, so the result has y
// upwards again, as ProjectToScreen expects.
void tPort::TransformPoint(const float src[3], float dst[3]) {
    float out[3];
    MatrixTransformPoint(src, stack[stackTop].matrix, out);
    dst[0] = out[0];
    dst[1] = -out[1];
    dst[2] = out[2];
}

// Maps the range -1 to 1 after the divide onto pixels 0 to width - 1, with y turned downwards. At
// width 640 a point on the view axis lands at x = 319.5 and one at ratio 1 at 639. z must not be
// zero, as both coordinates are divided by it.
void tPort::ProjectToScreen(const float p[3], float out[3]) {
    float w = static_cast<float>(display->GetWidth() - 1);
    float h = static_cast<float>(display->GetHeight() - 1);
    float x = p[0], y = p[1], z = p[2];
    out[0] = w * 0.5f * (x * projection[0] / z + 1.0f);
    out[1] = h * 0.5f * (1.0f - y * projection[1] / z);
    out[2] = z;
}

// ---------------------------------------------------------------------------------------------------------

void tPort::SetRenderState(int n, int on) {
    if (!renderContext)
        return;
    // Indexed by the engine's state number; a 0 marks a number without a driver bit of its own. So
    // 11 is ignored, and 22 is already past the end.
    static constexpr gfxiStateFlags kBits[] = {GFXI_STATE_DEPTH_SORT,
                                               GFXI_STATE_FRONT_TO_BACK,
                                               GFXI_STATE_PERSPECTIVE,
                                               0x100,
                                               GFXI_STATE_FILTER,
                                               0x200,
                                               0x400,
                                               GFXI_STATE_DITHER,
                                               GFXI_STATE_CLEAR,
                                               0x40,
                                               GFXI_STATE_ZBUFFER,
                                               0,
                                               GFXI_STATE_NO_EXECUTE,
                                               GFXI_STATE_NO_DRAW,
                                               0, // 14 to 16: the fill mode, below
                                               0,
                                               0,
                                               GFXI_STATE_GOURAUD,
                                               GFXI_STATE_FOG,
                                               GFXI_STATE_MIPMAP,
                                               GFXI_STATE_ALPHA_BLEND,
                                               GFXI_STATE_SPHERE_CULL};
    switch (n) {
    case 14: // solid, whatever the switch says
        renderContext->SetState(GFXI_STATE_SOLID, 1);
        renderContext->SetState(GFXI_STATE_WIREFRAME, 0);
        renderContext->SetState(GFXI_STATE_POINTS, 0);
        return;
    case 15:
        renderContext->SetState(GFXI_STATE_WIREFRAME, 1);
        renderContext->SetState(GFXI_STATE_POINTS, 0);
        renderContext->SetState(GFXI_STATE_SOLID, 0);
        return;
    case 16:
        renderContext->SetState(GFXI_STATE_POINTS, 1);
        renderContext->SetState(GFXI_STATE_WIREFRAME, 0);
        renderContext->SetState(GFXI_STATE_SOLID, 0);
        return;
    default:
        break;
    }
    if (n < 0 || n >= int(std::size(kBits)) || kBits[n] == 0)
        return;
    // The port remembers this state because it decides whether AddLight accepts lights and whether
    // matrix changes save, turn and restore them.
    if (n == 3)
        lightingOn = on ? 1 : 0;
    renderContext->SetState(kBits[n], on);
}

void tPort::GetRenderStats(uint32_t out[21]) {
    std::memset(out, 0, 21 * sizeof(uint32_t));
    gfxiStats* stats = nullptr;
    if (renderContext)
        renderContext->GetStats(&stats);
    if (!stats)
        return;
    // Copies 21 words from the start of the driver's record, so gfxiStats must be at least 84
    // bytes long. Ten of them are passed on; the others stay 0 in out.
    uint32_t words[21];
    std::memcpy(words, stats, sizeof words);
    for (int i : {1, 2, 3, 8, 9, 16, 17, 18, 19, 20})
        out[i] = words[i];
}

// ---------------------------------------------------------------------------------------------------------
// Directional lights, turned by the port itself as the model matrix changes.

int tPort::AddLight(ViewLight* light) {
    if (!light || !lightingOn || lightCount >= kMaxLights || !device || !renderContext)
        return -1;
    lightPool.Init(device, LightPool::kSize);
    LightPool::Entry* entry = lightPool.Take();
    if (!entry || !entry->light)
        return -1;
    Light& l = lights[lightCount];
    l.light = entry->light;
    l.poolEntry = entry;
    l.light->SetType(0);
    // A copy, since TransformLights turns it as the matrix changes while the caller's light must
    // stay as it was.
    std::memcpy(l.direction, light->direction, sizeof l.direction);
    l.light->SetDirection(l.direction);
    // The colour word 0x00RRGGBB lies in memory blue first, as the driver reads it.
    l.light->SetColour(reinterpret_cast<const uint8_t*>(&light->colour));
    // index is the context's number for the light, used by SetLight and RemoveLight; the return
    // value is the port's own slot.
    l.index = renderContext->AddLight(l.light);
    return lightCount++;
}

// The lights leave the context before the pool takes them back, because Reset lets the next
// AddLight hand them out again. With savedCount at 0, RestoreLights has nothing to put back.
void tPort::ClearLights() {
    if (renderContext)
        for (int i = 0; i < lightCount; ++i)
            renderContext->RemoveLight(lights[i].index);
    lightPool.Reset();
    lightCount = 0;
    savedCount = 0;
}

// The turned direction replaces the stored one, so successive MultMatrix calls add up. PopMatrix
// goes back to the copy made by SaveLights rather than turning the other way.
void tPort::TransformLights(const float m[12]) {
    for (int i = 0; i < lightCount; ++i) {
        Light& l = lights[i];
        float turned[3];
        VectorRotate(l.direction, m, turned);
        std::memcpy(l.direction, turned, sizeof turned);
        l.light->SetDirection(l.direction);
        if (renderContext)
            renderContext->SetLight(l.index, l.light);
    }
}

// The save area works as a stack beside the matrices. With 3 lights, level 1 takes slots 0 to 2
// and level 2 takes slots 3 to 5; popping level 2 sets savedCount back to 3.
void tPort::SaveLights() {
    StackEntry& top = stack[stackTop];
    top.firstSavedLight = savedCount;
    top.savedLightCount = 0;
    // The save area is bounded: directions beyond it are not saved (and so not restored).
    for (int i = 0; i < lightCount && savedCount < kSavedDirections; ++i) {
        saved[savedCount].light = i;
        std::memcpy(saved[savedCount].direction, lights[i].direction, sizeof lights[i].direction);
        ++savedCount;
        ++top.savedLightCount;
    }
}

void tPort::RestoreLights(int level) {
    if (savedCount == 0 || level < 0 || level >= kStackDepth)
        return;
    const StackEntry& e = stack[level];
    savedCount = e.firstSavedLight;
    for (int k = 0; k < e.savedLightCount; ++k) {
        const SavedDirection& s = saved[e.firstSavedLight + k];
        // The saved slot number may lie beyond the present lights if the set has changed since the
        // save.
        if (s.light < 0 || s.light >= lightCount)
            continue;
        Light& l = lights[s.light];
        std::memcpy(l.direction, s.direction, sizeof l.direction);
        l.light->SetDirection(l.direction);
        if (renderContext)
            renderContext->SetLight(l.index, l.light);
    }
}

// ---------------------------------------------------------------------------------------------------------

void tPort::Resize() {
    if (!opened)
        return;
    // The 2D globals hold the old surfaces; they take the new ones once they are made.
    DisplayForgetSurfaces();
    display->Resize();
    backSurface = display->GetBackSurface();
    DisplayReadPixelFormat();
    renderContext->DisplayChange(GFXI_DISPLAY_RESTORED);
}

void tPort::WindowMoved() {
    if (!opened)
        return;
    display->WindowMoved();
}

void tPort::SetVideoMode(int width, int height) {
    if (!opened)
        return;
    // The context is told before the old surfaces are forgotten and again once the new back
    // surface and pixel format are known. The depth is kept, and with it the 16 bits Open insisted
    // on.
    renderContext->DisplayChange(GFXI_DISPLAY_BEFORE_CHANGE);
    DisplayForgetSurfaces();
    display->SetVideoMode(width, height, display->GetDepth());
    backSurface = display->GetBackSurface();
    DisplayReadPixelFormat();
    renderContext->DisplayChange(GFXI_DISPLAY_AFTER_CHANGE);
}

tDDSurface* tPort::GetBackSurface() {
    return backSurface;
}

void EngineShutdown() {
    if (s_shutDown)
        return;
    s_shutDown = true;
    if (!tPort::opened)
        return;
    PrimitivePool().FreeAll();
    // Lights, context, display, device, main object: ResetForTests releases them in the same
    // order, so a change here belongs there too.
    tPort::lightPool.ReleaseAll();
    if (tPort::renderContext)
        tPort::renderContext->Release();
    tPort::renderContext = nullptr;
    delete tPort::display;
    tPort::display = nullptr;
    tPort::backSurface = nullptr;
    if (tPort::device)
        tPort::device->Release();
    tPort::device = nullptr;
    if (tPort::mainObject)
        tPort::mainObject->Release();
    tPort::mainObject = nullptr;
    tPort::opened = 0;
    // The driver library stays loaded: the process ends right after.
}
