// Two humans in one match, on opposite sides and on the same side: whatever they press, each steers one
// player of his own team at a time, no two steer the same one, and a skater's mark of its controller always
// names the controller that steers it.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "match/testing/play_fixture.h"
#include "match/testing/play_watch.h"

namespace {

constexpr uint32_t kDirections[9] = {0,
                                     1u << kInputUp,
                                     1u << kInputDown,
                                     1u << kInputLeft,
                                     1u << kInputRight,
                                     (1u << kInputUp) | (1u << kInputLeft),
                                     (1u << kInputUp) | (1u << kInputRight),
                                     (1u << kInputDown) | (1u << kInputLeft),
                                     (1u << kInputDown) | (1u << kInputRight)};

// A player who mashes: a new direction now and then, each button pressed at random, the burst held for
// stretches. A keyboard player has four buttons; a pad of eight also has the line change.
class Masher {
public:
    Masher(uint32_t seed, uint8_t buttons) : state_(seed * 2654435761u + 1), buttons_(buttons) {}

    void Step(ScriptedPad& pad) {
        const uint32_t was = pad.held;
        if (Next() % 20 == 0)
            direction_ = kDirections[Next() % 9];
        if (Next() % 40 == 0)
            burst_ = !burst_;
        uint32_t held = direction_ | (burst_ ? ScriptedPads::Button(3) : 0);
        for (int b = 0; b < buttons_; ++b)
            if (b != 3 && Next() % 25 == 0)
                held |= ScriptedPads::Button(b);
        pad.held = held;
        pad.pressed = held & ~was;
        pad.actions = buttons_;
    }

private:
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    uint32_t state_;
    uint8_t buttons_;
    uint32_t direction_ = 0;
    bool burst_ = false;
};

struct Arrangement {
    const char* name;
    uint8_t keypadSide, lettersSide; // 0 home, 1 away
};

// What went wrong in a frame, or empty.
std::string ControlFault(const Team* team) {
    char text[160];
    for (int i = 0; i < team->controllerCount; ++i) {
        const TeamController& c = team->controllers[i];
        if (c.player == 255)
            continue;
        const Skater* p = c.player < 6 ? team->slots[c.player] : nullptr;
        if (!p || p->controller != c.number) {
            std::snprintf(text, sizeof text,
                          "side %d: controller %d steers slot %d, whose player is marked %d", team->side,
                          c.number, c.player, p ? p->controller : -1);
            return text;
        }
    }
    for (int s = 0; s < 6; ++s) {
        const Skater* p = team->slots[s];
        if (!p || !p->controller)
            continue;
        int steering = 0;
        for (int i = 0; i < team->controllerCount; ++i)
            if (team->controllers[i].number == p->controller && team->controllers[i].player == s)
                ++steering;
        if (steering != 1) {
            std::snprintf(text, sizeof text,
                          "side %d: slot %d is marked for controller %d, which steers it %d times",
                          team->side, s, p->controller, steering);
            return text;
        }
    }
    return {};
}

TEST(TwoHumans, EachSteersOnePlayerOfHisOwnSideWhateverTheyPress) {
    const Arrangement arrangements[] = {
        {"against each other", 0, 1}, {"both at home", 0, 0}, {"both away", 1, 1}};
    for (bool game2d : {false, true})
        for (const Arrangement& a : arrangements)
            for (uint32_t seed = 1; seed <= 2; ++seed) {
                SCOPED_TRACE(std::string(game2d ? "game2d, " : "game3d, ") + a.name + ", seed " +
                             std::to_string(seed));
                MatchOptions options;
                options.seed = seed;
                options.game2d = game2d;
                options.periodMinutes = 5;
                // The keypad's player is controller 7, the letters' controller 8.
                options.editData = [&a](GameData* d) {
                    d->setup.SetControllerTeam(6, a.keypadSide);
                    d->setup.SetControllerTeam(7, a.lettersSide);
                };
                ScriptedPads pads;
                SetPadOctant(0);
                TeamsMatch m(/*lineChanges=*/1, options);
                // In the second run the second human has a pad of eight buttons.
                Masher first(seed, 4), second(seed + 100, seed == 2 ? 8 : 4);
                int withoutPlayer[2] = {}, longestWithout[2] = {};
                std::string fault;
                int frame = 0, penalised = 0;
                for (; frame < 5 * 60 * 60 * 2 && fault.empty(); ++frame) {
                    first.Step(ScriptedPads::pads[7]);
                    second.Step(ScriptedPads::pads[8]);
                    if (m.h.Frame() != kPhasePlaying)
                        break;
                    for (const Team* team : {g_HomeTeam, g_AwayTeam})
                        if (fault = ControlFault(team); !fault.empty())
                            break;
                    const bool inPlay = m.h.match->playState == kPlayInPlay;
                    for (int human = 0; human < 2; ++human) {
                        Team* team = TeamOfSide(human == 0 ? a.keypadSide : a.lettersSide);
                        const TeamController* c = nullptr;
                        for (int i = 0; i < team->controllerCount; ++i)
                            if (team->controllers[i].number == 7 + human)
                                c = &team->controllers[i];
                        if (!c) {
                            fault = "controller " + std::to_string(7 + human) + " is not with its team";
                            break;
                        }
                        // Now and then the man a human steers is penalised: he goes to the box at the
                        // whistle, and the human takes another.
                        Skater* steered = c->player < 6 ? team->slots[c->player] : nullptr;
                        if (inPlay && frame % 1500 == 700 + 300 * human && steered && !steered->IsGoalie() &&
                            team->AddPenalty(steered->entry, 1))
                            ++penalised;
                        // A pad's player choosing a line change has left his player on purpose.
                        const bool choosing = team->chooser >= 0 && &team->controllers[team->chooser] == c;
                        withoutPlayer[human] =
                            inPlay && c->player == 255 && !choosing ? withoutPlayer[human] + 1 : 0;
                        longestWithout[human] = std::max(longestWithout[human], withoutPlayer[human]);
                    }
                }

                EXPECT_EQ(fault, "") << "at frame " << frame;
                EXPECT_GT(penalised, 1);
                // A switch may leave a human without a player for a moment, never for seconds of play.
                EXPECT_LT(longestWithout[0], 60);
                EXPECT_LT(longestWithout[1], 60);
            }
}

} // namespace
