// The settings word: game3d's start-up choices (display mode, render driver, drawing options, sound options
// and sound level) in one 32-bit word, stored as its four bytes in "data.hcf". The configuration sheet writes
// it, the start-up reads it, the front end copies its options into the game setup.
#pragma once

#include <cstdint>

#include "shim/types.h"

// The bits of the word; the comments are the configuration dialog's labels.
namespace ConfigBit {
constexpr uint32_t Mmx = 0x1;                // the processor has MMX ("MMX Detected")
constexpr uint32_t Hardware3D = 0x2;         // hardware 3D is usable
constexpr uint32_t IceTextures = 0x4;        // "Draw Ice Textures"
constexpr uint32_t Glass = 0x8;              // "Draw Glass"
constexpr uint32_t Benches = 0x10;           // "Draw Player Benches"
constexpr uint32_t Boards = 0x20;            // "Draw Boards"
constexpr uint32_t Crowd = 0x40;             // "Draw Crowd"
constexpr uint32_t Shadows = 0x80;           // "Draw Shadows"
constexpr uint32_t Announcer = 0x100;        // "Announcer ON"
constexpr uint32_t CrowdSound = 0x200;       // "Crowd ON"
constexpr uint32_t SoundEffects = 0x400;     // "Sound F/X ON"
constexpr uint32_t Music = 0x800;            // "Music ON"
constexpr uint32_t Organ = 0x1000;           // "Organ ON"
constexpr uint32_t Perspective = 0x4000;     // "Perspective Correction"
constexpr uint32_t FullScreen = 0x10000;     // "Run in Full Screen"
constexpr uint32_t Window = 0x20000;         // "Run in a Window"
constexpr uint32_t Software = 0x40000;       // "Run in Software"
constexpr uint32_t Hardware = 0x80000;       // "Run in Hardware"
constexpr uint32_t LevelLimited = 0x100000;  // sound level "Limited"
constexpr uint32_t LevelNormal = 0x200000;   // sound level "Normal"
constexpr uint32_t LevelEnhanced = 0x400000; // sound level "Enhanced"

// Groups of the bits above, and videocheck's advice to lower the resolution, which comes with its
// recommendation in the word's layout but is never stored in the word.
constexpr uint32_t DrawnObjects = IceTextures | Glass | Benches | Boards | Crowd | Shadows;
constexpr uint32_t SoundOptions = Announcer | CrowdSound | SoundEffects | Music | Organ;
constexpr uint32_t SoundLevels = LevelLimited | LevelNormal | LevelEnhanced;
constexpr uint32_t AdviseLowerResolution = 0x2000;

constexpr uint32_t DisplayNibble = 0xF0000;
// The three display nibbles the game starts with.
constexpr uint32_t FullScreenSoftware = 0x50000;
constexpr uint32_t WindowSoftware = 0x60000;
constexpr uint32_t FullScreenHardware = 0x90000;
} // namespace ConfigBit

// The word of this run.
extern uint32_t ConfigFlags;

// What a start without a (readable) "data.hcf" uses: a window with the software driver.
constexpr uint32_t kDefaultConfigWord = ConfigBit::WindowSoftware;
constexpr const char* kConfigFileName = "data.hcf";

// The option globals: 0 or 1, the sound level 1-3. They keep their initial values (all on, level 3) unless
// the configuration dialog ran at this start; the front end copies them into the game-setup record then.
extern int g_OptionCrowd;
extern int g_OptionBoards;
extern int g_OptionBenches;
extern int g_OptionGlass;
extern int g_OptionIceTextures;
extern int g_OptionShadows;
extern int g_OptionPerspective;
extern int g_OptionSoundEffects;
extern int g_OptionCrowdSound;
extern int g_OptionMusic;
extern int g_OptionOrgan;
extern int g_OptionAnnouncer;
extern int g_OptionSoundLevel;

// Sets the option globals from a word the dialog returned. The sound level takes the last of the three level
// bits that is set (Limited, Normal, Enhanced); with none set it stays as it was.
void SetOptionGlobals(uint32_t word);

// The word stored in "data.hcf" (current directory), or kDefaultConfigWord when the file cannot be opened
// (or is no plain file) or holds fewer than four bytes.
uint32_t ReadConfigWord(const char* path = kConfigFileName);

// True for the three display nibbles the start-up knows: 0x50000, 0x60000 and 0x90000.
bool HasKnownDisplayMode(uint32_t word);

// Stores the word as its four bytes, little-endian, through a temporary file renamed over the old one.
// A word the start-up would refuse (0 from a cancelled dialog, or a display nibble other than 0x50000,
// 0x60000 and 0x90000) is not stored: the previous settings stay for the next start. Nor is anything put in
// the place of what stands there but cannot be read (ThereButCannotBeRead): it stays, standard error says
// so, and `unreadable` is set. Returns 1 when the word was written.
int WriteConfigWord(uint32_t word, const char* path = kConfigFileName, bool* unreadable = nullptr);
