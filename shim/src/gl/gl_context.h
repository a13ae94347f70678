// The one OpenGL ES 3 context of the process, made without a window through EGL (Mesa's surfaceless
// platform, or the default display), so that headless runs draw on the graphics card (or Mesa's software
// GL) just as windowed ones do: what is drawn is read back into the DirectDraw surface when the processor
// needs it, and the window shows that surface as it shows any other.
#pragma once

namespace shim::gl {

// Makes the context at the first call; whether there is one. When there is none, `why` (if not null) says
// why in one line. SHIM_GL=off answers false without loading anything.
bool available(const char** why = nullptr);

// Makes the context current on the calling thread; false when there is none or it is current elsewhere.
// A context that EGL reports lost (a power-management event took the card's state), or that GL says the
// card was reset under, is given up for good.
bool make_current();

// Whether a reset of the card is noticed: the context was made to be told of one (where EGL offers that).
bool told_of_resets();

// Whether the context was made and then lost: from then on there is none, and `available` says why.
bool lost();

// Loses the context as a power-management event does, for real: tests and the input script's "card lost".
void lose_context();

// The renderer's name as GL reports it ("llvmpipe ..."), or "" without a context.
const char* renderer();

// Whether the context offers a GL extension (false without a context).
bool has_gl_extension(const char* name);

} // namespace shim::gl
