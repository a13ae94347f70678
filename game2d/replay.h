// The sprite replay: every frame of play leaves the sprites it drew in a ring of 65,536 bytes, and the
// viewer plays them back, forward or backward, frame by frame or running, under a panel of seven buttons
// (F1 to F7), with the arrows panning the view and Escape leaving. The pause menu draws its frozen
// background from the newest frame.
//
// Records (little-endian, each may wrap from the ring's end to its start):
//   0 frame header, 22 bytes: u32 0, u32 position of the previous frame's end record, u8 oldest, u8 newest,
//     i32 view x, i32 view y, i32 frame number;
//   1 sprite, 24 bytes: u32 1, u32 position of the previous record, u32 flags, 12 bytes of pose (x, y, z,
//     heading, animation) or, for the scoreboard, its first twelve payload bytes;
//   2 nothing, 9 bytes (skipped);
//   3 frame end, 8 bytes: u32 3, u32 position of the previous record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class Bitmap;
struct SpriteObject;

class CSpriteReplay {
public:
    static constexpr uint32_t kRingSize = 65536;
    static constexpr uint32_t kNoFrame = 0xFFFFFFFF;
    static constexpr uint32_t kHeaderSize = 22, kSpriteSize = 24, kSkipSize = 9, kEndSize = 8;
    // A frame bigger than this is cut short, so that dropping older frames always makes room for it.
    static constexpr uint32_t kLargestFrame = kRingSize / 2;
    static constexpr int kCommands = 7;
    // The control panel: where each button sits on it, where it is in the button image, and its width.
    static constexpr int kButtonPanelX[kCommands] = {4, 22, 36, 50, 64, 78, 95};
    static constexpr int kButtonPanelY = 23;
    static constexpr int kButtonImageX[kCommands] = {0, 16, 28, 40, 52, 64, 80};
    static constexpr int kButtonWidth[kCommands] = {16, 12, 12, 12, 12, 16, 13};
    static constexpr int kButtonHeight = 9;
    static constexpr int kPanLimitX = 66, kPanTopY = -264, kPanBottomY = 304;
    static constexpr uint8_t kForward = 1, kBackward = 255;

    CSpriteReplay();
    ~CSpriteReplay();
    CSpriteReplay(const CSpriteReplay&) = delete;
    CSpriteReplay& operator=(const CSpriteReplay&) = delete;

    // An empty ring.
    void Reset();

    // --- recording, from the frame drawing ---
    void BeginFrame(int viewX, int viewY);
    void RecordSprite(const SpriteObject* object);
    void EndFrame();
    void Append(const uint8_t* bytes, uint32_t length);

    // --- walking ---
    // The header after `header`, with the bytes from one to the other; kNoFrame after the newest.
    uint32_t NextFrame(uint32_t header, uint32_t* size) const;
    // The header before `header`; kNoFrame before the oldest.
    uint32_t PrevFrame(uint32_t header) const;
    // The type of the last record before the write position; -1 when the ring is empty.
    int LastRecordType() const;

    // --- the viewer ---
    void Start();
    // One pass of the viewer: keys, the current frame drawn and shown, a move; nonzero once it is left.
    int Step();
    void Stop();
    // The newest frame drawn into the back buffer without being shown.
    void ShowFrozenFrame();
    int Playing() const { return playing; }

    void HandleKeys();
    void Execute(int command);
    void PlayFrame(uint32_t header, int present);
    void DrawPanel();
    void DrawButtons();
    // Takes the panel's three colours from row 16 of its image (pixels 5, 6 and 7) and paints pixels 6
    // and 7 over with the background, so that the restored panel shows no stray dots.
    void SetupColours(Bitmap* panelImage);
    // The overlay entry of the control panel in the language of the match texts.
    static int PanelEntry();

    uint32_t ReadU32(uint32_t position) const;
    uint8_t ReadByte(uint32_t position) const { return ring[position & (kRingSize - 1)]; }

    int selected = 3;
    std::array<uint8_t, kRingSize> ring{};
    uint32_t writePosition = 0;
    uint32_t oldestFrame = 0;
    uint32_t freeBytes = kRingSize;
    uint32_t lastRecord = kNoFrame;
    uint32_t newestHeader = kNoFrame;
    int playing = 0;
    uint32_t cursor = kNoFrame;
    int frameCount = 0;
    int cursorIndex = 0;
    int32_t nextFrameNumber = 0;
    uint8_t paused = 1;
    uint8_t direction = kForward;
    uint8_t follow = 1;
    uint8_t leave = 0;
    std::array<uint8_t, kCommands> pressed{};
    int panX = 0, panY = 0;
    int savedOriginX = 0, savedOriginY = 0;
    std::unique_ptr<Bitmap> panel;
    int16_t panelFirstY = 0;
    bool panelYSeen = false;
    uint8_t backgroundColour = 0, markerColour = 0, frameColour = 0;

private:
    void PutByte(uint32_t position, uint8_t value) { ring[position & (kRingSize - 1)] = value; }
    bool DropOldest();
    uint32_t Newest(int* index) const;
    void OpenViewer();
    void CloseViewer();
    void EmptyKeyQueue();

    bool coloursTaken_ = false;
    bool inFrame_ = false;
    uint32_t frameBytes_ = 0;
    // The simulation reads the carrier's stick point from the last drawn frame; the viewer's frames must
    // not change it.
    int16_t savedStickX_ = 0, savedStickY_ = 0;
    uint8_t savedStickFresh_ = 0;
};

extern CSpriteReplay g_SpriteReplay;
