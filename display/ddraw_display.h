// The DirectDraw display object and its surface wrappers.
//
// One header for both sides of the render-driver boundary: game3d (and videocheck) build these classes,
// the render-driver libraries call their virtual slots back. The order of the virtual functions below is
// binding between the libraries; add nothing in between, and nothing here may need linking from a driver
// (drivers only make virtual calls). No exceptions and no library types cross the boundary.
#pragma once

#include <cstdint>

#include "shim/ddraw.h"

class tDDraw;
class tClipper;

// Base of the surfaces and the clipper: a validity flag.
class tDDObject {
public:
    virtual void SetValid() { valid = 1; }
    virtual void ClearValid() { valid = 0; }
    virtual int IsValid() { return valid; }

    uint32_t valid = 0;
};

// What ProcessDDResult answers.
enum tDDResultAction : int {
    kDDDone = 1,  // the call succeeded
    kDDRetry = 2, // busy, still drawing or restored: repeat the call
    kDDFailed = 4 // give up
};

// A DirectDraw surface as the engine and the drivers use it. The owner deletes a surface through its
// concrete type (the destructors are not virtual, as the slot order has no room for them).
class tDDSurface : public tDDObject {
public:
    explicit tDDSurface(tDDraw* display);
    ~tDDSurface();
    tDDSurface(const tDDSurface&) = delete;
    tDDSurface& operator=(const tDDSurface&) = delete;

    // Slots 3-18, in this order.
    virtual int GetKind();           // 2; the primary answers 0, the back surface 1
    virtual void* Lock(DWORD flags); // pixel pointer, null on failure
    virtual HRESULT Unlock();
    virtual int GetPitch();                    // bytes per row of the last lock
    virtual int SetClipper(tClipper* clipper); // 1 on success
    virtual int BlitFrom(tDDSurface* source, RECT* sourceRect, RECT* destRect);
    virtual int FillRectRGB(int x0, int y0, int x1, int y1, int r, int g, int b);
    virtual int FillRGB(int r, int g, int b);
    virtual int FillRect(int x0, int y0, int x1, int y1, uint32_t pixel); // inclusive corners
    virtual int Clear(uint32_t pixel);
    virtual void GetChannelInfo(int* redLost, int* greenLost, int* blueLost, uint8_t* redShift,
                                uint8_t* greenShift, uint8_t* blueShift);
    virtual void GetShifts(uint8_t* redRight, uint8_t* greenRight, uint8_t* blueRight, uint8_t* redLeft,
                           uint8_t* greenLeft, uint8_t* blueLeft);
    virtual uint32_t PackRGBA(int r, int g, int b, int a);
    virtual uint32_t PackRGB(int r, int g, int b);
    virtual IDirectDrawSurface* GetSurface();
    virtual int GetSurfaceDesc(DDSURFACEDESC* desc);

    // 1 done, 2 try again (after restoring `restore` when it was lost), 4 failed.
    int ProcessDDResult(IDirectDrawSurface* restore, HRESULT result);

    // A program may judge its surfaces' results its own way (videocheck also counts the retries in a row
    // across calls); null keeps the judgement above. Set once, before any surface is made.
    using ResultJudge = int (*)(tDDSurface* surface, IDirectDrawSurface* restore, HRESULT result);
    static ResultJudge sResultJudge;

    // Fill-edge extension of the right and bottom edges (0 or 1), probed by tDDraw::CreateSurfaces.
    static int sFillEdgeRight;
    static int sFillEdgeBottom;

    tDDraw* display = nullptr;
    IDirectDrawSurface* surface = nullptr;
    int32_t pitch = 0;
    DDSURFACEDESC description{};
    uint8_t redRightShift = 0, greenRightShift = 0, blueRightShift = 0;
    uint8_t redLeftShift = 0, greenLeftShift = 0, blueLeftShift = 0;
    uint32_t attached = 0; // back buffer of a flip chain: owned by the primary, never released here

protected:
    // Reads the description of the surface into the wrapper and works out the channel shifts.
    void ReadDescription();
    // A colour-fill blit, retried; 1 when it ended in success.
    int ColourFill(RECT* rect, uint32_t pixel);
};

// The three rectangles the primary surface keeps, with inclusive corners.
struct tSurfaceRects {
    RECT screen;      // copy of the display's screen rectangle
    RECT source;      // part of the back surface shown
    RECT destination; // where it goes on the primary
};

class tPrimarySurface final : public tDDSurface {
public:
    tPrimarySurface(tDDraw* display, int videoMemory);

    int GetKind() override;
    // Slots 19-22.
    virtual int UpdateWindowRect();
    virtual int Present(tDDSurface* back);
    virtual int SetRects(const RECT* source, const RECT* destination);
    virtual tSurfaceRects* GetRects();

    tSurfaceRects rects{};
    uint32_t rectsDiffer = 0;

private:
    void Create(tDDraw* display, int videoMemory);
};

class tBackSurface final : public tDDSurface {
public:
    tBackSurface(tPrimarySurface* primary, int width, int height, int videoMemory);

    int GetKind() override;

private:
    void Create(tPrimarySurface* primary, int width, int height, int videoMemory);
};

class tClipper final : public tDDObject {
public:
    tClipper(tDDraw* display, HWND window);
    ~tClipper();
    tClipper(const tClipper&) = delete;
    tClipper& operator=(const tClipper&) = delete;

    virtual IDirectDrawClipper* GetClipper(); // slot 3

    tDDraw* display = nullptr;
    IDirectDrawClipper* clipper = nullptr;
};

// The replaceable handler every detected DirectDraw failure goes to.
using DDErrorHandler = void (*)(tDDraw* display, const char* text, HRESULT result);

// The program's DirectDraw object, its display or window mode and the three surface wrappers.
class tDDraw {
public:
    tDDraw();
    tDDraw(const tDDraw&) = delete;
    tDDraw& operator=(const tDDraw&) = delete;

    // Slots 0-35, in this order.
    virtual ~tDDraw();
    virtual void Release();
    virtual int SetUseHardware(int flag);
    virtual int SetVideoMemory(int flag);
    virtual DDErrorHandler SetErrorHandler(DDErrorHandler handler); // -> previous handler
    virtual void Init(HWND window);
    virtual void SetDriverGuid(const GUID* guid);
    virtual void ClearDriverGuid();
    virtual int SetDirect3DAware(int flag);
    virtual int IsDirect3DAware();
    virtual uint32_t SetUserFlag(uint32_t value);
    virtual uint32_t GetUserFlag();
    virtual int SetWindowedMode();
    virtual int SetVideoMode(int width, int height, int depth);
    virtual int GetWidth();
    virtual int GetHeight();
    virtual int GetDepth();
    virtual RECT* GetScreenRect();
    virtual tPrimarySurface* GetPrimarySurface();
    virtual tBackSurface* GetBackSurface();
    virtual int IsFullScreen();
    virtual int WindowMoved();
    virtual int Resize();
    virtual int Activate();
    virtual int GetVideoMemory();
    virtual int GetUseHardware();
    virtual void ReportError(const char* text, HRESULT result);
    virtual const char* ErrorText(HRESULT result);
    virtual HRESULT GetLastResult();
    virtual HWND GetWindow();
    virtual IDirectDraw* GetDirectDraw();
    virtual int IsReady();
    virtual IDirectDrawSurface* NewOffscreenSurface(int width, int height);
    virtual int LockSurface(IDirectDrawSurface* surface, void** pixels, int* pitch); // 0 when the lock fails
    virtual int UnlockSurface(IDirectDrawSurface* surface);
    virtual uint32_t GetSurfaceGeneration();

    // 1 when the last result is 0; otherwise the joined parts go to the error handler and the answer is 0.
    int CheckResult(const char* part1, const char* part2 = nullptr, const char* part3 = nullptr,
                    const char* part4 = nullptr);
    int CreateSurfaces();
    void GetHardwareCaps();
    static void DefaultErrorHandler(tDDraw* display, const char* text, HRESULT result);
    // The text of a DirectDraw result; needs no object.
    static const char* ResultText(HRESULT result);

    uint32_t generation = 0;
    GUID driverGuid{};
    const GUID* driverGuidPointer = nullptr;
    uint32_t guidSet = 0;
    uint32_t direct3DAware = 0;
    uint32_t userFlag = 0;
    uint32_t fullScreen = 0;
    HWND window = nullptr;
    int32_t width = 0, height = 0, depth = 0;
    RECT screenRect{}; // inclusive corners
    tPrimarySurface* primary = nullptr;
    tBackSurface* back = nullptr;
    tClipper* clipper = nullptr;
    DDErrorHandler errorHandler = nullptr;
    uint32_t ready = 0;
    HRESULT lastResult = 0;
    uint32_t useHardware = 0;
    uint32_t videoMemory = 2;
    DDCAPS hardwareCaps{};
    DDCAPS emulationCaps{};
    IDirectDraw* directDraw = nullptr;

private:
    void ClientScreenRect(int clientWidth, int clientHeight);
};
