# Fuzz targets of videocheck's readers of outside bytes (included by fuzz/CMakeLists.txt): the sprite store
# and the threshold file. The code they read with is compiled into them, each with a small seed corpus.
set(FL_VIDEOCHECK_DIR ${CMAKE_SOURCE_DIR}/videocheck)
fl_fuzz(fuzz_sprite_store
    SOURCES ${FL_VIDEOCHECK_DIR}/sprite_store_fuzz.cpp ${FL_VIDEOCHECK_DIR}/sprite_store.cpp
            ${FL_VIDEOCHECK_DIR}/sprite_animations.cpp
    LIBS shim
    CORPUS ${FL_VIDEOCHECK_DIR}/fuzz_corpus/sprite_store)
fl_fuzz(fuzz_video_thresholds
    SOURCES ${FL_VIDEOCHECK_DIR}/video_thresholds_fuzz.cpp ${FL_VIDEOCHECK_DIR}/recommendation.cpp
    LIBS shim
    CORPUS ${FL_VIDEOCHECK_DIR}/fuzz_corpus/video_thresholds)
foreach(t fuzz_sprite_store fuzz_video_thresholds)
    if(TARGET ${t})
        target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
    endif()
endforeach()
