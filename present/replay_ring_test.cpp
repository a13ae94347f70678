/*
 * Checks the ring's recording, wrapping and searching, and then the line change overlay's rows and
 * marker positions. The ring tests write through the public calls or poke entry types directly,
 * and read the entries back. The overlay test carries one overlay through a series of Show, Select
 * and Submit calls, so its later expectations depend on the earlier calls and on the shared
 * g_LineChangeShift.
 */
#include "present/replay_ring.h"

#include <gtest/gtest.h>

#include <memory>

#include "match/testing/recording_scene.h"
#include "present/line_change_overlay.h"

namespace {

SceneObject Object(uint32_t flags) {
    SceneObject o;
    o.flags = flags;
    return o;
}

TEST(ReplayRing, RecordsFramesAndWrapsOverTheOldest) {
    auto ring = std::make_unique<ReplayRing>();
    EXPECT_EQ(ring->entries[0].type, kEntryEmpty);
    const uint8_t placement[18] = {1, 2, 3};
    // The extra bits beside the kind show that the whole flags word survives in the entry's code
    // while the object is still recorded as a player.
    SceneObject player = Object(kScenePlayer | 0x400000 | (3u << 8));
    player.x = -1234;
    player.y = 8600;
    player.z = 7;
    player.heading = 512;
    player.anim = 0x0A05;
    player.rosterIndex = 17;
    player.lean = -96;
    SceneObject board = Object(kSceneScoreboard);
    for (int i = 0; i < 12; ++i)
        board.payload[i] = static_cast<uint8_t>(i + 1);
    SceneObject net = Object(kSceneNet);
    SceneObject overlay = Object(55);

    ring->BeginFrame(placement, sizeof placement);
    ring->RecordObject(player);
    ring->RecordObject(net); // nets and overlays are not kept
    ring->RecordObject(overlay);
    ring->RecordObject(board);
    ring->EndFrame();
    // Six calls make four entries: start, player, scoreboard and end.
    ASSERT_EQ(ring->write, 4u);
    EXPECT_EQ(ring->entries[0].type, kEntryFrameStart);
    EXPECT_EQ(ring->entries[0].code, kFrameStartCode);
    EXPECT_EQ(ring->entries[0].payload[2], 3);
    EXPECT_EQ(ring->entries[1].type, kEntryObject);
    EXPECT_EQ(ring->entries[1].code, int32_t(player.flags));
    EXPECT_EQ(ring->entries[3].type, kEntryFrameEnd);
    EXPECT_EQ(ring->entries[3].payload[0], kFrameEndMark);

    // What comes back is what went in.
    SceneObject back = Object(player.flags);
    LoadRecordedBytes(back, ring->entries[1].payload);
    EXPECT_EQ(back.x, -1234);
    EXPECT_EQ(back.y, 8600);
    EXPECT_EQ(back.heading, 512);
    EXPECT_EQ(back.anim, 0x0A05);
    EXPECT_EQ(back.rosterIndex, 17);
    EXPECT_EQ(back.lean, -96);
    SceneObject boardBack = Object(kSceneScoreboard);
    // The scoreboard is entry 2 because the net and the overlay before it used no slot.
    LoadRecordedBytes(boardBack, ring->entries[2].payload);
    EXPECT_EQ(boardBack.payload[11], 12);
    // Only 12 bytes are restored, so the thirteenth keeps its zero.
    EXPECT_EQ(boardBack.payload[12], 0);

    // Nothing while replaying.
    ring->replaying = 1;
    ring->EndFrame();
    EXPECT_EQ(ring->write, 4u);
    ring->replaying = 0;

    // 1,500 entries wrap the write position to 0, and the next overwrites entry 0.
    ring->Reset();
    for (uint32_t i = 0; i < ReplayRing::kEntries; ++i)
        ring->RecordObject(player);
    EXPECT_EQ(ring->write, 0u);
    ring->EndFrame();
    EXPECT_EQ(ring->entries[0].type, kEntryFrameEnd);
    EXPECT_EQ(ring->write, 1u);
}

TEST(ReplayRing, SearchesWrapAndStopAfterOneRound) {
    auto ring = std::make_unique<ReplayRing>();
    // In a cleared ring no entry matches a real type, so the search ends after one round instead
    // of looping.
    EXPECT_EQ(ring->FindForward(0, kEntryFrameStart), ReplayRing::kNone);
    EXPECT_EQ(ring->FindBackward(700, kEntryFrameEnd), ReplayRing::kNone);
    ring->entries[1499].type = kEntryFrameEnd;
    ring->entries[3].type = kEntryFrameStart;
    // Walks 2, 1, 0 and then 1499.
    EXPECT_EQ(ring->FindBackward(2, kEntryFrameEnd), 1499);
    // Walks 1400 to 1499, then 0 to 3.
    EXPECT_EQ(ring->FindForward(1400, kEntryFrameStart), 3);
    EXPECT_EQ(ring->FindForward(3, kEntryFrameStart), 3);
}

TEST(LineChangeOverlay, ShowsEnergiesAndPlacesTheMarkers) {
    EXPECT_EQ(LineEnergy(0), 31);
    EXPECT_EQ(LineEnergy(4096), 16);
    EXPECT_EQ(LineEnergy(8191), 1);

    uint16_t fatigue[kLineChangeUnits] = {0, 8191, 4096, 100, 0, 1000, 2000, 3000, 4000, 5000, 8191};
    struct Case {
        int first;
        uint8_t rows, layout;
        int32_t shift;
    };
    // The first unit decides the list: 0 and 2 each show a pair of rows, 4 shows the seven units 4
    // to 10. Only the pairs shift the home markers, by -70.
    for (const Case& c : {Case{0, 2, 1, -70}, Case{2, 2, 2, -70}, Case{4, 7, 0, 0}}) {
        LineChangeOverlay o;
        o.Show(fatigue, c.first, c.first, kFirstDefenceUnit);
        EXPECT_EQ(o.rowCount, c.rows) << c.first;
        EXPECT_EQ(o.layout, c.layout) << c.first;
        EXPECT_EQ(g_LineChangeShift, c.shift) << c.first;
        EXPECT_EQ(o.energy[0], LineEnergy(fatigue[c.first])) << c.first;
        EXPECT_EQ(o.energy[c.rows - 1], LineEnergy(fatigue[c.first + c.rows - 1])) << c.first;
    }
    // An odd first row keeps the previous layout and never reads past the team's units.
    LineChangeOverlay o;
    o.Show(fatigue, 4, 5, 9);
    // Starting at unit 9 leaves only units 9 and 10 to read, so the rows after those two hold 0
    // although the row count stays 7.
    o.Show(fatigue, 9, 9, 10);
    EXPECT_EQ(o.rowCount, 7);
    EXPECT_EQ(o.energy[1], LineEnergy(fatigue[10]));
    EXPECT_EQ(o.energy[2], 0);

    // The markers of a seven-row list, home and away.
    RecordingScene scene;
    SceneObject sprites[5];
    o.frameSprite = &sprites[0];
    o.chosenASprite = &sprites[1];
    o.chosenBSprite = &sprites[2];
    o.currentASprite = &sprites[3];
    o.currentBSprite = &sprites[4];
    o.Show(fatigue, 4, 5, 9);
    o.SelectUnit(6);
    o.SelectUnit(10);
    o.Submit(0, scene);
    EXPECT_EQ(scene.drawnThisFrame.size(), 5u);
    EXPECT_EQ(sprites[0].x, 0);
    EXPECT_EQ(sprites[0].y, 120);
    EXPECT_EQ(sprites[1].x, 70);
    // Rows are 20 apart, counted from the first unit: chosen unit 6 is two rows past 4, hence 40,
    // and current unit 5 is one row past it, hence 20.
    EXPECT_EQ(sprites[1].y, 120 - 40);
    EXPECT_EQ(sprites[3].x, 73);
    EXPECT_EQ(sprites[3].y, 120 - 20);
    EXPECT_EQ(sprites[2].x, 0);
    // Unit 10 is six rows past 4, giving 120; markers of the second group are also moved by 70.
    EXPECT_EQ(sprites[2].y, 120 - 120 + 70);
    EXPECT_EQ(sprites[4].y, 120 - 100 + 70);
    o.Submit(1, scene);
    EXPECT_EQ(sprites[1].x, 0);
    // The away side swaps the two columns, and its current markers sit 27 to the right of the
    // column where the home ones sit 3.
    EXPECT_EQ(sprites[3].x, 27);
    EXPECT_EQ(sprites[2].x, 70);
    EXPECT_EQ(sprites[4].x, 97);
    // A two-row list shifts the home markers, never the away ones, and draws no second column.
    scene.drawnThisFrame.clear();
    o.Show(fatigue, 0, 1, 99);
    o.Select(0, 99, 5); // marker C is kept but never drawn
    o.Submit(0, scene);
    EXPECT_EQ(scene.drawnThisFrame.size(), 3u);
    // The home column 70 plus the shift of -70 gives 0, and the current marker is again 3 beyond
    // it.
    EXPECT_EQ(sprites[1].x, 0);
    EXPECT_EQ(sprites[3].x, 3);
    o.Submit(1, scene);
    EXPECT_EQ(sprites[1].x, 0);
    EXPECT_EQ(sprites[3].x, 27);
    o.Hide();
    scene.drawnThisFrame.clear();
    o.Submit(0, scene);
    EXPECT_TRUE(scene.drawnThisFrame.empty());
}

} // namespace
