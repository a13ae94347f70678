/*
 * Records the sprites of each drawn frame as linked records in a byte ring and turns them back
 * into display objects on request. Recording runs BeginFrame, RecordSprite for each object, then
 * EndFrame, and Append gives up whole old frames when it needs room. Start, repeated Step calls
 * and Stop run the viewer: keys become commands that move the cursor, and PlayFrame draws the
 * frame under it. The cursor and cursorIndex describe the same frame and must change together.
 * While playing is set the recording calls return at once, so drawing a replayed frame leaves the
 * ring unchanged.
 */
#include "game2d/replay.h"

#include <algorithm>
#include <cstring>

#include "frontend/bitmap.h"
#include "frontend/menu.h"
#include "frontend/text_table.h"
#include "game2d/cdisplay.h"
#include "game2d/display2d.h"
#include "input/controller.h"

CSpriteReplay g_SpriteReplay;

namespace {

// Wrapping by mask works because the ring size is a power of two: 65535 + 1 becomes 0.
constexpr uint32_t kMask = CSpriteReplay::kRingSize - 1;
constexpr int kPanelButtonsEntry = 36;
constexpr int kMarkerRow = 16;
constexpr int kMarkerColumn = 5;
constexpr int kMarkerSpan = 102;
constexpr int kVkEscape = 27, kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkF1 = 112;
// The commands that step one frame back and one forward.
constexpr int kStepBack = 1, kStepForward = 4;

void PutU32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(uint8_t* out, int16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// The cast to 16 bits brings the sign back: bytes 0xAC, 0xFE join to 0xFEAC, which is -340.
int16_t GetI16(const uint8_t* in) {
    return static_cast<int16_t>(in[0] | in[1] << 8);
}

// The kinds whose pose the ring keeps; the scoreboard keeps its payload.
bool PoseKind(uint32_t kind) {
    // Recording and playback both ask this, so a record's twelve data bytes are read the way they
    // were written. A kind added here changes both sides.
    return kind <= 3 || kind == 23 || kind == kSpriteMarker;
}

// An unknown type gives 0, which the walks take as a reason to stop; adding it as a step would
// keep them in place.
uint32_t RecordSize(uint32_t type) {
    switch (type) {
    case 0:
        return CSpriteReplay::kHeaderSize;
    case 1:
        return CSpriteReplay::kSpriteSize;
    case 2:
        return CSpriteReplay::kSkipSize;
    case 3:
        return CSpriteReplay::kEndSize;
    default:
        return 0;
    }
}

void PutPixel(Bitmap* b, int x, int y, uint8_t v) {
    if (b && !b->rows.empty() && x >= 0 && y >= 0 && x < b->width && y < b->height)
        b->Row(y)[x] = v;
}

void FillRect(Bitmap* b, int x, int y, int width, int height, uint8_t v) {
    for (int r = y; r < y + height; ++r)
        for (int c = x; c < x + width; ++c)
            PutPixel(b, c, r, v);
}

// A block of `source` (its own pixel coordinates) onto `destination` at (x, y), clipped to both.
void CopyBlock(Bitmap* destination, int x, int y, const Bitmap* source, int sourceX, int sourceY, int width,
               int height) {
    if (!destination || !source || destination->rows.empty() || source->rows.empty())
        return;
    for (int r = 0; r < height; ++r) {
        const int sy = sourceY + r, dy = y + r;
        if (sy < 0 || sy >= source->height || dy < 0 || dy >= destination->height)
            continue;
        for (int c = 0; c < width; ++c) {
            const int sx = sourceX + c, dx = x + c;
            if (sx >= 0 && sx < source->width && dx >= 0 && dx < destination->width)
                destination->Row(dy)[dx] = source->Row(sy)[sx];
        }
    }
}

// The caller owns the copy. It is null when the source has no pixels or the allocation fails.
std::unique_ptr<Bitmap> CopyOfImage(const Bitmap* source) {
    if (!source || source->rows.empty())
        return nullptr;
    std::unique_ptr<Bitmap> copy =
        Bitmap::Alloc(BitmapLayout::Rows8, source->x, source->y, source->width, source->height);
    if (copy)
        CopyBlock(copy.get(), 0, 0, source, 0, 0, source->width, source->height);
    return copy;
}

} // namespace

// Without a text table the language counts as English; a language other than French or German gets
// entry 10.
int CSpriteReplay::PanelEntry() {
    const int language = g_TextTable ? g_TextTable->Language() : kLanguageEnglish;
    return language == kLanguageFrench ? 22 : language == kLanguageGerman ? 33 : 10;
}

CSpriteReplay::CSpriteReplay() = default;
// Defined here, where Bitmap is a complete type, because the header only declares it and the
// unique_ptr member has to delete it.
CSpriteReplay::~CSpriteReplay() = default;

// The ring's bytes stay as they are; freeBytes equal to the ring size is what makes it empty.
// Frame numbering runs on, and the viewer's settings such as paused and direction are kept.
void CSpriteReplay::Reset() {
    writePosition = 0;
    oldestFrame = 0;
    freeBytes = kRingSize;
    lastRecord = kNoFrame;
    newestHeader = kNoFrame;
    cursor = kNoFrame;
    frameCount = 0;
    cursorIndex = 0;
    inFrame_ = false;
    frameBytes_ = 0;
}

// Reads byte by byte, since a value may straddle the ring's end. ReadByte masks each position, so
// callers may pass one beyond the end.
uint32_t CSpriteReplay::ReadU32(uint32_t position) const {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i)
        v |= uint32_t(ReadByte(position + i)) << (8 * i);
    return v;
}

// ---------------------------------------------------------------------------------------------------------
// Recording

void CSpriteReplay::BeginFrame(int viewX, int viewY) {
    if (playing)
        return;
    // A frame that was never closed is closed now, so that every header is followed by its end.
    if (inFrame_)
        EndFrame();
    uint8_t header[kHeaderSize] = {};
    // For the first frame after a reset this is kNoFrame; otherwise it is the end record of the
    // frame before, where PrevFrame starts its walk.
    PutU32(header + 4, lastRecord);
    // The new frame is also the oldest only when nothing else is in the ring. DropOldest passes
    // this mark on later.
    header[8] = freeBytes == kRingSize ? 1 : 0;
    header[9] = 1;
    PutU32(header + 10, static_cast<uint32_t>(viewX));
    PutU32(header + 14, static_cast<uint32_t>(viewY));
    PutU32(header + 18, static_cast<uint32_t>(nextFrameNumber));
    // The former newest frame loses its mark before Append runs, as NextFrame refuses to go past a
    // marked header and DropOldest depends on it.
    if (newestHeader != kNoFrame)
        PutByte(newestHeader + 9, 0);
    // Taken before Append, which moves writePosition past the record.
    lastRecord = writePosition;
    newestHeader = writePosition;
    inFrame_ = true;
    frameBytes_ = kHeaderSize;
    Append(header, kHeaderSize);
    ++nextFrameNumber;
}

// Objects that are hidden, of another kind or outside an open frame are passed over silently.
void CSpriteReplay::RecordSprite(const SpriteObject* object) {
    if (playing || !inFrame_ || !object || object->visible != 1)
        return;
    const uint32_t kind = object->Kind();
    if (!PoseKind(kind) && kind != kSceneScoreboard)
        return;
    // Room for the end record is held back, so a full frame can still be closed. The limit of
    // 32768 bytes allows 1364 sprites: 22 + 1364 * 24 + 8 = 32766.
    if (frameBytes_ + kSpriteSize + kEndSize > kLargestFrame)
        return;
    uint8_t record[kSpriteSize] = {};
    PutU32(record, 1);
    PutU32(record + 4, lastRecord);
    PutU32(record + 8, object->flags);
    if (kind == kSceneScoreboard) {
        std::memcpy(record + 12, object->payload, 12);
    } else {
        PutU16(record + 12, object->x);
        PutU16(record + 14, object->y);
        PutU16(record + 16, object->z);
        PutU16(record + 18, object->heading);
        // The pose fills ten of the twelve bytes and the last two stay zero. The animation number
        // keeps its bits through the signed cast, and PlayFrame casts it back.
        PutU16(record + 20, static_cast<int16_t>(object->anim));
    }
    lastRecord = writePosition;
    frameBytes_ += kSpriteSize;
    Append(record, kSpriteSize);
}

void CSpriteReplay::EndFrame() {
    if (playing || !inFrame_)
        return;
    uint8_t record[kEndSize] = {};
    PutU32(record, 3);
    PutU32(record + 4, lastRecord);
    lastRecord = writePosition;
    Append(record, kEndSize);
    inFrame_ = false;
    // A frame is counted once it is closed, so one still being recorded is not in frameCount.
    ++frameCount;
}

// Room is made byte by byte, as late as possible, and one call may drop several frames. With
// frames of 510 bytes, 128 fit and leave 256 free; the 129th uses those and then drops one old
// frame. If no frame can be dropped, the remaining bytes are discarded.
void CSpriteReplay::Append(const uint8_t* bytes, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (freeBytes == 0 && !DropOldest())
            return;
        PutByte(writePosition, bytes[i]);
        writePosition = (writePosition + 1) & kMask;
        --freeBytes;
    }
}

// Frees the whole span from the oldest header to the next one. It fails when there is no later
// frame to become the oldest.
bool CSpriteReplay::DropOldest() {
    uint32_t size = 0;
    const uint32_t next = NextFrame(oldestFrame, &size);
    if (next == kNoFrame)
        return false;
    // The new oldest header still holds a link into the freed bytes, which will be overwritten.
    // This mark keeps PrevFrame from following it.
    PutByte(next + 8, 1);
    freeBytes += size;
    --frameCount;
    // The cursor must not stay on a freed frame, so it moves to the new oldest. On a later frame
    // it stays put, but its index counts from the oldest and falls by one: the sixth frame goes
    // from index 5 to 4.
    if (cursor == oldestFrame) {
        cursor = next;
        cursorIndex = 0;
    } else if (cursorIndex > 0) {
        --cursorIndex;
    }
    oldestFrame = next;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Walking

uint32_t CSpriteReplay::NextFrame(uint32_t header, uint32_t* size) const {
    // The newest mark has to stop the walk, because the bytes after that frame are free space or
    // the remains of dropped frames.
    if (header == kNoFrame || ReadU32(header) != 0 || ReadByte(header + 9))
        return kNoFrame;
    // Adds up record sizes until the next header: a frame of two sprites gives 22 + 2 * 24 + 8 =
    // 78. The bound of one ring length ends the walk even if no header turns up.
    uint32_t skipped = kHeaderSize;
    while (skipped < kRingSize) {
        const uint32_t position = (header + skipped) & kMask;
        const uint32_t type = ReadU32(position);
        if (type == 0) {
            // The size is written on success only; on failure the caller's variable keeps its old
            // value.
            if (size)
                *size = skipped;
            return position;
        }
        const uint32_t step = RecordSize(type);
        if (!step)
            return kNoFrame;
        skipped += step;
    }
    return kNoFrame;
}

uint32_t CSpriteReplay::PrevFrame(uint32_t header) const {
    if (header == kNoFrame || ReadU32(header) != 0 || ReadByte(header + 8))
        return kNoFrame;
    // The link leads to the previous frame's end record, and from there back through its sprites
    // to the header, the first record met with type 0.
    uint32_t position = ReadU32(header + 4);
    // Each step goes back one record; a frame cannot hold more records than the ring has room for.
    for (uint32_t steps = 0; steps < kRingSize / kEndSize && position != kNoFrame; ++steps) {
        position &= kMask;
        const uint32_t type = ReadU32(position);
        if (type == 0)
            return position;
        if (!RecordSize(type))
            return kNoFrame;
        position = ReadU32(position + 4);
    }
    return kNoFrame;
}

// Walks the used bytes forward from the oldest frame, so it also sees a frame still open: after a
// sprite it gives 1, after EndFrame 3. An unknown type ends the walk with the last type
// recognised.
int CSpriteReplay::LastRecordType() const {
    int last = -1;
    uint32_t walked = 0;
    const uint32_t used = kRingSize - freeBytes;
    while (walked < used) {
        const uint32_t type = ReadU32(oldestFrame + walked);
        const uint32_t step = RecordSize(type);
        if (!step)
            break;
        last = static_cast<int>(type);
        walked += step;
    }
    return last;
}

// Walks from the oldest frame rather than using newestHeader, because the walk also yields the
// index. With no closed frame it gives kNoFrame and index 0.
uint32_t CSpriteReplay::Newest(int* index) const {
    uint32_t frame = frameCount ? oldestFrame : kNoFrame;
    int i = 0;
    for (uint32_t next; frame != kNoFrame && (next = NextFrame(frame, nullptr)) != kNoFrame; ++i)
        frame = next;
    if (index)
        *index = i;
    return frame;
}

// ---------------------------------------------------------------------------------------------------------
// The viewer

void CSpriteReplay::EmptyKeyQueue() {
    if (!g_Keyboard)
        return;
    // Each read takes one message off the queue, so this ends once the queue is empty.
    for (int i = 0; i < 4096 && g_Keyboard->KeyPending(); ++i)
        g_Keyboard->ReadKey();
}

// Each call needs a matching CloseViewer, which puts back the view origin and stick point saved
// here. The cursor goes to the oldest frame and following is switched on, while paused and
// direction carry over from the last viewing.
void CSpriteReplay::OpenViewer() {
    CDisplay* display = g_CDisplay;
    if (display) {
        display->GetViewOrigin(&savedOriginX, &savedOriginY);
        savedStickX_ = display->stickX;
        savedStickY_ = display->stickY;
        savedStickFresh_ = display->stickFresh;
    }
    playing = 1;
    cursor = frameCount ? oldestFrame : kNoFrame;
    cursorIndex = 0;
    leave = 0;
    follow = 1;
    // A private copy, because DrawPanel paints the marker and frame into it and the overlay's own
    // image must stay clean of them.
    panel = display ? CopyOfImage(display->OverlayBitmap(PanelEntry())) : nullptr;
    // The height is taken from the first panel copied and kept for later viewings.
    if (panel && !panelYSeen) {
        panelFirstY = panel->y;
        panelYSeen = true;
    }
    if (g_MenuInput) {
        g_MenuInput->Clear();
        g_MenuInput->AddControllers();
    }
    selected = 3;
}

void CSpriteReplay::CloseViewer() {
    playing = 0;
    if (CDisplay* display = g_CDisplay) {
        display->SetViewOrigin(savedOriginX, savedOriginY);
        display->stickX = savedStickX_;
        display->stickY = savedStickY_;
        display->stickFresh = savedStickFresh_;
    }
    panel.reset();
}

// The switch to raw buttons lasts until Stop. Keys typed before the viewer opened are thrown away,
// so they do not act as commands.
void CSpriteReplay::Start() {
    OpenViewer();
    JoysticksUseRawButtons();
    EmptyKeyQueue();
}

int CSpriteReplay::Step() {
    HandleKeys();
    // Drawing comes before the move, so a running replay leaves the cursor on the frame for the
    // next pass: F4 on frame 0 draws frame 0 and ends with the cursor on 1.
    PlayFrame(cursor, 1);
    if (paused)
        return leave;
    const uint32_t next = direction == kForward ? NextFrame(cursor, nullptr) : PrevFrame(cursor);
    // At either end the replay pauses and the cursor stays on the last valid frame. An empty ring
    // ends here too.
    if (next == kNoFrame) {
        paused = 1;
    } else {
        cursor = next;
        cursorIndex += direction == kForward ? 1 : -1;
    }
    return leave;
}

void CSpriteReplay::Stop() {
    CloseViewer();
    JoysticksUseButtonMaps();
    if (g_MenuInput)
        g_MenuInput->Clear();
}

// Opens the viewer for a single drawing, which turns following on and recording off. The cursor is
// left on the newest frame afterwards.
void CSpriteReplay::ShowFrozenFrame() {
    OpenViewer();
    EmptyKeyQueue();
    cursor = Newest(&cursorIndex);
    // Before any frame is recorded the back buffer already holds the only picture there is.
    if (cursor != kNoFrame)
        PlayFrame(cursor, 0);
    CloseViewer();
}

void CSpriteReplay::HandleKeys() {
    if (!playing)
        return;
    // A held arrow keeps panning and a held F2 or F5 keeps stepping; the other keys act once a press (F7
    // would toggle the following back and forth).
    auto repeats = [](int k) {
        return k == kVkLeft || k == kVkUp || k == kVkRight || k == kVkDown || k == kVkF1 + kStepBack ||
               k == kVkF1 + kStepForward;
    };
    // Without a keyboard the key is 0, which matches no case below.
    const int key = g_Keyboard ? g_Keyboard->TakeLastKey(repeats, [] {}) : 0;
    switch (key) {
    case kVkEscape:
        leave = 1;
        break;
    case kVkLeft:
    case kVkRight:
        // Following has to end here, or PlayFrame would replace the panned view with the recorded
        // one in the same pass.
        follow = 0;
        // Left raises panX and Right lowers it. From 0, repeated Left gives 10, 20 and so on to
        // 60, then 66, where the clamp holds it.
        panX = std::clamp(panX + (key == kVkLeft ? 10 : -10), -kPanLimitX, kPanLimitX);
        pressed[6] = 0;
        break;
    case kVkUp:
    case kVkDown:
        follow = 0;
        panY = std::clamp(panY + (key == kVkUp ? 10 : -10), kPanTopY, kPanBottomY);
        pressed[6] = 0;
        break;
    default:
        // Keys 112 to 118 map to commands 0 to 6, so F7 is 118 - 112 = 6.
        if (key >= kVkF1 && key < kVkF1 + kCommands) {
            selected = key - kVkF1;
            Execute(selected);
        }
        break;
    }
    const uint16_t buttons = g_MenuInput ? g_MenuInput->CombinedButtons() : 0;
    // The selection wraps: back from 0 goes to 6, and forward from 6 to 0. One of the three bits
    // acts per pass, in this order, and it may follow a key handled above.
    if (buttons & 0x20)
        selected = selected == 0 ? kCommands - 1 : selected - 1;
    else if (buttons & 0x40)
        selected = selected == kCommands - 1 ? 0 : selected + 1;
    else if (buttons & 0x80)
        Execute(selected);
}

// Moves the cursor or sets how Step will move it. The step commands pause first, so that Step does
// not move a second time in the same pass.
void CSpriteReplay::Execute(int command) {
    switch (command) {
    case 0:
        cursor = frameCount ? oldestFrame : kNoFrame;
        cursorIndex = 0;
        direction = kForward;
        paused = 1;
        break;
    case 1:
        paused = 1;
        direction = kBackward;
        // On the oldest frame there is nothing earlier, so cursor and index both stay.
        if (const uint32_t previous = PrevFrame(cursor); previous != kNoFrame) {
            cursor = previous;
            --cursorIndex;
        }
        break;
    case 2:
        direction = kBackward;
        paused = 0;
        break;
    case 3:
        direction = kForward;
        paused = 0;
        break;
    case 4:
        paused = 1;
        direction = kForward;
        if (const uint32_t next = NextFrame(cursor, nullptr); next != kNoFrame) {
            cursor = next;
            ++cursorIndex;
        }
        break;
    case 5:
        cursor = Newest(&cursorIndex);
        paused = 1;
        direction = kBackward;
        break;
    case 6:
        // A switch rather than a momentary button: its picture mirrors follow, so it returns
        // before the shared line at the end.
        follow = follow ? 0 : 1;
        pressed[6] = follow;
        return;
    default:
        return;
    }
    // Shows the button as pressed until DrawButtons has drawn it once.
    pressed[size_t(command)] = 1;
}

void CSpriteReplay::PlayFrame(uint32_t header, int present) {
    CDisplay* display = g_CDisplay;
    if (!display)
        return;
    // With no valid header the sprite frame is still begun and drawn, just without replayed
    // objects.
    const bool valid = header != kNoFrame && ReadU32(header) == 0;
    // The recorded view is stored in panX and panY, so a later arrow key pans on from the place
    // last shown.
    if (valid && follow) {
        panX = static_cast<int32_t>(ReadU32(header + 10));
        panY = static_cast<int32_t>(ReadU32(header + 14));
    }
    display->SetViewOrigin(panX, panY);
    display->BeginSpriteFrame();
    uint32_t position = header + kHeaderSize;
    // Ends at the frame's end record, or after the largest size a frame may have.
    for (uint32_t walked = 0; valid && walked < kLargestFrame;) {
        const uint32_t type = ReadU32(position);
        if (type == 2) {
            position += kSkipSize;
            walked += kSkipSize;
            continue;
        }
        if (type != 1)
            break;
        // Copied out first because the record may wrap around the ring's end, while the memcpy
        // below needs its bytes in one piece.
        uint8_t record[kSpriteSize];
        for (uint32_t i = 0; i < kSpriteSize; ++i)
            record[i] = ReadByte(position + i);
        const uint32_t flags = ReadU32(position + 8);
        auto* object = static_cast<SpriteObject*>(display->AddSceneObject(flags));
        const uint32_t kind = object->Kind();
        // A replayed object serves this one frame; each pass adds its objects anew.
        object->deleteAfterDrawing = 1;
        if (PoseKind(kind)) {
            object->x = GetI16(record + 12);
            object->y = GetI16(record + 14);
            object->z = GetI16(record + 16);
            object->heading = GetI16(record + 18);
            object->anim = static_cast<uint16_t>(GetI16(record + 20));
            display->DrawSceneObject(object, 0);
        } else if (kind == kSceneScoreboard) {
            std::memcpy(object->payload, record + 12, 12);
            display->DrawSceneObject(object, 0);
        } else {
            // A kind that is not replayed is taken off the scene again, since it will not be
            // drawn.
            display->RemoveSceneObject(object);
        }
        position += kSpriteSize;
        walked += kSpriteSize;
    }
    display->DrawSpriteList(present);
}

void CSpriteReplay::DrawPanel() {
    CDisplay* display = g_CDisplay;
    if (!display || !panel)
        return;
    // Starts from the overlay's image each time, which wipes out the marker and frame of the
    // previous drawing.
    if (const Bitmap* image = display->OverlayBitmap(PanelEntry()))
        CopyBlock(panel.get(), 0, 0, image, 0, 0, image->width, image->height);
    panel->y = panelFirstY;
    // Spreads the frames over 102 columns: index 5 of 6 gives 5 + 5 * 102 / 6 = 90. The index is
    // below the count, so the marker ends at column 106 at most; with no frames it stands at 5 and
    // the division is skipped.
    const int column = kMarkerColumn + (frameCount > 0 ? cursorIndex * kMarkerSpan / frameCount : 0);
    for (int row = kMarkerRow; row <= kMarkerRow + 2; ++row)
        PutPixel(panel.get(), column, row, markerColour);
    const int s = std::clamp(selected, 0, kCommands - 1);
    // Fills one pixel beyond the button on every side, 11 rows for a height of 9. DrawButtons must
    // come after it, covering the middle and leaving a thin frame.
    FillRect(panel.get(), kButtonPanelX[s] - 1, kButtonPanelY - 1, kButtonWidth[s] + 2, 11, frameColour);
    DrawButtons();
    const Bitmap* page = Display2D::g_Display.currentPage;
    // The page's own offset is added just for the blend and taken off again below.
    panel->y = static_cast<int16_t>(panelFirstY + (page ? page->y : 0));
    display->BlendBitmap(panel.get());
    panel->y = panelFirstY;
}

// The button image holds two rows of pictures, the released ones at row 0 and the pressed ones at
// row 9.
void CSpriteReplay::DrawButtons() {
    const Bitmap* buttons = g_CDisplay ? g_CDisplay->OverlayBitmap(kPanelButtonsEntry) : nullptr;
    for (int i = 0; i < kCommands; ++i)
        CopyBlock(panel.get(), kButtonPanelX[i], kButtonPanelY, buttons, kButtonImageX[i],
                  pressed[size_t(i)] ? kButtonHeight : 0, kButtonWidth[i], kButtonHeight);
    // Commands 0 to 5 show as pressed for one drawing, then spring back.
    for (int i = 0; i < kCommands - 1; ++i)
        pressed[size_t(i)] = 0;
    pressed[6] = follow;
}

void CSpriteReplay::SetupColours(Bitmap* image) {
    // Row 16 and pixels 5 to 7 must exist before they are read.
    if (!image || image->rows.empty() || image->height <= kMarkerRow || image->width < 8)
        return;
    uint8_t* row = image->Row(kMarkerRow);
    // An image met again has been painted over already and keeps the colours taken the first time.
    if (coloursTaken_ && row[6] == row[5] && row[7] == row[5])
        return;
    coloursTaken_ = true;
    backgroundColour = row[5];
    markerColour = row[6];
    frameColour = row[7];
    // Done last, because painting over these pixels destroys the two colours just read.
    row[6] = row[7] = backgroundColour;
}
