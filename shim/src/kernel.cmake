# Kernel services: files and drives, libraries, processes, system queries, the registry, the C run time
# and the processor.
list(APPEND SHIM_SOURCES
    src/kernel_common.cpp
    src/paths.cpp
    src/files.cpp
    src/library.cpp
    src/process.cpp
    src/system.cpp
    src/crt.cpp)

# Every program that links the stand-in gets the child's end of the exit-code channel (process.cpp).
list(APPEND SHIM_LIBS "-Wl,--undefined=shim_exit_report_anchor")

list(APPEND SHIM_TESTS
    src/paths_test.cpp
    src/files_test.cpp)
