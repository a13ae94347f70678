// The copy dialog with its slap-shot animation and countdown, the progress board, and the bitmap drawing
// they share.
#include <cmath>
#include <cstdio>

#include "install/setup/setup.h"

namespace {

constexpr uint32_t kAnimationBytes = 50000; // bytes a step of the animation
constexpr double kCycleBytes = 1150000.0;   // one cycle of 23 steps
// A cycle takes phases 0 to 8 for the slap alone, 9 to 14 for slap and puck together, and 15 to 22
// for save and puck. That moves the slap 15 frames, which brings it back to its start, but the
// save only 8 and the puck 14, so those two need two cycles to come round. Changing a count here
// or a bound in Step breaks this fit.
constexpr int kPhases = 23;
constexpr int kSlapFrames = 15;
constexpr int kSaveFrames = 16;
constexpr int kPuckPlaces = 28;
// The last mark stands at 5 + 7 * 33 = 236; a higher countdown is still counted and written as a
// number, without marks of its own.
constexpr int kMostMarks = 34;
constexpr POINT kSavePlace{171, -50};

// SAVE02 and SAVE10 stand twice, so that 14 bitmaps fill the 16 steps.
const char* const kSaveFrameNames[kSaveFrames] = {"SAVE00", "SAVE01", "SAVE02", "SAVE02", "SAVE03", "SAVE04",
                                                  "SAVE05", "SAVE06", "SAVE07", "SAVE08", "SAVE09", "SAVE10",
                                                  "SAVE10", "SAVE11", "SAVE12", "SAVE13"};
// Two flights of 14 places each, one for each cycle; the second begins at index 14.
const POINT kPuckPlaces_[kPuckPlaces] = {
    {0, 0},     {40, 2},    {63, 3},    {86, 4},    {109, 5},   {132, 6},   {155, 7},
    {178, 8},   {201, 9},   {170, 10},  {150, 15},  {130, 20},  {110, 25},  {100, 30},
    {0, 0},     {40, -2},   {56, -6},   {71, -9},   {87, -13},  {103, -17}, {118, -20},
    {134, -24}, {150, -28}, {165, -31}, {150, -35}, {134, -39}, {118, -43}, {103, -47}};

// The copy dialog's animation: cleared when a dialog opens; the total and the bytes gathered toward the
// next step carry over from one dialog to the next.
struct Animation {
    int slap = 0;
    int save = 0;
    int puck = 0;
    int phase = 0;
    // Both the number of marks left and, just after it drops, the index of the mark to erase.
    int countdown = 0;
    bool cancel = false;
    uint32_t total = 0;
    uint32_t gathered = 0;
};
Animation s_copy;

// The progress board: what the bar has revealed, and that with the marker over it.
struct Board {
    double total = 0;
    double done = 0;
    // The percentage last accepted, not a byte count; the next reveal starts from it.
    double last = 0;
    HDC revealed = nullptr;
    HDC shown = nullptr;
    HBITMAP revealedBitmap = nullptr;
    HBITMAP shownBitmap = nullptr;
};
Board s_board;

constexpr int kBoardWidth = 336;
constexpr int kBoardHeight = 237;
constexpr int kBandHeight = 25;
constexpr int kBandTop = 87;
constexpr int kMarkerTop = 65;
// 100 percent is 2016 pixels, which is six bands of 336. Six bands of 25 rows below kBandTop end
// at 87 + 150 = 237, the board's height.
constexpr double kPixelsPerPercent = 20.16;

// Takes a resource name or a MAKEINTRESOURCE number. The caller owns the bitmap and has to delete
// it.
HBITMAP Load(LPCSTR name) {
    return static_cast<HBITMAP>(
        LoadImageA(g_Install.instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS));
}

// Loads the bitmap only to measure it; one that does not load gives a size of 0 by 0.
SIZE SizeOf(LPCSTR name) {
    HBITMAP bitmap = Load(name);
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    DeleteObject(bitmap);
    return SIZE{info.bmWidth, info.bmHeight};
}

// Draws straight onto the control's window and keeps nothing, so the picture has to be drawn again
// at every WM_PAINT.
void DrawIn(HWND dialog, int control, LPCSTR name, int x, int y) {
    HBITMAP bitmap = Load(name);
    if (!bitmap)
        return;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    HWND target = GetDlgItem(dialog, control);
    HDC dc = GetDC(target);
    HDC memory = CreateCompatibleDC(dc);
    SelectObject(memory, bitmap);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The memory context goes before the bitmap, because GDI does not delete a bitmap that is
    // still selected into a context.
    DeleteDC(memory);
    ReleaseDC(target, dc);
    DeleteObject(bitmap);
}

void PaintCopyDialog(HWND dialog) {
    char slap[8];
    std::snprintf(slap, sizeof slap, "SLAP%02d", s_copy.slap);
    DrawNamedBitmapInControl(dialog, kIdSlap, slap, 0, 0);
    DrawNamedBitmapInControl(dialog, kIdSave, kSaveFrameNames[s_copy.save], kSavePlace.x, kSavePlace.y);
    // The puck shares the control of the save frame and is drawn after it, so that it lies on top.
    DrawPuckStep(dialog, s_copy.puck);
    DrawCountdownMarks(dialog, s_copy.countdown);
    DrawBitmapInControl(dialog, kIdPost, kPostBitmap, 0, 0);
}

// One step of the animation by its phase; the countdown drops at the start of a cycle.
void Step(HWND dialog, bool countdown) {
    if (s_copy.phase <= 8) {
        // Only a step that reports copied bytes may count down; the steps that play out the cycle
        // at the end pass false.
        if (s_copy.phase == 0 && countdown && s_copy.countdown > 0) {
            --s_copy.countdown;
            EraseCountdownMark(dialog, s_copy.countdown);
        }
        s_copy.slap = (s_copy.slap + 1) % kSlapFrames;
    } else if (s_copy.phase <= 14) {
        s_copy.slap = (s_copy.slap + 1) % kSlapFrames;
        s_copy.puck = (s_copy.puck + 1) % kPuckPlaces;
    } else {
        s_copy.save = (s_copy.save + 1) % kSaveFrames;
        s_copy.puck = (s_copy.puck + 1) % kPuckPlaces;
    }
}

void PaintBoard(HWND dialog) {
    if (s_board.shown)
        BlitMemoryToControl(dialog, kIdBoard, s_board.shown, kBoardWidth, kBoardHeight);
}

// Contexts are deleted first, since they still hold the bitmaps. Cleared handles make a second
// call harmless and tell PaintBoard that there is nothing to show.
void FreeBoard() {
    for (HDC* dc : {&s_board.revealed, &s_board.shown})
        if (*dc) {
            DeleteDC(*dc);
            *dc = nullptr;
        }
    for (HBITMAP* b : {&s_board.revealedBitmap, &s_board.shownBitmap})
        if (*b) {
            DeleteObject(*b);
            *b = nullptr;
        }
}

} // namespace

// CopyFileChunked asks this before each chunk and pumps messages after each one, which is how a
// click on Cancel gets to set the flag during a copy.
bool CopyCancelled() {
    // The request to end reaches the copy dialog's Cancel only while one is open: the base files are copied
    // with none, and a folder's dialog clears its flag when it opens.
    return s_copy.cancel || g_Install.endRequested;
}

// The number of animation cycles the bytes will take, with a begun cycle counted as one: 3000000
// bytes give 2.6 + 1, cut to 3, and 0 bytes give 1.
int CountdownFor(uint32_t totalBytes) {
    return static_cast<int>(totalBytes * (1.0 / kCycleBytes) + 1);
}

// Folds the long bar into rows of the board: 60 percent is pixel 1209, so x is 201 and y is 3.
// Here y is a row number, not a pixel height.
POINT ProgressPlace(double percent) {
    const int position = static_cast<int>(percent * kPixelsPerPercent);
    return POINT{position % kBoardWidth, position / kBoardWidth};
}

void DrawCountdownMarks(HWND dialog, int count) {
    for (int i = 0; i < count && i < kMostMarks; ++i)
        DrawBitmapInControl(dialog, kIdMarks, kPuckBitmap, 5 + 7 * i, 0);
}

// Expects the countdown after its drop: going from 3 to 2 erases the mark with index 2, at x 19,
// and writes "2" as the number left.
void EraseCountdownMark(HWND dialog, int index) {
    if (index < kMostMarks)
        EraseBitmapArea(dialog, kIdMarks, kPuckBitmap, 5 + 7 * index, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%d", index);
    SetDlgItemTextA(dialog, kIdMarksLeft, text);
}

void DrawPuckStep(HWND dialog, int index) {
    // Place 0 follows the last place, so the wrap erases the puck at index 27.
    const int previous = index == 0 ? kPuckPlaces - 1 : index - 1;
    MoveBitmapInControl(dialog, kIdSave, kPuckBitmap, kPuckPlaces_[previous].x, kPuckPlaces_[previous].y,
                        kPuckPlaces_[index].x, kPuckPlaces_[index].y);
}

INT_PTR CopyAnimationProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, SetupText(49));
        s_copy.slap = s_copy.save = s_copy.puck = s_copy.phase = s_copy.countdown = 0;
        s_copy.cancel = false;
        PaintCopyDialog(dialog);
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint only mark the window as painted, without which WM_PAINT would
        // keep coming; the drawing itself goes to the controls afterwards.
        BeginPaint(dialog, &ps);
        EndPaint(dialog, &ps);
        PaintCopyDialog(dialog);
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kIdCopyCancel || LOWORD(wParam) == IDCANCEL) {
            // The flag stays set after this message, so the copy loop finds it before its next
            // chunk and gives up the file.
            s_copy.cancel = true;
            EndDialog(dialog, 0);
        }
        return 1;
    case WM_COPY_TOTAL:
        s_copy.total = static_cast<uint32_t>(wParam);
        s_copy.countdown = CountdownFor(s_copy.total);
        return 1;
    case WM_COPY_BYTES:
        s_copy.gathered += static_cast<uint32_t>(wParam);
        if (s_copy.total != 0 && s_copy.gathered >= kAnimationBytes) {
            // The surplus is dropped, and one message makes one step at most: 30000 bytes gathered
            // and a chunk of 50000 give a single step.
            s_copy.gathered = 0;
            Step(dialog, true);
            s_copy.phase = (s_copy.phase + 1) % kPhases;
            PaintCopyDialog(dialog);
        }
        return 1;
    case WM_COPY_END:
        // Plays the rest of the cycle at once, so that the slap ends on its first frame: from
        // phase 20 that is 3 steps, from phase 0 a whole cycle.
        while (s_copy.phase < kPhases) {
            Step(dialog, false);
            ++s_copy.phase;
            PaintCopyDialog(dialog);
        }
        s_copy.phase = 0;
        return 1;
    default:
        return 0;
    }
}

INT_PTR ProgressProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, SetupText(48));
        s_board = Board{};
        // The same board is loaded twice: one copy gathers the revealed bands and never gets the
        // marker, the other is what the dialog shows.
        s_board.revealedBitmap = LoadBitmapDC(dialog, kIdBoard, kBoardBitmap, &s_board.revealed);
        s_board.shownBitmap = LoadBitmapDC(dialog, kIdBoard, kBoardBitmap, &s_board.shown);
        PaintBoard(dialog);
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(dialog, &ps);
        EndPaint(dialog, &ps);
        PaintBoard(dialog);
        return 1;
    }
    case WM_COPY_TOTAL:
        s_board.total = static_cast<double>(wParam);
        return 1;
    case WM_COPY_BYTES: {
        if (s_board.total == 0)
            return 1;
        const double previous = s_board.last;
        s_board.done += static_cast<double>(wParam);
        const double percent = s_board.done / s_board.total * 100;
        // Bytes beyond the total leave the bar at its last place.
        if (percent > 100)
            return 1;
        s_board.last = percent;
        int from = static_cast<int>(previous * kPixelsPerPercent);
        const int to = static_cast<int>(percent * kPixelsPerPercent);
        if (from % kBoardWidth == to % kBoardWidth)
            return 1;
        // Reveal the bands between the old place and the new one, row by row.
        while (from / kBoardWidth < to / kBoardWidth) {
            const int column = from % kBoardWidth;
            const int top = from / kBoardWidth * kBandHeight;
            BlitBitmapPart(kBandsBitmap, column, top, kBoardWidth - column, kBandHeight, s_board.revealed,
                           column, top + kBandTop);
            from = (from / kBoardWidth + 1) * kBoardWidth;
        }
        const int column = from % kBoardWidth;
        const int top = to / kBoardWidth * kBandHeight;
        BlitBitmapPart(kBandsBitmap, column, top, to % kBoardWidth - column, kBandHeight, s_board.revealed,
                       column, top + kBandTop);
        // Copying the clean board over the shown one wipes out the marker at its old place before
        // it is drawn at the new one.
        CopyMemoryDC(s_board.revealed, s_board.shown, kBoardWidth, kBoardHeight);
        BlitMaskedSprite(s_board.shown, kMarkerMaskBitmap, kMarkerSpriteBitmap, to % kBoardWidth,
                         top + kMarkerTop);
        PaintBoard(dialog);
        return 1;
    }
    case WM_DESTROY:
        FreeBoard();
        return 0;
    default:
        return 0;
    }
}

// ---- Bitmap drawing ----

void DrawBitmapInControl(HWND dialog, int control, int bitmap, int x, int y) {
    DrawIn(dialog, control, MAKEINTRESOURCEA(bitmap), x, y);
}

void DrawNamedBitmapInControl(HWND dialog, int control, const char* bitmap, int x, int y) {
    DrawIn(dialog, control, bitmap, x, y);
}

void EraseBitmapArea(HWND dialog, int control, int bitmap, int x, int y) {
    const SIZE size = SizeOf(MAKEINTRESOURCEA(bitmap));
    HWND target = GetDlgItem(dialog, control);
    HDC dc = GetDC(target);
    // The right and bottom edges of a RECT are not filled, so this covers exactly the bitmap's own
    // area.
    const RECT area{x, y, x + size.cx, y + size.cy};
    FillRect(dc, &area, GetSysColorBrush(COLOR_MENU));
    ReleaseDC(target, dc);
}

void MoveBitmapInControl(HWND dialog, int control, int bitmap, int oldX, int oldY, int newX, int newY) {
    // Erasing comes first, because the old and new areas may overlap and the fill would cut into
    // the new picture.
    EraseBitmapArea(dialog, control, bitmap, oldX, oldY);
    DrawBitmapInControl(dialog, control, bitmap, newX, newY);
}

void BlitMemoryToControl(HWND dialog, int control, HDC context, int width, int height) {
    HWND target = GetDlgItem(dialog, control);
    HDC dc = GetDC(target);
    BitBlt(dc, 0, 0, width, height, context, 0, 0, SRCCOPY);
    ReleaseDC(target, dc);
}

// The caller owns both the context and the returned bitmap, which stays selected; the context has
// to be deleted before the bitmap.
HBITMAP LoadBitmapDC(HWND dialog, int control, int bitmap, HDC* context) {
    HWND target = GetDlgItem(dialog, control);
    HDC dc = GetDC(target);
    *context = CreateCompatibleDC(dc);
    ReleaseDC(target, dc);
    HBITMAP loaded = Load(MAKEINTRESOURCEA(bitmap));
    SelectObject(*context, loaded);
    return loaded;
}

void BlitBitmapPart(int bitmap, int sx, int sy, int width, int height, HDC context, int x, int y) {
    HBITMAP loaded = Load(MAKEINTRESOURCEA(bitmap));
    HDC memory = CreateCompatibleDC(context);
    SelectObject(memory, loaded);
    BitBlt(context, x, y, width, height, memory, sx, sy, SRCCOPY);
    DeleteDC(memory);
    DeleteObject(loaded);
}

void BlitMaskedSprite(HDC context, int maskBitmap, int spriteBitmap, int x, int y) {
    const SIZE size = SizeOf(MAKEINTRESOURCEA(maskBitmap));
    HBITMAP sprite = Load(MAKEINTRESOURCEA(spriteBitmap));
    HBITMAP mask = Load(MAKEINTRESOURCEA(maskBitmap));
    HDC memory = CreateCompatibleDC(context);
    SelectObject(memory, sprite);
    // Each bit becomes (background OR sprite) AND mask: a clear sprite bit under a set mask bit
    // keeps the background, and a clear mask bit gives 0. The order counts: with the mask first, a
    // set sprite bit would show even where the mask is clear.
    BitBlt(context, x, y, size.cx, size.cy, memory, 0, 0, SRCPAINT);
    SelectObject(memory, mask);
    BitBlt(context, x, y, size.cx, size.cy, memory, 0, 0, SRCAND);
    DeleteDC(memory);
    DeleteObject(sprite);
    DeleteObject(mask);
}

// The source comes first here, the other way round from BitBlt.
void CopyMemoryDC(HDC source, HDC target, int width, int height) {
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
}
