// The DirectX setup library's version query, as installers ask it.
#pragma once

#include "shim/types.h"

// The installed DirectX: the stand-in carries DirectX 5 (version 4.05). Nonzero on success.
INT DirectXSetupGetVersion(DWORD* version, DWORD* revision);
