// The desktop behind the window stand-in, for tests.
#pragma once

namespace shim {

// Reads SHIM_DESKTOP again at the next look (the window module's and DirectDraw's alike).
void reset_desktop();

// Headless, the stand-in leaves SDL unloaded: windows have no SDL window and only SHIM_INPUT's joysticks
// plug in. A test that drives SDL itself (display events pushed at a window, virtual joysticks) turns it on
// first; headless windows are then made on SDL's dummy video driver and joysticks are read from SDL.
void use_sdl_headless(bool on);

} // namespace shim
