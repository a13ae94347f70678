// The match picture: the opening faceoff of a seeded match between teams 8 and 17, drawn by softraster from
// the stand-in art and compared with the stored picture of it. A change that breaks the picture (the arena,
// a team, the referee or the puck missing or misplaced) moves the frame away from it.
//
// MATCH_PICTURE_OUT=file writes the frame drawn, at full size, to look at; the stored picture is that frame
// a quarter of its size (convert file -filter box -resize 160x120 -type truecolor BMP3:match_picture.bmp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/material.h"
#include "match/skater.h"
#include "match/skater_anims.h"
#include "match/team.h"
#include "present/scene_art_names.h"
#include "present/scene_model.h"
#include "present/shadow_sprites.h"
#include "present/testing/match_view.h"
#include "present/world.h"

namespace {

// The stored picture is a quarter of the frame's size; pictures whose pixels differ by more than the
// threshold in at most this share of them are the same picture.
constexpr int kThreshold = 40;
constexpr double kTolerance = 0.005;

TEST(MatchPicture, TheOpeningFaceoffLooksAsStored) {
    MatchView view(7);
    ASSERT_TRUE(view.ok);
    // The teams skate to their places, the referee comes in and drops the puck.
    for (int frame = 0; frame < 440; ++frame)
        view.Frame(2);
    view.Look(-6500, 0, 3200, 0, 0);
    view.Frame(1);
    const Picture frame = view.Capture();
    if (const char* out = std::getenv("MATCH_PICTURE_OUT"))
        WriteBmp(frame, out);
    Picture stored;
    ASSERT_TRUE(ReadBmp(MATCH_PICTURE_REFERENCE, &stored)) << MATCH_PICTURE_REFERENCE;
    EXPECT_LE(frame.Quartered().DifferentPixels(stored, kThreshold), kTolerance);
}

} // namespace

// The overhead shots look down on centre ice from above the stands: the faceoff-ready shot and the tactical
// view. Nothing of the arena (the hanging scoreclock, the roof) may stand between them and the ice: the
// picture round the centre spot is ice, bright and pale, apart from the few players on it.
TEST(MatchPicture, TheOverheadShotsSeeTheIceAtCentre) {
    MatchView view(7);
    ASSERT_TRUE(view.ok);
    for (int frame = 0; frame < 440; ++frame)
        view.Frame(2);
    const struct {
        const char* name;
        int eyeY, height;
    } shots[] = {{"faceoff ready", -4000, 8000}, {"tactical", -1280, 12800}};
    for (const auto& shot : shots) {
        view.Look(0, shot.eyeY, shot.height, 0, 0);
        view.Frame(1);
        const Picture frame = view.Capture();
        if (const char* out = std::getenv("MATCH_PICTURE_OUT"))
            WriteBmp(frame, std::string(out) + "." + shot.name + ".bmp");
        // The middle of the picture, above and below the centre spot, below the scoreboard.
        int ice = 0, all = 0;
        for (int y = frame.height / 8; y < frame.height * 7 / 8; ++y)
            for (int x = frame.width / 4; x < frame.width * 3 / 4; ++x, ++all) {
                const uint8_t* p = &frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
                ice += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        EXPECT_GT(double(ice) / all, 0.8) << shot.name;
    }
}

// The puck bounces off a net's frame, which flares out behind the posts to 551 rink units either side of the
// middle and reaches 571 behind the goal line. The net drawn stands on that outline: narrower, a puck would
// be seen to rebound off the ice beside its mesh.
TEST(MatchPicture, TheNetsStandOnTheFrameThePuckMeets) {
    MatchView view(7);
    ASSERT_TRUE(view.ok);
    SceneModel* net = view.world->models.nets[0].get();
    ASSERT_TRUE(net && net->Geometry());
    float across = 0, front = 1e9f, back = -1e9f;
    for (int n = 0; n < net->Geometry()->GetVertexCount(); ++n) {
        float v[3];
        ASSERT_TRUE(net->GetVertex(v, n));
        across = std::max(across, std::fabs(v[0]));
        front = std::min(front, v[2]);
        back = std::max(back, v[2]);
    }
    // Model units are tenths of rink units; the posts stand 1.5 in front of the goal line.
    EXPECT_NEAR(across, 55.1f, 0.5f);
    EXPECT_NEAR(back - (front + 1.5f), 57.1f, 0.5f);
}

// The sprites that lie on the ice (the players' shadows, the lamps' glare, the control rings, the nets'
// strings) are pictures with an empty surround: their materials mark them keyed, so that the hardware
// driver leaves the surround out rather than drawing it as a black square round each sprite. The glass
// round the boards is see-through there too: its colour lets most of what lies behind it show.
TEST(MatchPicture, TheSpritesOnTheIceAreKeyedAndTheGlassIsClear) {
    MatchView view(7);
    ASSERT_TRUE(view.ok);
    const SceneMaterials& m = view.world->materials;
    std::vector<std::pair<std::string, const tMaterial*>> keyed = {{"control ring", m.controlRing}};
    for (const char* name : {ArtNames::kLightMaterial, ArtNames::kNetMaterial})
        keyed.emplace_back(name, static_cast<const tMaterial*>(Inventory().Find(tInventory::INVMAT, name)));
    for (int n = 0; n < ArtNames::kShadowMaterials; ++n)
        keyed.emplace_back("shadow " + std::to_string(n), m.shadow[n]);
    for (const auto& [name, material] : keyed) {
        ASSERT_NE(material, nullptr) << name;
        EXPECT_TRUE(material->GetFlags() & tMaterial::kAlphaSet) << name;
    }
    ASSERT_NE(m.glass, nullptr);
    gfxiMatDesc* glass = nullptr;
    m.glass->GetDriverMaterial()->GetDesc(&glass);
    ASSERT_NE(glass, nullptr);
    EXPECT_LT(glass->colour >> 24, 128u);
}

namespace {

std::vector<uint8_t> ReadCdFile(const std::string& name) {
    std::ifstream in(std::string(FL_CD_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// A player who reaches the bench is stopped on the boards' line, facing the bench, and the leaving motion
// takes him over the boards onto it. When it ends he is beyond the boards. His shadow, thrown behind him,
// lies whole on the ice while he is on it and is gone once he is over the boards: never a few bits of it
// where nobody stands. A player coming on throws none while he climbs from the bench beyond the boards, and
// his own once he lands.
TEST(MatchPicture, APlayerWhoLeavesTheIceEndsOnTheBenchWithoutAShadowOnTheIce) {
    MatchView view(7);
    ASSERT_TRUE(view.ok);
    ASSERT_GT(Sequences::BenchLeave.count, 1);
    const uint16_t last = Sequences::BenchLeave.frames[Sequences::BenchLeave.count - 1];
    AnimatedSceneModel* player = view.world->models.player.get();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->SetAnimation(last));
    ASSERT_NE(player->Geometry(), nullptr);
    // Model units are tenths of rink units; at the bench's heading the player faces -x, and the boards
    // stand 4 deep from his feet.
    const float* v = player->PosedVertices();
    float nearest = -1e9f;
    for (int n = 0; n < player->Geometry()->GetVertexCount(); ++n)
        nearest = std::max(nearest, v[3 * n]);
    EXPECT_LT(nearest, -4.0f);

    const ShadowFamily shadows =
        ShadowFamily::Parse(ReadCdFile("gart3/sta/player.idx"), ReadCdFile("gart3/sta/player.rle"));
    // The pixels of a frame's shadow on the ice.
    const auto shadow = [&shadows](uint16_t frame) {
        uint8_t pixels[kShadowSide * kShadowSide] = {};
        const uint16_t colours[kShadowColours] = {};
        EXPECT_TRUE(DecodeShadowFrame(shadows, frame, pixels, kShadowSide, 7, colours));
        return std::count_if(std::begin(pixels), std::end(pixels), [](uint8_t p) { return p != 0; });
    };
    // Each frame of either climb throws a whole player's shadow or none: most of what one standing throws.
    const auto whole = shadow(Sequences::Stand.frames[0]) * 7 / 10;
    for (const MotionSequence* climb : {&Sequences::BenchLeave, &Sequences::Climb})
        for (int f = 0; f < climb->count; ++f) {
            const auto pixels = shadow(climb->frames[f]);
            EXPECT_TRUE(pixels == 0 || pixels >= whole) << (climb == &Sequences::Climb) << " frame " << f;
        }
    EXPECT_GT(shadow(Sequences::BenchLeave.frames[0]), 0);
    EXPECT_EQ(shadow(last), 0);
    // The climb onto the ice holds him beyond the boards until its eighth frame.
    ASSERT_GT(Sequences::Climb.count, 7);
    for (int f = 0; f < 7; ++f)
        EXPECT_EQ(shadow(Sequences::Climb.frames[f]), 0) << "coming on, frame " << f;
    EXPECT_GT(shadow(Sequences::Climb.frames[Sequences::Climb.count - 1]), 0);
}

namespace {

// A player's body over the -x boards, frame by frame while `watching` holds (checked after each frame): where
// its middle lies along x (rink units), with a failure for any part of it inside the boards below their top.
std::vector<float> WatchOverTheBoards(MatchView& view, const Skater* player,
                                      const std::function<bool()>& watching) {
    // Model units are tenths of rink units; a player faces his model's -x, which his heading turns.
    constexpr float kBoardsInside = -4904.0f, kBoardsOutside = -4944.0f, kBoardsTop = 36.0f;
    AnimatedSceneModel* model = view.world->models.player.get();
    std::vector<float> middles;
    for (int frame = 0; frame < 400; ++frame) {
        view.Frame(2);
        if (!watching())
            break;
        if (!player->visible)
            continue;
        EXPECT_EQ(player->heading & 511, 0);
        const float ahead = player->heading == 0 ? -10.0f : 10.0f;
        EXPECT_TRUE(model->SetAnimation(player->anim.Frame()));
        const float* v = model->PosedVertices();
        const int count = model->Geometry()->GetVertexCount();
        float sum = 0;
        for (int n = 0; n < count; ++n) {
            const float x = static_cast<float>(player->x) / 65536.0f + ahead * v[3 * n];
            sum += x;
            if (x > kBoardsOutside && x < kBoardsInside) {
                EXPECT_GE(v[3 * n + 1], kBoardsTop) << "frame " << frame << " point " << n << " at " << x;
            }
        }
        middles.push_back(sum / static_cast<float>(count));
    }
    return middles;
}

} // namespace

// Players change over the boards in front of the bench: one coming on climbs from it onto the ice, one going
// off from the ice onto it. Seen frame by frame, the body never passes through the boards and moves on
// steadily, without a leap from one picture to the next; it starts, or ends, beyond them.
TEST(MatchPicture, PlayersClimbOverTheBoardsSteadily) {
    MatchView view(7);
    ASSERT_TRUE(view.ok);
    ASSERT_TRUE(view.RunToDrop());
    constexpr float kBoardsInside = -4904.0f, kBoardsOutside = -4944.0f;
    Team* team = g_HomeTeam;
    {
        SCOPED_TRACE("coming on");
        team->FillSlot(1);
        const Skater* player = team->slots[1];
        ASSERT_NE(player, nullptr);
        int afterLanding = 0;
        const std::vector<float> middles = WatchOverTheBoards(view, player, [&] {
            afterLanding += !(player->flags & kSkaterOverBoards);
            return team->slots[1] == player && afterLanding < 2;
        });
        ASSERT_GT(middles.size(), 10u);
        EXPECT_LT(middles.front(), kBoardsOutside);
        EXPECT_GT(middles.back(), kBoardsInside);
        for (size_t i = 1; i < middles.size(); ++i)
            EXPECT_LT(std::fabs(middles[i] - middles[i - 1]), 200.0f)
                << "from " << middles[i - 1] << " at " << i;
    }
    {
        SCOPED_TRACE("going off");
        Skater* player = team->slots[2];
        ASSERT_NE(player, nullptr);
        player->flags = kSkaterToBench;
        ASSERT_TRUE(view.RunUntil([&] { return (player->flags & kSkaterAtBench) != 0; }, 600));
        // Once on the bench he leaves, and a newcomer (who may be made in his place in memory) takes his
        // slot.
        const std::vector<float> middles = WatchOverTheBoards(
            view, player, [&] { return team->slots[2] == player && (player->flags & kSkaterAtBench); });
        ASSERT_GT(middles.size(), 10u);
        EXPECT_GT(middles.front(), kBoardsInside);
        EXPECT_LT(middles.back(), kBoardsOutside);
        for (size_t i = 1; i < middles.size(); ++i)
            EXPECT_LT(std::fabs(middles[i] - middles[i - 1]), 200.0f)
                << "from " << middles[i - 1] << " at " << i;
    }
}

// Players cross the boards only where the glass leaves them room: from the benches behind the -x boards, and
// into and out of the penalty boxes behind the +x boards, each standing where its players cross. Seen from
// the stands, a player never passes through a pane.
TEST(MatchPicture, PlayersCrossTheBoardsWhereTheGlassIsOpenAndTheirSeatsStand) {
    MatchView view(7);
    ASSERT_TRUE(view.ok);
    ASSERT_TRUE(view.RunToDrop());
    // Model units are tenths of rink units. The glass is written four corners a pane, from one end along
    // the boards to the other.
    struct Span {
        float side, z0, z1;
    };
    // A pane's first and third corners are its ends; a block's (24 corners) are those of its top.
    const auto spans = [](SceneModel* model, int corners, float beyond) {
        std::vector<Span> out;
        const int count = model->Geometry()->GetVertexCount();
        for (int n = 0; n + corners <= count; n += corners) {
            float a[3], c[3];
            EXPECT_TRUE(model->GetVertex(a, n) && model->GetVertex(c, n + 2));
            // Of the seats, the floor under them is left out.
            if (std::fabs(a[0]) > beyond && a[0] * c[0] > 0 && a[1] > 10.0f)
                out.push_back({a[0] > 0 ? 1.0f : -1.0f, std::min(a[2], c[2]), std::max(a[2], c[2])});
        }
        return out;
    };
    ASSERT_TRUE(view.world->models.glass && view.world->models.glass->Geometry());
    ASSERT_TRUE(view.world->models.bench && view.world->models.bench->Geometry());
    const std::vector<Span> panes = spans(view.world->models.glass.get(), 4, 480.0f);
    // The seats' blocks behind the boards.
    const std::vector<Span> seats = spans(view.world->models.bench.get(), 24, 494.0f);
    ASSERT_FALSE(panes.empty());

    struct Crossing {
        std::string what;
        int32_t x, y; // rink units
    };
    std::vector<Crossing> crossings;
    for (Team* team : {g_HomeTeam, g_AwayTeam}) {
        const std::string side = team == g_HomeTeam ? "home" : "away";
        team->FillSlot(1);
        crossings.push_back(
            {side + " coming on", WholeUnits(team->slots[1]->x), WholeUnits(team->slots[1]->y)});
        Skater* penalised = team->slots[2];
        RosterEntry* entry = penalised->entry;
        entry->flags |= kRosterShortPenalty;
        penalised->flags = kSkaterToFaceoff;
        Crossing in{side + " into the box", 0, 0};
        ASSERT_TRUE(view.RunUntil(
            [&] {
                if (team->slots[2] != penalised)
                    return true;
                in.x = WholeUnits(penalised->x), in.y = WholeUnits(penalised->y);
                return false;
            },
            600));
        crossings.push_back(in);
        entry->flags = kRosterBench;
        team->box.shortServing = 0;
        team->ReleaseFromBox(entry);
        ASSERT_NE(team->slots[2], nullptr);
        ASSERT_EQ(team->slots[2]->entry, entry);
        crossings.push_back(
            {side + " out of the box", WholeUnits(team->slots[2]->x), WholeUnits(team->slots[2]->y)});
    }
    constexpr float kHalfBody = 15.0f;
    for (const Crossing& c : crossings) {
        SCOPED_TRACE(c.what);
        const float side = c.x > 0 ? 1.0f : -1.0f, z = static_cast<float>(c.y) / 10.0f;
        for (const Span& pane : panes) {
            if (pane.side == side) {
                EXPECT_FALSE(z + kHalfBody > pane.z0 && z - kHalfBody < pane.z1)
                    << "at z " << z << ", a pane " << pane.z0 << ".." << pane.z1;
            }
        }
        EXPECT_TRUE(std::any_of(seats.begin(), seats.end(),
                                [&](const Span& s) { return s.side == side && z >= s.z0 && z <= s.z1; }))
            << "no seat behind z " << z;
    }
}
