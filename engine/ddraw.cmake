# The DirectDraw display object, its surfaces and clipper, and the render port.
list(APPEND ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ddraw_display.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ddraw_surface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ddraw_error_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/render_port.cpp)
