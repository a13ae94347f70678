/*
 * Buffers the frame's flat overlay items, then turns each into text and blits for a painter. Push
 * copies scene objects into a fixed array, and DrawHud takes them out in the same order, picks a
 * branch by kind and empties the array. Positions come from the layout functions, while the
 * wording is composed here from player records and the shared g_HudTexts. Those texts must be
 * built before drawing, because until then they are empty strings and the lines come out without
 * them.
 */
#include "present/hud.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/app_state.h"
#include "match/game_data.h"
#include "present/line_change_overlay.h"

HudQueue g_HudQueue;
// MessageLines, TagText and NoticeText read this global directly instead of getting it through
// HudFrame.
HudTexts g_HudTexts;

// --- the queue --------------------------------------------------------------------------------------------

void HudQueue::Push(const SceneObject& object, uint32_t code) {
    if (count >= kCapacity)
        return;
    HudItem& item = items[count++];
    item.object = object;
    // The copy outlives the list it was taken from, so it must not keep a link into it.
    item.object.next = nullptr;
    item.flags = object.flags;
    // The caller's code survives only for kinds not listed here; kind 59 relies on that, since
    // DrawLineChange chooses its picture from the code.
    switch (object.Kind()) {
    case kSceneScoreboard:
        item.code = 9500;
        break;
    case 16:
        item.code = 9600;
        break;
    case 17:
        item.code = 9700;
        break;
    case 18:
        item.code = 9800;
        break;
    case 55:
        item.code = 8500;
        break;
    default:
        item.code = code;
        break;
    }
    // Each push rewinds reading to the first item, so all pushes must be done before draining
    // starts; one in between would hand out the earlier items again.
    cursor = 0;
}

const HudItem* HudQueue::Pop() {
    // The pointer leads into the queue's own array, so it must not be kept past Clear, after which
    // new pushes overwrite the slot.
    return cursor < count ? &items[cursor++] : nullptr;
}

void HudQueue::Clear() {
    count = 0;
    cursor = 0;
}

// --- texts ------------------------------------------------------------------------------------------------

namespace {

// A null text becomes an empty string, and a long one is cut to size - 1 characters plus the
// terminator.
void Copy(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

// The text ids of the position codes 1-7, the penalties by their index and the notice lines (ids 17-28).
constexpr int kPositionIds[HudTexts::kPositions] = {36, 35, 39, 38, 37, 40, 34};
// The order is that of the penalty index in a message's third byte: index 2, for example, shows
// text id 8.
constexpr int kPenaltyIds[HudTexts::kPenalties] = {16, 14, 8, 7, 15, 11, 13, 12};
constexpr int kFirstNoticeId = 17;
// A notice line holds 29 characters.
constexpr size_t kNoticeSlot = 30;

// Maps id 17 to row 0 and id 28 to row 11; an id outside that range yields an empty string, not a
// read past the table.
const char* NoticeText(int id) {
    return id >= kFirstNoticeId && id < kFirstNoticeId + HudTexts::kNoticeLines
               ? g_HudTexts.noticeLine[id - kFirstNoticeId]
               : "";
}

} // namespace

void HudTexts::BuildPositionTexts(const char* (*text)(int id), bool namesInTags) {
    // Clearing comes before the early return, so switching to names leaves no position texts from
    // an earlier build.
    FreePositionTexts();
    if (namesInTags || !text)
        return;
    for (int i = 0; i < kPositions; ++i)
        Copy(position[i], sizeof position[i], text(kPositionIds[i]));
}

void HudTexts::BuildInGameTexts(const char* (*text)(int id)) {
    // Without a lookup function every id gives null, which Copy stores as an empty text.
    auto get = [&](int id) { return text ? text(id) : nullptr; };
    for (int i = 0; i < kPenalties; ++i)
        Copy(penalty[i], sizeof penalty[i], get(kPenaltyIds[i]));
    for (int i = 0; i < kNoticeLines; ++i)
        Copy(noticeLine[i], sizeof noticeLine[i], get(kFirstNoticeId + i));
    Copy(noAssist, sizeof noAssist, get(3));
    // The cast to unsigned char matters for accented letters: toupper is undefined for negative
    // values other than EOF.
    for (char* c = noAssist; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    Copy(shortHanded, sizeof shortHanded, get(2));
    Copy(manAdvantage, sizeof manAdvantage, get(1));
    // These continue the penalty index after the eight regular names: index 8 shows id 6, and
    // index 11 shows id 4.
    const int spareIds[4] = {6, 5, 10, 4};
    for (int i = 0; i < 4; ++i)
        Copy(spare[i], sizeof spare[i], get(spareIds[i]));
}

void HudTexts::FreePositionTexts() {
    for (auto& p : position)
        p[0] = '\0';
}

void FormatNumberText(const char* text, int number, char* out, size_t size) {
    if (!size)
        return;
    size_t n = 0;
    bool done = false;
    // The bound n + 1 < size keeps one byte for the terminator, here and in the digit loop, so a
    // long text or number is cut and never overruns.
    for (const char* c = text ? text : ""; *c && n + 1 < size; ++c) {
        if (!done && c[0] == '%' && c[1] == 'd') {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", number);
            for (const char* d = digits; *d && n + 1 < size; ++d)
                out[n++] = *d;
            // Steps over the 'd'; the loop's own increment has moved past the '%'.
            ++c;
            done = true;
            continue;
        }
        out[n++] = *c;
    }
    out[n] = '\0';
}

// --- composing --------------------------------------------------------------------------------------------

namespace {

// Counted in characters, including the padded number and the spaces between the parts.
constexpr size_t kLongestLine = 18;

// A name field of a player record: at most `width` bytes, ending at the first NUL.
void NameField(const PlayerRecord* p, size_t at, size_t width, char* out, size_t size) {
    // A name that fills its whole field has no terminator in the record, so the width must also
    // stop the copy. A null record gives an empty name.
    size_t n = 0;
    if (p)
        for (; n < width && n + 1 < size && p->bytes[at + n]; ++n)
            out[n] = static_cast<char>(p->bytes[at + n]);
    out[n] = '\0';
}
void FirstName(const PlayerRecord* p, char* out, size_t size) {
    // The fields lie back to back, seven bytes from 40 and sixteen from 47. The callers' buffers
    // of 8 and 17 bytes hold a full field plus its terminator.
    NameField(p, 40, 7, out, size);
}
void LastName(const PlayerRecord* p, char* out, size_t size) {
    NameField(p, 47, 16, out, size);
}

// Roster slots run 0-31. Anything else gives null, which the text functions print as number 0 with
// empty names.
const PlayerRecord* PlayerOf(const HudFrame& frame, int side, int rosterIndex) {
    if (!frame.player || rosterIndex < 0 || rosterIndex >= 32)
        return nullptr;
    return frame.player(side, rosterIndex);
}

// "number first last extra", or "number last" when that is longer than the box holds; the number takes two
// places when `padNumber`.
void PlayerLine(bool padNumber, const PlayerRecord* p, const char* extra, char* out, size_t size) {
    char first[8], last[17];
    FirstName(p, first, sizeof first);
    LastName(p, last, sizeof last);
    const int width = padNumber ? 2 : 0;
    const int number = p ? p->Number() : 0;
    char longForm[64];
    if (extra)
        std::snprintf(longForm, sizeof longForm, "%*d %s %s %s", width, number, first, last, extra);
    else
        std::snprintf(longForm, sizeof longForm, "%*d %s %s", width, number, first, last);
    // A two-place number, a seven-letter first name and an eight-letter last name make 2 + 1 + 7 +
    // 1 + 8 = 19, so the first name goes. The extra text counts towards the limit too and is
    // dropped along with it.
    if (std::strlen(longForm) > kLongestLine)
        std::snprintf(out, size, "%*d %s", width, number, last);
    else
        std::snprintf(out, size, "%s", longForm);
}

} // namespace

HudLines MessageLines(uint32_t kind, const uint8_t m[5], const HudFrame& frame) {
    HudLines lines;
    const int side = m[0] & 1;
    // Claims the next of three slots without a bounds check, so no case may call it more than
    // three times. A claimed slot counts even if its text stays empty.
    auto line = [&]() -> char* { return lines.line[lines.count++]; };
    switch (kind) {
    case 16: {
        // Bit 0 wins when both bits are set.
        const char* tag = (m[4] & 1) ? g_HudTexts.shortHanded : (m[4] & 2) ? g_HudTexts.manAdvantage : "";
        PlayerLine(true, PlayerOf(frame, side, m[1]), tag, line(), 40);
        // 255 marks an empty assist slot. It is tested before PlayerLine, which would otherwise
        // print a line with number 0; with no first assist the second is not looked at.
        if (m[2] == 255) {
            Copy(line(), 40, g_HudTexts.noAssist);
            break;
        }
        PlayerLine(true, PlayerOf(frame, side, m[2]), nullptr, line(), 40);
        if (m[3] != 255)
            PlayerLine(true, PlayerOf(frame, side, m[3]), nullptr, line(), 40);
        break;
    }
    case 17: {
        PlayerLine(false, PlayerOf(frame, side, m[1]), nullptr, line(), 40);
        // The eight common penalties, then the four of the further slots (the rarer ones, a fighting major
        // and the penalty shot's call), as the other game's twelve-name table has them; the four bits'
        // last four values name nothing.
        const int index = m[2] & 15;
        const char* name = index < HudTexts::kPenalties       ? g_HudTexts.penalty[index]
                           : index < HudTexts::kPenalties + 4 ? g_HudTexts.spare[index - HudTexts::kPenalties]
                                                              : "";
        Copy(line(), 40, name);
        break;
    }
    case 18: {
        PlayerLine(true, PlayerOf(frame, side, m[1]), nullptr, line(), 40);
        // An injury's length: up to 15 in one unit (one, two, or a number of them), from 16 on in sixteens
        // of it (one, two, or a number).
        const int code = m[2];
        // Each case picks two text ids, one per line. Code 5 gives value 5 with texts 23 and 17;
        // code 35 gives 35 / 16 = 2 with texts 26 and 20, the remainder being dropped.
        int first, second, value;
        if (code < 16) {
            value = code;
            if (code == 1)
                first = 27, second = 21;
            else if (code == 2)
                first = 25, second = 19;
            else
                first = 23, second = 17;
        } else {
            value = code / 16;
            if (code < 32)
                first = 28, second = 22;
            else if (code < 48)
                first = 26, second = 20;
            else
                first = 24, second = 18;
        }
        FormatNumberText(NoticeText(first), value, line(), kNoticeSlot);
        FormatNumberText(NoticeText(second), value, line(), kNoticeSlot);
        break;
    }
    default:
        break;
    }
    return lines;
}

void TagText(const HudFrame& frame, int side, int rosterIndex, int positionCode, char* out, size_t size) {
    const PlayerRecord* p = PlayerOf(frame, side, rosterIndex);
    if (frame.namesInTags) {
        char first[8], last[17];
        FirstName(p, first, sizeof first);
        LastName(p, last, sizeof last);
        // With this flag the first-name field goes directly before the last name, with no space
        // between them.
        if (p && (p->Flags() & 0x80))
            std::snprintf(out, size, "%s%s", first, last);
        else
            std::snprintf(out, size, "%s", last);
        return;
    }
    // Position codes run 1-7; any other has no position text.
    const char* position = positionCode >= 1 && positionCode <= HudTexts::kPositions
                               ? g_HudTexts.position[positionCode - 1]
                               : "";
    std::snprintf(out, size, "%d %s", p ? p->Number() : 0, position);
}

// --- drawing ----------------------------------------------------------------------------------------------

namespace {

void DrawBlits(const HudBlitList& list, float scale, HudPainter& painter) {
    for (size_t i = 0; i < list.count; ++i)
        painter.Blit(list.blits[i], scale);
}

void DrawMessage(uint32_t kind, const HudItem& item, const HudFrame& frame, HudPainter& painter) {
    HudBlitList strip;
    LayoutMessageStrip(kind, strip);
    DrawBlits(strip, frame.scale, painter);
    if (kind < 16 || kind > 18)
        return;
    const uint8_t* m = item.object.payload;
    const int side = m[0] & 1;
    const HudLines lines = MessageLines(kind, m, frame);
    // Entries beyond the line count stay null, which the painter leaves out. The pointers lead
    // into the local lines, so the painter must use them during the call.
    const char* texts[3] = {};
    for (int i = 0; i < lines.count && i < 3; ++i)
        texts[i] = lines.line[i];
    const HudBlit panel = MessagePanel(side, painter.ArtWidth(side ? kArtTeamBarAway : kArtTeamBarHome));
    painter.BlitWithTexts(panel, frame.scale, texts);
    // Only a goal message for side 0 starts the lights.
    if (kind == 16 && side == 0)
        painter.StartArenaLights();
}

void DrawLineChange(const HudItem& item, const HudFrame& frame, HudPainter& painter) {
    if (frame.replaying || frame.pauseOpen)
        return;
    const int code = static_cast<int>(item.code);
    if (code < 9900 || code > 9909)
        return;
    HudBlitList list;
    const int x = item.object.x, y = item.object.y;
    // 9900 and 9905 are the panels of side 0 and side 1, and need that side's record for rows and
    // energy. The other eight codes are cursors and markers, placed from the code alone.
    if (code == 9900 || code == 9905) {
        const LineChangeOverlay* record = frame.lineChange[code == 9905 ? 1 : 0];
        if (!record)
            return;
        LayoutLineChangePanel(code == 9905 ? 1 : 0, record->rowCount, record->energy, x, y, list);
    } else {
        LayoutLineChangeMarker(code, x, y, list);
    }
    DrawBlits(list, frame.lineChangeScale, painter);
}

} // namespace

void DrawHud(HudQueue& queue, const HudFrame& frame, HudPainter& painter) {
    // The count is taken once, so the loop is bounded by what was queued at the start.
    const size_t items = queue.Count();
    bool captionDrawn = false;
    for (size_t n = 0; n < items; ++n) {
        const HudItem* item = queue.Pop();
        if (!item)
            break;
        // Hidden items are still popped and later cleared, so they do not pile up and appear when
        // the HUD is switched on again.
        if (!g_HudShown)
            continue;
        // Drawn once, ahead of the first visible item; a frame with an empty queue gets no
        // caption.
        if (frame.demo && !captionDrawn) {
            painter.DemoCaption();
            captionDrawn = true;
        }
        const SceneObject& o = item->object;
        const uint32_t kind = item->flags & 0x3F;
        switch (kind) {
        case kScenePlayer: {
            if (!g_HudNameTags || frame.pauseOpen)
                break;
            char text[40];
            // Bits 8-10 of the flags carry the position code: 0x300 gives 3, and 0 yields a tag
            // without position text.
            TagText(frame, (item->flags & kSceneFlagAway) ? 1 : 0, o.rosterIndex, (item->flags >> 8) & 7,
                    text, sizeof text);
            painter.Tag(text, o.x, o.y);
            break;
        }
        case kSceneScoreboard: {
            HudBlitList list;
            LayoutScoreboard(o.payload, frame.board, list);
            DrawBlits(list, frame.scale, painter);
            break;
        }
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            DrawMessage(kind, *item, frame, painter);
            break;
        case 53: {
            if (!g_HudReplayPanel || !frame.replayPanelLoaded)
                break;
            HudBlit blit;
            // The piece is filled in only on success; a button the current control mode lacks
            // draws nothing.
            if (ReplayPanelPiece(o.tag, frame.replayControlMode, o.x, o.y, &blit))
                painter.Blit(blit, frame.panelScale);
            break;
        }
        case 55: {
            int32_t id;
            // The id is copied bytewise because the payload is a byte array with no promised
            // alignment for an int32_t.
            std::memcpy(&id, o.payload, sizeof id);
            painter.PauseSurface(id);
            break;
        }
        case 59:
            DrawLineChange(*item, frame, painter);
            break;
        default:
            break;
        }
    }
    queue.Clear();
}
