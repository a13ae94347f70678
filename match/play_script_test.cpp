// The play-script interpreter on small purpose-built scripts, and the assembler that writes them.
#include <gtest/gtest.h>

#include "match/rink.h"
#include "match/testing/teams_fixture.h"

namespace {

std::vector<uint8_t> Asm(const std::string& text) {
    scriptasm::Result r = scriptasm::Assemble(text);
    EXPECT_TRUE(r.ok) << r.error;
    return r.bytes;
}

// A match in play with the stand-in teams and no scripts of its own; each test runs one script for one
// skater by hand.
class Script : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m.h.RunToDrop()); }

    // Runs the script for the player of a team's slot and returns the chosen action.
    // A fresh run clears the hold timer first, so that every choice is weighed.
    uint8_t RunFor(PlayScript& script, Team* team, int slot, bool fresh = true) {
        Skater* p = team->slots[slot];
        if (fresh) {
            p->holdTimer = 0;
            // Away from any target a script without zones keeps: a skater there would hold.
            p->scriptTargetX = p->x + ToFixed(3000);
            p->scriptTargetY = p->y;
        }
        script.SetPlayer(p);
        script.SetTeam(team);
        script.SetMatch(m.h.match.get());
        script.Run();
        return script.Action();
    }
    // Nobody of either side on a rush: the possession branch follows the puck alone.
    static void NoRushes() {
        for (Team* t : {g_HomeTeam, g_AwayTeam})
            for (Skater* p : t->slots)
                if (p)
                    p->flags &= ~kSkaterRush;
    }
    Skater* PlayerWithRole(Team* team, int role) {
        for (Skater* p : team->slots)
            if (p && p->role == role)
                return p;
        return nullptr;
    }

    TeamsMatch m{0, MatchOptions{}, false};
};

TEST_F(Script, AnEndFirstKeepsEverySkatersOwnAction) {
    PlayScript script(std::vector<uint8_t>{0});
    g_HomeTeam->slots[0]->action = kActionDefend;
    g_HomeTeam->slots[1]->action = kActionSkate;
    EXPECT_EQ(RunFor(script, g_HomeTeam, 0), kActionDefend);
    // The next skater's run does not take the first one's action.
    EXPECT_EQ(RunFor(script, g_HomeTeam, 1), kActionSkate);
    EXPECT_FALSE(script.LastRunFaulted());
}

TEST_F(Script, ZonesAndTargetsAreMirroredByRoleAndAttackDirection) {
    struct Case {
        bool home; // home attacks +y, away -y in the first period
        int role;
        uint8_t zone; // the zone whose centre becomes the script target
        int32_t tx, ty;
    };
    // zone 0 for a left-side role (1) attacking -y: lane swap to 2, then the mirror to 21.
    const Case cases[] = {
        {true, 2, 0, 1000, 5000},     // as written
        {true, 1, 2, -1000, 5000},    // lane swap, x mirrored
        {false, 2, 23, -1000, -5000}, // turned round for the other end
        {false, 1, 21, 1000, -5000},  // both
    };
    std::vector<uint8_t> zone0 = Asm("zones 0\nend\n");
    std::vector<uint8_t> target = Asm("target 1000 5000\nend\n");
    for (const Case& c : cases) {
        Team* team = c.home ? g_HomeTeam : g_AwayTeam;
        Skater* p = team->slots[0];
        p->role = static_cast<uint8_t>(c.role);
        PlayScript zones(zone0);
        RunFor(zones, team, 0);
        const RinkZones::Zone& z = g_RinkZones->GetZone(c.zone);
        EXPECT_EQ(p->scriptTargetX, ToFixed((z.x1 + z.x2) / 2)) << c.home << c.role;
        EXPECT_EQ(p->scriptTargetY, ToFixed((z.y1 + z.y2) / 2)) << c.home << c.role;
        PlayScript targets(target);
        RunFor(targets, team, 0);
        EXPECT_EQ(p->scriptTargetX, ToFixed(c.tx)) << c.home << c.role;
        EXPECT_EQ(p->scriptTargetY, ToFixed(c.ty)) << c.home << c.role;
    }
}

TEST_F(Script, TargetsBeyondTheBoardsStopAtThem) {
    Skater* p = g_HomeTeam->slots[0];
    p->role = 2;
    PlayScript far(Asm("target -32708 32000\nend\n"));
    RunFor(far, g_HomeTeam, 0);
    EXPECT_EQ(p->scriptTargetX, ToFixed(-kRinkHalfWidth));
    EXPECT_EQ(p->scriptTargetY, ToFixed(kRinkHalfLength));
}

TEST_F(Script, ChoosingAmongWeightedOptions) {
    Skater* p = g_HomeTeam->slots[1];
    // One option of weight 0 is still chosen.
    PlayScript one(Asm("weighted 4=0\nchoose\n"));
    EXPECT_EQ(RunFor(one, g_HomeTeam, 1), kActionDump);
    // Weights summing to 0: the front of the list, the code written last.
    PlayScript zero(Asm("weighted 6=0 12=0\nchoose\n"));
    EXPECT_EQ(RunFor(zero, g_HomeTeam, 1), kActionWait);
    // Option 7 weighs base - rating 66 - 96 in bytes: 75 - 50 - 96 wraps to 185.
    p->entry->info.ratings[66 - 63] = 50;
    PlayScript defend(Asm("options 7\nchoose\n"));
    RunFor(defend, g_HomeTeam, 1);
    EXPECT_EQ(p->options[7].weight, 185);
    // A code given twice is listed once (the list never loops on itself).
    PlayScript twice(Asm("options 6 6\nchoose\n"));
    p->holdTimer = 0;
    EXPECT_EQ(RunFor(twice, g_HomeTeam, 1), kActionHold);
    EXPECT_EQ(p->optionHead, &p->options[6]);
    EXPECT_EQ(p->optionHead->next, nullptr);
}

TEST_F(Script, ATakenZoneBranchResumesAtItsHold) {
    Skater* p = g_HomeTeam->slots[0];
    p->role = 0;
    // Every zone branches to the same place: a hold at a script target far from the player.
    PlayScript script(Asm("puckzone here*25\nhere:\n target 0 -9000\n hold\n"));
    g_Puck->gridZone = 13;
    p->resumePoint = kNoScriptPosition;
    EXPECT_EQ(RunFor(script, g_HomeTeam, 0), kActionSkate);
    EXPECT_EQ(p->holdTimer, 8192);
    int32_t held = p->resumePoint;
    EXPECT_NE(held, kNoScriptPosition);
    // The same branch again goes straight to the hold: the timer keeps running and nothing is re-aimed.
    p->holdTimer = 5000;
    RunFor(script, g_HomeTeam, 0, false);
    EXPECT_EQ(p->holdTimer, 5000);
    // Another branch target clears the hold timer.
    PlayScript other(Asm("puckzone there*25\nbyte 0\nthere:\n target 0 -9000\n hold\n"));
    p->holdTimer = 5000;
    RunFor(other, g_HomeTeam, 0, false);
    EXPECT_EQ(p->holdTimer, 8192); // cleared by the new branch, then started by the hold
}

TEST_F(Script, PuckPastTheZoneCentreHasHysteresis) {
    PlayScript script(Asm("test puckright else no\nweighted 1=1\nchoose\nno:\nweighted 6=1\nchoose\n"));
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->gridZone = 13; // the middle lane of the neutral zone: centre x 0
    auto at = [&](int32_t x) {
        g_Puck->x = ToFixed(x);
        return RunFor(script, g_HomeTeam, 0);
    };
    EXPECT_EQ(at(50), kActionShoot);   // right of the centre
    EXPECT_EQ(at(-150), kActionShoot); // still right within 200 of it
    EXPECT_EQ(at(-250), kActionHold);  // past the hysteresis
    EXPECT_EQ(at(150), kActionHold);   // back: must pass 200 the other way
    EXPECT_EQ(at(250), kActionShoot);
}

TEST_F(Script, ReceiversAreMirroredAndTheRusherStandsIn) {
    for (Skater* p : g_HomeTeam->slots)
        if (p)
            p->flags &= ~kSkaterRush;
    Skater* left = PlayerWithRole(g_HomeTeam, 1);
    ASSERT_NE(left, nullptr);
    PlayScript two(Asm("receivers 2 4\nend\n"));
    RunFor(two, g_HomeTeam, left->slot);
    EXPECT_EQ(PassReceivers.mode, 2);
    EXPECT_EQ(PassReceivers.first, 1);
    EXPECT_EQ(PassReceivers.second, 3);
    // The rushing team-mate: none gives no receiver.
    PlayScript rusher(Asm("receivers 11\nend\n"));
    RunFor(rusher, g_HomeTeam, 0);
    EXPECT_EQ(PassReceivers.mode, 0);
    g_HomeTeam->slots[2]->flags |= kSkaterRush;
    RunFor(rusher, g_HomeTeam, 0);
    EXPECT_EQ(PassReceivers.mode, 1);
    EXPECT_EQ(PassReceivers.first, g_HomeTeam->slots[2]->role);
}

TEST_F(Script, TheSituationBranchesPickTheirEntries) {
    // Each table jumps to a label that chooses its own action.
    const std::string tail =
        "a0:\nweighted 0=1\nchoose\na1:\nweighted 1=1\nchoose\na2:\nweighted 2=1\nchoose\n"
        "a3:\nweighted 3=1\nchoose\n";
    PlayScript manpower(Asm("manpower a0 a1 a2\n" + tail));
    m.h.match->manpower = 0;
    EXPECT_EQ(RunFor(manpower, g_HomeTeam, 0), 1);
    m.h.match->manpower = 1; // home one man up
    EXPECT_EQ(RunFor(manpower, g_HomeTeam, 0), 2);
    EXPECT_EQ(RunFor(manpower, g_AwayTeam, 0), 0);
    m.h.match->manpower = 0;
    PlayScript roles(Asm("roles a0 a1 a2 a3\n" + tail));
    EXPECT_EQ(RunFor(roles, g_HomeTeam, 3), 0); // defence
    EXPECT_EQ(RunFor(roles, g_HomeTeam, 1), 1); // wing
    EXPECT_EQ(RunFor(roles, g_HomeTeam, 0), 2); // centre
    PlayScript players(Asm("players a0 a1 a2\n" + tail));
    EXPECT_EQ(RunFor(players, g_HomeTeam, 0), 2); // six on the ice
    // Possession: the carrier, a team-mate, an opponent.
    NoRushes();
    PlayScript possession(Asm("possession a0 a1 a2 a3 a0 a0 a0 a0\n" + tail));
    g_Puck->SetCarrier(g_HomeTeam->slots[0], g_HomeTeam);
    EXPECT_EQ(RunFor(possession, g_HomeTeam, 0), 3);
    EXPECT_EQ(RunFor(possession, g_HomeTeam, 1), 2);
    EXPECT_EQ(RunFor(possession, g_AwayTeam, 1), 0);
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->possessionTeam = nullptr;
    EXPECT_EQ(RunFor(possession, g_AwayTeam, 1), 1);
}

// An extra attacker in the goalie's place plays as a forward in every situation of the stand-in scripts; a
// branch that ended his run would leave him standing where he was, with the puck too.
TEST_F(Script, TheStandInExtraAttackerAlwaysChooses) {
    PlayScript script(Asm(ReadPlaysSource()));
    NoRushes();
    Skater* extra = g_HomeTeam->slots[5];
    extra->role = kRoleExtraAttacker;
    Skater* mate = g_HomeTeam->slots[0];
    Skater* them = g_AwayTeam->slots[0];
    struct Case {
        const char* name;
        int manpower; // the home side's
        Skater* carrier;
    };
    const Case cases[] = {
        {"carrying", 0, extra},
        {"a team-mate carries", 0, mate},
        {"they carry", 0, them},
        {"loose", 0, nullptr},
        {"carrying a man up", 1, extra},
        {"a team-mate carries a man up", 1, mate},
        {"carrying a man short", -1, extra},
        {"they carry, a man short", -1, them},
        {"loose, a man short", -1, nullptr},
    };
    for (const Case& c : cases) {
        m.h.match->manpower = static_cast<int8_t>(c.manpower);
        g_Puck->SetCarrier(c.carrier, c.carrier ? c.carrier->team : nullptr);
        if (!c.carrier)
            g_Puck->possessionTeam = nullptr;
        extra->action = kActionWait;
        EXPECT_NE(RunFor(script, g_HomeTeam, 5), kActionWait) << c.name;
        EXPECT_FALSE(script.LastRunFaulted()) << c.name;
    }
}

// Behind the goal line a team attacks no shot at its net can go in: a carrier of the stand-in scripts
// there, of any role, at even strength, a man up or a man short, never chooses to shoot. And a carrier is
// never kept standing by a hold he took before the puck came to him.
TEST_F(Script, TheStandInCarrierBehindTheirNetDoesNotShootNorHold) {
    PlayScript script(Asm(ReadPlaysSource()));
    NoRushes();
    ASSERT_EQ(g_HomeTeam->attackDirection, 0); // home attacks +y
    for (int manpower : {0, 1, -1})
        for (int slot = 0; slot < 5; ++slot)
            for (int32_t x : {-2500, -300, 0, 300, 2500}) {
                Skater* p = g_HomeTeam->slots[slot];
                ASSERT_NE(p, nullptr);
                m.h.match->manpower = static_cast<int8_t>(manpower);
                p->x = ToFixed(x);
                p->y = ToFixed(9300);
                g_Puck->x = p->x;
                g_Puck->y = p->y;
                g_Puck->gridZone = g_RinkZones->ZoneAt(x, 9300, 2);
                g_Puck->SetCarrier(p, g_HomeTeam);
                int shots = 0;
                for (int run = 0; run < 40; ++run) {
                    const uint8_t a = RunFor(script, g_HomeTeam, slot);
                    shots += a == kActionShoot || a == kActionCoachShot;
                }
                EXPECT_EQ(shots, 0) << "slot " << slot << " x " << x << " manpower " << manpower;
            }
    // A man short, a hold he took while a team-mate had the puck ends when it comes to him.
    m.h.match->manpower = -1;
    const int slot = 1;
    Skater* p = g_HomeTeam->slots[slot];
    p->x = ToFixed(4000);
    p->y = ToFixed(-2000);
    g_Puck->x = p->x;
    g_Puck->y = p->y;
    g_Puck->gridZone = g_RinkZones->ZoneAt(4000, -2000, 2);
    g_Puck->SetCarrier(p, g_HomeTeam);
    p->scriptBranch = kNoScriptPosition;
    p->resumePoint = kNoScriptPosition;
    p->holdTimer = 8192;
    p->action = kActionHold;
    EXPECT_NE(RunFor(script, g_HomeTeam, slot, /*fresh=*/false), kActionHold);
}

// A rush ends deep in their end, where the carrier's script sends him: at the slot or at the wide point
// below the dots. Standing there with the puck, he makes a play: a shot from the slot, a cut in to it or the
// feed to the late man, never a hold (a carrier who reached his target and was offered only the skate there
// stood still with the puck until somebody ran him over). For each side, each role, a one-on-one rush and a
// rush with support, at even strength and a man up.
TEST_F(Script, TheStandInRushCarrierAtTheEndOfHisDriveMakesAPlay) {
    PlayScript script(Asm(ReadPlaysSource()));
    ASSERT_EQ(g_HomeTeam->attackDirection, 0);
    ASSERT_EQ(g_AwayTeam->attackDirection, 1);
    const struct {
        const char* name;
        int kind;
    } rushes[] = {{"one on one", kRushOneOnOne}, {"with support", kRushCarrier}};
    for (Team* team : {g_HomeTeam, g_AwayTeam})
        for (const auto& rush : rushes)
            for (int manpower : {0, 1})
                for (int slot = 0; slot < 5; ++slot)
                    // The wide points below the dots on either side, and the slot, seen from the attack.
                    for (int zone : {18, 19, 20}) {
                        NoRushes();
                        Skater* p = team->slots[slot];
                        ASSERT_NE(p, nullptr);
                        const int at = team == g_HomeTeam ? zone : ZoneMirror(static_cast<uint8_t>(zone));
                        const RinkZones::Zone& z = g_RinkZones->GetZone(at);
                        p->x = ToFixed((z.x1 + z.x2) / 2);
                        p->y = ToFixed((z.y1 + z.y2) / 2);
                        p->flags |= kSkaterRush;
                        p->rushKind = rush.kind;
                        g_Puck->x = p->x;
                        g_Puck->y = p->y;
                        g_Puck->gridZone = static_cast<uint8_t>(at);
                        g_Puck->SetCarrier(p, team);
                        m.h.match->manpower = static_cast<int8_t>(team == g_HomeTeam ? manpower : -manpower);
                        int holds = 0;
                        for (int run = 0; run < 40; ++run) {
                            p->action = kActionSkate;
                            holds += RunFor(script, team, slot) == kActionHold;
                        }
                        EXPECT_EQ(holds, 0)
                            << (team == g_HomeTeam ? "home " : "away ") << rush.name << " role " << p->Role()
                            << " zone " << zone << " manpower " << manpower;
                    }
}

// A bad file ends the run as an end opcode does: the skater keeps its action, nothing is read outside the
// image and nothing loops for ever.
TEST_F(Script, BadScriptsEndTheirRunSafely) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"jump past the end", {1, 0xFF, 0x7F}},
        {"jump operand cut off", {1, 0x05}},
        {"jump to itself", {1, 0, 0}},
        {"a loop through a test", {3, 6, 2, 2, 1, 0, 0}},
        {"zone table past the end", {15, 3, 0}},
        {"possession table cut off", {11, 0, 0, 0}},
        {"option list without its last mark", {4, 1, 2, 3}},
        {"option code beyond the records", {4, 0x8F, 2}},
        {"weighted pair cut off", {21, 0x81}},
        {"zone beyond the grid", {7, 0x9F, 2}},
        {"target cut off", {17, 1, 2, 3}},
        {"test without its skip", {3, 5, 13}},
        {"receivers cut off", {22, 1}},
        {"cue cut off", {20}},
        {"runs off the end", {20, 5}},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        PlayScript script(c.bytes);
        g_HomeTeam->slots[2]->action = kActionDefendZone;
        EXPECT_EQ(RunFor(script, g_HomeTeam, 2), kActionDefendZone) << c.what;
        EXPECT_TRUE(script.LastRunFaulted() || c.bytes.empty()) << c.what;
    }
    // A test whose condition's operand the end of the script cuts off.
    using namespace ScriptOp;
    for (uint8_t condition : {kInZone, kRoleIs, kNotInZone, kCarrierRole, kPressure, kManpowerIs,
                              kTeammateMissing, kTeammatesToRight}) {
        PlayScript script(std::vector<uint8_t>{kTest, condition});
        g_HomeTeam->slots[2]->action = kActionDefendZone;
        EXPECT_EQ(RunFor(script, g_HomeTeam, 2), kActionDefendZone) << int(condition);
        EXPECT_TRUE(script.LastRunFaulted()) << int(condition);
    }
    // A zone branch whose resume point lies outside the image is refused too.
    Skater* p = g_HomeTeam->slots[2];
    PlayScript branch(Asm("puckzone here*25\nhere:\nend\n"));
    p->resumePoint = kNoScriptPosition;
    RunFor(branch, g_HomeTeam, 2);
    p->resumePoint = 60000;
    RunFor(branch, g_HomeTeam, 2);
    EXPECT_TRUE(branch.LastRunFaulted());
    // Undefined opcodes end the run; unknown conditions are consumed alone.
    PlayScript undefined(std::vector<uint8_t>{9, 21, 0x81, 50, 2});
    EXPECT_EQ(RunFor(undefined, g_HomeTeam, 2), kActionDefendZone);
    EXPECT_FALSE(undefined.LastRunFaulted());
    PlayScript unknownCond(std::vector<uint8_t>{3, 99, 21, 0x81, 50, 2});
    EXPECT_EQ(RunFor(unknownCond, g_HomeTeam, 2), kActionShoot);
}

TEST(ScriptAssembler, LabelsTablesAndErrors) {
    scriptasm::Result r = scriptasm::Assemble("start: jump next ; forward\nnext:\n test role 4 else done\n"
                                              " weighted 1=10 2=20\n choose\ndone: end\n");
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<uint8_t> want = {1, 3, 0, 3, 6, 4, 7, 21, 1, 10, 0x82, 20, 2, 0};
    EXPECT_EQ(r.bytes, want);
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"jump nowhere\n", "line 1: unknown label 'nowhere'"},
        {"a:\na:\nend\n", "line 2: label 'a' defined twice"},
        {"end\nroles a b c\n", "line 2: roles takes 4 labels, not 3"},
        {"options 15\n", "line 1: '15' is not a number from 0 to 14"},
        {"back:\ntest puckright else back\n",
         "line 2: the else label of a test must lie 1 to 255 bytes ahead"},
        {"frobnicate\n", "line 1: unknown instruction 'frobnicate'"},
        {"test zone else x\nx: end\n", "line 1: zone takes one operand"},
    };
    for (const auto& b : bad) {
        scriptasm::Result e = scriptasm::Assemble(b.text);
        EXPECT_FALSE(e.ok) << b.text;
        EXPECT_EQ(e.error, b.error) << b.text;
    }
}

TEST(ScriptAssembler, TheStandInScriptsUseEveryOpcode) {
    scriptasm::Result r = scriptasm::Assemble(ReadPlaysSource());
    ASSERT_TRUE(r.ok) << r.error;
    std::string text = ReadPlaysSource();
    for (const char* op :
         {"jump", "choose", "test", "options", "zones", "possession", "manpower", "players", "roles",
          "puckzone", "target", "waittarget", "hold", "cue", "weighted", "receivers", "holdwait", "end"})
        EXPECT_NE(text.find(std::string("\n    ") + op), std::string::npos) << op;
    for (const char* cond : {"zone", "notzone", "role", "carrier", "pressure", "puckright", "puckahead",
                             "coach0", "manpower", "missing", "matesright"})
        EXPECT_NE(text.find(std::string("test ") + cond + " "), std::string::npos) << cond;
}

} // namespace
