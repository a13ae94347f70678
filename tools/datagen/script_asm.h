// The play-script assembler: turns the assembly text of data/scripts/ into the byte code of
// "scripts\SCRIPTS.bin" (the opcodes and conditions of match/play_script.h).
//
// One instruction a line; ';' starts a comment; "name:" defines a label (alone or before an instruction).
// Labels are resolved over the whole file; jump tables take labels, and "label*n" repeats one n times.
//
//   end | choose | waittarget | hold | holdwait
//   jump LABEL
//   test COND [OPERAND] else LABEL    when COND fails, go on at LABEL (forward, within 255 bytes)
//   options CODE...                   option list, base weight 75
//   weighted CODE=WEIGHT...           option list with weights
//   zones ZONE...                     zone targets (the first sets the script target)
//   possession L0 .. L7               opponent, loose, own, carrier, one-on-one, rush carrier,
//                                     rush support, lone defender
//   manpower SHORT EVEN ADVANTAGE
//   players FOUR FIVE OTHER
//   roles DEFENCE WING CENTRE GOALIE
//   puckzone L0 .. L23 [L24]
//   target X Y                        script target in whole rink units
//   cue N
//   receivers ROLE [ROLE]             one receiver (11: the rushing team-mate) or two
//   byte N...                         raw bytes (for hand-made test scripts)
//
// Conditions: zone Z, notzone Z, role R, carrier K, pressure N, puckright, puckahead, coach0..coach5 V,
// manpower N, missing R, matesright, cond N (any other code, consumed alone).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scriptasm {

struct Result {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string error; // "line N: what is wrong" when not ok
};

Result Assemble(std::string_view text);

} // namespace scriptasm
