# The Direct3D stand-in's execute-buffer interpreter and reference rasterizer, compiled into the target,
# run from its seed corpus.
if(FL_FUZZ)
    add_executable(fuzz_d3d_execute ${CMAKE_SOURCE_DIR}/fuzz/d3d_execute_fuzz.cpp
                   ${CMAKE_SOURCE_DIR}/shim/src/d3d_raster.cpp)
    target_compile_options(fuzz_d3d_execute PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_d3d_execute PRIVATE -fsanitize=fuzzer,address,undefined)
    target_include_directories(fuzz_d3d_execute PRIVATE ${CMAKE_SOURCE_DIR}/shim/src ${CMAKE_SOURCE_DIR}/shim/include)
    # New inputs go to the first folder, in the build; the seeds in the tree are only read.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/d3d_execute_corpus)
    add_test(NAME fuzz_d3d_execute COMMAND fuzz_d3d_execute -max_total_time=20 -rss_limit_mb=2048
             ${CMAKE_BINARY_DIR}/fuzz/d3d_execute_corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/d3d_execute)
    add_dependencies(fuzz_targets fuzz_d3d_execute)
    set_tests_properties(fuzz_d3d_execute PROPERTIES LABELS "fuzz" ENVIRONMENT "${FL_TEST_ENV}" TIMEOUT 120)
endif()
