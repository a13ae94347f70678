// The installation as the registry records it: the product key that setup writes and launch, cdstart and
// game3d read, its values, and the bits of `SetupBitflag`.
#pragma once

#include <cstdint>

#include "shim/windows.h"

namespace SetupKey {
constexpr char kProduct[] = "SOFTWARE\\Tarnel\\KTX Frostline 98 DEMO";
constexpr char kUninstall[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KTX Frostline 98 DEMO";
constexpr char kClass[] = "Game";
constexpr char kVersion[] = "Version";
constexpr char kInstallDir[] = "InstallDir";
constexpr char kSetupBitflag[] = "SetupBitflag";
constexpr char kDisplayName[] = "DisplayName";
constexpr char kUninstallString[] = "UninstallString";
} // namespace SetupKey

// `SetupBitflag`: the installed components, and whether game3d's configuration has been done.
namespace SetupBitflag {
constexpr uint32_t kBase = 0x2; // the launch program, README.TXT, SYSTEM, SAVES and SOUNDTMP
constexpr uint32_t kGame2D = 0x4;
constexpr uint32_t kGame3D = 0x8;
constexpr uint32_t kFrontEndArt = 0x10; // VORTA
constexpr uint32_t kDatabases = 0x20;   // PLYRDATA
constexpr uint32_t kArt2D = 0x40;       // GART
constexpr uint32_t kArt3D = 0x80;       // GART3, with the jersey art
constexpr uint32_t kSoundData = 0x100;  // SOUND\DATA
constexpr uint32_t kAnnouncer = 0x200;  // SOUND\ANNOUNCE\GENERAL
constexpr uint32_t kRinkMusic = 0x400;  // SOUND\MUSIC\RINK
constexpr uint32_t kRest = 0x800;       // the other sound folders, LAN, SCRIPTS, UTIL and three files
constexpr uint32_t kAllComponents = 0xFFE;
constexpr uint32_t kConfigured3D = 0x10000; // set by game3d after its configuration sheet
} // namespace SetupBitflag

namespace SetupKey {
// What a reader found of `SetupBitflag` in an open product key.
enum class FlagsFound { Missing, Read, Damaged };
// Reads `SetupBitflag`: the value's 4 bytes, whether stored as a REG_DWORD (as setup writes it) or as
// REG_BINARY; `flags` is 0 unless it was read. A text or a value of another size is no word of flags, and
// a reader that rewrites the value leaves such a one alone rather than write over it.
FlagsFound ReadSetupBitflag(HKEY key, uint32_t& flags);
} // namespace SetupKey
