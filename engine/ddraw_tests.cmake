# Tests of the display object, surfaces and render port.
fl_test(engine_ddraw_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ddraw_display_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ddraw_test_win32.cpp
    LIBS fl_engine)

# A render-driver library that records the calls it gets, loaded by path by the render port's tests.
add_library(engine_fake_gfxi MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_render_driver.cpp)
target_include_directories(engine_fake_gfxi PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/shim/include)
set_target_properties(engine_fake_gfxi PROPERTIES PREFIX "")
# The driver calls the display object's slots without the host's type information.
if(FL_SANITIZE STREQUAL "address")
    target_compile_options(engine_fake_gfxi PRIVATE -fno-sanitize=vptr)
endif()

fl_test(engine_render_port_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_port_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ddraw_test_win32.cpp
    LIBS fl_engine)
target_compile_definitions(engine_render_port_test PRIVATE
    FAKE_DRIVER_PATH="$<TARGET_FILE_DIR:engine_fake_gfxi>/engine_fake_gfxi")
add_dependencies(engine_render_port_test engine_fake_gfxi)
