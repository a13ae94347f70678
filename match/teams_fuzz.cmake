# Fuzz target of the play-script interpreter (included by fuzz/CMakeLists.txt). The interpreter is compiled
# into the target so that the sanitizers see inside it; the rest of the match comes from its library.
fl_fuzz(fuzz_play_script SOURCES ${CMAKE_SOURCE_DIR}/match/play_script_fuzz.cpp ${CMAKE_SOURCE_DIR}/match/play_script.cpp
        LIBS fl_match_harness)
if(TARGET fuzz_play_script)
    target_include_directories(fuzz_play_script PRIVATE ${CMAKE_SOURCE_DIR})
endif()
