# DirectDraw in memory with SDL presentation, and GDI text on surface device contexts.
list(APPEND SHIM_SOURCES src/ddraw.cpp src/ddraw_surface.cpp src/ddraw_present.cpp src/gditext.cpp)
list(APPEND SHIM_TESTS src/ddraw_test.cpp src/gditext_test.cpp)
# The same DirectDraw tests once more with the 5-5-5 pixel format.
add_test(NAME shim_ddraw_test_555 COMMAND shim_ddraw_test --gtest_brief=1)
set_tests_properties(shim_ddraw_test_555 PROPERTIES LABELS "unit" ENVIRONMENT "${FL_TEST_ENV};SHIM_PIXELS=555"
    TIMEOUT 300)
