# Tests of the display object, surfaces and render port.
fl_test(engine_ddraw_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ddraw_display_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ddraw_test_window.cpp
    LIBS fl_engine)
# The test window reaches into the stand-in's desktop to change it between cases.
target_include_directories(engine_ddraw_test PRIVATE ${CMAKE_SOURCE_DIR}/shim/src)

# A render-driver library that records the calls it gets, loaded by path by the render port's tests.
add_library(engine_fake_gfxi MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_render_driver.cpp)
target_include_directories(engine_fake_gfxi PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/shim/include)
set_target_properties(engine_fake_gfxi PROPERTIES PREFIX "")
# The driver calls the display object's slots without the host's type information.
if(FL_SANITIZE STREQUAL "address")
    target_compile_options(engine_fake_gfxi PRIVATE -fno-sanitize=vptr)
endif()

fl_test(engine_render_port_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_port_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ddraw_test_window.cpp
    LIBS fl_engine)
target_include_directories(engine_render_port_test PRIVATE ${CMAKE_SOURCE_DIR}/shim/src)
target_compile_definitions(engine_render_port_test PRIVATE
    FAKE_DRIVER_PATH="$<TARGET_FILE_DIR:engine_fake_gfxi>/engine_fake_gfxi")
add_dependencies(engine_render_port_test engine_fake_gfxi)

# The display opened windowed and full screen through the display object, with the frames captured.
add_executable(ddraw_demo ${CMAKE_CURRENT_LIST_DIR}/ddraw_demo.cpp)
target_link_libraries(ddraw_demo PRIVATE fl_engine)
fl_program_test(ddraw_demo_window COMMAND $<TARGET_FILE:ddraw_demo> window 3
    ENV SHIM_CAPTURE=${CMAKE_BINARY_DIR}/capture/ddraw_demo_window)
fl_program_test(ddraw_demo_full_screen COMMAND $<TARGET_FILE:ddraw_demo> full 3
    ENV SHIM_CAPTURE=${CMAKE_BINARY_DIR}/capture/ddraw_demo_full)

fl_bench(bench_ddraw SOURCES ${CMAKE_SOURCE_DIR}/bench/ddraw_bench.cpp LIBS fl_engine)
