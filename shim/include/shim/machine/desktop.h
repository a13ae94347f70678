// The desktop behind the window stand-in, for tests.
#pragma once

namespace shim {

// Reads SHIM_DESKTOP again at the next look.
void reset_desktop();

} // namespace shim
