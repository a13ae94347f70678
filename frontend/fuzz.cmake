# Fuzz targets of the front end's readers of outside bytes (included by fuzz/CMakeLists.txt): text tables,
# packed containers with their LZ code, fonts, and bitmaps with palettes. Each compiles its reader into
# itself so that the sanitizers see inside it; seeds are in frontend/fuzz_corpus/<target>.
set(FE ${CMAKE_SOURCE_DIR}/frontend)
fl_fuzz(fuzz_text_table SOURCES ${FE}/text_table_fuzz.cpp ${FE}/text_table.cpp ${FE}/sound_calls_stub.cpp
        LIBS fl_match fl_services CORPUS ${FE}/fuzz_corpus/text_table)
fl_fuzz(fuzz_container SOURCES ${FE}/container_fuzz.cpp ${FE}/packed_container.cpp
        LIBS shim CORPUS ${FE}/fuzz_corpus/container)
fl_fuzz(fuzz_font SOURCES ${FE}/font_fuzz.cpp ${FE}/font.cpp ${FE}/canvas.cpp ${FE}/bitmap.cpp ${FE}/sound_calls_stub.cpp
        LIBS fl_display fl_input fl_services CORPUS ${FE}/fuzz_corpus/font)
fl_fuzz(fuzz_bitmap SOURCES ${FE}/bitmap_fuzz.cpp ${FE}/canvas.cpp ${FE}/bitmap.cpp
        LIBS fl_display fl_input CORPUS ${FE}/fuzz_corpus/bitmap)
foreach(t fuzz_text_table fuzz_container fuzz_font fuzz_bitmap)
    if(TARGET ${t})
        target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
    endif()
endforeach()
