# Helpers shared by every folder's CMakeLists.txt.

# The environment every test and headless run gets: no display, no sound card, and a registry, a
# configuration folder and drives of its own inside the build tree, so nothing on the machine is touched.
set(FL_TEST_ENV
    SDL_VIDEODRIVER=dummy
    SDL_AUDIODRIVER=dummy
    SHIM_HEADLESS=1
    SHIM_REGISTRY=${CMAKE_BINARY_DIR}/testhome/registry.txt
    XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/config
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1)

# fl_test(name SOURCES a_test.cpp ... LIBS lib ... [LABELS tsan ...])
# One GoogleTest executable, run by ctest as one test. Every unit test carries the label "unit";
# add "tsan" to the tests of timers and threads so the ThreadSanitizer build runs them too.
function(fl_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES
        LABELS "unit;${T_LABELS}"
        ENVIRONMENT "${FL_TEST_ENV}"
        TIMEOUT 300)
    if("tsan" IN_LIST T_LABELS)
        set_property(GLOBAL APPEND PROPERTY FL_TSAN_TARGETS ${name})
    endif()
endfunction()

# fl_program_test(name COMMAND prog args... [WORKING_DIRECTORY dir] [ENV VAR=x ...])
# A headless run of one of the programs; not repeated under the sanitizers.
function(fl_program_test name)
    cmake_parse_arguments(T "" "WORKING_DIRECTORY" "COMMAND;ENV" ${ARGN})
    if(NOT T_WORKING_DIRECTORY)
        set(T_WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
    add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES
        LABELS "program"
        ENVIRONMENT "${FL_TEST_ENV};${T_ENV}"
        TIMEOUT 300)
endfunction()

# fl_bench(name SOURCES ... LIBS ...): a Google Benchmark executable, built into build/bench/ and run by
# `make bench`. Name it bench_<area>; its sources live in bench/, its call in the area's own cmake file.
function(fl_bench name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    if(FL_BENCH)
        add_executable(${name} ${T_SOURCES})
        target_link_libraries(${name} PRIVATE ${T_LIBS} benchmark::benchmark Threads::Threads)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    endif()
endfunction()

# fl_fuzz(name SOURCES ... LIBS ... [SEEDS dir]): a libFuzzer target, run for a short time by `make test`.
# SEEDS names a folder of seed inputs in the tree; what the run finds goes to a corpus in the build tree.
function(fl_fuzz name)
    cmake_parse_arguments(T "" "SEEDS" "SOURCES;LIBS" ${ARGN})
    if(FL_FUZZ)
        add_executable(${name} ${T_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${name} PRIVATE ${T_LIBS})
        set(corpus)
        if(T_SEEDS)
            set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus ${T_SEEDS})
            file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
        endif()
        add_test(NAME ${name} COMMAND ${name} -max_total_time=20 -rss_limit_mb=2048 ${corpus})
        add_dependencies(fuzz_targets ${name})
        set_tests_properties(${name} PROPERTIES LABELS "fuzz" ENVIRONMENT "${FL_TEST_ENV}" TIMEOUT 120)
    endif()
endfunction()

# fl_deliverable(target): programs and libraries of the game land in the install folder, where they run
# from and find one another (a render driver is loaded by path beside game3d).
function(fl_deliverable target)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${FL_INSTALL_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${FL_INSTALL_DIR}
        PREFIX "")
endfunction()
