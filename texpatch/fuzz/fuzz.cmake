# Fuzz targets of texpatch's two readers of outside bytes (included by fuzz/CMakeLists.txt). Each compiles
# the code it reads with into itself, so that the sanitizers and the fuzzer's coverage see inside it.
set(TEXPATCH_DIR ${CMAKE_SOURCE_DIR}/texpatch)
fl_fuzz(fuzz_texture_file
    SOURCES ${TEXPATCH_DIR}/fuzz/texture_file_fuzz.cpp ${TEXPATCH_DIR}/texture_file.cpp
            ${TEXPATCH_DIR}/memory_stream.cpp ${TEXPATCH_DIR}/chunk_writer.cpp ${TEXPATCH_DIR}/replace_file.cpp
            ${CMAKE_SOURCE_DIR}/engine/stream.cpp ${CMAKE_SOURCE_DIR}/engine/bitmap_reader.cpp
    LIBS shim
    CORPUS ${TEXPATCH_DIR}/fuzz/corpus/texture_file)
fl_fuzz(fuzz_jersey_picture
    SOURCES ${TEXPATCH_DIR}/fuzz/picture_fuzz.cpp ${TEXPATCH_DIR}/picture.cpp ${TEXPATCH_DIR}/jersey.cpp
            ${TEXPATCH_DIR}/team_styles.cpp ${TEXPATCH_DIR}/replace_file.cpp
    LIBS shim
    CORPUS ${TEXPATCH_DIR}/fuzz/corpus/picture)
foreach(t fuzz_texture_file fuzz_jersey_picture)
    if(TARGET ${t})
        target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
    endif()
endforeach()
