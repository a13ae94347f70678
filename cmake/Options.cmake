# Project options and the compiler set-up every folder shares.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
# Shared libraries export only what they declare; everything else stays hidden.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(FL_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (ASan+UBSan) or 'thread'")
option(FL_BENCH "Build the benchmarks" ON)
option(FL_FUZZ "Build the fuzz targets and instrument every library for them (needs clang)" OFF)
# A full build compiles each target's sources in batches (unity files, one compiler run each), which reads
# the shared headers once a batch; a file whose file-local names clash with another file of its target is
# marked SKIP_UNITY_BUILD_INCLUSION in its folder and compiles on its own.
option(FL_UNITY "Compile each target's sources in batches: faster full builds, slower rebuilds of one file" ON)
set(CMAKE_UNITY_BUILD ${FL_UNITY})
set(FL_HOST_TOOLS "" CACHE PATH "A normal build folder whose data builders this build runs (empty: its own)")

# The compiler cache, shared between clones: paths under the base folder (the folder that holds the clone)
# are hashed relative to it, so a second clone of the project hits what the first one compiled. Depend mode
# takes the headers from the compiler's own dependency file, so a miss costs no extra preprocessor run. A
# compile that uses the precompiled test header is only cached with the header's defines and time macros
# left out of the check (the header file itself is still hashed); without that every test compiles anew.
# Every compile starts a process chain, and starting a process is dear on a small machine: the settings go
# to the compile command's shell as variables rather than through another program, where the path allows.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    get_filename_component(FL_CCACHE_BASE "${CMAKE_SOURCE_DIR}/.." ABSOLUTE)
    set(ccache_settings CCACHE_BASEDIR=${FL_CCACHE_BASE} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
        CCACHE_SLOPPINESS=pch_defines,time_macros)
    if(FL_CCACHE_BASE MATCHES "^[A-Za-z0-9_./+-]+$" AND CMAKE_GENERATOR MATCHES "Ninja|Makefiles")
        set(launcher ${ccache_settings} ${CCACHE_PROGRAM})
    else()
        set(launcher ${CMAKE_COMMAND} -E env ${ccache_settings} ${CCACHE_PROGRAM})
    endif()
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# lld links in a fraction of the time and memory of the default linker, which matters with some hundred
# executables and libraries per build.
find_program(FL_LLD ld.lld)
if(FL_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# fl_program_runtime(target): a program or a library it loads carries in itself the parts of the C++ runtime
# it uses. Loading the shared libstdc++ and libgcc_s and binding their symbols cost a program more than the
# rest of its loading; a library keeps its copy hidden, so the copies never meet, and nothing of the
# runtime crosses a library's interface. The sanitizer builds keep the shared runtime, whose allocator and
# exceptions their own runtime takes over.
function(fl_program_runtime target)
    if(FL_SANITIZE OR FL_FUZZ)
        return()
    endif()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
        target_link_options(${target} PRIVATE "LINKER:--exclude-libs=libstdc++.a:libgcc.a:libgcc_eh.a")
    endif()
endfunction()

# A warning stops the build in every configuration, so that none creeps in unseen behind a cached compile;
# -DFL_WERROR=OFF is for trying a compiler the project has not met yet.
option(FL_WERROR "Treat compiler warnings as errors" ON)
add_compile_options(-Wall -Wextra)
if(FL_WERROR)
    add_compile_options(-Werror)
endif()
# Every target is built as a threaded program, as SDL's flags ask of those that use it, so that one
# precompiled test header serves every test.
add_compile_definitions(_REENTRANT)
