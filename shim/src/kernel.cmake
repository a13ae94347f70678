# Kernel services: files and drives, libraries, processes, system queries, the registry, the C run time
# and the processor.
list(APPEND SHIM_SOURCES
    src/kernel_common.cpp
    src/paths.cpp
    src/files.cpp
    src/library.cpp
    src/process.cpp
    src/system.cpp
    src/crt.cpp
    src/registry.cpp
    src/cpu.cpp)

# Every program that links the stand-in gets the child's end of the exit-code channel (process.cpp).
list(APPEND SHIM_LIBS "-Wl,--undefined=shim_exit_report_anchor")

list(APPEND SHIM_TESTS
    src/paths_test.cpp
    src/files_test.cpp
    src/registry_test.cpp
    src/library_test.cpp
    src/process_test.cpp
    src/system_test.cpp
    src/crt_test.cpp)

# A loaded library's imports of the program's functions (shim/module_imports.h).
add_library(shim_module STATIC src/module_imports.cpp)
target_include_directories(shim_module PUBLIC include)
set_target_properties(shim_module PROPERTIES POSITION_INDEPENDENT_CODE ON)

# What the loader and process tests run: a tiny library and a child program, built beside the tests.
add_library(shim_testlib MODULE src/testdata/test_library.cpp)
target_include_directories(shim_testlib PRIVATE include)
target_link_libraries(shim_testlib PRIVATE shim_module)
set_target_properties(shim_testlib PROPERTIES PREFIX "")
add_executable(shim_test_child src/testdata/test_child.cpp)
target_link_libraries(shim_test_child PRIVATE shim)
# The test targets are made after this file is read; tie them to their helpers once they exist.
cmake_language(DEFER CALL add_dependencies shim_library_test shim_testlib)
cmake_language(DEFER CALL add_dependencies shim_process_test shim_test_child)

# The registry file's reader under the fuzzer. fuzz/ is read after this folder, so the target is made at
# the end of the top folder, when the fuzz_targets group exists.
if(FL_FUZZ)
    # EVAL so the source path is expanded here, not in the top folder.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL
        fl_fuzz fuzz_registry SOURCES \"${CMAKE_CURRENT_SOURCE_DIR}/src/registry_fuzz.cpp\" LIBS shim)")
endif()
