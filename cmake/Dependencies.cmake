# The libraries the project builds on: SDL2, GTK 3 and FreeType under the platform stand-in; GoogleTest and
# Google Benchmark for the tests and benchmarks.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
if(FL_BENCH)
    find_package(benchmark REQUIRED)
endif()
