# DirectSound mixed into the SDL audio device (or, headless, a virtual device on the program's clock), and
# the multimedia library's wave-file I/O.
list(APPEND SHIM_SOURCES src/dsound/dsound.cpp src/dsound/mixer.cpp src/dsound/mmio.cpp)
list(APPEND SHIM_TESTS src/dsound/mmio_test.cpp)
# Every program carries the wave-file functions and exports them, for the audio-driver libraries it loads.
list(APPEND SHIM_LIBS "-Wl,--undefined=mmioOpenA" "-Wl,--export-dynamic-symbol=mmio*")
# The device's cursors move on the timer thread while the game calls from its own: ThreadSanitizer runs these.
list(APPEND SHIM_TSAN_TESTS src/dsound/dsound_test.cpp)

# SHIM_CAPTURE is read once per process, so the capture has a test program of its own.
add_executable(shim_dsound_capture_test src/dsound/dsound_capture_test.cpp)
target_link_libraries(shim_dsound_capture_test PRIVATE shim GTest::gtest GTest::gtest_main)
add_test(NAME shim_dsound_capture_test COMMAND shim_dsound_capture_test --gtest_brief=1)
set_tests_properties(shim_dsound_capture_test PROPERTIES LABELS "unit"
    ENVIRONMENT "${FL_TEST_ENV};SHIM_CAPTURE=${CMAKE_CURRENT_BINARY_DIR}/dsound_capture" TIMEOUT 300)

# The mix of 32 playing buffers, as a multiple of real time (bench/dsound_mix_bench.cpp).
fl_bench(bench_dsound_mix SOURCES ${CMAKE_SOURCE_DIR}/bench/dsound_mix_bench.cpp LIBS shim)
