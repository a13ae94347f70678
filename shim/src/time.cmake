# Clocks, Sleep, the multimedia timers and the manual test clock.
list(APPEND SHIM_SOURCES src/time.cpp)
list(APPEND SHIM_TSAN_TESTS src/time_test.cpp)
