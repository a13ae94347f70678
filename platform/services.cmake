# Timers, timer wheels, pools, block heap, file access and file system: the services the rest of the game
# builds on (fl_services), shared by game3d and game2d.
add_library(fl_services STATIC
    timers.cpp
    sound_hooks.cpp
    block_heap.cpp
    node_pool.cpp
    timer_wheel.cpp
    file_access.cpp
    file_system.cpp
    block_reader.cpp)
target_include_directories(fl_services PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fl_services PUBLIC shim)

fl_test(platform_timers_test SOURCES timers_test.cpp LIBS fl_services LABELS tsan)
fl_test(platform_block_heap_test SOURCES block_heap_test.cpp LIBS fl_services)
fl_test(platform_timer_wheel_test SOURCES timer_wheel_test.cpp LIBS fl_services LABELS tsan)
fl_test(platform_file_access_test SOURCES file_access_test.cpp LIBS fl_services)
fl_test(platform_file_system_test SOURCES file_system_test.cpp LIBS fl_services)

fl_bench(bench_timer_wheel SOURCES ${PROJECT_SOURCE_DIR}/bench/timer_wheel_bench.cpp LIBS fl_services)
