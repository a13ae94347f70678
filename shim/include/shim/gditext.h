// Filled in as the game code comes to need it.
#pragma once

#include "shim/types.h"
