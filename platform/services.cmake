# Timers, timer wheels, pools, block heap, file access and file system: the services the rest of the game
# builds on (fl_services), shared by game3d and game2d.
add_library(fl_services STATIC
    timers.cpp
    sound_hooks.cpp)
target_include_directories(fl_services PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fl_services PUBLIC shim)

fl_test(platform_timers_test SOURCES timers_test.cpp LIBS fl_services LABELS tsan)
