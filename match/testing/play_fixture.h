// A match in play between the stand-in teams, for tests of the players' behaviours: players placed by
// hand and held still, the on-ice pair table brought up to date, the game's next random draws read ahead,
// and scripted controller pads.
#pragma once

#include <gtest/gtest.h>

#include "match/match_profile.h"
#include "match/skater_basics.h"
#include "match/testing/teams_fixture.h"

// The controller pads of a test, by controller number 1-8: what is held, and what was pressed this frame.
struct ScriptedPad {
    uint32_t held = 0, pressed = 0;
    uint8_t actions = 8;
};

struct ScriptedPads {
    using Pad = ScriptedPad;
    static inline Pad pads[9];

    ScriptedPads() {
        for (Pad& p : pads)
            p = Pad{};
        g_ReadControllerInputs = Read;
    }
    ~ScriptedPads() { g_ReadControllerInputs = nullptr; }

    static bool Read(int number, uint32_t, ControllerReading* out) {
        if (number < 1 || number > 8)
            return false;
        out->held = pads[number].held;
        out->pressed = pads[number].pressed;
        out->actions = pads[number].actions;
        return true;
    }
    // A button (0-5) of a pad as input bits.
    static constexpr uint32_t Button(int n) { return 1u << (6 + n); }
};

using namespace SkaterBasics;

// The value the game's generator gives n draws from now.
inline uint32_t PeekRandom(int n = 0) {
    GameRandom copy = g_GameRandom;
    uint32_t v = 0;
    for (int i = 0; i <= n; ++i)
        v = copy.Next();
    return v;
}

struct PlayMatch : TeamsMatch {
    explicit PlayMatch(const MatchOptions& options = {}) : TeamsMatch(0, options) { dropped = h.RunToDrop(); }

    static Skater* Home(int slot) { return g_HomeTeam->slots[slot]; }
    static Skater* Away(int slot) { return g_AwayTeam->slots[slot]; }

    // Every player deep in its own end (the goalies by the boards), still, its locomotion off: nothing
    // moves that a test does not move. The puck loose at the centre spot.
    void ClearTheIce() {
        for (Team* t : {g_HomeTeam, g_AwayTeam})
            for (int s = 0; s < 6; ++s)
                if (Skater* p = t->slots[s]) {
                    int32_t end = t->OwnNetY() > 0 ? 1 : -1;
                    p->SetPosition(ToFixed(-4000 + 1600 * s), ToFixed(end * 8000), 0);
                    p->speed = p->targetSpeed = 0;
                    p->flags = kSkaterNormal;
                    p->locomotion = nullptr;
                    p->recovery = 0;
                    p->shotPassDelay = 0;
                }
        g_Puck->SetCarrier(nullptr, nullptr);
        g_Puck->SetPosition(0, 0, 0);
        g_Puck->speed = g_Puck->targetSpeed = g_Puck->verticalSpeed = 0;
        g_Puck->shotCountdown = 0;
        g_Puck->SetPassTarget(nullptr);
        RefreshPairs();
    }

    static void Place(Skater* p, int32_t x, int32_t y, int32_t heading, int32_t speedWhole = 0) {
        p->SetPosition(ToFixed(x), ToFixed(y), 0);
        p->SetHeading(heading);
        p->speed = p->targetSpeed = ToFixed(speedWhole);
    }

    // Gives the puck to a player, on its stick.
    static void GiveTo(Skater* p) {
        g_Puck->SetCarrier(nullptr, nullptr);
        int32_t sx, sy;
        p->StickPoint(&sx, &sy);
        g_Puck->SetPosition(sx, sy, 0);
        g_Puck->SetCarrier(p, p->team);
        p->shotPassDelay = 0;
    }

    // Brings every pair of the on-ice table up to date (the far pairs wait some frames between updates).
    static void RefreshPairs() {
        for (int i = 0; i < 5; ++i)
            g_OnIceSlots->Update(false);
    }

    bool dropped = false;
};
