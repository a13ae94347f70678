# The engine core: streams and chunks, image readers, inventory and chunk-file loading, entities, cameras and
# views, resource objects, matrices, 2D primitives and the art chunk handlers.

# The stream, chunk and bitmap-reader classes stand alone: texpatch builds them in as well.
add_library(fl_stream STATIC
    ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bitmap_reader.cpp)
target_include_directories(fl_stream PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(fl_stream PUBLIC shim)

list(APPEND ENGINE_LIBS fl_stream)

list(APPEND ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fatal_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entity.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inventory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/matrix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resource_driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/material.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art_handlers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/camera.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prim2d.cpp)
list(APPEND ENGINE_LIBS fl_fixedmath)
