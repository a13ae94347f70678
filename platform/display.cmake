# The processor and display-driver probe, display devices, the display state and the surface utilities:
# fl_display, over the display object and render port of the engine.
add_library(fl_display STATIC
    system_probe.cpp
    display_devices.cpp
    surface_utils.cpp)
target_include_directories(fl_display PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fl_display PUBLIC fl_engine shim)

fl_test(platform_display_test
    SOURCES display_test.cpp ${PROJECT_SOURCE_DIR}/engine/ddraw_test_window.cpp
    LIBS fl_display)
target_include_directories(platform_display_test PRIVATE ${PROJECT_SOURCE_DIR}/shim/src)
