#include "game2d/cdisplay.h"

#include <gtest/gtest.h>

#include "base/timers.h"
#include "game2d/display2d.h"
#include "game2d/testing/rink_fixture.h"
#include "match/game_data.h"
#include "match/testing/recording_sound_sink.h"
#include "rink2d_art.h"

using game2dtest::RinkTest;

TEST(CDisplayTablesTest, DirectionTables) {
    CDisplay display;
    struct Case {
        int table, j, value;
    };
    const Case cases[] = {
        {0, 17, 0}, {1, 31, 0}, {1, 32, 1}, {1, 63, 1}, {2, 7, 0},   {2, 8, 1},
        {2, 55, 3}, {2, 56, 0}, {3, 63, 5}, {4, 3, 0},  {4, 4, 1},   {4, 60, 0},
        {4, 59, 7}, {5, 1, 0},  {5, 2, 1},  {5, 62, 0}, {6, 0, 255}, {6, 63, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display.directionTables[c.table][c.j], c.value) << c.table << " " << c.j;
}

TEST(CDisplayTablesTest, TeamColoursPackIntoEachSide) {
    CDisplay display;
    for (int i = 0; i < 256; ++i)
        display.rinkPalette[i][0] = uint8_t(i & 63);
    display.InitColourTables();
    EXPECT_EQ(display.awayTable[210], 234);
    display.PackTeamColours();
    EXPECT_EQ(display.homeTable[210], 202);
    EXPECT_EQ(display.awayTable[210], 226);
    EXPECT_EQ(display.homeTable[203], 252);
    EXPECT_EQ(display.awayTable[203], 252);
    EXPECT_EQ(display.homeTable[150], 150);
    // The fixed colours 200-207 now sit at 255 down to 248, the home colours at 200, the away ones at 224.
    EXPECT_EQ(display.rinkPalette[255][0], 200 & 63);
    EXPECT_EQ(display.rinkPalette[200][0], 208 & 63);
    EXPECT_EQ(display.rinkPalette[224][0], 232 & 63);
}

TEST(CDisplayTablesTest, MatchPaletteKeepsTheFirstOfEqualColours) {
    CDisplay display;
    uint8_t palette[256][3] = {};
    for (int i = 0; i < 256; ++i)
        display.rinkPalette[i][0] = display.rinkPalette[i][1] = display.rinkPalette[i][2] = 40;
    palette[3][0] = palette[3][1] = palette[3][2] = 20;
    palette[9][0] = palette[9][1] = palette[9][2] = 20;
    palette[12][0] = palette[12][1] = palette[12][2] = 21;
    uint8_t out[256];
    const uint8_t half[3] = {32, 32, 32};
    display.MatchPalette(out, palette, nullptr, half);
    EXPECT_EQ(out[0], 3);
    uint8_t mask[256] = {};
    mask[9] = mask[12] = 1;
    display.MatchPalette(out, palette, mask, half);
    EXPECT_EQ(out[0], 9);
}

TEST(CDisplaySeamTest, ModesObjectsAndStickPoint) {
    CDisplay display;
    EXPECT_EQ(display.SetMode(3), 3);
    EXPECT_EQ(display.SetMode(4), 3);
    EXPECT_EQ(display.mode, 4);

    auto* message = static_cast<SpriteObject*>(display.AddSceneObject(16));
    EXPECT_EQ(message->visible, 0);
    auto* shadow = static_cast<SpriteObject*>(display.AddSceneObject(kSpriteShadow));
    EXPECT_EQ(shadow->shadeTable, display.darkShade);
    auto* target = static_cast<SpriteObject*>(display.AddSceneObject(23 | 0x100));
    EXPECT_EQ(target->y, 10863);
    display.RemoveSceneObject(message);
    display.RemoveSceneObject(shadow);
    display.RemoveSceneObject(target);
    display.RemoveSceneObject(nullptr);

    display.stickX = 12;
    display.stickY = -40;
    display.stickFresh = 1;
    int16_t x = 0, y = 0;
    EXPECT_EQ(display.GetStickPoint(&x, &y), 1);
    EXPECT_EQ(display.GetStickPoint(&x, &y), 0);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -40);
}

// Loading the match art hands both rosters to the announcer, whose phrase cache holds what this match can
// say: the skaters' ids, then the goalies' from roster slot 29 on, for each side, and the two teams.
TEST_F(RinkTest, LoadingTheMatchArtSendsBothRostersToTheAnnouncer) {
    ASSERT_NE(AllocGameData(), nullptr);
    g_GameData->setup.SetTeamNumber(0, 8);
    g_GameData->setup.SetTeamNumber(1, 17);
    const auto put = [](int side, int slot, uint16_t id) {
        uint8_t* bytes = g_GameData->Players(side)[slot].bytes;
        bytes[4] = uint8_t(id);
        bytes[5] = uint8_t(id >> 8);
    };
    for (int side = 0; side < 2; ++side) {
        TeamRecord& team = g_GameData->Record(side);
        team.bytes[53] = 2; // skaters
        team.bytes[54] = 1; // goalies
        put(side, 0, uint16_t(100 + side));
        put(side, 1, uint16_t(200 + side));
        put(side, 2, 999); // beyond the skater count
        put(side, 29, uint16_t(300 + side));
    }
    RecordingSoundSink sink;
    SoundEventSink* before = GetSoundEventSink();
    SetSoundEventSink(&sink);
    display->LoadRinkArt();
    SetSoundEventSink(before);

    const auto teams = sink.WithCode(kSoundTeams);
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0].a, 8);
    EXPECT_EQ(teams[0].b, 17);
    const auto sheets = sink.WithCode(kSoundAnnouncerCache);
    ASSERT_EQ(sheets.size(), 1u);
    for (int side = 0; side < 2; ++side) {
        const auto* ids = reinterpret_cast<const int32_t*>(side ? sheets[0].b : sheets[0].a);
        ASSERT_NE(ids, nullptr);
        EXPECT_EQ(std::vector<int32_t>(ids, ids + 4),
                  (std::vector<int32_t>{100 + side, 200 + side, 300 + side, 0}))
            << side;
    }
    FreeGameData();
}

TEST_F(RinkTest, PlayerProjectsToTheViewAndLeavesItsStickPoint) {
    // y = -3000 lies 114 pixels below the centre (382 x 3000 / 10000 = 114.6).
    SpriteObject* p = Player(0, -3000, 0x10000000);
    display->BeginSpriteFrame();
    display->DrawSprite(p, 0, 0);
    EXPECT_EQ(p->projectedY, 114);
    EXPECT_EQ(p->projectedX, 0);
    // The 4 x 4 frame stands on its hot spot (2, 4): drawn unmirrored, from x 160 + 2 - 4.
    EXPECT_EQ(p->screenX, 158);
    EXPECT_EQ(p->screenY, 114 + 120 - 4);
    int16_t sx = 0, sy = 0;
    EXPECT_EQ(display->GetStickPoint(&sx, &sy), 1);
    EXPECT_EQ(sy, -3000);
    display->RemoveSceneObject(p);
}

TEST_F(RinkTest, SpriteListIsInDepthOrderLaterSubmissionFirst) {
    SpriteObject* a = Player(0, 0);
    SpriteObject* b = Player(0, 0);
    SpriteObject* c = Player(0, 2000); // higher up the screen: drawn before
    display->BeginSpriteFrame();
    display->DrawSprite(a, 0, 0);
    display->DrawSprite(b, 0, 0);
    display->DrawSprite(c, 0, 0);
    std::vector<SpriteObject*> order;
    for (SpriteObject* o = display->sentinel.spriteLink; o; o = o->spriteLink)
        if (o->Kind() == 0)
            order.push_back(o);
    EXPECT_EQ(order, (std::vector<SpriteObject*>{c, b, a}));
    display->DrawSprites();
    for (SpriteObject* o : {a, b, c})
        display->RemoveSceneObject(o);
}

TEST_F(RinkTest, MarkersBecomeArrowsAtTheEdges) {
    struct Case {
        int16_t x, y;
        int misc; // the misc entry drawn for marker kind 1
    };
    const Case cases[] = {
        {5500, 0, 0},     // 200 pixels right of the centre: right
        {-5500, 4000, 3}, // beyond the top and the left: up and left
        {0, -4000, 6},    // below
        {0, 0, 78},       // on the screen: the marker over the player
    };
    for (const Case& c : cases) {
        SpriteObject* p = Player(c.x, c.y, 1u << 18);
        display->BeginSpriteFrame();
        display->DrawSprite(p, 0, 0);
        ASSERT_TRUE(display->markers[0]->frame);
        EXPECT_EQ(display->markers[0]->frame, display->MiscFrame(c.misc)) << c.x << " " << c.y;
        display->DrawSprites();
        display->RemoveSceneObject(p);
    }
}

TEST_F(RinkTest, HiddenPuckIsFollowedButNeitherDrawnNorFreed) {
    auto* puck = static_cast<SpriteObject*>(display->AddSceneObject(2 | kSceneFlagPuckHidden));
    puck->deleteAfterDrawing = 1;
    puck->y = 3000;
    display->BeginSpriteFrame();
    display->DrawSprite(puck, 0, 0);
    EXPECT_EQ(display->framePuck, puck);
    EXPECT_EQ(display->sentinel.spriteLink, nullptr);
    display->framePuck = puck;
    display->lastMatchCalls = Timers::MatchCallCount() - 6;
    display->FollowFocus();
    // Following a target 114 pixels up: a quarter of the way, at most 50 pixels in one go.
    EXPECT_EQ(display->followY, 28);
    display->RemoveSceneObject(puck);
}

TEST_F(RinkTest, FollowMovesAtMostFiftyPixelsInSixCalls) {
    SpriteObject* far = Player(0, 9000);
    display->SetFocus(far);
    display->followBias = 0;
    display->lastMatchCalls = Timers::MatchCallCount() - 6;
    display->FollowFocus();
    EXPECT_EQ(display->followY, 50);
    display->lastMatchCalls = Timers::MatchCallCount();
    display->FollowFocus();
    EXPECT_EQ(display->followY, 50); // no calls, no movement
    // While a replay plays the view stands still, and the calls it spent watching are not made up after.
    g_SpriteReplay.playing = 1;
    display->lastMatchCalls = Timers::MatchCallCount() - 6;
    display->FollowFocus();
    g_SpriteReplay.playing = 0;
    EXPECT_EQ(display->followY, 50);
    EXPECT_EQ(display->lastMatchCalls, Timers::MatchCallCount());
    display->RemoveSceneObject(far);
}

// However long the match ran between two frames (a window left paused for hours, the counter wrapping), the
// view moves a quarter of the way, as after any gap longer than its speed limit.
TEST_F(RinkTest, FollowAfterALongGapMovesAQuarterOfTheWay) {
    SpriteObject* far = Player(0, 9000);
    display->SetFocus(far);
    for (const uint32_t gap : {5000000u, 0x80000000u, 0xFFFFFFF0u}) {
        display->followX = display->followY = 0;
        display->followBias = 0;
        display->lastMatchCalls = Timers::MatchCallCount() - gap;
        display->FollowFocus();
        // 9000 units up is 343 pixels, held to the view's limit of 304.
        EXPECT_EQ(display->followY, 76) << gap;
        EXPECT_EQ(display->followX, 0) << gap;
    }
    display->RemoveSceneObject(far);
}

TEST_F(RinkTest, HalfOffTheLeftEdge) {
    // Frames whose stored columns hold 1, 2, 3, 4 from the left.
    datagen::rink2d::Picture columns(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            columns.at(x, y) = uint8_t(1 + x);
    std::vector<std::vector<uint8_t>> entries{{8, 0}};
    for (int d = 0; d < 8; ++d)
        entries.push_back(datagen::rink2d::frame_record(columns, 2, 4));
    display->art[size_t(ArtIndexOf("skt01.asp"))] = ParseAnimationFile(game2dtest::Image(entries));
    struct Case {
        uint32_t flags;
        uint8_t first, second; // the screen's columns 0 and 1
    };
    // Unmirrored the stored columns run from the last: the hidden ones are the stored 3 and 2, and column 0
    // shows stored column 1. Mirrored the hidden count is the first stored column shown.
    const Case cases[] = {{0, 2, 1}, {0x800000, 3, 4}};
    for (const Case& c : cases) {
        FillPage(0);
        SpriteObject* p = Player(0, 0, c.flags);
        display->BeginSpriteFrame();
        display->DrawSprite(p, 0, 0);
        p->screenX = -2;
        display->DrawSprites();
        EXPECT_EQ(Pixel(0, p->screenY), c.first) << c.flags;
        EXPECT_EQ(Pixel(1, p->screenY), c.second) << c.flags;
        EXPECT_EQ(Pixel(2, p->screenY), 0) << c.flags;
        display->RemoveSceneObject(p);
    }
}

// The rink background is copied into the view where they overlap, rows and columns; the view beyond it
// is black.
TEST_F(RinkTest, TheBackgroundFillsTheViewWhereItLiesAndBlackElsewhere) {
    // Pixel (x, y) of the background holds 1 + x + 100 * y: 330 columns, wider than the view, and 2 rows.
    display->rinkBackground = Bitmap::Alloc(0, 0, 0, 330, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 330; ++x)
            display->rinkBackground->Row(y)[x] = uint8_t(1 + x + 100 * y);
    const struct {
        int left;  // the view column the background's column 0 falls on
        int width; // of the background
        int top;   // the view row its row 0 falls on
    } cases[] = {{3, 8, 0}, {-5, 8, 10}, {-5, 330, 238}, {318, 8, 0}, {320, 8, 0}, {-8, 8, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.width << " " << c.top);
        display->rinkBackground->width = uint16_t(c.width);
        display->rinkBackground->x = int16_t(227 - 160 + c.left);
        display->rinkBackground->y = int16_t(425 - 120 + c.top);
        FillPage(77);
        display->DrawBackground();
        for (int y : {0, 1, 9, 10, 11, 237, 238, 239})
            for (int x : {0, 1, 2, 3, 4, 10, 11, 160, 317, 318, 319}) {
                const int bx = x - c.left, by = y - c.top;
                const bool inside = bx >= 0 && bx < c.width && by >= 0 && by < 2;
                ASSERT_EQ(Pixel(x, y), inside ? uint8_t(1 + bx + 100 * by) : 0) << x << "," << y;
            }
    }
}

TEST_F(RinkTest, SuspendedDisplayListsAndFreesButWritesNothing) {
    FillPage(0);
    g_DisplaySuspended = 1;
    SpriteObject* p = Player(0, 0);
    p->deleteAfterDrawing = 1;
    display->BeginSpriteFrame();
    display->DrawSprite(p, 0, 0);
    EXPECT_EQ(display->sentinel.spriteLink, p);
    display->DrawSprites(); // frees p
    g_DisplaySuspended = 0;
    for (int y = 110; y < 125; ++y)
        for (int x = 150; x < 170; ++x)
            ASSERT_EQ(Pixel(x, y), 0);
}

TEST_F(RinkTest, OverlayQueueClipsToTheScreen) {
    std::unique_ptr<Bitmap> b = Bitmap::Alloc(0, 0, 0, 10, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            b->Row(r)[c] = uint8_t(1 + c);
    display->overlays.AddCopy(b.get(), 0, 0, -4, 230, 10, 10);
    display->overlays.AddCopy(b.get(), 0, 0, 320, 0, 10, 10); // wholly outside
    ASSERT_EQ(display->overlays.count, 1);
    EXPECT_EQ(display->overlays.items[0].sourceX, 4);
    EXPECT_EQ(display->overlays.items[0].width, 6);
    EXPECT_EQ(display->overlays.items[0].height, 10);
    FillPage(0);
    display->FlushOverlays();
    EXPECT_EQ(Pixel(0, 230), 5);
    EXPECT_EQ(Pixel(5, 239), 10);
    EXPECT_EQ(display->overlays.count, 0);
}
