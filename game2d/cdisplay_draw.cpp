// Drawing a frame: the simulation submits its objects, they are projected, listed by depth, and drawn over
// the rink background; the overlays and the head-up display go on top, and the view follows its target.
#include <algorithm>
#include <cstring>

#include "base/timers.h"
#include "game2d/bitmap_ops.h"
#include "game2d/cdisplay.h"
#include "game2d/display2d.h"
#include "game2d/replay.h"
#include "match/puck.h"
#include "match/skater.h"
#include "shim/winbase.h"

namespace {

// The view's centre is pixel (160, 120). Projected positions and the marker limits count from that
// centre, while screenX, screenY and the overlay positions count from the view's top left corner.
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;
constexpr int kTrophySet = 19;
constexpr int kTrophyCompanionSet = 93;

// Multiplies before dividing, because whole-number division first would lose the fraction. The
// result is an offset from the rink's origin in pixels, and PlaceAndList adds the view's own
// origin to it.
int ProjectX(int x) {
    return x * kPixelsAcross / kUnitsAcross;
}

// The minus turns the axis round: a larger y on the rink lies higher on the screen, where the row
// numbers are smaller.
int ProjectY(int y) {
    return -kPixelsAlong * y / kUnitsAlong;
}

// The arrow of a marker clamped at the screen's edge, by the sum of its directions (1 right, 2 left, 4 down,
// 8 up).
int ArrowDirection(int sum) {
    // The results run counter-clockwise from the right in eighths of a turn. A player beyond the
    // top right corner gives 1 + 8 = 9 and so arrow 1. DrawMarker adds at most one of 4 and 8 and
    // at most one of 1 and 2, so sums such as 3 or 12 do not arise.
    switch (sum) {
    case 1:
        return 0;
    case 9:
        return 1;
    case 8:
        return 2;
    case 10:
        return 3;
    case 2:
        return 4;
    case 6:
        return 5;
    case 4:
        return 6;
    case 5:
        return 7;
    default:
        return 0;
    }
}

} // namespace

// Has to run before the frame's objects are submitted, since cutting the list at its sentinel
// forgets whatever was listed. The penalty clock and its word are cleared as well, so they show
// only in a frame in which a kind 15 item sets them again.
void CDisplay::BeginSpriteFrame() {
    framePuck = nullptr;
    sentinel.spriteLink = nullptr;
    if (trophyCompanion)
        trophyCompanion->listLink = nullptr;
    panelWord = nullptr;
    penaltyClockFlag = 0;
    g_SpriteReplay.BeginFrame(originX, originY);
}

const SpriteFrame* CDisplay::PickFrame(const SpriteObject* object) const {
    // The high byte of anim names the art set and the low byte the frame. Pictures are stored by
    // frame and then by direction, from index 1 on: anim 0x1302 means set 19, frame 2, and with 5
    // directions and direction 3 the index is 1 + 3 + 5 * 2 = 14.
    int set = object->anim >> 8;
    const ArtFile* file = set >= kFirstAnimation && set < kArtFiles ? art[size_t(set)].get() : nullptr;
    // An animation set the art does not have draws the kind's own picture rather than nothing.
    if (!file) {
        const char* fallback = object->Kind() == 1   ? "rst01.asp"
                               : object->Kind() == 2 ? "puk00.asp"
                                                     : "skt01.asp";
        set = ArtIndexOf(fallback);
        file = set >= 0 ? art[size_t(set)].get() : nullptr;
    }
    // A file without directions would divide by zero in the frame count below. DrawSprite takes a
    // null picture as a reason not to list the object.
    if (!file || file->directions == 0)
        return nullptr;
    // A full turn is 1024 heading units, cut here into 64 steps of 16.
    int d = object->heading >> 4;
    if (object->heading < 0)
        d &= 63;
    // With mirror 0 the heading is reflected before the table is read: heading 640 is step 40 and
    // becomes step 56, while steps 16 and 48 stay where they are. The result therefore depends on
    // mirror being set before the call.
    if (!object->mirror)
        d = (-32 - d) & 63;
    d &= 63;
    const int direction = directionTables[file->row < 7 ? file->row : 6][d];
    const int n = file->directions;
    int frame = object->anim & 0xFF;
    const size_t count = file->Count();
    if (direction >= n || count < 2)
        return nullptr;
    // A frame number past the file's frames wraps round its frames.
    const int frames = static_cast<int>((count - 1) / size_t(n));
    // Fewer pictures than one full set of directions leaves no whole frame, and the remainder
    // below would divide by zero.
    if (frames <= 0)
        return nullptr;
    // With 11 pictures and 5 directions there are 2 whole frames. Frame 2 in direction 1 would be
    // index 12, past the end, so it wraps to frame 0 and index 2.
    if (1 + direction + n * frame >= static_cast<int>(count))
        frame %= frames;
    return file->Frame(size_t(1 + direction + n * frame));
}

void CDisplay::DrawShadow(SpriteObject* object, SpriteObject* shadow) {
    // The shadow takes the object's place on the ice with z at 0, so it stays down while
    // PlaceAndList lifts the object itself. Its picture is not chosen here, so the shadow object
    // must already carry one.
    if (!shadow)
        return;
    shadow->x = object->x;
    shadow->y = object->y;
    shadow->z = 0;
    shadow->visible = 0;
    DrawSprite(shadow, 0, 0);
}

void CDisplay::DrawMarker(SpriteObject* player, int kind, int carrierMarker) {
    // A marker sits at its player's place while that is in view and is held at the edge when it is
    // not. The two axes are clamped separately, and a clamped coordinate is in pixels rather than
    // rink units, which xPixels and yPixels pass on to PlaceAndList.
    if (markersUsed >= int(markers.size()) || !markers[size_t(markersUsed)])
        return;
    SpriteObject* marker = markers[size_t(markersUsed++)];
    marker->x = player->x;
    marker->y = player->y;
    marker->z = 0;
    int direction = 0;
    int xPixels = 0, yPixels = 0;
    const int v = originY - kPixelsAlong * player->y / kUnitsAlong;
    if (v > 120) {
        // The origin is taken off because PlaceAndList adds it again. With originY 30 and a player
        // at v = 150, y becomes 90, and 90 + 30 is 120, the bottom edge counted from the centre.
        marker->y = static_cast<int16_t>(120 - originY);
        direction += 4;
        yPixels = 1;
    } else if (v < -120) {
        marker->y = static_cast<int16_t>(-120 - originY);
        direction += 8;
        yPixels = 1;
    }
    const int h = originX + kPixelsAcross * player->x / kUnitsAcross;
    if (h > 160) {
        marker->x = static_cast<int16_t>(160 - originX);
        direction += 1;
        xPixels = 1;
    } else if (h < -160) {
        marker->x = static_cast<int16_t>(-160 - originX);
        direction += 2;
        xPixels = 1;
    }
    // Only the eight marker kinds have pictures.
    if (kind > 8)
        return;
    // In view, each kind has a pair of pictures, without and with the puck, from 78 on: kind 3
    // with the puck is 76 + 6 + 1 = 83. At the edge each kind has eight arrows from 0 on: kind 3
    // towards the top right is 8 * 2 + 1 = 17.
    marker->frame = direction == 0 ? MiscFrame(76 + 2 * kind + carrierMarker)
                                   : MiscFrame(8 * (kind - 1) + ArrowDirection(direction));
    marker->visible = 0;
    DrawSprite(marker, xPixels, yPixels);
}

void CDisplay::DrawSprite(SpriteObject* object, int xPixels, int yPixels) {
    // Prepares an object and puts it on the depth list; the pixels are painted later by
    // DrawSprites. Shadows, markers and the trophy companion come back through here as objects of
    // their own. An object with deleteAfterDrawing may be freed during the call, so a caller must
    // not use it afterwards.
    if (!object)
        return;
    g_SpriteReplay.RecordSprite(object);
    object->mirror = 1;
    int label = 0;
    const uint32_t kind = object->Kind();
    switch (kind) {
    case 0:
        label = PreparePlayer(object);
        break;
    case 1:
        // The picture is chosen while mirror is still 1, so the heading is not reflected. Only
        // then do headings 257 to 767 clear mirror for the drawing; the other order would pick a
        // different direction.
        object->frame = PickFrame(object);
        if (object->heading > 256 && object->heading < 768)
            object->mirror = 0;
        if (shadowsUsed < int(shadows.size()))
            DrawShadow(object, shadows[size_t(shadowsUsed++)]);
        break;
    case 2:
        // Remembered even when the puck is hidden, because FollowFocus may still need its
        // position. For the same reason it is not freed here or in DrawSprites, but at the very
        // end of DrawSpriteList.
        framePuck = object;
        if (object->flags & kSceneFlagPuckHidden)
            return;
        object->frame = PickFrame(object);
        if (object->z != 0)
            DrawShadow(object, puckShadow);
        break;
    case 3:
        object->frame = MiscFrame((object->flags & kSpriteFlagSecondNet) ? 77 : 76);
        break;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        // These kinds only change the state of the panel and the clocks. They have no place on the
        // rink, so they never reach the depth list.
        DrawHudItem(object);
        if (kind == 15 && object->deleteAfterDrawing)
            FreeSprite(object);
        return;
    case kSpriteTrophyCompanion:
        object->frame = PickFrame(object);
        break;
    case kSpriteLineChange:
    case kSpriteShadow:
    case kSpritePuckShadow:
    case kSpriteMarker:
    case kSpriteBackdrop:
        break;
    default:
        if (object->deleteAfterDrawing)
            FreeSprite(object);
        return;
    }

    const bool listed = object->frame && PlaceAndList(object, xPixels, yPixels, label);
    // DrawSprites frees the objects it finds on the list, so one that was not listed has to be
    // freed here.
    if (!listed && object != framePuck && object->deleteAfterDrawing)
        FreeSprite(object);
}

int CDisplay::PreparePlayer(SpriteObject* object) {
    // Mirror has to be set before PickFrame reads it. The return value asks PlaceAndList for a
    // label, which the label flag, carrying the puck or having a marker each bring about.
    object->mirror = (object->flags & kSceneFlagMirrored) ? 1 : 0;
    object->frame = PickFrame(object);
    object->awayColours = (object->flags & kSceneFlagAway) ? 1 : 0;
    // A player in the trophy set brings the companion along at the same place and heading. The
    // companion shows the same frame number of its own set, so anim 0x1304 gives it 0x5D04.
    if ((object->anim >> 8) == kTrophySet && trophyCompanion) {
        trophyCompanion->x = object->x;
        trophyCompanion->y = object->y;
        trophyCompanion->z = object->z;
        trophyCompanion->heading = object->heading;
        trophyCompanion->flags = kSpriteTrophyCompanion | (object->flags & kSceneFlagMirrored);
        trophyCompanion->anim = static_cast<uint16_t>(kTrophyCompanionSet << 8 | (object->anim & 0xFF));
        DrawSprite(trophyCompanion, 0, 0);
    }
    int label = (object->flags & kSpriteFlagLabel) ? 1 : 0;
    int carrierMarker = 0;
    if ((object->flags & kSceneFlagCarrier) && object->frame) {
        label = 1;
        // The stick's offset belongs to the chosen picture, so it changes sides with mirror.
        // Without a picture there is no offset to read, and the last stick position stands.
        stickX = static_cast<int16_t>(object->mirror ? object->x - object->frame->stickX
                                                     : object->x + object->frame->stickX);
        stickY = static_cast<int16_t>(object->y + object->frame->stickY);
        stickFresh = 1;
        carrierMarker = 1;
    }
    // Four bits hold the marker kind: 0 is no marker, 1 to 8 have pictures, and 9 to 15 bring only
    // the label.
    const int markerKind = static_cast<int>((object->flags >> 18) & 0xF);
    if (markerKind) {
        label = 1;
        if (markerKind > 8)
            carrierMarker = 0;
        DrawMarker(object, markerKind, carrierMarker);
    }
    // Players and kind 1 objects share one pool of shadows. Once it is used up, the later objects
    // of the frame go without; DrawSprites makes the pool available again.
    if (shadowsUsed < int(shadows.size()))
        DrawShadow(object, shadows[size_t(shadowsUsed++)]);
    return label;
}

bool CDisplay::PlaceAndList(SpriteObject* object, int xPixels, int yPixels, int label) {
    const SpriteFrame* frame = object->frame;
    // A coordinate flagged as pixels is already an offset from the view's centre, apart from the
    // origin, and must not be scaled again.
    int px = xPixels ? object->x : ProjectX(object->x);
    int py = yPixels ? object->y : ProjectY(object->y);
    py -= frame->verticalAdjust;
    // Each 21 units of height lift the picture by one pixel, so z = 105 raises it by 5. The lift
    // also goes into projectedY, so it moves the object forward in the drawing order.
    if (object->z != 0)
        py -= object->z / 21;
    object->screenX =
        originX + 160 + (object->mirror ? px - frame->xOffset : px + frame->xOffset - frame->width);
    object->screenY = originY + py - frame->yOffset;
    object->projectedX = px;
    object->projectedY = py;
    object->drawnWidth = frame->width;
    object->frameExtra = frame->height;
    // The label is queued before the test for visibility, so a player whose picture is out of view
    // can still show the part of his label that is in it.
    if (label)
        AddPlayerLabel(object->awayColours, static_cast<int>((object->flags >> 11) & 0x7F),
                       px + originX + 160, py + originY + 120);
    if (object->screenY < -240 || object->screenY >= kViewHeight ||
        object->screenX + object->drawnWidth < 0 || object->screenX >= kViewWidth)
        return false;
    // The list is kept in rising projectedY, so what lies farther up the screen is painted first
    // and nearer objects cover it. Among equals the one submitted last goes in front of the others
    // in the list and is painted beneath them.
    SpriteObject* p = &sentinel;
    while (p->spriteLink && p->spriteLink->projectedY < object->projectedY)
        p = p->spriteLink;
    // An object submitted again may already stand at this very place, and linking it once more
    // would make it its own successor.
    if (p->spriteLink != object) {
        object->spriteLink = p->spriteLink;
        p->spriteLink = object;
    }
    return true;
}

void CDisplay::DrawSprites() {
    // Paints the list and empties it in the same pass, so a second call in the frame paints only
    // what was listed since. The links are cleared and marked objects freed even when there is no
    // page to paint on, since the next frame builds a new list.
    uint8_t* page = Display2D::LockRinkPixels();
    SpriteObject* next = nullptr;
    for (SpriteObject* o = sentinel.spriteLink; o; o = next) {
        // Read first, because the object may be deleted before the loop moves on.
        next = o->spriteLink;
        o->spriteLink = nullptr;
        int x = o->screenX, width = o->drawnWidth, first = 0;
        // The column count `first` runs from the picture's left on the screen when mirror is 1,
        // and from its right otherwise, so only one of the two cuts moves it. At x = -5 and width
        // 20, 15 columns remain, with first 5 or 0; at x = 310, 10 remain, with first 0 or 10.
        if (x < 0) {
            width += x;
            first = o->mirror ? -x : 0;
            x = 0;
        }
        if (x + width >= kViewWidth) {
            if (!o->mirror)
                first += x + width - kViewWidth;
            width = kViewWidth - x;
        }
        if (page && !g_DisplaySuspended && o->frame)
            DrawSpriteColumns(page, x, width, o->mirror, first, o->screenY, *o->frame,
                              o->awayColours ? awayTable : homeTable, o->shadeTable);
        if (o != framePuck && o->deleteAfterDrawing) {
            // FollowFocus runs later in the same frame and would otherwise read the deleted
            // object.
            if (focus == o)
                focus = nullptr;
            delete o;
        }
    }
    Display2D::UnlockRinkPixels(page);
    sentinel.spriteLink = nullptr;
    // The shadows and markers are off the list now and can be handed out again, which the next
    // submission relies on.
    shadowsUsed = 0;
    markersUsed = 0;
}

void CDisplay::DrawBackground() {
    // Writes every pixel of the view, so it must come before the sprites are painted.
    uint8_t* page = Display2D::LockRinkPixels();
    if (page && !g_DisplaySuspended) {
        const Bitmap* bg = rinkBackground.get();
        // The background column under the view's left edge. With bg->x 0 and originX 20 it is 227
        // - 160 - 20 = 47; a negative value means the background starts that many columns inside
        // the view.
        const int column = 227 - 160 - originX - (bg ? bg->x : 0);
        // The view's columns [first, end) show the background; the rest of a row is black.
        const int first = bg ? std::clamp(-column, 0, kViewWidth) : 0;
        // The lower limit is first rather than 0, so a background wholly outside the view gives an
        // empty range and not a negative length.
        const int end = bg ? std::clamp(int(bg->width) - column, first, kViewWidth) : 0;
        for (int i = 0; i < kViewHeight; ++i) {
            uint8_t* out = page + size_t(i) * kViewWidth;
            const int row = i - originY - 120 - (bg ? bg->y : 0) + 425;
            if (!bg || row < 0 || row >= bg->height) {
                std::fill(out, out + kViewWidth, uint8_t(0));
                continue;
            }
            std::fill(out, out + first, uint8_t(0));
            if (end > first)
                std::memcpy(out + first, bg->Row(row) + (column + first), size_t(end - first));
            std::fill(out + end, out + kViewWidth, uint8_t(0));
        }
    }
    Display2D::UnlockRinkPixels(page);
}

void BlendOntoView(uint8_t* page, const Bitmap& bitmap, const uint8_t (&table)[32][256]) {
    // The bitmap's columns inside the view, the same for every row.
    const int first = std::max(0, -int(bitmap.x));
    const int end = std::min(int(bitmap.width), kViewWidth - bitmap.x);
    for (int r = 0; r < bitmap.height; ++r) {
        const int y = bitmap.y + r;
        if (y < 0 || y >= kViewHeight)
            continue;
        const uint8_t* in = bitmap.Row(r);
        uint8_t* out = page + size_t(y) * kViewWidth;
        for (int c = first; c < end; ++c) {
            const uint8_t v = in[c];
            if (!v)
                continue;
            uint8_t& pixel = out[bitmap.x + c];
            // Values 1 to 31 choose a table row that mixes with the pixel already there; from 32
            // on the value covers it. Row 0 is free to hold the plain mapping for those, because
            // value 0 has been skipped as transparent.
            pixel = v < 32 ? table[v][pixel] : table[0][v];
        }
    }
}

void CDisplay::BlendBitmap(const Bitmap* bitmap) {
    if (!bitmap || bitmap->rows.empty())
        return;
    uint8_t* page = Display2D::LockRinkPixels();
    if (page && !g_DisplaySuspended)
        BlendOntoView(page, *bitmap, blendTable);
    Display2D::UnlockRinkPixels(page);
}

void CDisplay::PaintBackground(const Bitmap* bitmap, const uint8_t* table) {
    // Paints into the stored rink picture and not onto the page, so the change is still there when
    // later frames copy it.
    if (g_DisplaySuspended || !rinkBackground)
        return;
    if (table)
        DrawMapped(rinkBackground.get(), bitmap, table, nullptr);
    else
        DrawKeyed(rinkBackground.get(), bitmap, nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// The overlay queue

void OverlayQueue::Add(int mode, Bitmap* bitmap, int sourceX, int sourceY, int x, int y, int width,
                       int height) {
    // Overlays beyond the queue's capacity are dropped silently. The queue keeps only a pointer,
    // so the bitmap must live until FlushOverlays.
    if (!bitmap || count >= kCapacity)
        return;
    if (x > kViewWidth - 1 || y > kViewHeight - 1 || x + width < 0 || y + height < 0)
        return;
    // The source moves with the cut so that the visible part stays in place: x = -10 with width 32
    // becomes x = 0, sourceX 10 higher and width 22.
    if (x < 0) {
        sourceX -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        sourceY -= y;
        height += y;
        y = 0;
    }
    width = std::min(width, kViewWidth - x);
    height = std::min(height, kViewHeight - y);
    // This also drops an overlay of no width, such as a line-change bar of length 0.
    if (width <= 0 || height <= 0)
        return;
    items[size_t(count++)] = Item{mode, bitmap, sourceX, sourceY, x, y, width, height};
}

void CDisplay::FlushOverlays() {
    // Runs from the last entry to the first, so an overlay queued earlier ends up on top of those
    // queued after it.
    for (int i = overlays.count - 1; i >= 0; --i) {
        OverlayQueue::Item& item = overlays.items[size_t(i)];
        // The placement holds for this draw only: the score clock is drawn into at its own position every
        // frame, and a clock left where its last-minute window put it would take its digits two cells off.
        const int16_t homeX = item.bitmap->x, homeY = item.bitmap->y;
        // Places the bitmap so that its source column falls on the wanted one: sourceX 24 shown at
        // x = 60 puts the bitmap's left edge at 36.
        item.bitmap->x = static_cast<int16_t>(item.x - item.sourceX);
        item.bitmap->y = static_cast<int16_t>(item.y - item.sourceY);
        if (item.mode == 1)
            BlendBitmap(item.bitmap);
        else
            Display2D::PageDrawClipped(Display2D::g_Display.currentPage, item.bitmap, item.sourceX,
                                       item.sourceY, item.width, item.height);
        item.bitmap->x = homeX;
        item.bitmap->y = homeY;
    }
    overlays.count = 0;
}

void CDisplay::AddPlayerLabel(int away, int slot, int x, int y) {
    // The same numbering as in BuildPlayerLabels: slot 5 of the away side is entry 11. The slot
    // comes from seven bits and can exceed the table, hence the range test; a slot without a label
    // has width 0.
    const int entry = slot * 2 + (away ? 1 : 0);
    if (!labelStrip || entry < 0 || entry >= 64 || labelWidth[entry] <= 0)
        return;
    const int width = labelWidth[entry];
    overlays.AddCopy(labelStrip.get(), labelX[entry], 0, x - width / 2, y + 8, width, 5);
}

// ---------------------------------------------------------------------------------------------------------

void CDisplay::DrawSpriteList(int present) {
    // The order of the steps is the order of the layers: background, sprites, player labels, line
    // change, score panel, then the rest of the display. The background wipes the view, so nothing
    // may be painted before it; listing and queueing may come earlier, as they do not touch the
    // page.
    for (SpriteObject* o = staticList; o; o = o->listLink) {
        o->visible = 0;
        DrawSprite(o, 0, 0);
    }
    DrawBackground();
    DrawSprites();
    FlushOverlays();
    const bool replaying = g_SpriteReplay.Playing();
    if (!replaying) {
        DrawLineChangeOverlay();
        // The line-change pictures were listed only now, after the first pass, so they need a pass
        // of their own. It puts them above the sprites and the player labels.
        DrawSprites();
        DrawLineChangeBars();
    }
    if (panelWork) {
        const int panelY = panelWork->y;
        // The page's y is added for this one blend and taken off again, or the panel would drift
        // from frame to frame.
        panelWork->y = static_cast<int16_t>(
            panelY + (Display2D::g_Display.currentPage ? Display2D::g_Display.currentPage->y : 0));
        BlendBitmap(panelWork.get());
        panelWork->y = static_cast<int16_t>(panelY);
    }
    if (present && replaying)
        g_SpriteReplay.DrawPanel();
    QueueHud();
    FlushOverlays();
    if (present) {
        Display2D::FlipPages();
        // The first frame on the screen ends the match's start: a debugger's milestone, as game3d's world
        // gives it.
        if (matchFramesShown++ == 0)
            OutputDebugStringA("CDisplay: the match's first frame is shown\n");
    }
    g_SpriteReplay.EndFrame();
    if (!replaying) {
        // The origin takes the position found at the end of the previous frame, before FollowFocus
        // works out the next. Moving it any earlier would shift the view under objects already
        // projected with the old origin.
        originX = followX;
        originY = followY;
    }
    FollowFocus();
    // Comes last, since FollowFocus may just have read the puck.
    if (framePuck && framePuck->deleteAfterDrawing)
        FreeSprite(framePuck);
}

void CDisplay::FollowFocus() {
    const uint32_t calls = Timers::MatchCallCount();
    // Past this many calls the speed limit no longer holds the view back; capped, the limit below cannot
    // overflow however long the gap since the last frame.
    constexpr uint32_t kLongestGap = 1u << 16;
    const int dt = static_cast<int>(std::min(calls - lastMatchCalls, kLongestGap));
    // Updated even when the function returns early, so the length of a replay does not count as
    // one long step afterwards.
    lastMatchCalls = calls;
    // A replay is watched from where the view stood when it began.
    const SpriteObject* target = focus ? focus : framePuck;
    if (g_SpriteReplay.Playing() || !target)
        return;
    int lead = 0;
    if (!focus && g_Puck && g_Puck->carrier && (target->y > 2800 || target->y < -2800))
        lead = g_Puck->carrier->Side() == 0 ? 60 : -60;
    // The view follows sideways by only 6/16 of the target's distance from the middle, and by at
    // most 66 pixels either way.
    const int ax = std::clamp(-(((target->x * 6) >> 4) * kPixelsAcross / kUnitsAcross), -66, 66);
    const int e = followBias + target->y * kPixelsAlong / kUnitsAlong;
    const int f = std::clamp(e, -264, 304);
    // The bias approaches the lead by 6 pixels a frame, and min and max stop it exactly there.
    if (followBias < lead)
        followBias = std::min(followBias + 6, lead);
    else if (followBias > lead)
        followBias = std::max(followBias - 6, lead);
    // Takes out of the bias what the clamp cut off: with e = 320 and f = 304 it loses 16.
    // Otherwise it would hold a surplus at the rink's end that has to be worked off before the
    // view turns back.
    followBias += f - e;
    // The limit is 500 pixels per 60 match calls: 3 calls since the last frame allow 25 pixels,
    // and none allow no movement.
    const int upper = dt * 500 / 60;
    const int lower = -(dt * 500) / 60;
    // Covers a quarter of the remaining way, so the view slows as it arrives. The division drops
    // fractions, so a gap of less than 4 pixels is left as it is.
    followX += std::clamp((ax - followX) / 4, lower, upper);
    followY += std::clamp((f - followY) / 4, lower, upper);
}
