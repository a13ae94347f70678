# Tests of the display object, surfaces and render port.
fl_test(engine_ddraw_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ddraw_display_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ddraw_test_win32.cpp
    LIBS fl_engine)
