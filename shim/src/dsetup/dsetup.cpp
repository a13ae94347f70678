// The DirectX setup library's version query: the stand-in's DirectDraw, Direct3D and DirectSound are those
// of DirectX 5.
#include "shim/dsetup.h"

namespace {
constexpr DWORD kVersion = 0x00040005;  // 4.05: DirectX 5
constexpr DWORD kRevision = 0x0000019B; // its release build
} // namespace

INT DirectXSetupGetVersion(DWORD* version, DWORD* revision) {
    if (version)
        *version = kVersion;
    if (revision)
        *revision = kRevision;
    return 1;
}
