// FreeType, opened when GDI text is first drawn on a surface: a program that draws none never maps it. The
// sources that draw text include this header instead of <ft2build.h>; their calls go through the table that
// load() fills, and they call load() first.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace shim::freetype {

#define SHIM_FREETYPE_FUNCTIONS(X)                                                                           \
    X(FT_Init_FreeType)                                                                                      \
    X(FT_Load_Char)                                                                                          \
    X(FT_New_Face)                                                                                           \
    X(FT_Set_Pixel_Sizes)

struct Api {
#define SHIM_FREETYPE_MEMBER(name) decltype(&::name) name;
    SHIM_FREETYPE_FUNCTIONS(SHIM_FREETYPE_MEMBER)
#undef SHIM_FREETYPE_MEMBER
};

// FreeType's functions; valid once load() has answered true.
extern Api api;

// Loads FreeType once; false, with a line on standard error, when it is not installed or lacks a function.
bool load();

// Whether FreeType is mapped in the process.
bool in_process();

} // namespace shim::freetype

#ifndef SHIM_FREETYPE_NO_CALL_MACROS
#define FT_Init_FreeType (shim::freetype::api.FT_Init_FreeType)
#define FT_Load_Char (shim::freetype::api.FT_Load_Char)
#define FT_New_Face (shim::freetype::api.FT_New_Face)
#define FT_Set_Pixel_Sizes (shim::freetype::api.FT_Set_Pixel_Sizes)
#endif
