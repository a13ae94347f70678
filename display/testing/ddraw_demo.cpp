// A small program that opens the game's 640 x 480 16-bit display through the display object, windowed or
// full screen, and draws a few frames into the back surface: colour bars through a lock, a box by colour
// fill and a line of GDI text, presented by the primary surface.
//
//     ddraw_demo [window|full] [frames]
//
// Ends after the frames (0: when the window is closed or Escape is pressed). Exit code 0 when every frame
// was presented.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/ddraw_display.h"
#include "shim/machine/ddraw.h"
#include "shim/windows.h"

namespace {

bool s_quit = false;

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        s_quit = true;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            s_quit = true;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void DrawFrame(tDDraw* display, int frame) {
    tBackSurface* back = display->GetBackSurface();
    int width = display->GetWidth(), height = display->GetHeight();
    // Eight colour bars, written through a lock at the surface's pitch.
    static const int kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    if (auto* pixels = static_cast<uint8_t*>(back->Lock(0))) {
        int pitch = back->GetPitch();
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
            int shade = 255 - y * 200 / height;
            for (int x = 0; x < width; ++x) {
                const int* c = kBars[x * 8 / width];
                row[x] = static_cast<uint16_t>(
                    back->PackRGB(c[0] * shade / 255, c[1] * shade / 255, c[2] * shade / 255));
            }
        }
        back->Unlock();
    }
    // A box that moves with the frames, by colour fill (inclusive corners).
    int x = 40 + (frame * 8) % (width - 200);
    back->FillRectRGB(x, height / 2 - 40, x + 119, height / 2 + 39, 255, 128, 0);
    // A line of text through the surface's device context.
    HDC dc = nullptr;
    if (back->GetSurface()->GetDC(&dc) == DD_OK) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(0, 0, 64));
        SetTextColor(dc, RGB(255, 255, 255));
        char text[96];
        std::snprintf(text, sizeof text, "Frostline display layer: %dx%dx%d %s, frame %d", width, height,
                      display->GetDepth(), display->IsFullScreen() ? "full screen" : "window", frame);
        TextOutA(dc, 16, 16, text, static_cast<int>(std::strlen(text)));
        back->GetSurface()->ReleaseDC(dc);
    }
}

} // namespace

int main(int argc, char** argv) {
    bool fullScreen = argc > 1 && std::strcmp(argv[1], "full") == 0;
    int frames = argc > 2 ? std::atoi(argv[2]) : 3;

    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = WndProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "DisplayDemo";
    if (!RegisterClassA(&wc))
        return 2;
    RECT r{0, 0, 640, 480};
    const DWORD style = fullScreen ? WS_POPUP : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND hwnd = CreateWindowExA(0, "DisplayDemo", "display demo", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return 2;
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);

    auto* display = new tDDraw();
    display->Init(hwnd);
    int opened = fullScreen ? display->SetVideoMode(640, 480, 16) : display->SetWindowedMode();
    if (!opened || !display->GetBackSurface() || !display->GetBackSurface()->IsValid()) {
        delete display;
        return 3;
    }
    int before = shim::ddraw::presented_frames();
    int shown = 0;
    for (int frame = 0; !s_quit && (frames == 0 || frame < frames); ++frame) {
        Pump();
        if (s_quit)
            break;
        DrawFrame(display, frame);
        display->GetPrimarySurface()->Present(display->GetBackSurface());
        ++shown;
        if (frames == 0 || frames > 10)
            Sleep(16);
    }
    int presented = shim::ddraw::presented_frames() - before;
    std::printf("display demo: %s, %d frames drawn, %d presented\n", fullScreen ? "full screen" : "window",
                shown, presented);
    delete display;
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    return presented >= shown ? 0 : 1;
}
